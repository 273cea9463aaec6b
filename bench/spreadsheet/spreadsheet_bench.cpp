// Filling a workbook: 10,000 numeric cells written and saved as .xlsx, in
// one block per call against one call per cell; comments in one sweep
// against cell by cell, saved as .xlsx. One office serves all runs.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/spreadsheet/spreadsheet.h"

namespace {

constexpr int kRows = 100;
constexpr int kColumns = 100;

platform::SpreadsheetApp& app() {
  static platform::SpreadsheetApp instance;
  return instance;
}

std::string out_file() {
  return (std::filesystem::temp_directory_path() / ("ktr-sheet-bench-" + std::to_string(::getpid()) + ".xlsx")).string();
}

void fill_and_save(benchmark::State& state, bool block) {
  std::string path = out_file();
  for (auto _ : state) {
    platform::Workbook book = app().Workbooks().Add();
    platform::Worksheet sheet = book.Worksheets()(1);
    if (block) {
      platform::CellGrid grid(kRows, std::vector<platform::CellValue>(kColumns));
      for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) grid[r][c] = r * 1000.0 + c + 0.125;
      sheet.SetValues(1, 1, grid);
    } else {
      for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kColumns; ++c) sheet.Cells(r, c).SetValue(r * 1000.0 + c + 0.125);
    }
    book.SaveAs(path);
    book.Close(false);
  }
  state.counters["cells"] = kRows * kColumns;
  std::filesystem::remove(path);
}

// Comments on 10,000 cells, saved as .xlsx: one sweep against two calls per
// cell (the latter on a tenth of the cells).
void comment(benchmark::State& state, bool sweep) {
  const int cells = sweep ? kRows * kColumns : kRows * kColumns / 10;
  std::string path = out_file();
  for (auto _ : state) {
    platform::Workbook book = app().Workbooks().Add();
    platform::Worksheet sheet = book.Worksheets()(1);
    if (sweep) {
      std::vector<platform::Worksheet::CellComment> notes;
      for (int i = 0; i < cells; ++i) notes.push_back({1 + i / kColumns, 1 + i % kColumns, "LOC1 PNT1 - X - MED / 10.0123 - "});
      sheet.SetComments(notes);
    } else {
      for (int i = 0; i < cells; ++i) {
        platform::Cell c = sheet.Cells(1 + i / kColumns, 1 + i % kColumns);
        c.ClearComments();
        c.AddComment("LOC1 PNT1 - X - MED / 10.0123 - ");
      }
    }
    book.SaveAs(path);
    book.Close(false);
  }
  state.counters["cells"] = cells;
  std::filesystem::remove(path);
}

void BM_FillBlockAndSaveXlsx(benchmark::State& state) { fill_and_save(state, true); }
void BM_CommentsInOneSweep(benchmark::State& state) { comment(state, true); }
void BM_CommentsCellByCell(benchmark::State& state) { comment(state, false); }
void BM_FillCellByCellAndSaveXlsx(benchmark::State& state) { fill_and_save(state, false); }

}  // namespace

BENCHMARK(BM_FillBlockAndSaveXlsx)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FillCellByCellAndSaveXlsx)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CommentsInOneSweep)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CommentsCellByCell)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
