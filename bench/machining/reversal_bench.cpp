// The reversal of a contour (command 53) whose main list and both side lists
// hold 30,000 point lines each: the three lists read as one block of the
// point-line cache, reversed and written back, the parameter record and the
// working list written; and the reversal in memory alone.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "../geometry/curve_grid.h"
#include "frame/state.h"
#include "frame/working_files.h"
#include "geometry/model.h"
#include "geometry/records.h"
#include "geometry/sampling.h"
#include "geometry/store.h"
#include "machining/curve_reversal.h"
#include "machining/jobs.h"
#include "runtime/files.h"

namespace {

constexpr int kLines = 30000;
constexpr int kCurve = 1;

void set_up() {
  static bool done = false;
  if (done) return;
  done = true;
  bench_scene::open_empty_store("machining_reversal_bench", 2);
  rt::FileTable& f = rt::files();
  f.open_random(frame::kFicheFile, frame::kCurveCache, geometry::kCacheRecord);
  // A wave of 30,000 lines in 300 elements, then its two offsets.
  std::string block;
  block.reserve(size_t(3 * kLines) * geometry::kCacheRecord);
  for (int list = 0; list < 3; ++list) {
    const double offset = list == 0 ? 0 : list == 1 ? 5 : -5;
    for (int k = 0; k < kLines; ++k) {
      const double x = 0.1 * k, y = 20 * std::sin(x / 30), nx = -std::cos(x / 30) * 2 / 3, ny = 1;
      const double len = std::hypot(nx, ny);
      rt::Bytes line = geometry::point_line({0, x + offset * nx / len, y + offset * ny / len, 0}, 1 + k / 100,
                                            nx / len, ny / len, 0, 45.0 + k % 7, 0.5);
      line.resize(geometry::kCacheRecord, ' ');
      block += line;
    }
  }
  f.put_block(frame::kFicheFile, 1, block);
  auto& st = geometry::model().curve_state_table;
  st.at(5, kCurve) = kLines;
  st.at(9, kCurve) = 1, st.at(10, kCurve) = kLines;
  st.at(11, kCurve) = 1, st.at(13, kCurve) = kLines + 1, st.at(14, kCurve) = 2 * kLines;
  st.at(12, kCurve) = 1, st.at(15, kCurve) = 2 * kLines + 1, st.at(16, kCurve) = 3 * kLines;
  st.at(20, kCurve) = 1;
  f.open_random(90, geometry::kCurveParametersPath, geometry::kCurveParameterSlot);
  geometry::CurveParameterRecord rec{};
  rec.head.first_segment = 100, rec.head.start_parameter = 0.25f;
  rec.head.last_segment = 20000, rec.head.end_parameter = 0.5f;
  rec.tail.block_count = 300, rec.tail.start_option = 1, rec.tail.end_option = 300;
  f.put(90, kCurve, geometry::encode_curve_parameters(rec));
  f.close(90);
}

void BM_ReverseThreeLists(benchmark::State& state) {
  set_up();
  for (auto _ : state) {
    int curve = kCurve;
    machining::invcurv(curve);
    benchmark::DoNotOptimize(curve);
  }
}
BENCHMARK(BM_ReverseThreeLists)->Unit(benchmark::kMillisecond);

// The same reversal without the files: the three lists in memory.
void BM_ReverseInMemory(benchmark::State& state) {
  set_up();
  machining::ReversalInput in;
  in.curve = kCurve;
  for (int k = 0; k <= 20; ++k) in.state[size_t(k)] = geometry::model().curve_state_table.at(k, kCurve);
  in.record.head.first_segment = 100, in.record.head.last_segment = 200;
  in.block_first = 1;
  in.block = rt::files().get_block(frame::kFicheFile, 1, 3 * kLines);
  for (auto _ : state) {
    state.PauseTiming();
    machining::ReversalInput copy = in;
    state.ResumeTiming();
    benchmark::DoNotOptimize(machining::reverse_curve(std::move(copy)));
  }
}
BENCHMARK(BM_ReverseInMemory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
