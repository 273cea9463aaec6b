#include <string>
#include <vector>

#include "commands/execution.h"
#include "commands/state.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "machining/contour_records.h"
#include "machining/state.h"
#include "view/elements.h"
#include "view_fixture.h"

namespace {

// The contour of curve 1 as a point list along X (line k at x = 10 (k - 1)),
// seen from the front at scale 1, and a recording picture.
class Passes : public ViewTest {
 protected:
  Passes() {
    machining::state() = {};
    front_view_at_scale_1();
    std::string list;
    for (int k = 1; k <= 6; ++k) list += " " + std::to_string(10 * (k - 1)) + " 0 0 1 0 0 0 0 0\n";
    drive.write_text("c:\\K_T_R\\temp\\curv1.1mm", list);
    geometry::CurveParameterRecord r{};
    r.head.contour_option = 3;
    r.tail.end_option = 7;
    r.tail.whole_curve = 1;
    rt::files().open_random(90, geometry::kCurveParametersPath, geometry::kCurveParameterSlot);
    rt::files().put(90, 1, geometry::encode_curve_parameters(r));
    rt::files().close(90);
    frame::state().int_settings[frame::kCurrentCurve] = -1;
  }
  void passes(const std::vector<std::string>& files) {
    for (size_t n = 0; n < files.size(); ++n)
      drive.write_text("c:\\K_T_R\\temp\\repasu." + std::to_string(n + 1), files[n]);
    machining::state().repass_count = int(files.size());
  }
  // The x of every point drawn in light grey, in order.
  std::vector<double> drawn_x() const {
    std::vector<double> xs;
    for (const auto& p : in_colour(7)) xs.push_back(p.x2);
    return xs;
  }
};

TEST_F(Passes, EachPassRunsBetweenItsTwoPositionsAlongTheList) {
  struct Case {
    const char* file;
    std::vector<double> xs;
  };
  const Case cases[] = {
      {"2\n0.5\n4\n0.25\n", {15, 20, 30, 32.5}},
      // The end before the start: the same stretch, run backwards.
      {"4\n0.25\n2\n0.5\n", {32.5, 30, 20, 15}},
      // Start and end in one chord.
      {"3,.2\n3,.6\n", {22, 26}},
      // Starting on a point; segments are taken without sign.
      {"-2\n0\n3\n0.5\n", {10, 20, 25}},
      // An end past the list runs to its last point.
      {"4\n0.5\n9\n0.5\n", {35, 40, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    canvas.ops.clear();
    passes({c.file});
    commands::state().current_command = 176;
    commands::tratamiento();
    EXPECT_EQ(drawn_x(), c.xs);
    EXPECT_EQ(canvas.ops.front().width, 3);
    EXPECT_EQ(canvas.draw_width(), 1);
  }
  EXPECT_TRUE(error_reports().empty());
  // The contour's settings are copied from its parameter record.
  EXPECT_EQ(frame::state().int_settings[frame::kContourOption], 3);
  EXPECT_EQ(frame::state().int_settings[frame::kContourEndOption], 7);
  EXPECT_EQ(commands::state().whole_curve_flag, 1);
}

TEST_F(Passes, TheLastPassStaysInTheContourRecords) {
  passes({"1\n0.5\n2\n0\n", "2\n0.5\n3\n0.5\n"});
  view::dibrepaso();
  ASSERT_EQ(machining::state().contour_point_count, 3);
  rt::files().open_random(90, machining::kContourRecordsPath, machining::kContourRecord);
  std::vector<std::pair<double, int>> got;
  for (int r = 1; r <= 3; ++r) {
    const auto rec = machining::contour_point_layout.decode(rt::files().get(90, r));
    EXPECT_EQ(rec.kind, 1);
    got.push_back({rec.x, rec.running});
  }
  rt::files().close(90);
  EXPECT_EQ(got, (std::vector<std::pair<double, int>>{{15, 2}, {20, 3}, {25, 4}}));
  // Both passes drawn, each from a dot of its own.
  EXPECT_EQ(drawn_x(), (std::vector<double>{5, 10, 10, 15, 20, 25}));
  // No contour chosen and no pass: nothing to draw, nothing to report.
  frame::state().int_settings[frame::kCurrentCurve] = 0;
  machining::state().repass_count = 0;
  canvas.ops.clear();
  view::dibrepaso();
  EXPECT_TRUE(canvas.ops.empty());
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(Passes, ThroughTheAxisMatrixAndFromTheOtherPointList) {
  passes({"1\n0\n2\n0\n"});
  drive.write_text("c:\\K_T_R\\temp\\curv1.crd", " 0 0 100\n 0 0 200\n");
  frame::state().int_settings[frame::kCurrentCurveClosed] = 1;
  frame::state().transform_active = 1;
  geometry::model().axis_matrix = {0, 1, 0, 0, 7, 0, 1, 0, 0, 0, 0, 1, 0};  // x + 7
  view::dibrepaso();
  const auto grey = in_colour(7);
  ASSERT_EQ(grey.size(), 2u);
  EXPECT_EQ(grey[0].x2, 7);
  EXPECT_EQ(grey[0].y2, -100);
  EXPECT_EQ(grey[1].y2, -200);
}

// A point line whose number does not fit a real is no point (it once
// escaped the routine's trap).
TEST_F(Passes, ZonesPairTheirLinesAndLeaveAnUnpairedPointOut) {
  drive.write_text("c:\\K_T_R\\temp\\zonasmec.1", "1 0 2\n3 0 4\n\n1e999 0 0\n5,0,6\n7 0 8\n9 9 9\n");
  commands::state().current_command = 175;
  commands::tratamiento();
  const auto grey = in_colour(7);
  ASSERT_EQ(grey.size(), 2u);
  EXPECT_EQ(grey[0].x1, 1);
  EXPECT_EQ(grey[0].y2, -4);
  EXPECT_EQ(grey[1].x1, 5);
  EXPECT_EQ(grey[1].x2, 7);
  EXPECT_TRUE(error_reports().empty());
  // A missing zone file is reported under the routine's name.
  drive.remove("c:\\K_T_R\\temp\\zonasmec.1");
  view::dibmecanizado();
  ASSERT_EQ(error_reports().size(), 1u);
  EXPECT_NE(error_reports()[0].find("dibmecanizado"), std::string::npos);
}

}  // namespace
