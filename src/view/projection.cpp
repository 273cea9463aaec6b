#include "view/projection.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/transforms.h"
#include "runtime/trap.h"
#include "view/state.h"

namespace view {

namespace {

// Sines and cosines this small are exact zeros, so that right angles built
// with the eight-decimal pi come out exact.
double snap(double v) { return std::fabs(v) < 1e-7 ? 0.0 : v; }

}  // namespace

void calcwmat() {
  rt::Trap t("calcwmat ");
  auto& s = state();
  double ca = 0, sa = 0, cb = 0, sb = 0;
  t([&] {
    ca = snap(std::cos(s.view_angle_a));
    sa = snap(std::sin(s.view_angle_a));
  });
  s.rotation_axis = 1;
  t([&] {
    cb = snap(std::cos(s.view_angle_b));
    sb = snap(std::sin(s.view_angle_b));
  });
  s.rotation_axis = 2;
  t([&] {
    auto& m = s.view_matrix;
    m[1] = ca, m[2] = -sa, m[3] = 0, m[4] = 0;
    m[5] = cb * sa, m[6] = cb * ca, m[7] = -sb, m[8] = 0;
    m[9] = sb * sa, m[10] = sb * ca, m[11] = cb, m[12] = 0;
  });
}

void calcwmat_b(int axis, double angle) {
  rt::Trap t("calcwmat_b ");
  double c = 1, s = 0;
  t([&] {
    const double w = 2 * kPi / 360 * angle;
    c = snap(std::cos(w));
    s = snap(std::sin(w));
  });
  TransformMatrix r{};
  t([&] {
    switch (axis) {
      case 1: r = {0, 1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0}; break;
      case 2: r = {0, c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0}; break;
      case 3: r = {0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0}; break;
      default: rt::raise(rt::kSubscriptOutOfRange, "view axis");
    }
  });
  TransformMatrix turned{};
  const TransformMatrix old = state().view_matrix;
  produmat(old, r, turned);
  t([&] {
    for (size_t k = 1; k <= 12; ++k) state().view_matrix[k] = turned[k];
  });
}

std::array<double, 4> apply(const TransformMatrix& m, double x, double y, double z) {
  return {0.0, m[1] * x + m[2] * y + m[3] * z + m[4], m[5] * x + m[6] * y + m[7] * z + m[8],
          m[9] * x + m[10] * y + m[11] * z + m[12]};
}

SurfacePoint project_through(const TransformMatrix& m, double x, double y, double z) {
  const auto& s = state();
  const double xv = m[1] * x + m[2] * y + m[3] * z + m[4];
  const double zv = m[9] * x + m[10] * y + m[11] * z + m[12];
  return {(xv - s.view_origin_x) * s.view_scale_x + s.view_screen_centre_x,
          -(zv - s.view_origin_y) * s.view_scale_y + s.view_screen_centre_y};
}

void widen_drawn_extents(const SurfacePoint& s) {
  auto& e = geometry::model().drawn_extents;
  if (s.x < e[0]) e[0] = s.x;
  if (s.y < e[2]) e[2] = s.y;
  if (s.x > e[1]) e[1] = s.x;
  if (s.y > e[3]) e[3] = s.y;
}

SurfacePoint project(double x, double y, double z) { return project_through(state().view_matrix, x, y, z); }

SurfacePoint segment_reach(const geometry::CoefficientArray& c, int slot, int nu, double a, double b) {
  const size_t d = size_t(std::max(nu, 1) - 1);
  const double h = b - a;
  // Every chord of a pick or a drawing asks: the scratch is kept.
  thread_local std::vector<double> scratch;
  scratch.assign(5 * (d + 1), 0.0);
  double* q[4] = {nullptr, &scratch[0], &scratch[d + 1], &scratch[2 * (d + 1)]};
  double* over_d = &scratch[3 * (d + 1)];
  double* row = &scratch[4 * (d + 1)];
  // Power-basis coefficients of the piece over its own 0..1 (a Taylor shift
  // to a, then a scale by h), and from them its Bezier poles.
  for (int axis = 1; axis <= 3; ++axis) {
    double* w = q[axis];
    for (size_t i = 0; i <= d; ++i) w[i] = c(slot, int(i) + 1, 1, axis);
    for (size_t k = 0; k < d; ++k)
      for (size_t i = d; i-- > k;) w[i] += a * w[i + 1];
    double scale = 1.0;
    for (size_t i = 0; i <= d; ++i, scale *= h) w[i] *= scale;
  }
  // Pole k is the sum over j <= k of C(k, j) / C(d, j) times q_j; row holds
  // C(k, j) for the current k.
  double cdj = 1.0;
  for (size_t j = 0; j <= d; ++j) {
    over_d[j] = 1.0 / cdj;
    cdj = cdj * double(d - j) / double(j + 1);
  }
  SurfacePoint reach, previous;
  for (size_t k = 0; k <= d; ++k) {
    for (size_t j = k; j >= 1; --j) row[j] += row[j - 1];
    row[0] = 1.0;
    double p[4] = {};
    for (int axis = 1; axis <= 3; ++axis)
      for (size_t j = 0; j <= k; ++j) p[axis] += row[j] * over_d[j] * q[axis][j];
    const SurfacePoint s = project(p[1], p[2], p[3]);
    if (k > 0) reach.x += std::fabs(s.x - previous.x), reach.y += std::fabs(s.y - previous.y);
    previous = s;
  }
  return reach;
}

std::array<double, 4> unproject(double sx, double sy, double depth) {
  const auto& s = state();
  const double xv = s.view_origin_x + (sx - s.view_screen_centre_x) / s.view_scale_x;
  const double zv = s.view_origin_y - (sy - s.view_screen_centre_y) / s.view_scale_y;
  TransformMatrix inv{};
  geometry::matrizinversa(s.view_matrix, inv);
  return apply(inv, xv, depth, zv);
}

}  // namespace view
