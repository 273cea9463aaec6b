// Nearest point, B-spline splitting and the curve under a pick.
#include <cmath>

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
  EXPECT_NEAR(frame::state().real_settings[78], 10 * std::cos(ang), 1e-2);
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
