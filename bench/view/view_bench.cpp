// The full repaint of 10,000 curves of four cubic segments each (the grid
// scene of the geometry benchmark), onto a recording canvas and onto an
// offscreen drawing surface: first with the point cache empty, then with
// every curve cached.

#include <benchmark/benchmark.h>

#include <QApplication>

#include "curve_grid.h"
#include "geometry/model.h"
#include "view/canvas.h"
#include "view/painting.h"
#include "view/state.h"
#include "view/surface.h"

namespace {

using bench_scene::kCurves;

// What zoom to extents does to the cache: every curve is evaluated again.
void empty_cache() {
  geometry::Model& g = geometry::model();
  for (int n = 1; n <= g.curve_count; ++n) {
    g.curve_table.at(12, n) = 0;
    g.curve_table.at(13, n) = 0;
    g.curve_real_table.at(5, n) = 0.0;
  }
  view::state().curve_cache_count = 0;
}

template <class Target>
void repaint(benchmark::State& state, Target& target, view::Canvas& canvas, bool cached) {
  bench_scene::build_curve_grid("view_bench");
  std::map<int, view::LineControl> lines{{0, {}}, {1, {}}, {2, {}}};
  view::PictureRedirect redirect({&canvas, &lines, nullptr});
  empty_cache();
  if (cached) view::painting();
  for (auto _ : state) {
    state.PauseTiming();
    target.clear();
    if (!cached) empty_cache();
    state.ResumeTiming();
    view::painting();
  }
  state.counters["curves/s"] = benchmark::Counter(double(kCurves) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["cache entries"] = view::state().curve_cache_count;
}

struct Recorder {
  view::RecordingCanvas canvas;
  void clear() { canvas.ops.clear(); }
};

// The main window's surface at its usual size, scale -1000..1000 across.
struct Surface {
  Surface() {
    surface.resize(1333, 1091);
    surface.fit_image();
    surface.set_scale(-1000, -1000, 2000, 1636);
  }
  view::DrawingSurface surface;
  void clear() { surface.clear(); }
};

void BM_RepaintRecordingCacheEmpty(benchmark::State& state) {
  Recorder r;
  repaint(state, r, r.canvas, false);
}
void BM_RepaintRecordingCacheFilled(benchmark::State& state) {
  Recorder r;
  repaint(state, r, r.canvas, true);
}
void BM_RepaintSurfaceCacheEmpty(benchmark::State& state) {
  Surface s;
  repaint(state, s, s.surface.canvas(), false);
}
void BM_RepaintSurfaceCacheFilled(benchmark::State& state) {
  Surface s;
  repaint(state, s, s.surface.canvas(), true);
}
BENCHMARK(BM_RepaintRecordingCacheEmpty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintRecordingCacheFilled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintSurfaceCacheEmpty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintSurfaceCacheFilled)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
