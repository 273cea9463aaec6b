/*
 * Builds pixel regions as row spans and paints through them, alongside the integer geometry of the
 * display's segments. Each builder appends spans by rising row and, within a row, from left to
 * right without overlap; contains, minus and bounds rely on that order and do not sort again, and
 * minus and frame keep it in their results. The vertex functions give lists that polygon accepts,
 * while cell_size and segment_places work from the same h, w and g. Painting clips first, then
 * writes raw 32-bit pixels span by span.
 */
#include "widgets/morph_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace widgets {

namespace {

// floor and ceiling of n / d for d > 0.
int64_t floor_div(int64_t n, int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }
// Negating twice turns floor into ceiling: ceil_div(7, 2) is -floor_div(-7, 2) = 4, and
// ceil_div(-7, 2) is -3.
int64_t ceil_div(int64_t n, int64_t d) { return -floor_div(-n, d); }

bool span_less(const Region::Span& a, const Region::Span& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; }

}  // namespace

Region Region::rect(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  Region r;
  if (x1 == x2) return r;
  r.spans_.reserve(size_t(y2 - y1));
  for (int y = y1; y < y2; ++y) r.spans_.push_back({y, x1, x2});
  return r;
}

Region Region::polygon(const std::vector<QPoint>& v) {
  Region r;
  if (v.size() < 3) return r;
  int ymin = v[0].y(), ymax = v[0].y();
  for (const QPoint& p : v) {
    ymin = std::min(ymin, p.y());
    ymax = std::max(ymax, p.y());
  }
  struct Crossing {
    int64_t num, den;  // x = num / den, den > 0
    int dir;
  };
  std::vector<Crossing> xs;
  for (int y = ymin; y < ymax; ++y) {
    xs.clear();
    for (size_t i = 0; i < v.size(); ++i) {
      const QPoint& a = v[i];
      const QPoint& b = v[(i + 1) % v.size()];
      if (a.y() == b.y()) continue;
      const int lo = std::min(a.y(), b.y()), hi = std::max(a.y(), b.y());
      // The half-open row range counts a vertex between two edges that go the same way once, not
      // twice.
      if (y < lo || y >= hi) continue;
      int64_t den = int64_t(b.y()) - a.y();
      // From (0, 4) to (2, 0) at y = 1 this gives -6 / -4; the sign flip below makes it 6 / 4, as
      // the cross-multiplying sort needs positive denominators.
      int64_t num = int64_t(a.x()) * den + (int64_t(y) - a.y()) * (int64_t(b.x()) - a.x());
      const int dir = den > 0 ? 1 : -1;
      if (den < 0) {
        den = -den;
        num = -num;
      }
      xs.push_back({num, den, dir});
    }
    std::sort(xs.begin(), xs.end(), [](const Crossing& p, const Crossing& q) { return p.num * q.den < q.num * p.den; });
    int winding = 0;
    int64_t start = 0;
    for (const Crossing& c : xs) {
      const int before = winding;
      winding += c.dir;
      // Taking the ceiling at both ends puts a left edge in and a right edge out: crossings at 2.5
      // and 5.5 give pixels 3 to 5, while 2.25 and 2.75 both give 3 and the empty span is dropped.
      if (before == 0 && winding != 0) start = ceil_div(c.num, c.den);
      if (before != 0 && winding == 0) {
        const int64_t end = ceil_div(c.num, c.den);
        if (end > start) {
          // Spans that touch after rounding are joined, so a row stays disjoint.
          if (!r.spans_.empty() && r.spans_.back().y == y && r.spans_.back().x1 >= start)
            r.spans_.back().x1 = std::max<int>(r.spans_.back().x1, int(end));
          else
            r.spans_.push_back({y, int(start), int(end)});
        }
      }
    }
  }
  return r;
}

Region Region::ellipse(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  Region r;
  if (x1 == x2 || y1 == y2) return r;
  const double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
  const double rx = (x2 - x1) / 2.0, ry = (y2 - y1) / 2.0;
  for (int y = y1; y < y2; ++y) {
    // Pixels are tested at their centres: in the square 0 to 4, row 0 has dy = -0.75 and hw about
    // 1.32, which leaves pixels 1 and 2.
    const double dy = (y + 0.5 - cy) / ry;
    if (std::abs(dy) > 1.0) continue;
    const double hw = rx * std::sqrt(1.0 - dy * dy);
    const int a = int(std::ceil(cx - hw - 0.5));
    const int b = int(std::floor(cx + hw - 0.5)) + 1;
    if (b > a) r.spans_.push_back({y, std::max(a, x1), std::min(b, x2)});
  }
  return r;
}

Region Region::minus(const Region& other) const {
  Region r;
  size_t j = 0;
  const auto& o = other.spans_;
  for (const Span& s : spans_) {
    while (j < o.size() && o[j].y < s.y) ++j;
    int x = s.x0;
    // k restarts at j because one cut may reach into several spans of the row. Taking 2 to 4 and 6
    // to 12 out of 0 to 10 leaves 0 to 2 and 4 to 6, with x the start of what is still uncut.
    for (size_t k = j; k < o.size() && o[k].y == s.y && x < s.x1; ++k) {
      if (o[k].x1 <= x) continue;
      if (o[k].x0 >= s.x1) break;
      if (o[k].x0 > x) r.spans_.push_back({s.y, x, o[k].x0});
      x = std::max(x, o[k].x1);
    }
    if (x < s.x1) r.spans_.push_back({s.y, x, s.x1});
  }
  return r;
}

bool Region::contains(int x, int y) const {
  // The last span starting at or before (y, x) is the only one that can hold the pixel, because
  // the spans of a row are disjoint.
  auto it = std::upper_bound(spans_.begin(), spans_.end(), Span{y, x, x}, span_less);
  if (it == spans_.begin()) return false;
  --it;
  return it->y == y && x >= it->x0 && x < it->x1;
}

QRect Region::bounds() const {
  if (spans_.empty()) return {};
  int x0 = spans_.front().x0, x1 = spans_.front().x1;
  for (const Span& s : spans_) {
    x0 = std::min(x0, s.x0);
    x1 = std::max(x1, s.x1);
  }
  return QRect(x0, spans_.front().y, x1 - x0, spans_.back().y - spans_.front().y + 1);
}

QRegion Region::to_qregion() const {
  QRegion q;
  for (const Span& s : spans_) q += QRect(s.x0, s.y, s.x1 - s.x0, 1);
  return q;
}

Region Region::frame() const {
  Region r;
  for (const Span& s : spans_) {
    int run = -1;
    for (int x = s.x0; x < s.x1; ++x) {
      // Diagonal neighbours do not count. A 4 x 4 rectangle at the origin keeps rows 0 and 3 whole
      // and only the first and last pixel of rows 1 and 2.
      const bool edge = !contains(x - 1, s.y) || !contains(x + 1, s.y) || !contains(x, s.y - 1) || !contains(x, s.y + 1);
      if (edge && run < 0) run = x;
      if (!edge && run >= 0) {
        r.spans_.push_back({s.y, run, x});
        run = -1;
      }
    }
    if (run >= 0) r.spans_.push_back({s.y, run, s.x1});
  }
  return r;
}

void Region::fill(QImage& target, int dx, int dy, QRgb colour) const {
  const int w = target.width(), h = target.height();
  for (const Span& s : spans_) {
    const int y = s.y + dy;
    if (y < 0 || y >= h) continue;
    const int a = std::max(0, s.x0 + dx), b = std::min(w, s.x1 + dx);
    if (a >= b) continue;
    // The cast needs a target with 32 bits per pixel; the colour is stored as it is, without
    // blending.
    QRgb* line = reinterpret_cast<QRgb*>(target.scanLine(y));
    std::fill(line + a, line + b, colour);
  }
}

void Region::blit(const QImage& source, int width, int height, QImage& target, int dx, int dy) const {
  if (source.isNull()) return;
  width = std::min(width, source.width());
  height = std::min(height, source.height());
  const int w = target.width(), h = target.height();
  for (const Span& s : spans_) {
    const int y = s.y + dy;
    if (y < 0 || y >= h || s.y < 0 || s.y >= height) continue;
    // The dx bounds keep the source column within 0 to width: with dx = 10, width = 5 and a span
    // from -2 to 8, target columns 10 to 14 take source columns 0 to 4.
    const int a = std::max({0, s.x0 + dx, dx}), b = std::min({w, s.x1 + dx, dx + width});
    if (a >= b) continue;
    const QRgb* from = reinterpret_cast<const QRgb*>(source.constScanLine(s.y));
    QRgb* to = reinterpret_cast<QRgb*>(target.scanLine(y));
    std::copy(from + (a - dx), from + (b - dx), to + a);
  }
}

void Region::copy_same_place(const QImage& source, QImage& target, int dx, int dy) const {
  const int w = std::min(target.width(), source.width()), h = std::min(target.height(), source.height());
  for (const Span& s : spans_) {
    const int y = s.y + dy;
    if (y < 0 || y >= h) continue;
    const int a = std::max(0, s.x0 + dx), b = std::min(w, s.x1 + dx);
    if (a >= b) continue;
    const QRgb* from = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    QRgb* to = reinterpret_cast<QRgb*>(target.scanLine(y));
    std::copy(from + a, from + b, to + a);
  }
}

void copy_rect(const QImage& source, QImage& target, int x, int y, int w, int h) {
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min({x + w, source.width(), target.width()});
  const int y1 = std::min({y + h, source.height(), target.height()});
  // Without this test a rectangle clipped away sideways would hand std::copy a reversed range; an
  // empty height just skips the loop.
  if (x0 >= x1) return;
  for (int row = y0; row < y1; ++row) {
    const QRgb* from = reinterpret_cast<const QRgb*>(source.constScanLine(row));
    QRgb* to = reinterpret_cast<QRgb*>(target.scanLine(row));
    std::copy(from + x0, from + x1, to + x0);
  }
}

std::vector<QPoint> bar_vertices(int a, int b) {
  if (a < b) {  // vertical: a wide, b long
    int t = std::max(a, 4);
    if (t % 2 != 0) t -= 1;
    const int h = t / 2;
    // For a = 4, b = 8 polygon fills rows 0 to 7, with two pixels in the first and last and four
    // between; the tip at -1 yields no pixel but gives row 0 its width.
    return {{h, b}, {t, b - h}, {t, h - 1}, {h, -1}, {h - 1, 0}, {0, h - 1}, {0, b - h}};
  }
  int t = std::max(b, 4);  // horizontal: a long, b thick
  if (t % 2 != 0) t -= 1;
  const int h = t / 2;
  return {{0, h}, {h, t}, {a - h, t}, {a, h}, {a, h - 1}, {a - h + 1, 0}, {h - 1, 0}, {0, h - 1}};
}

std::vector<QPoint> bevel_vertices(int a, int b, int p, int q) {
  if (a > b) {  // horizontal, a long, t thick
    int t = b;
    // With p = q = 1 the lower side loses t at each end; a = 10, b = 8 is therefore thinned to t =
    // 5, where that side shrinks to a point instead of crossing itself.
    if (std::abs(p + q) == 2 && a < 2 * t) t = a / 2;
    const QPoint v1 = p < 0 ? QPoint(t - 1, 0) : QPoint(0, 0);
    const QPoint v2 = p < 0 ? QPoint(-1, t) : p > 0 ? QPoint(t, t) : QPoint(0, t);
    const QPoint v3 = q < 0 ? QPoint(a + 1, t) : q > 0 ? QPoint(a - t, t) : QPoint(a, t);
    const QPoint v4 = q < 0 ? QPoint(a + 1 - t, 0) : QPoint(a, 0);
    return {v1, v2, v3, v4};
  }
  int t = a;  // vertical, t wide, b long
  if (std::abs(p + q) == 2 && b < 2 * t) t = b / 2;
  const QPoint v1 = p < 0 ? QPoint(0, t - 1) : p > 0 ? QPoint(0, -1) : QPoint(0, 0);
  const QPoint v2 = q < 0 ? QPoint(0, b - t) : QPoint(0, b);
  const QPoint v3 = q > 0 ? QPoint(t, b - t) : QPoint(t, b);
  const QPoint v4 = p < 0 ? QPoint(t, -1) : p > 0 ? QPoint(t, t - 1) : QPoint(t, 0);
  return {v1, v2, v3, v4};
}

std::vector<QPoint> comma_vertices(int h, int w, int y_offset) {
  const int half = h / 2;
  return {{half, y_offset - w}, {half + w, y_offset - w}, {w, y_offset - w + h}, {0, y_offset - w + h}};
}

bool cell_size(int style, int h, int w, int g, int& cell_width, int& cell_height) {
  switch (style) {
    // The right column's place in segment_places plus w gives the width: h = 10, w = 4, g = 1 puts
    // it at 12 and the cell is 16 wide; likewise 24 + 4 = 28 high.
    case 0: cell_width = h + w + 2 * g; cell_height = 2 * h + w + 4 * g; return true;
    case 1: cell_width = h + 2 * g; cell_height = 2 * h + 4 * g; return true;
    case 2: cell_width = h + 2 * w + 2 * g - 3; cell_height = 2 * h + 3 * w + 4 * g - 4; return true;
    default: return false;
  }
}

// Places run clockwise from the top to the upper left, with the middle last; segments of one shape
// share a region index.
std::array<SegmentPlace, 7> segment_places(int style, int l, int t, int h, int w, int g) {
  switch (style) {
    case 0:
      return {{{1, l + w / 2 + g, t},
               {0, l + h + 2 * g, t + w / 2 + g},
               {0, l + h + 2 * g, t + w / 2 + h + 3 * g},
               {1, l + w / 2 + g, t + 2 * h + 4 * g},
               {0, l, t + w / 2 + h + 3 * g},
               {0, l, t + w / 2 + g},
               {1, l + w / 2 + g, t + h + 2 * g}}};
    case 1:
      return {{{2, l + g, t},
               {3, l + h + 2 * g - w, t + g},
               {3, l + h + 2 * g - w, t + h + 3 * g},
               {4, l + g, t + 2 * h + 4 * g - w},
               {5, l, t + h + 3 * g},
               {5, l, t + g},
               {1, l + g, t + h + 2 * g - w / 2}}};
    case 2:
      // Top, middle and bottom lie h + w + 2g - 2 rows apart, and the two segments of each column
      // keep the same step.
      return {{{7, l + w + g - 1, t},
               {6, l + w + h + 2 * g - 2, t + w + g - 1},
               {6, l + w + h + 2 * g - 2, t + h + 2 * w + 3 * g - 3},
               {7, l + w + g - 1, t + 2 * h + 2 * w + 4 * g - 4},
               {6, l, t + h + 2 * w + 3 * g - 3},
               {6, l, t + w + g - 1},
               {7, l + w + g - 1, t + h + w + 2 * g - 2}}};
    default: {
      std::array<SegmentPlace, 7> none{};
      for (auto& p : none) p = {-1, 0, 0};
      return none;
    }
  }
}

}  // namespace widgets
