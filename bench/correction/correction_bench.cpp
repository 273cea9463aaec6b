// Curve correction in the running curve-correction application, on the two
// 2 m waves of tests/tools/fixtures/wave.vda: "Crear puntos" at chord
// tolerance 0.01 (point files and grid), "Generar resto" of 5 000 points,
// the corrected fit of 1 000 points with its measuring and the fit alone,
// and the transfer of 1 000 points from one wave to the other.

#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QRadioButton>
#include <cmath>
#include <vector>

#include "cad_io/file_menu.h"
#include "correction/corr_curv.h"
#include "correction/corrected_curve.h"
#include "correction/correction_menus.h"
#include "correction/measured_points.h"
#include "correction/points.h"
#include "correction/state.h"
#include "correction/transfer.h"
#include "frame/numbered_settings.h"
#include "frame/state.h"
#include "frame/working_files.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "startup/start.h"
#include "toolkit/session.h"

namespace {

// Drives the correction commands through the same form fields and global state that the running
// application uses. main starts the application and loads the wave file before anything is
// registered, so the benchmarks can refer to curves 1 and 2 by number. Each benchmark prepares its
// own inputs, partly in shared state, and resets in its loop what a pass has to start from.
// Synthetic points come from one formula for the wave.
constexpr double kPi = 3.14159265358979323846;

// A sine of amplitude 50 and wavelength 500 in the plane z = 0, so x from 0 to 2000 covers four
// periods. For example, x = 125 is a quarter period and gives y = 50.
std::array<double, 3> wave(double x) { return {x, 50 * std::sin(2 * kPi * x / 500), 0.0}; }

void create_points(benchmark::State& state) {
  auto& f = correction::Corr_Curv();
  f.Text15.at(6)->setText("0.01");
  f.Option2.at(4)->setChecked(true);
  // The click handler is called by hand with the index of the button just checked, so that its
  // effects are in place before the loop.
  correction::corrcurvOption2_Click(4);
  frame::state().int_settings[frame::kCurrentCurve] = 1;
  for (auto _ : state) {
    correction::state().correction_point_count = 0;
    correction::crear_puntos();
  }
  state.counters["points"] = correction::state().correction_point_count;
}

// 5 000 points along the wave, every hundredth fixed with a deviation.
void generate_rest(benchmark::State& state) {
  constexpr int kCount = 5000;
  std::vector<correction::MeasuredPointRecord> list(kCount);
  for (int i = 0; i < kCount; ++i) {
    auto& r = list[size_t(i)];
    // Dividing by kCount - 1 puts the last point exactly on x = 2000; the step is about 0.4.
    const auto p = wave(2000.0 * i / (kCount - 1));
    r.nominal_x = r.current_x = float(p[0]), r.nominal_y = r.current_y = float(p[1]);
    r.curve_distance = float(2000.0 * i / (kCount - 1));
    r.direction_j = 1;
    // Fixes 50 records, from index 0 to 4900; the last point, 4999, stays free. The deviation
    // follows sin(i) in radians, so index 0 gets 0 and index 100 about -0.05.
    if (i % 100 == 0) r.fix_state = 1, r.deviation = float(0.1 * std::sin(i));
  }
  auto& cs = correction::state();
  frame::state().int_settings[frame::kCurrentCurve] = 1;
  cs.correction_points_created = 1;
  cs.correction_point_count = kCount;
  for (auto _ : state) {
    state.PauseTiming();
    // Both files are rewritten from the untouched list with the clock stopped, so every pass
    // starts from the same points and the writing is not timed.
    correction::write_both_point_files(1, list);
    state.ResumeTiming();
    correction::calcular_resto();
  }
}

std::vector<std::array<double, 3>> fit_points(int m) {
  std::vector<std::array<double, 3>> out;
  for (int i = 0; i < m; ++i) {
    // Needs m of at least 2: with m = 1 this divides zero by zero and yields NaN. The ripple added
    // to y is a formula, not a random draw, so both fit benchmarks get identical points.
    auto p = wave(2000.0 * i / (m - 1));
    p[1] += 0.05 * std::sin(0.7 * i);
    out.push_back(p);
  }
  return out;
}

void corrected_fit(benchmark::State& state) {
  const auto points = fit_points(1000);
  auto& g = geometry::model();
  g.point_table.assign(points.size() + 1, {});
  // The table is used from row 1, so point 0 of the list goes to row 1 and the table needs one row
  // more than there are points.
  for (size_t i = 0; i < points.size(); ++i) g.point_table[i + 1] = {0, points[i][0], points[i][1], points[i][2]};
  g.point_count = int(points.size());
  correction::menu_state().corrected_start_tangent = {0, 1, 0, 0};
  correction::menu_state().corrected_end_tangent = {0, 1, 0, 0};
  correction::Corr_Curv().Text13.at(1)->setText("1");
  for (auto _ : state) {
    int result = 1;
    correction::curvas_corregidas(result);
  }
  state.counters["knots"] = double(correction::last_fit().curve.n());
}

// Calls the fit directly on the points that corrected_fit also uses, bypassing the point table and
// the form, so the two timings can be set side by side.
void fit_alone(benchmark::State& state) {
  const auto points = fit_points(1000);
  correction::CorrectedFitInputs in;
  in.smoothing = 0.5;
  for (auto _ : state) benchmark::DoNotOptimize(correction::fit_corrected_curve(points, in));
}

void transfer(benchmark::State& state) {
  auto& cs = correction::state();
  cs.origin_curve = 1, cs.destination_curve = 2;
  cs.association_point_count = 1000;
  cs.association_points.redim_preserve(6, 1100);
  for (int i = 1; i <= 1000; ++i) {
    // The half step places the points at the middle of 1000 equal intervals, x = 1, 3, up to 1999,
    // so none falls on an end of the wave.
    const auto p = wave(2000.0 * (i - 0.5) / 1000);
    cs.association_points(1, i) = p[0], cs.association_points(2, i) = p[1], cs.association_points(3, i) = 0;
    cs.association_points(4, i) = 0.1, cs.association_points(6, i) = 2;
  }
  for (auto _ : state) {
    // Zeroed in each pass so that the stored-point count does not carry over from the pass before.
    frame::state().int_settings[frame::kStoredPointCount] = 0;
    correction::asociados_origen(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  toolkit::Session run(argc, argv);
  if (!run.start(17, startup::start_program)) return 1;
  const std::string path = frame::temp_path("wave.vda");
  run.put_file(WAVE_VDA, path);
  // The path is queued before the reader starts, ready for the reader's request for a file name.
  run.boxes().queue(rt::Bytes(path));
  if (!run.run("the reader", cad_io::gesvdb_new)) return 1;
  benchmark::RegisterBenchmark("CreatePointsTolerance0.01", create_points)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("GenerateRest5000", generate_rest)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CorrectedFit1000WithMeasuring", corrected_fit)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ConcurAlone1000", fit_alone)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Transfer1000", transfer)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
