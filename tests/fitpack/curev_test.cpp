#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <limits>

#include "fitpack/fitpack.h"

namespace {

// A cubic Bezier curve in two dimensions on [1, 3], and one spline of two
// pieces, checked against their closed forms.
TEST(Curev, EvaluatesKnownCurvesAndClampsToTheirRange) {
  const std::vector<double> t = {1, 1, 1, 1, 3, 3, 3, 3};
  // x control points then y control points, at c(n*(j-1)+i).
  const std::vector<double> c = {0, 1, 3, 4, 0, 0, 0, 0, 2, -1, 5, 0, 0, 0, 0, 0};
  auto bezier = [&](int j, double u) {
    const double a = (u - 1.0) / 2.0;
    const double b[4] = {std::pow(1 - a, 3), 3 * a * std::pow(1 - a, 2), 3 * a * a * (1 - a), a * a * a};
    double v = 0.0;
    for (int i = 0; i < 4; ++i) v += b[i] * c[j * 8 + i];
    return v;
  };
  const std::vector<double> u = {0.0, 1.0, 1.3, 2.0, 2.999, 3.0, 10.0};
  std::vector<double> x(u.size() * 2, -1.0);
  int ier = -1;
  fitpack::curev(2, t, 8, c, 16, 3, u, 7, x, 14, ier);
  ASSERT_EQ(ier, 0);
  for (size_t i = 0; i < u.size(); ++i) {
    const double clamped = std::clamp(u[i], 1.0, 3.0);
    EXPECT_NEAR(x[i * 2], bezier(0, clamped), 1e-14) << u[i];
    EXPECT_NEAR(x[i * 2 + 1], bezier(1, clamped), 1e-14) << u[i];
  }

  // Linear spline with an interior knot: the broken line through its coefficients.
  const std::vector<double> tl = {0, 0, 2, 5, 5};
  const std::vector<double> cl = {1, 4, -2, 0, 0};
  const std::vector<double> ul = {-1.0, 1.0, 2.0, 3.5, 5.0};
  std::vector<double> xl(5);
  fitpack::curev(1, tl, 5, cl, 5, 1, ul, 5, xl, 5, ier);
  ASSERT_EQ(ier, 0);
  EXPECT_EQ(xl, (std::vector<double>{1.0, 2.5, 4.0, 1.0, -2.0}));
}

TEST(Curev, InvalidInputIsRefused) {
  const std::vector<double> t = {0, 0, 0, 0, 1, 1, 1, 1};
  const std::vector<double> c = {0, 1, 2, 3, 0, 0, 0, 0};
  struct Bad {
    const char* what;
    std::function<int()> call;
  };
  auto run = [&](int idim, const std::vector<double>& tt, int n, const std::vector<double>& cc, int nc, int k,
                 const std::vector<double>& u, int m, int mx, size_t xsize) {
    std::vector<double> x(xsize, 7.0);
    int ier = -1;
    fitpack::curev(idim, tt, n, cc, nc, k, u, m, x, mx, ier);
    EXPECT_TRUE(std::all_of(x.begin(), x.end(), [](double v) { return v == 7.0; }));
    return ier;
  };
  const std::vector<double> u = {0.0, 0.5, 1.0};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Bad> cases = {
      {"m = 0", [&] { return run(1, t, 8, c, 8, 3, u, 0, 3, 3); }},
      {"mx too small", [&] { return run(1, t, 8, c, 8, 3, u, 3, 2, 3); }},
      {"x shorter than mx", [&] { return run(1, t, 8, c, 8, 3, u, 3, 3, 2); }},
      {"nc below n*idim", [&] { return run(2, t, 8, c, 8, 3, u, 3, 6, 6); }},
      {"c shorter than nc", [&] { return run(1, t, 8, std::vector<double>(7), 8, 3, u, 3, 3, 3); }},
      {"t shorter than n", [&] { return run(1, std::vector<double>(7), 8, c, 8, 3, u, 3, 3, 3); }},
      {"u shorter than m", [&] { return run(1, t, 8, c, 8, 3, u, 4, 4, 4); }},
      {"decreasing u", [&] { return run(1, t, 8, c, 8, 3, {0.5, 0.2, 1.0}, 3, 3, 3); }},
      {"NaN u", [&] { return run(1, t, 8, c, 8, 3, {0.5, nan, 1.0}, 3, 3, 3); }},
      {"n below 2k+2", [&] { return run(1, t, 7, c, 8, 3, u, 3, 3, 3); }},
      {"idim 0", [&] { return run(0, t, 8, c, 8, 3, u, 3, 3, 3); }},
      {"decreasing knots", [&] { return run(1, {0, 0, 0, 0.5, 0.2, 1, 1, 1, 1}, 9, std::vector<double>(9), 9, 3, u, 3, 3, 3); }},
  };
  for (const Bad& bad : cases) EXPECT_EQ(bad.call(), 10) << bad.what;
}

// The distances of points from a fitted curve, each foot sought from the
// point's own parameter, against a dense scan of the curve: a quintic
// through a half circle of radius 10, points off it on both sides, one past
// its end (the foot is the end) and one at its centre (every point of the
// circle is as near).
TEST(PointDistances, AgreeWithADenseScanOfTheCurve) {
  constexpr double kPi = 3.14159265358979323846;
  const int m = 40;
  std::vector<double> u(m), x;
  for (int i = 0; i < m; ++i) {
    u[size_t(i)] = 10 * kPi * i / (m - 1);
    x.insert(x.end(), {10 * std::cos(u[size_t(i)] / 10), 10 * std::sin(u[size_t(i)] / 10), 0.0});
  }
  fitpack::CurveFitRequest request;
  request.u = u, request.x = x, request.k = 5, request.s = 0;
  const fitpack::CurveFitResult fit = fitpack::fit_constrained_curve(request);
  ASSERT_NE(fit.ier, 10);
  struct Probe {
    double x, y, z, parameter;
  };
  const Probe probes[] = {{12, 0.3, 0, 0.3}, {0.5, 7, 1, 5 * kPi}, {-10.5, -3, 0, 10 * kPi}, {0, 0, 0, 4},
                          {9.9, 1.5, 0, 1.5}};
  std::vector<double> points, start;
  for (const Probe& p : probes) points.insert(points.end(), {p.x, p.y, p.z}), start.push_back(p.parameter);
  const std::vector<double> d = fitpack::point_distances(fit.curve, points, start);
  ASSERT_EQ(d.size(), std::size(probes));
  std::vector<double> dense(200001);
  for (size_t i = 0; i < dense.size(); ++i) dense[i] = u.back() * double(i) / double(dense.size() - 1);
  const std::vector<double> on = fit.curve.evaluate(dense);
  for (size_t k = 0; k < std::size(probes); ++k) {
    double nearest = INFINITY;
    for (size_t i = 0; i < dense.size(); ++i)
      nearest = std::min(nearest, std::hypot(on[3 * i] - probes[k].x, on[3 * i + 1] - probes[k].y, on[3 * i + 2] - probes[k].z));
    EXPECT_NEAR(d[k], nearest, 1e-6) << k;
  }
  EXPECT_NEAR(d[3], 10.0, 1e-4);
  // Input that names no curve or does not match its points gives nothing.
  EXPECT_TRUE(fitpack::point_distances(fitpack::SplineCurve{}, points, start).empty());
  EXPECT_TRUE(fitpack::point_distances(fit.curve, points, std::vector<double>{0.0}).empty());
}

}  // namespace
