#pragma once
// Shared state of the command panel and the command execution: the armed
// command, the panel page and the flags that the main window, the
// second-level bar and the drawing surface read and set. The struct itself
// is frame::CommandState, so that the curve routines below can read it.

#include "frame/command_state.h"

namespace commands {

using State = frame::CommandState;

State& state();

}  // namespace commands
