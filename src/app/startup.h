#pragma once
// The program's entry: app's own start-up calls, then the program's start
// (startup/start.h), which a tool or a benchmark runs directly.

#include "runtime/text.h"

namespace app {

using rt::Bytes;

// Runs once as the program's entry: fills the frame's upward calls afresh,
// then starts the program. Ends the program (rt::ProgramEnd) when no
// application is enabled or the chooser was closed without a choice.
void Main();

}  // namespace app
