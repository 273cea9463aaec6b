#include "app/menu_help.h"

#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <iterator>

#include "forms/forms.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "commands/panel.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace app {

using namespace frame;
using namespace forms;

namespace {
QPointer<QMenuBar> main_menu_handle;

// Counts the shown items of `menu` depth first, each item that opens a menu
// followed by that menu's items, up to `item`; true when it was found.
bool rank_in(const QMenu& menu, const QAction* item, int& rank) {
  for (const QAction* a : menu.actions()) {
    if (!a->isVisible()) continue;
    ++rank;
    if (a == item) return true;
    if (const QMenu* sub = a->menu<QMenu*>(); sub && rank_in(*sub, item, rank)) return true;
  }
  return false;
}

void print_help(const Bytes& text) { commands::show_help_line(text); }

void clear_help() { commands::clear_help_line(); }
}  // namespace

std::pair<int, int> menu_item_place(const QMenuBar& bar, const QAction* item) {
  int position = 0;
  for (const QAction* top : bar.actions()) {
    if (!top->isVisible()) continue;
    ++position;
    if (top == item) return {position, 0};
    int rank = 0;
    if (const QMenu* m = top->menu<QMenu*>(); m && rank_in(*m, item, rank)) return {position, rank};
  }
  return {0, 0};
}

int help_base(int app_mode, int position) {
  static constexpr int kCorrection[] = {6, 14, 19, 33, 48, 54, 58, 69, 77};
  static constexpr int kTemplates[] = {182, 115, 144, 154, 168};
  if (position < 1) return 0;
  if (app_mode == 17) return position <= 9 ? kCorrection[position - 1] : 0;
  const bool templates = template_mode(app_mode);
  // Only the fifth application of the templates shows a fifth menu with help.
  const int shown = app_mode == 145 ? 5 : 4;
  return templates && position <= shown ? kTemplates[position - 1] : 0;
}

namespace {
const char* const kTemplateMenus[] = {"plantillas", "opciones", "filtros_de_entrada", "ficheros_filtros",
                                      "opciones_trevo"};
}  // namespace

int help_position(int app_mode, const QMenuBar& bar, const QAction* item) {
  const int position = menu_item_place(bar, item).first;
  if (!template_mode(app_mode) || position == 0) return position;
  // The help records of the templates follow the bar of the fifth
  // application; the others hide some of its menus, so a menu is known by
  // its name, not by its place.
  int shown = 0;
  for (const QAction* top : bar.actions()) {
    if (!top->isVisible()) continue;
    if (++shown != position) continue;
    const QMenu* menu = top->menu<QMenu*>();
    const QString name = menu ? menu->objectName() : top->objectName();
    for (int i = 0; i < int(std::size(kTemplateMenus)); ++i)
      if (name == QLatin1String(kTemplateMenus[i])) return i + 1;
    return 0;
  }
  return 0;
}

void hook_menu_select(VorlanForm& window) {
  QMenuBar* bar = window.menuBar();
  for (QAction* top : bar->actions()) {
    QMenu* menu = top->menu<QMenu*>();
    if (!menu) continue;
    // A top-level menu that opens highlights its title.
    QObject::connect(menu, &QMenu::aboutToShow, &window, rt::trapped("DoExample3 ", [top] { DoExample3(top); }));
    QObject::connect(menu, &QMenu::aboutToHide, &window, rt::trapped("DoExample3 ", [bar, menu] {
      // Moving to the next menu of the bar keeps the line for that menu.
      for (const QAction* other : bar->actions()) {
        const QMenu* m = other->menu<QMenu*>();
        if (m && m != menu && m->isVisible()) return;
      }
      DoExample3(nullptr);
    }));
    // Items of the menu and of its sub-menus.
    QList<QMenu*> menus = menu->findChildren<QMenu*>();
    menus.prepend(menu);
    for (QMenu* m : menus) QObject::connect(m, &QMenu::hovered, &window, rt::trapped<QAction*>("DoExample3 ", [](QAction* a) { DoExample3(a); }));
  }
}

void InitExample3() {
  rt::Trap t("InitExample3");
  t([&] { main_menu_handle = Vorlan().menuBar(); });
}

void DoExample3(QAction* highlighted) {
  rt::Trap t("DoExample3");
  if (!highlighted) {
    t([&] { clear_help(); });
    return;
  }
  std::pair<int, int> place{0, 0};
  t([&] {
    if (main_menu_handle)
      place = {help_position(state().app_mode, *main_menu_handle, highlighted),
               menu_item_place(*main_menu_handle, highlighted).second};
  });
  t([&] { textos(place.first, place.second); });
}

void textos(int position, int offset) {
  rt::Trap t("textos ");
  t([&] { clear_help(); });
  Bytes text;
  const int base = help_base(state().app_mode, position);
  if (base > 0 && !table_missing(kHelpTableFile)) {
    State& s = state();
    // A skipped read shows what the buffer held before.
    t([&] { s.help_record = rt::files().get(kHelpTableFile, base + offset); });
    text = help_text(s.help_record);
    // A record past the end of the table holds no text.
    text = text.substr(0, text.find('\0'));
  }
  t([&] { print_help(text); });
}

}  // namespace app
