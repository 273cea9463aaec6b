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
#include <string>
#include <vector>

#include "support/tool_run.h"

namespace {

using support::ToolRun;
using support::of_kind;

ToolRun correction_run(const std::string& script) {
  return support::run_tool(std::string(CORRECTION_RUN) + " --vda " + TOOLS_FIXTURES + "/wave.vda", script);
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
  const std::string command = std::string(CORRECTION_PYTHON) + " " + PEER_SCRIPT + " " + c.mode + " " + path;
  FILE* p = popen(command.c_str(), "r");
  char buf[4096];
  std::string said;
  while (fgets(buf, sizeof buf, p)) said += buf;
  EXPECT_EQ(pclose(p), 0) << said;
}

INSTANTIATE_TEST_SUITE_P(Modes, CorrectionPeer,
                         ::testing::Values(PeerCase{"interpolation", "fit 0 0 0 1 1"},
                                           PeerCase{"tangents", "fit 0 1 1 1 1"},
                                           PeerCase{"smoothing", "fit 2 1 1 2 1"}),
                         [](const auto& info) { return std::string(info.param.mode); });

}  // namespace
