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
