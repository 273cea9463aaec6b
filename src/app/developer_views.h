#pragma once
// Maintenance aids of the general application, reached by keys on the
// drawing surface: the list of the main window's controls and captions, and
// the walk over the box index of the last tool-path computation.

#include <vector>

#include "runtime/text.h"

class QObject;

namespace app {

// Writes loadrestrings.lis (app_files.h): one line per control.
void saca_restrings();
// The main window's controls and menu items in the order the list writes.
std::vector<QObject*> main_window_controls();
// One line of the list.
rt::Bytes restrings_line(int position, const rt::Bytes& name, int index, const rt::Bytes& caption);

// Walks regs44prev.sss, regs44prev.rrr and curv1.trm, prompting at every box
// and drawing it; an empty answer (Cancel) ends the walk.
void misco_1();

// The maintenance keys of the drawing surface in the general application:
// Q writes the control list, 8 of the main keyboard walks the box index.
void developer_keys(int qt_key, bool keypad);

}  // namespace app
