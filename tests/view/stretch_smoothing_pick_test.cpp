// The stretch smoothing as a user runs it: the rounding-arc command armed on
// the panel, the curve and both limits picked on the drawing surface, then
// the replacement accepted or abandoned on the panel.

#include <QLineEdit>
#include <cmath>

#include "../geometry/geo_fixture.h"
#include "../geometry/stretch_curves.h"
#include "commands/panel.h"
#include "commands/state.h"
#include "forms/forms.h"
#include "forms/side_forms.h"
#include "geometry/segments.h"
#include "geometry/stretch_smoothing.h"
#include "view/mouse.h"
#include "view/pick.h"
#include "view/pick_dispatch.h"
#include "view/pick_state.h"
#include "view/state.h"
#include "view_fixture.h"

namespace {

// A corner curve (line, arc, line) in the plan view at scale 1: world (x, y)
// lies on the surface at (x, -y).
class SmoothingByPicks : public GeoTest, protected RecordingPicture {
 protected:
  SmoothingByPicks() {
    view::pick() = {};
    view::forget_candidate_list();
    front_view_at_scale_1();
    auto& v = view::state();
    v.view_angle_b = 3.14159265 / 2;
    view::calcwmat();
    v.view_screen_width = v.view_screen_height = 2000;
    v.view_world_width = v.view_world_height = 2000;
    v.view_aspect_ratio = 1;
    auto& s = frame::state();
    s.app_mode = 2;
    s.standard_view = 1;
    s.snap_nearest = 1;
    s.select_points = s.select_lines = s.select_circles = s.select_curves = s.select_surfaces = 1;
    s.real_settings[frame::kLongestPointStep] = 5.0;
    curve = add_curve(stretch_curves::line_arc_line(0.0));
    geometry::model().curve_table.at(4, curve) = 1;
    s.int_settings[frame::kRegisteredCurveCount] = 0;
  }
  ~SmoothingByPicks() override { geometry::discard_tentative(); }
  void panel(int16_t b) { commands::uno_Click(b); }
  void surface(double x, double y) {
    view::Picture1_MouseMove(0, 0, float(x), float(-y));
    view::Picture1_MouseDown(1, 0, float(x), float(-y));
    view::Picture1_MouseUp(1, 0, float(x), float(-y));
  }
  // Arms the rounding arc of radius 20 and picks the curve and the limits
  // on its first and last segment.
  void smooth_corner() {
    panel(8);
    panel(10);
    ASSERT_EQ(commands::state().pending_command, -147);
    forms::Entradadatos().Text1.at(0)->setText("20,0");  // a decimal comma reads as a point
    surface(-15, 0);
    ASSERT_EQ(std::abs(commands::state().edited_curve), curve);
    panel(14);
    surface(-15, 0);
    panel(15);
    surface(10, 25);
  }
  int curve = 0;
};

TEST_F(SmoothingByPicks, AcceptedArcReplacesTheCornerAndHidesTheSource) {
  ASSERT_TRUE(started);
  smooth_corner();
  auto& c = commands::state();
  EXPECT_EQ(frame::state().int_settings[frame::kDrawPendingCurve], 1);
  EXPECT_EQ(geometry::model().curve_count, curve);
  EXPECT_NEAR(c.zone_parameter_start, 1.0 / 6.0, 1e-4);
  EXPECT_EQ(rt::from_qstring(forms::Vorlan().textoinf->text()).rfind(frame::text(1938), 0), 0u);
  panel(17);
  ASSERT_EQ(geometry::model().curve_count, curve + 1);
  const auto made = geometry::read_segments(geometry::model().curve_table.at(10, curve + 1));
  ASSERT_EQ(made.size(), 3u);  // head piece, arc, tail piece
  EXPECT_NEAR(made[1][0][0], -10, 1e-3);
  EXPECT_EQ(geometry::model().curve_table.at(4, curve), 0);
  EXPECT_EQ(frame::state().int_settings[frame::kDrawPendingCurve], 0);
  EXPECT_EQ(c.pending_command, 0);
  EXPECT_EQ(c.menu_page, 8);
}

TEST_F(SmoothingByPicks, AbandonedArcLeavesTheStoreAsItWas) {
  ASSERT_TRUE(started);
  const std::string store = drive.read(kStore);
  smooth_corner();
  EXPECT_EQ(frame::state().int_settings[frame::kDrawPendingCurve], 1);
  panel(16);
  EXPECT_EQ(drive.read(kStore), store);
  EXPECT_EQ(geometry::model().curve_count, curve);
  EXPECT_EQ(frame::state().int_settings[frame::kDrawPendingCurve], 0);
  EXPECT_EQ(geometry::model().curve_table.at(4, curve), 1);
}

}  // namespace
