#include "geometry/evaluation.h"

#include <cmath>
#include <vector>

#include "frame/formatting.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/conversions.h"
#include "geometry/model.h"
#include "geometry/sampling.h"
#include "geometry/numerics.h"
#include "geometry/vec3.h"
#include "runtime/trap.h"

namespace geometry {

namespace {

// The first derivative of the last evaluation, where the callers of the
// nearest-point search read the tangent.
void store_derivative(frame::State& s, const Vec3& d1) {
  auto& rs = s.real_settings;
  rs[frame::kLastDerivative] = d1[1], rs[frame::kLastDerivative + 1] = d1[2], rs[frame::kLastDerivative + 2] = d1[3];
}

void check_orders(int nu, int nv) {
  if (nu > 30 || nv > 30) rt::raise(rt::kSubscriptOutOfRange, "order above 30");
}

// Point, first and second derivative in u of a power-basis table read
// through c(i, j, axis); without kSecond, d2 is left as it was. kOrder is nu
// when known while compiling (0 otherwise): the same sums, unrolled.
template <bool kSecond = true, int kOrder = 0, class C>
void power_basis(double u, double v, int nu, int nv, C&& c, Vec3& p, Vec3& d1, Vec3& d2) {
  if constexpr (kOrder != 0) nu = kOrder;
  std::array<double, 33> pu, pv;  // only the powers computed below are read
  pu[1] = 1.0;
  for (int k = 2; k <= nu + 1; ++k) pu[size_t(k)] = pu[size_t(k - 1)] * u;
  pv[1] = 1.0;
  for (int k = 2; k <= nv + 1; ++k) pv[size_t(k)] = pv[size_t(k - 1)] * v;
  for (int axis = 1; axis <= 3; ++axis) {
    p[size_t(axis)] = d1[size_t(axis)] = 0.0;
    if constexpr (kSecond) d2[size_t(axis)] = 0.0;
    for (int j = 1; j <= nv; ++j) {
      double a = 0.0, b = 0.0, cc = 0.0;
      for (int i = 1; i <= nu; ++i) {
        const double coef = c(i, j, axis);
        a += coef * pu[size_t(i)];
        if (i >= 2) b += (i - 1) * coef * pu[size_t(i - 1)];
        if constexpr (kSecond)
          if (i >= 3) cc += (i - 1) * (i - 2) * coef * pu[size_t(i - 2)];
      }
      p[size_t(axis)] += a * pv[size_t(j)];
      d1[size_t(axis)] += b * pv[size_t(j)];
      if constexpr (kSecond) d2[size_t(axis)] += cc * pv[size_t(j)];
    }
  }
}

void finite(const Vec3& v) {
  for (int k = 1; k <= 3; ++k) rt::finite(v[size_t(k)]);
}

// The shared B-spline at u (0..1 over all of it): the point and the first
// and second derivatives with respect to the knot parameter.
void bspline_point(double u, Vec3& p, Vec3& d1, Vec3& d2) {
  const Numerics& n = numerics();
  const int K = n.bspline_last_index, c = n.bspline_order;
  if (K < 0 || c < 1 || int(n.bspline_knots.size()) < K + c + 3 || int(n.bspline_poles.size()) < K + 1)
    rt::raise(rt::kSubscriptOutOfRange, "B-spline buffers smaller than their counts");
  const double t = u * (n.bspline_knots[size_t(K + c)] - n.bspline_knots[0]);
  std::vector<double> N0(size_t(K + c + 7)), N1(N0.size()), N2(N0.size());
  bspline_basis(K, c, t, N0, N1, N2);
  p = d1 = d2 = Vec3{};
  for (int i = 1; i <= K + 1; ++i)
    for (int a = 1; a <= 3; ++a) p[size_t(a)] += N0[size_t(i)] * n.bspline_poles[size_t(i - 1)][size_t(a)];
  for (int i = 1; i <= K + 1; ++i)
    for (int a = 1; a <= 3; ++a)
      d1[size_t(a)] += (n.bspline_poles[size_t(i - 1)][size_t(a)] - p[size_t(a)]) * N1[size_t(i)];
  for (int i = 1; i <= K + 1; ++i)
    for (int a = 1; a <= 3; ++a)
      d2[size_t(a)] += (n.bspline_poles[size_t(i - 1)][size_t(a)] - d1[size_t(a)]) * N2[size_t(i)];
  for (int a = 1; a <= 3; ++a) d2[size_t(a)] -= d1[size_t(a)] + p[size_t(a)];
}

// Coefficient (i, j, axis) of one block straight from the array's memory,
// for orders checked with block_inside.
class RawBlock {
 public:
  RawBlock(const CoefficientArray& a, int block)
      : c_(a.data()),
        base_(a.offset_unchecked(block, 0, 0, 0)),
        si_(size_t(a.upper(2) + 1) * size_t(a.upper(3) + 1)),
        sj_(size_t(a.upper(3) + 1)) {}
  double operator()(int i, int j, int axis) const { return c_[base_ + size_t(i) * si_ + size_t(j) * sj_ + size_t(axis)]; }

 private:
  const double* c_;
  size_t base_, si_, sj_;
};

template <class C>
void full_evaluation(rt::Trap& t, double& radius, double u, double v, int nu, int nv, Vec3& point, C&& c,
                     Vec3& direction, double& normal_component, double& speed) {
  frame::State& s = frame::state();
  Model& g = model();
  Vec3 d2{};
  if (!t([&] {
        if (numerics().bspline_mode == 1) {
          bspline_point(u, point, direction, d2);
        } else {
          check_orders(nu, nv);
          power_basis(u, v, nu, nv, c, point, direction, d2);
        }
        finite(point);
      }))
    return;
  const Vec3 d1 = direction;
  t([&] { speed = norm(d1); });
  t([&] {
    const double w = norm(cross(d1, d2));
    radius = w >= 1e-30 ? speed * speed * speed / w : 3e7;
    if (radius > 3e7) radius = 3e7;
  });
  t([&] {
    double len = speed;
    if (len < 1e-50) len = s.real_settings[frame::kVanishingLength];
    for (int k = 1; k <= 3; ++k) g.evaluated_tangent[size_t(k)] = d1[size_t(k)] / len;
  });
  t([&] { store_derivative(s, d1); });
  t([&] {
    double h = std::hypot(d1[1], d1[2]);
    if (h < 1e-50) h = s.real_settings[frame::kVanishingLength];
    direction = {0.0, -d1[2] / h, d1[1] / h, 0.0};
    normal_component = d2[1] * direction[1] + d2[2] * direction[2];
  });
}

}  // namespace

Vec3 last_derivative() {
  const auto& rs = frame::state().real_settings;
  return {0.0, rs[frame::kLastDerivative], rs[frame::kLastDerivative + 1], rs[frame::kLastDerivative + 2]};
}

void set_last_derivative(const Vec3& d1) { store_derivative(frame::state(), d1); }

void PTosceb(double u, double v, int nu, int nv, Vec3& point, const CoefficientArray& coefficients, int block,
             double& nx, double& ny, double& nz) {
  rt::Trap t("PTosceb ", /*honours_suppress=*/true);
  frame::State& s = frame::state();
  Vec3 d1{}, d2{};
  if (!t([&] {
        check_orders(nu, nv);
        if (!block_inside(coefficients, block, nu, nv))
          rt::raise(rt::kSubscriptOutOfRange, "block outside the coefficient array");
        // The ranges are checked: read the block directly.
        power_basis(u, v, nu, nv, RawBlock(coefficients, block), point, d1, d2);
        finite(point);
      }))
    return;
  t([&] { store_derivative(s, d1); });
  t([&] {
    double len = std::hypot(d1[1], d1[2]);
    if (len < 1e-50) len = s.real_settings[frame::kVanishingLength];
    nx = -d1[2] / len;
    ny = d1[1] / len;
    nz = 0.0;
    rt::finite(nx);
    rt::finite(ny);
  });
}

void bspline_basis(int K, int c, double t, std::vector<double>& N0, std::vector<double>& N1,
                   std::vector<double>& N2) {
  const std::vector<int>& x = numerics().bspline_knots;
  const int npts = K + 1, n = npts + c;
  if (K < 0 || c < 1 || int(x.size()) < n + 2 || int(N0.size()) < n + 1 || int(N1.size()) < n + 1 ||
      int(N2.size()) < n + 1) {
    rt::Trap trap(frame::text(357));
    trap([] { rt::raise(rt::kSubscriptOutOfRange, "B-spline arrays smaller than their counts"); });
    return;
  }
  auto X = [&](int i) { return double(x[size_t(i)]); };
  // Half-open spans everywhere: a parameter on an inner knot (1.0 among
  // them) lies in exactly one span. At the last knot the span before it is
  // taken, derivatives included, so the end of the curve has its real
  // tangent and curvature.
  for (int i = 1; i <= n; ++i) {
    const bool in = X(i) <= t && t < X(i + 1);
    N0[size_t(i)] = N1[size_t(i)] = N2[size_t(i)] = in ? 1.0 : 0.0;
  }
  if (t == X(n)) N0[size_t(npts)] = N1[size_t(npts)] = N2[size_t(npts)] = 1.0;
  auto term = [](double num, double value, double d) { return value == 0.0 || d == 0.0 ? 0.0 : num * value / d; };
  for (int k = 2; k <= c; ++k) {
    for (int i = 1; i <= n - k; ++i) {
      const double d1 = X(i + k - 1) - X(i), d2 = X(i + k) - X(i + 1);
      const double a0 = N0[size_t(i)], b0 = N0[size_t(i + 1)];
      const double a1 = N1[size_t(i)], b1 = N1[size_t(i + 1)];
      const double a2 = N2[size_t(i)], b2 = N2[size_t(i + 1)];
      N0[size_t(i)] = term(t - X(i), a0, d1) + term(X(i + k) - t, b0, d2);
      N1[size_t(i)] = term(1.0, a0, d1) - term(1.0, b0, d2) + term(t - X(i), a1, d1) + term(X(i + k) - t, b1, d2);
      N2[size_t(i)] =
          term(2.0, a1, d1) - term(2.0, b1, d2) + term(t - X(i), a2, d1) + term(X(i + k) - t, b2, d2);
    }
  }
}

void PTosce(double& radius, double u, double v, int nu, int nv, Vec3& point, const Array<double, 3>& coefficients,
            Vec3& direction, double& normal_component, double& speed) {
  rt::Trap t("PTosce ", true);
  full_evaluation(t, radius, u, v, nu, nv, point, [&](int i, int j, int a) { return coefficients(i, j, a); },
                  direction, normal_component, speed);
}

void PTosce_icoef(double& radius, double u, double v, int nu, int nv, Vec3& point,
                  const CoefficientArray& coefficients, int block, Vec3& direction, double& normal_component,
                  double& speed) {
  rt::Trap t("PTosce_icoef ", true);
  // Every coefficient the orders reach lies inside the array: they are read
  // straight from its memory (each end of a million imported curves is
  // evaluated); otherwise through the checked access, which raises where
  // the first one falls outside.
  if (block_inside(coefficients, block, nu, nv)) {
    full_evaluation(t, radius, u, v, nu, nv, point, RawBlock(coefficients, block), direction, normal_component,
                    speed);
    return;
  }
  full_evaluation(t, radius, u, v, nu, nv, point,
                  [&](int i, int j, int a) { return coefficients(block, i, j, a); }, direction, normal_component,
                  speed);
}

namespace {

// The point and the XY normal of segment_point_and_normal, N the order when
// known while compiling (0 otherwise); `d1` takes the first derivative.
template <int N>
bool segment_point_and_derivative(double u, int nu, const double* c, Vec3& point, Vec3& normal, Vec3& d1) {
  if constexpr (N != 0) nu = N;
  // Only the point and the tangent are asked for: no second derivative.
  Vec3 d2{};
  d1 = Vec3{};
  power_basis<false, N>(u, 0.0, nu, 1, [c, nu](int i, int, int axis) { return c[size_t((axis - 1) * nu + i - 1)]; },
                        point, d1, d2);
  for (int k = 1; k <= 3; ++k)
    if (!std::isfinite(point[size_t(k)])) return false;
  const double h = std::hypot(d1[1], d1[2]);
  if (!(h >= 1e-50)) return false;
  normal = {0.0, -d1[2] / h, d1[1] / h, 0.0};
  return true;
}

bool any_segment_point_and_normal(double u, int nu, const double* c, Vec3& point, Vec3& normal) {
  Vec3 d1;
  // A million straight or cubic segments are the usual imports.
  switch (nu) {
    case 2: return segment_point_and_derivative<2>(u, nu, c, point, normal, d1);
    case 4: return segment_point_and_derivative<4>(u, nu, c, point, normal, d1);
    default: return segment_point_and_derivative<0>(u, nu, c, point, normal, d1);
  }
}

}  // namespace

bool segment_point_and_normal(double u, int nu, const double* c, Vec3& point, Vec3& normal) {
  if (numerics().bspline_mode == 1 || nu < 1 || nu > 30) return false;
  return any_segment_point_and_normal(u, nu, c, point, normal);
}

bool segment_ends_and_normals(double ua, double ub, int nu, const double* c, Vec3& pa, Vec3& na, Vec3& pb,
                              Vec3& nb) {
  if (numerics().bspline_mode == 1 || nu < 1 || nu > 30) return false;
  if (nu != 2) return any_segment_point_and_normal(ua, nu, c, pa, na) && any_segment_point_and_normal(ub, nu, c, pb, nb);
  // A straight segment: the sums power_basis makes for it, written out (a
  // million of them are the usual import). Its derivative is its second
  // coefficient wherever it is taken (the powers it is multiplied by are
  // the leading 1s): the normal at one end is the normal at the other, to
  // the last bit. Each 0.0 + stands where the sums start from zero: it turns
  // a -0.0 into 0.0 as they do.
  // The length of the XY tangent comes first: nothing is then held across
  // the call.
  const double *x = c, *y = c + 2, *z = c + 4;
  const double dx = 0.0 + x[1], dy = 0.0 + y[1];
  const double h = std::hypot(dx, dy);
  const double ax = 0.0 + ((0.0 + x[0]) + x[1] * ua), ay = 0.0 + ((0.0 + y[0]) + y[1] * ua),
               az = 0.0 + ((0.0 + z[0]) + z[1] * ua);
  if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(az)) return false;
  if (!(h >= 1e-50)) return false;
  const double bx = 0.0 + ((0.0 + x[0]) + x[1] * ub), by = 0.0 + ((0.0 + y[0]) + y[1] * ub),
               bz = 0.0 + ((0.0 + z[0]) + z[1] * ub);
  if (!std::isfinite(bx) || !std::isfinite(by) || !std::isfinite(bz)) return false;
  pa[1] = ax, pa[2] = ay, pa[3] = az;
  pb[1] = bx, pb[2] = by, pb[3] = bz;
  na = nb = {0.0, -dy / h, dx / h, 0.0};
  return true;
}

namespace {
void arc_piece_check(const char* name, const std::string& label, double factor, Array<double, 2>& poles, double cx,
                     double cy, double cz, double vx, double vy, double vz, double radius, double start_angle,
                     double end_angle) {
  rt::Trap t(name, true);
  const std::array<double, 4> corner{0.0, vx, vy, vz}, centre{0.0, cx, cy, cz};
  for (int axis = 1; axis <= 3; ++axis) {
    t([&] {
      poles(2, axis) = poles(1, axis) + factor * (corner[size_t(axis)] - poles(1, axis));
      poles(3, axis) = poles(4, axis) + factor * (corner[size_t(axis)] - poles(4, axis));
    });
  }
  double worst = 0.0;
  double u = -0.01;
  for (int k = 1; k <= 101; ++k) {
    t([&] {
      u += 0.01;
      const double w = 1.0 - u;
      double d2 = 0.0;
      for (int axis = 1; axis <= 3; ++axis) {
        const double b = w * w * w * poles(1, axis) + 3 * u * w * w * poles(2, axis) + 3 * u * u * w * poles(3, axis) +
                         u * u * u * poles(4, axis);
        d2 += (b - centre[size_t(axis)]) * (b - centre[size_t(axis)]);
      }
      const double dev = std::fabs(std::sqrt(d2) - radius);
      if (dev > worst) worst = dev;
    });
  }
  if (worst > 0.05) {
    t([&] {
      frame::state().message_text = label + frame::formato(start_angle, " ####0.0## ") +
                                  frame::formato(end_angle, "   ####0.0##  ") +
                                  frame::formato(radius, "  ##########0.0##  ") + frame::formato(worst, "  ####0.0#### ");
    });
  }
}

}  // namespace

void pipi_c(const std::string& label, double factor, Array<double, 2>& poles, double cx, double cy, double cz,
            double vx, double vy, double vz, double radius, double start_angle, double end_angle) {
  arc_piece_check("pipi_c ", label, factor, poles, cx, cy, cz, vx, vy, vz, radius, start_angle, end_angle);
}

void piPI(const std::string& label, double factor, Array<double, 2>& poles, double cx, double cy, double cz,
          double vx, double vy, double vz, double radius, double start_angle, double end_angle) {
  arc_piece_check("piPI ", label, factor, poles, cx, cy, cz, vx, vy, vz, radius, start_angle, end_angle);
}

void porcion_cur(double a, double b, int draw) {
  rt::Trap t("porcion_cur ");
  Model& g = model();
  const int n = g.point_count;
  if (!t([&] {
        if (n > 30) rt::raise(rt::kSubscriptOutOfRange, "more than 30 poles");
        rt::finite(a);
        rt::finite(b);
      }))
    return;
  if (n < 1) return;
  std::vector<Vec3> poles(size_t(n + 1)), portion;
  for (int i = 1; i <= n; ++i) poles[size_t(i)] = g.point_table.at(size_t(i));
  t([&] {
    bezier_portion(n, poles, a, b, portion);
    for (int i = 1; i <= n; ++i)
      for (int axis = 1; axis <= 3; ++axis) g.portion_poles(i, axis) = portion[size_t(i)][size_t(axis)];
  });
  if (draw != 1 || portion.empty()) return;
  // The control polygon with a circle at each pole, then the portion.
  std::vector<Vec3> polygon(portion.begin() + 1, portion.end());
  t([&] { draw_world_polyline(polygon, 3, 5.0); });
  PoleArray pp(100, 1, 3), coefficients(100, 1, 3);
  for (int i = 1; i <= n; ++i)
    for (int axis = 1; axis <= 3; ++axis) pp(i, 1, axis) = portion[size_t(i)][size_t(axis)];
  t([&] { polos_a_coef(n, pp, coefficients); });
  std::vector<Vec3> curve;
  double u = -0.01;
  for (int k = 1; k <= 101; ++k) {
    u += 0.01;
    Vec3 p{}, dir{};
    double speed = 0.0;
    PTosce(g.contour_point_r, u, 0.0, n, 1, p, coefficients, dir, g.contour_point_u_signed, speed);
    curve.push_back(p);
  }
  t([&] { draw_world_polyline(curve, 4, 0.0); });
}

}  // namespace geometry
