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

// One assignment of a result cell to a worksheet cell, as the automatic
// assignment records it.
struct ElementAssignment {
  int result_col = 0, result_row = 0, sheet_col = 0, sheet_row = 0;
  int horizontal = 0, sign_mode = 0, span = 0;
  Bytes label, value_text, heading;
};
inline constexpr int kMaxAssignments = 5000;
// The assignments the list's button added and the options it follows; the
// templates workspace takes them over with its own table.
struct ElementAssignments {
  std::vector<ElementAssignment> entries;
  int assignments_changed = 0;
  int assign_horizontal = 0, assign_without_sign = 0, assign_inverted_sign = 0;
};
ElementAssignments& element_assignments();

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
