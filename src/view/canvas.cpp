#include "view/canvas.h"

#include <QColor>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <QTransform>
#include <QtGlobal>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/palette.h"
#include "runtime/errors.h"

namespace view {

namespace {

// Lines and dots gathered before they are drawn together.
constexpr size_t kLargestBatch = 1 << 16;

// The surface takes its coordinates as 4-byte reals.
double single(double v) { return rt::single(v); }

// The pen of a primitive: `width` device pixels times the target's pixel
// factor, or a cosmetic line for width 1 on the screen.
QPen pen_for(const QColor& colour, int width, int style, double pixel_factor) {
  static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                        Qt::DashDotDotLine};
  QPen pen(colour, width * pixel_factor, style >= 0 && style <= 4 ? styles[style] : Qt::SolidLine, Qt::RoundCap,
           Qt::RoundJoin);
  if (width <= 1) pen.setWidthF(pixel_factor > 1.0 ? pixel_factor : 0.0);  // cosmetic on the screen
  return pen;
}

// The raster engine writes thin lines of one opaque colour straight into a
// picture only while a clip is set: a clip to the whole device, which leaves
// every pixel as it is, makes a batch of them draw about twice as fast.
// Only where nothing else clips or transforms, and the device is a picture
// of pixels. True when the clip was set: the caller takes it off again.
bool clip_to_whole_device(QPainter& g, const QColor& colour) {
  const QPaintEngine* engine = g.paintEngine();
  const QPaintDevice* device = g.device();
  if (!engine || engine->type() != QPaintEngine::Raster || !device || colour.alpha() != 255 || g.hasClipping() ||
      g.worldTransform().type() != QTransform::TxNone || device->devicePixelRatio() != 1.0)
    return false;
  g.setClipRect(QRect(0, 0, device->width(), device->height()));
  return true;
}

// A thin solid line or dot of one opaque ink written into a picture's
// pixels as the raster engine writes it (a hairline, no antialiasing), for
// the repaint's millions of chords, which the engine takes several hundred
// instructions each to draw. Ends are device pixels.
class HairlineWriter {
 public:
  HairlineWriter(QImage& picture, const QColor& ink)
      // The engine writes into the picture's pixels as they are, shared or
      // not, while it paints on it: so do we.
      : pixels_(reinterpret_cast<std::uint32_t*>(const_cast<uchar*>(picture.constBits()))),
        per_row_(picture.bytesPerLine() / 4),
        width_(picture.width()),
        height_(picture.height()),
        ink_(ink.rgba64().toArgb32()),
        inside_right_(width_ - 3.0),
        inside_bottom_(height_ - 3.0) {}

  // False for an end this writer leaves to the engine: not finite, or so
  // far off that working it out in whole 64ths of a pixel could overflow.
  bool line(double x1, double y1, double x2, double y2) {
    // Most chords lie well inside: nothing to cut, no pixel to check.
    if (inside(x1, y1) && inside(x2, y2)) [[likely]] {
      if (one_point(x1, y1, x2, y2)) return dot(x1, y1);
      draw<false>(x1, y1, x2, y2);
      return true;
    }
    if (!(near(x1) && near(y1) && near(x2) && near(y2))) return false;
    if (one_point(x1, y1, x2, y2)) return dot(x1, y1);
    if (clip(x1, y1, x2, y2)) draw<true>(x1, y1, x2, y2);
    return true;
  }

  // False as for a line.
  bool dot(double x, double y) {
    if (!(std::fabs(x) < kFar && std::fabs(y) < kFar)) return false;
    plot(qRound(x), qRound(y));
    return true;
  }

 private:
  // Ends further off than this (about 16 million pixels) go to the engine.
  static constexpr double kFar = double(1 << 24);
  static bool near(double v) { return std::fabs(v) <= kFar; }
  // Two pixels clear of the edges: every pixel of a line between two such
  // ends lies in the picture.
  bool inside(double x, double y) const { return x >= 2 && x <= inside_right_ && y >= 2 && y <= inside_bottom_; }
  // Ends the engine takes for one, and plots the first of (it compares
  // them within a millionth of a millionth of their size; within kFar only
  // ends closer than a thousandth can be).
  static bool one_point(double x1, double y1, double x2, double y2) {
    return std::fabs(x2 - x1) < 1e-3 && std::fabs(y2 - y1) < 1e-3 && QPointF(x1, y1) == QPointF(x2, y2);
  }

  // A line between ends cut to the engine's reach; `checked` when a pixel
  // may fall outside the picture.
  template <bool checked>
  void draw(double x1, double y1, double x2, double y2) const {
    // In 64ths of a pixel, cut toward zero.
    const int ax = int(x1 * 64.), ay = int(y1 * 64.), bx = int(x2 * 64.), by = int(y2 * 64.);
    if (std::abs(bx - ax) < std::abs(by - ay))
      run<true, checked>(ay, ax, by, bx);
    else if (ax != bx)
      run<false, checked>(ax, ay, bx, by);
  }

  template <bool checked = true>
  void plot(int x, int y) const {
    if (!checked || (unsigned(x) < unsigned(width_) && unsigned(y) < unsigned(height_)))
      pixels_[qsizetype(y) * per_row_ + x] = ink_;
  }

  // The engine's rough cut of a line to a pixel beyond each edge of the
  // picture, worked out in the same order so that the same ends come out:
  // across x, then across y. False when nothing is left.
  bool clip(double& x1, double& y1, double& x2, double& y2) const {
    return cut(x1, y1, x2, y2, -1, width_ + 1) && cut(y1, x1, y2, x2, -1, height_ + 1);
  }

  // One axis of that cut: the ends' a within lo..hi, b moved along.
  static bool cut(double& a1, double& b1, double& a2, double& b2, double lo, double hi) {
    if (a1 < lo) {
      if (a2 <= lo) return false;
      b1 += (b2 - b1) / (a2 - a1) * (lo - a1);
      a1 = lo;
    } else if (a1 > hi) {
      if (a2 >= hi) return false;
      b1 += (b2 - b1) / (a2 - a1) * (hi - a1);
      a1 = hi;
    }
    if (a2 < lo) {
      b2 += (b2 - b1) / (a2 - a1) * (lo - a2);
      a2 = lo;
    } else if (a2 > hi) {
      b2 += (b2 - b1) / (a2 - a1) * (hi - a2);
      a2 = hi;
    }
    return true;
  }

  // One pixel for each pixel centre the line's major axis crosses, from
  // half a pixel before its first end to half a pixel after its last (the
  // round caps of a hairline), the minor axis stepped in 16.16 fixed point.
  // Ends in 64ths, major axis first; `steep` when the major axis is y.
  template <bool steep, bool checked>
  void run(int major1, int minor1, int major2, int minor2) const {
    if (major1 > major2) std::swap(major1, major2), std::swap(minor1, minor2);
    const int d = minor2 - minor1, span = major2 - major1;
    const int step = std::abs(d) > 0x7fff ? int(std::int64_t(d) * 65536 / span) : d * 65536 / span;
    int minor = minor1 * 1024 - (step >> 1);
    major1 -= 32;
    major2 += 32;
    int at = (major1 + 32) >> 6;
    const int end = (major2 + 32) >> 6;
    minor += ((at * 64) + (step > 0 ? 32 : 0) - major1) * step >> 6;
    for (; at < end; ++at, minor += step) {
      if constexpr (steep)
        plot<checked>(minor >> 16, at);
      else
        plot<checked>(at, minor >> 16);
    }
  }

  std::uint32_t* pixels_;
  qsizetype per_row_;
  int width_, height_;
  std::uint32_t ink_;
  double inside_right_, inside_bottom_;
};

// The picture a batch of hairlines may be written into by HairlineWriter,
// or null for the engine to draw them: only where the engine would write
// them itself pixel by pixel (clip_to_whole_device has been called and set
// its clip), with a solid hairline pen whose caps reach half a pixel past
// the ends, no antialiasing, full opacity and no transform of the view
// either, on a picture of 32-bit pixels small enough for the writer's
// fixed point (under 16384 pixels each way).
QImage* hairline_picture(QPainter& g, const QPen& pen) {
  if (pen.style() != Qt::SolidLine || pen.widthF() != 0.0 || pen.capStyle() == Qt::FlatCap ||
      g.testRenderHint(QPainter::Antialiasing) || g.opacity() != 1.0 ||
      g.combinedTransform().type() != QTransform::TxNone)
    return nullptr;
  QPaintDevice* device = g.device();
  if (!device || device->devType() != QInternal::Image) return nullptr;
  auto* picture = static_cast<QImage*>(device);
  const QImage::Format f = picture->format();
  if ((f != QImage::Format_RGB32 && f != QImage::Format_ARGB32_Premultiplied) || picture->width() >= (1 << 14) ||
      picture->height() >= (1 << 14))
    return nullptr;
  return picture;
}

// Room for a batch's dots put in order, kept from one batch to the next.
std::vector<QPointF>& scratch_dots() {
  thread_local std::vector<QPointF> dots;
  return dots;
}

// The dots of a batch of one opaque colour in the order of the picture's
// rows and, along a row, from left to right, each pixel once: the raster
// engine then paints up to a few hundred at a time instead of one or two (it
// paints what it has gathered whenever a dot does not come after the one
// gathered last). Any order, and a pixel painted once or again, give the
// same picture. Sorted by row and column in two counting passes; a dot off
// the picture, which paints nothing, is left out.
void into_row_order(std::vector<QPointF>& dots, int width, int height) {
  constexpr size_t kFewest = 64;  // fewer are drawn as they come
  if (dots.size() < kFewest || width <= 0 || height <= 0 || width >= 0xffff || height >= 0xffff) return;
  // The pixel a coordinate falls in, rounded as the engine rounds it, 1..n,
  // with 0 and n + 1 before and beyond the picture.
  const auto pixel = [](double v, int n) -> std::uint64_t {
    const double r = v + 0.5;
    return r < 0 ? 0 : r >= n ? std::uint64_t(n) + 1 : std::uint64_t(int(r)) + 1;
  };
  // Each dot as its row, its column and where it lies in the batch, sorted
  // by column and then, keeping that order, by row.
  thread_local std::vector<std::uint64_t> keys, moved;
  thread_local std::vector<std::uint32_t> counts;
  const size_t n = dots.size();
  keys.resize(n);
  moved.resize(n);
  for (size_t i = 0; i < n; ++i) keys[i] = pixel(dots[i].y(), height) << 48 | pixel(dots[i].x(), width) << 32 | i;
  const auto pass = [&](const std::vector<std::uint64_t>& from, std::vector<std::uint64_t>& to, int shift, int size) {
    counts.assign(size_t(size) + 3, 0);
    for (const std::uint64_t k : from) ++counts[((k >> shift) & 0xffff) + 1];
    for (size_t b = 1; b < counts.size(); ++b) counts[b] += counts[b - 1];
    for (const std::uint64_t k : from) to[counts[(k >> shift) & 0xffff]++] = k;
  };
  pass(keys, moved, 32, width);
  pass(moved, keys, 48, height);
  std::vector<QPointF>& sorted = scratch_dots();
  sorted.clear();
  std::uint64_t last = 0;  // no dot lies in pixel 0, 0
  for (const std::uint64_t k : keys) {
    const std::uint64_t x = (k >> 32) & 0xffff, y = k >> 48, at = k >> 32;
    if (x == 0 || x > std::uint64_t(width) || y == 0 || y > std::uint64_t(height) || at == last) continue;
    sorted.push_back(dots[k & 0xffffffff]);
    last = at;
  }
  dots.swap(sorted);
}

}  // namespace

void Canvas::set_scale(double left, double top, double width, double height) {
  if (width == 0 || height == 0) rt::raise(rt::kInvalidCall, "scale");
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
}

Primitive Canvas::make(Primitive::Kind kind, int colour) const {
  Primitive p;
  p.kind = kind;
  p.colour = colour;
  p.width = width_px_;
  p.style = style_;
  p.mode = mode_;
  return p;
}

void Canvas::set_current(double x, double y) {
  cx_ = single(x);
  cy_ = single(y);
}

void Canvas::render_line(Primitive::Kind kind, double x1, double y1, double x2, double y2, int colour) {
  Primitive p = make(kind, colour);
  p.x1 = x1, p.y1 = y1, p.x2 = x2, p.y2 = y2;
  render(p);
}

void Canvas::line(double x1, double y1, double x2, double y2, int colour) {
  // Every end is rounded before any is drawn: a failing one draws nothing.
  const double a = single(x1), b = single(y1), c = single(x2), d = single(y2);
  render_line(Primitive::kLine, a, b, c, d, colour);
  cx_ = c, cy_ = d;
}

void Canvas::render_dot_and_line(double x1, double y1, double x2, double y2, int colour) {
  render_line(Primitive::kLine, x1, y1, x1, y1, colour);
  render_line(Primitive::kLine, x1, y1, x2, y2, colour);
}

void Canvas::dot_and_line(double x1, double y1, double x2, double y2, int colour) {
  const double a = single(x1), b = single(y1);
  double c, d;
  try {
    c = single(x2), d = single(y2);
  } catch (...) {
    // The dot is drawn; the line fails.
    render_line(Primitive::kLine, a, b, a, b, colour);
    cx_ = a, cy_ = b;
    throw;
  }
  render_dot_and_line(a, b, c, d, colour);
  cx_ = c, cy_ = d;
}

void Canvas::line_to(double x, double y, int colour) {
  const double c = single(x), d = single(y);
  render_line(Primitive::kLineTo, cx_, cy_, c, d, colour);
  cx_ = c, cy_ = d;
}

void Canvas::line_by(double dx, double dy, int colour) {
  const double c = single(cx_ + single(dx)), d = single(cy_ + single(dy));
  render_line(Primitive::kLineBy, cx_, cy_, c, d, colour);
  cx_ = c, cy_ = d;
}

void Canvas::box(double x1, double y1, double x2, double y2, int colour) {
  Primitive p = make(Primitive::kBox, colour);
  p.x1 = single(x1), p.y1 = single(y1), p.x2 = single(x2), p.y2 = single(y2);
  render(p);
  cx_ = p.x2, cy_ = p.y2;
}

void Canvas::line_fore(double x1, double y1, double x2, double y2) {
  Primitive p = make(Primitive::kForeLine, -1);
  p.x1 = single(x1), p.y1 = single(y1), p.x2 = single(x2), p.y2 = single(y2);
  render(p);
  cx_ = p.x2, cy_ = p.y2;
}

void Canvas::point(double x, double y, int colour) {
  Primitive p = make(Primitive::kPoint, colour);
  p.x1 = p.x2 = single(x), p.y1 = p.y2 = single(y);
  render(p);
  cx_ = p.x1, cy_ = p.y1;
}

void Canvas::circle(double x, double y, double radius, int colour) {
  Primitive p = make(Primitive::kCircle, colour);
  p.x1 = p.x2 = single(x), p.y1 = p.y2 = single(y);
  p.radius = single(radius);
  render(p);
  cx_ = p.x1, cy_ = p.y1;
}

void Canvas::print(const rt::Bytes& text) {
  Primitive p = make(Primitive::kText, -1);
  p.x1 = p.x2 = cx_, p.y1 = p.y2 = cy_;
  p.text = text;
  render(p);
  cx_ = left_;
  cy_ = single(cy_ + text_line_height());
}

void Canvas::cls() {
  render(make(Primitive::kClear, -1));
  cx_ = left_, cy_ = top_;
}

// ---------------------------------------------------------------------------

void PainterCanvas::render(const Primitive& p) {
  const bool line = p.kind == Primitive::kLine || p.kind == Primitive::kLineTo || p.kind == Primitive::kLineBy ||
                    p.kind == Primitive::kForeLine;
  if (line && p.width <= 1 && p.mode == 13) return batch_line(p.x1, p.y1, p.x2, p.y2, p.colour, p.style);
  const QSizeF dev = device_size();
  const double kx = dev.width() / scale_width(), ky = dev.height() / scale_height();
  auto at = [&](double x, double y) { return QPointF((x - scale_left()) * kx, (y - scale_top()) * ky); };

  if (p.kind == Primitive::kClear) {
    if (!can_clear()) return;
    batch_.lines.clear();
    batch_.dots.clear();
    QPainter* g = begin_paint();
    g->setCompositionMode(QPainter::CompositionMode_Source);
    g->fillRect(QRectF(QPointF(0, 0), dev), back_);
    end_paint(g);
    return;
  }

  flush_batch();
  const QColor colour = p.colour < 0 ? fore_colour() : platform::palette_colour(p.colour);
  QPainter* g = begin_paint();
  g->setPen(pen_for(colour, p.width, p.style, pixel_factor()));
  g->setBrush(Qt::NoBrush);
  // Invert (6) leaves the picture as it was when drawn twice: the rubber
  // bands are drawn and erased with it.
  g->setCompositionMode(p.mode == 7   ? QPainter::RasterOp_SourceXorDestination
                        : p.mode == 6 ? QPainter::RasterOp_NotDestination
                                      : QPainter::CompositionMode_SourceOver);

  switch (p.kind) {
    case Primitive::kLine:
    case Primitive::kLineTo:
    case Primitive::kLineBy:
    case Primitive::kForeLine:
      if (p.x1 == p.x2 && p.y1 == p.y2) {
        if (p.width <= 1) {
          g->drawPoint(at(p.x1, p.y1));
        } else {
          // A thick dot is a filled disc of the pen's width.
          g->setPen(Qt::NoPen);
          g->setBrush(colour);
          const double r = p.width * pixel_factor() / 2.0;
          g->drawEllipse(at(p.x1, p.y1), r, r);
        }
      } else {
        g->drawLine(at(p.x1, p.y1), at(p.x2, p.y2));
      }
      break;
    case Primitive::kBox:
      g->drawRect(QRectF(at(p.x1, p.y1), at(p.x2, p.y2)).normalized());
      break;
    case Primitive::kPoint:
      g->drawPoint(at(p.x1, p.y1));
      break;
    case Primitive::kCircle: {
      const double r = std::fabs(p.radius * kx);
      g->drawEllipse(at(p.x1, p.y1), r, r);
      break;
    }
    case Primitive::kText: {
      const QFontMetricsF fm(g->font());
      g->drawText(at(p.x1, p.y1) + QPointF(0, fm.ascent()), rt::to_qstring(p.text));
      break;
    }
    case Primitive::kClear:
      break;
  }
  end_paint(g);
}

void PainterCanvas::render_line(Primitive::Kind kind, double x1, double y1, double x2, double y2, int colour) {
  if (draw_width() <= 1 && draw_mode() == 13) return batch_line(x1, y1, x2, y2, colour, draw_style());
  Canvas::render_line(kind, x1, y1, x2, y2, colour);
}

[[gnu::always_inline]] inline bool PainterCanvas::batch_takes(int colour, int style, size_t more) const {
  return colour >= 0 && colour == batch_.palette_number && style == batch_.style && followed_ &&
         *followed_ == mapping_.followed && scale_width() == mapping_.scale_width &&
         scale_height() == mapping_.scale_height && batch_.lines.size() + batch_.dots.size() + more < kLargestBatch;
}

void PainterCanvas::render_dot_and_line(double x1, double y1, double x2, double y2, int colour) {
  if (draw_width() > 1 || draw_mode() != 13) return Canvas::render_dot_and_line(x1, y1, x2, y2, colour);
  // batch_line of the dot and then of the line when both would go straight
  // in: the same checks, made once for the two.
  const bool one_point = x1 == x2 && y1 == y2;
  if (batch_takes(colour, draw_style(), 2) &&
      (one_point ? batch_.dots.size() + 1 < batch_.dots.capacity()
                 : batch_.dots.size() < batch_.dots.capacity() && batch_.lines.size() < batch_.lines.capacity()))
      [[likely]] {
    // Taken in as batch_line takes them, each end worked out alike (emplaced
    // from its coordinates: batch_line's own push_back stays in line there).
    const double kx = mapping_.kx, ky = mapping_.ky;
    const double sx = (x1 - scale_left()) * kx, sy = (y1 - scale_top()) * ky;
    batch_.dots.emplace_back(sx, sy);
    if (one_point)
      batch_.dots.emplace_back(sx, sy);
    else
      batch_.lines.emplace_back(sx, sy, (x2 - scale_left()) * kx, (y2 - scale_top()) * ky);
    return;
  }
  batch_line(x1, y1, x1, y1, colour, draw_style());
  batch_line(x1, y1, x2, y2, colour, draw_style());
}

void PainterCanvas::map_anew() {
  const QSizeF dev = followed_ ? QSizeF(followed_->size().expandedTo(QSize(1, 1))) : device_size();
  mapping_.followed = followed_ ? *followed_ : QRect();
  mapping_.device_width = dev.width();
  mapping_.device_height = dev.height();
  mapping_.scale_width = scale_width();
  mapping_.scale_height = scale_height();
  mapping_.kx = dev.width() / scale_width();
  mapping_.ky = dev.height() / scale_height();
}

bool PainterCanvas::mapping_holds() const {
  if (scale_width() != mapping_.scale_width || scale_height() != mapping_.scale_height) return false;
  // A move of the followed widget without a change of size only works the
  // mapping out again.
  if (followed_) return *followed_ == mapping_.followed;
  const QSizeF dev = device_size();
  return dev.width() == mapping_.device_width && dev.height() == mapping_.device_height;
}

void PainterCanvas::batch_line(double x1, double y1, double x2, double y2, int colour, int style) {
  // The usual line or dot: the batch takes it and has room for it; nothing
  // else is called.
  if (batch_takes(colour, style, 1)) [[likely]] {
    const double kx = mapping_.kx, ky = mapping_.ky;
    if (!(x1 == x2 && y1 == y2)) [[likely]] {
      if (batch_.lines.size() < batch_.lines.capacity()) [[likely]] {
        batch_.lines.push_back(QLineF(QPointF((x1 - scale_left()) * kx, (y1 - scale_top()) * ky),
                                      QPointF((x2 - scale_left()) * kx, (y2 - scale_top()) * ky)));
        return;
      }
    } else if (batch_.dots.size() < batch_.dots.capacity()) {
      batch_.dots.push_back(QPointF((x1 - scale_left()) * kx, (y1 - scale_top()) * ky));
      return;
    }
  }
  batch_any_line(x1, y1, x2, y2, colour, style);
}

void PainterCanvas::batch_any_line(double x1, double y1, double x2, double y2, int colour, int style) {
  // The next line of a run in one palette colour goes straight in.
  if (colour < 0 || colour != batch_.palette_number || style != batch_.style) {
    const QColor c = colour < 0 ? fore_colour() : platform::palette_colour(colour);
    if ((!batch_.lines.empty() || !batch_.dots.empty()) && (batch_.colour != c || batch_.style != style))
      flush_batch();
    batch_.colour = c;
    batch_.palette_number = colour;
    batch_.style = style;
  }
  if (!mapping_holds()) map_anew();
  const double kx = mapping_.kx, ky = mapping_.ky;
  auto at = [&](double x, double y) { return QPointF((x - scale_left()) * kx, (y - scale_top()) * ky); };
  if (x1 == x2 && y1 == y2)
    batch_.dots.push_back(at(x1, y1));
  else
    batch_.lines.emplace_back(at(x1, y1), at(x2, y2));
  // A repaint of millions of chords is drawn as it goes, not held whole.
  if (batch_.lines.size() + batch_.dots.size() >= kLargestBatch) flush_batch();
}

void PainterCanvas::flush_batch() const {
  if (batch_.lines.empty() && batch_.dots.empty()) return;
  // Taken out first: preparing the target may call back here.
  Batch b;
  std::swap(b, batch_);
  auto* self = const_cast<PainterCanvas*>(this);
  QPainter* g = self->begin_paint();
  const QPen pen = pen_for(b.colour, 1, b.style, pixel_factor());
  g->setPen(pen);
  g->setBrush(Qt::NoBrush);
  g->setCompositionMode(QPainter::CompositionMode_SourceOver);
  const bool clipped = clip_to_whole_device(*g, b.colour);
  if (QImage* picture = clipped ? hairline_picture(*g, pen) : nullptr) {
    // One opaque ink: the pixels come out the same in any order, so what
    // the writer leaves to the engine is drawn after the rest.
    HairlineWriter writer(*picture, b.colour);
    size_t kept = 0;
    for (const QLineF& l : b.lines)
      if (!writer.line(l.x1(), l.y1(), l.x2(), l.y2())) b.lines[kept++] = l;
    b.lines.resize(kept);
    kept = 0;
    for (const QPointF& d : b.dots)
      if (!writer.dot(d.x(), d.y())) b.dots[kept++] = d;
    b.dots.resize(kept);
  }
  if (!b.lines.empty()) g->drawLines(b.lines.data(), int(b.lines.size()));
  if (clipped) into_row_order(b.dots, g->device()->width(), g->device()->height());
  if (!b.dots.empty()) g->drawPoints(b.dots.data(), int(b.dots.size()));
  if (clipped) g->setClipping(false);
  self->end_paint(g);
  // The room is kept for the next batch: a repaint of millions of chords
  // fills it again and again.
  b.lines.clear();
  b.dots.clear();
  if (batch_.lines.empty() && batch_.lines.capacity() < b.lines.capacity()) std::swap(batch_.lines, b.lines);
  if (batch_.dots.empty() && batch_.dots.capacity() < b.dots.capacity()) std::swap(batch_.dots, b.dots);
}

double PainterCanvas::text_line_height() const {
  const QSizeF dev = device_size();
  if (dev.height() <= 0) return 0.0;
  return QFontMetricsF(QFont()).height() * pixel_factor() * scale_height() / dev.height();
}

// ---------------------------------------------------------------------------

void RecordingCanvas::render_line(Primitive::Kind kind, double x1, double y1, double x2, double y2, int colour) {
  Primitive& p = ops.emplace_back();
  p.kind = kind;
  p.x1 = x1, p.y1 = y1, p.x2 = x2, p.y2 = y2;
  p.colour = colour;
  p.width = draw_width();
  p.style = draw_style();
  p.mode = draw_mode();
}

std::vector<Primitive> RecordingCanvas::of(Primitive::Kind kind) const {
  std::vector<Primitive> out;
  for (const auto& p : ops)
    if (p.kind == kind) out.push_back(p);
  return out;
}

}  // namespace view
