#pragma once
// The one point and vector type of 3-space, with x, y, z at the indexes 1..3
// as the curve tables and records hold them (index 0 is unused and 0), and
// its operations. Each operation computes its components in the order
// x, y, z with the same arithmetic as the formulas it stands for, so results
// written to the working files do not change with the type. Code outside
// namespace geometry reaches the operators with
// `using namespace geometry::vector_operators;`.

#include <algorithm>
#include <array>
#include <cmath>

namespace geometry {

using Vec3 = std::array<double, 4>;

// The vector of a triple with x, y, z at 0..2 (a pole or coefficient row of
// the segment tables), and back.
inline Vec3 vec3_of(const std::array<double, 3>& p) { return {0.0, p[0], p[1], p[2]}; }
inline std::array<double, 3> triple_of(const Vec3& v) { return {v[1], v[2], v[3]}; }

inline namespace vector_operators {
inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {0.0, a[1] + b[1], a[2] + b[2], a[3] + b[3]}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {0.0, a[1] - b[1], a[2] - b[2], a[3] - b[3]}; }
inline Vec3 operator*(double f, const Vec3& a) { return {0.0, f * a[1], f * a[2], f * a[3]}; }
inline Vec3 operator*(const Vec3& a, double f) { return {0.0, a[1] * f, a[2] * f, a[3] * f}; }
}  // namespace vector_operators

inline double dot(const Vec3& a, const Vec3& b) { return a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }
inline double norm(const Vec3& a) { return std::sqrt(dot(a, a)); }
// |a - b|.
inline double point_distance(const Vec3& a, const Vec3& b) { return norm(a - b); }

// a x b, not normalised.
inline Vec3 cross(const Vec3& a, const Vec3& b) {
  return {0.0, a[2] * b[3] - a[3] * b[2], a[3] * b[1] - a[1] * b[3], a[1] * b[2] - a[2] * b[1]};
}

// a / |a|, the length raised to `floor` first; a zero vector with no floor
// gives components that are not finite.
inline Vec3 unit(const Vec3& a, double floor = 0.0) {
  const double l = std::max(norm(a), floor);
  return {0.0, a[1] / l, a[2] / l, a[3] / l};
}

}  // namespace geometry
