#pragma once
// The captions of the main window by language and application, and the
// assignment of a panel command to a second-level button.

#include "commands/options.h"

class QWidget;

namespace app {

// The first caption pass: every menu of the main window in the current
// language with the values in force, and the video window's row of buttons;
// it ends with the second pass.
void captions();
// The second caption pass: the window title by application and language,
// the filter trees, the side panels and grids, the About box, the video
// forms, and the filter and help menus.
void captions_b();
// The design captions of a correction panel or a machine form that the text
// tables hold, in the current language; a form loaded after the caption
// passes takes them when it loads.
void design_words_in_language(QWidget& form);

// What the start-up has set once and leaves to the user after; kept with
// the menus' run-wide options so that the test tools can read it.
using commands::FaceState;
using commands::face_state;

// Assigns panel position `code` (menu_page * 18 + button, or 30000 to
// empty the button) to second-level button `index` and writes its record of
// menudos.dat; nothing happens while entry 18 of menuacti.tad is -1.
void menudos(const int& code, const int& index);

}  // namespace app
