// correction-run: the wave curves read in the curve-correction application,
// scripts of correction actions, the JSON lines printed for them, and the
// corrected fit checked against SciPy.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "support/tool_run.h"

namespace {

using support::ToolRun;
using support::of_kind;

ToolRun correction_run(const std::string& script, const std::string& file = "wave.vda") {
  return support::run_tool(std::string(CORRECTION_RUN) + " --vda " + TOOLS_FIXTURES + "/" + file, script);
}

// Debian's python3 on a peer script; what it printed when it did not exit 0.
std::optional<std::string> peer_refuses(const std::string& script, const std::string& arguments) {
  const std::string command = std::string(CORRECTION_PYTHON) + " " + script + " " + arguments;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return "could not start " + command;
  char buf[4096];
  std::string said;
  while (fgets(buf, sizeof buf, p)) said += buf;
  if (pclose(p) == 0) return std::nullopt;
  return said;
}

// The nominal points of the first file's records of an action.
std::vector<std::array<double, 3>> nominal_points(const std::vector<QJsonObject>& lines) {
  std::vector<std::array<double, 3>> out;
  for (const QJsonObject& r : of_kind(lines, "record")) {
    if (r["file"].toString() != "filepuun") continue;
    const QJsonArray p = r["nominal"].toArray();
    out.push_back({p[0].toDouble(), p[1].toDouble(), p[2].toDouble()});
  }
  return out;
}

TEST(CorrectionRun, FromPointsToAStoredCorrectedCurve) {
  const ToolRun r = correction_run("select 1\ncount 25\ncreate\nrest\nfit 0.1 1 1 1 1\nstore\nsavepoints\n");
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.actions.size(), 7u);
  const auto records = of_kind(r.actions[2], "record");
  ASSERT_EQ(records.size(), 50u);  // both files
  EXPECT_EQ(of_kind(r.actions[2], "grid").size(), 25u);
  EXPECT_EQ(records.front()["file"].toString(), "filepuun");
  // The wave is longer than its 2000 span.
  EXPECT_GT(records[24]["curve_distance"].toDouble(), 2100);
  EXPECT_LT(records[24]["curve_distance"].toDouble(), 2250);
  const auto fit = of_kind(r.actions[4], "fit");
  ASSERT_EQ(fit.size(), 1u);
  EXPECT_EQ(fit[0]["k"].toInt(), 5);
  EXPECT_NE(fit[0]["ier"].toInt(), 10);
  EXPECT_EQ(fit[0]["s"].toDouble(), 0.05);
  EXPECT_LT(fit[0]["max_distance"].toDouble(), 0.5);
  EXPECT_EQ(of_kind(r.actions[5], "curve").size(), 1u);
  EXPECT_EQ(of_kind(r.actions[6], "stored_point").size(), 25u);
}

// Three points put in beside the wave before the list is completed: the
// corrected quintic with both end tangents held stays along the wave instead
// of looping near its start.
TEST(CorrectionRun, InsertedPointsLeaveTheCorrectedCurveAlongTheWave) {
  const ToolRun r = correction_run(
      "select 1\ncount 25\ncreate\nadd 400 -47.553 0 200 38.832 0\nadd 1009.588 5.879 0 200 119.528 0\n"
      "add 1501.32 0.813 0 200 123.228 0\nrest\nfit 0.1 1 1 1 1\n");
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.actions.size(), 8u);
  const auto fit = of_kind(r.actions[7], "fit");
  ASSERT_EQ(fit.size(), 1u);
  ASSERT_EQ(fit[0]["points"].toArray().size(), 28);
  const int n = fit[0]["knots"].toArray().size(), k = fit[0]["k"].toInt();
  const QJsonArray c = fit[0]["coefficients"].toArray();
  // The wave spans x 0 to 2000 and y -50 to 50: no control point is more
  // than one amplitude outside that.
  for (int i = 0; i < n - k - 1; ++i) {
    EXPECT_GT(c[i].toDouble(), -50.0) << i;
    EXPECT_LT(c[i].toDouble(), 2050.0) << i;
    EXPECT_LT(std::abs(c[n + i].toDouble()), 100.0) << i;
  }
  EXPECT_LT(fit[0]["max_distance"].toDouble(), 0.5);
}

// A box shown by the program names its text's number; the tool's own
// complaint about a script line has none.
TEST(CorrectionRun, MessagesNameTheirTextNumber) {
  const ToolRun r = correction_run("select 1\ncount 2\ncreate\nbogus\n");
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.actions.size(), 4u);
  const auto refused = of_kind(r.actions[2], "message");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0]["number"].toInt(), 1534);
  const auto wrong = of_kind(r.actions[3], "message");
  ASSERT_EQ(wrong.size(), 1u);
  EXPECT_TRUE(wrong[0]["number"].isNull());
}

TEST(CorrectionRun, TransferBetweenTheWaves) {
  const ToolRun r = correction_run(
      "stored 500 0 0 0.5 2 500 -0.5 0\nassoc 1 2 0 1 0 1 0 forward\nassocpoints\nassociate\n");
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.actions.size(), 4u);
  const auto rows = of_kind(r.actions[2], "association");
  ASSERT_EQ(rows.size(), 1u);
  const auto made = of_kind(r.actions[3], "stored_point");
  ASSERT_EQ(made.size(), 1u);
  // The same place along the second wave, 100 higher.
  EXPECT_NEAR(made[0]["xyz"].toArray()[1].toDouble(), 100.0, 1.0);
}

// The fit printed by the tool, checked by SciPy in each of its modes.
struct PeerCase {
  const char* mode;
  const char* fit;
};

class CorrectionPeer : public ::testing::TestWithParam<PeerCase> {};

TEST_P(CorrectionPeer, AgreesWithSciPy) {
  const PeerCase c = GetParam();
  const ToolRun r = correction_run(std::string("select 1\ncount 12\ncreate\nrest\n") + c.fit + "\n");
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.actions.size(), 5u);
  const auto fit = of_kind(r.actions[4], "fit");
  ASSERT_EQ(fit.size(), 1u);
  QTemporaryDir dir;
  const std::string path = dir.filePath("fit.json").toStdString();
  std::ofstream(path) << QJsonDocument(fit[0]).toJson().toStdString();
  const auto refused = peer_refuses(PEER_SCRIPT, std::string(c.mode) + " " + path);
  EXPECT_FALSE(refused) << *refused;
}

// Every point created lies within the dense file's 0.01 mm of the nominal
// curve, as SciPy finds it on the file's own coefficients: on a bend whose
// second segment starts straight and bends further on, and on the wave, by
// count and by distance.
TEST(CorrectionRun, CreatedPointsLieOnTheNominalCurve) {
  for (const char* file : {"bend.vda", "wave.vda"})
    for (const char* spacing : {"count 25", "count 7", "distance 50"}) {
      SCOPED_TRACE(std::string(file) + ", " + spacing);
      const ToolRun r = correction_run(std::string("select 1\n") + spacing + "\ncreate\n", file);
      ASSERT_EQ(r.exit_code, 0);
      ASSERT_EQ(r.actions.size(), 3u);
      const auto points = nominal_points(r.actions[2]);
      ASSERT_GE(points.size(), 7u);
      QJsonArray list;
      for (const auto& p : points) list.append(QJsonArray{p[0], p[1], p[2]});
      QTemporaryDir dir;
      const std::string path = dir.filePath("points.json").toStdString();
      std::ofstream(path) << QJsonDocument(list).toJson().toStdString();
      const auto refused =
          peer_refuses(PEER_POINTS_SCRIPT, std::string(TOOLS_FIXTURES) + "/" + file + " " + path + " 0.01");
      EXPECT_FALSE(refused) << *refused;
    }
}

// By distance the curve's length sets the count, and the points divide it
// evenly; a distance below 0.1 mm, or one that leaves fewer than three
// points, is refused with its message and the list and its grid stay.
TEST(CorrectionRun, PointsByDistance) {
  const ToolRun r = correction_run(
      "select 1\ndistance 50\ncreate\ndistance 0.05\ncreate\ndistance -5\ncreate\ndistance 1e9\ncreate\n"
      "distance 0\ncreate\n",
      "bend.vda");
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.actions.size(), 11u);
  const auto records = of_kind(r.actions[2], "record");
  const auto made = nominal_points(r.actions[2]);
  ASSERT_GE(made.size(), 3u);
  const double length = records[made.size() - 1]["curve_distance"].toDouble();
  EXPECT_EQ(int(made.size()), int(std::lround(length / 50)) + 1);
  const double step = length / double(made.size() - 1);
  for (size_t i = 1; i < made.size(); ++i) {
    const double chord = std::hypot(made[i][0] - made[i - 1][0], made[i][1] - made[i - 1][1]);
    EXPECT_NEAR(chord, step, 0.02 * step) << i;
  }
  const auto grid = of_kind(r.actions[2], "grid");
  for (auto [action, text] : {std::pair{4, 323}, std::pair{6, 323}, std::pair{8, 324}, std::pair{10, 323}}) {
    SCOPED_TRACE(action);
    const auto& lines = r.actions[size_t(action)];
    const auto said = of_kind(lines, "message");  // after the question over the list
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back()["number"].toInt(), text);
    EXPECT_EQ(nominal_points(lines), made);
    EXPECT_EQ(of_kind(lines, "grid"), grid);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, CorrectionPeer,
                         ::testing::Values(PeerCase{"interpolation", "fit 0 0 0 1 1"},
                                           PeerCase{"tangents", "fit 0 1 1 1 1"},
                                           PeerCase{"smoothing", "fit 2 1 1 2 1"}),
                         [](const auto& info) { return std::string(info.param.mode); });

}  // namespace
