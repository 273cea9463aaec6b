#pragma once
// The state of the armed command: what the command panel, the second-level
// bar and the drawing surface set, and what the curve routines read to know
// which command they serve. The commands subsystem owns it (commands::state()
// is this struct); it lives here so that the layers under the commands can
// read it.

#include <array>

namespace frame {

struct CommandState {
  int current_command = 0;
  // The command waiting for a confirm button (-128, -143, -146 while an
  // export waits for its file name).
  int pending_command = 0;
  int saved_command = 0;
  int menu_page = 0;
  // 1 or more while a command is armed on the panel or a dialog of the bar
  // is open.
  int command_panel_active = 0;
  std::array<int, 19> uno_button_colours{};
  int help_text_shown = 0;
  // 1 while current_command was set by the second-level bar.
  int command_from_bar = 0;
  // A view command waiting for the command execution or the next clicks.
  int view_command = 0;
  // 1 while a long computation runs (Esc stops it; clicks are ignored).
  int long_operation_state = 0;
};

CommandState& command_state();

}  // namespace frame
