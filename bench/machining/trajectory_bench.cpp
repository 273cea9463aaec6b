// The trajectory check of a 10,000-step element against closed contours of
// 1,000, 10,000 and 30,000 segments of about 1 mm (circles, the element on
// the tool's offset circle, R = 5), and veriseg and check_repass_path per
// call for a short move on the 30,000-segment contour. The same minima from
// Shapely through an STR tree: /usr/bin/python3 bench/machining/trajectory_peer.py.

#include <benchmark/benchmark.h>

#include "../geometry/bench_store.h"
#include "../offscreen_main.h"

#include <cmath>
#include <vector>

#include "frame/numbered_settings.h"
#include "frame/state.h"
#include "geometry/model.h"
#include "machining/arc_tracing.h"
#include "machining/contour_index.h"
#include "machining/contour_segments.h"
#include "machining/move_checks.h"
#include "machining/state.h"
#include "machining/trajectory_check.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadius = 5;
constexpr int kSteps = 10000;

// The contour circle of `segments` chords of about 1 mm, split and gridded.
double set_up(int segments) {
  static bool stored = false;
  if (!stored) {
    stored = true;
    bench_store::open_fresh_store("trajectory_bench");
  }
  const double r = segments / (2 * kPi);
  std::vector<machining::ListPoint> pts;
  for (int k = 0; k <= segments; ++k) {
    const double a = 2 * kPi * k / segments;
    pts.push_back({r * std::cos(a), r * std::sin(a), 0, 1, std::cos(a), std::sin(a), 0, 0, 0});
  }
  machining::split_contour(pts);
  machining::cuadricula();
  geometry::model().current_radius = kRadius;
  frame::state().real_settings[frame::kVanishingLength] = 0.001;
  frame::state().real_settings[frame::kGougeTolerance] = 0.01;
  machining::state().silent_check = 1;
  return r;
}

void BM_TrajectoryCheck(benchmark::State& state) {
  const int segments = int(state.range(0));
  const double r = set_up(segments) + kRadius + 0.05;
  std::vector<machining::ElementPoint> element;
  for (int k = 0; k <= kSteps; ++k) {
    const double a = 2 * kPi * k / kSteps;
    element.push_back({k + 1, 1, r * std::cos(a), r * std::sin(a), 0});
  }
  const machining::TrajectoryLimits limits{kRadius, kRadius, kRadius + 1, 0.001};
  const machining::ContourIndex& c = machining::contour_index();
  for (auto _ : state) {
    machining::TrajectoryReport report = machining::measure_trajectory(c, element, limits);
    benchmark::DoNotOptimize(report);
  }
  // The least distance of the last run, beside Shapely's.
  state.counters["min"] = machining::measure_trajectory(c, element, limits).min;
  state.counters["segments_held"] = c.segment_records();
  state.counters["per_step"] =
      benchmark::Counter(double(kSteps), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TrajectoryCheck)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

void BM_VerisegShortMove(benchmark::State& state) {
  const double r = set_up(30000) + kRadius + 0.5;
  auto& rs = frame::state().real_settings;
  rs[frame::kCheckedMoveStart] = r, rs[frame::kCheckedMoveStart + 1] = 0;
  rs[frame::kCheckedMoveEnd] = r, rs[frame::kCheckedMoveEnd + 1] = 2;
  for (auto _ : state) {
    machining::veriseg();
    benchmark::DoNotOptimize(rs[frame::kCheckedMoveClearance]);
  }
  state.counters["distance"] = rs[frame::kCheckedMoveClearance];
}
BENCHMARK(BM_VerisegShortMove)->Unit(benchmark::kMicrosecond);

void BM_RepassPathShortMove(benchmark::State& state) {
  const double r = set_up(30000) + kRadius + 0.5;
  frame::state().int_settings[frame::kCurrentCurve] = 1;
  double d = 0;
  for (auto _ : state) {
    machining::check_repass_path(r, 0, r, 2, d);
    benchmark::DoNotOptimize(d);
  }
  state.counters["distance"] = d;
}
BENCHMARK(BM_RepassPathShortMove)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench_main::run_offscreen(argc, argv); }
