// Clipper's offset of a closed 10,000-segment polygon with tool radius 5
// (ClipperOffset, round joins, arc tolerance 0.0005), the figure the tool
// path of one operation is measured against, and the new-segment check per
// path record on contours of 1,000, 10,000 and 30,000 segments.

#include <benchmark/benchmark.h>

#include "../geometry/bench_store.h"
#include "../offscreen_main.h"
#include "clipper_offset.h"

#include <cmath>
#include <vector>

#include "frame/numbered_settings.h"
#include "frame/state.h"
#include "geometry/contour_points.h"
#include "geometry/model.h"
#include "machining/contour_segments.h"
#include "machining/state.h"
#include "machining/tool_path.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadius = 5;

// A closed circle of `segments` chords of about 1 mm (the tool outside),
// split, gridded and written as point lines; returns its points.
std::vector<machining::ListPoint> set_up(int segments) {
  static bool stored = false;
  if (!stored) {
    stored = true;
    bench_store::open_fresh_store("tool_path_bench");
  }
  const double r = segments / (2 * kPi);
  std::vector<machining::ListPoint> pts;
  std::vector<geometry::ContourPoint> lines;
  for (int k = 0; k <= segments; ++k) {
    const double a = 2 * kPi * k / segments;
    pts.push_back({r * std::cos(a), r * std::sin(a), 0, 1, std::cos(a), std::sin(a), 0, 0, 1});
    geometry::ContourPoint p;
    p.x = pts.back().x, p.y = pts.back().y, p.c = 1, p.s = 1, p.i = std::cos(a), p.j = std::sin(a), p.u = 1;
    p.w = k + 1;
    lines.push_back(p);
  }
  machining::split_contour(pts);
  machining::cuadricula();
  geometry::write_contour_points(lines);
  geometry::model().current_radius = kRadius;
  auto& f = frame::state();
  f.real_settings[frame::kVanishingLength] = 0.001;
  f.real_settings[frame::kGougeTolerance] = 0.01;
  f.real_settings[frame::kCornerJoinTolerance] = 0.5;
  f.real_settings[frame::kWorkingBoxCell] = 1;
  f.active_param_9 = 2;
  machining::state().tool_side = 1;
  return pts;
}

void BM_ClipperOffset(benchmark::State& state) {
  const ClipperLib::Path poly = bench_clipper::polygon(set_up(int(state.range(0))));
  size_t points = 0;
  for (auto _ : state) {
    ClipperLib::Paths out = bench_clipper::offset(poly, kRadius);
    points = bench_clipper::first_path_points(out);
    benchmark::DoNotOptimize(out);
  }
  state.counters["offset_points"] = double(points);
}
BENCHMARK(BM_ClipperOffset)->Arg(10000)->Unit(benchmark::kMillisecond);

// One path record (a move along the offset circle) through the new-segment
// check: the grid keeps it flat in the contour's size.
void BM_NewSegmentCheckPerRecord(benchmark::State& state) {
  const int segments = int(state.range(0));
  set_up(segments);
  const double r = segments / (2 * kPi) + kRadius;
  auto& rs = frame::state().real_settings;
  for (auto _ : state) {
    rs[frame::kCheckedMoveStart] = r, rs[frame::kCheckedMoveStart + 1] = 0;
    rs[frame::kCheckedMoveEnd] = r, rs[frame::kCheckedMoveEnd + 1] = 1;
    rs[frame::kCheckedMoveStartZ] = rs[frame::kCheckedMoveEndZ] = 0;
    machining::state().preceding_contour_segment = 1;
    machining::NewSegmentCheck c;
    c.record_count = c.loop_end = 1;
    machining::veriseg_new(c);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_NewSegmentCheckPerRecord)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench_main::run_offscreen(argc, argv); }
