// The smoothing of a stretch between two picked limits: the line over two
// bumps, the rounding arc in a corner, the tentative replacement that a
// discard takes back without a trace, and the accepted curve.
#include <cmath>

#include "frame/slots.h"
#include "geo_fixture.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "geometry/segments.h"
#include "geometry/smoothing.h"
#include "geometry/stretch_smoothing.h"
#include "stretch_curves.h"

namespace {

using geometry::model;
using geometry::Vec3;

class StretchSmoothing : public GeoTest {
 protected:
  StretchSmoothing() {
    geometry::smoothing() = {};
    frame::state().real_settings[frame::kLongestPointStep] = 5.0;
    kept_readout = frame::upcalls().show_readout;
    frame::upcalls().show_readout = [this](const rt::Bytes& text) { readout = text; };
  }
  ~StretchSmoothing() override {
    geometry::discard_tentative();
    frame::upcalls().show_readout = kept_readout;
  }
  // Point of segment `s` (from 0) of the curve in store row `row` at u.
  static Vec3 point(int row, size_t s, double u) {
    const auto segs = geometry::read_segments(model().curve_table.at(10, row));
    Vec3 p{};
    double f = 1;
    for (const auto& k : segs.at(s)) {
      for (size_t a = 0; a < 3; ++a) p[a + 1] += k[a] * f;
      f *= u;
    }
    return p;
  }
  static void expect_near(const Vec3& a, const Vec3& b, double within) {
    for (size_t i = 1; i <= 3; ++i) EXPECT_NEAR(a[i], b[i], within) << "coordinate " << i;
  }
  size_t boxes_with(int text_number) {
    size_t n = 0;
    for (const auto& r : drive.boxes().records())
      if (r.text() == frame::text(text_number)) ++n;
    return n;
  }
  rt::Bytes readout;
  std::function<void(const rt::Bytes&)> kept_readout;
};

TEST_F(StretchSmoothing, LineOverTwoBumpsIsTangentToBothAndAcceptedBetweenTheirPieces) {
  ASSERT_TRUE(started);
  const int n = add_curve(stretch_curves::two_bumps());
  ASSERT_GT(n, 0);
  auto& st = model().curve_state_table;
  const auto cache = std::make_tuple(st.at(8, n), st.at(9, n), st.at(10, n), geometry::numerics().sampled_line_count);

  geometry::SmoothingRun run;
  run.curve = -n, run.segment_start = 3, run.segment_end = 1, run.kind = 1;
  ASSERT_EQ(geometry::suaviza_como_recta(run), geometry::SmoothingOutcome::Converged);
  EXPECT_EQ(run.segment_start, 1);
  EXPECT_EQ(run.segment_end, 3);
  // The tops of both bumps, at the middle of the first and the last third.
  EXPECT_NEAR(run.zone_parameter_start, 1.0 / 6.0, 1e-3);
  EXPECT_NEAR(run.zone_parameter_end, 5.0 / 6.0, 1e-3);
  // Tentative: in the row after the last curve, drawn, not counted.
  EXPECT_EQ(model().curve_count, n);
  EXPECT_EQ(frame::state().int_settings[frame::kDrawPendingCurve], 1);
  // The touching point is the end-zone sample within 0.01 of the line.
  expect_near(point(n + 1, 0, 0), {0, 0, 5, 0}, 2e-3);
  expect_near(point(n + 1, 0, 1), {0, 20, 5, 0}, 2e-2);
  ASSERT_TRUE(run.line_shown);
  expect_near(run.line_to[1], {0, 100, 5, 0}, 5e-2);
  // The dip of the stretch lies 2.5 under the line.
  ASSERT_TRUE(run.measured);
  EXPECT_NEAR(run.largest, 2.5, 2e-3);
  EXPECT_EQ(readout.rfind(frame::text(1938), 0), 0u);
  // Samples of a tentative curve stay out of the point cache.
  EXPECT_EQ(std::make_tuple(st.at(8, n), st.at(9, n), st.at(10, n), geometry::numerics().sampled_line_count), cache);

  ASSERT_TRUE(geometry::suaviza_como_recta_aceptar(n, 1, 3, run.zone_parameter_start, run.zone_parameter_end, 1, 1));
  ASSERT_EQ(model().curve_count, n + 1);
  EXPECT_EQ(geometry::read_segments(model().curve_table.at(10, n + 1)).size(), 3u);
  expect_near(point(n + 1, 0, 0), point(n, 0, 0), 1e-9);
  expect_near(point(n + 1, 0, 1), point(n + 1, 1, 0), 1e-9);  // head meets line
  expect_near(point(n + 1, 1, 1), point(n + 1, 2, 0), 1e-9);  // line meets tail
  expect_near(point(n + 1, 2, 1), point(n, 2, 1), 1e-9);
  EXPECT_EQ(model().curve_table.at(4, n), 0);  // the source is hidden
  EXPECT_FALSE(geometry::tentative_held());
}

TEST_F(StretchSmoothing, RoundingArcInACornerAndADiscardLeavesNoTrace) {
  ASSERT_TRUE(started);
  const int n = add_curve(stretch_curves::line_arc_line(0.0));
  ASSERT_GT(n, 0);
  const std::string store = drive.read(kStore), parameters = drive.read("c:\\K_T_R\\temp\\curvas.par");
  const auto table = model().curve_table;
  const int store_curves = model().store_curve_count, last = model().geo_last_record;

  geometry::SmoothingRun run;
  run.curve = n, run.segment_start = 1, run.segment_end = 3, run.kind = 2, run.radius = 20;
  ASSERT_EQ(geometry::suaviza_como_recta(run), geometry::SmoothingOutcome::Converged);
  // The fillet of radius 20 touches the lines at (-10, 0) and (10, 20).
  EXPECT_NEAR(run.zone_parameter_start, 1.0 / 6.0, 1e-4);
  EXPECT_NEAR(run.zone_parameter_end, 2.0 / 3.0 + 1.0 / 6.0, 1e-4);
  expect_near(point(n + 1, 0, 0), {0, -10, 0, 0}, 1e-3);
  expect_near(point(n + 1, 0, 0.5), {0, -10 + 20 * std::sqrt(0.5), 20 - 20 * std::sqrt(0.5), 0}, 1e-3);
  EXPECT_NE(drive.read(kStore), store);

  geometry::discard_tentative();
  EXPECT_EQ(drive.read(kStore), store);
  EXPECT_EQ(drive.read("c:\\K_T_R\\temp\\curvas.par"), parameters);
  EXPECT_EQ(model().curve_table.at(10, n + 1), table.at(10, n + 1));
  EXPECT_EQ(model().store_curve_count, store_curves);
  EXPECT_EQ(model().geo_last_record, last);
  EXPECT_EQ(frame::state().int_settings[frame::kDrawPendingCurve], 0);

  // Limits that are not segments of the curve, or zone parameters outside
  // their segments, are refused and store nothing.
  struct Bad {
    int s1, s2;
    double zs, ze;
  };
  for (const Bad& b : {Bad{1, 1, 0.1, 0.2}, Bad{1, 4, 0.1, 0.9}, Bad{0, 3, 0.1, 0.9}, Bad{1, 3, 0.5, 0.9},
                       Bad{1, 3, 0.1, 0.5}})
    EXPECT_FALSE(geometry::suaviza_como_recta_aceptar(n, b.s1, b.s2, b.zs, b.ze, 2, 1)) << b.s1 << b.s2 << b.zs;
  EXPECT_EQ(model().curve_count, n);
  EXPECT_EQ(drive.read(kStore), store);

  // Contact points at different heights are joined by a cubic built through
  // the picked points and the creation tangents, which are the user's again
  // afterwards.
  const int lifted = add_curve(stretch_curves::line_arc_line(1.0));
  auto& nm = geometry::numerics();
  model().picked_points.assign(4, Vec3{0, 7, 7, 7});
  nm.start_tangent_on = 0, nm.end_tangent_on = 0;
  run = {};
  run.curve = lifted, run.segment_start = 1, run.segment_end = 3, run.kind = 2, run.radius = 20;
  // The end zone lies 1 above the plane of the search, so no candidate
  // comes closer than that: the best one is kept unconverged.
  EXPECT_EQ(geometry::suaviza_como_recta(run), geometry::SmoothingOutcome::NotConverged);
  EXPECT_EQ(boxes_with(1934), 1u);
  const std::vector<Vec3> sevens(4, Vec3{0, 7, 7, 7});
  EXPECT_EQ(model().picked_points, sevens);
  EXPECT_EQ(nm.start_tangent_on + nm.end_tangent_on, 0);
}

TEST_F(StretchSmoothing, TouchingSearchRefusesAnEmptyBracket) {
  ASSERT_TRUE(started);
  const int n = add_curve(stretch_curves::two_bumps());
  geometry::StoredSegment a, b;
  ASSERT_TRUE(geometry::read_stored_segment(n, 1, a));
  ASSERT_TRUE(geometry::read_stored_segment(n, 3, b));
  EXPECT_FALSE(geometry::read_stored_segment(n, 4, b));
  geometry::ZoneSamples zone;
  zone.point.push_back({0, 20, 5, 0});
  zone.tangent.push_back({0, 1, 0, 0});
  zone.parameter.push_back(0.5);
  const geometry::TouchSearch search{&a, &b, 1, 5.0, 1};
  const size_t boxes = drive.boxes().count();
  for (auto [from, to, samples] : {std::tuple{0.3, 0.3, zone}, std::tuple{0.3, 0.6, geometry::ZoneSamples{}}}) {
    int side = 1;
    EXPECT_EQ(geometry::busca_en_dos_zonas(search, from, to, side, 2, samples).status, -1);
  }
  EXPECT_EQ(drive.boxes().count(), boxes);
  int side = 1;
  const geometry::Touch found = geometry::busca_en_dos_zonas(search, 0.3, 0.6, side, 3, zone);
  EXPECT_EQ(found.status, 0);
  EXPECT_NEAR(found.u, 0.5, 1e-3);
}

}  // namespace
