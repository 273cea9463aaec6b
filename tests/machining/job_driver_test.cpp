// The job driver's own pieces: the program head of an element, the re-pass
// diameter as typed, the margins of a smaller tool, the start of the next
// re-pass and the three kinds of link to it.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "frame/command_state.h"
#include "frame/numbered_settings.h"
#include "frame/state.h"
#include "frame/working_files.h"
#include "geometry/numerics.h"
#include "machining/contour_index.h"
#include "machining/jobs.h"
#include "machining/repass_sets.h"
#include "nc_output_fixture.h"
#include "view/state.h"

namespace {

const std::string kTemp = "c:\\K_T_R\\temp\\";

TEST(JobDriver, TheProgramHeadWritesBothRadiiWithoutALeadingZero) {
  const auto big = machining::element_header_lines(2.5);
  ASSERT_EQ(big.size(), 10u);
  EXPECT_EQ(big[0], "%1");
  EXPECT_EQ(big[3], "N3G15D1ED5R");
  EXPECT_EQ(big[4], "($$TOOL/T1D5R0.E2.5F0.A0.B0.L100.G0.)");
  EXPECT_EQ(big[9], "N9G16NF0.02");
  const auto small = machining::element_header_lines(0.25);
  EXPECT_EQ(small[3], "N3G15D1ED.5R");
  EXPECT_EQ(small[4], "($$TOOL/T1D.5R0.E.25F0.A0.B0.L100.G0.)");
}

TEST(JobDriver, ATypedDiameterReadsACommaAsThePointAndNothingElse) {
  const struct {
    const char* typed;
    std::optional<double> read;
  } cases[] = {{"3,5", 3.5}, {"  12,5", 12.5}, {"7 mm", 7.0}, {"-4", -4.0}, {"abc", std::nullopt}, {"", std::nullopt},
               {",", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(machining::repass_diameter(c.typed), c.read) << c.typed;
}

TEST(JobDriver, MarginsOfASmallerToolAreTheGapLessATenthWithinTheLimits) {
  const struct {
    double previous, radius, limit_1, limit_2, first, second;
  } cases[] = {{10, 4, 10, 10, 5.9, 5.9}, {10, 11, 10, 10, -1.1, -1.1}, {10, 4, 0.05, 3, 0.05, 3}, {30, 4, 20, 20, 10, 10}};
  for (const auto& c : cases) {
    const auto m = machining::repass_margins(c.previous, c.radius, c.limit_1, c.limit_2);
    EXPECT_NEAR(m.first, c.first, 1e-12);
    EXPECT_NEAR(m.second, c.second, 1e-12);
  }
}

class RepassLinks : public ::testing::Test, public nc_test::Fixture {
 protected:
  void SetUp() override {
    // No contour in force: the earlier tests' counts are forgotten.
    machining::state() = {};
    frame::state().grid_sss_count = 0;
    view::state().grid_rrr_count = 0;
    machining::contour_files_changed();
    auto& m = machining::state();
    m.pass_step_a = m.pass_step_b = 1;
    geometry::numerics().tool_side_sign = 1;
    m.repass_count = 1;
    frame::state().int_settings[frame::kCurrentCurve] = 1;
    geometry::model().current_radius = 2;
    // The path so far ends at (0, 0) with its tool centre 2 along +x.
    nc_test::PathFiles p;
    p.point(29, 0, 0, 5, 1000, 0, 0);
    p.element(2);
    p.write();
  }
  std::vector<machining::ToolPathRecord> appended() {
    const std::string b = drive.read(machining::kToolPathPointsFile);
    std::vector<machining::ToolPathRecord> out;
    for (size_t at = machining::kToolPathSlot; at + machining::kToolPathSlot <= b.size(); at += machining::kToolPathSlot)
      out.push_back(machining::tool_path_point_layout.decode(b.substr(at, machining::kToolPathSlot)));
    return out;
  }
};

TEST_F(RepassLinks, TheNextStartLiesOffTheFirstContourPointAndAnEmptyListKeepsIt) {
  double x = 7, y = 8, z = 9;
  drive.write_text(kTemp + "paradib.num", "");
  machining::siguiente_repas(x, y, z, 1);
  EXPECT_EQ(std::vector<double>({x, y, z}), std::vector<double>({7, 8, 9}));
  // Normal +y at (10, 0, 3): 3 out along it, then 1 back along the contour.
  drive.write_text(kTemp + "paradib.num", "C1 X10 Y0 Z3 I0 J1 K0 W4 S6 R2.5 U-1\r\nX99 Y99\r\n");
  frame::state().active_param_11 = 0.5;
  machining::siguiente_repas(x, y, z, 1);
  EXPECT_NEAR(x, 9, 1e-12);
  EXPECT_NEAR(y, 3, 1e-12);
  EXPECT_NEAR(z, 2.5, 1e-12);
  EXPECT_EQ(machining::state().current_element_w, 4);
  EXPECT_EQ(machining::state().contour_point_s, 6);
  EXPECT_EQ(machining::state().contour_point_r, 2.5);
  EXPECT_EQ(machining::state().contour_point_u_signed, -1);
}

TEST_F(RepassLinks, LongLinksLiftShortOnesGoStraight) {
  auto& s = frame::state();
  s.active_param_1 = 100;
  s.active_param_2 = 1;
  s.active_param_3 = 50;
  // Exactly the long-link distance is still short: one link point.
  machining::entrerepasos(2, 102, 0, 1);
  EXPECT_EQ(drive.boxes().count(), 0u);
  auto r = appended();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].code, 77);
  EXPECT_EQ(r[0].x, 102);
  EXPECT_EQ(r[0].dir_y, 1);
  // Farther: up at the end, over, down at the start.
  machining::entrerepasos(2, 300, 0, 1);
  r = appended();
  ASSERT_EQ(r.size(), 5u);
  std::vector<int> codes;
  std::vector<double> zs;
  for (size_t i = 1; i < r.size(); ++i) codes.push_back(r[i].code), zs.push_back(r[i].z);
  EXPECT_EQ(codes, (std::vector<int>{1, 0, 0, 0}));
  // The end level is the last record's Z (1, the short link's point).
  EXPECT_EQ(zs, (std::vector<double>{11, 51, 51, 11}));
  EXPECT_EQ(s.int_settings[frame::kToolPathRecordCount], 6);
  const auto lines = nc_test::lines_of(drive.read(kTemp + "entrer.1"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "102,0,1,1,-30000");
  EXPECT_EQ(lines[4], "300,0,11,1,-30000");
  // Above the safety plane nothing lifts: the link is taken as short.
  s.active_param_2 = 0;
  s.safety_plane_z = 5;
  const size_t shown = drive.boxes().count();
  machining::entrerepasos(2, 600, 0, 1);
  EXPECT_EQ(drive.boxes().count(), shown + 1);
  EXPECT_EQ(appended().size(), 6u);
  EXPECT_EQ(appended().back().code, 77);
}

// With no contour to measure against, a direct link counts as blocked
// (text 1078): the link follows the previous re-pass's links from the one
// nearest the end reached while they come nearer in one direction.
TEST_F(RepassLinks, ABlockedLinkFollowsThePreviousLinksAndMergesLinkPoints) {
  frame::state().int_settings[frame::kCurrentCurve] = 0;
  drive.write_text(kTemp + "entres.1",
                   "10,0,0,1,-30000\n5,0,0,1,-30000\n4,5,0,1,7\n4,9,0,1,-30000\n4,12,0,1,-30000\n");
  machining::entrerepasos(2, 50, 50, 0);
  const auto r = appended();
  std::vector<std::pair<double, double>> at;
  for (const auto& p : r) {
    at.push_back({p.x, p.y});
    EXPECT_EQ(p.code, 77);
  }
  // (5, 0) joins; (4, 12) replaces (4, 9), both link points.
  EXPECT_EQ(at, (std::vector<std::pair<double, double>>{{5, 0}, {4, 5}, {4, 12}}));
  EXPECT_EQ(nc_test::lines_of(drive.read(kTemp + "entrer.1")),
            (std::vector<std::string>{"5,0,0,1,-30000", "4,5,0,1,7", "4,9,0,1,-30000", "4,12,0,1,-30000"}));
  // An empty list of the previous links adds nothing.
  drive.write_text(kTemp + "entres.1", "");
  machining::entrerepasos(2, 50, 50, 0);
  EXPECT_EQ(appended().size(), 3u);
}

TEST(RepassLinkFile, PointsAreFiveNumbersALineAndABadLineStopsTheReading) {
  size_t stopped = 0;
  // The path generation writes element numbers beyond 16 bits (-80001).
  const auto good = machining::parse_link_points(" 1.5 , -2,3e1,-80001, -30000\r\n\r\n4,5,6,0,7\r\n", stopped);
  ASSERT_TRUE(good);
  ASSERT_EQ(good->size(), 2u);
  EXPECT_EQ((*good)[0].x, 1.5);
  EXPECT_EQ((*good)[0].z, 30);
  EXPECT_EQ((*good)[0].a, -80001);
  EXPECT_EQ((*good)[0].b, -30000);
  EXPECT_EQ((*good)[1].b, 7);
  const struct {
    const char* text;
    size_t line;
  } bad[] = {{"1,2,3,1\n", 1},          {"1,2,3,1,-30000,9\n", 1}, {"1,2,3,1,-30000\nx,2,3,1,1\n", 2},
             {"1,2,3,1.5,0\n", 1},      {"1,2,3,1,3e9\n", 1},    {"1,2,1e999,1,1\n", 1},
             {"\n\n1,,3,1,1\n", 3},      {"1,2,3,1,-30000 mm\n", 1}};
  for (const auto& c : bad) {
    stopped = 0;
    EXPECT_FALSE(machining::parse_link_points(c.text, stopped)) << c.text;
    EXPECT_EQ(stopped, c.line) << c.text;
  }
}

// A damaged list of the previous links is named with its line and gives no
// link point: the path is not half joined.
TEST_F(RepassLinks, ADamagedPreviousLinkListIsNamedAndAddsNothing) {
  frame::state().int_settings[frame::kCurrentCurve] = 0;
  drive.write_text(kTemp + "entrer.1", "kept\n");
  drive.write_text(kTemp + "entres.1", "10,0,0,1,-30000\n5,0,0,1,-30000\n4;5;0;1;7\n");
  const size_t shown = drive.boxes().count();
  machining::entrerepasos(2, 50, 50, 0);
  EXPECT_TRUE(appended().empty());
  EXPECT_EQ(frame::state().int_settings[frame::kToolPathRecordCount], 1);
  EXPECT_EQ(drive.read(kTemp + "entrer.1"), "kept\r\n");
  // After the blocked link's own message.
  ASSERT_EQ(drive.boxes().count(), shown + 2);
  const std::string said = drive.boxes().asked(shown + 1).text();
  EXPECT_NE(said.find("entres.1"), std::string::npos) << said;
  EXPECT_NE(said.find(frame::text(7461) + "3"), std::string::npos) << said;
}

}  // namespace

namespace {

// A re-pass asked for before any element was completed says so and writes
// no path (so leaves the path flag as it was); the re-pass files of the zones in force are listed for deletion
// once a run, however many jobs end with them.
TEST_F(RepassLinks, ARePassWithoutAnElementWritesNothingAndListsTheZoneFilesOnce) {
  rt::FileTable& f = rt::files();
  frame::deletion_list_started({});
  f.open_output(frame::kDeletionList.channel, frame::kDeletionList);
  auto& m = machining::state();
  m.job_record_written = 0;
  m.repass_count = 2;
  frame::command_state().current_command = 45;
  auto& settings = frame::state().int_settings;
  settings[frame::kRepassStartFlag] = 1;
  settings[frame::kRepassOperationsRun] = 3;
  settings[frame::kRepassPathFlag] = 1;
  drive.write_text(kTemp + "entre.rep", "left over\n");
  const size_t shown = drive.boxes().count();
  const std::string points = drive.read(machining::kToolPathPointsFile);
  int result = 0;
  machining::opciones_mecanizado(result);
  machining::opciones_mecanizado(result);
  f.close(frame::kDeletionList.channel);
  // Each re-pass asked for counts, clears its start flag and the links list.
  EXPECT_EQ(settings[frame::kRepassStartFlag], 0);
  EXPECT_EQ(settings[frame::kRepassOperationsRun], 5);
  // Entry 1 is cleared only when a re-pass path is generated: none was.
  EXPECT_EQ(settings[frame::kRepassPathFlag], 1);
  EXPECT_EQ(drive.read(kTemp + "entre.rep"), "");
  ASSERT_EQ(drive.boxes().count(), shown + 2);
  EXPECT_EQ(drive.boxes().asked(shown).text(), frame::text(923));
  EXPECT_EQ(drive.read(machining::kToolPathPointsFile), points);
  std::vector<std::string> listed;
  for (const std::string& l : nc_test::lines_of(drive.read(frame::kDeletionList)))
    if (!l.empty()) listed.push_back(l);
  EXPECT_EQ(listed, (std::vector<std::string>{kTemp + "entre.rep", kTemp + "repasu.1", kTemp + "repasp.1",
                                              kTemp + "entrer.1", kTemp + "entres.1", kTemp + "repasu.2",
                                              kTemp + "repasp.2", kTemp + "entrer.2", kTemp + "entres.2"}));
  frame::deletion_list_started({});
}

}  // namespace
