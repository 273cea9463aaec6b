#pragma once
// The combined-sequences window of the video utility: stretches of the
// sequence list dragged into its grid, edited in place and stored as one
// numbered list whose row goes back into the sequence list; a list row
// dragged in unpacks into its stretches. The window fits itself to its
// first eight rows and its buttons.

#include <vector>

#include "runtime/text.h"

namespace video {

using rt::Bytes;

struct CombinedState {
  // Last used row of the grid (0 none).
  int combined_row_count = 0;
  // The drop under way: rows it carries, its grid row, the sequence-list row
  // dragged.
  int drag_row_count = 0, drop_target_row = 0;
  // The grid row whose head cell is marked (0 none).
  int highlighted_row = 0;
};
CombinedState& combined_state();

// The sequence list's button 6: shapes the grid (8 rows, 5 columns), shows
// the window and lays it out. Rows in use beyond the eighth stay.
void open_combined_window();

// The window's buttons: 0 deletes the current row, 2 stores the rows as a
// list, 5 closes (asking first when rows are filled).
void combined_button(int index);
// A click marks the clicked row; a double click opens the cell editor; a
// release while the grid shows the hourglass says to wait.
void combined_click();
void combined_mouse_up();
void combined_dbl_click();
// A drop of the sequence list's row `source_row` at height `y_twips` of the
// grid: copied into free rows, or the popup asks insert or write over.
void combined_drop(int source_row, int y_twips);
// The popup's answers: owner -123 (0 insert, 1 write over), -124 (1 empty
// the grid).
void combined_popup_Click(int owner, int index);

// The window's layout for the grid at (left, top) with its column widths
// and the heights of rows 0 to 7, in a window of width x height (twips).
struct CombinedLayout {
  int buttons_top_1 = 0, buttons_top_2 = 0;
  int grid_width = 0, grid_height = 0;
  int window_width = 0, window_height = 0;
};
CombinedLayout combined_layout(int left, int top, const std::vector<int>& col_widths,
                               const std::vector<int>& row_heights, int width, int height);
// Form_Resize: lays the window out unless the resize was its own.
void combined_resize();

// The group number of a list row's first cell ("Lista 12" gives 12).
int list_number(const Bytes& first_cell);

}  // namespace video
