#pragma once
// The command panel: the 18 buttons `uno` of the main window's Frame1, the
// profile that hides buttons per page, the hand-over from the second-level
// bar, and the command execution of the commands that need no pick.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "commands/execution.h"
#include "runtime/text.h"

namespace commands {

// Hides each button uno(b) whose entry for `page` in menuacti.tad is -1
// (page 18 counts as page 0).
void menuactivo(int16_t page);

// The click of panel button `index` (1..18); index 0 comes from the
// second-level bar with arm_from_dos_bar set. A stage or the main menu may
// rewrite index with the page it opened.
void uno_Click(int16_t& index);
inline void uno_Click(int index) {
  int16_t i = int16_t(index);
  uno_Click(i);
}
// Pressing the left button on a panel button with no command armed readies
// an assignment to the second-level bar; (x, y) is the press in screen
// pixels. Only a drag starts it: the button held and moved past the
// platform's drag distance (uno_MouseDrag); the first bar button the pointer
// then crosses takes the command, and the release ends the drag.
void uno_MouseDown(int index, int button, int x = 0, int y = 0);
void uno_MouseDrag(int index, int x, int y);
void uno_MouseUp(int index);
// Hover: the button's help text into the main window's help line and the
// highlight of the button.
void uno_MouseMove(int index);
void uno_LostFocus(int index);
// Esc during a long computation asks whether to go on.
void uno_KeyDown(int index, int key_code);
// The pointer over the panel frame outside its buttons clears the help line.
void Frame1_MouseMove();
// The main window's help line: a text shown there, or the line cleared; the
// flag that tells whether it shows one follows.
void show_help_line(const rt::Bytes& text);
void clear_help_line();
// The output options of the post-processor: 4 automatic file name, 5 name
// asked, 6 optimised order, 7 order of selection.
void Label_Click(int label);

// True while the command panel holds a command that other actions must wait
// for: the panel is active and the armed command is neither 38 nor 44 nor
// one of `also_allowed`.
bool panel_busy(std::initializer_list<int> also_allowed = {});

// A step that a side panel arms on the command panel: `code` current and
// pending, the message list in front, every panel button hidden but the
// given ones, each with its caption and the no-drop pointer where it is not
// available, and the panel active.
struct StepButton {
  int button;
  rt::Bytes caption;
  bool available = true;
};
void arm_side_step(int code, const std::vector<StepButton>& buttons);

}  // namespace commands
