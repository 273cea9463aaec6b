/*
 * Passes a report's table through one random-access file per column, so the grid can be rebuilt
 * from disk. The writer stores a column's head in record 1 and its rows from record 2; the display
 * reads each column back as one block, so record r + 1 lands in grid row r. Both need the channels
 * opened beforehand, and the display takes its row and column counts from GridState, not from the
 * files.
 */
#include "templates/result_files.h"

#include <QComboBox>
#include <algorithm>

#include "forms/flex_grid.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "templates/grid_state.h"

namespace templates {

namespace {
constexpr size_t kRec = kResultColumnRecord;

// Cuts the text at 100 bytes, so that a longer one cannot run into the next row's record; a
// shorter one keeps the blanks already in the block.
void put_cell(std::string& block, size_t at, std::string_view text) {
  std::copy_n(text.data(), std::min(text.size(), kRec), block.begin() + std::ptrdiff_t(at));
}
}  // namespace

void open_result_files() {
  auto& f = rt::files();
  for (const auto& file : kResultTableFiles) {
    f.close(file.channel);
    f.open_random(file.channel, file.path(), kResultColumnRecord);
  }
}

void close_result_files() {
  for (const auto& file : kResultTableFiles) rt::files().close(file.channel);
}

void write_pcdmis_table(const std::vector<ReportRow>& rows) {
  if (rows.empty()) return;
  auto& f = rt::files();
  const size_t data_rows = rows.size() - 1;
  for (size_t c = 0; c < 12; ++c) {
    const int channel = kResultTableFiles[c].channel;
    const ReportRow& head = rows.front();
    if (c < 2 || !head[c].empty()) {
      ResultColumnRecord rec;
      rec.text.set(head[c]);
      f.put(channel, 1, result_column_layout.encode(rec));
    }
    if (data_rows == 0) continue;
    // One write per column: the rows' records side by side.
    std::string block(data_rows * kRec, ' ');
    for (size_t r = 0; r < data_rows; ++r) put_cell(block, r * kRec, rows[r + 1][c]);
    f.put_block(channel, 2, block);
  }
}

std::string_view record_text(std::string_view block, int r) {
  // substr throws when its start lies past the end, hence the clamp: with a 250-byte block, row 3
  // would start at 300, is set back to 250 and gives an empty text.
  const std::string_view cell = block.substr(std::min(block.size(), size_t(r) * kRec), kRec);
  // A plain loop: a set of two characters costs a search per character.
  size_t end = cell.size(), start = 0;
  while (end > 0 && (cell[end - 1] == ' ' || cell[end - 1] == '\0')) --end;
  while (start < end && cell[start] == ' ') ++start;
  return cell.substr(start, end - start);
}

void show_result_table(forms::FlexGrid& grid, int fixed_headers) {
  GridState& s = grid_state();
  // The row count only grows here: 40 rows shown before and 25 in the new table leave 40.
  s.results_grid_rows = std::max(s.results_grid_rows, s.report_table_rows);
  forms::FlexGrid::BulkFill hold(grid);
  grid.set_rows(s.results_grid_rows);
  if (fixed_headers == 1) grid.set_fixed(1, 1);
  else grid.set_fixed(0, 0);
  s.results_grid_cols = s.shown_value_columns + 2;
  // Keeps the index into the file table valid in the fill loop below.
  if (s.results_grid_cols > 20) rt::raise(rt::kSubscriptOutOfRange);
  if (grid.cols() < s.results_grid_cols) grid.set_cols(s.results_grid_cols);
  for (int c = 0; c < s.results_grid_cols; ++c) grid.set_col_alignment(c, forms::FlexGrid::kAlignLeftCentre);
  if (grid.rows() < s.results_grid_rows) grid.set_rows(s.results_grid_rows);
  auto& f = rt::files();
  for (int c = 0; c < s.results_grid_cols; ++c) {
    const Bytes block = f.get_block(kResultTableFiles[c].channel, 1, s.results_grid_rows);
    grid.fill_column(c, 0, s.results_grid_rows, [&](int r) { return record_text(block, r); });
  }
}

void fill_result_pages(QComboBox& pages, std::string_view first, std::string_view second) {
  pages.clear();
  const Bytes entry = Bytes(first) + "1" + Bytes(second);
  pages.addItem(rt::to_qstring(entry));
  if (grid_state().results_page == 1) pages.setCurrentIndex(0);
}

}  // namespace templates
