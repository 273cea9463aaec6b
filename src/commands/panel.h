#pragma once
// The command panel: the 18 buttons `uno` of the main window's Frame1, the
// profile that hides buttons per page, the hand-over from the second-level
// bar, and the command execution of the commands that need no pick.

#include <cstdint>
#include <initializer_list>

#include "commands/execution.h"

namespace commands {

// Hides each button uno(b) whose entry for `page` in menuacti.tad is -1
// (page 18 counts as page 0).
void menuactivo(int16_t page);

// The click of panel button `index`; index 0 comes from the second-level bar
// with command_from_bar set.
void uno_Click(int index);
// Pressing the left button on a panel button with no command armed starts an
// assignment to the second-level bar.
void uno_MouseDown(int index, int button);
// Hover: the button's help text into the main window's help line.
void uno_MouseMove(int index);
// The pointer over the panel frame outside its buttons clears the help line.
void Frame1_MouseMove();

// True while the command panel holds a command that other actions must wait
// for: the panel is active and the armed command is neither 38 nor 44 nor
// one of `also_allowed`.
bool panel_busy(std::initializer_list<int> also_allowed = {});

}  // namespace commands
