#pragma once
// Opening a workbook into the sheet grid through the spreadsheet
// application: the workbook chosen (or the current one shown again), its
// sheets listed, the used range of the shown sheet read in one office call
// into the grid (worksheet row r, column c in grid cell (r - 1, c - 1)), the
// grid's two growth cells set, the assigned cells marked (unless a template
// reader marks them itself), and only the sheet grid's previous workbook
// closed. The text a marked sheet cell shows is made here for every caller.

#include <string_view>

#include "runtime/text.h"

namespace platform {
struct UsedRangeTexts;
}
namespace forms {
class FlexGrid;
}

namespace templates {

// A result text as an assigned sheet cell shows it: sign mode 1 (without
// sign) blanks a leading "-" and adds " ss"; mode 2 (inverted) turns the
// sign of a number and adds " si", a text that is no number staying as it
// is; mode 0 the text unchanged.
rt::Bytes marked_sheet_text(std::string_view result, int sign_mode);

// The used range into the grid: cells beyond the grid's columns or rows are
// left out; texts keep their TABs and line breaks.
void fill_sheet_grid(forms::FlexGrid& grid, const platform::UsedRangeTexts& range);

// Every assignment's sheet cell inside the grid in the assigned-cell look:
// the text of its results cell as its sign mode shows it, dark red, bold.
void mark_assigned_cells();

// The templates menu's item and the loader the other commands call again
// (GridState's redisplay_without_dialog).
void openoutput_Click();
void openoutput_mClick();
// The worksheet list: the sheet of entry `index` (from 0) shown.
void Hojas2_Click(int index);

// The new empty workbook of the sheet grid.
inline constexpr std::string_view kNewWorkbookName = "popo.xls";

}  // namespace templates
