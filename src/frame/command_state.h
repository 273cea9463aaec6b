#pragma once
// The part of the armed command's state that the curve routines read: which
// command is armed and whether the command panel holds one. The commands
// subsystem owns it with the rest of the panel's state (commands::State
// extends this struct, and commands::state() is the one instance, reached
// here through command_state()); it lives here so that the floors under the
// commands can read it without knowing the panel.

namespace frame {

struct CommandState {
  int current_command = 0;
  // 1 or more while a command is armed on the panel or a dialog of the bar
  // is open.
  int command_panel_active = 0;
};

// The one instance: the commands' state when the commands are linked in,
// else a plain one of the frame's own (the curve model's own tests).
CommandState& command_state();
// Makes `state` the instance command_state() returns (the commands' state
// at program load).
void bind_command_state(CommandState* state);

}  // namespace frame
