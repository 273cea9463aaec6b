// The tool at the ends of the selected contour and the correction limit
// marks, drawn on a recording canvas in a top view at scale 1 (world X to
// the right, world Y up on the surface).

#include <cmath>
#include <map>

#include "../geometry/geo_fixture.h"
#include "../view/view_fixture.h"
#include "correction/correction_menus.h"
#include "correction/state.h"
#include "geometry/model.h"
#include "geometry/records.h"
#include "machining/state.h"
#include "machining/tool_drawing.h"
#include "runtime/files.h"
#include "view/canvas.h"
#include "view/painting.h"
#include "view/state.h"

namespace {

using view::Primitive;

constexpr const char* kScratch = "c:\\K_T_R\\temp\\prdj.dat";

class ToolDrawing : public GeoTest, protected RecordingPicture {
 protected:
  using RecordingPicture::lines;  // the line controls, not AppTest's lines()
  ToolDrawing() {
    correction::state() = {};
    machining::state() = {};
    top_view_at_scale_1();
    frame::state().app_mode = 2;
    if (rt::file_exists(kScratch)) rt::kill(kScratch);
  }

  // The straight curve from (0, 0, 0) to (100, 0, 0), selected, with a tool
  // of radius 10 and allowances 1 and 2.
  void straight_tool() {
    ASSERT_EQ(add_curve({{{0, 0, 0}, {100, 0, 0}}}), 1);
    geometry::model().curve_table.at(3, 1) = 11;  // apart from the tool's green
    frame::state().int_settings[frame::kCurrentCurve] = 1;
    auto& m = machining::state();
    m.machining_tool_radius = 10;
    m.machining_allowance_a = 1;
    m.machining_allowance_b = 2;
    geometry::model().current_radius = 13;
  }
  void set_reversal_option(int option) {
    rt::files().close(90);
    rt::files().open_random(90, "c:\\K_T_R\\temp\\curvas.par", geometry::kCurveParameterSlot);
    auto rec = geometry::decode_curve_parameters(rt::files().get(90, 1));
    rec.head.contour_option = int16_t(option);
    rt::files().put(90, 1, geometry::encode_curve_parameters(rec));
    rt::files().close(90);
  }
  std::vector<Primitive> lines_in(int colour) const { return in_colour(colour, {Primitive::kLine}); }
  // The surface point of a world point in the top view.
  static std::array<double, 2> top(double x, double y) { return {x, -y}; }
};

// A tool circle of radius 10 is traced with 64 points: a dot at the contact
// point, then 63 chords.
constexpr size_t kCirclePoints = 64;

// Checks that `polygon` (kCirclePoints lines, in order) closes
// counterclockwise about the surface point `centre` with the given radius,
// starting at `start`.
void expect_tool_circle(const std::vector<Primitive>& polygon, std::array<double, 2> centre,
                        std::array<double, 2> start, double radius) {
  ASSERT_EQ(polygon.size(), kCirclePoints);
  EXPECT_NEAR(polygon.front().x1, start[0], 1e-3);
  EXPECT_NEAR(polygon.front().y1, start[1], 1e-3);
  EXPECT_NEAR(polygon.back().x2, start[0], 1e-3);
  EXPECT_NEAR(polygon.back().y2, start[1], 1e-3);
  double turn = 0;
  for (size_t k = 0; k < polygon.size(); ++k) {
    const auto& l = polygon[k];
    EXPECT_NEAR(std::hypot(l.x1 - centre[0], l.y1 - centre[1]), radius, 1e-3) << k;
    if (k > 0) {
      EXPECT_NEAR(l.x1, polygon[k - 1].x2, 1e-6);
      EXPECT_NEAR(l.y1, polygon[k - 1].y2, 1e-6);
    }
    // Counterclockwise in the world is clockwise on the surface, whose y
    // runs down.
    turn += (l.x1 - centre[0]) * (l.y2 - centre[1]) - (l.y1 - centre[1]) * (l.x2 - centre[0]);
  }
  EXPECT_LT(turn, 0);
}

TEST_F(ToolDrawing, EarlyStopsDrawNothingAndOpenNoFile) {
  ASSERT_TRUE(started);
  straight_tool();
  struct Case {
    int mode, switch89;
    double radius;
  };
  for (Case c : {Case{20, 0, 13}, Case{15, 0, 13}, Case{2, 1, 13}, Case{2, 0, 0.004}}) {
    frame::state().app_mode = c.mode;
    frame::state().int_settings[frame::kToolDrawingOff] = c.switch89;
    geometry::model().current_radius = c.radius;
    canvas.ops.clear();
    machining::dibutil();
    EXPECT_TRUE(canvas.ops.empty()) << c.mode << " " << c.switch89 << " " << c.radius;
    EXPECT_FALSE(rt::file_exists(kScratch));
  }
  // The smallest tool radius that counts runs the step.
  frame::state().app_mode = 2;
  frame::state().int_settings[frame::kToolDrawingOff] = 0;
  geometry::model().current_radius = 0.005;
  machining::dibutil();
  EXPECT_EQ(lines_in(10).size(), 2 * kCirclePoints);
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(ToolDrawing, WithoutSelectedCurveOnlyTheSideAndTheScratchFileAreRefreshed) {
  ASSERT_TRUE(started);
  straight_tool();
  frame::state().int_settings[frame::kCurrentCurve] = 0;
  machining::state().tool_side = 2;
  frame::state().int_settings[frame::kArcDrawOnly] = 7;
  machining::dibutil();
  EXPECT_TRUE(canvas.ops.empty());
  EXPECT_EQ(machining::tool_side_sign(), -1);
  EXPECT_TRUE(rt::file_exists(kScratch));
  EXPECT_FALSE(rt::files().is_open(34));
  EXPECT_EQ(frame::state().int_settings[frame::kArcDrawOnly], 7);
}

// The scratch file takes a channel of its own: a contour point file open on
// 34 stays open.
TEST_F(ToolDrawing, TheContourPointFileOnItsChannelStaysOpen) {
  ASSERT_TRUE(started);
  straight_tool();
  rt::files().open_random(34, "c:\\K_T_R\\temp\\paradib.mun", 76);
  machining::dibutil();
  EXPECT_TRUE(rt::files().is_open(34));
  EXPECT_TRUE(rt::file_exists(kScratch));
  EXPECT_EQ(lines_in(10).size(), 2 * kCirclePoints);
  rt::files().close(34);
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(ToolDrawing, ToolStandsOffsetAtBothEndsWithItsArrowAtTheStart) {
  ASSERT_TRUE(started);
  straight_tool();
  const auto& e = geometry::model().curve_end_table;
  // The stored end normals of the straight curve lie in the XY plane.
  const std::array<double, 2> n0{e.at(12, 1), e.at(13, 1)}, n1{e.at(18, 1), e.at(19, 1)};
  ASSERT_NEAR(std::hypot(n0[0], n0[1]), 1.0, 1e-6);
  ASSERT_NEAR(e.at(14, 1), 0.0, 1e-9);

  struct Case {
    int option, side;
    double offset, arrow;  // the sign of the offset along the stored normal and of the arrow
  };
  for (Case c : {Case{0, 1, 1, 1}, Case{1, 1, -1, -1}, Case{0, 2, -1, 1}, Case{1, 2, 1, -1}}) {
    SCOPED_TRACE(testing::Message() << "option " << c.option << " side " << c.side);
    set_reversal_option(c.option);
    machining::state().tool_side = c.side;
    frame::state().int_settings[frame::kArcTraceMode] = 3;
    frame::state().int_settings[frame::kArcSegmentCheck] = 1;
    canvas.ops.clear();
    machining::dibutil();
    EXPECT_TRUE(error_reports().empty());
    EXPECT_EQ(frame::state().int_settings[frame::kContourOption], c.option);
    EXPECT_EQ(frame::state().int_settings[frame::kArcTraceMode], 3);
    EXPECT_EQ(frame::state().int_settings[frame::kArcDrawOnly], 0);
    EXPECT_EQ(frame::state().int_settings[frame::kArcSegmentCheck], 0);
    EXPECT_EQ(machining::tool_side_sign(), c.side == 2 ? -1 : 1);

    // Contact point 3 out (the allowances), centre 10 further.
    const auto p0 = top(3 * c.offset * n0[0], 3 * c.offset * n0[1]);
    const auto c0 = top(13 * c.offset * n0[0], 13 * c.offset * n0[1]);
    const auto p1 = top(100 + 3 * c.offset * n1[0], 3 * c.offset * n1[1]);
    const auto c1 = top(100 + 13 * c.offset * n1[0], 13 * c.offset * n1[1]);

    // The arrow: 20 along (stored normal x Z) from the centre, with two
    // barbs 3 back and 1.5 to either side.
    const auto red = lines_in(4);
    ASSERT_EQ(red.size(), 3u);
    const auto tip = top(13 * c.offset * n0[0] + 20 * c.arrow * n0[1], 13 * c.offset * n0[1] - 20 * c.arrow * n0[0]);
    EXPECT_NEAR(red[0].x1, c0[0], 1e-3);
    EXPECT_NEAR(red[0].y1, c0[1], 1e-3);
    EXPECT_NEAR(red[0].x2, tip[0], 1e-3);
    EXPECT_NEAR(red[0].y2, tip[1], 1e-3);
    for (int b = 1; b <= 2; ++b) {
      EXPECT_NEAR(red[size_t(b)].x1, tip[0], 1e-3);
      EXPECT_NEAR(std::hypot(red[size_t(b)].x2 - tip[0], red[size_t(b)].y2 - tip[1]), std::hypot(3, 1.5), 1e-3);
    }

    const auto green = lines_in(10);
    ASSERT_EQ(green.size(), 2 * kCirclePoints);
    expect_tool_circle({green.begin(), green.begin() + kCirclePoints}, c0, p0, 10);
    expect_tool_circle({green.begin() + kCirclePoints, green.end()}, c1, p1, 10);
    EXPECT_EQ(canvas.ops.size(), 2 * kCirclePoints + 3);
  }
}

TEST_F(ToolDrawing, FromThePickTheToolIsBlackAndANegativeSelectionDrawsTheSame) {
  ASSERT_TRUE(started);
  straight_tool();
  machining::dibutil();
  const auto coloured = canvas.ops;
  canvas.ops.clear();
  frame::state().int_settings[frame::kCurrentCurve] = -1;
  frame::state().int_settings[frame::kToolDrawingErase] = 1;
  machining::dibutil();
  ASSERT_EQ(canvas.ops.size(), coloured.size());
  for (size_t k = 0; k < coloured.size(); ++k) {
    EXPECT_EQ(canvas.ops[k].colour, 0);
    EXPECT_DOUBLE_EQ(canvas.ops[k].x2, coloured[k].x2);
    EXPECT_DOUBLE_EQ(canvas.ops[k].y2, coloured[k].y2);
  }
}

TEST_F(ToolDrawing, CorrectionModeMarksTheLimitsAndKeepsTheirSurfacePositions) {
  ASSERT_TRUE(started);
  straight_tool();
  auto& m = machining::state();
  correction::menu_state().correction_approx_mode = 1;
  // The limits as the picks on the curve leave them.
  auto& corr = correction::state();
  corr.range_start_parameter = 0.25;
  corr.range_end_parameter = 0.75;
  corr.add_start_parameter = 0.1;
  corr.add_end_parameter = 0.9;
  for (auto& slot : m.marker_screen_points) slot = {-7, -7};
  auto& rs = frame::state().real_settings;
  rs[54] = 5, rs[55] = 6, rs[56] = 0;
  rs[60] = 15, rs[61] = 16, rs[62] = 0;
  rs[66] = 25, rs[67] = 26, rs[68] = 0;
  rs[72] = 35, rs[73] = 36, rs[74] = 0;

  // Only the start was taken on another curve.
  corr.start_on_other_curve = 2;
  machining::dibutil();
  EXPECT_TRUE(error_reports().empty());
  const auto circles = canvas.of(Primitive::kCircle);
  ASSERT_EQ(circles.size(), canvas.ops.size());  // no tool, no arrow
  const std::vector<std::array<double, 3>> expected{{25, 0, 4}, {75, 0, 4}, {10, 0, 9}, {90, 0, 9},
                                                     {5, -6, 13}, {15, -16, 13}};
  ASSERT_EQ(circles.size(), expected.size());
  for (size_t k = 0; k < circles.size(); ++k) {
    EXPECT_NEAR(circles[k].x1, expected[k][0], 1e-3) << k;
    EXPECT_NEAR(circles[k].y1, expected[k][1], 1e-3) << k;
    EXPECT_EQ(circles[k].colour, int(expected[k][2])) << k;
    EXPECT_EQ(circles[k].radius, 5) << k;
  }
  const std::map<int, std::array<double, 2>> kept{{1, {10, 0}}, {2, {90, 0}}, {3, {5, -6}},
                                                   {4, {-7, -7}}, {5, {15, -16}}, {6, {-7, -7}}};
  for (const auto& [slot, at] : kept) {
    EXPECT_NEAR(m.marker_screen_points[size_t(slot)][0], at[0], 1e-3) << slot;
    EXPECT_NEAR(m.marker_screen_points[size_t(slot)][1], at[1], 1e-3) << slot;
  }

  // With the end taken elsewhere too, its two points follow in slots 4 and 6.
  correction::state().end_on_other_curve = 1;
  canvas.ops.clear();
  machining::dibutil();
  EXPECT_EQ(canvas.of(Primitive::kCircle).size(), 8u);
  EXPECT_NEAR(m.marker_screen_points[4][0], 25, 1e-3);
  EXPECT_NEAR(m.marker_screen_points[6][1], -36, 1e-3);
  correction::menu_state().correction_approx_mode = 0;
}

TEST_F(ToolDrawing, TheRepaintDrawsTheToolExceptInTheModesThatHideIt) {
  ASSERT_TRUE(started);
  straight_tool();
  // The green and red lines the tool adds to a repaint.
  auto tool_lines = [&] {
    auto drawn = [&](int switched_off) {
      frame::state().int_settings[frame::kToolDrawingOff] = switched_off;
      canvas.ops.clear();
      view::painting();
      return std::array<size_t, 2>{lines_in(10).size(), lines_in(4).size()};
    };
    drawn(1);  // the first repaint fills the curve point cache; later ones replay it
    const auto with = drawn(0), without = drawn(1);
    return std::array<size_t, 2>{with[0] - without[0], with[1] - without[1]};
  };
  EXPECT_EQ(tool_lines(), (std::array<size_t, 2>{2 * kCirclePoints, 3}));
  for (int mode : {4, 44}) {
    frame::state().app_mode = mode;
    EXPECT_EQ(tool_lines(), (std::array<size_t, 2>{0, 0})) << mode;
  }
  frame::state().app_mode = 2;
  commands::state().current_command = 151;
  EXPECT_EQ(tool_lines(), (std::array<size_t, 2>{0, 0}));
  EXPECT_TRUE(error_reports().empty());
}

}  // namespace

// Whichever of the three values is typed, the offset radius the machining
// runs with follows at once.
TEST_F(ToolDrawing, EachToolValueMovesTheOffsetRadiusWithIt) {
  using machining::ToolValue;
  const struct {
    ToolValue which;
    double value, radius, allowance_a, allowance_b;
  } cases[] = {{ToolValue::kRadius, 10, 10, 0, 0}, {ToolValue::kAllowanceA, 1.5, 10, 1.5, 0},
               {ToolValue::kAllowanceB, 0.25, 10, 1.5, 0.25}, {ToolValue::kRadius, 4, 4, 1.5, 0.25}};
  for (const auto& c : cases) {
    machining::set_tool_value(c.which, c.value);
    const machining::State& m = machining::state();
    EXPECT_EQ(m.machining_tool_radius, c.radius);
    EXPECT_EQ(m.machining_allowance_a, c.allowance_a);
    EXPECT_EQ(m.machining_allowance_b, c.allowance_b);
    EXPECT_EQ(geometry::model().current_radius, c.radius + c.allowance_a + c.allowance_b);
  }
}
