// The smoothing of the stretch between two arcs of radius 5 (two bumps with
// a flat dip between them) by the line tangent to both: the whole run
// (sampling both zones at the curvature sagitta, the search, the tentative
// store and the deviations), and the search alone on the loaded samples.

#include <benchmark/benchmark.h>

#include "../offscreen_main.h"
#include "bench_store.h"

#include <cmath>
#include <string>

#include "geometry/arcs.h"
#include "geometry/conversions.h"
#include "geometry/store.h"
#include "geometry/model.h"
#include "geometry/smoothing.h"
#include "geometry/stretch_smoothing.h"

namespace {

// One cubic piece of the arc about (cx, 0) of radius 5 from 150 to 30
// degrees, then the dip, then the second arc.
std::string text_block() {
  geometry::PoleArray poles(4, 1, 3), c(4, 1, 3);
  const double pi = std::acos(-1.0), k = 4.0 / 3.0 * std::tan(-120 * pi / 180 / 4), r = 5;
  auto arc = [&](double cx) {
    const double a0 = 150 * pi / 180, a1 = 30 * pi / 180;
    const double p[4][2] = {{cx + r * std::cos(a0), r * std::sin(a0)},
                            {cx + r * (std::cos(a0) - k * std::sin(a0)), r * (std::sin(a0) + k * std::cos(a0))},
                            {cx + r * (std::cos(a1) + k * std::sin(a1)), r * (std::sin(a1) - k * std::cos(a1))},
                            {cx + r * std::cos(a1), r * std::sin(a1)}};
    for (int i = 1; i <= 4; ++i) poles(i, 1, 1) = p[i - 1][0], poles(i, 1, 2) = p[i - 1][1], poles(i, 1, 3) = 0;
    geometry::polos_a_coef(4, poles, c);
    return geometry::text_block_segment(4, c);
  };
  const double x = r * std::cos(pi / 6);
  geometry::PoleArray line(2, 1, 3);
  line(1, 1, 1) = x, line(1, 1, 2) = 2.5, line(2, 1, 1) = 20 - 2 * x;
  return arc(0) + geometry::text_block_segment(2, line) + arc(20) + geometry::kTextBlockEnd;
}

int set_up() {
  static int curve = 0;
  if (curve != 0) return curve;
  bench_store::open_fresh_store("stretch_smoothing_bench");
  geometry::write_file(geometry::kTextBlockPath, text_block());
  geometry::store_and_register();
  curve = geometry::model().curve_count;
  return curve;
}

void BM_LineOverTwoArcsOfRadiusFive(benchmark::State& state) {
  const int curve = set_up();
  for (auto _ : state) {
    geometry::SmoothingRun run;
    run.curve = curve, run.segment_start = 1, run.segment_end = 3, run.kind = 1;
    if (geometry::suaviza_como_recta(run) != geometry::SmoothingOutcome::Converged) state.SkipWithError("no line");
  }
  geometry::discard_tentative();
}
BENCHMARK(BM_LineOverTwoArcsOfRadiusFive)->Unit(benchmark::kMillisecond);

void BM_SearchOnLoadedSamples(benchmark::State& state) {
  const int curve = set_up();
  geometry::StoredSegment a, b;
  geometry::read_stored_segment(curve, 1, a);
  geometry::read_stored_segment(curve, 3, b);
  // The samples as the sampling gives them: one every 2 degrees or so.
  auto zone = [](const geometry::StoredSegment& s) {
    geometry::ZoneSamples z;
    for (int i = 0; i <= 60; ++i) {
      const double u = i / 60.0;
      const geometry::Vec3 d = s.derivative(u);
      const double l = std::sqrt(d[1] * d[1] + d[2] * d[2] + d[3] * d[3]);
      z.point.push_back(s.point(u));
      z.tangent.push_back({0, d[1] / l, d[2] / l, d[3] / l});
      z.parameter.push_back(u);
    }
    return z;
  };
  const geometry::ZoneSamples z1 = zone(a), z2 = zone(b);
  for (auto _ : state) {
    geometry::SmoothingRun run;
    run.curve = curve, run.kind = 1;
    if (geometry::search_replacement(run, a, b, z1, z2) != geometry::SmoothingOutcome::Converged)
      state.SkipWithError("no line");
  }
}
BENCHMARK(BM_SearchOnLoadedSamples)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_main::run_offscreen(argc, argv); }
