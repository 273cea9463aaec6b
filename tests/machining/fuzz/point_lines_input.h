#pragma once
// One fuzzing input through the readers of contour point lines: every line
// in the lettered form of paradib.num (each letter's value, the letters a
// line names, the point a drawing takes) and the whole input as a
// nine-value point list (curv1.1mm, curv1.crd, fiche1mm.dat records). What
// a reader accepts must write back and read again to the same point.
// Aborts on a broken invariant. Shared by the fuzzer and the replay of its
// findings.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/contour_points.h"
#include "geometry/sampling.h"
#include "runtime/errors.h"

namespace point_lines_fuzz {

inline bool same(double a, double b) {
  return a == b || std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

// The writers keep 15 digits, which round a value next to the largest
// double up past it: only values below 1e300 are written back.
constexpr double kWritable = 1e300;

inline bool writable(std::initializer_list<double> values) {
  for (double v : values)
    if (!(std::fabs(v) < kWritable)) return false;
  return true;
}

inline void lettered(const std::string& line) {
  geometry::ContourPoint p;
  uint32_t found = 0;
  bool g07 = false;
  try {
    p = geometry::parse_contour_line(line, &found, &g07);
  } catch (const rt::Error&) {
    return;  // C, S or W beyond a whole number: the reader's own refusal
  }
  const uint32_t letters = geometry::contour_letters(line);
  if (found != letters) std::abort();
  if (g07 != (line.find("G07") != std::string::npos)) std::abort();
  if (letters >> 26) std::abort();
  const bool named = geometry::names_letter(letters, 'X') && geometry::names_letter(letters, 'Y') &&
                     geometry::names_letter(letters, 'Z');
  if (geometry::read_contour_point(line).has_value() != named) std::abort();
  if (!writable({p.x, p.y, p.z, p.i, p.j, p.k, p.r, p.u})) return;
  const auto written = geometry::contour_point_line(p);
  if (!written) return;  // no direction in the plane: no line
  geometry::ContourPoint q;
  try {
    q = geometry::parse_contour_line(*written);
  } catch (const rt::Error&) {
    std::abort();  // a line the writer made must read
  }
  if (!same(p.x, q.x) || !same(p.y, q.y) || !same(p.z, q.z) || !same(p.i, q.i) || !same(p.j, q.j) ||
      !same(p.k, q.k) || !same(p.r, q.r) || !same(p.u, q.u) || std::abs(p.c) != q.c || p.s != q.s || p.w != q.w)
    std::abort();
}

inline void run(std::string_view all) {
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = all.size();
    lettered(std::string(all.substr(at, end - at)));
    at = end + 1;
  }
  std::vector<geometry::ListPoint> list;
  int64_t bad = 0;
  if (!geometry::parse_point_list(all, list, bad)) {
    if (bad < 1 || !list.empty()) std::abort();
    return;
  }
  std::string back;
  std::vector<geometry::ListPoint> kept;
  for (const auto& p : list) {
    if (!writable({p.x, p.y, p.z, p.i, p.j, p.k, p.r, p.u})) continue;
    kept.push_back(p);
    back += geometry::point_line({0, p.x, p.y, p.z}, p.c, p.i, p.j, p.k, p.r, p.u) + "\r\n";
  }
  list = kept;
  std::vector<geometry::ListPoint> again;
  if (!geometry::parse_point_list(back, again, bad) || again.size() != list.size()) std::abort();
  for (size_t k = 0; k < list.size(); ++k) {
    const auto &a = list[k], &b = again[k];
    if (!same(a.x, b.x) || !same(a.y, b.y) || !same(a.z, b.z) || a.c != b.c || !same(a.i, b.i) || !same(a.j, b.j) ||
        !same(a.k, b.k) || !same(a.r, b.r) || !same(a.u, b.u))
      std::abort();
  }
}

}  // namespace point_lines_fuzz
