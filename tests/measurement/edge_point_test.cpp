// The edge-point measurement against trimmed faces read from VDA-FS, its
// outputs, the machine read-back over the serial line, the points of the
// loaded geometry, the results read-out and the punch pick.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <random>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../geometry/geo_fixture.h"
#include "cad_io/file_menu.h"
#include "commands/state.h"
#include "forms/forms.h"
#include "forms/puntosurf.h"
#include "forms/side_forms.h"
#include "frame/numbered_settings.h"
#include "measurement/edge_point.h"
#include "measurement/geometry_points.h"
#include "measurement/machine_config.h"
#include "measurement/machine_point.h"
#include "measurement/manual_point.h"
#include "measurement/patch_search.h"
#include "measurement/probe_link.h"
#include "measurement/punch_panel.h"
#include "measurement/results_readout.h"
#include "platform/serial.h"
#include "runtime/files.h"
#include "serial_peer.h"
#include "fuzz/edge_inputs.h"
#include "vda_faces.h"
#include "frame/formatting.h"
#include "view/pick_state.h"
#include "view/projection.h"
#include "view/surface.h"
#include "view/state.h"

namespace {

using namespace measurement;
using geometry::Vec3;
using namespace vda_faces;
using namespace geometry::vector_operators;

std::string fixture_text(const std::string& name) {
  std::ifstream in(std::string(MEASUREMENT_FIXTURES) + "/../../cad_io/fixtures/vda/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class EdgePoint : public GeoTest {
 protected:
  EdgePoint() {
    edge_state() = {};
    last_edge_run() = {};
    machine_point() = {};
    punch() = {};
    commands::state().current_command = commands::state().pending_command = -152;
    frame::state().real_settings[frame::kVanishingLength] = 1e-6;
  }
  void read(const std::string& text) {
    drive.write_text(kIn, text);
    drive.boxes().queue(rt::Bytes(kIn));
    cad_io::gesvdb_new();
  }
  void read_faces(const std::vector<std::vector<std::string>>& faces) {
    std::vector<std::string> all;
    for (const auto& f : faces) all.insert(all.end(), f.begin(), f.end());
    read(vda_file(all));
  }
  // One typed point, the result file open as ENVIAR opens it.
  const EdgePointReport& measure(Vec3 p, Vec3 d, double search = 20.0, double radius = 0.0, int source = 1) {
    EdgeMeasurement m;
    m.x = p[1], m.y = p[2], m.z = p[3], m.i = d[1], m.j = d[2], m.k = d[3];
    m.search = search;
    m.radius = radius;
    m.source = source;
    m.options[87] = 300;
    m.options[98] = 1;
    rt::files().close(88);
    rt::files().open_output(88, kPointResultPath);
    mesure_bor(m);
    rt::files().close(88);
    static EdgePointReport none;
    return last_edge_run().points.empty() ? none : last_edge_run().points.back();
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& r : drive.boxes().records())
      if (r.kind == platform::ScriptedDialogs::Record::kMessage) out.push_back(r.message.text);
    return out;
  }
  static constexpr const char* kIn = "c:\\K_T_R\\temp\\faces.vda";
};

void expect_near(const Vec3& a, const Vec3& b, double tol, const char* what) {
  for (size_t i = 1; i <= 3; ++i) EXPECT_NEAR(a[i], b[i], tol) << what << " " << i;
}

// ---------------------------------------------------------------- codes and replies

TEST(MachinePoint, DirectionCodesNameTheStrictlyLargestAxis) {
  const struct {
    Vec3 d;
    int code;
  } cases[] = {{{0, 0, 0, 0}, 0},      {{0, 0.28, 0.28, 0.28}, 0}, {{0, 0.3, 0.3, 0.3}, 1}, {{0, 0, -1, 0}, -2},
               {{0, 0, 0, 1}, 3},      {{0, 1, 1, 0}, 1},          {{0, 0.1, 1, 1}, 1},     {{0, -0.1, 1, 1}, -1}};
  for (const auto& c : cases) {
    std::vector<double> work(224);
    EXPECT_EQ(direction_code(c.d, &work), c.code) << c.d[1] << " " << c.d[2] << " " << c.d[3];
    EXPECT_DOUBLE_EQ(work[31], -0.01);
    EXPECT_DOUBLE_EQ(work[32], 0.5);
  }
}

TEST(MachinePoint, RepliesAreSixNumbersAndNothingElse) {
  const auto ok = parse_point_reply(" 1.5,-2 3e1\t0 0 1 ");
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, (std::array<double, 6>{1.5, -2, 30, 0, 0, 1}));
  for (const char* bad : {"", "1 2 3 4 5", "1 2 3 4 5 6 7", "1 2 3 4 5 x", "OK", "1 2 3 nan 0 1", "1 2 3 inf 0 1",
                          "1e999 0 0 0 0 1", "1 2 3 4 5 6;", "#@!garbage"})
    EXPECT_FALSE(parse_point_reply(bad)) << bad;
}

// ---------------------------------------------------------------- one block

TEST(PatchSearch, NearestPointOfAPatchAndOfACurveSegment) {
  // z = x y / 100 over [0, 10]^2: x = 10u, y = 10v, z = u v.
  BlockCoefficients patch;
  patch.nu = patch.nv = 2;
  patch.at(2, 1, 1) = 10;
  patch.at(1, 2, 2) = 10;
  patch.at(2, 2, 3) = 1;
  const BlockResult r = patch_nearest_point({0, 4, 6, 5}, patch);
  // The foot is where P - S is normal to the surface.
  const BlockPoint at = ptosbe(r.u, r.v, patch);
  const Vec3 off = {0, 4 - r.foot[1], 6 - r.foot[2], 5 - r.foot[3]};
  EXPECT_NEAR(geometry::dot(off, at.du), 0, 1e-9);
  EXPECT_NEAR(geometry::dot(off, at.dv), 0, 1e-9);
  EXPECT_GT(r.distance, 0);  // above, on the normal's side
  EXPECT_NEAR(std::fabs(patch_nearest_point({0, 4, 6, -5}, patch).distance), geometry::norm(off) + 0, 10);
  EXPECT_LT(patch_nearest_point({0, 4, 6, -5}, patch).distance, 0);
  // Outside the square the foot stays on its edge.
  const BlockResult edge = patch_nearest_point({0, 15, 5, 0.5}, patch);
  EXPECT_DOUBLE_EQ(edge.u, 1.0);
  // A curve segment: the tangent, and the positive distance.
  BlockCoefficients line;
  line.nu = 2, line.nv = 1;
  line.at(2, 1, 1) = 100;
  line.at(1, 1, 2) = -10;
  const BlockResult c = patch_nearest_point({0, 30, -7, 4}, line);
  expect_near(c.foot, {0, 30, -10, 0}, 1e-12, "foot");
  EXPECT_DOUBLE_EQ(c.distance, 5.0);
  expect_near(c.normal, {0, 1, 0, 0}, 1e-15, "tangent");
  // The plain evaluation of a curve: no normal.
  expect_near(ptosbe(0.5, 0.5, line).normal, {0, 0, 0, 0}, 0, "normal");
  // A cubic that starts away from P and comes back: the start is a local
  // minimum (3.210 away), the nearest point lies inside, 2.543 away.
  BlockCoefficients hook;
  hook.nu = 4, hook.nv = 1;
  const double hx[] = {0, -27.755855, 353.07501, -225.319155}, hy[] = {0, -13.311665, 34.172124, -20.860459};
  for (int i = 1; i <= 4; ++i) hook.at(i, 1, 1) = hx[i - 1], hook.at(i, 1, 2) = hy[i - 1];
  const Vec3 p{0, 2.9492, 1.2461, -0.2349};
  const BlockResult near = patch_nearest_point(p, hook);
  EXPECT_NEAR(near.u, 0.1457, 5e-4);
  EXPECT_NEAR(near.distance, 2.543, 5e-4);
  for (int k = 0; k <= 100000; ++k)
    ASSERT_GE(geometry::point_distance(ptosbe(k / 100000.0, 0, hook).point, p), near.distance - 1e-12) << k;
}

// ---------------------------------------------------------------- the measurement

TEST_F(EdgePoint, ATypedPointGivesNominalAxisAndDeviationAndTheirOutputs) {
  ASSERT_TRUE(started);
  read_faces({square_face(1, 0, 0, 0, 100)});
  ASSERT_EQ(geometry::model().curve_count, 1);
  // 0.3 outside the bottom edge, 2 above the plane; probed towards +Y.
  const EdgePointReport& r = measure({0, 30, -0.3, 2}, {0, 0, 1, 0}, 20.0, 0.1);
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(r.element, 1);
  EXPECT_EQ(r.name, "F1");
  expect_near(r.nominal, {0, 30, 0, 0}, 1e-9, "nominal");
  expect_near(r.edge, {0, 1, 0, 0}, 1e-12, "edge");
  expect_near(r.axis, {0, 0, 1, 0}, 1e-12, "axis");  // Ns x E lies in the surface across the edge
  // |(P - F) . A| = 0.3, against the probing direction, less the probe radius.
  EXPECT_NEAR(r.dn, -0.4, 1e-9);
  expect_near(r.d, {0, 0, -0.4, 0}, 1e-9, "d");
  EXPECT_TRUE(r.stored);
  EXPECT_EQ(drive.read(kPointResultPath), "   ");
  // The read-out, the counter and the square.
  forms::ResultadosForm& out = forms::resultados();
  EXPECT_EQ(out.Text1.at(4)->text(), QStringLiteral("DN"));
  EXPECT_EQ(forms::readout_value(out.MorphDisplay1.at(4)), QStringLiteral("-0.40"));
  EXPECT_EQ(forms::readout_value(out.MorphDisplay1.at(2)), QStringLiteral("-0.40"));
  EXPECT_EQ(forms::readout_value(forms::Puntosurf().MorphDisplay1), QStringLiteral("1"));
  ASSERT_TRUE(forms::Vorlan().Picture1);
  EXPECT_TRUE(forms::Vorlan().Picture1->Line1[12].Visible);
  EXPECT_EQ(edge_state().chosen_edge_candidate, 1);
  EXPECT_EQ(frame::state().int_settings[frame::kStoredPointCount], 1);
  // Armed again (the panel shows 0 and counts from nothing): the first point
  // shows 1 again.
  commands::state().measured_point_count = 0;
  forms::Puntosurf().MorphDisplay1->display(QStringLiteral("0"));
  measure({0, 30, -0.3, 2}, {0, 0, 1, 0}, 20.0, 0.1);
  EXPECT_EQ(forms::readout_value(forms::Puntosurf().MorphDisplay1), QStringLiteral("1"));
}

TEST_F(EdgePoint, CandidatesTiesTheSearchDistanceAndTheTolerance) {
  ASSERT_TRUE(started);
  // Faces 1 and 2 share the line y = 0 (the same curve coefficients).
  read_faces({square_face(1, 0, 0, 0, 100), square_face(2, 0, 0, 0, 100)});
  ASSERT_EQ(geometry::model().curve_count, 2);
  EXPECT_EQ(measure({0, 50, -1, 0}, {0, 0, 1, 0}).element, 1);
  EXPECT_EQ(edge_state().edge_candidate_count, 2);
  EXPECT_EQ(edge_state().edge_candidates[2][5], 2.0);
  // |d| equal to the search distance is no candidate: nothing measured, told, nothing stored.
  const size_t shown = texts().size();
  const int stored = frame::state().int_settings[frame::kStoredPointCount];
  const EdgePointReport& none = measure({0, 50, -20, 0}, {0, 0, 1, 0});
  EXPECT_EQ(none.error, "no edge");
  EXPECT_EQ(edge_state().chosen_edge_candidate, 0);
  ASSERT_EQ(texts().size(), shown + 1);
  EXPECT_EQ(texts().back(), frame::text(7341));
  EXPECT_EQ(measure({0, 50, -19.5, 0}, {0, 0, 1, 0}).element, 1);
  // |DN| = 0.025 exactly stores nothing and leaves the square where it was.
  const view::LineControl before = forms::Vorlan().Picture1->Line1[12];
  const EdgePointReport& tol = measure({0, 70, 0.025, 0}, {0, 0, 1, 0});
  EXPECT_EQ(tol.dn, 0.025);
  EXPECT_FALSE(tol.stored);
  EXPECT_EQ(forms::Vorlan().Picture1->Line1[12].X1, before.X1);
  EXPECT_EQ(frame::state().int_settings[frame::kStoredPointCount], stored + 1);
  EXPECT_EQ(forms::readout_value(forms::Puntosurf().MorphDisplay1), QStringLiteral("3"));
}

TEST_F(EdgePoint, TheTwentyFirstCandidateGrowsTheTableAndTheHundredthPointTheCounter) {
  ASSERT_TRUE(started);
  std::vector<std::vector<std::string>> faces;
  for (int k = 1; k <= 25; ++k) faces.push_back(square_face(k, 0, 0, 0.25 * k, 100));
  read_faces(faces);
  ASSERT_EQ(geometry::model().curve_count, 25);
  commands::state().measured_point_count = 99;
  const EdgePointReport& r = measure({0, 50, -1, 0.25}, {0, 0, 1, 0});
  EXPECT_EQ(r.element, 1);
  EXPECT_EQ(edge_state().edge_candidate_count, 25);
  EXPECT_EQ(edge_state().edge_candidates.size(), 42u);  // rows 0..41
  // Rows sorted by |d|, each with every field.
  for (int k = 1; k <= 25; ++k) {
    const EdgeCandidateRow& row = edge_state().edge_candidates[size_t(k)];
    EXPECT_EQ(row[4], 1.0);
    EXPECT_NEAR(row[7], 0.0, 1e-12);
    EXPECT_NEAR(row[12], 1.0, 1e-12);
    if (k > 1) {
      EXPECT_LE(std::fabs(edge_state().edge_candidates[size_t(k - 1)][1]), std::fabs(row[1]));
    }
  }
  forms::PuntosurfForm& p = forms::Puntosurf();
  EXPECT_EQ(forms::readout_value(p.MorphDisplay1), QStringLiteral("100"));
  EXPECT_EQ(p.MorphDisplay1->digitCount(), 3);
  EXPECT_EQ(p.MorphDisplay1->x(), forms::twips_to_pixels(1380));
  EXPECT_EQ(p.MorphDisplay1->width(), forms::twips_to_pixels(1495));
  EXPECT_EQ(p.Command1.at(0)->width(), forms::twips_to_pixels(1235));
}

TEST_F(EdgePoint, AfterAViewPickEveryEdgePointWritesThePickedPointLineAndMarksItsElement) {
  ASSERT_TRUE(started);
  read_faces({square_face(1, 0, 0, 0, 100)});
  const std::string picked_line = frame::text(1126) + frame::text(1127) + frame::formato(-1.0, "#####.### ") + "\r\n";
  // Before any pick a typed point leaves its three blanks only.
  EXPECT_NEAR(measure({0, 30, -1, 0}, {0, 0, 1, 0}).dn, -1.0, 1e-9);
  EXPECT_EQ(drive.read(kPointResultPath), "   ");
  EXPECT_EQ(edge_state().highlighted_element, 0);
  // The view's read-out hands a point over: it measures nothing, appends
  // nothing, and gives the probe radius back.
  probe().probe_radius = 2.5;
  forms::resultados().hide();
  measure_picked_point(50, 30, 0, 7);
  EXPECT_EQ(drive.read(kPointResultPath), "   ");
  EXPECT_EQ(probe().probe_radius, 2.5);
  EXPECT_EQ(edge_state().picked_point_mode, 1);
  EXPECT_EQ(edge_state().highlighted_element, 7);
  EXPECT_TRUE(forms::resultados().isVisible());
  // From then on a typed point, and one the command would take from the
  // machine, is the caller's: each writes its line, and in view mode -125
  // its element is marked.
  commands::state().current_command = -125;
  for (int source : {int(PointSource::kTyped), int(PointSource::kByCommand)}) {
    SCOPED_TRACE(source);
    commands::state().pending_command = 0;
    edge_state().highlighted_element = 0;
    EXPECT_NEAR(measure({0, 30, -1, 0}, {0, 0, 1, 0}, 20, 0, source).dn, -1.0, 1e-9);
    EXPECT_EQ(last_edge_run().end_reason, "");
    EXPECT_EQ(drive.read(kPointResultPath), "   " + picked_line);
    EXPECT_EQ(edge_state().highlighted_element, 1);
  }
  // Outside view mode -125 the line is written and the mark kept.
  commands::state().current_command = -152;
  measure({0, 30, -1, 0}, {0, 0, 1, 0});
  EXPECT_EQ(drive.read(kPointResultPath), "   " + picked_line);
  EXPECT_EQ(edge_state().highlighted_element, 1);
}

TEST_F(EdgePoint, DegenerateElementsAreSkippedByName) {
  ASSERT_TRUE(started);
  read_faces({square_face(1, 0, 0, 0, 100), square_face(2, 0, 0, 0, 100)});
  // Face 1's first block claims 31 coefficients.
  const int base = geometry::model().curve_table.at(10, 1);
  const int loop = geometry::geo_int(base + 16);
  const int count_record = std::abs(geometry::geo_int(loop));
  geometry::geo_put(geometry::geo_int(count_record + 1), 31);
  const EdgePointReport& r = measure({0, 50, -1, 0}, {0, 0, 1, 0});
  EXPECT_EQ(r.element, 2);
  EXPECT_EQ(frame::state().message_text, frame::text(7340) + "F1");
  EXPECT_TRUE(error_reports().empty());
}

// ---------------------------------------------------------------- against a dense search

double binom(int n, int k) {
  double r = 1;
  for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
  return r;
}

// Power coefficients of the Bezier curve with control values `b`.
std::vector<double> power_of(const std::vector<double>& b) {
  const int n = int(b.size()) - 1;
  std::vector<double> a(b.size(), 0.0);
  for (int i = 0; i <= n; ++i)
    for (int k = 0; k <= i; ++k) a[size_t(i)] += binom(n, i) * binom(i, k) * ((i - k) % 2 ? -1.0 : 1.0) * b[size_t(k)];
  // As the file will hold them.
  for (double& c : a) c = std::stod(num(std::round(c * 1e6) / 1e6));
  return a;
}

double horner(const std::vector<double>& a, double t) {
  double v = 0;
  for (size_t i = a.size(); i-- > 0;) v = v * t + a[i];
  return v;
}
double slope(const std::vector<double>& a, double t) {
  double v = 0;
  for (size_t i = a.size(); i-- > 1;) v = v * t + double(i) * a[i];
  return v;
}

struct Curve2 {
  std::vector<double> x, y;
  Vec3 at(double t) const { return {0, horner(x, t), horner(y, t), 0}; }
  Vec3 tangent(double t) const { return {0, slope(x, t), slope(y, t), 0}; }
};

// The plane z = z0 over [-50, 250]^2 as its one patch, wide enough for the
// bumps; curves on it map to the parameters by (x + 50) / 300.
std::string plane(double z0) { return "1,1,0.,1.,0.,1.,2,2,-50.,300.,0.,0.,-50.,0.,300.,0.," + num(z0) + ",0.,0.,0."; }

std::vector<TrimSegment> on_plane(const std::vector<Curve2>& loop, double z0 = 0) {
  std::vector<TrimSegment> out;
  for (const Curve2& c : loop) {
    TrimSegment s{c.x, c.y, std::vector<double>(c.x.size(), 0.0), c.x, c.y};
    s.z[0] = z0;
    s.u[0] += 50, s.v[0] += 50;
    for (double& v : s.u) v /= 300;
    for (double& v : s.v) v /= 300;
    out.push_back(s);
  }
  return out;
}

// Dense samples of every curve, then the best sample's neighbourhood
// narrowed by golden sections.
void brute_nearest(const std::vector<Curve2>& loop, const Vec3& p, Vec3& nearest, Vec3& tangent) {
  double best = 1e300;
  size_t which = 0;
  double at = 0;
  const int samples = 20000;
  for (size_t c = 0; c < loop.size(); ++c)
    for (int k = 0; k <= samples; ++k) {
      const double t = double(k) / samples, d = geometry::point_distance(loop[c].at(t), p);
      if (d < best) best = d, which = c, at = t;
    }
  // Within the two sample steps around it the slope of the distance,
  // (C - P) . C', changes sign once at an inner minimum: bisected; at an
  // end of the curve the end is the minimum.
  const Curve2& c = loop[which];
  auto slope_at = [&](double t) { return geometry::dot(c.at(t) - p, c.tangent(t)); };
  double lo = std::max(0.0, at - 1.0 / samples), hi = std::min(1.0, at + 1.0 / samples);
  if (slope_at(lo) >= 0) hi = lo;
  else if (slope_at(hi) <= 0) lo = hi;
  for (int k = 0; k < 200 && hi > lo; ++k) (slope_at(0.5 * (lo + hi)) < 0 ? lo : hi) = 0.5 * (lo + hi);
  nearest = loop[which].at(0.5 * (lo + hi));
  tangent = loop[which].tangent(0.5 * (lo + hi));
  tangent = (1.0 / geometry::norm(tangent)) * tangent;
}

// A square loop whose four sides are Bezier curves of orders 6 to 12 with
// random bumps, counter-clockwise.
std::vector<Curve2> wavy_loop(std::mt19937& rng) {
  const double corners[5][2] = {{0, 0}, {200, 0}, {200, 200}, {0, 200}, {0, 0}};
  std::uniform_int_distribution<int> order(6, 12);
  // Inner poles up to 25 mm across the side and 0.6 of its length along
  // it: bumps, and hooks that double back near the ends.
  std::uniform_real_distribution<double> bump(-25, 25), along(-0.6, 0.6);
  std::vector<Curve2> loop;
  for (int side = 0; side < 4; ++side) {
    const int n = order(rng);
    const double ax = corners[side][0], ay = corners[side][1], bx = corners[side + 1][0], by = corners[side + 1][1];
    // Across the side, into the face.
    const double nx = -(by - ay) / 200, ny = (bx - ax) / 200;
    std::vector<double> cx, cy;
    for (int k = 0; k < n; ++k) {
      const bool end = k == 0 || k == n - 1;
      const double h = end ? 0.0 : bump(rng), g = end ? 0.0 : along(rng);
      const double f = double(k) / (n - 1) + g;
      cx.push_back(ax + f * (bx - ax) + h * nx);
      cy.push_back(ay + f * (by - ay) + h * ny);
    }
    loop.push_back({power_of(cx), power_of(cy)});
  }
  return loop;
}

// The loop run the other way: the sides in reverse order, each reversed.
std::vector<Curve2> reversed(const std::vector<Curve2>& loop) {
  std::vector<Curve2> out;
  for (auto c = loop.rbegin(); c != loop.rend(); ++c) {
    Curve2 r;
    for (const auto* a : {&c->x, &c->y}) {
      // q(t) = p(1 - t): sum_i a_i (1 - t)^i.
      std::vector<double> q(a->size(), 0.0);
      for (size_t i = 0; i < a->size(); ++i)
        for (size_t k = 0; k <= i; ++k) q[k] += (*a)[i] * binom(int(i), int(k)) * (k % 2 ? -1.0 : 1.0);
      (a == &c->x ? r.x : r.y) = q;
    }
    out.push_back(r);
  }
  return out;
}

TEST_F(EdgePoint, WavyEdgesOfHighOrderAgreeWithADenseSearchWhicheverWayTheLoopRuns) {
  ASSERT_TRUE(started);
  std::mt19937 rng(20261227);
  std::uniform_real_distribution<double> unit(0, 1), off(0.2, 15), lift(-1, 1);
  const double radius = 0.25;
  // Four loops, each written counter-clockwise on the plane z = 1000 f and
  // clockwise on z = 1000 f + 500, far apart from each other.
  std::vector<std::vector<Curve2>> loops;
  std::vector<std::vector<std::string>> faces;
  for (int f = 0; f < 4; ++f) {
    loops.push_back(wavy_loop(rng));
    faces.push_back(trimmed_face(2 * f + 1, plane(1000 * f), on_plane(loops.back(), 1000 * f)));
    faces.push_back(trimmed_face(2 * f + 2, plane(1000 * f + 500), on_plane(reversed(loops.back()), 1000 * f + 500)));
  }
  read_faces(faces);
  ASSERT_EQ(geometry::model().curve_count, 8);
  for (int f = 0; f < 4; ++f) {
    const std::vector<Curve2>& loop = loops[size_t(f)];
    for (int k = 0; k < 48; ++k) {
      // Near a random place of a random side, on either side of it.
      const Curve2& c = loop[size_t(rng() % 4)];
      const double t = unit(rng);
      Vec3 tan = c.tangent(t);
      tan = (1.0 / geometry::norm(tan)) * tan;
      const double side = unit(rng) < 0.5 ? -1 : 1, dist = off(rng);
      const Vec3 across{0, -tan[2] * side, tan[1] * side, 0};
      const Vec3 p = c.at(t) + dist * across + Vec3{0, 0, 0, lift(rng)};
      const Vec3 d = unit(rng) < 0.7 ? -1.0 * across : across;
      Vec3 n{}, e{};
      brute_nearest(loop, p, n, e);
      // Counter-clockwise about +z: the axis z x E points into the face.
      const Vec3 a{0, -e[2], e[1], 0};
      double dev = std::fabs(geometry::dot(p - n, a));
      if (geometry::dot(p - n, d) < 0) dev = -dev;
      const double dn = dev - radius;
      for (int clockwise = 0; clockwise < 2; ++clockwise) {
        const Vec3 up{0, 0, 0, 1000.0 * f + 500.0 * clockwise};
        const EdgePointReport r = measure(p + up, d, 20.0, radius);
        const std::string where = "face " + std::to_string(f) + (clockwise ? " cw" : " ccw") + " point " + std::to_string(k);
        if (geometry::point_distance(n, p) >= 20) {
          EXPECT_EQ(r.error, "no edge") << where;
          continue;
        }
        ASSERT_TRUE(r.error.empty()) << where << ": " << r.error;
        EXPECT_EQ(r.element, 2 * f + 1 + clockwise) << where;
        EXPECT_LT(geometry::point_distance(r.nominal, n + up), 1e-5) << where;
        EXPECT_NEAR(r.dn, dn, 1e-5) << where;
        EXPECT_LT(geometry::point_distance(r.d, dn * a), 1e-5) << where;
      }
    }
  }
}

TEST_F(EdgePoint, EdgesAndCornersWithoutExtentAreMeasuredPastOrLeftOutByName) {
  ASSERT_TRUE(started);
  auto line = [](double ax, double ay, double bx, double by) {
    return Curve2{{ax, bx - ax}, {ay, by - ay}};
  };
  // Face 1: a square loop that starts with a curve of zero length at (0, 0).
  std::vector<Curve2> with_point = {line(0, 0, 0, 0), line(0, 0, 200, 0), line(200, 0, 200, 200),
                                    line(200, 200, 0, 200), line(0, 200, 0, 0)};
  // Face 2: x = 100 u, y = 100 u v, a triangle whose side u = 0 collapses
  // into the corner (0, 0) at z = 300.
  const std::string triangle = "1,1,0.,1.,0.,1.,2,2,0.,100.,0.,0.,0.,0.,0.,100.,300.,0.,0.,0.";
  const std::vector<TrimSegment> tri = {{{0, 100}, {0, 0}, {300, 0}, {0, 1}, {0, 0}},
                                        {{100, 0}, {0, 100}, {300, 0}, {1, 0}, {0, 1}},
                                        {{100, -100}, {100, -100}, {300, 0}, {1, -1}, {1, 0}}};
  // Face 3: nothing but a point, at z = 600.
  const std::vector<TrimSegment> point_only = {{{5, 0}, {5, 0}, {600, 0}, {0.025, 0}, {0.025, 0}}};
  read_faces({trimmed_face(1, plane(0), on_plane(with_point)), trimmed_face(2, triangle, tri),
              trimmed_face(3, "1,1,0.,1.,0.,1.,2,2,0.,200.,0.,0.,0.,0.,200.,0.,600.,0.,0.,0.", point_only)});
  ASSERT_EQ(geometry::model().curve_count, 3);
  const struct {
    Vec3 p, d;
    int element;
    Vec3 nominal, axis;
    double dn;
    bool named;
  } cases[] = {
      // Nearest the zero-length curve's point: the next curve's direction.
      {{0, -1, -1, 0}, {0, 0, 1, 0}, 1, {0, 0, 0, 0}, {0, 0, 1, 0}, -1.0, false},
      // Nearest the collapsed corner: the normal is the limit from inside.
      {{0, -2, -1, 300}, {0, 0, 1, 0}, 2, {0, 0, 0, 300}, {0, 0, 1, 0}, -1.0, false},
      // Only the point: no edge, and the face is named.
      {{0, 5, 6, 600}, {0, 0, 1, 0}, 0, {}, {}, 0, true},
  };
  for (const auto& c : cases) {
    frame::state().message_text.clear();
    const EdgePointReport r = measure(c.p, c.d);
    if (c.element == 0) {
      EXPECT_EQ(r.error, "no edge");
      EXPECT_EQ(r.dn, 0.0);
    } else {
      ASSERT_TRUE(r.error.empty()) << c.element << ": " << r.error;
      EXPECT_EQ(r.element, c.element);
      EXPECT_LT(geometry::point_distance(r.nominal, c.nominal), 1e-9) << c.element;
      EXPECT_LT(geometry::point_distance(r.axis, c.axis), 1e-6) << c.element;
      EXPECT_NEAR(r.dn, c.dn, 1e-9) << c.element;
    }
    const rt::Bytes told = c.named ? frame::text(8200) + "F3" : rt::Bytes();
    EXPECT_EQ(frame::state().message_text, told);
  }
}


// ---------------------------------------------------------------- points of the geometry

TEST_F(EdgePoint, PointsOfTheGeometryOnePerElementWithItsNormal) {
  ASSERT_TRUE(started);
  read(fixture_text("face.vda"));
  ASSERT_EQ(geometry::model().curve_count, 3);
  commands::state().current_command = commands::state().pending_command = 0;
  frame::command_state().command_panel_active = 0;
  ptos_de_geo_Click();
  const std::vector<std::string> list = lines("c:\\K_T_R\\temp\\condist.dat");
  const std::vector<std::string> drawn = lines("c:\\K_T_R\\temp\\puntos.dib");
  ASSERT_EQ(list.size(), 6u);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(list[0], "F1");
  EXPECT_EQ(list[4], "EDGE");
  // The free curve: its point at u = 0.5, no normal, three times over and 0.
  EXPECT_EQ(list[5], "50,-10,0,0,0,0,50,-10,0,0,0,0,50,-10,0,0,0,0,0");
  EXPECT_EQ(drawn[2], "50,-10,0,10");
  EXPECT_EQ(frame::state().int_settings[frame::kDrawDrawingPoints], 1);

  // A segment of 12 coefficients (more than 10, within 30) is sampled like
  // any other: x = 1 + 2t + ... + 12t^11, y = 0.5 (1 - t + t^2 ...), z = 2t^11.
  std::string high = name8("HIGH") + "CURVE/1,0.,1.,12";
  for (int axis = 0; axis < 3; ++axis)
    for (int i = 0; i < 12; ++i)
      high += "," + num(axis == 0 ? i + 1 : axis == 1 ? 0.5 * (i % 2 ? -1 : 1) : (i == 11 ? 2 : 0));
  read(vda_file({high}));
  ASSERT_EQ(geometry::model().curve_count, 4);
  ptos_de_geo_Click();
  const std::vector<std::string> more = lines("c:\\K_T_R\\temp\\puntos.dib");
  ASSERT_EQ(more.size(), 4u);
  EXPECT_EQ(more[3], "3.9931640625,0.333251953125,0.0009765625,10");
  // A free surface: the middle of its patch with the patch's normal, not
  // a boundary curve's point without one.
  read(vda_file({name8("PLANE") + "SURF/1,1,0.,1.,0.,1.,2,2,0.,100.,0.,0.,0.,0.,100.,0.,5.,0.,0.,0."}));
  ASSERT_EQ(geometry::model().curve_count, 5);
  ptos_de_geo_Click();
  const std::vector<std::string> with_surface = lines("c:\\K_T_R\\temp\\condist.dat");
  ASSERT_EQ(with_surface.size(), 10u);
  EXPECT_EQ(with_surface[8], "PLANE");
  EXPECT_EQ(with_surface[9], "50,50,5,0,0,1,50,50,5,0,0,1,50,50,5,0,0,1,0");
}

// ---------------------------------------------------------------- read-out and punches

TEST_F(EdgePoint, TheReadOutFitsItsDigitCellsToTheValues) {
  ASSERT_TRUE(started);
  forms::ResultadosForm& f = forms::resultados();
  const char* values[] = {"-0.05", "1.25", "12.30", "0.00"};
  for (int i = 1; i <= 4; ++i) f.MorphDisplay1.at(i)->setProperty("Value", QString::fromLatin1(values[i - 1]));
  view::state().morph_decimals = 5;
  f.resize(648, 576);
  resultados_Form_Resize();
  EXPECT_EQ(view::state().morph_decimals, 2);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(f.MorphDisplay1.at(i)->property("NumDigits").toInt(), 4) << i;
    EXPECT_FALSE(f.MorphDisplay1.at(i)->isHidden());
    EXPECT_NEAR(f.MorphDisplay1.at(i)->width(), 4 * f.Text1.at(i)->width(), 2);
  }
  for (int i = 5; i <= 7; ++i) EXPECT_TRUE(f.MorphDisplay1.at(i)->isHidden());
  EXPECT_TRUE(f.Text1.at(0)->isHidden());
}

TEST_F(EdgePoint, APunchPickTakesTheNearestAndShowsItInTheChosenSystem) {
  ASSERT_TRUE(started);
  geometry::Model& g = geometry::model();
  g.point_state_table.assign(11, {});
  view::state().view_scale_x = view::state().view_scale_y = 1.0;
  view::calcwmat();
  commands::state().current_command = -126;
  std::string name;
  // Two punches 4 and 2 units right of the click; a third far away.
  geometry::crea_punto(4, 0, 0, 0, 1, 3, 0, 0, 0, 0, 1, name);
  geometry::crea_punto(2, 0, 0, 0, 1, 1.5, 0.5, 0, 0, 0, 1, name);
  geometry::crea_punto(500, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, name);
  commands::state().current_command = 0;
  const view::SurfacePoint at = view::project(0, 0, 0);
  view::pick().mouse_position = {at.x, at.y};
  int n = 0;
  selecciona_punto(n);
  EXPECT_EQ(n, 2);
  visualiza_datos(n);
  forms::ResulpunzonesForm& f = forms::resulpunzones();
  EXPECT_EQ(f.Text1.at(0)->text(), QStringLiteral("2.0"));
  EXPECT_EQ(f.Text1.at(3)->text(), QStringLiteral("0.5"));
  EXPECT_EQ(f.Text1.at(4)->text(), QStringLiteral("-0.5"));
  // A system shifted by (-10, 0, 0): positions move, deviations stay.
  g.ucs_matrices.assign(11, {});
  g.ucs_matrices[2] = {0, 1, 0, 0, -10, 0, 1, 0, 0, 0, 0, 1, 0};
  f.Sist_Ref->addItem(QStringLiteral("base"));
  f.Sist_Ref->addItem(QStringLiteral("shifted"));
  f.Sist_Ref->setCurrentRow(1);
  Sist_Ref_Click();
  EXPECT_EQ(f.Text1.at(0)->text(), QStringLiteral("-8.0"));
  EXPECT_EQ(f.Text1.at(3)->text(), QStringLiteral("0.5"));
  // A miss: told, nothing shown.
  view::pick().mouse_position = {at.x + 200, at.y};
  selecciona_punto(n);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(frame::state().message_text, frame::text(2005));
  EXPECT_TRUE(f.Text1.at(0)->text().isEmpty());
  EXPECT_EQ(frame::formato(12.34567, "######0.0##"), "12.346");
}

// ---------------------------------------------------------------- the machine

class MachineEdge : public EdgePoint {
 protected:
  MachineEdge() : peer(SerialPeer::get()) {
    peer.forget_received();
    platform::MSComm1().set_PortOpen(false);
    machine_point().timeout_ms = 600;
    commands::state().current_command = commands::state().pending_command = 259;
  }
  ~MachineEdge() override { platform::MSComm1().set_PortOpen(false); }
  SerialPeer& peer;
};

TEST_F(MachineEdge, PointsComeUntilAShortDirectionAndSplitRepliesJoin) {
  ASSERT_TRUE(started);
  read_faces({square_face(1, 0, 0, 0, 100)});
  peer.script_points("SPLIT 30 -0.5 0 0 1 0\n40,-0.25,0,0,1,0\n0 0 0 0 0 0\n");
  measure({0, 0, 0, 0}, {0, 0, 0, 0}, 20, 0, int(PointSource::kMachine));
  const EdgeRun& run = last_edge_run();
  ASSERT_EQ(run.points.size(), 2u);
  EXPECT_EQ(run.end_reason, "end");
  EXPECT_NEAR(run.points[0].dn, -0.5, 1e-9);
  EXPECT_NEAR(run.points[1].nominal[1], 40, 1e-9);
  EXPECT_EQ(drive.read(kPointResultPath), "30,-0.5,0\r\n   40,-0.25,0\r\n   0,0,0\r\n");
  EXPECT_NE(peer.received().find(" GET_POINT\r GET_POINT\r GET_POINT\r"), std::string::npos);
}

TEST_F(MachineEdge, APointThatCameTooLateIsNotTakenForTheNextRequest) {
  ASSERT_TRUE(started);
  read_faces({square_face(1, 0, 0, 0, 100)});
  // The first request times out; its point arrives while nothing waits.
  machine_point().timeout_ms = 300;
  peer.script_points("SILENT\n");
  measure({0, 0, 0, 0}, {0, 0, 0, 0}, 20, 0, int(PointSource::kMachine));
  EXPECT_EQ(last_edge_run().end_reason, "time-out");
  // A reply to no request, as a late one would be.
  peer.script_points("30 -0.5 0 0 1 0\n40 -0.25 0 0 1 0\n0 0 0 0 0 0\n");
  platform::MSComm1().Output(rt::Bytes(kPointRequest));
  QThread::msleep(300);
  machine_point().timeout_ms = 2000;
  measure({0, 0, 0, 0}, {0, 0, 0, 0}, 20, 0, int(PointSource::kMachine));
  const EdgeRun& run = last_edge_run();
  // The stray "30 ..." line is dropped: the series starts at 40.
  ASSERT_EQ(run.points.size(), 1u);
  EXPECT_NEAR(run.points[0].nominal[1], 40, 1e-9);
  EXPECT_EQ(run.end_reason, "end");
}

TEST_F(MachineEdge, SilenceGarbageAndHangUpEndTheSeriesWithAMessage) {
  ASSERT_TRUE(started);
  read_faces({square_face(1, 0, 0, 0, 100)});
  // The line is cut while the program waits for the second point.
  struct Case {
    const char* script;
    const char* reason;
    int text;
    int timeout_ms;
    bool cut;
  } cases[] = {{"30 -0.5 0 0 1 0\nSILENT\n", "time-out", 7342, 600, false},
               {"30 -0.5 0 0 1 0\n#@!garbage\n", "bad reply", 7343, 2000, false},
               {"30 -0.5 0 0 1 0\nSILENT\n", "link lost", 6974, 3000, true},
               {"30 -0.5 0 0 1 0\nLFONLY 40 -0.5 0 0 1 0\n", "line end", 8201, 5000, false}};
  for (const Case& c : cases) {
    SerialPeer& p = SerialPeer::get();
    platform::MSComm1().set_PortOpen(false);
    machine_point() = {};
    machine_point().timeout_ms = c.timeout_ms;
    p.script_points(c.script);
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(20);
    if (c.cut) QTimer::singleShot(300, [&p] { p.hang_up(); });
    measure({0, 0, 0, 0}, {0, 0, 0, 0}, 20, 0, int(PointSource::kMachine));
    const EdgeRun& run = last_edge_run();
    EXPECT_EQ(run.end_reason, c.reason);
    ASSERT_EQ(run.points.size(), 1u) << c.reason;  // the point before stays
    EXPECT_NEAR(run.points[0].dn, -0.5, 1e-9) << c.reason;
    EXPECT_EQ(drive.read(kPointResultPath).substr(0, 11), "30,-0.5,0\r\n") << c.reason;
    ASSERT_FALSE(texts().empty());
    EXPECT_EQ(texts().back().substr(0, frame::text(c.text).size()), frame::text(c.text)) << c.reason;
    if (c.text == 7343) {
      EXPECT_NE(texts().back().find("#@!garbage"), std::string::npos);
    }
    if (c.text == 8201) {
      EXPECT_EQ(texts().back(), frame::text(8201) + "40 -0.5 0 0 1 0");
    }
    if (c.text == 7342) {
      EXPECT_GE(ticks, 10);  // the window kept its events
    }
  }
}

}  // namespace

namespace {

// The tool's edge points and geometry points recomputed with SciPy and
// NumPy from the VDA-FS file's own numbers (edge_scipy_check.py).
TEST(MeasureDump, EdgePointsAndGeometryPointsAgreeWithScipy) {
  QTemporaryDir dir;
  QProcess check;
  check.start(MEASUREMENT_PYTHON, {QString(MEASUREMENT_FIXTURES) + "/../edge_scipy_check.py", MEASURE_DUMP, dir.path()});
  ASSERT_TRUE(check.waitForFinished(240000));
  EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString() << check.readAllStandardError().toStdString();
}

}  // namespace

namespace {

// What the fuzzers of the point replies and the edge search kept.
TEST(EdgeFuzzFindings, RepliesAndDamagedFacesAreTakenOrRefusedCleanly) {
  for (const char* reader : {"point_reply", "edge_search"}) {
    const std::filesystem::path dir = std::filesystem::path(MEASUREMENT_FIXTURES) / "fuzz" / reader;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      ++files;
      if (std::string(reader) == "point_reply") EXPECT_TRUE(edge_inputs::point_reply(bytes.str())) << entry.path();
      else EXPECT_TRUE(edge_inputs::edge_search(bytes.str())) << entry.path();
    }
    EXPECT_GT(files, 0) << reader;
  }
}

}  // namespace

namespace {

TEST_F(EdgePoint, TheDataEntryDialogShrinksToItsRowsAndTheCaptionEditorHasItsHeading) {
  ASSERT_TRUE(started);
  forms::EntradadatosForm& e = forms::Entradadatos();
  // A hidden window is fitted when it is shown.
  frame::state().entry_panel_last_row = 0;
  forms::set_form_tw(&e, std::nullopt, std::nullopt, 4680, 12000);
  e.show();
  QCoreApplication::processEvents();
  EXPECT_LE(e.frameGeometry().height(), forms::twips_to_pixels(1095) + 1);
  EXPECT_LE(e.frameGeometry().width(), forms::twips_to_pixels(3195) + 1);
  const int one_row = e.height();
  frame::state().entry_panel_last_row = 4;
  forms::set_form_tw(&e, std::nullopt, std::nullopt, 4680, 12000);
  QCoreApplication::processEvents();
  EXPECT_GT(e.height(), one_row);
  EXPECT_LE(e.frameGeometry().height(), forms::twips_to_pixels(3395) + 1);
  EXPECT_EQ(forms::Inputtext().Label1->text(), rt::to_qstring(frame::text(581) + "\r" + frame::text(582)));
}

}  // namespace
