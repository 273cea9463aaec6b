// The arc tracing as the machining run uses it: a whole circle of radius 500
// at the standard tolerance, its chords written to tramos.dat and every step
// checked for a gouge against a contour of 30 000 points (1500 steps of 20
// segments) that winds round it; and the tool drawing of one repaint.

#include <benchmark/benchmark.h>

#include "../offscreen_main.h"

#include <cmath>
#include <map>

#include "curve_grid.h"
#include "frame/numbered_settings.h"
#include "frame/state.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "geometry/records.h"
#include "machining/contour_index.h"
#include "machining/arc_tracing.h"
#include "machining/path_records.h"
#include "machining/state.h"
#include "machining/tool_drawing.h"
#include "runtime/files.h"
#include "view/canvas.h"
#include "view/painting.h"
#include "view/state.h"

namespace {

constexpr int kContourPoints = 30000;

// A contour 30 units outside the circle of radius 500, with a wave of
// amplitude 12 that brings it within the tool radius in places.
void write_contour() {
  auto& f = rt::files();
  f.close(90), f.close(91);
  std::filesystem::remove(rt::host_path(machining::kContourStepsFile));
  std::filesystem::remove(rt::host_path(machining::kContourSegmentsFile));
  f.open_random(90, machining::kContourStepsFile, machining::kContourStepSlot);
  f.open_random(91, machining::kContourSegmentsFile, machining::kContourSegmentSlot);
  auto at = [](int k) {
    const double a = 2 * 3.14159265358979 * k / kContourPoints;
    const double r = 530 + 12 * std::sin(40 * a);
    return std::array<double, 2>{r * std::cos(a), r * std::sin(a)};
  };
  rt::Bytes segments, steps;
  int count = 0;
  machining::ContourStepRecord step;
  for (int k = 1; k < kContourPoints; ++k) {
    const auto a = at(k - 1), b = at(k);
    machining::ContourSegmentRecord s;
    s.start_x = a[0], s.start_y = a[1];
    s.end_x = b[0], s.end_y = b[1];
    segments += machining::contour_segment_layout.encode(s);
    if ((k - 1) % 20 == 0) {
      step = {};
      step.first = k;
      step.x1 = step.y1 = 1e9f, step.x2 = step.y2 = -1e9f;
    }
    step.last = k;
    for (const auto& p : {a, b}) {
      step.x1 = std::min(step.x1, float(p[0])), step.x2 = std::max(step.x2, float(p[0]));
      step.y1 = std::min(step.y1, float(p[1])), step.y2 = std::max(step.y2, float(p[1]));
    }
    if (k % 20 == 0 || k == kContourPoints - 1) {
      steps += machining::contour_step_layout.encode(step);
      ++count;
    }
  }
  f.close(90), f.close(91);
  f.open_binary(90, machining::kContourStepsFile);
  f.put_bytes(90, 1, steps);
  f.close(90);
  f.open_binary(91, machining::kContourSegmentsFile);
  f.put_bytes(91, 1, segments);
  f.close(91);
  machining::state().segment_count = count;
  machining::contour_files_changed();
}

void BM_WholeCircleWithGougeCheck(benchmark::State& state) {
  bench_scene::open_empty_store("machining_bench", 10);
  write_contour();
  auto& s = frame::state();
  s.int_settings[frame::kArcTraceMode] = 0;
  s.int_settings[frame::kArcSegmentCheck] = 1;
  s.real_settings[frame::kGougeTolerance] = 0.01;
  geometry::model().current_radius = 20;
  auto& m = machining::state();
  m.arc_check_last = 1;  // the whole circle, whatever it meets
  geometry::numerics().tool_side_sign = -1;
  rt::files().close(5);
  rt::files().open_random(5, machining::kSegmentsFile, machining::kSegmentSlot);
  int records = 0, verdict = 0;
  for (auto _ : state) {
    // From angle 0 round to just short of it, counterclockwise.
    machining::ArcArgs a;
    a.start_x = 500, a.start_y = 0;
    a.end_x = 500 * std::cos(-1e-4), a.end_y = 500 * std::sin(-1e-4);
    machining::circulo1(a);
    records = a.segment_record;
    verdict = m.gouge_verdict;
  }
  rt::files().close(5);
  state.counters["segments"] = records;
  state.counters["verdict"] = verdict;
  state.counters["clearance"] = s.real_settings[frame::kCheckedMoveClearance];
}
BENCHMARK(BM_WholeCircleWithGougeCheck)->Unit(benchmark::kMillisecond);

// The tool at both ends of a straight curve, as every repaint draws it.
void BM_ToolDrawing(benchmark::State& state) {
  bench_scene::open_empty_store("machining_bench", 10);
  bench_scene::top_view();
  auto& g = geometry::model();
  for (int k = 0; k < 3; ++k) {
    g.curve_end_table.at(9 + k, 1) = k == 0 ? 0 : 0;
    g.curve_end_table.at(15 + k, 1) = k == 0 ? 100 : 0;
    g.curve_end_table.at(12 + k, 1) = k == 1 ? 1 : 0;
    g.curve_end_table.at(18 + k, 1) = k == 1 ? 1 : 0;
  }
  rt::files().close(90);
  rt::files().open_random(90, geometry::kCurveParametersPath, geometry::kCurveParameterSlot);
  rt::files().put(90, 1, geometry::encode_curve_parameters({}));
  rt::files().close(90);
  auto& s = frame::state();
  s.app_mode = 2;
  s.int_settings[frame::kCurrentCurve] = 1;
  machining::state() = {};
  machining::state().machining_tool_radius = 10;
  g.current_radius = 10;
  view::RecordingCanvas canvas;
  std::map<int, view::LineControl> lines{{0, {}}, {1, {}}, {2, {}}};
  view::PictureRedirect redirect({&canvas, &lines, nullptr});
  for (auto _ : state) {
    canvas.ops.clear();
    machining::dibutil();
  }
  state.counters["primitives"] = double(canvas.ops.size());
}
BENCHMARK(BM_ToolDrawing)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench_main::run_offscreen(argc, argv); }
