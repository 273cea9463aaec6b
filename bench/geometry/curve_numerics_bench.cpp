// The curve numerics on a free-form curve of 2 m in 30 cubic segments:
// sampling its text block at the default tolerances (real_settings 13 = 5 mm),
// sampling and thinning the stored curve at 0.01 mm, and creating a curve
// through 1,000 picked points with the quintic smoothing fit.

#include <benchmark/benchmark.h>

#include "../offscreen_main.h"
#include "bench_store.h"

#include <QApplication>
#include <cmath>
#include <filesystem>
#include <string>

#include "cad_io/iges_hand_over.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/command_state.h"
#include "geometry/arcs.h"
#include "geometry/conversions.h"
#include "geometry/creation.h"
#include "geometry/fitting.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "geometry/sampling.h"
#include "geometry/smoothing.h"
#include "geometry/store.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace {

// Prepares one stored curve and times three operations on it or beside it: sampling its text form,
// sampling the stored curve, and fitting a new curve through picked points. The same text block
// feeds both the store and the first benchmark. All three call set_up, which does its work once,
// so any of them can run alone. They share the global command number and curve list, so what one
// changes it has to put back.
constexpr int kSegments = 30;

// The curve's text block: cubic pieces of a wave along x whose amplitude and
// wavelength change along the way, rising slowly in z.
std::string text_block() {
  geometry::PoleArray poles(4, 1, 3), c(4, 1, 3);
  auto at = [](double s, int axis) {
    const double x = 2000 * s;
    if (axis == 1) return x;
    if (axis == 2) return (40 + 30 * s) * std::sin(x / (60 + 40 * s)) + 15 * std::cos(x / 23);
    return 20 * s * s;
  };
  std::string out;
  for (int k = 0; k < kSegments; ++k) {
    // Pole 4 of a piece and pole 1 of the next use the same s, so the pieces meet end to end.
    // Piece 0 takes s = 0, 1/90, 2/90 and 1/30, and piece 1 starts at 1/30.
    for (int i = 1; i <= 4; ++i)
      for (int a = 1; a <= 3; ++a) poles(i, 1, a) = at((k + (i - 1) / 3.0) / kSegments, a);
    geometry::polos_a_coef(4, poles, c);
    out += geometry::text_block_segment(4, c);
  }
  return out + geometry::kTextBlockEnd;
}

void set_up() {
  static bool done = false;
  if (done) return;
  done = true;
  // Must precede the text block below, because it empties the folder and directs the working files
  // into it.
  bench_store::open_fresh_store("curve_numerics_bench");
  frame::state().creation_tolerance = 0.01;
  frame::upcalls().convert_iges_entity = cad_io::convert_iges_entity;
  frame::command_state().current_command = 31;
  geometry::write_file(geometry::kTextBlockPath, text_block());
  geometry::store_and_register();
}

void BM_RecoefFreeFormCurve(benchmark::State& state) {
  set_up();
  const std::string block = text_block();
  size_t lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    rt::files().open_output(geometry::kTextBlockFile, geometry::kTextBlockPath);
    rt::files().print_part(geometry::kTextBlockFile, block);
    rt::files().close(geometry::kTextBlockFile);
    // recoef receives only the output path, so the block is left open for input under its file
    // number before the clock restarts.
    rt::files().open_input(geometry::kTextBlockFile, geometry::kTextBlockPath);
    frame::state().int_settings[frame::kCurrentCurve] = 0;  // no curve: sampled every time, never from the cache
    state.ResumeTiming();
    geometry::recoef(geometry::kSampledPath);
    state.PauseTiming();
    // Holds a size in bytes, taken with the clock stopped. The folder must match the name given in
    // set_up, since file_size throws when the file is not there.
    lines = size_t(std::filesystem::file_size(std::filesystem::temp_directory_path() / "curve_numerics_bench" /
                                              "curv1.1mm"));
    state.ResumeTiming();
  }
  state.counters["file_bytes"] = double(lines);
}
BENCHMARK(BM_RecoefFreeFormCurve)->Unit(benchmark::kMillisecond);

void BM_RecoefPuntosAtHundredthOfAMillimetre(benchmark::State& state) {
  set_up();
  geometry::Numerics& n = geometry::numerics();
  n.point_step_value = 0.01;
  n.panel_text = [](int i) -> rt::Bytes { return i == 5 ? "1" : "0"; };
  // Picks the newest curve, which is the one from set_up as long as the picked-point benchmark
  // withdraws its own curves.
  frame::state().int_settings[frame::kCurrentCurve] = geometry::model().curve_count;
  frame::command_state().current_command = 0;
  for (auto _ : state) {
    int status = 0;
    geometry::recoef_puntos(status);
    if (status != 0) state.SkipWithError("range refused");
  }
  // set_up will not run its body again, so the command number it chose has to be restored here for
  // the benchmarks that follow.
  frame::command_state().current_command = 31;
}
BENCHMARK(BM_RecoefPuntosAtHundredthOfAMillimetre)->Unit(benchmark::kMillisecond);

void BM_CurveThroughThousandPickedPoints(benchmark::State& state) {
  set_up();
  geometry::Model& g = geometry::model();
  for (auto _ : state) {
    state.PauseTiming();
    g.picked_point_count = 1000;
    for (int i = 1; i <= 1000; ++i) {
      const double x = 2.0 * i;
      // Rows 1 to 1000 fit the 1001 allocated with the store. The remainder runs from 0 to 10, so
      // the scatter in y stays within 0.015 either way: i = 1 leaves 10 and adds 0.015.
      g.picked_points[size_t(i)] = {0.0, x, 50 * std::sin(x / 80) + 0.003 * ((i * 7919) % 11 - 5), 0.01 * x};
    }
    state.ResumeTiming();
    int result = 1;
    geometry::crear_curvas(result);
    if (result != 1) state.SkipWithError("no curve");
    state.PauseTiming();
    // Removed outside the timing so that curves do not pile up from pass to pass.
    geometry::withdraw_last_curve();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CurveThroughThousandPickedPoints)->Unit(benchmark::kMillisecond);

}  // namespace

// The BENCHMARK lines have registered their functions during static initialisation, before main is
// entered.
int main(int argc, char** argv) { return bench_main::run_offscreen(argc, argv); }
