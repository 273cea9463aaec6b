// Template runs without the office, offscreen: one 50,000-line RTF report
// read by the run's reader; the first pass of a run of 300 reports of 200
// dimensions over 500 assignments (reading, indexing and looking every value
// up); and one hover over a sheet grid of 5,000 assignments. The whole run
// into an .xlsx through the office is timed by template_run.sh.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../offscreen_main.h"
#include "forms/forms.h"
#include "runtime/trap.h"
#include "templates/assignments.h"
#include "templates/grid_state.h"
#include "templates/run_reader.h"
#include "templates/sheet_assign.h"
#include "templates/template_run.h"

namespace {

std::string at(std::string line, size_t pos, const std::string& text) {
  if (line.size() < pos - 1) line.resize(pos - 1, ' ');
  return line.replace(pos - 1, text.size(), text);
}

// Dimension blocks of five lines (DIM with units, head, three axis rows),
// `dims` of them, values varied by `seed`.
std::string report(int dims, int seed) {
  std::string head;
  for (auto [pos, w] : {std::pair<size_t, const char*>{1, "AX"}, {8, "NOMINAL"}, {20, "+TOL"}, {29, "-TOL"},
                        {38, "MEAS"}, {47, "DEV"}, {56, "OUTTOL"}})
    head = at(head, pos, w);
  std::string text = "{\\rtf1\\ansi\r\nPART NUMBER=P    DATE=1/1/2026\\par\r\n";
  for (int n = 1; n <= dims; ++n) {
    text += "DIM LOC" + std::to_string(n) + "= LOCATION OF POINT PNT" + std::to_string(n) + "  UNITS=MM\\par\r\n";
    text += head + "\\par\r\n";
    for (const char* axis : {"X", "Y", "Z"}) {
      const std::string v = std::to_string(n) + "." + std::to_string((n * 7 + seed) % 1000);
      text += at(at(at(at(at(at(at({}, 1, axis), 8, v), 20, "0.0500"), 29, "-0.0500"), 38, v), 47, "0.0010"), 56,
                 "0.0000") +
              "  ---#---\\par\r\n";
    }
  }
  return text + "END OF MEASUREMENT\\par\r\n}\r\n";
}

void BM_RunReaderFiftyThousandLines(benchmark::State& state) {
  const std::string text = report(10000, 1);  // 50,004 lines
  for (auto _ : state) {
    templates::RunTable table;
    templates::RunReaderState reader;
    templates::begin_report(table, reader, true, "*");
    benchmark::DoNotOptimize(templates::read_run_report(text, {}, reader, table));
  }
}
BENCHMARK(BM_RunReaderFiftyThousandLines)->Unit(benchmark::kMillisecond);

void BM_RunFirstPassThreeHundredReports(benchmark::State& state) {
  std::vector<std::string> reports;
  for (int i = 0; i < 300; ++i) reports.push_back(report(200, i));
  std::vector<templates::TemplateAssignment> assignments;
  for (int k = 0; k < 500; ++k) {
    templates::TemplateAssignment a;
    a.label = "LOC" + std::to_string(k / 3 + 1) + " PNT" + std::to_string(k / 3 + 1);
    a.value_text = k % 3 == 0 ? "X" : k % 3 == 1 ? "Y" : "Z";
    a.column_header = "MEAS";
    a.sheet_row = k;
    assignments.push_back(a);
  }
  for (auto _ : state) {
    templates::RunTable table;
    templates::RunReaderState reader;
    templates::RunIndex index;
    templates::StagedSheet staged;
    for (int i = 0; i < 300; ++i) {
      templates::begin_report(table, reader, true, "*");
      templates::read_run_report(reports[size_t(i)], {}, reader, table);
      index.build(table);
      for (const auto& a : assignments)
        staged[templates::run_cell(a, i)].text = index.find(table, a, true).value;
    }
    benchmark::DoNotOptimize(templates::write_blocks(staged));
  }
}
BENCHMARK(BM_RunFirstPassThreeHundredReports)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HoverOverFiveThousandAssignments(benchmark::State& state) {
  // No installation here: the window's missing texts are passed over.
  rt::set_reporter([](int&, std::string&) { return 5; });
  auto& v = forms::Vorlan();
  v.resize(1600, 1200);
  v.flex1->set_rows(2000);
  v.flex1->set_cols(12);
  v.Flex2->set_rows(200);
  v.Flex2->set_cols(60);
  templates::grid_state().assignment_count = 0;
  for (int k = 0; k < 5000; ++k) {
    templates::TemplateAssignment a{k % 10 + 1, k % 2000, k % 50, k / 50, 0, 0, 0, "LOC1 PNT1", "X", "MEAS"};
    templates::append_assignment(a);
  }
  const QRect one = v.Flex2->visualRect(v.Flex2->model()->index(3, 4));
  const QRect two = v.Flex2->visualRect(v.Flex2->model()->index(4, 5));
  bool flip = false;
  for (auto _ : state) {
    const QPoint p = (flip = !flip) ? one.center() : two.center();
    templates::Flex2_MouseMove(0, 0, p.x(), p.y());
  }
}
BENCHMARK(BM_HoverOverFiveThousandAssignments)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench_main::run_offscreen(argc, argv); }
