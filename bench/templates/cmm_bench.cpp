// Metrolog and Tutor reports, offscreen: 100,000-line and 1,000-line
// reports read, filtered, written into the result table files and shown in
// a grid; and a run's reading and assignment pass over 1,000 reports of 200
// features of seven lines (about 100 MB) through 200 assignments, in memory.
// Reports are made as tools/report-gen lays them out.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../offscreen_main.h"
#include "forms/flex_grid.h"
#include "runtime/files.h"
#include "templates/assignments.h"
#include "templates/cmm_open.h"
#include "templates/cmm_reports.h"
#include "templates/cmm_run.h"
#include "templates/grid_state.h"
#include "templates/result_files.h"

namespace {

namespace fs = std::filesystem;

// Sends the program's file paths to one temporary folder, set up on the first call only. A
// benchmark that opens the result files calls this first.
void files_in_temp() {
  static const bool once = [] {
    const fs::path d = fs::temp_directory_path() / "cmm_bench";
    fs::create_directories(d);
    // Only what follows the last backslash is kept: a\b\c.dat becomes c.dat in the folder. Without
    // a backslash, npos + 1 wraps to 0 and the whole name stays. Files of the same name from
    // different folders would become one file.
    rt::set_path_resolver([d](const std::string& p) { return d / p.substr(p.find_last_of('\\') + 1); });
    return true;
  }();
  (void)once;
}

std::string number(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3f", v);
  return b;
}

// `features` features of `chars` lines, as report-gen writes them.
std::string metrolog(int features, int chars, unsigned seed = 1) {
  // Indexed by k without a check, so `chars` may be 7 at most; the same holds for kAxes in
  // tutor().
  static const char* const kChars[] = {"X", "Y", "Z", "DIAM", "RAD", "E.F.", "D.N."};
  std::string s = "Elemento;Nom. Elem.;Car.;Med.;Nom.;Desv.;Tol-;Tol+;FueraTol;\r\n";
  for (int n = 1; n <= features; ++n)
    for (int k = 0; k < chars; ++k) {
      // A repeatable spread from -0.100 to 0.099: feature 1, X, seed 1 gives 32 / 1000 - 0.1 =
      // -0.068, hence 9.932 measured. Seeds 200 apart give the same text.
      const double dev = double((n * 31 + k * 7 + seed) % 200) / 1000.0 - 0.1;
      // The accented letters are single bytes, not UTF-8; a label to be looked up in this text has
      // to be spelled with the same bytes.
      s += "C\xEDrculo;C\xCDRC" + std::to_string(n) + ";" + kChars[k] + ";" + number(10 + dev) + ";10.000;" +
           number(dev) + ";-0.050;0.050;0.000;\r\n";
    }
  return s;
}

// With seven characteristics a feature takes ten lines: two of heading, seven of values and a
// blank one.
std::string tutor(int features, int chars) {
  static const char* const kAxes[] = {"X", "Y", "Z", "D", "DS", "AXY", "AXZ"};
  std::string s = "TUTOR RESULTS\r\n\r\n";
  for (int n = 1; n <= features; ++n) {
    s += "# C" + std::to_string(n) + " CIRCLE Ref. Sys 1\r\n      MED.      TEO.      DEV\r\n";
    for (int k = 0; k < chars; ++k) s += std::string(kAxes[k]) + "  10.012  10.000  0.012  0.050  -0.050\r\n";
    s += "\r\n";
  }
  return s;
}

templates::TutorTexts tutor_texts() {
  templates::TutorTexts t;
  // These words have to match what tutor() writes in the # line of each feature.
  t.header_keyword = t.block_keyword = "Ref. Sys";
  t.markers = {"PLANE", "PLANE", "PLANE", "PLANE", "CIRCLE", "CIRCLE", "CIRCLE"};
  return t;
}

// The callers build the text before the loop starts, so a pass covers parsing, writing the files
// and showing them, but not making the report.
void into_grid(benchmark::State& state, const std::string& text, bool is_tutor) {
  files_in_temp();
  forms::FlexGrid grid(0, 20);
  auto& s = templates::grid_state();
  templates::ReportFilters21 f;
  for (auto _ : state) {
    // The tolerance headings follow the column order of each made report: plus before minus in
    // Tutor lines, minus before plus in Metrolog lines.
    const templates::GridTable t =
        is_tutor ? templates::tutor_grid_table(text, tutor_texts(), f,
                                               {"NOMBRE", "NOMINAL", "TOL(PLUS)", "TOL(MINUS)", "FUERATOL"})
                 : templates::metrolog_grid_table(text, f, {"VALOR", "NOMINAL", "TOL(MINUS)", "TOL(PLUS)", "FUERATOL"},
                                                  {"Nom. Elem.", "Nome da Car.", "Feat. Name"});
    templates::open_result_files();
    templates::write_grid_table(t);
    // show_grid_table is handed only the grid and a number, so the row count and the shown columns
    // go into the shared state before it is called, while the result files are still open.
    s.report_table_rows = int(t.rows.size());
    s.shown_value_columns = t.shown;
    // The count and the cells are cleared so that a pass does not start with the rows of the one
    // before.
    s.results_grid_rows = 0;
    grid.clear_cells();
    templates::show_grid_table(grid, 1);
    templates::close_result_files();
    benchmark::DoNotOptimize(grid.rowCount());
  }
  state.counters["rows"] = double(s.report_table_rows);
}

// The division drops the remainder: 14,285 features give 99,995 value lines, and the header comes
// on top.
void BM_Metrolog100kLinesIntoGrid(benchmark::State& state) { into_grid(state, metrolog(100000 / 7, 7), false); }
BENCHMARK(BM_Metrolog100kLinesIntoGrid)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_Metrolog1kLinesIntoGrid(benchmark::State& state) { into_grid(state, metrolog(1000 / 7, 7), false); }
BENCHMARK(BM_Metrolog1kLinesIntoGrid)->Unit(benchmark::kMillisecond)->Iterations(20);
// 10,000 features of ten lines each, after the two title lines.
void BM_Tutor100kLinesIntoGrid(benchmark::State& state) { into_grid(state, tutor(100000 / 10, 7), true); }
BENCHMARK(BM_Tutor100kLinesIntoGrid)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_Tutor1kLinesIntoGrid(benchmark::State& state) { into_grid(state, tutor(100, 7), true); }
BENCHMARK(BM_Tutor1kLinesIntoGrid)->Unit(benchmark::kMillisecond)->Iterations(20);

// The parts of the read alone: the parse with its filters, and the table
// files written and shown.
void BM_Metrolog100kLinesParseOnly(benchmark::State& state) {
  const std::string text = metrolog(100000 / 7, 7);
  templates::ReportFilters21 f;
  for (auto _ : state)
    benchmark::DoNotOptimize(templates::metrolog_grid_table(text, f, {"VALOR", "NOMINAL", "TOL(MINUS)", "TOL(PLUS)",
                                                                      "FUERATOL"}, {"Nom. Elem."}).rows.size());
}
BENCHMARK(BM_Metrolog100kLinesParseOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Metrolog100kLinesFilesOnly(benchmark::State& state) {
  files_in_temp();
  templates::ReportFilters21 f;
  // Parsed once, outside the loop: the passes time opening, writing and closing the files, with no
  // grid involved.
  const templates::GridTable t = templates::metrolog_grid_table(
      metrolog(100000 / 7, 7), f, {"VALOR", "NOMINAL", "TOL(MINUS)", "TOL(PLUS)", "FUERATOL"}, {"Nom. Elem."});
  for (auto _ : state) {
    templates::open_result_files();
    templates::write_grid_table(t);
    templates::close_result_files();
  }
}
BENCHMARK(BM_Metrolog100kLinesFilesOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

// The run's first pass: every report read into the values table, indexed
// and looked up by each assignment.
void BM_MetrologRunThousandReports(benchmark::State& state) {
  std::vector<std::string> reports;
  size_t bytes = 0;
  for (unsigned r = 0; r < 1000; ++r) {
    // The seed changes the values from report to report; as seeds repeat after 200, the thousand
    // reports hold 200 different texts, five times each.
    reports.push_back(metrolog(200, 7, r));
    bytes += reports.back().size();
  }
  std::vector<templates::TemplateAssignment> as;
  // One assignment for each of the 200 features, asking for the MED value of its X line.
  for (int k = 0; k < 200; ++k)
    as.push_back({0, 0, 1, k, 0, 0, 0, "C\xCDRC" + std::to_string(k + 1), "X", "MED"});
  const std::array<rt::Bytes, 10> heads = {"VALOR", "VALOR", "NOMINAL", "NOMINAL", "TOL(MINUS)", "TOL(MINUS)",
                                           "TOL(PLUS)", "TOL(PLUS)", "FUERATOL", "FUERATOL"};
  templates::CmmRunTable table;
  for (auto _ : state) {
    size_t found = 0;
    for (const std::string& text : reports) {
      // One table serves all reports, so it is reset before each read. The index is built after
      // the read and before the lookups, of which a pass makes 1,000 * 200 = 200,000.
      table.reset(false, {});
      templates::metrolog_run_table(text, {"Nom. Elem."}, table);
      table.index(1, 2);
      // Adding up the lengths keeps the lookups from being optimised away; a value of 9.931 would
      // add 5.
      for (const auto& a : as) found += templates::metrolog_lookup(table, a, heads).value.size();
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_MetrologRunThousandReports)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

// No exit hook is passed: the grid is local to into_grid and ends while the application still
// stands.
int main(int argc, char** argv) { return bench_main::run_offscreen(argc, argv); }
