#pragma once
// The cell assignments of a measurement-data template and the state of the
// template commands around them: the assignment table (rows 1 to
// GridState::assignment_count, at most 5000), the report list of a run, the
// marks and carries of the results grid and the press and hover state of the
// sheet grid. Also the template file layout (planttemp.dat): a title line, an
// empty line, the count, then per assignment its seven numbers and three
// texts in print zones of 14 characters. A fresh struct is the program's
// fresh start.
//
//   auto& a = template_state().assignments[k];   // 1 <= k <= count
//   relation_line(a.result_col, a.result_row, a.sheet_col, a.sheet_row, sep);

#include <string_view>
#include <vector>

#include "frame/working_files.h"
#include "runtime/text.h"

namespace templates {

using rt::Bytes;

inline constexpr int kMaxAssignments = 5000;

struct TemplateAssignment {
  int result_col = 0, result_row = 0;  // the results-grid cell of the value
  int sheet_col = 0, sheet_row = 0;    // the sheet-grid cell (from 0)
  int horizontal = 0;                  // 1: successive reports go down
  int sign_mode = 0;                   // 0 as measured, 1 without sign, 2 inverted
  int span = 0;                        // further cells of the dragged selection
  Bytes label, value_text, column_header;
  bool operator==(const TemplateAssignment&) const = default;
};

struct TemplateState {
  // Index 0 holds nothing.
  std::vector<TemplateAssignment> assignments = std::vector<TemplateAssignment>(kMaxAssignments + 1);

  // The run: the last entry of plantList taken (-1 none), a run of the
  // loaded report alone, the name last chosen in the run's save dialog.
  int report_list_last = -1;
  int run_single_file = 0;
  Bytes output_save_path;
  int label_mismatch_found = 0;
  int reload_from_planttemp = 0;

  // The results grid: marks, selection at the last left release, carries.
  int results_mouse_down = 0, results_ctrl_held = 0;
  int results_carry_active = 0, block_drag_active = 0;
  int marked_cell_count = 0, marked_list_count = 0;
  int results_sel_row1 = 0, results_sel_row2 = 0, results_sel_col1 = 0, results_sel_col2 = 0;

  // The sheet grid (its selection at the last left release is GridState's):
  // scroll kept over a drop, the Shift anchor, the hover cell. (A carried
  // block of sheet cells and the picked column are the template list's:
  // measurement::PointsState.)
  int sheet_left_col = 0, sheet_top_row = 0;
  int sheet_anchor_col = 0, sheet_anchor_row = 0;
  int hover_sheet_col = 0, hover_sheet_row = 0;
  int sheet_refresh_pending = 0;
  // The pair of cells the assignment list coloured (-1: none).
  int drag_cell_col = -1, drag_cell_row = -1, drag_sheet_col = -1, drag_sheet_row = -1;
};
TemplateState& template_state();

// The number of assignments (GridState::assignment_count) and row k.
int assignment_count();
TemplateAssignment& assignment(int k);
// Appends a row; false when the table is full.
bool append_assignment(const TemplateAssignment& a);
// Removes row k; the rows after it move up.
void remove_assignment(int k);

// Working files of the template commands.
inline constexpr frame::TempFile kTemplateTempFile{"planttemp.dat"};
inline constexpr frame::TempFile kCorrelationFile{"correlacion.dat"};
inline constexpr frame::TempFile kRowKeyFile{"cadenasayb.dat"};
inline constexpr frame::TempFile kValueFilterFile{"filtrval.dat"};
inline constexpr frame::TempFile kDataFilterFile{"filtrdatos.dat"};

// A number printed as the program prints it ("Print #"): a blank for a
// non-negative sign, the digits, one blank after.
Bytes printed_number(long long v);
// Items in print zones of 14 characters, as one "Print #" line.
Bytes print_zones(const std::vector<Bytes>& items);

// The template file's text: title, empty line, count, one line per row.
Bytes template_text(std::string_view title, const std::vector<TemplateAssignment>& rows);

// The assignment lines of a template file. A line that does not hold seven
// whole numbers is skipped and its number (from 1) noted.
struct TemplateRead {
  std::vector<TemplateAssignment> rows;
  int declared_count = 0;
  std::vector<int> skipped_lines;
  Bytes rest;  // the lines after the assignments
};
TemplateRead read_template_text(std::string_view text);

// What follows the assignment lines: the sort the template was saved with
// (a line "ORDENADO" and its number, on that line or the next; 0 none) and
// the names list (the line "list de noms" and every line after it).
struct TemplateTail {
  int sort_column = 0;
  bool has_names_list = false;
  Bytes names_list;
};
inline constexpr std::string_view kNamesListMarker = "list de noms";
TemplateTail read_template_tail(std::string_view rest);

// The assignment list's line: four numbers right-aligned in four characters,
// "-" after the first and the third, `separator` after the second. A wider
// number keeps all its digits.
Bytes relation_line(int result_col, int result_row, int sheet_col, int sheet_row, std::string_view separator);

}  // namespace templates
