// Window selection and a single pick over the benchmark scene: 10,000 curves
// (the grid of the geometry benchmark), 1,000 stored points and a tool path
// of 1,000 elements of 100 records each (100,000 records), for command 145,
// which runs the point, the tool-path and the curve passes.

#include <benchmark/benchmark.h>

#include "../offscreen_main.h"

#include <QApplication>
#include <cstring>

#include "commands/selection.h"
#include "commands/state.h"
#include "curve_grid.h"
#include "frame/state.h"
#include "geometry/model.h"
#include "geometry/neighbours.h"
#include "geometry/store.h"
#include "runtime/files.h"
#include "view/elements.h"
#include "view/painting.h"
#include "view/pick_dispatch.h"

namespace {

// Times commands::selectcur on a scene that is built once and then shared by the three benchmarks.
// The builder fills the geometry model, writes the point and tool-path files and sets the matching
// counts. Each benchmark then picks a command number and, through global state, a window or no
// window before every call. The window runs finish by reading the pick list back to report its
// length.
constexpr int kPoints = 1000;
constexpr int kElements = 1000;
constexpr int kRecordsPerElement = 100;

template <class V>
void put(std::string& rec, size_t offset, V v) {
  std::memcpy(rec.data() + offset, &v, sizeof v);
}

void build_selection_scene() {
  // The library may enter a benchmark function several times while it settles the iteration count,
  // so later calls must find the scene ready and return at once.
  static bool built = false;
  if (built) return;
  built = true;
  // Has to come first: it closes all open files and replaces the whole geometry model, which would
  // wipe the point table filled below.
  bench_scene::build_curve_grid("commands_bench");
  frame::State& s = frame::state();
  s.select_points = s.select_curves = s.select_surfaces = s.select_lines = s.select_circles = 1;
  s.select_measured_points = s.select_saved_points = s.select_tool_paths = 1;
  geometry::Model& g = geometry::model();
  constexpr int kFile = 90;
  // Points scattered over the grid.
  g.point_state_table.assign(kPoints + 1, {0, 0, 0, 1});
  rt::files().open_binary(kFile, geometry::kStoredPointsPath);
  std::string all;
  for (int i = 1; i <= kPoints; ++i) {
    std::string rec(90, '\0');
    // 37 and 1000 share no factor, so the 1000 points get 1000 different x values: i = 1 gives 37
    // and i = 28 wraps round to 36.
    put(rec, 0, float((i * 37) % 1000));
    put(rec, 4, float((i * 91) % 1000));
    put(rec, 8, 0.0f);
    all += rec;
  }
  rt::files().put_bytes(kFile, 1, all);
  rt::files().close(kFile);
  s.int_settings[frame::kStoredPointCount] = kPoints;
  // Path elements: rows of zigzags across the grid.
  std::string index, points;
  for (int e = 1; e <= kElements; ++e) {
    std::string rec(83, '\0');
    // Record numbers count from 1 and the ranges join without a gap: element 1 owns 1 to 100,
    // element 2 owns 101 to 200.
    const int first = (e - 1) * kRecordsPerElement + 1;
    put(rec, 6, int32_t(first));
    put(rec, 10, int32_t(first + kRecordsPerElement - 1));
    put(rec, 14, int16_t(1));
    index += rec;
    const float y0 = float(e % 1000);
    for (int r = 0; r < kRecordsPerElement; ++r) {
      std::string p(83, '\0');
      put(p, 0, int16_t(1));
      put(p, 2, float(r * 10));
      // Odd records sit one unit higher, which makes the zigzag: element 5 alternates between y =
      // 5 and y = 6 while x goes from 0 to 990.
      put(p, 6, y0 + float(r % 2));
      put(p, 28, int16_t(1));
      points += p;
    }
  }
  rt::files().open_binary(kFile, machining::kToolPathIndexFile);
  rt::files().put_bytes(kFile, 1, index);
  rt::files().close(kFile);
  rt::files().open_binary(kFile, machining::kToolPathPointsFile);
  rt::files().put_bytes(kFile, 1, points);
  rt::files().close(kFile);
  s.int_settings[frame::kToolPathElementCount] = kElements;
  s.real_settings[frame::kVanishingLength] = 1e-6;
}

// The window in drawing-surface units (the grid spans about -950..950).
void select_window(benchmark::State& state, double x1, double x2, double y1, double y2) {
  build_selection_scene();
  view::RecordingCanvas canvas;
  std::map<int, view::LineControl> lines{{0, {}}, {1, {}}, {2, {}}};
  // Declared after canvas and lines, so it is destroyed before the objects it points to.
  view::PictureRedirect redirect({&canvas, &lines, nullptr});
  commands::state().current_command = 145;
  for (auto _ : state) {
    auto& n = geometry::neighbours();
    n.select_window = {0, x1, x2, y1, y2};
    n.select_window_active = 1;
    double px = x2, py = y2;
    commands::selectcur(px, py);
  }
  // The elements the last run listed.
  int listed = 0;
  rt::files().open_input(90, view::kPickListPath);
  while (!rt::files().eof(90)) {
    rt::files().line_input(90);
    ++listed;
  }
  rt::files().close(90);
  state.counters["listed"] = listed;
}

void BM_WindowTenthOfTheScene(benchmark::State& state) { select_window(state, -100, 200, -150, 150); }
void BM_WindowWholeScene(benchmark::State& state) { select_window(state, -1000, 1000, -1000, 1000); }

void BM_SinglePick(benchmark::State& state) {
  build_selection_scene();
  view::RecordingCanvas canvas;
  std::map<int, view::LineControl> lines{{0, {}}, {1, {}}, {2, {}}};
  view::PictureRedirect redirect({&canvas, &lines, nullptr});
  commands::state().current_command = -128;
  for (auto _ : state) {
    // The flag is shared state that the window benchmarks set to 1, so a single pick has to clear
    // it.
    geometry::neighbours().select_window_active = 0;
    double px = 3, py = 5;
    commands::selectcur(px, py);
  }
}

BENCHMARK(BM_WindowTenthOfTheScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowWholeScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SinglePick)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_main::run_offscreen(argc, argv); }
