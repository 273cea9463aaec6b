#pragma once
// Making and showing the assignments by hand. The results grid: the hover
// read-out, marking cells on a left release (Ctrl toggles), the marked-cell
// list celdasb.dat, carrying one result (right button) or the marked block
// (drag image Text1) to the sheet grid. The sheet grid: the drop, which
// places the carried cells (block or chained layout, vertical or
// horizontal), writes them into the worksheet and appends one assignment and
// one relacplant line per cell; the press (block of sheet cells to pppp.txt,
// more rows or columns, highlights, the popup, deletion with the middle
// button) and the hover, which shows a cell's assignment. Positions x, y are
// the grid viewport's pixels; buttons 1 left, 2 right, 4 middle; shift is
// the modifier state (1 Shift, 2 Ctrl, 4 Alt).

#include <string_view>
#include <utility>
#include <vector>

#include "frame/working_files.h"
#include "runtime/text.h"

namespace forms {
class FlexGrid;
}

namespace templates {

using Cell = std::pair<int, int>;  // (row, column)

// ---- window-free parts ----

// A line of celdasb.dat / celdas.dat: the row padded to 14 characters, the
// column from character 15, each number with a sign blank and a blank after.
rt::Bytes cell_list_line(int row, int col);
// The (row, column) pairs of a cell list; a line without two whole numbers is
// skipped and its number (from 1) noted in `skipped`.
std::vector<Cell> read_cell_list(std::string_view text, std::vector<int>* skipped = nullptr);

// Where the carried cells land, in the order they are placed, and the cells
// in that order. Without chaining each keeps its place relative to the first
// cell (the least row, then its least column); chained, the cells (sorted by
// column then row unless the click order is kept) fill one sheet column per
// results column without gaps. Horizontal lays the block out transposed.
struct DropPlan {
  std::vector<Cell> cells;    // carried results cells, in placement order
  std::vector<Cell> targets;  // their sheet cells
  int width = 0, height = 0;  // the shape checked for room on the sheet
};
DropPlan plan_drop(std::vector<Cell> cells, Cell drop, bool chain, bool keep_order, bool horizontal);

// The label and the axis text under which a run finds the values of
// results row `row`: the element and its axis of a Metrolog report, the
// dimension with its feature and the axis of the others. Every assignment
// taken from the grid is named so.
struct RowNames {
  rt::Bytes label, axis;
};
RowNames result_row_names(const forms::FlexGrid& results, int row);

// The block file of a block of sheet cells: per row "r;c1", then ";" and the
// text of each cell.
rt::Bytes sheet_block_text(const forms::FlexGrid& grid, int row1, int row2, int col1, int col2);

// The answer to the more-rows (more-columns) question: "," read as ".",
// rounded half to even; 0 when it is not 1 to 200.
int added_lines(std::string_view answer);

// The cell under a viewport position: the last row or column when the
// position lies beyond them.
Cell cell_at(const forms::FlexGrid& grid, int x, int y);

inline constexpr frame::TempFile kCarriedCellsFile{"celdas.dat"};
inline constexpr int kMarkColor = 0x800080;  // RGB(128, 0, 128)

// ---- the handlers ----

void flex1_MouseDown(int button, int shift, int x, int y);
void flex1_MouseMove(int button, int shift, int x, int y);
void flex1_MouseUp(int button, int shift, int x, int y);
void flex1_KeyDown(int shift);
void flex1_KeyUp(int shift);
void flex1_LostFocus();

void Flex2_MouseDown(int button, int shift, int x, int y);
void Flex2_MouseMove(int button, int shift, int x, int y);
void Flex2_MouseUp(int button, int shift, int x, int y);
// The drag image dropped on the sheet grid.
void Flex2_DragDrop(int x, int y);
void Flex2_DragOver(int x, int y);

// The pointer over entry `index` of relacplant.
void relacplant_MouseMove(int index);

}  // namespace templates
