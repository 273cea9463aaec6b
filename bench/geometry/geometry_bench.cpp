// Nearest-point and pick queries against a store of 10,000 curves of four
// cubic segments each, laid out on a 100 x 100 grid 10 units apart.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "frame/state.h"
#include "curve_grid.h"
#include "geometry/arrays.h"
#include "geometry/nearest.h"
#include "view/picking.h"

namespace {

using bench_scene::kCurves;
void build_store() { bench_scene::build_curve_grid("geometry_bench"); }

// The store is built before the timing loop starts, so its cost stays out of the result.
void BM_NearestPointOnEveryCurve(benchmark::State& state) {
  build_store();
  geometry::CoefficientArray c;
  std::vector<int> orders;
  double best = 1e300;
  for (auto _ : state) {
    for (int n = 1; n <= kCurves; ++n) {
      double p, d, nx, ny, nz;
      geometry::pto_sobre_curv(503.3, 507.1, 1.0, n, p, d, 0.1, c, orders, 0, nx, ny, nz);
      // `best` carries over from pass to pass, which does not alter the work: it is never handed
      // to the query, unlike `bound` in the pick benchmark.
      best = std::min(best, d);
    }
  }
  benchmark::DoNotOptimize(best);
  // The rate flag divides the total by the measured time: 100 passes over 10,000 curves in 2 s
  // show as 500,000 curves/s.
  state.counters["curves/s"] = benchmark::Counter(double(kCurves) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NearestPointOnEveryCurve)->Unit(benchmark::kMillisecond);

void BM_PickOverEveryCurve(benchmark::State& state) {
  build_store();
  geometry::CoefficientArray c(1, 30, 30, 3);
  for (auto _ : state) {
    // Starts again at 9999 on each pass; otherwise later passes would begin with the closest
    // distance already found and no longer repeat the first one's queries.
    double bound = 9999;
    for (int n = 1; n <= kCurves; ++n) {
      int found, segment, nu, nv;
      double d, t;
      frame::state().message_text.clear();
      view::busca_curva(n, c, found, d, bound, 7.0, -9.0, 1, segment, t, nu, nv);
      // A hit tightens the bound handed to the curves after it: hits at 5, 8 and 3 leave it at 5,
      // 5 and 3.
      if (found == 1 && d < bound) bound = d;
    }
    benchmark::DoNotOptimize(bound);
  }
  state.counters["curves/s"] = benchmark::Counter(double(kCurves) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PickOverEveryCurve)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
