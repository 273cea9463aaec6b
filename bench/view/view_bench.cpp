// The full repaint of 10,000 curves of four cubic segments each (the grid
// scene of the geometry benchmark), onto a recording canvas and onto an
// offscreen drawing surface: first with the point cache empty, then with
// every curve cached; and a hover and picks over the same scene with stored
// points and a tool path.

#include <benchmark/benchmark.h>

#include "../offscreen_main.h"

#include <QApplication>
#include <cstdlib>
#include <string>

#include "forms/forms.h"
#include "frame/state.h"
#include "commands/state.h"
#include "curve_grid.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "runtime/files.h"
#include "view/curves.h"
#include "view/elements.h"
#include "view/mouse.h"
#include "view/pick_state.h"
#include "geometry/model.h"
#include "view/canvas.h"
#include "view/painting.h"
#include "view/state.h"
#include "view/surface.h"

namespace {

using bench_scene::kCurves;

// What zoom to extents does to the cache: every curve is evaluated again.
void empty_cache() { view::reset_curve_cache(); }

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
// The grid with 1,000 stored points along its diagonal and a tool path of
// 1,000 elements of 100 records each (100,000 records), in the general
// application with its main window (the message list and read-outs).
void pick_scene() {
  bench_scene::build_curve_grid("view_bench");
  static bool done = false;
  if (done) return;
  done = true;
  // Loading the main window sets its own view: the top view comes back.
  forms::Vorlan();
  bench_scene::top_view();
  frame::State& s = frame::state();
  s.app_mode = 2;
  s.snap_nearest = 1;
  s.int_settings[frame::kRegisteredCurveCount] = kCurves;
  s.int_settings[frame::kCurrentCurve] = 5051;
  geometry::Model& g = geometry::model();
  rt::FileTable& f = rt::files();
  g.point_state_table.assign(1001, {});
  f.close(90);
  f.open_random(90, geometry::kStoredPointsPath, geometry::kPointParamRecord);
  for (int p = 1; p <= 1000; ++p) {
    geometry::PointParamRecord r;
    r.point_x = float(p), r.point_y = float(p), r.point_present = 1;
    f.put(90, p, geometry::point_param_layout.encode(r));
    g.point_state_table[size_t(p)][3] = 1;
  }
  f.close(90);
  s.int_settings[frame::kStoredPointCount] = 1000;
  f.open_random(90, machining::kToolPathIndexFile, machining::kToolPathSlot);
  f.open_random(91, machining::kToolPathPointsFile, machining::kToolPathSlot);
  for (int e = 1; e <= 1000; ++e) {
    machining::ToolPathIndexRecord idx;
    idx.first_record = (e - 1) * 100 + 1, idx.last_record = e * 100, idx.element_flag = 1;
    f.put(90, e, machining::tool_path_index_layout.encode(idx));
    for (int r = idx.first_record; r <= idx.last_record; ++r) {
      machining::ToolPathRecord pt;
      pt.code = 1, pt.x = float(r % 1000), pt.y = float(e), pt.z = 0, pt.path_state = 1;
      f.put(91, r, machining::tool_path_point_layout.encode(pt));
    }
  }
  f.close(90);
  f.close(91);
  s.int_settings[frame::kToolPathElementCount] = 1000;
  view::State& v = view::state();
  v.view_screen_width = v.view_screen_height = 2000;
  v.view_aspect_ratio = 1;
  v.view_kind = 1;
  s.standard_view = 1;
}

// Curve 5051 runs on the surface from about (0, -7.6) to (15, -7.6).
constexpr float kOnCurveX = 7, kOnCurveY = -7.6f;

void BM_HoverDistance(benchmark::State& state) {
  pick_scene();
  commands::state().current_command = -133;
  commands::state().check_from_menu = 1;
  bool right = false;
  for (auto _ : state) {
    right = !right;
    view::Picture1_MouseMove(0, 0, kOnCurveX + (right ? 3 : -3), kOnCurveY);
  }
}

// Point taking also measures every piece of the tool path.
void BM_PickPointOnCurve(benchmark::State& state) {
  pick_scene();
  commands::state().current_command = 26;
  view::pick().take_on_tool_paths = 1;
  frame::state().select_tool_paths = 1;
  geometry::model().picked_points.resize(1002);
  for (auto _ : state) {
    // The chain takes at most 1000 points: each pick starts it afresh.
    geometry::model().picked_point_count = 0;
    view::Picture1_MouseMove(0, 0, kOnCurveX, kOnCurveY + 6);
    view::Picture1_MouseDown(1, 0, kOnCurveX, kOnCurveY);
    view::Picture1_MouseUp(1, 0, kOnCurveX, kOnCurveY);
  }
  if (view::pick().picked_element != 5051) state.SkipWithError("the pick missed curve 5051");
}

void BM_PickSelectCurve(benchmark::State& state) {
  pick_scene();
  commands::state().current_command = -128;
  commands::state().selection_mode = 0;  // the toggle reads and writes nothing back
  // The stored points run along the diagonal through the curve: with them
  // selectable the pick would take one of them and never look at a curve.
  frame::State& s = frame::state();
  s.select_points = 0;
  s.select_curves = s.select_lines = s.select_circles = s.select_surfaces = 1;
  for (auto _ : state) {
    view::Picture1_MouseMove(0, 0, kOnCurveX, kOnCurveY + 6);
    view::Picture1_MouseDown(1, 0, kOnCurveX, kOnCurveY);
    view::Picture1_MouseUp(1, 0, kOnCurveX, kOnCurveY);
  }
  // Curves of the store come back from the selection with their sign.
  if (std::abs(frame::state().int_settings[frame::kPickedElement]) != 5051)
    state.SkipWithError(
        ("the selection missed curve 5051: " + std::to_string(frame::state().int_settings[frame::kPickedElement]))
            .c_str());
}

BENCHMARK(BM_RepaintRecordingCacheEmpty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintRecordingCacheFilled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintSurfaceCacheEmpty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintSurfaceCacheFilled)->Unit(benchmark::kMillisecond);
// After the repaints: the pick scene adds points and a tool path to draw.
// A right press on the curve: the pivot of a rotation, found among curves,
// stored points and the tool path.
void BM_PivotPick(benchmark::State& state) {
  pick_scene();
  commands::state().current_command = 0;
  for (auto _ : state) {
    view::Picture1_MouseDown(2, 0, kOnCurveX, kOnCurveY);
    view::Picture1_MouseUp(2, 0, kOnCurveX, kOnCurveY);
  }
  // Stored point 504 lies on the curve: the pivot prefers it.
  if (view::pick().picked_element == 0) state.SkipWithError("the pivot found nothing");
}

BENCHMARK(BM_HoverDistance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickPointOnCurve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickSelectCurve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PivotPick)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_main::run_offscreen(argc, argv); }
