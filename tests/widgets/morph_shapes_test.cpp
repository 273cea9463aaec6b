// The seven-segment display's arithmetic without a widget: the vertex lists
// and their pixels, the cell sizes and segment places, and the gradients.

#include <gtest/gtest.h>

#include <QImage>
#include <vector>

#include "widgets/morph_gradient.h"
#include "widgets/morph_shapes.h"

namespace {

using widgets::Region;

std::vector<QPoint> pts(std::initializer_list<QPoint> l) { return l; }

TEST(MorphShapes, VertexListsOfTheBarsBevelsAndMarks) {
  struct Case {
    const char* what;
    std::vector<QPoint> got, want;
  };
  const Case cases[] = {
      {"vertical pointed bar 4 x 8", widgets::bar_vertices(4, 8),
       pts({{2, 8}, {4, 6}, {4, 1}, {2, -1}, {1, 0}, {0, 1}, {0, 6}})},
      {"horizontal pointed bar 8 x 4", widgets::bar_vertices(8, 4),
       pts({{0, 2}, {2, 4}, {6, 4}, {8, 2}, {8, 1}, {7, 0}, {1, 0}, {0, 1}})},
      {"width 3 becomes 4", widgets::bar_vertices(3, 8), widgets::bar_vertices(4, 8)},
      {"width 5 becomes 4", widgets::bar_vertices(5, 8), widgets::bar_vertices(4, 8)},
      {"segment a of style 1, H 12 W 4", widgets::bevel_vertices(12, 4, 1, 1), pts({{0, 0}, {4, 4}, {8, 4}, {12, 0}})},
      {"segment d, long edge at the bottom", widgets::bevel_vertices(12, 4, -1, -1), pts({{3, 0}, {-1, 4}, {13, 4}, {9, 0}})},
      {"segments b and c, long edge on the right", widgets::bevel_vertices(4, 12, -1, -1),
       pts({{0, 3}, {0, 8}, {4, 12}, {4, -1}})},
      {"segments e and f, long edge on the left", widgets::bevel_vertices(4, 12, 1, 1),
       pts({{0, -1}, {0, 12}, {4, 8}, {4, 3}})},
      {"H 8 W 6: slants meet, 4 thick", widgets::bevel_vertices(8, 6, 1, 1), pts({{0, 0}, {4, 4}, {4, 4}, {8, 0}})},
      {"square ends", widgets::bevel_vertices(12, 4, 0, 0), pts({{0, 0}, {0, 4}, {12, 4}, {12, 0}})},
      {"slanted mark H 8 W 3 at YOffset 5", widgets::comma_vertices(8, 3, 5), pts({{4, 2}, {7, 2}, {3, 10}, {0, 10}})},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(MorphShapes, PolygonsFillByWindingWithExclusiveRightAndBottomEdges) {
  // A rectangle as a polygon covers what the rectangle region covers.
  const Region square = Region::polygon(pts({{0, 0}, {4, 0}, {4, 3}, {0, 3}}));
  const Region rect = Region::rect(4, 3, 0, 0);  // corners the wrong way round
  for (int y = -1; y <= 4; ++y)
    for (int x = -1; x <= 5; ++x) {
      const bool inside = x >= 0 && x < 4 && y >= 0 && y < 3;
      EXPECT_EQ(square.contains(x, y), inside) << x << "," << y;
      EXPECT_EQ(rect.contains(x, y), inside) << x << "," << y;
    }
  // A five-pointed star drawn in one stroke: its centre winds twice, so it
  // is filled (the even-odd rule would leave it empty).
  const Region star = Region::polygon(pts({{10, 0}, {16, 20}, {0, 7}, {20, 7}, {4, 20}}));
  EXPECT_TRUE(star.contains(10, 11));
  EXPECT_TRUE(star.contains(10, 2));
  EXPECT_FALSE(star.contains(0, 19));
  // The pointed bar of style 0 with width 3 is 4 pixels thick and exactly as
  // long as the segment: its tips are 2 pixels wide.
  const Region bar = Region::polygon(widgets::bar_vertices(3, 8));
  EXPECT_EQ(bar.bounds(), QRect(0, 0, 4, 8));
  EXPECT_EQ(Region::polygon(widgets::bar_vertices(6, 8)).bounds().width(), 6);
  EXPECT_TRUE(bar.contains(1, 0) && bar.contains(2, 0));
  EXPECT_FALSE(bar.contains(0, 0) || bar.contains(3, 0));
  EXPECT_TRUE(bar.contains(0, 1) && bar.contains(3, 6));
  // Bevelled H 8 W 6 with its slants meeting: a triangle 4 rows high.
  EXPECT_EQ(Region::polygon(widgets::bevel_vertices(8, 6, 1, 1)).bounds(), QRect(0, 0, 8, 4));
}

TEST(MorphShapes, CellSizesAndSegmentPlaces) {
  struct Case {
    int style, h, w, g, cell_w, cell_h;
  };
  const Case cases[] = {{0, 8, 4, 0, 12, 20}, {0, 12, 4, 1, 18, 32}, {1, 12, 4, 1, 14, 28}, {2, 8, 3, 0, 11, 21}, {2, 20, 4, 0, 25, 48}};
  for (const Case& c : cases) {
    int cw = -1, ch = -1;
    EXPECT_TRUE(widgets::cell_size(c.style, c.h, c.w, c.g, cw, ch));
    EXPECT_EQ(cw, c.cell_w) << c.style << " " << c.h;
    EXPECT_EQ(ch, c.cell_h) << c.style << " " << c.h;
  }
  int cw = 7, ch = 9;
  EXPECT_FALSE(widgets::cell_size(3, 8, 3, 0, cw, ch));
  EXPECT_EQ(cw, 7);  // style 3 keeps the previous size
  EXPECT_EQ(ch, 9);

  // Style 2, H 8, W 3, G 0, cell at L 10, T 5: segment a covers x 12..18 and
  // y 5..6; b starts at x 19, y 7; d covers y 23..24.
  const auto places = widgets::segment_places(2, 10, 5, 8, 3, 0);
  const Region horizontal = Region::rect(0, 0, 8 - 1, 3 - 1);
  const Region vertical = Region::rect(0, 0, 3 - 1, 8 - 1);
  EXPECT_EQ(places[0].region, 7);
  EXPECT_EQ(horizontal.bounds().translated(places[0].x, places[0].y), QRect(QPoint(12, 5), QPoint(18, 6)));
  EXPECT_EQ(places[1].region, 6);
  EXPECT_EQ(vertical.bounds().translated(places[1].x, places[1].y).topLeft(), QPoint(19, 7));
  const QRect d = horizontal.bounds().translated(places[3].x, places[3].y);
  EXPECT_EQ(d.top(), 23);
  EXPECT_EQ(d.bottom(), 24);
  // Style 0 and 1: where segments a and g lie.
  const auto pointed = widgets::segment_places(0, 0, 0, 8, 4, 1);
  EXPECT_EQ(pointed[0].x, 3);
  EXPECT_EQ(pointed[6].y, 10);
  const auto bevelled = widgets::segment_places(1, 0, 0, 12, 4, 1);
  EXPECT_EQ(bevelled[3].y, 24);
  EXPECT_EQ(bevelled[6].y, 12);
}

QRgb shape_rgb_of(uint32_t bgr) { return widgets::bgr_to_qrgb(bgr); }

TEST(MorphGradient, TheArithmeticOfTheRamp) {
  struct Case {
    int w, h;
    float angle;
    bool middle_out;
    int phi, quadrant, n;
    bool swap_middle, swap_quadrant;
  };
  const Case cases[] = {
      {1, 1, 90, false, 0, 0, 1, false, false},   {4, 3, 90, false, 0, 0, 3, false, false},
      {4, 3, 0, false, 90, 1, 4, false, false},   {4, 3, 180, false, 270, 3, 4, false, true},
      {200, 30, 200, true, 250, 2, 0, true, true}, {30, 30, 45, false, 45, 0, 42, false, false},
  };
  for (const Case& c : cases) {
    const widgets::GradientPlan p = widgets::plan_gradient(c.w, c.h, c.angle, c.middle_out);
    EXPECT_EQ(p.phi, c.phi) << c.angle;
    EXPECT_EQ(p.quadrant, c.quadrant) << c.angle;
    if (c.n) {
      EXPECT_EQ(p.n, c.n) << c.w << "x" << c.h << " at " << c.angle;
    }
    EXPECT_EQ(p.swap_middle_out, c.swap_middle) << c.angle;
    EXPECT_EQ(p.swap_quadrant, c.swap_quadrant) << c.angle;
  }
  // Middle-out order: the even entries upwards, then the odd ones downwards.
  const uint32_t a = 0x000000, b = 0x0000FF;  // red rising by 51 (N 6) or 63 (N 5)
  auto reds = [](const std::vector<uint32_t>& ramp) {
    std::vector<int> r;
    for (uint32_t px : ramp) r.push_back(int((px >> 16) & 0xFF));
    return r;
  };
  EXPECT_EQ(reds(widgets::gradient_ramp(a, b, 6, true)), (std::vector<int>{0, 102, 204, 255, 153, 51}));
  EXPECT_EQ(reds(widgets::gradient_ramp(a, b, 5, true)), (std::vector<int>{0, 127, 255, 191, 63}));
  // One entry: the half-sum, each half truncated.
  EXPECT_EQ(widgets::gradient_ramp(0x030303, 0x050505, 1, false)[0], 0x030303u);
}

TEST(MorphGradient, PixelsRunAlongTheAngle) {
  const uint32_t a = 0x0000FF, b = 0xFF0000;  // red, blue
  QImage img;
  widgets::make_gradient(1, 1, 0x000010, 0x000021, 90, false, img);
  EXPECT_EQ(img.pixel(0, 0), shape_rgb_of(0x000008 + 0x000010));
  // Angle 90, 4 x 3: bottom row A, middle row the mid colour, top row B.
  widgets::make_gradient(4, 3, a, b, 90, false, img);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(img.pixel(x, 2), shape_rgb_of(a));
    EXPECT_EQ(img.pixel(x, 1), shape_rgb_of(0x7F0080));
    EXPECT_EQ(img.pixel(x, 0), shape_rgb_of(b));
  }
  // Angle 0: A at the left edge, B at the right; 180 the other way round.
  widgets::make_gradient(5, 2, a, b, 0, false, img);
  EXPECT_EQ(img.pixel(0, 0), shape_rgb_of(a));
  EXPECT_EQ(img.pixel(4, 1), shape_rgb_of(b));
  widgets::make_gradient(5, 2, a, b, 180, false, img);
  EXPECT_EQ(img.pixel(0, 1), shape_rgb_of(b));
  EXPECT_EQ(img.pixel(4, 0), shape_rgb_of(a));
  // Middle-out at 90 (N 5): from A at the bottom row out to B in the
  // middle and back to R(1) at the top row.
  widgets::make_gradient(3, 5, a, b, 90, true, img);
  EXPECT_EQ(img.pixel(1, 4), shape_rgb_of(a));
  EXPECT_EQ(img.pixel(1, 2), shape_rgb_of(b));
  EXPECT_EQ(img.pixel(1, 0), shape_rgb_of(0x3F00C0));
  // One colour twice: flat whatever the angle.
  widgets::make_gradient(7, 4, 0x123456, 0x123456, 33, true, img);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 7; ++x) ASSERT_EQ(img.pixel(x, y), shape_rgb_of(0x123456));
  // A size below 1 leaves the bitmap as it was.
  widgets::make_gradient(0, 4, a, b, 90, false, img);
  EXPECT_EQ(img.size(), QSize(7, 4));
}

TEST(MorphGradient, OleColoursTranslate) {
  EXPECT_EQ(widgets::translate_color(0x00FFFF00), 0xFFFF00u);
  EXPECT_EQ(widgets::translate_color(0x02123456), 0x123456u);
  EXPECT_EQ(widgets::translate_color(int32_t(0x80000064u)), 0xFFFFFFFFu);  // no such system colour
  EXPECT_EQ(widgets::translate_color(0x05000000), 0xFFFFFFFFu);
  EXPECT_NE(widgets::translate_color(int32_t(0x8000000Fu)), 0xFFFFFFFFu);  // button face
}

}  // namespace
