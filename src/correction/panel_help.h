#pragma once
// The help lines of the correction window and the association panel: moving
// over a control prints its record of the panel help table (file 403) in the
// main window's help box; moving over a frame or the window clears the box.

#include <string>

namespace correction {

// Prints the help line of `record`; a failing read goes to the trap named
// `handler`.
void show_panel_help(int record, const std::string& handler);
void clear_panel_help(const std::string& handler);

// The records of the correction window's controls by their array name and
// index, and of the association panel's; 0 when the control has none.
int corrcurv_help_record(const std::string& control, int index);
int asociar_help_record(const std::string& control, int index);

}  // namespace correction
