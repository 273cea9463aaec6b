#pragma once
// The menu help line: while a menu of the main window is open, the help box
// `textoinf` shows a help text for the highlighted item, taken from the help
// table (file 402) by where the item stands in the menu tree.

#include <utility>

class QAction;
class QMenuBar;

namespace forms {
class VorlanForm;
}

namespace app {

using forms::VorlanForm;

// Watches the menus of the window for highlighted items and closing menus;
// each of them reaches DoExample3. Called once by the window's start-up.
void hook_menu_select(VorlanForm& window);
// Keeps the window's menu bar for the walks.
void InitExample3();
// One menu-select event: `highlighted` is the item (or top-level menu)
// just highlighted, nullptr when the menu has closed.
void DoExample3(QAction* highlighted);
// Where an item stands: the 1-based position of its top-level menu among the
// shown ones and its depth-first rank inside that menu (0 for the menu's own
// title); {0, 0} when the item is not in the bar. Hidden menus and items are
// not counted, separators are.
std::pair<int, int> menu_item_place(const QMenuBar& bar, const QAction* item);
// The first help record of a top-level menu in an application; 0 when it has
// no help texts.
int help_base(int app_mode, int position);
// The position whose record base belongs to the top-level menu of `item`:
// its place among the shown menus in curve correction; in the templates the
// place of that menu in the fifth application's bar, whichever of them the
// running application hides; 0 for a menu without help.
int help_position(int app_mode, const QMenuBar& bar, const QAction* item);
// Prints the help text of record base(position) + offset in the help box.
void textos(int position, int offset);

}  // namespace app
