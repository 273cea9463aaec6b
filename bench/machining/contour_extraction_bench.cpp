// Contour extraction of a 30,000-point contour: an open wave along X through
// the open-contour extraction, and a closed loop (a circle of radius 500)
// through the closed-contour extraction with its segment files and grid.

#include <benchmark/benchmark.h>

#include "../geometry/bench_store.h"
#include "../offscreen_main.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "frame/command_state.h"
#include "frame/state.h"
#include "geometry/arcs.h"
#include "geometry/records.h"
#include "geometry/sampling.h"
#include "geometry/smoothing.h"
#include "geometry/store.h"
#include "machining/contour_extraction.h"
#include "machining/state.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace {

constexpr int kPoints = 30000;
constexpr double kPi = 3.14159265358979323846;

// Writes the sampled list and returns its line count. Each element of the
// closed loop starts on the point where the previous one ends, as the
// sampling writes it (a gap would stop the split with a question).
int write_list(bool closed) {
  std::string text;
  int lines = 0;
  // A closed loop ends on its start point.
  for (int k = 0; k < kPoints + (closed ? 1 : 0); ++k) {
    geometry::Vec3 p{};
    double i = 0, j = 0;
    if (closed) {
      const double a = 2 * kPi * k / kPoints;
      p = {0, 500 * std::cos(a), 500 * std::sin(a), 0};
      i = -std::cos(a), j = -std::sin(a);
    } else {
      const double x = 0.1 * k, d = std::cos(x / 50);
      p = {0, x, 50 * std::sin(x / 50), 0};
      const double len = std::hypot(1, d);
      i = -d / len, j = 1 / len;
    }
    if (closed && k > 0 && k % 100 == 0) {
      text += geometry::point_line(p, k / 100, i, j, 0, 500, 0) + "\r\n";
      ++lines;
    }
    text += geometry::point_line(p, std::min(1 + k / 100, kPoints / 100), i, j, 0, 500, 0) + "\r\n";
    ++lines;
  }
  geometry::write_file(geometry::kSampledPath, text);
  return lines;
}

// The last failure the extraction met (the store's reporter answers Ignore).
std::string failure;

int set_up(bool closed, int start) {
  static bool stored = false;
  if (!stored) {
    stored = true;
    bench_store::open_fresh_store("contour_extraction_bench");
    rt::set_reporter([](int& number, std::string& name) {
      failure = name + std::to_string(number);
      return 5;
    });
    geometry::write_file(geometry::kTextBlockPath,
                         "CURVA VDA\n2,0,0,0\n2,3000,0,0\nCURVA VDA\n -1    3.45   3.45   3.45  \nfin de curva\n");
    geometry::store_and_register();
  }
  const int lines = write_list(closed);
  rt::FileTable& f = rt::files();
  f.open_random(90, geometry::kCurveParametersPath, geometry::kCurveParameterSlot);
  auto rec = geometry::decode_curve_parameters(f.get(90, 1));
  rec.head.first_segment = start, rec.head.start_parameter = closed ? 0.5f : 0.0f;
  rec.head.last_segment = -1, rec.tail.whole_curve = 1;
  f.put(90, 1, geometry::encode_curve_parameters(rec));
  f.close(90);
  frame::state().int_settings[frame::kCurrentCurve] = 1;
  frame::state().int_settings[frame::kCurrentCurveClosed] = closed ? 1 : 0;
  frame::command_state().current_command = 39;
  failure.clear();
  return lines;
}

void BM_ExtractOpenContour(benchmark::State& state) {
  const int lines = set_up(false, 1);
  for (auto _ : state) {
    machining::cogeori();
    if (machining::state().contour_point_count != lines) state.SkipWithError(("points missing: " + std::to_string(machining::state().contour_point_count) + " " + failure).c_str());
  }
  state.counters["points"] = machining::state().contour_point_count;
}
BENCHMARK(BM_ExtractOpenContour)->Unit(benchmark::kMillisecond);

void BM_ExtractClosedContourWithSegmentsAndGrid(benchmark::State& state) {
  const int lines = set_up(true, 5);
  for (auto _ : state) {
    machining::cogeori_cerrada();
    if (machining::state().contour_point_count != lines + 2) state.SkipWithError(("points missing: " + std::to_string(machining::state().contour_point_count) + " " + failure).c_str());
  }
  state.counters["points"] = machining::state().contour_point_count;
  state.counters["steps"] = machining::state().segment_count;
}
BENCHMARK(BM_ExtractClosedContourWithSegmentsAndGrid)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_main::run_offscreen(argc, argv); }
