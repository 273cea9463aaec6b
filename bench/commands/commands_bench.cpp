// The command panel over a large selection: arming the VDA-FS output of the
// selection (which clears the curve and point selection files of 5,000
// curves and 5,000 points) and performing it with every curve and point
// selected. The writer here only counts what it is handed, so the figures
// are those of the panel's passes: the selection files, the store walk and
// the point records.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstring>
#include <memory>

#include "startup/start.h"
#include "frame/state.h"
#include "commands/output.h"
#include "commands/panel.h"
#include "commands/panel_selection.h"
#include "commands/state.h"
#include "frame/settings_files.h"
#include "frame/working_files.h"
#include "geometry/model.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "forms/forms.h"
#include "support/test_drive.h"

namespace {

constexpr int kCurves = 5000, kPoints = 5000;

struct CountingWriter : commands::OutputWriter {
  static inline long curves = 0, points = 0;
  bool open() override { return true; }
  bool curve(const commands::OutputCurve& c) override {
    curves += long(c.size());
    return true;
  }
  void point(const commands::OutputPoint&) override { ++points; }
  void close() override {}
};

// The general application on a fresh drive, with kCurves cubic curves of one
// segment in the store and kPoints measured points.
std::unique_ptr<testing_support::TestDrive> drive;

void build_scene() {
  if (drive) return;
  drive = std::make_unique<testing_support::TestDrive>();
  drive->write_text(frame::kApplicationListPath.path(), "2 SI\n");
  try {
    startup::start_program();
  } catch (...) {
  }
  frame::State& s = frame::state();
  geometry::Model& g = geometry::model();
  std::vector<double> run;
  int base = g.geo_last_record + 1;
  const int h = s.geo_header_length;
  geometry::set_curve_rows(kCurves);
  for (int c = 1; c <= kCurves; ++c) {
    std::vector<double> elem(size_t(h) + 2 + 8 + 12, 0.0);
    elem[2] = -1;
    elem[size_t(h)] = 1;
    elem[size_t(h) + 1] = base + h + 2;
    const size_t b = size_t(h) + 2;
    elem[b] = 4, elem[b + 1] = 1, elem[b + 4] = 1, elem[b + 5] = 1, elem[b + 7] = c;
    const double x[4] = {double(c % 100), 3, -1, 0.5}, y[4] = {double(c / 100), 0, 2, -1};
    for (int k = 0; k < 4; ++k) elem[b + 8 + size_t(k)] = x[k], elem[b + 12 + size_t(k)] = y[k];
    g.curve_table.at(10, c) = base;
    g.curve_table.at(4, c) = 1;
    g.curve_table.at(6, c) = 2;
    run.insert(run.end(), elem.begin(), elem.end());
    base += int(elem.size());
  }
  geometry::geo_put_run(g.geo_last_record + 1, run);
  g.geo_last_record = base - 1;
  g.curve_count = kCurves;
  s.int_settings[frame::kRegisteredCurveCount] = kCurves;

  std::string points;
  for (int p = 1; p <= kPoints; ++p) {
    geometry::PointParamRecord r;
    r.point_x = float(p % 70), r.point_y = float(p / 70), r.first_vector = {0, 0, 1};
    points += geometry::point_param_layout.encode(r);
  }
  rt::files().close(95);
  rt::files().open_binary(95, geometry::kStoredPointsPath);
  rt::files().put_bytes(95, 1, points);
  rt::files().close(95);
  g.point_state_table.assign(kPoints + 101, {0, 1, 0, 1});
  s.int_settings[frame::kStoredPointCount] = kPoints;
  s.select_measured_points = 1;
  commands::set_output_writer_factory([](int) { return std::make_unique<CountingWriter>(); });
}

void arm_vda_output() {
  commands::State& c = commands::state();
  c = {};
  c.current_command = -128;
  c.arm_from_dos_bar = 1;
  commands::uno_Click(0);
}

void select_all(commands::SelectionFile f, int n) {
  std::vector<int32_t> rec(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) rec[size_t(i)] = i + 1;
  rt::files().close(96);
  rt::files().open_binary(96, commands::selection_path(f));
  rt::files().put_bytes(96, 1, std::string_view(reinterpret_cast<const char*>(rec.data()), rec.size() * 4));
  rt::files().close(96);
}

void BM_ArmSelectionOutput(benchmark::State& state) {
  build_scene();
  for (auto _ : state) {
    state.PauseTiming();
    select_all(commands::SelectionFile::Curves, kCurves);
    select_all(commands::SelectionFile::CurvesB, kCurves);
    select_all(commands::SelectionFile::Points, kPoints);
    state.ResumeTiming();
    arm_vda_output();
  }
}
BENCHMARK(BM_ArmSelectionOutput)->Unit(benchmark::kMillisecond);

void BM_PerformVdaOutput(benchmark::State& state) {
  build_scene();
  for (auto _ : state) {
    state.PauseTiming();
    arm_vda_output();
    select_all(commands::SelectionFile::Curves, kCurves);
    select_all(commands::SelectionFile::CurvesB, kCurves);
    select_all(commands::SelectionFile::Points, kPoints);
    CountingWriter::curves = CountingWriter::points = 0;
    state.ResumeTiming();
    commands::uno_Click(16);
  }
  state.counters["segments"] = double(CountingWriter::curves);
  state.counters["points"] = double(CountingWriter::points);
}
BENCHMARK(BM_PerformVdaOutput)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // As the program ends: the forms are widgets and go before the application
  // object does, then the drive with its files.
  forms::unload_all_forms();
  drive.reset();
  return 0;
}
