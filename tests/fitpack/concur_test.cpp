#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <limits>
#include <string>

#include "fit_support.h"

using fitpack_test::ConcurCall;
using fitpack_test::chord_parameters;
using fitpack_test::noisy_curve;
using fitpack_test::scale_of;

namespace {

// Start and end constraints taken from the data: the end points, the chord
// direction as first derivative and zero as second derivative.
std::vector<double> end_constraints(const std::vector<double>& x, const std::vector<double>& u, int count,
                                    bool at_start) {
  const int idim = 3;
  const size_t m = u.size();
  const size_t a = at_start ? 0 : m - 1;
  const size_t b = at_start ? 1 : m - 2;
  std::vector<double> out;
  for (int l = 0; l < count; ++l)
    for (int j = 0; j < idim; ++j) {
      if (l == 0) out.push_back(x[a * idim + j]);
      if (l == 1) out.push_back(1.2 * (x[b * idim + j] - x[a * idim + j]) / (u[b] - u[a]));
      if (l == 2) out.push_back(0.0);
    }
  return out;
}

struct FitCase {
  const char* name;
  int k, ib, ie, m;
  double s;          // in units of the expected noise sum m*idim*sigma^2
  int nest;          // 0: room for interpolation
  int expected_ier;  // 99: any result but 10
};

constexpr double kSigma = 0.05;

class ConcurFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(ConcurFit, MeetsConstraintsAndSmoothingCondition) {
  const FitCase& fc = GetParam();
  const std::vector<double> x = noisy_curve(fc.m, kSigma, 7);
  const std::vector<double> u = chord_parameters(x, 3);
  const double s = fc.s * fc.m * 3 * kSigma * kSigma;
  ConcurCall call(3, u, x, fc.k, s, fc.nest);
  call.constrain(fc.ib, end_constraints(x, u, fc.ib, true), fc.ie, end_constraints(x, u, fc.ie, false));
  call.run();
  const double scale = scale_of(x);
  if (fc.expected_ier != 99) {
    EXPECT_EQ(call.ier, fc.expected_ier);
  }
  ASSERT_NE(call.ier, 10);
  ASSERT_GE(call.n, 2 * fc.k + 2);
  ASSERT_LE(call.n, call.nest);

  // fp is what the returned curve really leaves.
  EXPECT_NEAR(call.fp, call.residual(), 1e-9 * call.fp + 1e-20 * scale * scale);
  if (call.ier == 0) {
    EXPECT_LE(std::abs(call.fp - s), 0.001 * s);
  }
  if (call.ier == 1) {
    EXPECT_GT(call.fp, s);
  }
  if (fc.s == 0.0) {
    const std::vector<double> fit = call.at(u);
    for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(fit[i], x[i], 1e-9 * scale) << "coordinate " << i;
  }
  // End points exactly, end derivatives as imposed.
  for (int l = 0; l < fc.ib; ++l) {
    const std::vector<double> d = call.end_derivative(l, true);
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(d[j], call.db[l * 3 + j], (l == 0 ? 1e-12 : 1e-8) * scale) << "start derivative " << l;
  }
  for (int l = 0; l < fc.ie; ++l) {
    const std::vector<double> d = call.end_derivative(l, false);
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(d[j], call.de[l * 3 + j], (l == 0 ? 1e-12 : 1e-8) * scale) << "end derivative " << l;
  }
  // xx is the data minus the polynomial of cp, which meets the constraints.
  const std::vector<double> poly = call.polynomial_at(u);
  for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(call.xx[i], x[i] - poly[i], 1e-12 * scale);
  for (int j = 0; j < 3 && fc.ib > 0; ++j) EXPECT_NEAR(poly[j], call.db[j], 1e-12 * scale);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConcurFit,
    ::testing::Values(FitCase{"cubic_free_interpolates", 3, 0, 0, 30, 0.0, 0, -1},
                      FitCase{"cubic_ends_interpolates", 3, 1, 1, 30, 0.0, 0, -1},
                      FitCase{"cubic_tangents_interpolates", 3, 2, 2, 30, 0.0, 0, -1},
                      FitCase{"quintic_curvature_interpolates", 5, 3, 3, 30, 0.0, 0, -1},
                      FitCase{"quintic_mixed_interpolates", 5, 1, 2, 12, 0.0, 0, -1},
                      FitCase{"linear_ends_interpolates", 1, 1, 1, 20, 0.0, 0, -1},
                      FitCase{"cubic_ends_smooth", 3, 1, 1, 60, 1.0, 0, 0},
                      FitCase{"cubic_start_tangent_smooth", 3, 2, 1, 60, 1.0, 0, 0},
                      FitCase{"quintic_tangents_smooth", 5, 2, 2, 200, 1.0, 0, 0},
                      FitCase{"quintic_curvature_smooth", 5, 3, 3, 200, 0.5, 0, 0},
                      FitCase{"quintic_tight", 5, 1, 2, 200, 0.2, 0, 0},
                      FitCase{"linear_smooth", 1, 1, 1, 60, 1.0, 0, 0},
                      FitCase{"cubic_free_smooth", 3, 0, 0, 80, 1.0, 0, 0},
                      FitCase{"cubic_tangents_polynomial", 3, 2, 2, 60, 1e9, 0, -2},
                      FitCase{"quintic_tangents_polynomial", 5, 2, 2, 60, 1e9, 0, -2},
                      FitCase{"nest_too_small", 5, 2, 2, 60, 0.01, 12, 1},
                      // As curve creation calls it: four to six points, nest = 2m.
                      FitCase{"four_points", 3, 2, 2, 4, 0.1, 8, 99},
                      FitCase{"five_points_doubled_nest", 3, 2, 2, 5, 0.01, 20, 99},
                      FitCase{"six_points", 5, 1, 1, 6, 0.1, 12, 99},
                      FitCase{"six_points_doubled_nest", 5, 2, 2, 6, 0.01, 24, 99}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

// A curve that is itself a polynomial of degree <= k comes back unchanged,
// whatever s, and the constraints taken from it are met on the way.
TEST(ConcurPolynomial, ReproducesPolynomialCurves) {
  struct Case {
    int k, degree, ib, ie;
    double s;
  };
  for (const Case& pc : {Case{1, 1, 1, 1, 0.0}, Case{1, 1, 0, 0, 1.0}, Case{3, 3, 2, 2, 0.0}, Case{3, 2, 1, 2, 1e-3},
                         Case{3, 3, 0, 0, 1e3}, Case{5, 5, 3, 3, 0.0}, Case{5, 4, 2, 1, 1e-3}, Case{5, 5, 2, 2, 10.0}}) {
    SCOPED_TRACE("k=" + std::to_string(pc.k) + " degree=" + std::to_string(pc.degree) + " s=" + std::to_string(pc.s));
    // Coordinate j is sum_r a[j][r] u^r; uneven parameters on [0.5, 7].
    const double a[3][6] = {{1, -2, 0.5, 0.3, -0.02, 0.004}, {-3, 1, -0.7, 0.1, 0.05, -0.003}, {2, 0.5, 0.2, -0.15, 0.01, 0.002}};
    auto value = [&](int j, double t, int order) {
      double v = 0.0;
      for (int r = order; r <= pc.degree; ++r) {
        double f = a[j][r];
        for (int q = 0; q < order; ++q) f *= r - q;
        v += f * std::pow(t, r - order);
      }
      return v;
    };
    const int m = 25;
    std::vector<double> u(m), x;
    for (int i = 0; i < m; ++i) u[i] = 0.5 + 6.5 * std::pow(static_cast<double>(i) / (m - 1), 1.4);
    for (double t : u)
      for (int j = 0; j < 3; ++j) x.push_back(value(j, t, 0));
    std::vector<double> db, de;
    for (int l = 0; l < pc.ib; ++l)
      for (int j = 0; j < 3; ++j) db.push_back(value(j, u.front(), l));
    for (int l = 0; l < pc.ie; ++l)
      for (int j = 0; j < 3; ++j) de.push_back(value(j, u.back(), l));
    ConcurCall call(3, u, x, pc.k, pc.s);
    call.constrain(pc.ib, db, pc.ie, de);
    call.run();
    EXPECT_EQ(call.ier, pc.s == 0.0 ? -1 : -2);
    std::vector<double> along(101);
    for (int i = 0; i <= 100; ++i) along[i] = 0.5 + 6.5 * i / 100.0;
    const std::vector<double> fit = call.at(along);
    ASSERT_EQ(fit.size(), along.size() * 3);
    for (size_t i = 0; i < along.size(); ++i)
      for (int j = 0; j < 3; ++j) ASSERT_NEAR(fit[i * 3 + j], value(j, along[i], 0), 1e-9 * 10.0) << along[i];
  }
}

// With a huge s the result is the least-squares polynomial among those that
// meet the constraints: its residuals are orthogonal to every free Bernstein
// polynomial.
TEST(ConcurPolynomial, LargeSmoothingGivesConstrainedLeastSquaresPolynomial) {
  const std::vector<double> x = noisy_curve(80, 0.5, 3);
  const std::vector<double> u = chord_parameters(x, 3);
  for (int k : {3, 5}) {
    ConcurCall call(3, u, x, k, 1e12);
    const int ends = (k + 1) / 2 - 1;
    call.constrain(ends, end_constraints(x, u, ends, true), ends, end_constraints(x, u, ends, false));
    call.run();
    ASSERT_EQ(call.ier, -2);
    EXPECT_EQ(call.n, 2 * k + 2);
    EXPECT_NEAR(call.fp, call.residual(), 1e-9 * call.fp);
    const std::vector<double> fit = call.at(u);
    std::vector<double> knots(2 * k + 2, u.front());
    std::fill(knots.begin() + k + 1, knots.end(), u.back());
    for (int b = ends; b <= k - ends; ++b) {
      std::vector<double> unit(2 * k + 2, 0.0), basis(u.size());
      unit[b] = 1.0;
      int e = -1;
      fitpack::curev(1, knots, 2 * k + 2, unit, 2 * k + 2, k, u, static_cast<int>(u.size()), basis,
                     static_cast<int>(u.size()), e);
      ASSERT_EQ(e, 0);
      for (int j = 0; j < 3; ++j) {
        double dot = 0.0, norm = 0.0;
        for (size_t i = 0; i < u.size(); ++i) {
          dot += (x[i * 3 + j] - fit[i * 3 + j]) * basis[i];
          norm += std::abs(x[i * 3 + j] - fit[i * 3 + j]) * basis[i];
        }
        EXPECT_LE(std::abs(dot), 1e-9 * norm) << "k=" << k << " basis " << b << " coordinate " << j;
      }
    }
  }
}

// A wave (amplitude 50, period 500) sampled about every 90 along its length,
// three points put in by hand, fitted as a quintic with both end tangents held
// and s small. A knot at the second point once left the first free B-splines
// without data of their own: the curve looped between the first two points,
// its control points over a thousand units off the wave.
TEST(ConcurConditioning, HeldEndTangentsKeepTheQuinticAlongTheWave) {
  const float xy[][2] = {
      {0.0f, 0.0f}, {81.4266357421875f, 38.62135314941406f}, {170.62249755859375f, 40.85462188720703f},
      {251.23744201660156f, 0.5221152305603027f}, {331.72998046875f, -40.33021545410156f},
      {400.0f, -47.553001403808594f}, {420.16400146484375f, -42.037086486816406f},
      {500.00006103515625f, -7.78076282585971e-05f}, {579.8359985351562f, 42.03700256347656f},
      {668.27001953125f, 40.330223083496094f}, {748.7626953125f, -0.5219374895095825f},
      {829.3775024414062f, -40.85464859008789f}, {918.5733642578125f, -38.62136459350586f},
      {1000.0f, -1.5744350267965501e-12f}, {1009.5880126953125f, 5.879000186920166f},
      {1081.4266357421875f, 38.62135314941406f}, {1170.62255859375f, 40.85462188720703f},
      {1251.2374267578125f, 0.5221152305603027f}, {1331.72998046875f, -40.33021545410156f},
      {1420.1640625f, -42.037086486816406f}, {1500.0f, -7.78076282585971e-05f},
      {1501.3199462890625f, 0.8130000233650208f}, {1579.8360595703125f, 42.03700256347656f},
      {1668.27001953125f, 40.330223083496094f}, {1748.7626953125f, -0.5219374895095825f},
      {1829.37744140625f, -40.85464859008789f}, {1918.5733642578125f, -38.62136459350586f},
      {2000.0f, 2.1316282072803006e-14f}};
  std::vector<double> x;
  for (const auto& p : xy) x.insert(x.end(), {double(p[0]), double(p[1]), 0.0});
  const std::vector<double> u = chord_parameters(x, 3);
  const double tx = 0.84673302020854, ty = 0.5320180377473344;  // the wave's unit tangent at both ends
  ConcurCall call(3, u, x, 5, 0.05);
  call.constrain(2, {0.0, 0.0, 0.0, tx, ty, 0.0}, 2, {2000.0, 0.0, 0.0, tx, ty, 0.0});
  call.run();
  ASSERT_EQ(call.ier, 0);
  // Every control point within one amplitude of the points' box.
  for (int i = 0; i < call.n - call.k - 1; ++i) {
    EXPECT_GE(call.c[i], -50.0) << "control point " << i;
    EXPECT_LE(call.c[i], 2050.0) << "control point " << i;
    EXPECT_GE(call.c[call.n + i], -47.6 - 50.0) << "control point " << i;
    EXPECT_LE(call.c[call.n + i], 42.1 + 50.0) << "control point " << i;
  }
  // The wave runs forward in x: the curve never turns back.
  std::vector<double> at(2001);
  for (size_t i = 0; i < at.size(); ++i) at[i] = u.back() * double(i) / double(at.size() - 1);
  const std::vector<double> curve = call.at(at);
  ASSERT_EQ(curve.size(), 3 * at.size());
  for (size_t i = 1; i < at.size(); ++i) ASSERT_GE(curve[3 * i], curve[3 * (i - 1)]) << "at u = " << at[i];
}

// iopt = 1 goes on from the knots of the previous call; iopt = -1 fits on
// the caller's knots and gives back the least-squares spline of them.
TEST(ConcurModes, ContinuationAndGivenKnots) {
  const std::vector<double> x = noisy_curve(150, kSigma, 11);
  const std::vector<double> u = chord_parameters(x, 3);
  const double base = 150 * 3 * kSigma * kSigma;
  ConcurCall call(3, u, x, 5, 3.0 * base);
  call.constrain(2, end_constraints(x, u, 2, true), 2, end_constraints(x, u, 2, false));
  call.run();
  ASSERT_EQ(call.ier, 0);
  const int first_n = call.n;

  call.iopt = 1;
  call.s = base;
  call.run();
  ASSERT_EQ(call.ier, 0);
  EXPECT_LE(std::abs(call.fp - call.s), 0.001 * call.s);
  EXPECT_GE(call.n, first_n);
  EXPECT_NEAR(call.end_derivative(1, true)[0], call.db[3], 1e-8 * scale_of(x));

  call.s = 1e12;  // above fp0: starts again from the polynomial
  call.run();
  EXPECT_EQ(call.ier, -2);
  EXPECT_EQ(call.n, 12);

  // The least-squares spline on nest knots (ier 1) is what iopt -1 gives on them.
  ConcurCall tight(3, u, x, 5, 1e-6, 20);
  tight.run();
  ASSERT_EQ(tight.ier, 1);
  ConcurCall given(3, u, x, 5, 0.0, 20);
  given.iopt = -1;
  given.n = tight.n;
  given.t = tight.t;
  given.run();
  ASSERT_EQ(given.ier, 0);
  EXPECT_NEAR(given.fp, tight.fp, 1e-9 * tight.fp);
  for (int i = 0; i < tight.n - 6; ++i) EXPECT_NEAR(given.c[i], tight.c[i], 1e-9 * scale_of(x));
}

// Every invalid input gives ier 10 and leaves the outputs untouched.
TEST(ConcurInput, InvalidInputIsRefused) {
  const std::vector<double> x = noisy_curve(20, kSigma, 5);
  const std::vector<double> u = chord_parameters(x, 3);
  auto valid = [&] {
    ConcurCall call(3, u, x, 3, 0.01, 40);
    call.constrain(2, end_constraints(x, u, 2, true), 2, end_constraints(x, u, 2, false));
    return call;
  };
  {
    ConcurCall ok = valid();
    ok.run();
    ASSERT_NE(ok.ier, 10) << "the base case must be valid";
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Bad {
    const char* what;
    std::function<void(ConcurCall&)> spoil;
  };
  const std::vector<Bad> cases = {
      {"iopt 2", [](ConcurCall& c) { c.iopt = 2; }},
      {"iopt -2", [](ConcurCall& c) { c.iopt = -2; }},
      {"iopt 1 without a previous call", [](ConcurCall& c) { c.iopt = 1; c.n = 8; }},
      {"even degree", [](ConcurCall& c) { c.k = 2; }},
      {"degree 7", [](ConcurCall& c) { c.k = 7; }},
      {"idim 0", [](ConcurCall& c) { c.idim = 0; }},
      {"idim 11", [](ConcurCall& c) { c.idim = 11; }},
      {"ib negative", [](ConcurCall& c) { c.ib = -1; }},
      {"ib above (k+1)/2", [](ConcurCall& c) { c.ib = 3; c.nb = 9; c.db.resize(9); }},
      {"ie above (k+1)/2", [](ConcurCall& c) { c.ie = 3; c.ne = 9; c.de.resize(9); }},
      {"m too small for k and constraints", [](ConcurCall& c) { c.k = 5; c.ib = 1; c.ie = 1; c.m = 5; c.set_nest(40); }},
      {"nest below 2k+2", [](ConcurCall& c) { c.nest = 7; }},
      {"lwrk one short", [](ConcurCall& c) { c.lwrk -= 1; }},
      {"nc too small", [](ConcurCall& c) { c.nc -= 1; }},
      {"mx too small", [](ConcurCall& c) { c.mx -= 1; }},
      {"nb too small", [](ConcurCall& c) { c.nb = 5; }},
      {"nb zero without constraints", [](ConcurCall& c) { c.ib = 0; c.nb = 0; }},
      {"ne too small", [](ConcurCall& c) { c.ne = 3; }},
      {"np too small", [](ConcurCall& c) { c.np -= 1; }},
      {"repeated parameter", [](ConcurCall& c) { c.u[7] = c.u[6]; }},
      {"decreasing parameter", [](ConcurCall& c) { c.u[7] = c.u[6] - 0.1; }},
      {"NaN parameter", [nan](ConcurCall& c) { c.u[3] = nan; }},
      {"zero weight", [](ConcurCall& c) { c.w[4] = 0.0; }},
      {"negative weight", [](ConcurCall& c) { c.w[4] = -1.0; }},
      {"NaN weight", [nan](ConcurCall& c) { c.w[4] = nan; }},
      {"negative s", [](ConcurCall& c) { c.s = -1e-3; }},
      {"NaN s", [nan](ConcurCall& c) { c.s = nan; }},
      {"s = 0 without room for interpolation", [](ConcurCall& c) { c.s = 0.0; c.set_nest(25); }},
      {"NaN coordinate", [nan](ConcurCall& c) { c.x[10] = nan; }},
      {"infinite coordinate", [inf](ConcurCall& c) { c.x[59] = -inf; }},
      {"NaN end derivative", [nan](ConcurCall& c) { c.de[4] = nan; }},
      {"u shorter than m", [](ConcurCall& c) { c.u.pop_back(); }},
      {"w shorter than m", [](ConcurCall& c) { c.w.pop_back(); }},
      {"x shorter than mx", [](ConcurCall& c) { c.x.pop_back(); }},
      {"xx shorter than mx", [](ConcurCall& c) { c.xx.pop_back(); }},
      {"db shorter than nb", [](ConcurCall& c) { c.db.pop_back(); }},
      {"de shorter than ne", [](ConcurCall& c) { c.de.pop_back(); }},
      {"t shorter than nest", [](ConcurCall& c) { c.t.pop_back(); }},
      {"c shorter than nc", [](ConcurCall& c) { c.c.pop_back(); }},
      {"cp shorter than np", [](ConcurCall& c) { c.cp.pop_back(); }},
      {"wrk shorter than lwrk", [](ConcurCall& c) { c.wrk.pop_back(); }},
      {"iwrk shorter than nest", [](ConcurCall& c) { c.iwrk.pop_back(); }},
      {"given knots: n below 2k+2", [](ConcurCall& c) { c.iopt = -1; c.n = 7; }},
      {"given knots: n above m+k+1+...", [](ConcurCall& c) { c.iopt = -1; c.n = 27; }},
      {"given knots: not increasing",
       [](ConcurCall& c) { c.iopt = -1; c.n = 10; c.t[4] = c.u[10]; c.t[5] = c.u[5]; }},
      {"given knots: outside the data",
       [](ConcurCall& c) { c.iopt = -1; c.n = 9; c.t[4] = c.u.back() + 1.0; }},
      {"given knots: no data between them (Schoenberg-Whitney)",
       [](ConcurCall& c) {
         c.iopt = -1;
         c.n = 16;
         for (int i = 0; i < 8; ++i) c.t[4 + i] = c.u[5] + (i + 1) * 0.01 * (c.u[6] - c.u[5]);
       }},
  };
  for (const Bad& bad : cases) {
    SCOPED_TRACE(bad.what);
    ConcurCall call = valid();
    bad.spoil(call);
    std::fill(call.xx.begin(), call.xx.end(), 7.0);
    std::fill(call.c.begin(), call.c.end(), 7.0);
    std::fill(call.cp.begin(), call.cp.end(), 7.0);
    const std::vector<double> t_before = call.t;
    const int n_before = call.n;
    call.fp = 7.0;
    call.run();
    EXPECT_EQ(call.ier, 10);
    EXPECT_EQ(call.n, n_before);
    EXPECT_EQ(call.fp, 7.0);
    EXPECT_EQ(call.t, t_before);
    EXPECT_TRUE(std::all_of(call.xx.begin(), call.xx.end(), [](double v) { return v == 7.0; }));
    EXPECT_TRUE(std::all_of(call.c.begin(), call.c.end(), [](double v) { return v == 7.0; }));
    EXPECT_TRUE(std::all_of(call.cp.begin(), call.cp.end(), [](double v) { return v == 7.0; }));
  }
}

// The C++ face gives the same fit as the argument-list form.
TEST(ConcurFace, FitConstrainedCurveMatchesArgumentForm) {
  const std::vector<double> x = noisy_curve(100, kSigma, 9);
  const std::vector<double> u = chord_parameters(x, 3);
  const std::vector<double> db = end_constraints(x, u, 2, true);
  const std::vector<double> de = end_constraints(x, u, 1, false);
  fitpack::CurveFitRequest request;
  request.u = u;
  request.x = x;
  request.ib = 2;
  request.db = db;
  request.ie = 1;
  request.de = de;
  request.k = 5;
  request.s = 0.5;
  const fitpack::CurveFitResult result = fitpack::fit_constrained_curve(request);
  ConcurCall call(3, u, x, 5, 0.5);
  call.constrain(2, db, 1, de);
  call.run();
  ASSERT_EQ(result.ier, call.ier);
  EXPECT_EQ(result.fp, call.fp);
  EXPECT_EQ(result.curve.n(), call.n);
  EXPECT_EQ(result.curve.evaluate(u), call.at(u));
  EXPECT_EQ(result.xx, call.xx);

  request.u = std::span<const double>(u).first(50);  // x no longer matches
  EXPECT_EQ(fitpack::fit_constrained_curve(request).ier, 10);
}

// The fit keeps its work arrays from call to call: whatever a previous fit
// left in them (here NaN, and a larger fit of another degree) must not change
// the next one.
TEST(ConcurFace, LeftoversInTheWorkArraysDoNotChangeTheFit) {
  const std::vector<double> x = noisy_curve(300, kSigma, 5);
  const std::vector<double> u = chord_parameters(x, 3);
  const std::vector<double> db = end_constraints(x, u, 2, true);
  const std::vector<double> de = end_constraints(x, u, 2, false);
  for (double s : {0.0, 0.3}) {
    ConcurCall clean(3, u, x, 5, s), dirty(3, u, x, 5, s);
    clean.constrain(2, db, 2, de);
    dirty.constrain(2, db, 2, de);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (auto* v : {&dirty.xx, &dirty.t, &dirty.c, &dirty.cp, &dirty.wrk}) std::fill(v->begin(), v->end(), nan);
    std::fill(dirty.iwrk.begin(), dirty.iwrk.end(), -7);
    clean.run();
    dirty.run();
    ASSERT_EQ(clean.ier, dirty.ier) << s;
    EXPECT_EQ(clean.fp, dirty.fp) << s;
    EXPECT_EQ(clean.n, dirty.n) << s;
    EXPECT_EQ(clean.at(u), dirty.at(u)) << s;
    EXPECT_EQ(clean.xx, dirty.xx) << s;
  }

  fitpack::CurveFitRequest request;
  request.u = u;
  request.x = x;
  request.ib = 2;
  request.db = db;
  request.ie = 2;
  request.de = de;
  request.k = 5;
  request.s = 0.3;
  const fitpack::CurveFitResult first = fitpack::fit_constrained_curve(request);
  const std::vector<double> x2 = noisy_curve(2000, kSigma, 6);
  const std::vector<double> u2 = chord_parameters(x2, 3);
  fitpack::CurveFitRequest other;
  other.u = u2;
  other.x = x2;
  other.k = 3;
  ASSERT_NE(fitpack::fit_constrained_curve(other).ier, 10);
  const fitpack::CurveFitResult again = fitpack::fit_constrained_curve(request);
  ASSERT_EQ(first.ier, again.ier);
  EXPECT_EQ(first.fp, again.fp);
  EXPECT_EQ(first.curve.t, again.curve.t);
  EXPECT_EQ(first.curve.c, again.curve.c);
  EXPECT_EQ(first.xx, again.xx);
}

}  // namespace

// A one-off interpolation of 20,000 points needs some 2 MB of work arrays;
// taken fresh and zeroed on every call, they cost hundreds of page faults a
// call, more than the fit itself. Once the first calls are over the next
// ones find their room already there, the result's own arrays (the fitted
// points, knots and coefficients, about 1 MB, handed to the caller and
// dropped) included.
TEST(ConcurFace, RepeatedOneOffFitsTakeNoFreshPages) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator holds freed memory back";
#endif
  const std::vector<double> x = noisy_curve(20000, kSigma, 9);
  const std::vector<double> u = chord_parameters(x, 3);
  fitpack::CurveFitRequest request;
  request.u = u;
  request.x = x;
  request.k = 3;
  const auto minor_faults = [] {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_minflt;
  };
  for (int i = 0; i < 2; ++i) ASSERT_LE(fitpack::fit_constrained_curve(request).ier, 0);
  constexpr int kCalls = 5;
  const long before = minor_faults();
  for (int i = 0; i < kCalls; ++i) ASSERT_LE(fitpack::fit_constrained_curve(request).ier, 0);
  EXPECT_LT((minor_faults() - before) / kCalls, 50);
}
