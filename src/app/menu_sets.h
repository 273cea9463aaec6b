#pragma once
// The menus, buttons and panels that each application shows: one ordered
// table of steps per application (hide, show, check, disable, caption or a
// call on a named control), run step by step under the set's error trap.

#include <string>
#include <vector>

class QObject;

namespace app {

enum class MenuOp { kHide, kShow, kCheck, kUncheck, kDisable, kCaption, kCall };

struct MenuStep {
  MenuOp op;
  // A control of the main window, a side form, "Vorlan" itself, "tbToolBar"
  // (with an index: its button at that position) or "Combo1".
  std::string name;
  // One element (first, no last), a run first..last, or no index (-1).
  int first = -1;
  int last = -1;
  // The text number of a caption.
  int value = 0;
  void (*call)() = nullptr;
};

// The steps of the running application's set, in order; none for the
// general and video applications.
std::vector<MenuStep> menu_set_steps(int app_mode);
// Runs the steps under one trap: a failing step, or one failing element of
// a run, is reported and can be retried or skipped alone.
void run_menu_set(const std::string& trap_name, const std::vector<MenuStep>& steps);
// The control a step names; null when the window has none of that name.
QObject* named_control(const std::string& name, int index = -1);

void menus_4_14_141_142_143_144_145();

// The menu set of the running application that the first stage of the main
// window's start-up applies (modes 3 to 12), and the side panels and menu
// sets of the second stage (modes 15 to 22).
void apply_menu_set_first_stage();
void apply_menu_set_second_stage();

}  // namespace app
