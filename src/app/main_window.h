#pragma once
// The main window's handlers that call the subsystems, bound to the form's
// events by app/main_window_wiring.cpp (forms::VorlanForm::Handlers): the
// load stages, the layout by application, the repaint timer, the
// second-level bar and the exit items.

#include <Qt>

namespace forms {
class VorlanForm;
}  // namespace forms

namespace app {

// Start-up of the window, both stages (app/main_window_load.cpp); ends the
// program when an automation server the application needs cannot be started.
void Form_Load(forms::VorlanForm& v);
// Lays the window out for its application (app/layout.cpp).
void Form_Resize(forms::VorlanForm& v);
// The 50 ms timer: the repaint a command asked for.
void Timer2_Timer(forms::VorlanForm& v);

// The second-level bar (app/button_bar.cpp): fills dos(1..48) from
// menudos.dat; a press, the pointer crossing a button, the bar's popup.
void fill_button_bar(forms::VorlanForm& v);
void dos_MouseDown(forms::VorlanForm& v, int k, Qt::MouseButton button);
void dos_MouseMove(forms::VorlanForm& v, int k);
void contextual_Click(forms::VorlanForm& v, int index);

// An exit item (app/closing.cpp); `name` names it in error reports.
void exit_item(forms::VorlanForm& v, const char* name);

}  // namespace app
