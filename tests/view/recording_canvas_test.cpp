// The recording canvas: a line it records in place is the primitive the
// general line path would have handed it.

#include <gtest/gtest.h>

#include <vector>

#include "view/canvas.h"

namespace {

// Records its lines through the general path: a primitive made and handed
// to render.
class LinesThroughRender : public view::RecordingCanvas {
 protected:
  void render_line(view::Primitive::Kind kind, double x1, double y1, double x2, double y2, int colour) override {
    // The qualified call skips RecordingCanvas's own override, so each line takes the base class's
    // route; an unqualified call would recurse without end.
    view::Canvas::render_line(kind, x1, y1, x2, y2, colour);
  }
};

TEST(RecordingCanvas, RecordsEachLineAsTheGeneralPathWould) {
  auto draw = [](view::Canvas& c) {
    const int pens[][3] = {{1, 0, 13}, {3, 2, 7}, {2, 4, 6}};
    double y = -95;
    for (const auto& pen : pens) {
      c.set_draw_width(pen[0]);
      c.set_draw_style(pen[1]);
      c.set_draw_mode(pen[2]);
      for (int colour : {4, 12, -1}) {
        // 95.1 and y + 3.3 have no exact binary form, so a path that rounded its ends differently
        // would fail the exact comparisons below.
        c.line(-95, y, 95.1, y + 3.3, colour);
        c.dot(-60, y + 1.7, colour);
        c.set_current(-90, y + 2);
        // Both calls start from the current position: with y = -95 this one ends at (20.25, -96),
        // and line_by goes on from there to (50.75, -91.25).
        c.line_to(20.25, y - 1, colour);
        c.line_by(30.5, 4.75, colour);
        c.circle(1, 2, 3, colour);
        y += 5;
      }
    }
  };
  view::RecordingCanvas direct;
  LinesThroughRender general;
  draw(direct);
  draw(general);
  // Stops the test on unequal counts, since the loop indexes both lists by the length of the
  // first.
  ASSERT_EQ(direct.ops.size(), general.ops.size());
  // Three pens, three colours and five drawing calls make 45 primitives; setting the pen or the
  // position records none.
  ASSERT_EQ(direct.ops.size(), 3u * 3u * 5u);
  for (size_t k = 0; k < direct.ops.size(); ++k) {
    const view::Primitive &a = direct.ops[k], &b = general.ops[k];
    EXPECT_EQ(a.kind, b.kind) << k;
    EXPECT_EQ(a.x1, b.x1) << k;
    EXPECT_EQ(a.y1, b.y1) << k;
    EXPECT_EQ(a.x2, b.x2) << k;
    EXPECT_EQ(a.y2, b.y2) << k;
    EXPECT_EQ(a.radius, b.radius) << k;
    EXPECT_EQ(a.colour, b.colour) << k;
    EXPECT_EQ(a.text, b.text) << k;
    EXPECT_EQ(a.width, b.width) << k;
    EXPECT_EQ(a.style, b.style) << k;
    EXPECT_EQ(a.mode, b.mode) << k;
  }
  // The primitives do not show the position left behind, so it is compared separately.
  EXPECT_EQ(direct.current_x(), general.current_x());
  EXPECT_EQ(direct.current_y(), general.current_y());
}

}  // namespace
