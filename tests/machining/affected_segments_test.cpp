// The affected-segments view: the path segment nearest the pointer (strictly
// within 20 surface units, the lower number on a tie) drawn over the repaint
// with the grid steps near it and their contour segments, blue within the
// offset radius of the segment's box (its edge included), dark red beyond.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "forms/afectados.h"
#include "forms/side_forms.h"
#include "machining/affected_segments.h"
#include "path_assembly_fixture.h"
#include "view/projection.h"
#include "view/state.h"

namespace {

class AffectedSegments : public PathAssemblyTest {
 protected:
  AffectedSegments() {
    // A straight contour along y = 0 in steps of 10.
    std::vector<std::array<double, 2>> points;
    for (int x = 0; x <= 200; x += 10) points.push_back({double(x), 0});
    contour(points);
    // Path segments: 1 above the start, 2 and 3 either side of x 100..110
    // at the same distance from y = 0.
    std::string bytes;
    for (auto [x1, y1, x2, y2] : std::vector<std::array<double, 4>>{
             {0, 5, 10, 5}, {100, 5, 110, 5}, {100, -5, 110, -5}}) {
      machining::SegmentRecord r;
      r.start = {x1, y1, 0};
      r.end = {x2, y2, 0};
      bytes += machining::segment_layout.encode(r);
    }
    rt::replace_file(machining::kSegmentsFile.path(), bytes);
    geometry::model().current_radius = 5;
    frame::state().int_settings[frame::kDrawPathSegments] = 0;
  }
  int at(double x, double y) {
    canvas.ops.clear();
    const auto p = view::project(x, y, 0);
    return machining::ver_afectados(p.x, p.y);
  }
};

TEST_F(AffectedSegments, TheNearestSegmentAndTheContourWithinItsReach) {
  // Tie between 2 and 3 (5 units each): the lower number.
  EXPECT_EQ(at(105, 0), 2);
  EXPECT_EQ(frame::state().int_settings[frame::kDrawPathSegments], 1);
  // After the repaint: the chosen segment's box in dark red, then steps in
  // grey and contour segments, blue where their x and y ranges meet x
  // 95..115, y 0..10, dark red elsewhere on a near step.
  const auto a = view::project(100, 5, 0), b = view::project(110, 5, 0);
  const auto chosen = std::find_if(canvas.ops.begin(), canvas.ops.end(), [&](const view::Primitive& p) {
    return p.kind == view::Primitive::kBox && p.colour == 4 && float(p.x1) == float(a.x) &&
           float(p.y1) == float(a.y) && float(p.x2) == float(b.x) && float(p.y2) == float(b.y);
  });
  ASSERT_NE(chosen, canvas.ops.end());
  std::vector<double> blue, red;
  int grey = 0;
  for (auto it = chosen + 1; it != canvas.ops.end(); ++it) {
    ASSERT_EQ(it->kind, view::Primitive::kBox);
    const double left = std::min(it->x1, it->x2);
    if (it->colour == 8) ++grey;
    else if (it->colour == 9) blue.push_back(left);
    else if (it->colour == 4) red.push_back(left);
    else ADD_FAILURE() << it->colour;
  }
  EXPECT_GT(grey, 0);
  std::sort(blue.begin(), blue.end());
  // 90..100 touches x 95 from below, 110..120 touches 115 from above.
  EXPECT_EQ(blue, (std::vector<double>{view::project(90, 0, 0).x, view::project(100, 0, 0).x,
                                       view::project(110, 0, 0).x}));
  EXPECT_FALSE(red.empty());
  for (double x : red) EXPECT_TRUE(x <= view::project(80, 0, 0).x || x >= view::project(120, 0, 0).x) << x;
}

TEST_F(AffectedSegments, NothingWithinTwentyUnitsDrawsNothing) {
  // Exactly 20 from segment 1 (above its middle), beside the extension of
  // segment 1 beyond 20, and far from all.
  // The question's form keeps its state until a segment is shown.
  forms::AfectadosForm& form = forms::afectados();
  forms::show_owned(&form);
  for (auto [x, y] : std::vector<std::pair<double, double>>{{5, 25}, {-20, 5}, {50, 60}}) {
    EXPECT_EQ(at(x, y), 0) << x << "," << y;
    EXPECT_TRUE(canvas.ops.empty());
    EXPECT_TRUE(form.isVisible());
  }
  // Beside the extension of segment 1, only the nearer end counts: 19 away.
  EXPECT_EQ(at(-19, 5), 1);
  EXPECT_FALSE(form.isVisible());
}

// Between pointer moves the segments keep their place on the surface; once
// the view moves the hover finds them where they are drawn now.
TEST_F(AffectedSegments, TheHoverFollowsTheViewWhenItMoves) {
  const auto before = view::project(5, 5, 0);
  EXPECT_EQ(machining::ver_afectados(before.x, before.y), 1);
  auto& v = view::state();
  const double scale = v.view_scale_x;
  v.view_scale_x *= 4;
  v.view_scale_y *= 4;
  v.view_origin_x += 50;
  const auto after = view::project(5, 5, 0);
  ASSERT_GT(std::hypot(after.x - before.x, after.y - before.y), 40.0);
  EXPECT_EQ(machining::ver_afectados(after.x, after.y), 1);
  EXPECT_EQ(machining::ver_afectados(before.x, before.y), 0);
  v.view_scale_x = v.view_scale_y = scale;
  v.view_origin_x -= 50;
  EXPECT_EQ(at(5, 5), 1);
}

}  // namespace
