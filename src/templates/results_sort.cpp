/*
 * Sorts the results grid in place and copies its marked cells. The sort replaces a text column's
 * cells by padded keys, lets the grid order the rows, then restores the texts from a scratch
 * column. The copy runs the stored pick list through read_cell_pairs, marked_cells and
 * marked_cells_text, in that order: the second sorts the cells, and the third relies on it.
 */
#include "templates/results_sort.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <algorithm>
#include <set>

#include "forms/flex_grid.h"
#include "forms/forms.h"
#include "frame/slots.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "templates/grid_state.h"
#include "templates/report_open.h"
#include "templates/result_files.h"

namespace templates {

namespace {
// The picked cells for the template commands, one line "r, c" each.
constexpr frame::TempFile kCopiedCellsFile{"celdas.dat", 95};
constexpr int kScratchColumn = 19;
}  // namespace

std::vector<std::pair<int, int>> read_cell_pairs(std::string_view text) {
  std::vector<int> numbers;
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = text.find_first_not_of(" ,\t\r\n", i);
    if (start == std::string_view::npos) break;
    size_t end = text.find_first_of(" ,\t\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const double v = rt::read_number(text.substr(start, end - start));
    // Converting a double outside int's range is undefined, so a huge number becomes -1, which
    // marked_cells later drops as outside the grid.
    numbers.push_back(v > 1e9 || v < -1e9 ? -1 : int(v));
    i = end;
  }
  std::vector<std::pair<int, int>> out;
  // A number left over at the end has no partner and is dropped: "3, 2, 5" gives only (3, 2).
  for (size_t k = 0; k + 1 < numbers.size(); k += 2) out.emplace_back(numbers[k], numbers[k + 1]);
  return out;
}

rt::Bytes padded_key(std::string_view text) {
  rt::Bytes out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size();) {
    if (text[i] < '0' || text[i] > '9') {
      out += text[i++];
      continue;
    }
    size_t end = i;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end - i < 9) out.append(9 - (end - i), '0');
    out.append(text.substr(i, end - i));
    i = end;
  }
  return out;
}

void sort_results(forms::FlexGrid& grid, int column, bool ascending, const rt::Bytes& text_head) {
  GridState& s = grid_state();
  s.names_list_on = 0;
  // The scratch column must exist as well, so a grid of fewer than 20 columns is refused before a
  // cell changes.
  if (column < 0 || column >= grid.cols() || grid.cols() <= kScratchColumn) rt::raise(rt::kSubscriptOutOfRange);
  const rt::Bytes head = grid.text(0, column);
  const bool text_column = head.empty() || head == text_head;
  const int last = grid.rows() - 1;
  forms::FlexGrid::BulkFill hold(grid);
  // The key goes into the column, its text waits in the scratch column.
  for (int i = 1; i <= last; ++i) {
    const rt::Bytes cell = grid.text(i, column);
    grid.set_text(i, kScratchColumn, cell);
    if (text_column) {
      rt::Bytes key = padded_key(rt::trim(cell));
      // Rows with the same first column are then ordered by the second, which still holds its own
      // text because only column 0 is being rewritten.
      if (column == 0) key += "-" + grid.text(i, 1);
      grid.set_text(i, column, key);
    }
  }
  using G = forms::FlexGrid;
  const int setting = text_column ? (ascending ? G::kSortTextAscending : G::kSortTextDescending)
                                  : (ascending ? G::kSortNumericAscending : G::kSortNumericDescending);
  grid.sort_rows(1, last, column, setting);
  for (int i = 1; i <= last; ++i) {
    grid.set_text(i, column, grid.text(i, kScratchColumn));
    grid.set_text(i, kScratchColumn, {});
  }
  // The added 1 gives column 0 a sign too: ascending stores 1, descending -1, and 0 never results
  // from a sort.
  s.results_sort_column = ascending ? column + 1 : -(column + 1);
}

std::vector<std::pair<int, int>> marked_cells(const forms::FlexGrid& grid, std::vector<std::pair<int, int>> picked) {
  // unique removes only neighbouring repeats, so the sort by row and column must come first.
  std::sort(picked.begin(), picked.end());
  picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
  // The bounds are tested before the style is read, since the list may name a cell the grid does
  // not have.
  std::erase_if(picked, [&](const std::pair<int, int>& rc) {
    return rc.first < 0 || rc.second < 0 || rc.first >= grid.rows() || rc.second >= grid.cols() ||
           grid.cell_text_style(rc.first, rc.second) != kPickedTextStyle;
  });
  return picked;
}

rt::Bytes marked_cells_text(const forms::FlexGrid& grid, const std::vector<std::pair<int, int>>& cells) {
  rt::Bytes s;
  if (cells.empty()) return s;
  // Cells (2,3), (2,5) and (4,4) with texts a, b and c give a, two tabs, b, two returns, one tab,
  // c: each new row counts its tabs from the first cell's column.
  const auto [r0, c0] = cells.front();
  int pr = r0, pc = c0;
  for (const auto& [r, c] : cells) {
    if (r != pr) {
      pc = c0;
      s.append(size_t(r - pr), '\r');
    }
    if (c > pc) s.append(size_t(c - pc), '\t');
    pr = r;
    pc = c;
    s += grid.text(r, c);
  }
  return s;
}

void copy_marked_results() {
  auto& v = forms::Vorlan();
  v.Text4->setVisible(true);
  v.Text4->raise();
  v.Text4->setText(rt::to_qstring(frame::text(4568)));
  v.Text4->repaint();
  auto& f = rt::files();
  std::vector<std::pair<int, int>> picked;
  rt::Bytes listed;
  try {
    listed = read_whole_file(kPickedCellsFile.path());
  } catch (const rt::Error&) {
    frame::show_message(frame::text(4569, 4570));
    v.Text4->hide();
    return;
  }
  picked = read_cell_pairs(listed);
  const auto cells = marked_cells(*v.flex1, picked);
  f.close(kCopiedCellsFile.channel);
  f.open_output(kCopiedCellsFile.channel, kCopiedCellsFile.path());
  for (const auto& [r, c] : cells) f.print(kCopiedCellsFile.channel, std::to_string(r) + ", " + std::to_string(c));
  f.close(kCopiedCellsFile.channel);
  v.Text4->hide();
  // celdas.dat has been rewritten by now, without entries, while the clipboard keeps its content.
  if (cells.empty()) {
    frame::tell(7284);
    return;
  }
  QApplication::clipboard()->setText(rt::to_qstring(marked_cells_text(*v.flex1, cells)));
  frame::tell(4571);
}

}  // namespace templates
