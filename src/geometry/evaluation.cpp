#include "geometry/evaluation.h"

#include <cmath>

#include "frame/formatting.h"
#include "frame/state.h"
#include "geometry/model.h"
#include "runtime/trap.h"

namespace geometry {

namespace {

void check_orders(int nu, int nv) {
  if (nu > 30 || nv > 30) rt::raise(rt::kSubscriptOutOfRange, "order above 30");
}

// Point, first and second derivative in u of a power-basis table read
// through c(i, j, axis).
template <class C>
void power_basis(double u, double v, int nu, int nv, C&& c, Vec3& p, Vec3& d1, Vec3& d2) {
  std::array<double, 33> pu, pv;  // only the powers computed below are read
  pu[1] = 1.0;
  for (int k = 2; k <= nu + 1; ++k) pu[size_t(k)] = pu[size_t(k - 1)] * u;
  pv[1] = 1.0;
  for (int k = 2; k <= nv + 1; ++k) pv[size_t(k)] = pv[size_t(k - 1)] * v;
  for (int axis = 1; axis <= 3; ++axis) {
    p[size_t(axis)] = d1[size_t(axis)] = d2[size_t(axis)] = 0.0;
    for (int j = 1; j <= nv; ++j) {
      double a = 0.0, b = 0.0, cc = 0.0;
      for (int i = 1; i <= nu; ++i) {
        const double coef = c(i, j, axis);
        a += coef * pu[size_t(i)];
        if (i >= 2) b += (i - 1) * coef * pu[size_t(i - 1)];
        if (i >= 3) cc += (i - 1) * (i - 2) * coef * pu[size_t(i - 2)];
      }
      p[size_t(axis)] += a * pv[size_t(j)];
      d1[size_t(axis)] += b * pv[size_t(j)];
      d2[size_t(axis)] += cc * pv[size_t(j)];
    }
  }
}

void finite(const Vec3& v) {
  for (int k = 1; k <= 3; ++k) rt::finite(v[size_t(k)]);
}

template <class C>
void full_evaluation(rt::Trap& t, double& radius, double u, double v, int nu, int nv, Vec3& point, C&& c,
                     Vec3& direction, double& normal_component, double& speed) {
  frame::State& s = frame::state();
  Model& g = model();
  Vec3 d2{};
  if (!t([&] {
        check_orders(nu, nv);
        power_basis(u, v, nu, nv, c, point, direction, d2);
        finite(point);
      }))
    return;
  const Vec3 d1 = direction;
  t([&] { speed = std::sqrt(d1[1] * d1[1] + d1[2] * d1[2] + d1[3] * d1[3]); });
  t([&] {
    const double wx = d1[2] * d2[3] - d1[3] * d2[2], wy = d1[3] * d2[1] - d1[1] * d2[3],
                 wz = d1[1] * d2[2] - d1[2] * d2[1];
    const double w = std::sqrt(wx * wx + wy * wy + wz * wz);
    radius = w >= 1e-30 ? speed * speed * speed / w : 3e7;
    if (radius > 3e7) radius = 3e7;
  });
  t([&] {
    double len = speed;
    if (len < 1e-50) len = s.real_settings[43];
    for (int k = 1; k <= 3; ++k) g.evaluated_tangent[size_t(k)] = d1[size_t(k)] / len;
  });
  t([&] { s.real_settings[50] = d1[1], s.real_settings[51] = d1[2], s.real_settings[52] = d1[3]; });
  t([&] {
    double h = std::hypot(d1[1], d1[2]);
    if (h < 1e-50) h = s.real_settings[43];
    direction = {0.0, -d1[2] / h, d1[1] / h, 0.0};
    normal_component = d2[1] * direction[1] + d2[2] * direction[2];
  });
}

}  // namespace

double point_distance(const Vec3& a, const Vec3& b) {
  return std::sqrt((a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]) + (a[3] - b[3]) * (a[3] - b[3]));
}

void PTosceb(double u, double v, int nu, int nv, Vec3& point, const CoefficientArray& coefficients, int block,
             double& nx, double& ny, double& nz) {
  rt::Trap t("PTosceb ", /*honours_suppress=*/true);
  frame::State& s = frame::state();
  Vec3 d1{}, d2{};
  if (!t([&] {
        check_orders(nu, nv);
        if (block < 0 || block > coefficients.upper(0) || nu > coefficients.upper(1) || nv > coefficients.upper(2) ||
            coefficients.upper(3) < 3)
          rt::raise(rt::kSubscriptOutOfRange, "block outside the coefficient array");
        // The ranges are checked: read the block directly.
        const double* c = coefficients.data();
        const size_t base = coefficients.offset_unchecked(block, 0, 0, 0);
        const size_t si = size_t(coefficients.upper(2) + 1) * size_t(coefficients.upper(3) + 1);
        const size_t sj = size_t(coefficients.upper(3) + 1);
        power_basis(u, v, nu, nv, [&](int i, int j, int a) { return c[base + size_t(i) * si + size_t(j) * sj + size_t(a)]; },
                    point, d1, d2);
        finite(point);
      }))
    return;
  t([&] { s.real_settings[50] = d1[1], s.real_settings[51] = d1[2], s.real_settings[52] = d1[3]; });
  t([&] {
    double len = std::hypot(d1[1], d1[2]);
    if (len < 1e-50) len = s.real_settings[43];
    nx = -d1[2] / len;
    ny = d1[1] / len;
    nz = 0.0;
    rt::finite(nx);
    rt::finite(ny);
  });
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
  full_evaluation(t, radius, u, v, nu, nv, point,
                  [&](int i, int j, int a) { return coefficients(block, i, j, a); }, direction, normal_component,
                  speed);
}

void pipi_c(const std::string& label, double factor, Array<double, 2>& poles, double cx, double cy, double cz,
            double vx, double vy, double vz, double radius, double start_angle, double end_angle) {
  rt::Trap t("pipi_c ", true);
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

void porcion_cur(double a, double b) {
  rt::Trap t("porcion_cur ");
  Model& g = model();
  const int n = g.point_count;
  if (!t([&] {
        if (n > 30) rt::raise(rt::kSubscriptOutOfRange, "more than 30 poles");
      }))
    return;
  auto bin = [&](int i, int j) { return g.binomial_table.at(size_t(i)).at(size_t(j)); };
  auto pw = [](double x, int e) { return e == 0 ? 1.0 : std::pow(x, e); };
  Array<double, 2> left(30, 3);
  for (int axis = 1; axis <= 3; ++axis)
    for (int i = 1; i <= n; ++i)
      t([&] {
        double sum = 0.0;
        for (int j = 1; j <= i; ++j)
          sum += bin(i, j) * pw(1.0 - b, i - j) * pw(b, j - 1) * g.point_table.at(size_t(j))[size_t(axis)];
        left(i, axis) = sum;
      });
  double s = 0.0;
  t([&] {
    if (b == 0.0) rt::raise(rt::kDivisionByZero);
    s = 1.0 - a / b;
  });
  for (int i = 1; i <= n; ++i)
    for (int axis = 1; axis <= 3; ++axis) t([&] { g.portion_poles(i, axis) = left(i, axis); });
  Array<double, 2> w(30, 3);
  for (int axis = 1; axis <= 3; ++axis)
    for (int i = 1; i <= n; ++i)
      t([&] {
        double sum = 0.0;
        for (int j = 1; j <= i; ++j) sum += bin(i, j) * pw(1.0 - s, i - j) * pw(s, j - 1) * g.portion_poles(n - j + 1, axis);
        w(n - i + 1, axis) = sum;
      });
  for (int i = 1; i <= n; ++i)
    for (int axis = 1; axis <= 3; ++axis) t([&] { g.portion_poles(i, axis) = w(i, axis); });
}

}  // namespace geometry
