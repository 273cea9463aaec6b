// The result grids' heavy paths, offscreen: a 100,000-line RTF report read
// into the result table files and shown in a grid (set beside `unrtf --text`
// on the same file when it is installed), a 20,000-row results grid sorted
// by a text column, and a kind 2 merge of 100 result files of 10,000 lines.
// Files are made under the system's temporary folder.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "forms/flex_grid.h"
#include "runtime/files.h"
#include "templates/grid_state.h"
#include "templates/merge.h"
#include "templates/pcdmis_rtf.h"
#include "templates/result_files.h"
#include "templates/results_sort.h"

namespace {

namespace fs = std::filesystem;

fs::path folder() {
  static const fs::path dir = [] {
    const fs::path d = fs::temp_directory_path() / "templates_bench";
    fs::create_directories(d);
    rt::set_path_resolver([d](const std::string& p) { return d / p.substr(p.find_last_of('\\') + 1); });
    return d;
  }();
  return dir;
}

std::string at(std::string line, size_t pos, const std::string& text) {
  if (line.size() < pos - 1) line.resize(pos - 1, ' ');
  return line.replace(pos - 1, text.size(), text);
}

// Dimension blocks of five lines: DIM with units, head, three axis rows.
const std::string& report() {
  static const std::string text = [] {
    std::string head;
    for (auto [pos, w] : {std::pair<size_t, const char*>{1, "AX"}, {8, "NOMINAL"}, {20, "+TOL"}, {29, "-TOL"},
                          {38, "MEAS"}, {47, "DEV"}, {56, "OUTTOL"}})
      head = at(head, pos, w);
    std::string s = "{\\rtf1\\ansi\r\nPART NUMBER=P    DATE=1/1/2026\\par\r\n";
    for (int n = 1; n <= 20000; ++n) {
      s += "DIM LOC" + std::to_string(n) + "= LOCATION OF POINT PNT" + std::to_string(n) + "  UNITS=MM\\par\r\n";
      s += head + "\\par\r\n";
      for (const char* axis : {"X", "Y", "Z"})
        s += at(at(at(at(at(at(at({}, 1, axis), 8, "10.0000"), 20, "0.0500"), 29, "-0.0500"), 38, "10.0123"), 47,
                   "0.0123"),
                56, "0.0000") +
             "  ---#----\\par\r\n";
    }
    std::ofstream(folder() / "report.rtf", std::ios::binary) << s;
    return s;
  }();
  return text;
}

void BM_RtfReportIntoGrid(benchmark::State& state) {
  const std::string& text = report();
  forms::FlexGrid grid(0, 20);
  auto& s = templates::grid_state();
  for (auto _ : state) {
    templates::ReportFilters f;
    const templates::PcdmisRead r = templates::read_pcdmis_report(text, templates::value_column_positions(f), f, 2);
    templates::open_result_files();
    templates::write_pcdmis_table(r.rows);
    s.report_table_rows = int(r.rows.size());
    s.shown_value_columns = r.shown_value_columns;
    s.results_grid_rows = 0;
    grid.clear_cells();
    templates::show_result_table(grid, 1);
    templates::close_result_files();
    benchmark::DoNotOptimize(grid.rowCount());
  }
  state.counters["rows"] = double(s.report_table_rows);
}
BENCHMARK(BM_RtfReportIntoGrid)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer on the same file, timed as a whole process.
void BM_UnrtfText(benchmark::State& state) {
  report();
  if (std::system("command -v unrtf >/dev/null 2>&1") != 0) {
    state.SkipWithError("unrtf is not installed");
    return;
  }
  const std::string cmd = "unrtf --text '" + (folder() / "report.rtf").string() + "' >/dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
}
BENCHMARK(BM_UnrtfText)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SortTwentyThousandRows(benchmark::State& state) {
  forms::FlexGrid grid(20001, 20);
  for (auto _ : state) {
    state.PauseTiming();
    for (int r = 1; r <= 20000; ++r) {
      grid.set_text(r, 1, "PNT" + std::to_string((r * 7919) % 20011));
      grid.set_text(r, 4, std::to_string(r));
    }
    state.ResumeTiming();
    templates::sort_results(grid, 1, true, "NAME");
  }
}
BENCHMARK(BM_SortTwentyThousandRows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MergeKindTwo(benchmark::State& state) {
  std::vector<std::string> files;
  for (int f = 0; f < 100; ++f) {
    std::string t = "TITLE " + std::to_string(f) + "\r\n";
    for (int i = 0; i < 10000; ++i)
      t += "PUNTO;P" + std::to_string((f * 37 + i) % 20000) + ";X;" + std::to_string(i) + ".5;0.1;\r\n";
    files.push_back(std::move(t));
  }
  std::vector<std::string_view> views(files.begin(), files.end());
  for (auto _ : state) benchmark::DoNotOptimize(templates::merge_result_texts(views, 2, false).size());
}
BENCHMARK(BM_MergeKindTwo)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
