// ui-dump --mode N [--drive DIR] [--language 1|2] [--then ACTION]...
//
// Starts application N alone from the application list, offscreen, with
// every box answered by its default button (the tests' CMM stand-in), performs the ACTIONs through the program's own handlers and
// prints the main window's face as JSON lines: each top-level menu in bar
// order, each item under it, the command-panel and bar buttons (with their
// no-drop marks), the toolbar buttons, every other named control of the main
// window, the loaded side forms with their outer sizes in twips and every
// named control of each, the items of every popup menu outside the menu bar,
// the reference-system list, a few globals
// (point_pick_mode, serial_port_open, menu_page and the filter flags),
// the boxes shown and, after a hover, the help line.
//
// ACTION: click:uno:B (command-panel button B), drag:B:D (panel button B
// pressed, the pointer moved onto bar button D and released there),
// clear:D (the clear item of bar button D's popup, answered OK),
// language:L (the options menu's language item, 1 Spanish, 2 English),
// hover:MENU (that top-level menu opened with only its title highlighted).
// Every action goes through the widgets' own events or items. In the video
// application the video forms are loaded and dumped as well.
// --drive DIR keeps the installation in DIR (laid out when DIR has none), so
// a second run sees what the first left. Exits 1 when the program ended
// during its start, 2 on a wrong command line.

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/options.h"
#include "forms/combinadas.h"
#include "commands/state.h"
#include "correction/correction_menus.h"
#include "forms/form_registry.h"
#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/state.h"
#include "installer/installer.h"
#include "measurement/machine_config.h"
#include "platform/cmm.h"
#include "platform/drive.h"
#include "platform/settings_store.h"
#include "runtime/text.h"
#include "startup/start.h"
#include "templates/grid_state.h"
#include "toolkit/json_lines.h"
#include "toolkit/session.h"
#include "video/capture.h"
#include "video/ostiva.h"

namespace {

using toolkit::Line;

int usage() {
  std::fprintf(stderr, "usage: ui-dump --mode N [--drive DIR] [--language 1|2] [--then ACTION]...\n"
                       "       ACTION: click:uno:B | drag:B:D | clear:D | language:L | hover:MENU\n");
  return 2;
}

Line with_state(Line line, const QObject* c) {
  line.text("caption", forms::caption_of(c));
  if (auto* a = qobject_cast<const QAction*>(c)) {
    line.boolean("visible", a->isVisible()).boolean("enabled", a->isEnabled());
    if (a->isCheckable()) line.boolean("checked", a->isChecked());
    if (!a->toolTip().isEmpty() && a->toolTip() != a->text()) line.text("tooltip", rt::from_qstring(a->toolTip()));
  } else if (auto* w = qobject_cast<const QWidget*>(c)) {
    line.boolean("visible", !w->isHidden()).boolean("enabled", w->isEnabled());
    if (!w->toolTip().isEmpty()) line.text("tooltip", rt::from_qstring(w->toolTip()));
  }
  return line;
}

void index_of(Line& line, const QObject* c) {
  QVariant i = c->property("Index");
  if (!i.isValid()) i = c->property("index");
  if (i.isValid()) line.integer("index", i.toInt());
  else line.raw("index", "null");
}

void dump_items(const QMenu* menu, const std::string& parent) {
  for (const QAction* a : menu->actions()) {
    Line line("item");
    line.text("name", rt::from_qstring(a->objectName()));
    index_of(line, a);
    line.text("parent", parent).boolean("separator", a->isSeparator());
    with_state(std::move(line), a).print();
    if (a->menu()) dump_items(a->menu(), rt::from_qstring(a->objectName()));
  }
}

void dump_form(const QWidget* f, const std::string& name) {
  const QRect outer = f->frameGeometry();
  Line("form")
      .text("name", name)
      .number("width_tw", outer.width() * forms::kTwipsPerPixel)
      .number("height_tw", outer.height() * forms::kTwipsPerPixel)
      .boolean("visible", f->isVisible())
      .text("caption", rt::from_qstring(f->windowTitle()))
      .print();
}

bool named(const QObject* o) {
  const QString n = o->objectName();
  return !n.isEmpty() && !n.startsWith(QLatin1String("qt_"));
}

// Every named control of a form, but those of `skip` (printed otherwise),
// and the items of its menus that no menu bar holds (its popups), each under
// its menu's name.
void dump_controls(const QWidget* f, const std::string& form, const std::vector<const QObject*>& skip = {}) {
  const auto skipped = [&](const QObject* o) { return std::find(skip.begin(), skip.end(), o) != skip.end(); };
  for (const QWidget* w : f->findChildren<QWidget*>()) {
    if (!named(w) || skipped(w) || w->window() != f || qobject_cast<const QMenu*>(w) || qobject_cast<const QMenuBar*>(w))
      continue;
    Line line("control");
    line.text("form", form).text("name", rt::from_qstring(w->objectName()));
    index_of(line, w);
    with_state(std::move(line), w).print();
  }
  std::vector<const QMenu*> in_bar;
  if (const auto* main = qobject_cast<const QMainWindow*>(f)) {
    std::vector<const QMenu*> open;
    for (const QAction* top : main->menuBar()->actions())
      if (top->menu()) open.push_back(top->menu());
    while (!open.empty()) {
      const QMenu* m = open.back();
      open.pop_back();
      in_bar.push_back(m);
      for (const QAction* a : m->actions())
        if (a->menu()) open.push_back(a->menu());
    }
  }
  for (const QMenu* menu : f->findChildren<QMenu*>()) {
    if (!named(menu) || skipped(menu) || std::find(in_bar.begin(), in_bar.end(), menu) != in_bar.end()) continue;
    Line("popup").text("form", form).text("name", rt::from_qstring(menu->objectName())).print();
    dump_items(menu, rt::from_qstring(menu->objectName()));
  }
}

// A mouse event sent to `w` as the window system would, at the global point `at`.
void send_mouse(QWidget* w, QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons held) {
  const QPointF local = w->mapFromGlobal(QPointF(at));
  QMouseEvent e(type, local, QPointF(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Presses panel button `from`, moves the pointer onto bar button `to` in a
// few steps and releases it there. The pressed button holds the mouse, so
// every move and the release go to it, as they do under a real pointer.
void drag(QWidget* from, QWidget* to) {
  const QPoint start = from->mapToGlobal(from->rect().center());
  const QPoint end = to->mapToGlobal(to->rect().center());
  send_mouse(from, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  for (int step = 1; step <= 8; ++step)
    send_mouse(from, QEvent::MouseMove, start + (end - start) * step / 8, Qt::NoButton, Qt::LeftButton);
  send_mouse(from, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
}

void dump(toolkit::Session& run, size_t boxes_before) {
  forms::VorlanForm& v = forms::Vorlan();
  for (const QAction* top : v.menuBar()->actions()) {
    with_state(Line("menu").text("name", rt::from_qstring(top->objectName())), top).print();
    if (top->menu()) dump_items(top->menu(), rt::from_qstring(top->objectName()));
  }
  for (const char* array : {"uno", "dos"}) {
    const auto& buttons = std::string(array) == "uno" ? v.uno : v.dos;
    for (const auto& [i, b] : buttons) {
      Line line("button");
      line.text("form", "Vorlan").text("name", array).integer("index", i);
      // An emptied bar button, before or after a restart, holds no command.
      if (std::string(array) == "dos") {
        const int code = frame::state().dos_button_codes.at(size_t(i));
        line.boolean("no_drop", code == 2998 || code == 29982);
      } else {
        // A panel button that cannot be dragged to the bar shows it by its pointer.
        line.boolean("no_drop", b->cursor().shape() == Qt::ForbiddenCursor);
      }
      with_state(std::move(line), b).print();
    }
  }
  for (const auto& [p, a] : v.tbButtons) with_state(Line("tool").integer("position", p), a).print();
  std::vector<const QObject*> printed;
  for (const auto& [i, b] : v.uno) printed.push_back(b);
  for (const auto& [i, b] : v.dos) printed.push_back(b);
  dump_controls(&v, "Vorlan", printed);
  dump_form(&v, "Vorlan");
  // The video application's own windows, loaded when first used.
  if (frame::state().app_mode == 19) {
    video::Ostiva();
    video::cienfotos();
    forms::Combinadas();
  }
  for (const std::string& name : forms::loaded_forms())
    if (name != "Vorlan")
      if (const QWidget* f = forms::detail::find_form(name)) {
        dump_form(f, name);
        dump_controls(f, name);
      }
  if (const QWidget* punches = forms::detail::find_form("resulpunzones")) {
    if (const auto* list = punches->findChild<QListWidget*>(QStringLiteral("Sist_Ref"))) {
      std::vector<std::string> items;
      for (int i = 0; i < list->count(); ++i) items.push_back(toolkit::json_text(rt::from_qstring(list->item(i)->text())));
      Line("list").text("form", "resulpunzones").text("name", "Sist_Ref").raw("items", toolkit::json_array(items)).print();
    }
  }
  const templates::GridState& g = templates::grid_state();
  const std::pair<const char*, int> globals[] = {
      {"point_pick_mode", correction::menu_state().correction_approx_mode},
      {"serial_port_open", measurement::machine().serial_port_open},
      {"menu_page", commands::state().menu_page},
      {"element_filter_on", g.element_filter_on},
      {"value_filter_on", g.value_filter_on},
      {"data_filter_on", g.data_filter_on},
      {"filter_messages_on", commands::face_state().filter_messages_on}};
  for (auto [name, value] : globals) Line("global").text("name", name).integer("value", value).print();
  for (size_t i = boxes_before; i < run.boxes().count(); ++i) {
    const auto& r = run.boxes().asked(i);
    Line("box").text("text", r.text()).text("title", r.message.title).print();
  }
}

void set_language_line(toolkit::Session& run, int language) {
  const auto path = run.host("c:\\K_T_R\\data\\activo.prm");
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  in.close();
  while (lines.size() < 14) lines.push_back(" 0  '\r");
  lines[11] = " " + std::to_string(language) + "  '\r";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& l : lines) out << l << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  int mode = 0, language = 0;
  std::string drive;
  std::vector<std::string> actions;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return usage();
    if (a == "--mode") mode = std::atoi(argv[++i]);
    else if (a == "--drive") drive = argv[++i];
    else if (a == "--language") language = std::atoi(argv[++i]);
    else if (a == "--then") actions.push_back(argv[++i]);
    else return usage();
  }
  if (mode <= 0 || (language != 0 && language != 1 && language != 2)) return usage();
  toolkit::Session run(argc, argv);
  if (!drive.empty()) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(drive) / "drive_c";
    if (fs::exists(root / "K_T_R" / "data" / "text_gen.dat")) {
      platform::set_drive_c_root(root);
      platform::install_path_mapping();
      platform::set_settings_folder(fs::path(drive) / "settings");
    } else {
      installer::lay_out_fresh_drive(drive);
    }
  }
  // The tests' CMM stand-in: a part program with one marked command.
  {
    std::ofstream program(run.host("c:\\K_T_R\\temp\\partprog.txt"), std::ios::binary);
    for (int i = 1; i <= 50; ++i) program << "cmd" << i << ";point;" << (i == 42 ? 1 : 0) << ";0;1;2\r\n";
  }
  platform::set_cmm_part_program("c:\\K_T_R\\temp\\partprog.txt");
  if (language) set_language_line(run, language);
  if (!run.start(mode, startup::start_program)) return 1;
  const size_t boxes_before = 0;
  std::string help_line;
  bool hovered = false;
  for (const std::string& action : actions) {
    forms::VorlanForm& v = forms::Vorlan();
    if (action.rfind("click:uno:", 0) == 0) {
      const int b = std::atoi(action.c_str() + 10);
      if (!v.uno.count(b)) return usage();
      run.run(action.c_str(), [&] { v.uno.at(b)->click(); });
    } else if (action.rfind("drag:", 0) == 0) {
      int b = 0, d = 0;
      if (std::sscanf(action.c_str() + 5, "%d:%d", &b, &d) != 2 || !v.uno.count(b) || d < 1 || d > 48) return usage();
      run.run(action.c_str(), [&] { drag(v.uno.at(b), v.dos.at(d)); });
    } else if (action.rfind("clear:", 0) == 0) {
      const int d = std::atoi(action.c_str() + 6);
      if (d < 1 || d > 48) return usage();
      run.run(action.c_str(), [&] {
        QWidget* button = v.dos.at(d);
        const QPoint at = button->mapToGlobal(button->rect().center());
        send_mouse(button, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
        send_mouse(button, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
        run.boxes().queue(platform::kOk);
        v.contextual1_items.at(0)->trigger();
        v.contextual1->hide();
      });
    } else if (action.rfind("language:", 0) == 0) {
      const int l = std::atoi(action.c_str() + 9);
      if (l != 1 && l != 2) return usage();
      run.run(action.c_str(), [&] { v.verdost.at(l - 1)->trigger(); });
    } else if (action.rfind("hover:", 0) == 0) {
      QMenu* menu = v.findChild<QMenu*>(QString::fromStdString(action.substr(6)));
      if (!menu) return usage();
      run.run(action.c_str(), [&] { emit menu->aboutToShow(); });
      help_line = rt::from_qstring(v.textoinf->text());
      hovered = true;
    } else {
      return usage();
    }
  }
  dump(run, boxes_before);
  if (hovered) Line("help_line").text("text", help_line).print();
  return 0;
}
