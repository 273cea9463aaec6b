#pragma once
// The template element list of the panel misco (application 145) and the
// CAD element lists: worksheet cells dropped in from the sheet grid, the
// grid's popup and its actions, the taken/skipped marks of CAD elements,
// and the buttons that turn the list into template assignments and read or
// write its element-name list.

#include <vector>

#include "frame/working_files.h"
#include "runtime/text.h"

namespace measurement {

using rt::Bytes;

// The worksheet cells of a drag from the sheet grid: line pairs "row;col"
// and ";cell;cell...".
inline constexpr frame::TempFile kSheetDragFile{"pppp.txt"};

// The kind (0 none, 1 to 16) of a characteristic code: compared in capitals
// by its first characters with every code, the last match winning.
int characteristic_kind(const Bytes& code);
// The line of relacplant for an assignment: each number right-aligned in 4
// characters (wider when it needs more), "-" after the first and third,
// text 1238 after the second.
Bytes assignment_line(int result_col, int result_row, int sheet_col, int sheet_row);

// The drop of the pending worksheet block at grid cell (row, col).
void drop_sheet_cells(int row, int col);
// The right-button popup of the list for `mode`.
void open_list_popup(int mode);
// The panel's action for item `index` of the shared popup; false when the
// popup was not the panel's.
bool misco_popup_Click(int index);
// A left release on column 6 of a CAD list row.
void toggle_cad_entity(int row);
// Buttons 0 to 6 in application 145.
void template_button(int index);

}  // namespace measurement
