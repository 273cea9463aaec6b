#pragma once
// Sorting and copying the results grid from its popup menu. A text column
// sorts by padded keys (runs of digits left-padded to nine places, so P9
// comes before P10), a numeric column by the values read with "."; the head
// row never takes part. The copy puts the marked cells on the clipboard as a
// block: a tab per column step, a carriage return per row step.

#include <utility>
#include <vector>

#include "runtime/text.h"

namespace forms {
class FlexGrid;
}

namespace templates {

// Runs of the digits 0-9 left-padded with "0" to 9 characters; longer runs
// and every other character unchanged.
rt::Bytes padded_key(std::string_view text);

// Sorts the data rows (row 1 on) of `grid` by column `column`: a text column
// (its head empty or equal to `text_head`) by padded keys, column 0 followed
// by column 1; any other by value. Sets results_sort_column to column + 1,
// negative when descending, and names_list_on to 0.
void sort_results(forms::FlexGrid& grid, int column, bool ascending, const rt::Bytes& text_head);

// The clipboard text of the marked cells, listed row by row and by rising
// column: anchored at the first, one tab per column step and one carriage
// return per row step, none at the end.
rt::Bytes marked_cells_text(const forms::FlexGrid& grid, const std::vector<std::pair<int, int>>& cells);

// The cells of `picked` (row, column; repeats allowed) that are still marked
// (text style 4), once each, row by row and by rising column.
std::vector<std::pair<int, int>> marked_cells(const forms::FlexGrid& grid, std::vector<std::pair<int, int>> picked);

// The (row, column) pairs of a picked-cells list, whole pairs only.
std::vector<std::pair<int, int>> read_cell_pairs(std::string_view text);

// The copy action: reads the picked cells, rewrites celdas.dat, puts the
// text on the clipboard; with no marked cell it says there is nothing to copy.
void copy_marked_results();

// The text style and background of a picked results cell.
inline constexpr int kPickedTextStyle = 4;

}  // namespace templates
