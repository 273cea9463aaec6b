// Pick and window selection: what a pick or a window takes for a selecting
// command, in which order a window lists it, and the segment tests of the
// tool-path pass.

#include <gtest/gtest.h>

#include <algorithm>

#include "../geometry/geo_fixture.h"
#include "commands/selection.h"
#include "commands_fixture.h"
#include "geometry/neighbours.h"
#include "view/elements.h"
#include "view/painting.h"
#include "view/pick_dispatch.h"
#include "view/projection.h"

namespace {

void all_filters_on() {
  auto& s = frame::state();
  s.select_points = s.select_lines = s.select_circles = s.select_curves = s.select_surfaces = 1;
  s.select_measured_points = s.select_saved_points = s.select_tool_paths = s.select_groups = 1;
}

void window(double x1, double x2, double y1, double y2) {
  auto& n = geometry::neighbours();
  n.select_window = {0, x1, x2, y1, y2};
  n.select_window_active = 1;
}

}  // namespace

TEST(SegmentTest, WindowEdgesAreStrictAndParallelSegmentsNeverCross) {
  // Crossing the bottom edge from (0, 0) to (10, 0) at its middle.
  EXPECT_TRUE(commands::crosses(5, -5, 5, 5, 0, 0, 10, 0));
  // Touching the edge's end point, or ending on the edge, is no crossing.
  EXPECT_FALSE(commands::crosses(0, -5, 0, 5, 0, 0, 10, 0));
  EXPECT_FALSE(commands::crosses(5, -5, 5, 0, 0, 0, 10, 0));
  // Parallel within 1e-10.
  EXPECT_FALSE(commands::crosses(0, 1, 10, 1 + 1e-12, 0, 0, 10, 0));
  // A zero-length edge never crosses.
  EXPECT_FALSE(commands::crosses(5, -5, 5, 5, 5, 0, 5, 0));

  geometry::neighbours().select_window = {0, 0, 10, 0, 10};
  // Both ends outside, crossing the window: caught.
  EXPECT_EQ(commands::measure_segment(-5, 5, 15, 5, 100, 100, true, 1e-6).distance, 0);
  // Only touching the corner where the drag started: not caught.
  EXPECT_GT(commands::measure_segment(-5, 5, 5, -5, 100, 100, true, 1e-6).distance, 0);
  // Outside but within reach of the release point: measured as a pick.
  EXPECT_NEAR(commands::measure_segment(20, 0, 20, 10, 25, 5, true, 1e-6).distance, 5, 1e-12);
  // A pick beside the middle of a segment: the perpendicular, with its foot.
  const auto m = commands::measure_segment(0, 0, 10, 0, 4, 3, false, 1e-6);
  EXPECT_NEAR(m.distance, 3, 1e-12);
  EXPECT_NEAR(m.foot_fraction, 0.4, 1e-12);
  // A segment shorter than the minimum length is measured at its ends only.
  EXPECT_NEAR(commands::measure_segment(0, 0, 10, 0, 5, 3, false, 20).distance, std::hypot(5, 3), 1e-12);
}

class PickTest : public CommandsTest {
 protected:
  PickTest() {
    all_filters_on();
    geometry::model().point_state_table.assign(11, {});
  }
  void points(const std::vector<std::array<float, 3>>& at) {
    std::vector<Rec> recs;
    for (size_t i = 0; i < at.size(); ++i) {
      recs.push_back(stored_point(at[i][0], at[i][1], at[i][2]));
      geometry::model().point_state_table[i + 1] = {0, 0, 0, 1};
    }
    write_records("c:\\K_T_R\\temp\\puntos.par", 90, recs);
    frame::state().int_settings[frame::kStoredPointCount] = int(at.size());
  }
  void pick(int command, double x, double y) {
    commands::state().current_command = command;
    commands::selectcur(x, y);
  }
};

TEST_F(PickTest, ASinglePickTakesTheNearestPointWithinReach) {
  // The surface shows x to the right and z upwards: (x, 0, z) at (x, -z).
  points({{15, 0, 0}, {4, 0, 0}, {100, 0, 0}});
  pick(-128, 0, 0);
  EXPECT_EQ(frame::state().int_settings[frame::kPickedElement], 1000002);
  // Nothing within 20 units: entry 46 says so and the message list too.
  frame::state().int_settings[frame::kPickedElement] = 77;
  pick(-128, 500, 500);
  EXPECT_EQ(frame::state().int_settings[frame::kPickedElement], 77);
  EXPECT_EQ(frame::state().int_settings[frame::kPickSearchClass], -1);
  EXPECT_EQ(frame::state().message_lines.back(), frame::text(509));
}

TEST_F(PickTest, PathPointsOfCode29AreTestedAtTheirOffset) {
  // One element, offset 5 (2 + 1 + 2), two records of code 29 pointing +x.
  write_records(machining::kToolPathPointsFile, 83,
                {path_point(29, 0, 0, 0, 1, 0, 1000, 0, 0), path_point(29, 0, 0, 100, 1, 0, 1000, 0, 0)});
  write_records(machining::kToolPathIndexFile, 83, {path_element(1, 2, 1, 2, 1, 2)});
  frame::state().int_settings[frame::kToolPathElementCount] = 1;
  frame::state().int_settings[frame::kPickedElement] = 0;
  // 19 units right of the offset path, 24 right of the stored points.
  pick(147, 24, -50);
  EXPECT_EQ(frame::state().int_settings[frame::kPickedElement], 100001);
  // With any other code the stored point decides: out of reach.
  write_records(machining::kToolPathPointsFile, 83, {path_point(1, 0, 0, 0), path_point(1, 0, 0, 100)});
  frame::state().int_settings[frame::kPickedElement] = 0;
  pick(147, 24, -50);
  EXPECT_EQ(frame::state().int_settings[frame::kPickedElement], 0);
  EXPECT_EQ(frame::state().int_settings[frame::kPickSearchClass], -1);
}

// A point that the path state or the interference check removed (-2) is
// left out by the selection pick and the repaint alike; a check state of -1
// keeps it. The middle point stands off the line of the other two.
TEST_F(PickTest, RemovedPathPointsAreLeftOutByEveryReader) {
  struct Case {
    int16_t path_state, check_state;
    bool kept;
  };
  const Case cases[] = {{1, 0, true}, {1, -1, true}, {1, -2, false}, {-2, 0, false}};
  auto& s = frame::state().int_settings;
  for (const Case& c : cases) {
    write_records(machining::kToolPathPointsFile, 83,
                  {path_point(1, 0, 0, 0), path_point(1, 100, 0, 100, c.path_state, c.check_state),
                   path_point(1, 0, 0, 200)});
    write_records(machining::kToolPathIndexFile, 83, {path_element(1, 3, 1)});
    s[55] = 1;
    s[52] = 0;
    pick(147, 95, -100);
    EXPECT_EQ(s[52] == 100001, c.kept) << c.path_state << " " << c.check_state;
    canvas.ops.clear();
    view::painting();
    const bool drawn = std::any_of(canvas.ops.begin(), canvas.ops.end(), [](const view::Primitive& p) {
      return p.colour == 5 && p.x2 == 100 && p.y2 == -100;
    });
    EXPECT_EQ(drawn, c.kept) << c.path_state << " " << c.check_state;
  }
}

TEST_F(PickTest, TheDeviationReadOutNeedsACurrentCurve) {
  write_records(machining::kToolPathPointsFile, 83, {path_point(1, 0, 0, 0), path_point(1, 100, 0, 0)});
  write_records(machining::kToolPathIndexFile, 83, {path_element(1, 2, 1)});
  frame::state().int_settings[frame::kToolPathElementCount] = 1;
  pick(163, 50, 3);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], frame::text(5204));
  EXPECT_FALSE(lines[1].Visible);
}

// The window lists stored points first, then path elements, then curves.
TEST_F(GeoTest, AWindowListsPointsThenPathElementsThenCurves) {
  ASSERT_TRUE(started);
  all_filters_on();
  auto& g = geometry::model();
  auto& v = view::state();
  v.view_angle_a = 0;
  v.view_angle_b = view::kPi / 2;  // plan view: x right, y up
  view::calcwmat();
  v.view_scale_x = v.view_scale_y = 1;
  v.view_origin_x = v.view_origin_y = v.view_screen_centre_x = v.view_screen_centre_y = 0;
  const int curve = add_curve({{{0, 0, 0}, {100, 0, 0}}});
  ASSERT_EQ(curve, 1);

  PackedRecord point(90);
  point.at(0, 10.0f).at(4, 20.0f).at(8, 0.0f).at(12, int16_t(1));
  rt::files().open_random(90, "c:\\K_T_R\\temp\\puntos.par", 90);
  rt::files().put(90, 1, point.bytes);
  rt::files().close(90);
  g.point_state_table.assign(11, {});
  g.point_state_table[1] = {0, 0, 0, 1};
  frame::state().int_settings[frame::kStoredPointCount] = 1;

  PackedRecord a(83), b(83), element(83);
  a.at(0, int16_t(1)).at(2, 0.0f).at(6, 30.0f).at(28, int16_t(1));
  b.at(0, int16_t(1)).at(2, 50.0f).at(6, 30.0f).at(28, int16_t(1));
  element.at(6, int32_t(1)).at(10, int32_t(2)).at(14, int16_t(1));
  rt::files().open_random(90, machining::kToolPathPointsFile, 83);
  rt::files().put(90, 1, a.bytes);
  rt::files().put(90, 2, b.bytes);
  rt::files().close(90);
  rt::files().open_random(90, machining::kToolPathIndexFile, 83);
  rt::files().put(90, 1, element.bytes);
  rt::files().close(90);
  frame::state().int_settings[frame::kToolPathElementCount] = 1;

  commands::state().current_command = 145;
  window(-50, 150, -100, 100);
  double x = 150, y = 100;
  commands::selectcur(x, y);
  EXPECT_EQ(lines(view::kPickListPath), (std::vector<std::string>{" 1000001 ", " 100001 ", "-1 "}));
  EXPECT_EQ(frame::state().int_settings[frame::kPickedElement], -1);
  EXPECT_EQ(g.curve_table.at(5, 1), 1);
  EXPECT_EQ(view::state().selection_gesture, 2);

  // A window that catches nothing leaves the list empty and says so.
  window(500, 600, 500, 600);
  x = y = 600;
  commands::selectcur(x, y);
  EXPECT_TRUE(drive.read(view::kPickListPath).empty());
  EXPECT_EQ(frame::state().int_settings[frame::kPickSearchClass], -1);
}
