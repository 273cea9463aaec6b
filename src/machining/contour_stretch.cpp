// The extraction's arithmetic, free of files and windows: the point-list
// reader, the stretch, the radius estimate and the record builders.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "machining/contour_extraction.h"
#include "runtime/text.h"

namespace machining {

namespace {

// Beyond this no fraction along a chord is meant.
constexpr double kLargestFraction = 1e6;

}  // namespace

ContourPointRecord contour_point(double x, double y, double z, int32_t c, double i, double j, double k, int32_t s,
                                 double r, double u, int32_t w) {
  ContourPointRecord rec;
  rec.x = x, rec.y = y, rec.z = z;
  rec.element = int16_t(std::abs(int64_t(c)));
  rec.i = i, rec.j = j, rec.k = k;
  rec.signed_element = s;
  rec.radius = r, rec.further = u;
  rec.running = w;
  return rec;
}

geometry::ContourPoint contour_text_point(const ContourPointRecord& rec) {
  geometry::ContourPoint p;
  p.x = rec.x, p.y = rec.y, p.z = rec.z;
  p.c = rec.element;
  p.i = rec.i, p.j = rec.j, p.k = rec.k;
  p.s = rec.signed_element;
  p.r = rec.radius, p.u = rec.further;
  p.w = rec.running;
  return p;
}

bool sound_fraction(double f) { return std::fabs(f) <= kLargestFraction; }

bool contour_parameters(const geometry::CurveParameterRecord& rec, ContourParameters& out) {
  if (!sound_fraction(rec.head.start_parameter) || !sound_fraction(rec.head.end_parameter) ||
      rec.head.first_segment < 0)
    return false;
  out.stretch.a = rec.head.first_segment;
  out.stretch.b = rec.head.last_segment;
  out.stretch.fa = rec.head.start_parameter;
  // No line comes before the first: a start after line 0 is the first line
  // itself, not a point drawn from the origin.
  if (out.stretch.a == 0) out.stretch.a = 1, out.stretch.fa = 0;
  out.stretch.fb = rec.head.end_parameter;
  out.reverse = rec.head.contour_option;
  out.largest_element = rec.tail.end_option;
  out.whole = rec.tail.whole_curve;
  return true;
}

bool extract_points(const std::vector<ListPoint>& list, const Stretch& s, const ExtractionRules& rules,
                    const NormalAt& normal, std::vector<ContourPointRecord>& out, ExtractionRefusal& refusal) {
  out.clear();
  refusal = {};
  int64_t line = 0;  // the list line being read
  const double sign = rules.reverse_normals ? -1.0 : 1.0;
  const bool wraps = s.wraps();
  ListPoint anchor;
  int64_t offset = 0, last_element = 0, w_base = 0;
  bool fits = true;

  auto add = [&](double x, double y, double z, int64_t el, double i, double j, double k, double r, double u,
                 int64_t w) {
    if (out.size() >= size_t(kContourPointLimit)) return fits = false;
    if (el > kContourPointLimit || el < -kContourPointLimit) {
      refusal.element = el;
      return fits = false;
    }
    for (double v : {x, y, z, i, j, k, r, u})
      if (!std::isfinite(v)) {
        refusal.line = line;
        return fits = false;
      }
    out.push_back(contour_point(x, y, z, int32_t(el), i, j, k, int32_t(el), r, u, int32_t(w)));
    return true;
  };
  // The point at fraction f from the anchor to line l, with the curve's
  // normal turned to agree with the anchor's.
  auto interpolated = [&](const ListPoint& l, double f, int64_t el, int64_t w) {
    const double x = anchor.x + (l.x - anchor.x) * f, y = anchor.y + (l.y - anchor.y) * f,
                 z = anchor.z + (l.z - anchor.z) * f;
    double nx = 0, ny = 0;
    normal(x, y, z, nx, ny);
    if (!(nx * anchor.i + ny * anchor.j > 0)) nx = -nx, ny = -ny;
    return add(x, y, z, el, nx, ny, 0, anchor.r + (l.r - anchor.r) * f, anchor.u + (l.u - anchor.u) * f, w);
  };
  auto listed = [&](const ListPoint& l, int64_t el, int64_t w) {
    return add(l.x, l.y, l.z, el, sign * l.i, sign * l.j, sign * l.k, l.r, l.u, w);
  };
  auto take_anchor = [&](const ListPoint& l) {
    anchor = l;
    anchor.i *= sign, anchor.j *= sign, anchor.k *= sign;
  };

  const int64_t n_lines = int64_t(list.size());
  for (int64_t n = 1; n <= n_lines && fits; ++n) {
    const ListPoint& l = list[size_t(n - 1)];
    line = n;
    const int64_t el = int64_t(l.c) - offset;
    if (n == s.a + 1) {
      w_base = rules.zone ? 0 : n - 2;
      if (!interpolated(l, s.fa, el, n - w_base - 1)) break;
    }
    if (n > s.a && (n <= s.b || wraps) && !listed(l, el, n - w_base)) break;
    if (n == s.b + 1 && !wraps && !interpolated(l, s.fb, el, n - w_base)) break;
    if (n == s.a || n == s.b) {
      take_anchor(l);
      if (n == s.a) offset = int64_t(l.c) - 1;
    }
    last_element = l.c;
  }
  if (fits && rules.second_pass != 0) {
    const int64_t until = rules.second_pass == 1 ? s.a : s.b;
    const double f = rules.second_pass == 1 ? s.fa : s.fb;
    int64_t j = n_lines;
    // The lines after the interpolated point take no part.
    for (int64_t m = 1; m <= n_lines && m <= until + 1 && fits; ++m) {
      ++j;
      const ListPoint& l = list[size_t(m - 1)];
      line = m;
      const int64_t el = int64_t(l.c) + last_element - offset;
      if (m == until + 1 && !interpolated(l, f, el, j - w_base)) break;
      if (m <= until && !listed(l, el, j - w_base)) break;
      if (m == s.a || m == s.b) take_anchor(l);
    }
  }
  return fits;
}

void estimate_radii(std::vector<ContourPointRecord>& records) {
  double previous = 0, p0x = 0, p0y = 0, d0x = 0, d0y = 0;
  for (size_t n = 0; n < records.size(); ++n) {
    ContourPointRecord& rec = records[n];
    const double p1x = rec.x, p1y = rec.y, d1x = 100 * rec.i, d1y = 100 * rec.j;
    if (n > 0) {
      double t0 = 0, t1 = 0, qx = 0, qy = 0;
      const double den = d0x * d1y - d0y * d1x;
      if (std::fabs(den) >= 1e-10) {
        t1 = ((p0y - p1y) * d0x - (p0x - p1x) * d0y) / den;
        qx = p1x + t1 * d1x, qy = p1y + t1 * d1y;
        if (std::fabs(d0x) > 1e-10)
          t0 = (qx - p0x) / d0x;
        else if (std::fabs(d0y) > 1e-10)
          t0 = (qy - p0y) / d0y;
      }
      if (!(t0 >= 0 && t0 <= 1 && t1 >= 0 && t1 <= 1)) t0 = t1 = 0;
      double r =
          t0 != 0 || t1 != 0 ? std::max(std::hypot(qx - p1x, qy - p1y), std::hypot(qx - p0x, qy - p0y)) : rec.radius;
      // Lines that meet beyond any real number give no radius either.
      if (!std::isfinite(r)) r = rec.radius;
      rec.radius = r;
      if (r > previous) records[n - 1].radius = r;
      previous = r;
    }
    p0x = p1x, p0y = p1y, d0x = d1x, d0y = d1y;
  }
}

namespace {

double to_chord(double px, double py, const ListPoint& a, const ListPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

// Whether the tool at a start (x, y) with the normal (nx, ny) turned to the
// tool's side, and its two lead arcs, keep `radius` from every chord of the
// loop. The chords near chord `near` are looked at first: a start that
// fails, fails there.
bool start_clear(const std::vector<ListPoint>& list, size_t near, double x, double y, double nx, double ny,
                 const StartReach& reach) {
  const double r = reach.radius, d = reach.lead, slack = 0.01;
  const double ax = x + (r + d) * nx, ay = y + (r + d) * ny;
  const double ux = ny, uy = -nx;
  // The quarter arcs about the anchor: from beside it onto the tool position
  // and from there on past it.
  std::vector<std::pair<double, double>> spots;
  constexpr int kSteps = 8;
  for (double side : {-1.0, 1.0}) {
    const double bx = side * reach.side_sign * ux, by = side * reach.side_sign * uy;
    for (int k = 0; k <= kSteps; ++k) {
      const double a = M_PI / 2 * k / kSteps;
      spots.emplace_back(ax + d * (std::cos(a) * bx - std::sin(a) * nx), ay + d * (std::cos(a) * by - std::sin(a) * ny));
    }
  }
  const size_t n = list.size();
  const bool open_end = std::hypot(list[n - 1].x - list[0].x, list[n - 1].y - list[0].y) > 1e-9;
  const size_t chords = open_end ? n : n - 1;
  for (size_t o = 0; o <= chords / 2; ++o)
    for (size_t k : {(near + o) % chords, (near + chords - o) % chords}) {
      const ListPoint &a = list[k], &b = list[(k + 1) % n];
      for (const auto& [px, py] : spots)
        if (to_chord(px, py, a, b) < r - slack) return false;
    }
  return true;
}

}  // namespace

bool clear_loop_start(const std::vector<ListPoint>& list, const StartReach& reach, Stretch& s) {
  const size_t n = list.size();
  if (n < 3 || s.a < 1 || size_t(s.a) >= n || !(reach.radius > 0) || !(reach.lead > 0)) return false;
  // The normal of a chord, turned to agree with the listed normals at its
  // ends and then to the tool's side.
  auto chord_normal = [&](size_t k, double& nx, double& ny) {
    const ListPoint &a = list[k], &b = list[k + 1];
    const double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
    if (!(l > 1e-9)) return false;
    nx = -dy / l, ny = dx / l;
    if (nx * (a.i + b.i) + ny * (a.j + b.j) < 0) nx = -nx, ny = -ny;
    const double turn = reach.normal_sign * reach.side_sign;
    nx *= turn, ny *= turn;
    return true;
  };
  auto at = [&](size_t k, double f, double& x, double& y) {
    x = list[k].x + (list[k + 1].x - list[k].x) * f, y = list[k].y + (list[k + 1].y - list[k].y) * f;
  };
  const size_t first = size_t(s.a - 1);
  double x, y, nx, ny;
  // The stored start, with the normal the extraction gives it: the listed
  // one at a line, the chord's inside it.
  at(first, s.fa, x, y);
  if (s.fa == 0) {
    const double l = std::hypot(list[first].i, list[first].j), turn = reach.normal_sign * reach.side_sign;
    if (!(l > 1e-9)) return false;
    nx = list[first].i / l * turn, ny = list[first].j / l * turn;
  } else if (!chord_normal(first, nx, ny)) {
    return false;
  }
  if (start_clear(list, first, x, y, nx, ny, reach)) return false;
  const size_t chords = n - 1;
  for (size_t o = 0; o < chords; ++o) {
    const size_t k = (first + o) % chords;
    if (o == 0 && s.fa >= 0.5) continue;
    if (!chord_normal(k, nx, ny)) continue;
    at(k, 0.5, x, y);
    if (start_clear(list, k, x, y, nx, ny, reach)) {
      s.a = int64_t(k + 1), s.fa = 0.5;
      return true;
    }
  }
  return false;
}

int open_second_pass(const Stretch& s, bool closed, bool whole_contour, bool zone) {
  const bool wraps = s.wraps();
  if (zone || !(closed || wraps || whole_contour)) return 0;
  if (!whole_contour) return wraps ? 2 : 0;
  return s.a > 1 || (s.a == 1 && s.fa > 0) ? 1 : 0;
}

}  // namespace machining
