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
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <utility>

#include "platform/palette.h"
#include "runtime/errors.h"
#include "view/canvas.h"
#include "view/surface.h"

namespace {

// A picture of the same size drawn with a fresh painter for every primitive.
class OnePainterEach : public view::PainterCanvas {
 public:
  explicit OnePainterEach(QSize size, QImage::Format format = QImage::Format_RGB32) : image_(size, format) {
    image_.fill(back_colour());
  }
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

// The first pixel where two pictures of one size differ, as "x y", or empty.
std::string first_difference(const QImage& a, const QImage& b) {
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) return std::to_string(x) + " " + std::to_string(y);
  return {};
}

// Thin lines and dots of one opaque ink are written into the picture's
// pixels without the engine: each must come out as the engine paints that
// line or dot alone, pixel for pixel. Every family is drawn a few hundred
// lines at a time on a wiped picture, so that one pixel too many or too few
// at an end shows, and on pictures of odd and of even size, one at a unit a
// pixel (ends of 4-byte reals, as the surface hands them) and one at an odd
// scale (ends anywhere between).
TEST(Surface, ThinLinesWrittenStraightPaintWhatTheEnginePaintsOfEachLine) {
  struct Ends {
    double x1, y1, x2, y2;
  };
  using Random = std::mt19937;
  // Ends in device pixels, for a picture w by h.
  using Make = std::function<Ends(Random&, double w, double h)>;
  const auto real = [](Random& r, double from, double to) { return std::uniform_real_distribution<>(from, to)(r); };
  const auto whole = [](Random& r, int from, int to) { return std::uniform_int_distribution<>(from, to)(r); };
  struct Family {
    const char* name;
    int per_picture;
    Make make;
  };
  const Family families[] = {
      {"short chords in every direction", 300,
       [&](Random& r, double w, double h) {
         const double x = real(r, -8, w + 8), y = real(r, -8, h + 8);
         return Ends{x, y, x + real(r, -4, 4), y + real(r, -4, 4)};
       }},
      {"ends on halves and 64ths, level, upright and diagonal", 300,
       [&](Random& r, double w, double h) {
         const double unit = whole(r, 0, 1) ? 0.5 : 1.0 / 64;
         const double x = whole(r, -4, int(w / unit) + 4) * unit, y = whole(r, -4, int(h / unit) + 4) * unit;
         double dx = whole(r, -int(5 / unit), int(5 / unit)) * unit, dy = whole(r, -int(5 / unit), int(5 / unit)) * unit;
         const int slant = whole(r, 0, 3);
         if (slant == 0) dy = 0;
         if (slant == 1) dx = 0;
         if (slant == 2) dy = whole(r, 0, 1) ? dx : -dx;
         return Ends{x, y, x + dx, y + dy};
       }},
      {"long lines over every edge", 12,
       [&](Random& r, double w, double h) {
         return Ends{real(r, -w, 2 * w), real(r, -h, 2 * h), real(r, -w, 2 * w), real(r, -h, 2 * h)};
       }},
      {"lines from far outside, some beyond what is written straight", 20,
       [&](Random& r, double w, double h) {
         static const double far[] = {1e3, 1e5, 1e6, 1.6e7, 3e7, 1e12};
         const double d = far[whole(r, 0, 5)], e = far[whole(r, 0, 5)];
         const double x = real(r, -2, w + 2), y = real(r, -2, h + 2);
         switch (whole(r, 0, 2)) {
           case 0:  // from inside to far off
             return Ends{x, y, x + real(r, -d, d), y + real(r, -d, d)};
           case 1:  // far across the picture, from one side to the other
             return Ends{x - d * real(r, 0.5, 1), y - e * real(r, -1, 1), x + d * real(r, 0.5, 1),
                         y + e * real(r, -1, 1)};
           default:  // far off and passing by
             return Ends{real(r, -d, d), real(r, -e, e), real(r, -d, d), real(r, -e, e)};
         }
       }},
      {"dots, some on halves, some off the picture", 300,
       [&](Random& r, double w, double h) {
         double x = real(r, -3, w + 3), y = real(r, -3, h + 3);
         if (whole(r, 0, 2) == 0) x = std::round(x * 2) / 2, y = std::round(y * 2) / 2;
         return Ends{x, y, x, y};
       }},
      {"lines shorter than a pixel, down to ends the engine takes for one", 300,
       [&](Random& r, double w, double h) {
         static const double lengths[] = {1, 1.0 / 16, 1.0 / 64, 1.0 / 200};
         const double k = lengths[whole(r, 0, 3)];
         double x = real(r, -2, w + 2), y = real(r, -2, h + 2);
         double dx = real(r, -k, k), dy = real(r, -k, k);
         if (whole(r, 0, 3) == 0) x = 0, dx = real(r, -1e-12, 1e-12);  // a hair from zero
         if (whole(r, 0, 3) == 0) y = 0, dy = real(r, -1e-12, 1e-12);
         return Ends{x, y, x + dx, y + dy};
       }},
  };
  struct Picture {
    QSize size;
    double scale_x, scale_y;  // units a pixel
  };
  const Picture pictures[] = {{QSize(301, 203), 1, 1}, {QSize(256, 160), 0.77, 1.31}};
  const QPen pen_kind(Qt::black, 0.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  constexpr int kLines = 50000;  // of each family on each picture
  for (const Picture& picture : pictures) {
    const double w = picture.size.width(), h = picture.size.height();
    const double left = picture.scale_x == 1 ? 0 : -7.3, top = picture.scale_y == 1 ? 0 : 3.1;
    const double scale_width = w * picture.scale_x, scale_height = h * picture.scale_y;
    const double kx = w / scale_width, ky = h / scale_height;
    OnePainterEach written(picture.size);
    written.set_scale(left, top, scale_width, scale_height);
    QImage alone(picture.size, QImage::Format_RGB32);
    for (const Family& family : families) {
      Random random(7);
      for (int done = 0; done < kLines; done += family.per_picture) {
        written.cls();
        alone.fill(written.back_colour());
        QPainter painter(&alone);
        for (int i = 0; i < family.per_picture; ++i) {
          const Ends d = family.make(random, w, h);
          // In user units as the surface keeps them, and back in pixels as
          // the canvas carries them there.
          const auto unit = [](double pixels, double edge, double k) { return double(float(edge + pixels / k)); };
          const double x1 = unit(d.x1, left, kx), y1 = unit(d.y1, top, ky);
          const bool dot = d.x1 == d.x2 && d.y1 == d.y2;
          const double x2 = dot ? x1 : unit(d.x2, left, kx), y2 = dot ? y1 : unit(d.y2, top, ky);
          const int colour = i % 100 < 50 ? 4 : 14;  // a dark and a light ink, one over the other
          written.line(x1, y1, x2, y2, colour);
          QPen pen = pen_kind;
          pen.setColor(platform::palette_colour(colour));
          painter.setPen(pen);
          const QPointF a((x1 - left) * kx, (y1 - top) * ky), b((x2 - left) * kx, (y2 - top) * ky);
          if (x1 == x2 && y1 == y2)
            painter.drawPoint(a);
          else
            painter.drawLine(QLineF(a, b));
        }
        painter.end();
        const QImage& image = written.image();
        ASSERT_TRUE(image == alone) << "first differs at " << first_difference(image, alone) << ": " << family.name << ", picture " << w << " by " << h << ", lines from " << done;
      }
    }
  }
}

// A picture whose painter is set up as `prepare` says before every drawing.
class PreparedPainter : public OnePainterEach {
 public:
  PreparedPainter(QSize size, QImage::Format format, std::function<void(QPainter&)> prepare)
      : OnePainterEach(size, format), prepare_(std::move(prepare)) {}

 protected:
  QPainter* begin_paint() override {
    QPainter* p = OnePainterEach::begin_paint();
    prepare_(*p);
    return p;
  }

 private:
  std::function<void(QPainter&)> prepare_;
};

// Thin lines the pixels cannot simply be written for keep the engine's way:
// dashes, a picture of 16-bit pixels, an antialiased painter, a painter
// whose view is scaled. Each must come out as the engine paints it alone.
TEST(Surface, ThinLinesThatAreNotWrittenStraightKeepWhatTheEnginePaints) {
  struct Setup {
    const char* name;
    QImage::Format format;
    int style;
    std::function<void(QPainter&)> prepare;
    bool dots;  // a scaled view gathers dots as the picture's own pixels
  };
  const Setup setups[] = {
      {"dashes", QImage::Format_RGB32, 1, [](QPainter&) {}, true},
      {"16-bit pixels", QImage::Format_RGB16, 0, [](QPainter&) {}, true},
      {"antialiased", QImage::Format_RGB32, 0, [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing); }, true},
      {"a scaled view", QImage::Format_RGB32, 0, [](QPainter& p) { p.setWindow(0, 0, 150, 100); }, false},
  };
  const QSize size(300, 200);
  for (const Setup& setup : setups) {
    PreparedPainter written(size, setup.format, setup.prepare);
    written.set_scale(0, 0, size.width(), size.height());  // one unit a pixel
    written.cls();
    written.set_draw_style(setup.style);
    QImage alone(size, setup.format);
    alone.fill(written.back_colour());
    QPainter painter(&alone);
    setup.prepare(painter);
    std::mt19937 random(5);
    const auto real = [&](double from, double to) { return float(std::uniform_real_distribution<>(from, to)(random)); };
    for (int i = 0; i < 3000; ++i) {
      const double x1 = real(-10, 310), y1 = real(-10, 210);
      double x2 = x1 + real(-5, 5), y2 = y1 + real(-5, 5);
      if (i % 10 == 7) x2 = real(-300, 600), y2 = real(-200, 400);
      if (i % 10 == 8 && setup.dots) x2 = x1, y2 = y1;
      const int colour = i % 200 < 100 ? 4 : 14;
      written.line(x1, y1, x2, y2, colour);
      painter.setPen(QPen(platform::palette_colour(colour), 0.0,
                          setup.style == 1 ? Qt::DashLine : Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      if (x1 == x2 && y1 == y2)
        painter.drawPoint(QPointF(x1, y1));
      else
        painter.drawLine(QLineF(x1, y1, x2, y2));
    }
    painter.end();
    const QImage& image = written.image();
    EXPECT_TRUE(image == alone) << setup.name << ": first differs at " << first_difference(image, alone);
  }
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

namespace {

// A straight segment's dot and chord handed over together paint what the dot
// and then the line paint, and leave the same current position: on the
// screen's line path (a run in one colour, a colour or pen that breaks it, a
// chord of one point, runs long enough to fill batches with the pair
// split at every boundary) and through the general one (thick, inverted),
// and with a chord end too large for the surface, where the dot stays.
TEST(Surface, ADotAndItsChordPaintWhatTheDotAndThenTheLinePaint) {
  view::DrawingSurface together_surface, apart_surface;
  view::Canvas& together = cleared_at_a_unit_a_pixel(together_surface);
  view::Canvas& apart = cleared_at_a_unit_a_pixel(apart_surface);
  int failures = 0;
  const auto both = [&](double x1, double y1, double x2, double y2, int colour) {
    bool failed[2] = {false, false};
    try {
      together.dot_and_line(x1, y1, x2, y2, colour);
    } catch (const rt::Error& e) {
      failed[0] = e.number() == rt::kOverflow;
    }
    try {
      apart.dot(x1, y1, colour);
      apart.line(x1, y1, x2, y2, colour);
    } catch (const rt::Error& e) {
      failed[1] = e.number() == rt::kOverflow;
    }
    EXPECT_EQ(failed[0], failed[1]) << x1 << " " << y1 << " " << x2 << " " << y2;
    failures += failed[0];
    EXPECT_EQ(together.current_x(), apart.current_x());
    EXPECT_EQ(together.current_y(), apart.current_y());
  };
  const auto pen = [&](int width, int mode) {
    for (view::Canvas* c : {&together, &apart}) c->set_draw_width(width), c->set_draw_mode(mode);
  };
  std::mt19937 random(27);
  const auto at = [&](double from, double to) { return std::uniform_real_distribution<>(from, to)(random); };
  // 65,536 primitives fill a batch: pairs from an odd and an even start.
  for (int n : {70000, 1, 70001}) {
    for (int i = 0; i < n; ++i) {
      const double x = at(-5, 205), y = at(-5, 105);
      both(x, y, x + at(-3, 3), y + at(-3, 3), 4);
    }
  }
  for (int colour : {4, 12, 4})
    for (int i = 0; i < 50; ++i) both(at(0, 200), at(0, 100), at(0, 200), at(0, 100), colour);
  both(50, 50, 50, 50, 4);
  both(60.25, 40.5, 60.25, 40.5, 4);
  both(70, 30, 1e39, 30, 4);
  both(70, 35, 80, -1e39, 4);
  pen(3, 13);
  both(20, 20, 150, 80, 9);
  both(30, 70, 30, 70, 9);
  pen(1, 7);
  both(10, 90, 190, 10, 14);
  pen(1, 13);
  both(5, 5, 195, 95, 2);
  EXPECT_EQ(failures, 2);
  EXPECT_TRUE(together_surface.image() == apart_surface.image());
}

}  // namespace
