// contour-run: a VDA-FS file read in the contouring application, a script of
// actions, and the JSON lines printed for them.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/tool_run.h"

namespace {

using support::ToolRun;
using support::of_kind;

ToolRun contour_run(const std::string& args, const std::string& script) {
  return support::run_tool(std::string(CONTOUR_RUN) + " " + args, script);
}

// A text of the installation's Spanish table, the language of a fresh drive.
std::string spanish_text(int number) {
  std::ifstream in(std::string(TEXTS_DIR) + "/text_gen.es.tsv");
  const std::string key = std::to_string(number) + "\t";
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  return "(no text " + std::to_string(number) + ")";
}

const std::string kContours = std::string(TOOLS_FIXTURES) + "/contours.vda";

// The open line-arc-line contour, from (0, 0) to (70, 70): reversed it runs
// from its end with the tool on the other side and the stretch mirrored;
// reversed twice it is as it was.
TEST(ContourRun, ReversesTheChosenContourAndBackAgain) {
  const ToolRun r = contour_run("--vda " + kContours, "contour 1\nstretch 3 0.25 8 0.5\nside 1\nreverse\nreverse\n");
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.actions.size(), 5u);
  EXPECT_EQ(r.lines.front()["text"], "contour 1");

  const auto chosen = of_kind(r.actions[1], "parameters");
  ASSERT_EQ(chosen.size(), 1u);
  const QJsonObject before = chosen[0];
  EXPECT_EQ(before["curve"].toInt(), 1);
  EXPECT_EQ(before["start_index"].toInt(), 3);
  EXPECT_EQ(before["end_index"].toInt(), 8);
  const int n = before["state"].toArray()[5].toInt();
  ASSERT_GT(n, 10);
  // The start of the contour, then its end.
  EXPECT_NEAR(before["ends"].toArray()[0].toDouble(), 0, 1e-6);
  EXPECT_NEAR(before["ends"].toArray()[6].toDouble(), 70, 1e-6);
  EXPECT_NEAR(before["ends"].toArray()[7].toDouble(), 70, 1e-6);

  const auto& once = r.actions[3];
  for (const QJsonObject& o : of_kind(once, "message")) ADD_FAILURE() << o["text"].toString().toStdString();
  const auto list = of_kind(once, "list");
  ASSERT_EQ(int(list.size()), n);
  // From the old end: (70, 70) first, the elements numbered from 1 upwards.
  EXPECT_NEAR(list.front()["values"].toArray()[0].toDouble(), 70, 1e-6);
  EXPECT_NEAR(list.front()["values"].toArray()[1].toDouble(), 70, 1e-6);
  EXPECT_NEAR(list.back()["values"].toArray()[0].toDouble(), 0, 1e-6);
  int element = 1;
  EXPECT_EQ(list.front()["values"].toArray()[3].toInt(), 1);
  for (const QJsonObject& l : list) {
    const int c = l["values"].toArray()[3].toInt();
    EXPECT_TRUE(c == element || c == element + 1) << c;
    element = c;
  }
  EXPECT_EQ(element, 3);
  const QJsonObject reversed = of_kind(once, "parameters").at(0);
  EXPECT_EQ(reversed["tool_side"].toInt(), 2);
  EXPECT_EQ(reversed["start_index"].toInt(), n - 8);
  EXPECT_DOUBLE_EQ(reversed["start_fraction"].toDouble(), 0.5);
  EXPECT_EQ(reversed["end_index"].toInt(), n - 3);
  EXPECT_DOUBLE_EQ(reversed["end_fraction"].toDouble(), 0.75);
  EXPECT_NEAR(reversed["ends"].toArray()[0].toDouble(), 70, 1e-6);
  EXPECT_EQ(reversed["state"].toArray()[17].toInt(), 0);

  const auto& twice = r.actions[4];
  const auto back = of_kind(twice, "list");
  ASSERT_EQ(int(back.size()), n);
  EXPECT_NEAR(back.front()["values"].toArray()[0].toDouble(), 0, 1e-6);
  const QJsonObject restored = of_kind(twice, "parameters").at(0);
  for (const char* key : {"tool_side", "start_index", "start_fraction", "end_index", "end_fraction", "elements", "ends"})
    EXPECT_EQ(restored[key], before[key]) << key;
}

// Lines the tool cannot run are reported and the run goes on; an action
// whose routine is not in the program yet says so; the program's own box
// (no contour chosen) is printed as a message; --keep leaves the files.
TEST(ContourRun, ReportsWhatItCannotRunAndKeepsTheFiles) {
  QTemporaryDir keep;
  const ToolRun r = contour_run("--keep " + keep.path().toStdString(),
                                "reverse\nbogus 1\nside 3\narc 1 0 0 0 5 0 10 0 s23=1 flag=2\n"
                                "arc 1 0 0 0 5 0 10 0 s23=1 clockwise=1\nextract\ntool 10 0.5 0.5\n");
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.actions.size(), 7u);
  auto only_message = [&](size_t action) {
    const auto m = of_kind(r.actions[action], "message");
    return m.size() == 1 ? m[0]["text"].toString().toStdString() : std::string("(" + std::to_string(m.size()) + ")");
  };
  EXPECT_EQ(only_message(0), spanish_text(532));
  EXPECT_EQ(only_message(1).rfind("wrong line", 0), 0u);
  EXPECT_EQ(only_message(2).rfind("wrong line", 0), 0u);
  EXPECT_EQ(only_message(3).rfind("wrong line", 0), 0u);
  EXPECT_EQ(of_kind(r.actions[4], "arc_result").size(), 1u);
  // No contour chosen on an empty drive: the extraction says that no
  // contour point came out.
  const auto said = of_kind(r.actions[5], "message");
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.back()["text"].toString().toStdString().rfind(spanish_text(6908), 0), 0u);
  EXPECT_TRUE(r.actions[6].empty());
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(keep.path().toStdString()) / "aborrar.dat"));
}

std::array<double, 3> xyz(const QJsonObject& o, const char* key) {
  const QJsonArray a = o[key].toArray();
  return {a[0].toDouble(), a[1].toDouble(), a[2].toDouble()};
}

// A quarter of radius 10 about the origin: in standard mode 36 points, each
// step an outer midpoint and the point, chained from the start to the end,
// and printed as the points traced; on the NC road at 0.005 the 51 points
// themselves, on the circle.
TEST(ContourRun, TracesAQuarterAsTheArcTracingDoes) {
  const ToolRun r = contour_run("", "arc 1 10 0 1.5 0 0 0 10\narc 1 0 10 -2 0 0 10 0 nc=1\n");
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.actions.size(), 2u);

  const auto segments = of_kind(r.actions[0], "segment");
  ASSERT_EQ(segments.size(), 2u * 35);
  for (size_t k = 0; k < segments.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(segments[k]["record"].toInt(), int(k) + 1);
    EXPECT_EQ(segments[k]["element"].toInt(), -1);
    if (k > 0) {
      EXPECT_EQ(xyz(segments[k], "start"), xyz(segments[k - 1], "end"));
    }
    const auto e = xyz(segments[k], "end");
    EXPECT_EQ(e[2], 1.5);
    if (k % 2 == 1) EXPECT_NEAR(std::hypot(e[0], e[1]), 10, 1e-9);
    else EXPECT_GT(std::hypot(e[0], e[1]), 10 + 1e-6);
  }
  // The traced points on this road too: the 36 points, each the end of the
  // segment that reaches it, the first the start.
  const auto traced = of_kind(r.actions[0], "arc_point");
  ASSERT_EQ(traced.size(), 36u);
  EXPECT_NEAR(xyz(traced.front(), "xyz")[0], 10, 1e-9);
  EXPECT_NEAR(xyz(traced.front(), "xyz")[1], 0, 1e-9);
  for (size_t k = 1; k < traced.size(); ++k) EXPECT_EQ(xyz(traced[k], "xyz"), xyz(segments[2 * k - 1], "end")) << k;
  EXPECT_NEAR(xyz(segments.front(), "start")[0], 10, 1e-9);
  EXPECT_NEAR(xyz(segments.back(), "end")[0], 0, 1e-6);
  EXPECT_NEAR(xyz(segments.back(), "end")[1], 10, 1e-6);
  const auto result = of_kind(r.actions[0], "arc_result");
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0]["verdict"].toInt(), 0);
  EXPECT_EQ(result[0]["nc_arc_mode"].toInt(), 0);
  EXPECT_NEAR(xyz(result[0], "end")[1], 10, 1e-6);

  const auto points = of_kind(r.actions[1], "arc_point");
  ASSERT_EQ(points.size(), 51u);
  EXPECT_TRUE(of_kind(r.actions[1], "segment").empty());
  for (const QJsonObject& p : points) {
    const auto q = xyz(p, "xyz"), n = xyz(p, "normal");
    EXPECT_NEAR(std::hypot(q[0], q[1]), 10, 1e-9);
    EXPECT_LE(q[1], 10 + 1e-9);  // clockwise: the short way
    EXPECT_EQ(q[2], -2);
    EXPECT_NEAR(n[0], q[0] / 10, 1e-9);
  }
  EXPECT_NEAR(xyz(points.back(), "xyz")[0], 10, 1e-6);
  EXPECT_EQ(of_kind(r.actions[1], "arc_result").at(0)["nc_arc_mode"].toInt(), 1);
}

// The tool circles among the drawn lines: each starts with a dot (a line of
// no length) and goes on in chords of the tool's colour.
std::vector<std::vector<QJsonObject>> tool_circles(const std::vector<QJsonObject>& lines) {
  constexpr int kToolColour = 10;
  std::vector<std::vector<QJsonObject>> circles;
  for (const QJsonObject& l : lines) {
    if (l["colour"].toInt() != kToolColour) continue;
    if (l["x1"] == l["x2"] && l["y1"] == l["y2"]) circles.emplace_back();
    if (!circles.empty()) circles.back().push_back(l);
  }
  return circles;
}

// The tool on the open contour: a circle at its start and one at its end,
// each a closed chain about its own centre, both of one size (the surface
// may scale x and y apart, so each is an ellipse of the same axes).
TEST(ContourRun, DrawsTheToolAtBothEndsOfTheContour) {
  const ToolRun r = contour_run("--vda " + kContours, "contour 1\ntool 10 0 0\ndraw\n");
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.actions.size(), 3u);
  const auto circles = tool_circles(of_kind(r.actions[2], "line"));
  ASSERT_EQ(circles.size(), 2u);
  std::vector<std::array<double, 4>> shapes;  // centre x, y and half axes
  for (const auto& c : circles) {
    ASSERT_GE(c.size(), 32u);
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    for (size_t k = 0; k < c.size(); ++k) {
      if (k > 0) {
        EXPECT_EQ(c[k]["x1"], c[k - 1]["x2"]);
        EXPECT_EQ(c[k]["y1"], c[k - 1]["y2"]);
      }
      x0 = std::min(x0, c[k]["x1"].toDouble()), x1 = std::max(x1, c[k]["x1"].toDouble());
      y0 = std::min(y0, c[k]["y1"].toDouble()), y1 = std::max(y1, c[k]["y1"].toDouble());
    }
    EXPECT_NEAR(c.back()["x2"].toDouble(), c.front()["x1"].toDouble(), 1e-3);
    EXPECT_NEAR(c.back()["y2"].toDouble(), c.front()["y1"].toDouble(), 1e-3);
    const std::array<double, 4> e{(x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2};
    ASSERT_GT(e[2], 1);
    ASSERT_GT(e[3], 1);
    for (const QJsonObject& l : c)
      EXPECT_NEAR(std::hypot((l["x1"].toDouble() - e[0]) / e[2], (l["y1"].toDouble() - e[1]) / e[3]), 1, 0.01);
    shapes.push_back(e);
  }
  EXPECT_NEAR(shapes[0][2], shapes[1][2], 0.01 * shapes[0][2]);
  EXPECT_NEAR(shapes[0][3], shapes[1][3], 0.01 * shapes[0][3]);
  // The contour runs from (0, 0) along x and ends along y at (70, 70); the
  // tool centres, a radius to the side of each end, lie 60 apart each way:
  // six tool radii.
  EXPECT_NEAR(std::fabs(shapes[0][0] - shapes[1][0]), 6 * shapes[0][2], 0.02 * shapes[0][2]);
  EXPECT_NEAR(std::fabs(shapes[0][1] - shapes[1][1]), 6 * shapes[0][3], 0.02 * shapes[0][3]);
}

// The least distance from (x, y) to the polyline of the point list.
double distance_to(const std::vector<QJsonObject>& list, double x, double y) {
  double best = 1e300;
  for (size_t k = 1; k < list.size(); ++k) {
    const QJsonArray a = list[k - 1]["values"].toArray(), b = list[k]["values"].toArray();
    const double ax = a[0].toDouble(), ay = a[1].toDouble(), dx = b[0].toDouble() - ax, dy = b[1].toDouble() - ay;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0) : 0;
    best = std::min(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
  }
  return best;
}

// A job on the open contour writes the element of its operation (and one
// per re-pass zone it leaves): no tool centre (each contact point moved by
// its direction times the tool radius) comes nearer the contour than the
// radius, and those on the contour at the radius lie all on one side; a zone
// job as well.
TEST(ContourRun, JobWritesAPathBesideTheContour) {
  const ToolRun r =
      contour_run("--vda " + kContours, "contour 1\nside 1\ntool 10 0 0 0.5 0.5\njob\nzone 2 0.5 5 0.5\njob\n");
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.actions.size(), 6u);
  size_t before = 0;
  for (size_t action : {3u, 5u}) {
    SCOPED_TRACE(action);
    const auto& out = r.actions[action];
    // The job's question on the tool is its only box.
    for (const QJsonObject& o : of_kind(out, "message"))
      if (!o["text"].toString().startsWith(QString::fromUtf8("\u00bfMecanizar con di\u00e1metro 20.0 ")))
        ADD_FAILURE() << o["text"].toString().toStdString();
    const auto elements = of_kind(out, "path_element");
    // Every record of reg44.dat in order: the points and each element's
    // program head lines (no code, so never a contact point).
    std::vector<QJsonObject> points;
    for (const QJsonObject& o : out)
      if (o["kind"] == "path_point" || o["kind"] == "path_text") points.push_back(o);
    const auto list = of_kind(out, "list");
    ASSERT_GE(list.size(), 2u);
    // The job's operation is the first element it wrote.
    ASSERT_GT(elements.size(), before);
    const QJsonObject e = elements[before];
    before = elements.size();
    EXPECT_EQ(e["contour_curve"].toInt(), 1);
    EXPECT_DOUBLE_EQ(e["tool_radius"].toDouble(), 10);
    ASSERT_GE(int(points.size()), e["last"].toInt());
    ASSERT_GT(e["last"].toInt(), e["first"].toInt() + 10);
    int side = 0;
    size_t following = 0;
    for (int n = e["first"].toInt(); n <= e["last"].toInt(); ++n) {
      const QJsonObject& p = points[size_t(n - 1)];
      SCOPED_TRACE(n);
      if (p["code"].toInt() != 29) continue;
      const auto q = xyz(p, "xyz"), d = xyz(p, "dir");
      EXPECT_NEAR(std::hypot(d[0], d[1]), 1000, 1);
      const double x = q[0] + d[0] / 1000 * 10, y = q[1] + d[1] / 1000 * 10;
      const double centre = distance_to(list, x, y);
      EXPECT_GE(centre, 10 - 0.03);
      if (distance_to(list, q[0], q[1]) > 0.05 || std::fabs(centre - 10) > 0.05) continue;
      ++following;
      // The side: the direction against the contour's run from its start.
      const QJsonArray a = list.front()["values"].toArray(), b = list.back()["values"].toArray();
      const double cross = (b[0].toDouble() - a[0].toDouble()) * d[1] - (b[1].toDouble() - a[1].toDouble()) * d[0];
      const int s = cross > 0 ? 1 : -1;
      if (side == 0) side = s;
      EXPECT_EQ(s, side);
    }
    EXPECT_GT(following, 0u);
  }
}

// The job puts the tool on the side the tool drawing shows: at the
// contour's first point the path's direction is the curve's start normal
// (fields 12 to 14 of its end record) times the side sign.
TEST(ContourRun, JobRunsOnTheSideTheToolIsDrawn) {
  for (int side : {1, 2}) {
    SCOPED_TRACE(side);
    const ToolRun r = contour_run("--vda " + kContours,
                                  "contour 1\nside " + std::to_string(side) + "\ntool 10 0 0\njob\n");
    ASSERT_EQ(r.exit_code, 0);
    ASSERT_EQ(r.actions.size(), 4u);
    const auto parameters = of_kind(r.actions[0], "parameters");
    ASSERT_FALSE(parameters.empty());
    const QJsonArray ends = parameters.back()["ends"].toArray();
    const double sign = side == 1 ? 1 : -1;
    const auto list = of_kind(r.actions[3], "list");
    ASSERT_FALSE(list.empty());
    const QJsonArray first = list.front()["values"].toArray();
    const auto points = of_kind(r.actions[3], "path_point");
    const QJsonObject* at_start = nullptr;
    for (const QJsonObject& p : points) {
      const auto q = xyz(p, "xyz");
      if (p["code"].toInt() == 29 && std::hypot(q[0] - first[0].toDouble(), q[1] - first[1].toDouble()) < 0.05) {
        at_start = &p;
        break;
      }
    }
    ASSERT_NE(at_start, nullptr);
    const auto d = xyz(*at_start, "dir");
    EXPECT_NEAR(d[0] / 1000, sign * ends[3].toDouble(), 1e-3);
    EXPECT_NEAR(d[1] / 1000, sign * ends[4].toDouble(), 1e-3);
  }
}

TEST(ContourRun, RefusesAWrongCommandLine) {
  EXPECT_EQ(contour_run("--dxf x", "").exit_code, 2);
  EXPECT_EQ(contour_run("--vda /nonexistent/x.vda", "").exit_code, 1);
}

}  // namespace

// The extraction as a job runs it: the open contour from its start to its
// end, the closed one all round and back to its start, with one line of
// curv1.crd per record; records inside an arc carry its radius (the cubic
// arcs of the fixture within 3 %).
TEST(ContourRun, ExtractsBothContoursWithTheirArcRadii) {
  const ToolRun r = contour_run("--vda " + kContours, "contour 1\nextract\ncontour 2\nextract\n");
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.actions.size(), 4u);
  struct Case {
    size_t action;
    std::array<double, 3> first, last;
    int arc_element;
    double radius;
  };
  for (const Case& c : {Case{1, {0, 0, 0}, {70, 70, 0}, 2, 20}, Case{3, {210, 0, 0}, {210, 0, 0}, 2, 10}}) {
    SCOPED_TRACE(c.action);
    const auto points = of_kind(r.actions[c.action], "contour_point");
    ASSERT_GT(points.size(), 20u);
    EXPECT_TRUE(of_kind(r.actions[c.action], "message").empty());
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(xyz(points.front(), "xyz")[size_t(k)], c.first[size_t(k)], 1e-9);
      EXPECT_NEAR(xyz(points.back(), "xyz")[size_t(k)], c.last[size_t(k)], 1e-9);
    }
    EXPECT_EQ(of_kind(r.actions[c.action], "crd").size(), c.action == 3 ? points.size() : 0u);
    std::vector<double> radii;
    for (const auto& p : points)
      if (p["c"].toInt() == c.arc_element) radii.push_back(p["r"].toDouble());
    ASSERT_GT(radii.size(), 10u);
    // The last point of an arc closes it towards the straight that follows.
    for (size_t k = 0; k + 1 < radii.size(); ++k) EXPECT_NEAR(radii[k], c.radius, 0.03 * c.radius) << k;
  }
}

// The job driver's further-loop search: a line that loops back over itself
// gets a loop-free path per side, told once (text 922) and stored in fields
// 11 to 16; a side searched is not searched again; the open line-arc-line
// contour has no crossing and is marked searched.
TEST(ContourRun, FurtherLoopsAreSearchedOncePerSide) {
  const ToolRun r = contour_run("--vda " + std::string(TOOLS_FIXTURES) + "/alpha.vda",
                                "contour 1\nside 1\nloops\nloops\nside 2\nloops\n");
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.actions.size(), 6u);
  auto loops = [&](size_t action) {
    const auto l = of_kind(r.actions[action], "loops");
    return l.size() == 1 ? l[0] : QJsonObject();
  };
  auto told = [&](size_t action) {
    int n = 0;
    for (const QJsonObject& m : of_kind(r.actions[action], "message")) n += m["text"].toString().toStdString() == spanish_text(922);
    return n;
  };
  const QJsonObject first = loops(2), again = loops(3), other = loops(5);
  EXPECT_TRUE(first["found"].toBool());
  EXPECT_GT(first["crossing_marks"].toInt(), 0);
  EXPECT_EQ(told(2), 1);
  const QJsonArray f1 = first["fields"].toArray();
  ASSERT_EQ(f1.size(), 6);
  EXPECT_EQ(f1[0].toInt(), 1);
  EXPECT_EQ(f1[1].toInt(), 0);
  EXPECT_GT(f1[2].toInt(), 0);
  EXPECT_GE(f1[3].toInt(), f1[2].toInt());
  EXPECT_FALSE(again["found"].toBool());
  EXPECT_EQ(told(3), 0);
  EXPECT_EQ(again["fields"].toArray(), f1);
  EXPECT_TRUE(other["found"].toBool());
  const QJsonArray f2 = other["fields"].toArray();
  ASSERT_EQ(f2.size(), 6);
  EXPECT_EQ(f2[1].toInt(), 1);
  EXPECT_EQ(f2[4].toInt(), f1[3].toInt() + 1);

  const ToolRun plain = contour_run("--vda " + kContours, "contour 1\nside 1\nloops\n");
  ASSERT_EQ(plain.exit_code, 0);
  ASSERT_EQ(plain.actions.size(), 3u);
  const auto l = of_kind(plain.actions[2], "loops");
  ASSERT_EQ(l.size(), 1u);
  EXPECT_FALSE(l[0]["found"].toBool());
  EXPECT_EQ(l[0]["fields"].toArray()[0].toInt(), -1);
}
