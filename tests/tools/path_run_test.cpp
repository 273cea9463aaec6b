// path-run: a contour read into a fresh drive, prepared (or machined) as the
// job driver does, and the segments, steps, grid and tool path it printed.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/tool_run.h"

namespace {

using support::ToolRun;

ToolRun path_run(const std::string& args) {
  return support::run_tool(std::string(PATH_RUN) + " " + args);
}

const std::string kContours = std::string(TOOLS_FIXTURES) + "/contours.vda";

// The open line-arc-line contour and the closed rounded rectangle, prepared
// as the job driver's first step prepares them: the steps cover every
// segment (the last one included) overlapping by one, each step's box holds
// its segments, and the grid groups three steps and fifteen level-1 boxes.
TEST(PathRun, PreparesTheContourAsTheJobDriverDoes) {
  for (int curve : {1, 2}) {
    const ToolRun r = path_run("--curve " + std::to_string(curve) + " --radius 5 --check-only --grid " + kContours);
    ASSERT_EQ(r.exit_code, 0) << curve;
    const auto contour = r.of("contour");
    ASSERT_EQ(contour.size(), 1u) << curve;
    const int segments = contour[0]["segments"].toInt(), steps = contour[0]["steps"].toInt();
    EXPECT_EQ(contour[0]["closed"].toBool(), curve == 2);
    const auto seg = r.of("segment");
    const auto step = r.of("step");
    ASSERT_EQ(int(seg.size()), segments) << curve;
    ASSERT_EQ(int(step.size()), steps) << curve;
    ASSERT_GT(segments, 20) << curve;
    EXPECT_EQ(steps, (segments + 19) / 20) << curve;
    int expected_first = 1;
    for (const QJsonObject& s : step) {
      EXPECT_EQ(s["first"].toInt(), expected_first) << curve;
      expected_first = s["last"].toInt();
    }
    // Each segment lies in the range of a step whose box holds both its ends.
    auto holds = [&](const QJsonObject& s, int n) {
      const QJsonArray box = s["box"].toArray();
      for (const char* end : {"a", "b"}) {
        const QJsonArray p = seg[size_t(n - 1)][end].toArray();
        if (p[0].toDouble() < box[0].toDouble() - 1e-4 || p[1].toDouble() < box[1].toDouble() - 1e-4 ||
            p[0].toDouble() > box[2].toDouble() + 1e-4 || p[1].toDouble() > box[3].toDouble() + 1e-4)
          return false;
      }
      return true;
    };
    for (int n = 1; n <= segments; ++n) {
      bool found = false;
      for (const QJsonObject& s : step) found = found || (s["first"].toInt() <= n && n <= s["last"].toInt() && holds(s, n));
      EXPECT_TRUE(found) << curve << " segment " << n;
    }
    EXPECT_EQ(step.back()["last"].toInt(), segments) << curve;
    // Whole-curve split: no segment shorter than 0.001 in the plane.
    for (const QJsonObject& s : seg) {
      const QJsonArray a = s["a"].toArray(), b = s["b"].toArray();
      EXPECT_GT(std::hypot(a[0].toDouble() - b[0].toDouble(), a[1].toDouble() - b[1].toDouble()), 0.001);
    }
    const QJsonArray counts = contour[0]["grid"].toArray();
    int level1 = 0, level2 = 0;
    for (const QJsonObject& g : r.of("grid")) {
      const int level = g["level"].toInt();
      (level == 1 ? level1 : level2)++;
      const int size = level == 1 ? 3 : 15;
      EXPECT_EQ(g["first"].toInt(), (g["n"].toInt() - 1) * size + 1) << curve;
    }
    EXPECT_EQ(level1, counts[0].toInt());
    EXPECT_EQ(level2, counts[1].toInt());
    EXPECT_EQ(level1, (steps + 2) / 3);
    EXPECT_EQ(level2, (level1 + 14) / 15);
    ASSERT_FALSE(r.lines.empty());
    const QJsonObject result = r.lines.back();
    EXPECT_EQ(result["kind"], "result");
    EXPECT_FALSE(result["failed"].toBool());
    EXPECT_EQ(result["repass_count"].toInt(), 0);
    EXPECT_TRUE(r.of("element").empty());
  }
}

// A single machining of the open contour: the element the job wrote, its
// radius (tool and allowance) and contour curve; no tool centre comes nearer
// the contour's segments than that radius, and those that follow the
// contour (all but the leads) lie at it.
TEST(PathRun, MachinesTheContourAndPrintsTheElement) {
  const ToolRun r = path_run("--radius 5 --allowance 1 --side 1 --grid " + kContours);
  ASSERT_EQ(r.exit_code, 0);
  const auto elements = r.of("element");
  ASSERT_EQ(elements.size(), 1u);
  EXPECT_DOUBLE_EQ(elements[0]["radius"].toDouble(), 6);
  EXPECT_EQ(elements[0]["curve"].toInt(), 1);
  const auto points = r.of("point");
  ASSERT_FALSE(points.empty());
  // The points follow the element's ten program head lines.
  EXPECT_EQ(points.front()["record"].toInt(), elements[0]["first"].toInt() + 10);
  const auto segments = r.of("segment");
  ASSERT_FALSE(segments.empty());
  size_t following = 0;
  for (const QJsonObject& p : points) {
    const QJsonArray c = p["centre"].toArray();
    const double cx = c[0].toDouble(), cy = c[1].toDouble();
    double least = 1e300;
    for (const QJsonObject& s : segments) {
      const QJsonArray a = s["a"].toArray(), b = s["b"].toArray();
      const double ax = a[0].toDouble(), ay = a[1].toDouble(), dx = b[0].toDouble() - ax, dy = b[1].toDouble() - ay;
      const double l2 = dx * dx + dy * dy;
      const double t = l2 > 0 ? std::clamp(((cx - ax) * dx + (cy - ay) * dy) / l2, 0.0, 1.0) : 0;
      least = std::min(least, std::hypot(cx - ax - t * dx, cy - ay - t * dy));
    }
    EXPECT_GE(least, 6 - 0.03) << p["record"].toInt();
    if (std::fabs(least - 6) < 0.05) ++following;
  }
  EXPECT_GT(following, points.size() / 2);
  ASSERT_EQ(r.of("contour").size(), 1u);
  EXPECT_GT(r.of("contour")[0]["segments"].toInt(), 0);
  EXPECT_FALSE(r.lines.back()["failed"].toBool());
}

// The point list the job used, one line per point with its element and
// normal, and a line per re-pass zone file the job left.
TEST(PathRun, PrintsTheContourPointsAndZones) {
  const ToolRun r = path_run("--radius 5 --side 1 --contour-points " + kContours);
  ASSERT_EQ(r.exit_code, 0);
  const auto points = r.of("contour_point");
  ASSERT_GT(points.size(), 2u);
  for (const QJsonObject& p : points) {
    EXPECT_EQ(p["xyz"].toArray().size(), 3);
    EXPECT_EQ(p["ij"].toArray().size(), 2);
    EXPECT_GE(p["c"].toInt(), 1);
    const QJsonArray n = p["ij"].toArray();
    EXPECT_NEAR(std::hypot(n[0].toDouble(), n[1].toDouble()), 1, 1e-3);
  }
  const auto zones = r.of("zone");
  EXPECT_EQ(int(zones.size()), r.lines.back()["repass_count"].toInt());
  for (size_t k = 0; k < zones.size(); ++k) {
    EXPECT_EQ(zones[k]["n"].toInt(), int(k) + 1);
    EXPECT_EQ(zones[k]["start"].toArray().size(), 2);
    EXPECT_EQ(zones[k]["end"].toArray().size(), 2);
  }
}

// pyclipper's offsets and Shapely's distances on contours of lines and arcs,
// both sides, with and without an allowance (peer_tool_path.py). The table
// runs in thirteen shares, one contour each while it holds thirteen, side by
// side: none sets the suite's wall time alone.
class PathPeers : public ::testing::TestWithParam<int> {};

TEST_P(PathPeers, PathsAgreeWithThePeersOffsetsAndDistances) {
  // A folder of this run's own: two runs side by side must not share the peer's files.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string work = dir.path().toStdString() + "/peer_tool_path";
  const std::string command = std::string(PATH_PEER_PYTHON) + " " + PEER_TOOL_PATH_SCRIPT + " " + PATH_RUN + " " +
                              work + " " + std::to_string(GetParam()) + "/13 2>&1";
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  char buf[4096];
  while (fgets(buf, sizeof buf, p)) out += buf;
  const int status = pclose(p);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  EXPECT_EQ(out.rfind("ok ", 0), 0u) << out;
}

INSTANTIATE_TEST_SUITE_P(Shares, PathPeers, ::testing::Range(1, 14));

// The elements an NC program read through the ISO reader gives, after the
// contour: no contour curve, every point record within its element.
TEST(PathRun, PrintsTheElementsOfAProgram) {
  const ToolRun r = path_run("--radius 5 --check-only --program " + std::string(NC_FIXTURES) + "/basic.ngc " + kContours);
  ASSERT_EQ(r.exit_code, 0);
  const auto elements = r.of("element");
  ASSERT_FALSE(elements.empty());
  size_t points = 0;
  for (const QJsonObject& e : elements) {
    EXPECT_EQ(e["curve"].toInt(), 0);
    for (const QJsonObject& p : r.of("point")) {
      if (p["element"] != e["element"]) continue;
      ++points;
      EXPECT_GE(p["record"].toInt(), e["first"].toInt());
      EXPECT_LE(p["record"].toInt(), e["last"].toInt());
    }
  }
  EXPECT_EQ(points, r.of("point").size());
  EXPECT_GT(points, 0u);
}

// The move checks on the closed rounded rectangle (top edge at y = 60) with
// a tool of radius 5: a move through the edge, one 3 above it, one 5.5 above
// it (clear, within the search margin R + 1) and one far away.
TEST(PathRun, MovesAreMeasuredByEveryMoveCheck) {
  const std::string moves = testing::TempDir() + "/path_run_moves.txt";
  {
    FILE* f = std::fopen(moves.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("250 40 250 120\n230 63 270 63\n230 65.5 270 65.5\n0 500 10 500\n", f);
    std::fclose(f);
  }
  const ToolRun r = path_run("--curve 2 --radius 5 --check-only --moves " + moves + " " + kContours);
  ASSERT_EQ(r.exit_code, 0);
  const auto lines = r.of("move");
  ASSERT_EQ(lines.size(), 4u);
  struct Expected {
    double distance;
    bool interferes, crosses;
  } expected[] = {{0, true, true}, {3, true, false}, {5.5, false, false}, {9999, false, false}};
  for (size_t k = 0; k < lines.size(); ++k) {
    SCOPED_TRACE(k);
    const QJsonObject& m = lines[k];
    for (const char* check : {"veriseg", "verisegu"}) {
      EXPECT_NEAR(m[check].toObject()["distance"].toDouble(), expected[k].distance, 1e-9) << check;
      EXPECT_EQ(m[check].toObject()["interferes"].toBool(), expected[k].interferes) << check;
    }
    EXPECT_NEAR(m["repass"].toDouble(), expected[k].distance, 1e-9);
    EXPECT_EQ(m["crossing"].isObject(), expected[k].crosses);
  }
  EXPECT_NEAR(lines[0]["crossing"].toObject()["t"].toDouble(), 0.25, 1e-9);
  EXPECT_GT(lines[0]["crossing"].toObject()["segment"].toInt(), 0);
}

// A program cutting through the rectangle's side at y = 30 and turning back:
// its trajectory check finds the steps through the contour (distance 0) and
// the retract check the turn at x = 320.
TEST(PathRun, ProgramElementsAreCheckedAgainstTheContour) {
  const std::string program = testing::TempDir() + "/path_run_across.iso";
  {
    FILE* f = std::fopen(program.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("G0 X180 Y30 Z0\nG1 X200 Y30 F100\nG1 X320 Y30\nG1 X250 Y30\n", f);
    std::fclose(f);
  }
  const ToolRun r = path_run("--curve 2 --radius 5 --check-only --program " + program + " " + kContours);
  ASSERT_EQ(r.exit_code, 0);
  const auto trajectory = r.of("trajectory"), turns = r.of("turns");
  ASSERT_EQ(trajectory.size(), 1u);
  ASSERT_EQ(turns.size(), 1u);
  EXPECT_EQ(trajectory[0]["min"].toDouble(), 0);
  std::vector<int> records;
  for (const auto& g : trajectory[0]["gouges"].toArray()) records.push_back(g.toObject()["record"].toInt());
  EXPECT_EQ(records, (std::vector<int>{2, 3, 4}));
  const QJsonArray at = turns[0]["at"].toArray();
  ASSERT_EQ(at.size(), 1);
  EXPECT_EQ(at[0].toArray()[0].toDouble(), 320);
  EXPECT_EQ(at[0].toArray()[1].toDouble(), 30);
}

// A machining operation is one element with one tool: the zones its check
// opens (a concave arc of radius 6 under a tool of radius 5; the slot 6 wide
// and the concave corner of an outline) are left for a re-pass with a
// smaller tool, never run again by the operation itself, so no lead is
// shortened for them. Each zone runs forward along the contour, and the
// path keeps clear of it.
TEST(PathRun, AMachiningOperationLeavesItsZonesToARePass) {
  struct Case {
    const char* fixture;
    int side;
    size_t zones;
  } cases[] = {{"fillet.vda", 1, 1}, {"slot.vda", 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const ToolRun r = path_run("--radius 5 --side " + std::to_string(c.side) + " --lead-in 2 --lead-out 2 " +
                               std::string(TOOLS_FIXTURES) + "/" + c.fixture);
    ASSERT_EQ(r.exit_code, 0);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_FALSE(r.lines.back()["failed"].toBool());
    // "Lead distance too long for the re-pass: shortened to ..."
    for (const QJsonObject& m : r.of("message"))
      EXPECT_FALSE(m["text"].toString().startsWith("Distancia de entrada o salida demasiado larga para el repaso"));
    EXPECT_EQ(r.of("element").size(), 1u);
    const auto zones = r.of("zone");
    ASSERT_EQ(zones.size(), c.zones);
    EXPECT_EQ(size_t(r.lines.back()["repass_count"].toInt()), c.zones);
    for (const QJsonObject& z : zones) {
      const QJsonArray a = z["start"].toArray(), b = z["end"].toArray();
      EXPECT_LT(a[0].toDouble() + a[1].toDouble(), b[0].toDouble() + b[1].toDouble());
    }
    for (const QJsonObject& t : r.of("trajectory")) EXPECT_GE(t["min"].toDouble(), 5 - 0.03) << t["element"].toInt();
  }
}

// A bow-tie, its two lobes crossing at (30, 20), tool radius 5: the job cuts
// the further loop (922) and machines what is left on each side, the left
// lobe's inside or the outline round both lobes outside, into the crossing
// without cutting either lobe. Every tool centre lies on the tool side, and
// each re-pass zone is a corner's, not a lobe the path jumped over.
TEST(PathRun, ASelfCrossingContourIsMachinedOnTheToolSide) {
  const double left[][2] = {{0, 0}, {30, 20}, {0, 40}}, right[][2] = {{30, 20}, {60, 0}, {60, 40}};
  auto inside = [](const double (&t)[3][2], double x, double y) {
    int sign = 0;
    for (int k = 0; k < 3; ++k) {
      const double* a = t[k];
      const double* b = t[(k + 1) % 3];
      const double c = (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
      const int s = c > 0 ? 1 : -1;
      if (sign != 0 && s != sign) return false;
      sign = s;
    }
    return true;
  };
  struct Case {
    int side;
    bool in_left, in_right;  // where the tool centres lie
  } cases[] = {{1, true, false}, {2, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    const ToolRun r = path_run("--radius 5 --side " + std::to_string(c.side) + " --lead-in 2 --lead-out 2 " +
                               std::string(TOOLS_FIXTURES) + "/bowtie.vda");
    ASSERT_EQ(r.exit_code, 0);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_FALSE(r.lines.back()["failed"].toBool());
    EXPECT_TRUE(r.lines.back()["further_loop"].toBool());
    const auto messages = r.of("message");
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const QJsonObject& m) { return m["number"].toInt() == 922; }));
    ASSERT_FALSE(r.of("element").empty());
    for (const QJsonObject& t : r.of("trajectory")) EXPECT_GE(t["min"].toDouble(), 5 - 0.03) << t["element"].toInt();
    size_t following = 0;
    for (const QJsonObject& p : r.of("point")) {
      if (p["code"].toInt() != 29 || p["state"].toInt() < -1) continue;
      const QJsonArray centre = p["centre"].toArray();
      const double x = centre[0].toDouble(), y = centre[1].toDouble();
      EXPECT_EQ(inside(left, x, y), c.in_left) << x << " " << y;
      EXPECT_EQ(inside(right, x, y), c.in_right) << x << " " << y;
      ++following;
    }
    EXPECT_GT(following, 40u);
    const int segments = r.of("contour")[0]["segments"].toInt();
    for (const QJsonObject& z : r.of("zone"))
      EXPECT_LT(z["end"].toArray()[0].toInt() - z["start"].toArray()[0].toInt(), segments / 4) << z["n"].toInt();
  }
}

// What the job's geometry fuzzer kept (each contour with its command line):
// every run ends well within the fuzzer's bound with a result line; a job
// that failed said so in a message and left no element and no zone. The
// contours some 10^5 to 10^7 mm across (the sampling's refusal, or more
// points than a contour holds) end in one message naming the curve.
TEST(PathRun, JobFuzzFindsEndWithAResult) {
  const std::filesystem::path dir = JOB_FUZZ_FIXTURES;
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".txt") continue;
    std::ifstream in(entry.path());
    std::string note, line;
    std::getline(in, note);
    std::getline(in, line);
    // The command line names the contour last, by its name in the folder.
    const size_t cut = line.rfind(' ');
    ASSERT_NE(cut, std::string::npos) << entry.path();
    const std::string name = entry.path().stem().string();
    const auto started = std::chrono::steady_clock::now();
    const ToolRun r = path_run(line.substr(0, cut) + " " + (dir / line.substr(cut + 1)).string());
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ++replayed;
    EXPECT_LT(took, 30) << name;
    ASSERT_EQ(r.exit_code, 0) << name;
    ASSERT_FALSE(r.lines.empty()) << name;
    const QJsonObject result = r.lines.back();
    ASSERT_EQ(result["kind"].toString(), "result") << name;
    if (result["failed"].toBool()) {
      EXPECT_FALSE(r.of("message").empty()) << name;
      EXPECT_TRUE(r.of("element").empty()) << name;
      EXPECT_TRUE(r.of("zone").empty()) << name;
    }
    if (name.rfind("hang-", 0) == 0) {
      EXPECT_TRUE(result["failed"].toBool()) << name;
      const auto messages = r.of("message");
      ASSERT_EQ(messages.size(), 1u) << name;
      // The installation's language is Spanish: "... curve 1 ...".
      EXPECT_TRUE(messages[0]["text"].toString().contains("curva 1 ")) << name;
    }
  }
  EXPECT_GE(replayed, 5);
}

TEST(PathRun, RefusesWrongCommandLinesAndMissingFiles) {
  struct Case {
    std::string args;
    int exit_code;
  } cases[] = {
      {kContours, 2},                                     // no radius
      {"--radius 5", 2},                                  // no contour
      {"--radius 5 --side 3 " + kContours, 2},            // no such side
      {"--radius 5 --setting int:151=1 " + kContours, 2}, // beyond the table
      {"--radius 5 --frobnicate " + kContours, 2},
      {"--radius 5 /no/such/file.vda", 1},
      {"--radius 5 --curve 9 --check-only " + kContours, 1},  // no such curve
  };
  for (const Case& c : cases) EXPECT_EQ(path_run(c.args).exit_code, c.exit_code) << c.args;
}

}  // namespace
