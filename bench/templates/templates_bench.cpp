// The result grids' heavy paths, offscreen: a 100,000-line RTF report read
// into the result table files and shown in a grid (set beside `unrtf --text`
// on the same file when it is installed), a 20,000-row results grid sorted
// by a text column, and a kind 2 merge of 100 result files of 10,000 lines;
// in the main window's grids, 5,000 assignments of a template looked up in a
// 20,000-row report, a 20,000-row sort that re-links 1,000 assignments, and
// a 10,000-cell used range shown in the sheet grid. Files are made under the
// system's temporary folder.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../offscreen_main.h"
#include "forms/flex_grid.h"
#include "forms/forms.h"
#include "platform/drive.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "templates/assignments.h"
#include "templates/grid_state.h"
#include "templates/merge.h"
#include "templates/pcdmis_rtf.h"
#include "templates/result_files.h"
#include "templates/results_sort.h"
#include "templates/template_commands.h"
#include "templates/workbook_open.h"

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

// The main window's results grid as a report of `rows` rows leaves it (LOC n,
// PNT n, axis X, the value under MEAS, in a scrambled order), and a sheet
// grid large enough for every assignment below.
void fill_results(int rows) {
  auto& v = forms::Vorlan();
  forms::FlexGrid& g = *v.flex1;
  g.set_rows(rows + 1);
  g.set_cols(20);
  g.set_text(0, 2, "AX");
  g.set_text(0, 3, "MEAS");
  for (int r = 1; r <= rows; ++r) {
    const std::string n = std::to_string((r * 7919) % 20011);
    g.set_text(r, 0, "LOC" + n);
    g.set_text(r, 1, "PNT" + n);
    g.set_text(r, 2, "X");
    g.set_text(r, 3, n + ".5");
  }
  auto& s = templates::grid_state();
  s.results_loaded = 1;
  s.report_table_rows = rows + 1;
  v.Flex2->set_rows(120);
  v.Flex2->set_cols(60);
  s.sheet_grid_rows = 115;
  s.sheet_grid_cols = 55;
}

// `count` assignments of rows spread over the results grid, 50 to a sheet row.
std::vector<templates::TemplateAssignment> spread_assignments(int count, int rows) {
  const forms::FlexGrid& g = *forms::Vorlan().flex1;
  std::vector<templates::TemplateAssignment> out;
  for (int k = 0; k < count; ++k) {
    const int r = 1 + int((long long)k * rows / count);
    out.push_back({3, r, k % 50 + 1, k / 50 + 1, 0, 0, 0, g.text(r, 0) + " " + g.text(r, 1), "X", "MEAS"});
  }
  return out;
}

// The program's own files on a drive of their own under the bench folder.
void bench_drive() {
  static const bool made = [] {
    const fs::path drive = folder() / "drive_c";
    fs::create_directories(drive / "K_T_R" / "temp");
    platform::set_drive_c_root(drive);
    platform::install_path_mapping();
    // No installation here: the window's missing texts are passed over.
    rt::set_reporter([](int&, std::string&) { return 5; });
    return true;
  }();
  (void)made;
}

void BM_SearchFiveThousandAssignmentsInTwentyThousandRows(benchmark::State& state) {
  bench_drive();
  fill_results(20000);
  const rt::Bytes text = templates::template_text("T", spread_assignments(5000, 20000));
  auto& ts = templates::template_state();
  for (auto _ : state) {
    state.PauseTiming();
    rt::replace_file(templates::kTemplateTempFile.path(), text);
    state.ResumeTiming();
    ts.reload_from_planttemp = 1;
    templates::leeplantilla_buscando_miClick();
    ts.reload_from_planttemp = 0;
  }
  if (templates::assignment_count() != 5000) state.SkipWithError("not every assignment was found");
}
BENCHMARK(BM_SearchFiveThousandAssignmentsInTwentyThousandRows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SortTwentyThousandRowsRelinkingAThousandAssignments(benchmark::State& state) {
  bench_drive();
  for (auto _ : state) {
    state.PauseTiming();
    fill_results(20000);
    templates::grid_state().assignment_count = 0;
    for (const auto& a : spread_assignments(1000, 20000)) templates::append_assignment(a);
    state.ResumeTiming();
    templates::sort_results(*forms::Vorlan().flex1, 1, true, "NAME");
    templates::relink_assignments();
  }
  if (templates::assignment_count() != 1000) state.SkipWithError("not every assignment followed its row");
}
BENCHMARK(BM_SortTwentyThousandRowsRelinkingAThousandAssignments)->Unit(benchmark::kMillisecond)->Iterations(3);

// The used range as the office hands it over (one call) into the sheet grid.
void BM_TenThousandCellUsedRangeIntoSheetGrid(benchmark::State& state) {
  platform::UsedRangeTexts range;
  range.row = 3;
  range.column = 2;
  range.rows = range.columns = 100;
  range.texts.assign(100, std::vector<std::string>(100));
  for (int r = 0; r < 100; ++r)
    for (int c = 0; c < 100; ++c) range.texts[r][c] = "C" + std::to_string(r) + "." + std::to_string(c);
  forms::FlexGrid grid(110, 110);
  for (auto _ : state) {
    grid.clear_cells();
    templates::fill_sheet_grid(grid, range);
    benchmark::DoNotOptimize(grid.text(50, 50));
  }
}
BENCHMARK(BM_TenThousandCellUsedRangeIntoSheetGrid)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  // The forms end before the application object, as in the program.
  return bench_main::run_offscreen(argc, argv, [] {
    rt::files().close_all();
    forms::unload_all_forms();
  });
}
