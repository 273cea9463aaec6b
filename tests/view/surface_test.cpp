// The drawing surface keeps one painter open from primitive to primitive;
// what it draws must be what a painter of its own per primitive draws, and
// the picture must be complete whenever it is read, shown or grown.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <random>

#include "platform/palette.h"
#include "view/canvas.h"
#include "view/surface.h"

namespace {

// A picture of the same size drawn with a fresh painter for every primitive.
class OnePainterEach : public view::PainterCanvas {
 public:
  explicit OnePainterEach(QSize size) : image_(size, QImage::Format_RGB32) { image_.fill(back_colour()); }
  // The picture with every primitive drawn.
  const QImage& image() const {
    flush_batch();
    return image_;
  }

 protected:
  QPainter* begin_paint() override { return new QPainter(&image_); }
  void end_paint(QPainter* p) override { delete p; }
  QSizeF device_size() const override { return QSizeF(image_.size()); }

 private:
  QImage image_;
};

// Every kind of primitive, with the attributes that change the painter's
// state (exclusive-or mode, thick pens, dashes) followed by plain drawing
// that must not inherit them.
void draw_everything(view::Canvas& c) {
  c.set_scale(-100, -100, 200, 160);
  c.cls();
  c.line(-90, -90, 90, 50, 4);
  c.set_draw_mode(7);
  c.line(-90, 50, 90, -90, 14);
  c.box(-50, -50, 50, 30, 12);
  c.set_draw_mode(13);
  c.line(-90, -10, 90, -10, 1);  // crosses the exclusive-or drawing
  c.set_draw_width(5);
  c.dot(10, 10, 2);
  c.line(-80, 40, 80, 40, 3);
  c.set_draw_width(1);
  c.dot(20, 20, 5);
  c.set_draw_style(1);
  c.line(-80, 20, 80, 20, 6);
  c.set_draw_style(0);
  c.line(-80, 25, 80, 25, 6);
  c.circle(0, 0, 30, 9);
  c.point(5, 5, 12);
  c.line_fore(-70, -70, 70, -60);
  c.set_current(-80, -80);
  c.print("Abc 123");
  c.line_to(0, -30, 10);
  c.line_by(40, 10, 11);
}

TEST(Surface, OneOpenPainterDrawsWhatAPainterPerPrimitiveDraws) {
  view::DrawingSurface surface;
  surface.resize(400, 320);
  OnePainterEach reference(QSize(400, 320));
  draw_everything(surface.canvas());
  draw_everything(reference);
  EXPECT_TRUE(surface.image() == reference.image());
  // Drawing goes on after the picture was read.
  surface.canvas().line(-100, 55, 100, 55, 13);
  reference.line(-100, 55, 100, 55, 13);
  EXPECT_TRUE(surface.image() == reference.image());
}

// Lines handed to the target as whole primitives, as a target without a
// line path of its own takes them.
class LinesAsPrimitives : public OnePainterEach {
 public:
  using OnePainterEach::OnePainterEach;

 protected:
  void render_line(view::Primitive::Kind kind, double x1, double y1, double x2, double y2, int colour) override {
    view::Canvas::render_line(kind, x1, y1, x2, y2, colour);
  }
};

// Every way of drawing a line, in every width, style and mode that takes a
// different way through the target, over what is drawn before.
TEST(Surface, TheLinePathDrawsWhatTheLinePrimitiveDraws) {
  struct Pen {
    int width, style, mode;
  };
  const Pen pens[] = {{1, 0, 13}, {1, 1, 13}, {1, 4, 13}, {1, 0, 7}, {1, 0, 6}, {3, 0, 13}, {2, 2, 7}};
  auto draw = [&](view::Canvas& c) {
    c.set_scale(-100, -100, 200, 160);
    c.cls();
    c.set_fore_colour(Qt::darkMagenta);
    double y = -95;
    for (const Pen& pen : pens) {
      c.set_draw_width(pen.width);
      c.set_draw_style(pen.style);
      c.set_draw_mode(pen.mode);
      for (int colour : {4, 4, 12, -1}) {
        c.line(-95, y, 95, y + 3.3, colour);
        c.dot(-60, y + 1.7, colour);
        c.set_current(-90, y + 2);
        c.line_to(20.25, y - 1, colour);
        c.line_by(30.5, 4.75, colour);
        c.line_by(0, 0, colour);  // a dot at the current position
        c.line_fore(-30, y + 4, 60, y - 2);
        y += 5;
      }
    }
  };
  OnePainterEach fast(QSize(401, 317));
  LinesAsPrimitives generic(QSize(401, 317));
  draw(fast);
  draw(generic);
  EXPECT_TRUE(fast.image() == generic.image());
  // The ends and the current position are the same either way.
  EXPECT_EQ(fast.current_x(), generic.current_x());
  EXPECT_EQ(fast.current_y(), generic.current_y());
}

// Counts the times it is painted on.
class CountingPaints : public OnePainterEach {
 public:
  using OnePainterEach::OnePainterEach;
  int paints = 0;

 protected:
  QPainter* begin_paint() override {
    ++paints;
    return OnePainterEach::begin_paint();
  }
};

// A repaint of millions of chords of one colour must not hold them all
// until the end: they are painted in runs as they come.
TEST(Surface, ALongRunOfLinesOfOneColourIsPaintedAsItGoes) {
  CountingPaints c(QSize(200, 100));
  c.set_scale(0, 0, 200, 100);  // one unit a pixel
  c.cls();
  const int paints_before = c.paints;
  constexpr int kLines = 200000;
  for (int i = 0; i < kLines; ++i) {
    const double y = 10 + (i % 80);
    c.line(10, y, 11 + (i % 150), y, 4);
  }
  // About one painting for every 65,536 lines, before the picture is read.
  EXPECT_GE(c.paints - paints_before, 3);
  EXPECT_LE(c.paints - paints_before, 4);
  const QImage& img = c.image();
  EXPECT_EQ(img.pixelColor(10, 10), platform::palette_colour(4));
  EXPECT_EQ(img.pixelColor(10, 89), platform::palette_colour(4));
  EXPECT_EQ(img.pixelColor(190, 50), c.back_colour());
}

// The thin lines and dots of a batch go to the picture by the raster
// engine's quicker way, the dots put in order: every pixel must be what the
// engine paints of each line or dot drawn on its own, for short chords, long
// lines, lines over an edge or far outside, dots (some in one pixel, some off
// the picture), and a translucent colour (which keeps the plain way).
TEST(Surface, BatchedLinesPaintWhatEachLineDrawnAlonePaints) {
  const QSize size(301, 203);
  OnePainterEach batched(size);
  batched.set_scale(0, 0, size.width(), size.height());  // one unit a pixel
  batched.cls();
  const QColor translucent(0, 128, 0, 120);
  batched.set_fore_colour(translucent);
  QImage alone(size, QImage::Format_RGB32);
  alone.fill(batched.back_colour());
  QPainter painter(&alone);
  std::mt19937 random(11);
  // Eighths of a unit: the surface's 4-byte reals hold them as they are.
  const auto at = [&](int from, int to) {
    return std::uniform_int_distribution<int>(8 * from, 8 * to)(random) / 8.0;
  };
  for (int i = 0; i < 30000; ++i) {
    const int kind = i % 10, colour = i % 3000 < 1500 ? 4 : 10;
    const double x1 = at(-20, 320), y1 = at(-20, 220);
    double x2 = x1 + at(-6, 6), y2 = y1 + at(-6, 6);
    if (kind == 7) x2 = at(-400, 700), y2 = at(-400, 600);  // long, often over an edge
    if (kind == 8) x2 = x1, y2 = y1;                         // a dot
    const bool fore = kind == 9 && i % 3000 >= 2900;
    const QColor ink = fore ? translucent : platform::palette_colour(colour);
    if (fore)
      batched.line_fore(x1, y1, x2, y2);
    else
      batched.line(x1, y1, x2, y2, colour);
    painter.setPen(QPen(ink, 0.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (kind == 8)
      painter.drawPoint(QPointF(x1, y1));
    else
      painter.drawLine(QLineF(x1, y1, x2, y2));
  }
  painter.end();
  EXPECT_TRUE(batched.image() == alone);
}

// The surface at 200 by 100 pixels, one unit a pixel, wiped.
view::Canvas& cleared_at_a_unit_a_pixel(view::DrawingSurface& surface) {
  surface.resize(200, 100);
  view::Canvas& c = surface.canvas();
  c.set_scale(0, 0, 200, 100);
  c.cls();
  return c;
}

TEST(Surface, PictureGrowsWithWhatWasDrawnWhilePainting) {
  view::DrawingSurface surface;
  view::Canvas& c = cleared_at_a_unit_a_pixel(surface);
  c.line(10, 10, 100, 10, 4);
  surface.resize(300, 150);  // the widget is hidden: no resize event
  c.set_scale(0, 0, 300, 150);
  c.line(10, 120, 250, 120, 2);
  const QImage& img = surface.image();
  ASSERT_EQ(img.size(), QSize(300, 150));
  EXPECT_EQ(img.pixelColor(50, 10), platform::palette_colour(4));
  EXPECT_EQ(img.pixelColor(240, 120), platform::palette_colour(2));
  EXPECT_EQ(img.pixelColor(250, 10), surface.back_colour());
}

// The lines of one run in one colour are carried to device pixels by the
// size and the scale in force when each is drawn, however these change in
// between: the picture grows with the widget (hidden, so with no resize
// event), and the scale changes its extent or only its edges.
TEST(Surface, EachLineTakesTheSizeAndScaleInForceWhenItIsDrawn) {
  view::DrawingSurface surface;
  view::Canvas& c = cleared_at_a_unit_a_pixel(surface);
  c.line(10, 10, 150, 10, 4);
  surface.resize(300, 150);     // one unit 1.5 pixels
  c.line(10, 20, 150, 20, 4);
  c.dot(100, 40, 4);
  c.dot(120, 40, 4);  // a dot of the run, as the lines
  c.set_scale(0, 0, 100, 50);   // one unit 3 pixels
  c.line(10, 30, 90, 30, 4);
  c.set_scale(-20, -5, 100, 50);  // the same extent from other edges
  c.line(-10, 40, 70, 40, 4);
  const QImage& img = surface.image();
  ASSERT_EQ(img.size(), QSize(300, 150));
  const QColor ink = platform::palette_colour(4), back = surface.back_colour();
  struct Pixel {
    int x, y;
    bool inked;
  };
  // Each line where its own size and scale put it, and not where another's would.
  const Pixel pixels[] = {{100, 10, true},  {160, 10, false}, {200, 30, true},  {230, 30, false},
                          {100, 90, true},  {100, 45, false}, {200, 135, true}, {290, 135, false},
                          {100, 120, false}, {150, 60, true},  {180, 60, true},
                          {100, 40, false}, {120, 40, false}};
  for (const Pixel& p : pixels) EXPECT_EQ(img.pixelColor(p.x, p.y), p.inked ? ink : back) << p.x << " " << p.y;
}

}  // namespace

namespace {

// The rubber band: a box drawn in invert mode and drawn again leaves the
// picture as it was, whatever lies under it.
TEST(Surface, AnInvertedBoxDrawnTwiceLeavesThePicture) {
  view::DrawingSurface surface;
  surface.resize(200, 160);
  view::Canvas& c = surface.canvas();
  c.set_scale(-100, -100, 200, 160);
  c.cls();
  c.line(-90, -50, 90, -50, 4);
  const QImage before = surface.image();
  c.set_draw_mode(6);
  c.box(-50, -60, 50, 20, 0);
  EXPECT_FALSE(surface.image() == before);
  c.box(-50, -60, 50, 20, 7);
  c.set_draw_mode(13);
  EXPECT_TRUE(surface.image() == before);
}

}  // namespace
