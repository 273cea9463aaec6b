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

int open_second_pass(const Stretch& s, bool closed, bool whole_contour, bool zone) {
  const bool wraps = s.wraps();
  if (zone || !(closed || wraps || whole_contour)) return 0;
  if (!whole_contour) return wraps ? 2 : 0;
  return s.a > 1 || (s.a == 1 && s.fa > 0) ? 1 : 0;
}

}  // namespace machining
