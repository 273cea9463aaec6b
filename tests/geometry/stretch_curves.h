#pragma once
// Curves for the stretch smoothing, as power-basis segments of coefficient
// triples: arcs are single cubic pieces through their ends and middle.

#include <array>
#include <cmath>
#include <vector>

namespace stretch_curves {

using Segment = std::vector<std::array<double, 3>>;

// The cubic of four Bezier poles in the power basis.
inline Segment cubic(const std::array<std::array<double, 3>, 4>& p) {
  Segment s(4);
  for (size_t a = 0; a < 3; ++a) {
    s[0][a] = p[0][a];
    s[1][a] = 3 * (p[1][a] - p[0][a]);
    s[2][a] = 3 * (p[0][a] - 2 * p[1][a] + p[2][a]);
    s[3][a] = -p[0][a] + 3 * p[1][a] - 3 * p[2][a] + p[3][a];
  }
  return s;
}

inline Segment line(std::array<double, 3> a, std::array<double, 3> b) {
  return {a, {b[0] - a[0], b[1] - a[1], b[2] - a[2]}};
}

// Arc about (cx, cy) of radius r from angle a0 to a1 (degrees), z rising
// evenly from z0 to z1.
inline Segment arc(double cx, double cy, double r, double a0, double a1, double z0 = 0, double z1 = 0) {
  const double d = std::acos(-1.0) / 180, k = 4.0 / 3.0 * std::tan((a1 - a0) * d / 4);
  const double c0 = std::cos(a0 * d), s0 = std::sin(a0 * d), c1 = std::cos(a1 * d), s1 = std::sin(a1 * d);
  return cubic({{{cx + r * c0, cy + r * s0, z0},
                 {cx + r * (c0 - k * s0), cy + r * (s0 + k * c0), z0 + (z1 - z0) / 3},
                 {cx + r * (c1 + k * s1), cy + r * (s1 - k * c1), z0 + 2 * (z1 - z0) / 3},
                 {cx + r * c1, cy + r * s1, z1}}});
}

// Two bumps of radius 5 with tops at (0, 5) and (20, 5) and a flat dip at
// y = 2.5 between them.
inline std::vector<Segment> two_bumps() {
  const double x = 5 * std::cos(std::acos(-1.0) / 6);
  return {arc(0, 0, 5, 150, 30), line({x, 2.5, 0}, {20 - x, 2.5, 0}), arc(20, 0, 5, 150, 30)};
}

// A corner: the line y = 0 up to the origin, a quarter arc of radius 10,
// and the line x = 10 up to y = 30, lifted to z = lift after the arc.
inline std::vector<Segment> line_arc_line(double lift) {
  return {line({-20, 0, 0}, {0, 0, 0}), arc(0, 10, 10, -90, 0, 0, lift), line({10, 10, lift}, {10, 30, lift})};
}

}  // namespace stretch_curves
