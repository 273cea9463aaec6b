// Nearest point, B-spline splitting and the curve under a pick.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "geo_fixture.h"
#include "geometry/knots.h"
#include "geometry/model.h"
#include "geometry/nearest.h"
#include "view/picking.h"
#include "view/state.h"

#include <QLabel>

#include "frame/formatting.h"
#include "forms/forms.h"
#include "frame/texts.h"

namespace {
using geometry::model;

struct Projection {
  double parameter = 0, distance = 0, nx = 0, ny = 0, nz = 0;
};

Projection project(int curve, double x, double y, double z, int mode = 0,
                   geometry::CoefficientArray* c = nullptr, std::vector<int>* orders = nullptr) {
  Projection p;
  geometry::CoefficientArray own;
  std::vector<int> own_orders;
  geometry::pto_sobre_curv(x, y, z, curve, p.parameter, p.distance, 0.1, c ? *c : own, orders ? *orders : own_orders,
                           mode, p.nx, p.ny, p.nz);
  return p;
}
}  // namespace

TEST_F(GeoTest, NearestPointOnAStraightCurve) {
  const int n = add_curve({{{0, 0, 0}, {10, 0, 0}}});
  auto& rs = frame::state().real_settings;
  Projection p = project(n, 4, 3, 0);
  EXPECT_NEAR(p.parameter, 0.4, 1e-12);
  EXPECT_NEAR(p.distance, 3.0, 1e-12);
  EXPECT_NEAR(rs[78], 4.0, 1e-12);
  EXPECT_EQ(rs[79], 0.0);
  EXPECT_EQ(rs[81], 0.0);
  EXPECT_EQ(rs[82], 1.0);
  EXPECT_NEAR(rs[84], 0.4, 1e-12);
  EXPECT_EQ(rs[50], 10.0);  // the tangent

  p = project(n, 2.5, 0.004, 0);  // on the curve near a sample: ends there
  EXPECT_LT(p.distance, 0.01);
  p = project(-n, 25, 1, 0);  // beyond the end: the end
  EXPECT_EQ(p.parameter, 1.0);
  EXPECT_NEAR(p.distance, std::hypot(15, 1), 1e-9);
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(GeoTest, TheParameterFoundIsReadOutOnTheHelpLine) {
  const int n = add_curve({{{0, 0, 0}, {10, 0, 0}}});
  QLabel& line = *forms::Vorlan().textoinf;
  const auto shown = [&] { return rt::from_qstring(line.text()); };
  struct Case {
    int readout_off, mode;
    bool shown;
  };
  for (const Case c : {Case{0, 0, true}, Case{1, 0, false}, Case{0, 1, false}}) {
    line.setText("before");
    model().projection_readout_off = c.readout_off;
    project(n, 4, 3, 0, c.mode);
    EXPECT_EQ(shown(), c.shown ? frame::text(1553) + frame::formato(0.4, "##########0.0###") : "before")
        << c.readout_off << " " << c.mode;
  }
}

TEST_F(GeoTest, NearestPointOnACurvedCurveOfSeveralBlocks) {
  // A half circle of radius 10 in four cubic pieces; the foot of the centre
  // ray at 70 degrees lies at the curve parameter of that angle.
  std::vector<std::vector<std::array<double, 3>>> segs;
  geometry::PoleArray poles(35, 1, 3), coef(35, 1, 3);
  for (int q = 0; q < 4; ++q) {
    const double a0 = q * M_PI / 4, a1 = (q + 1) * M_PI / 4, k = 4.0 / 3 * std::tan((a1 - a0) / 4) * 10;
    const double pts[4][2] = {{10 * std::cos(a0), 10 * std::sin(a0)},
                              {10 * std::cos(a0) - k * std::sin(a0), 10 * std::sin(a0) + k * std::cos(a0)},
                              {10 * std::cos(a1) + k * std::sin(a1), 10 * std::sin(a1) - k * std::cos(a1)},
                              {10 * std::cos(a1), 10 * std::sin(a1)}};
    for (int i = 0; i < 4; ++i) poles(i + 1, 1, 1) = pts[i][0], poles(i + 1, 1, 2) = pts[i][1], poles(i + 1, 1, 3) = 0;
    geometry::polos_a_coef(4, poles, coef);
    std::vector<std::array<double, 3>> seg;
    for (int i = 1; i <= 4; ++i) seg.push_back({coef(i, 1, 1), coef(i, 1, 2), coef(i, 1, 3)});
    segs.push_back(seg);
  }
  const int n = add_curve(segs);
  const double ang = 70 * M_PI / 180;
  const Projection p = project(n, 20 * std::cos(ang), 20 * std::sin(ang), 0);
  EXPECT_NEAR(p.distance, 10.0, 1e-3);
  EXPECT_NEAR(frame::state().real_settings[frame::kFootPoint], 10 * std::cos(ang), 1e-2);
  EXPECT_NEAR(p.parameter, 70.0 / 180, 1e-2);

  // The caller's blocks (mode 1): slots 1..4 and an order list 0..5.
  geometry::CoefficientArray c(4, 100, 1, 3);
  std::vector<int> orders(6, 4);
  for (int b = 1; b <= 4; ++b)
    for (int i = 1; i <= 4; ++i)
      for (int a = 1; a <= 3; ++a) c(b, i, 1, a) = segs[size_t(b - 1)][size_t(i - 1)][size_t(a - 1)];
  const Projection q = project(n, 20 * std::cos(ang), 20 * std::sin(ang), 0, 1, &c, &orders);
  EXPECT_NEAR(q.distance, p.distance, 1e-9);
  EXPECT_NEAR(q.parameter, p.parameter, 1e-9);
}

namespace {
using Segment = std::vector<std::array<double, 3>>;  // power-basis coefficients
using Segments = std::vector<Segment>;

Segment from_poles(const std::vector<std::array<double, 3>>& poles) {
  geometry::PoleArray p(35, 1, 3), c(35, 1, 3);
  const int n = int(poles.size());
  for (int i = 0; i < n; ++i)
    for (int a = 0; a < 3; ++a) p(i + 1, 1, a + 1) = poles[size_t(i)][size_t(a)];
  geometry::polos_a_coef(n, p, c);
  Segment seg;
  for (int i = 1; i <= n; ++i) seg.push_back({c(i, 1, 1), c(i, 1, 2), c(i, 1, 3)});
  return seg;
}

std::array<double, 3> point_of(const Segment& seg, double u) {
  std::array<double, 3> p{};
  for (size_t i = seg.size(); i-- > 0;)
    for (size_t a = 0; a < 3; ++a) p[a] = p[a] * u + seg[i][a];
  return p;
}

double gap(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// A circular arc of radius r in the XY plane in cubic pieces.
Segments arc(double r, double from, double to, int pieces) {
  Segments out;
  for (int q = 0; q < pieces; ++q) {
    const double a0 = from + (to - from) * q / pieces, a1 = from + (to - from) * (q + 1) / pieces;
    const double k = 4.0 / 3 * std::tan((a1 - a0) / 4) * r;
    out.push_back(from_poles({{r * std::cos(a0), r * std::sin(a0), 0},
                              {r * std::cos(a0) - k * std::sin(a0), r * std::sin(a0) + k * std::cos(a0), 0},
                              {r * std::cos(a1) + k * std::sin(a1), r * std::sin(a1) - k * std::cos(a1), 0},
                              {r * std::cos(a1), r * std::sin(a1), 0}}));
  }
  return out;
}

// The nearest distance by a dense search of every segment, each sample's
// neighbourhood refined by golden sections.
double brute_force_nearest(const Segments& segments, const std::array<double, 3>& x) {
  double best = std::numeric_limits<double>::infinity();
  constexpr int kSamples = 4000;
  for (const Segment& seg : segments) {
    int at = 0;
    double near = std::numeric_limits<double>::infinity();
    for (int i = 0; i <= kSamples; ++i) {
      const double d = gap(point_of(seg, double(i) / kSamples), x);
      if (d < near) near = d, at = i;
    }
    double a = std::max(0.0, (at - 1.0) / kSamples), b = std::min(1.0, (at + 1.0) / kSamples);
    for (int i = 0; i < 100; ++i) {
      const double m1 = a + (b - a) * 0.381966, m2 = a + (b - a) * 0.618034;
      if (gap(point_of(seg, m1), x) <= gap(point_of(seg, m2), x)) b = m2; else a = m1;
    }
    best = std::min({best, near, gap(point_of(seg, (a + b) / 2), x)});
  }
  return best;
}
}  // namespace

// Random points around a table of curves: the distance found is the nearest
// one, the foot point lies at that distance and at the parameter returned.
TEST_F(GeoTest, NearestPointAgreesWithABruteForceSearch) {
  struct Case {
    const char* what;
    Segments segments;
  };
  const Case cases[] = {
      {"line", {{{0, 0, 0}, {10, 5, 2}}}},
      {"polyline", {{{0, 0, 0}, {10, 0, 0}}, {{10, 0, 0}, {0, 10, 0}}, {{10, 10, 0}, {-10, 0, 3}}}},
      {"half circle", arc(10, 0, M_PI, 4)},
      {"quarter circle in one piece", arc(25, 0.3, 0.3 + M_PI / 2, 1)},
      {"S-curve", {from_poles({{0, 0, 0}, {10, 20, 0}, {20, -20, 0}, {30, 0, 0}})}},
      {"S-curve of three blocks",
       {from_poles({{0, 0, 0}, {4, 12, 1}, {10, 14, 2}, {14, 6, 2}}), from_poles({{14, 6, 2}, {18, -2, 2}, {24, -12, 0}, {30, -4, 0}}),
        from_poles({{30, -4, 0}, {36, 4, 0}, {34, 14, -3}, {26, 16, -3}})}},
      {"closed single-segment cubic", {from_poles({{0, 0, 0}, {30, 30, 0}, {-30, 30, 0}, {0, 0, 0}})}},
      {"quintic in space", {from_poles({{0, 0, 0}, {5, 10, 5}, {10, -10, 0}, {15, 10, -5}, {20, -10, 0}, {25, 0, 5}})}},
  };
  std::mt19937 gen(1109);
  auto& rs = frame::state().real_settings;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = add_curve(c.segments);
    ASSERT_GT(n, 0);
    // Points in the curve's box grown by half its size on every side.
    std::array<double, 3> lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
    for (const Segment& seg : c.segments)
      for (int i = 0; i <= 50; ++i) {
        const auto p = point_of(seg, i / 50.0);
        for (size_t a = 0; a < 3; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
      }
    double size = 0;
    for (size_t a = 0; a < 3; ++a) size = std::max(size, hi[a] - lo[a]);
    int wrong = 0;
    for (int i = 0; i < 120 && wrong < 5; ++i) {
      std::array<double, 3> x{};
      for (size_t a = 0; a < 3; ++a)
        x[a] = std::uniform_real_distribution<double>(lo[a] - size / 2, hi[a] + size / 2)(gen);
      const Projection p = project(n, x[0], x[1], x[2]);
      const double expected = brute_force_nearest(c.segments, x);
      // The curve parameter: the store gives every block an equal share.
      const double blocks = double(c.segments.size());
      const int k = std::min(int(p.parameter * blocks), int(blocks) - 1);
      const auto on_curve = point_of(c.segments[size_t(k)], p.parameter * blocks - k);
      const std::array<double, 3> foot{rs[78], rs[79], rs[80]};
      const bool right = std::fabs(p.distance - expected) <= 1e-6 && std::fabs(gap(foot, x) - p.distance) <= 1e-9 &&
                         gap(on_curve, foot) <= 1e-6;
      if (!right) {
        ++wrong;
        ADD_FAILURE() << "point (" << x[0] << ", " << x[1] << ", " << x[2] << "): distance " << p.distance
                      << " at parameter " << p.parameter << ", brute force " << expected << ", foot "
                      << gap(foot, x) << " away and " << gap(on_curve, foot) << " off the parameter's point";
      }
    }
  }
  EXPECT_TRUE(error_reports().empty());
}

// The caller's blocks (mode 1) that are not the stored curve's: the
// parameter is the search's own, each block an equal share.
TEST_F(GeoTest, NearestPointOnTheCallersBlocksGivesTheirOwnParameter) {
  const int stored = add_curve({{{0, 0, 0}, {10, 0, 0}}});
  const Segments blocks = arc(10, 0, M_PI, 4);
  geometry::CoefficientArray c(4, 100, 1, 3);
  std::vector<int> orders(6, 4);
  for (int b = 1; b <= 4; ++b)
    for (int i = 1; i <= 4; ++i)
      for (int a = 1; a <= 3; ++a) c(b, i, 1, a) = blocks[size_t(b - 1)][size_t(i - 1)][size_t(a - 1)];
  const auto x = point_of(blocks[3], 0.0);  // T = 0.75, the start of the last block
  const Projection p = project(stored, 2 * x[0], 2 * x[1], 0, 1, &c, &orders);
  EXPECT_NEAR(p.parameter, 0.75, 1e-9);
  EXPECT_NEAR(p.distance, 10, 1e-9);
}

TEST_F(GeoTest, BSplinesSplitIntoBezierSegments) {
  auto& g = model();
  struct Case {
    const char* what;
    std::vector<float> knots;
    int K, M;
    int new_A;
    std::vector<float> breaks;
    std::vector<int> rows;  // pole index of every row; -1 ends
    bool message;
  };
  const Case cases[] = {
      {"single span", {0, 0, 0, 0, 1, 1, 1, 1}, 3, 3, 7, {0, 1}, {0, 1, 2, 3, -1}, false},
      {"interior triple knot", {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}, 6, 3, 10, {0, 1, 2}, {0, 1, 2, 3, 3, 4, 5, 6, -1}, false},
      {"break in the curve", {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2}, 7, 3, 11, {0, 1, 2}, {0, 1, 2, 3, 4, 5, 6, 7, -1}, false},
      {"last value short", {0, 0, 0, 0, 1, 1, 1}, 3, 3, 6, {0, 1}, {0, 1, 2, 3, -1}, true},
  };
  for (const auto& c : cases) {
    g.bspline_knots = c.knots;
    g.bspline_knots.insert(g.bspline_knots.begin(), 0.0f);
    g.bspline_knots.resize(size_t(c.K + c.M + 8), 0.0f);
    g.pole_points.assign(size_t(c.K + 3), {});
    for (int i = 0; i <= c.K; ++i) g.pole_points[size_t(i)] = {double(i), 10.0 * i, 0};
    int A = int(c.knots.size()) - 1;
    const size_t boxes = drive.boxes().records().size();
    geometry::crea_knots(c.K, A, c.M);
    EXPECT_EQ(A, c.new_A) << c.what;
    for (size_t b = 0; b < c.breaks.size(); ++b) EXPECT_EQ(g.segment_breaks[b], c.breaks[b]) << c.what;
    for (size_t r = 0; r < c.rows.size(); ++r) {
      const int row = int(r) + 1;
      if (c.rows[r] < 0) {
        EXPECT_EQ(g.bezier_pole_list(1, row), -1) << c.what;
      } else {
        EXPECT_EQ(g.bezier_pole_list(1, row), c.M + 1) << c.what;
        EXPECT_EQ(g.bezier_pole_list(2, row), c.rows[r]) << c.what << " row " << row;
      }
    }
    EXPECT_EQ(drive.boxes().records().size(), boxes + (c.message ? 1 : 0)) << c.what;
    if (c.message) {
      EXPECT_EQ(drive.boxes().records().back().message.text, frame::text(1476));
    }
  }
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(GeoTest, ASimpleInteriorKnotIsInsertedTwice) {
  auto& g = model();
  g.bspline_knots = {0, 0, 0, 0, 0, 0.5f, 1, 1, 1, 1};
  g.bspline_knots.resize(4 + 3 + 8, 0.0f);
  g.pole_points.assign(7, {});
  const double px[5] = {0, 1, 3, 6, 7}, py[5] = {0, 2, 2, 0, 1};
  for (int i = 0; i <= 4; ++i) g.pole_points[size_t(i)] = {px[i], py[i], 0};
  int A = 8;
  geometry::crea_knots(4, A, 3);
  EXPECT_EQ(A, 10);
  const std::vector<float> refined = {0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1, 1, 1};
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(g.bspline_knots[size_t(i)], refined[size_t(i - 1)]) << i;
  EXPECT_EQ(g.pole_points.size(), 9u);
  // Rows 1..4 the first segment, 5..8 the second starting where it ended.
  for (int a = 2; a <= 4; ++a) EXPECT_EQ(g.bezier_pole_list(a, 4), g.bezier_pole_list(a, 5));
  EXPECT_EQ(g.bezier_pole_list(2, 1), 0.0);
  EXPECT_EQ(g.bezier_pole_list(2, 8), 7.0);
  EXPECT_EQ(g.bezier_pole_list(1, 9), -1.0);
  // The joint is the B-spline's point at 0.5 (Cox-de Boor basis).
  EXPECT_NEAR(g.bezier_pole_list(2, 4), 3.25, 1e-12);
  EXPECT_NEAR(g.bezier_pole_list(3, 4), 1.5, 1e-12);
}

namespace {
// A top view: screen x = x, screen y = -y, unit scale, centred at 0.
void top_view() {
  auto& v = view::state();
  v.view_matrix = {};
  v.view_matrix[1] = 1, v.view_matrix[10] = 1;
  v.view_scale_x = v.view_scale_y = 1;
}
struct Hit {
  int found = -1, segment = -1, nu = -1, nv = -1;
  double distance = -1, t = -1;
};
Hit pick(int curve, double x, double y, double bound = 9999) {
  Hit h;
  geometry::CoefficientArray c(1, 30, 30, 3);
  view::busca_curva(curve, c, h.found, h.distance, bound, x, y, 1, h.segment, h.t, h.nu, h.nv);
  return h;
}
}  // namespace

TEST_F(GeoTest, PickingFindsTheChordUnderThePoint) {
  top_view();
  const int line = add_curve({{{-100, 0, 0}, {200, 0, 0}}});
  frame::state().message_text.clear();  // the start-up leaves its last message there
  Hit h = pick(line, 0, 5);
  EXPECT_EQ(h.found, 1);
  EXPECT_DOUBLE_EQ(h.distance, 5);
  EXPECT_DOUBLE_EQ(h.t, 0.5);
  EXPECT_EQ(h.segment, 1);
  EXPECT_EQ(h.nu, 2);
  EXPECT_EQ(frame::state().message_text, "1-");

  // Off the visible area: nothing read, nothing reported.
  const int away = add_curve({{{3000, 0, 0}, {10, 0, 0}}});
  frame::state().message_text.clear();
  h = pick(away, 0, 5);
  EXPECT_EQ(h.found, 0);
  EXPECT_EQ(h.segment, -1);
  EXPECT_EQ(frame::state().message_text, "");

  // A curved segment picked on its start point.
  const int arc = add_curve({{{0, 100, 0}, {300, 0, 0}, {-300, 0, 0}}, {{0, 100, 0}, {10, 0, 0}}});
  h = pick(arc, 0, -100);
  EXPECT_EQ(h.found, 1);
  EXPECT_EQ(h.distance, 0.0);
  EXPECT_EQ(h.t, 0.0);

  // No chord within 15 units: the nearest chord speaks for the curve, not
  // the last one tried.
  h = pick(arc, 0, -120, 9999);
  EXPECT_EQ(h.found, 1);
  EXPECT_NEAR(h.distance, 20, 1e-9);
  EXPECT_EQ(h.segment, 1);
  EXPECT_EQ(h.nu, 3);
  EXPECT_NEAR(h.t, 0.0, 1e-9);
  h = pick(arc, 0, -120, 19);
  EXPECT_EQ(h.found, 0);
}

// Random picks around a table of curves against the screen distance of a
// dense search: a curve within 15 units is hit, one beyond the bound is not,
// and no chord comes nearer than the curve by more than a chord's bow.
TEST_F(GeoTest, PickingAgreesWithABruteForceSearch) {
  top_view();
  constexpr double kBow = 3;  // the most a chord of at most 30 units strays from its curve here
  struct Case {
    const char* what;
    Segments segments;
    std::vector<std::array<double, 2>> picks;  // surface points tried before the random ones
  };
  const Segments bulge = {from_poles({{0, 0, 0}, {-60, 150, 0}, {80, 150, 0}, {20, 0, 0}})};
  const auto top = point_of(bulge[0], 0.5);
  const Case cases[] = {
      {"line", {{{-100, 0, 0}, {200, 0, 0}}}, {}},
      {"arc", arc(200, 0.2, 2.4, 2), {}},
      {"S-curve", {from_poles({{0, 0, 0}, {100, 200, 0}, {200, -200, 0}, {300, 0, 0}})}, {}},
      {"bulge between near ends", bulge, {{top[0], -top[1]}, {10, 0}}},
      {"closed single-segment cubic", {from_poles({{0, 0, 0}, {300, 300, 0}, {-300, 300, 0}, {0, 0, 0}})}, {{0, -225}, {0, -100}}},
  };
  std::mt19937 gen(3112);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = add_curve(c.segments);
    ASSERT_GT(n, 0);
    std::vector<std::array<double, 2>> curve;  // on the surface: x, -y
    for (const Segment& seg : c.segments)
      for (int i = 0; i <= 5000; ++i) {
        const auto p = point_of(seg, i / 5000.0);
        curve.push_back({p[0], -p[1]});
      }
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (const auto& q : curve) x0 = std::min(x0, q[0]), x1 = std::max(x1, q[0]), y0 = std::min(y0, q[1]), y1 = std::max(y1, q[1]);
    std::vector<std::array<double, 2>> picks = c.picks;
    for (int i = 0; i < 150; ++i)
      picks.push_back({std::uniform_real_distribution<double>(x0 - 40, x1 + 40)(gen),
                       std::uniform_real_distribution<double>(y0 - 40, y1 + 40)(gen)});
    int wrong = 0;
    for (const auto& at : picks) {
      double nearest = std::numeric_limits<double>::infinity();
      for (const auto& q : curve) nearest = std::min(nearest, std::hypot(q[0] - at[0], q[1] - at[1]));
      const Hit h = pick(n, at[0], at[1], 20);
      bool right = !(h.found == 1 && h.distance < nearest - kBow);
      if (nearest < 15 - kBow) right = right && h.found == 1 && h.distance < 15;
      if (nearest > 20 + kBow) right = right && h.found == 0;
      if (!right && ++wrong <= 5)
        ADD_FAILURE() << "pick (" << at[0] << ", " << at[1] << "): found " << h.found << " at " << h.distance
                      << ", the curve is " << nearest << " away";
    }
  }
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(GeoTest, PickingWithTheSelectionWindow) {
  top_view();
  const int line = add_curve({{{-100, 0, 0}, {200, 0, 0}}});
  auto& nb = geometry::neighbours();
  nb.select_window_active = 1;
  struct Case {
    double x1, x2, y1, y2;
    int found;
  };
  const Case cases[] = {
      {-120, -90, -10, 10, 1},  // holds the start point
      {-10, 10, -10, 10, 1},    // crossed, both ends outside
      {-10, 10, 5, 10, 0},      // beside the chord
      {0, 10, -10, 0, 0},       // runs along an edge: the edges meet it at their ends only
  };
  for (const auto& c : cases) {
    nb.select_window = {0, c.x1, c.x2, c.y1, c.y2};
    const Hit h = pick(line, 0, 0);
    EXPECT_EQ(h.found, c.found) << c.x1;
    if (c.found) {
      EXPECT_EQ(h.t, 0.0);
    }
  }
}
