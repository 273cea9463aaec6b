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
  // Every chord of a pick or a drawing asks: a segment of the usual orders
  // works on the stack, a longer one in a kept scratch.
  constexpr size_t kOnStack = 32;
  double local[4 * kOnStack];
  thread_local std::vector<double> scratch;
  double* base = local;
  if (d + 1 > kOnStack) {
    scratch.resize(4 * (d + 1));
    base = scratch.data();
  }
  double* qx = base;
  double* qy = base + (d + 1);
  double* over_d = base + 2 * (d + 1);
  double* row = base + 3 * (d + 1);
  // The projection is affine: the power-basis coefficients are carried onto
  // the surface first (the constant one as a point, the others as vectors),
  // and the piece is measured there in two axes.
  const State& v = state();
  const auto& m = v.view_matrix;
  for (size_t i = 0; i <= d; ++i) {
    const int k = int(i) + 1;
    const double x = c(slot, k, 1, 1), y = c(slot, k, 1, 2), z = c(slot, k, 1, 3);
    qx[i] = (m[1] * x + m[2] * y + m[3] * z) * v.view_scale_x;
    qy[i] = -(m[9] * x + m[10] * y + m[11] * z) * v.view_scale_y;
    row[i] = 0.0;
  }
  // Power-basis coefficients of the piece over its own 0..1 (a Taylor shift
  // to a, then a scale by h), and from them its Bezier poles. The surface
  // offset moves every pole alike and so leaves the reach as it is.
  for (double* w : {qx, qy}) {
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
  SurfacePoint reach;
  double px = 0, py = 0;
  for (size_t k = 0; k <= d; ++k) {
    for (size_t j = k; j >= 1; --j) row[j] += row[j - 1];
    row[0] = 1.0;
    double x = 0, y = 0;
    for (size_t j = 0; j <= k; ++j) {
      const double w = row[j] * over_d[j];
      x += w * qx[j];
      y += w * qy[j];
    }
    if (k > 0) reach.x += std::fabs(x - px), reach.y += std::fabs(y - py);
    px = x, py = y;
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
