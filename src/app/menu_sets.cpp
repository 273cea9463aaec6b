/*
 * Fits the main window and its side forms to the running application mode by hiding, showing,
 * marking and disabling controls. menu_set_steps turns a mode into an ordered list of steps
 * through the Steps builder, and run_menu_set carries the list out, looking up each control by
 * name and index only when its step runs. Every step is trapped alone, so a failing one is skipped
 * and the rest still run. Order matters, because a later step on the same control overrides an
 * earlier one. The first and second start-up stages read the mode from the shared state, bring up
 * the side forms and then run the set; the template modes have an entry of their own.
 */
#include "app/menu_sets.h"

#include <QAction>
#include <QComboBox>
#include <QFont>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/about.h"
#include "app/app_files.h"
#include "app/measurement_wiring.h"
#include "app/template_filters.h"
#include "correction/correction_menus.h"
#include "forms/asociar.h"
#include "forms/corr_curv.h"
#include "forms/forms.h"
#include "forms/puntosurf.h"
#include "forms/side_forms.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/neighbours.h"
#include "frame/working_files.h"
#include "measurement/machine_config.h"
#include "platform/dialogs.h"
#include "platform/drive.h"
#include "platform/serial.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "templates/grid_state.h"

namespace app {

using namespace frame;
using namespace forms;

// ---------------------------------------------------------------- steps

namespace {

// A side form by name, created hidden when the run has none yet.
QWidget* side_form(const std::string& name) {
  // The match is exact, and null sends named_control on to the main window's own controls. A step
  // that names one of these forms acts on the form itself, whatever its index.
  if (name == "Selem") return &Selem();
  if (name == "Stipo") return &Stipo();
  if (name == "aproximacion") return &aproximacion();
  if (name == "Corr_Curv") return &Corr_Curv();
  if (name == "misco") return &misco();
  if (name == "resulpunzones") return &resulpunzones();
  return nullptr;
}

// Null when the list is not on the toolbar; control() then reports it like any other missing
// control.
QAction* combo_action(VorlanForm& v) {
  for (QAction* a : v.tbToolBar->actions())
    if (v.tbToolBar->widgetForAction(a) == v.Combo1) return a;
  return nullptr;
}

// A negative index asks for a control outside any array, which must carry no Index property at
// all. A plain control is therefore never taken for element 0 of an array with the same name, nor
// element 0 for the plain control.
bool index_matches(const QObject* o, int index) {
  const QVariant i = o->property("Index");
  return index < 0 ? !i.isValid() : i.isValid() && i.toInt() == index;
}

}  // namespace

// The special names come first, since they do not follow the rule of object name plus Index
// property: the window, the side forms, the toolbar with its numbered buttons, and the list on it.
// Everything else is searched among the window's descendants, and null means that nothing matched.
QObject* named_control(const std::string& name, int index) {
  VorlanForm& v = Vorlan();
  if (name == "Vorlan") return &v;
  if (QWidget* f = side_form(name)) return f;
  if (name == "tbToolBar") return index < 0 ? static_cast<QObject*>(v.tbToolBar) : v.tbButtons.at(index);
  // The list lies on the toolbar, which shows and hides it through its action.
  if (name == "Combo1") return combo_action(v);
  const QString n = QString::fromStdString(name);
  // Actions are searched before widgets, so an action wins when both bear the same name and index.
  for (QAction* a : v.findChildren<QAction*>(n))
    if (index_matches(a, index)) return a;
  // The window test leaves out widgets that belong to another top-level window, even one parented
  // to the main window. A QMenu is a popup window of its own and fails the test too, so a menu is
  // reached only through an action that bears the name.
  for (QWidget* w : v.findChildren<QWidget*>(n))
    if (w->window() == &v && index_matches(w, index)) return w;
  return nullptr;
}

namespace {

// Turns a failed lookup into an error that the trap of run_menu_set catches, so just that step is
// lost. The error names the control as an array element where it is one, for example verdos(15),
// and by its bare name otherwise.
QObject& control(const MenuStep& s, int index) {
  QObject* o = named_control(s.name, index);
  // A control the window lacks is the run time's missing array element.
  if (!o) rt::raise(340, s.name + (index >= 0 ? "(" + std::to_string(index) + ")" : ""));
  return *o;
}

// Actions and widgets share no common setVisible, so the kind is found at run time. An object that
// is neither is left as it is.
void set_visible(QObject& o, bool on) {
  if (auto* a = qobject_cast<QAction*>(&o)) a->setVisible(on);
  else if (auto* w = qobject_cast<QWidget*>(&o)) w->setVisible(on);
}

// The index comes in apart from the step because a run applies one step to many elements, while
// s.first holds just the first of them.
void apply(const MenuStep& s, int index) {
  switch (s.op) {
    case MenuOp::kHide: set_visible(control(s, index), false); break;
    case MenuOp::kShow: set_visible(control(s, index), true); break;
    case MenuOp::kCheck:
    case MenuOp::kUncheck:
      // Only actions take a mark; a widget found under the name is left alone. setChecked does not
      // emit triggered, so the click handlers bound to that signal do not run and the mark changes
      // without the command behind it.
      if (auto* a = qobject_cast<QAction*>(&control(s, index))) a->setChecked(s.op == MenuOp::kCheck);
      break;
    // A disabled control stays visible. The sets that want it gone as well add a hide step of
    // their own.
    case MenuOp::kDisable: {
      QObject& o = control(s, index);
      if (auto* a = qobject_cast<QAction*>(&o)) a->setEnabled(false);
      else if (auto* w = qobject_cast<QWidget*>(&o)) w->setEnabled(false);
      break;
    }
    case MenuOp::kCaption: {
      // The step carries only the number of the text, which is read when the step runs and not
      // when the table is built.
      const Bytes caption = text(s.value);
      if (auto* w = qobject_cast<QWidget*>(&control(s, index))) w->setWindowTitle(rt::to_qstring(caption));
      break;
    }
    case MenuOp::kCall: s.call(); break;
  }
}

}  // namespace

// One trap named after the set covers all its steps, but each step is a separate call through it,
// so a control the window lacks costs that step alone.
void run_menu_set(const std::string& trap_name, const std::vector<MenuStep>& steps) {
  rt::Trap t(trap_name);
  for (const MenuStep& s : steps) {
    // A negative bound means there is no range: the step runs once with first passed on as it is,
    // be it an element number or the negative mark of a control outside any array.
    if (s.first < 0 || s.last < 0) {
      t([&] { apply(s, s.first); });
      continue;
    }
    // One failing element of a run does not end the run.
    for (int i = s.first; i <= s.last; ++i) t([&] { apply(s, i); });
  }
}

// ---------------------------------------------------------------- tables

namespace {

// Builds a set's steps in the order its table gives them.
class Steps {
 public:
  // Appends one step per name and sets no index, so the names stand for controls outside any
  // array. As in the other methods, returning the builder lets calls be chained, and the chain
  // reads in the order the steps will run.
  Steps& op(MenuOp o, std::initializer_list<const char*> names) {
    for (const char* n : names) steps_.push_back({o, n});
    return *this;
  }
  Steps& hide(std::initializer_list<const char*> names) { return op(MenuOp::kHide, names); }
  Steps& show(std::initializer_list<const char*> names) { return op(MenuOp::kShow, names); }
  // Elements of an array, one step each, in the order given.
  Steps& each(MenuOp o, const char* name, std::initializer_list<int> indexes) {
    // Only the first index is filled in, which makes run_menu_set treat the step as a single
    // element and not as a range.
    for (int i : indexes) steps_.push_back({o, name, i});
    return *this;
  }
  // The two forms of hide and show differ in meaning: a braced list of names takes whole controls,
  // while a name followed by numbers takes elements of that array.
  Steps& hide(const char* name, std::initializer_list<int> indexes) { return each(MenuOp::kHide, name, indexes); }
  Steps& show(const char* name, std::initializer_list<int> indexes) { return each(MenuOp::kShow, name, indexes); }
  // A loop over first..last, rising, whose failing element is skipped alone.
  Steps& run(MenuOp o, const char* name, int first, int last) {
    // Both ends are included and the range stays one step until it is run: verdos from 17 to 26 is
    // stored once and gives ten trapped calls.
    steps_.push_back({o, name, first, last});
    return *this;
  }
  Steps& hide_run(const char* name, int first, int last) { return run(MenuOp::kHide, name, first, last); }
  Steps& caption(int text_number) {
    // The name makes the lookup return the main window itself, whose title is then set.
    MenuStep s{MenuOp::kCaption, "Vorlan"};
    s.value = text_number;
    steps_.push_back(s);
    return *this;
  }
  Steps& call(void (*f)()) {
    // Takes a plain function pointer, so the function can be given no data and has to find what it
    // needs through the shared accessors. It runs at its place among the steps, after the hides
    // and shows put before it.
    MenuStep s{MenuOp::kCall, ""};
    s.call = f;
    steps_.push_back(s);
    return *this;
  }
  // Moves the list out, so the builder is spent after this call.
  std::vector<MenuStep> done() { return std::move(steps_); }

 private:
  std::vector<MenuStep> steps_;
};

// The drawing surface takes the client area as the resize step lays it out:
// the window's outer place is in other units.
void lay_out_surface() { Vorlan().Form_Resize(); }

// The templates' drawing surface, 90000 twips each way, docked at the top:
// it fills the client area behind the grids and trees laid over it, and the
// empty panel frames placed after it fall outside the window.
void dock_surface_at_top() { Vorlan().dock_picture_at_top(90000); }

// The panel's outer size, frame and title bar included.
void size_grid_panel() {
  // The wanted sizes are outer ones, so the frame is measured in pixels, turned into twips and
  // taken off. At 15 twips to the pixel, a frame 8 pixels wide would leave 3060 - 120 = 2940
  // twips. Qt may report no frame for a window that has never been shown; the second stage shows
  // and hides this panel before the set runs.
  miscoForm& g = misco();
  const QSize frame = g.frameGeometry().size() - g.geometry().size();
  set_form_tw(&g, std::nullopt, std::nullopt, 3060.0 - frame.width() * kTwipsPerPixel, std::nullopt);
  // The grid inside is sized in whole pixels, hence the rounding. The width pass keeps the grid's
  // height and the later height pass keeps its width.
  g.flex1->resize(int(std::lround(2895.0 / kTwipsPerPixel)), g.flex1->height());
  set_form_tw(&g, std::nullopt, std::nullopt, std::nullopt, 4575.0 - frame.height() * kTwipsPerPixel);
  g.flex1->resize(g.flex1->width(), int(std::lround(4095.0 / kTwipsPerPixel)));
}

// Border style 5: a sizable tool window.
void sizable_grid_panel() {
  miscoForm& g = misco();
  // Changing a window flag makes Qt hide the window, so a caller that wants the panel on screen
  // has to show it again afterwards.
  g.setWindowFlag(Qt::Tool, true);
  // Opens the size limits fully, so that a fixed size set earlier no longer holds the panel.
  g.setMinimumSize(0, 0);
  g.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  g.setProperty("BorderStyle", 5);
}

// The options frame reaches 20 twips past the right edge of its tension box
// or of its inner frame, whichever lies further right, and 20 past the bottom
// of its store button.
void lay_out_correction_options() {
  VorlanForm& v = Vorlan();
  // The right edge in twips plus the margin: at 15 twips to the pixel, a box at x 100 and 60 wide
  // gives 160 * 15 + 20 = 2420.
  auto right_tw = [](const QWidget* w) { return float((w->x() + w->width()) * kTwipsPerPixel + 20); };
  float width = right_tw(v.Text12.at(2));
  if (right_tw(v.Frame3.at(2)) > width) width = right_tw(v.Frame3.at(2));
  const QPushButton* store = v.Command4.at(5);
  const double height = (store->y() + store->height()) * kTwipsPerPixel + 20;
  const QSize client = v.client_size();
  const double px = kTwipsPerPixel;
  // place() is given the window's scale units, so twips become pixels first and then a share of
  // the client area. With 15 twips to the pixel, 2400 twips are 160 pixels, and a scale width of
  // 1000 over a client width of 800 makes them 200 units. The client area must not be empty, as
  // its sides are divisors.
  v.place(v.opciones_frame[1], std::nullopt, std::nullopt, width / px * v.ScaleWidth() / client.width(),
          height / px * v.ScaleHeight() / client.height());
}

// The start-up orders of the measuring machine's controller, each with its
// leading blank and a carriage return alone.
constexpr const char* kMachineStartOrders[] = {" INITCM\r", " ENABLE FLY\r", " SHOW HAVE_PH9\r", " SHOW AUTZER\r",
                                               " SHOW MOVPAR\r"};

// Opens port 1 with the settings of the application's text and sends the
// start-up orders, once per run. A port that does not open gets nothing and
// one message naming it; the link stays marked closed. The measurement
// application opens its machine's port at the end of the start instead,
// with the stored settings, once it knows a machine is configured.
// texts: 805 806 810 818 820 821 823 824
void start_machine() {
  const int mode = state().app_mode;
  // The set of mode 22 holds this call too, but it ends here without touching the port.
  if (mode == 22) return;
  rt::Trap t(mode == 16 ? "menus_16 " : "menus_22 ");
  measurement::MachineState& m = measurement::machine();
  // The flag belongs to the shared machine state, so a second call neither opens the port again
  // nor repeats the orders.
  if (m.serial_port_open != 0) return;
  platform::SerialLink& com = platform::MSComm1();
  // texts: 811 825
  t([&] {
    // The settings go in before the port is opened. They share one trapped call: if one fails,
    // those after it are skipped, yet the opening below is still tried.
    com.CommPort = 1;
    com.Settings = text(mode == 16 ? 811 : 825);
    com.DTREnable = true;
  });
  // The error is dropped on purpose at this point: PortOpen() is asked next and decides, so a
  // failure leads to one message and not to a trap report as well.
  try {
    com.set_PortOpen(true);
  } catch (const rt::Error&) {
  }
  if (!com.PortOpen()) {
    // texts: 826
    t([&] { show_message(text(826) + "1 (" + platform::serial_device(1) + ")"); });
    // The open flag is still 0 here, so a later call would try the port again.
    return;
  }
  // Each order is trapped alone; one that cannot be sent does not hold back the next.
  for (const char* order : kMachineStartOrders) t([&] { com.Output(order); });
  if (mode == 16) {
    t([&] { show_message("empieza"); });
    t([&] { state().message_text = com.Input(); });
  }
  // Set once the orders have been tried, even if one of them failed, since the flag stands for the
  // open port and not for the answers.
  m.serial_port_open = 1;
}

void results_grid_heads() { Vorlan().flex1->set_fixed(1, 1); }

// The about box of mode 15, which names no application of its own.
void about_box() {
  // Each part of the box is filled in its own trapped call, so a missing icon or text leaves the
  // other parts filled.
  rt::Trap t("menus_15 ");
  State& s = state();
  frmAboutForm& about = frmAbout();
  t([&] { aplicaciones(); });
  t([&] { about.setWindowTitle(rt::to_qstring("About:" + s.about_title)); });
  t([&] { about.lblDisclaimer->setText(QString()); });
  t([&] {
    // QIcon gives an empty picture for a missing file without any error, so the file is checked
    // first and its absence is raised for the trap to report.
    const Bytes icon = kIconPath;
    if (!rt::file_exists(icon)) rt::raise(rt::kFileNotFound, icon);
    const QIcon picture(QString::fromStdString(platform::map_path(icon).string()));
    about.setWindowIcon(picture);
    about.picIcon->setPixmap(picture.pixmap(32, 32));
  });
  t([&] { about.cmdSysInfo->hide(); });
  // texts: 2657 2658 2659
  t([&] { about.lblTitle->setText(rt::to_qstring(text(2657) + s.about_title)); });
  t([&] {
    s.message_text = text(2658);
    about.lblVersion->setText(rt::to_qstring(s.message_text + "v2.1.006"));
  });
  t([&] {
    // The parts are joined with a carriage return, which is then changed into the line feed that a
    // label breaks on.
    about.lblDescription->setText(
        rt::to_qstring(text(2659) + s.about_description + "\r" + s.about_contact).replace('\r', '\n'));
  });
}

void mark_correction_button() {
  QPushButton* compute = Corr_Curv().Command4.at(2);
  // texts: 819
  compute->setToolTip(rt::to_qstring(text(819)));
  // font() hands back a copy, so the italic takes effect only when the copy is set again.
  QFont f = compute->font();
  f.setItalic(true);
  compute->setFont(f);
}

// The punch-results item's mark follows the form it stands for.
void punch_results_mark() { Vorlan().ver_menu.at(3)->setChecked(resulpunzones().isVisible()); }

void first_reference_system() {
  QWidget& f = resulpunzones();
  // The list is looked up by object name first, so one that already exists is used again. A new
  // one is owned by the form and gets the name that makes the next lookup find it.
  auto* list = f.findChild<QListWidget*>(QStringLiteral("Sist_Ref"));
  if (!list) {
    list = new QListWidget(&f);
    list->setObjectName(QStringLiteral("Sist_Ref"));
  }
  // texts: 822
  list->addItem(rt::to_qstring(text(822)));
  // The names given to new systems are checked against the whole list.
  auto& names = geometry::neighbours().sist_ref;
  // The name is added only to an empty list, so systems that already have names keep them and
  // their order.
  if (names.empty()) names.push_back(text(822));
}

void hide_correction_panel() { Corr_Curv().hide(); }

// The last element number, taking the items to be numbered from 0 without gaps. It is read while
// the steps are being built, so the main window and its menus must exist by then.
int ver_menu_last() { return int(Vorlan().ver_menu.size()) - 1; }

// The machining, measuring, template and correction menus of the other
// applications.
Steps& hide_other_applications(Steps& s) {
  // Appends to the caller's builder and returns it, so the caller can go on chaining. The sets of
  // 17, 18, 20 and 21 use it.
  return s.hide({"utiles", "guiones", "iso_a_tnc", "geometria", "medic_pcdmis", "limitar_por_restriccion",
                 "correccionesmetrolog", "correccionespcdmis", "isovda", "anula_zetas", "plantillas"});
}

// The last steps that modes 4 to 12 share.
Steps& closing_panels(Steps& s) {
  // Called by the sets of 4, 44, 5, 6, 7, 77, 8 and 88. Modes 9 to 12 list the same controls in
  // their own case, so a change made here does not reach them.
  s.hide({"TreeView1", "filtros_de_entrada", "secciones", "ficheros_filtros"}).hide("opciones_frame", {0, 1});
  return s.hide({"Frame2", "contextual1", "Selem", "Stipo", "mnuVer"});
}

}  // namespace

// Only builds the list: no control changes until run_menu_set runs it. Names that appear twice in
// a set do no harm, as hiding a hidden control changes nothing, but a show must follow the hide it
// is meant to undo. A mode without a case gives an empty list.
std::vector<MenuStep> menu_set_steps(int mode) {
  Steps s;
  constexpr MenuOp kCheck = MenuOp::kCheck, kUncheck = MenuOp::kUncheck, kDisable = MenuOp::kDisable;
  switch (mode) {
    case 3: case 34: case 35:
      s.hide({"tbToolBar"}).hide("verdos", {15});
      s.hide({"opciones_trevo", "lineacero", "curvacorregida", "anadirpuntos", "crearpuntos", "verificar_",
              "contextual1", "mnuEdit", "mnuFile", "mnuView", "mnuTools", "mnuWindow", "mnuficheros", "correcciones",
              "Invertir", "utiles", "guiones", "iso_a_tnc", "geometria", "medic_pcdmis", "correccionesmetrolog",
              "correccionespcdmis", "isovda", "limitar_por_restriccion"});
      s.hide_run("dos", 1, 48).hide({"tbToolBar"});
      s.hide({"correccionesmetrolog", "correccionespcdmis", "isovda", "anula_zetas", "plantillas"});
      // Element 0 only loses its mark here and stays visible, while the elements listed around it
      // are hidden.
      s.hide("verdos", {3, 2, 1, 5, 8, 4}).each(kUncheck, "verdos", {0});
      s.hide("verdos", {12, 13, 14, 11, 10, 7, 17, 18, 19, 20, 21});
      s.op(kCheck, {"ver_menus"}).show({"graficos", "aproximacion"}).hide({"mis_cosas"}).hide("verdos", {9});
      s.hide({"TreeView1", "filtros_de_entrada", "secciones", "ficheros_filtros"}).hide("opciones_frame", {0, 1});
      s.hide({"Frame2", "contextual1", "Selem", "Stipo", "mnuVer"}).call(lay_out_surface);
      break;
    case 4: case 44: case 5: {
      // Mode 5 shares the case of 4 and 44 but hides opciones where they hide Invertir, and it
      // also removes limitar_por_restriccion, both button arrays and graficos.
      const bool five = mode == 5;
      s.hide("verdos", {15});
      s.hide({"opciones_trevo", "lineacero", "verificar_", "curvacorregida", "anadirpuntos", "crearpuntos",
              "contextual1", "mnuEdit", "mnuFile", "mnuHelp", "mnuView", "mnuTools", "mnuWindow", "mnuficheros",
              "correcciones", "Contorneado", five ? "opciones" : "Invertir", "utiles", "guiones", "iso_a_tnc",
              "geometria", "medic_pcdmis"});
      if (five) s.hide({"limitar_por_restriccion"});
      s.hide({"correccionesmetrolog", "correccionespcdmis", "isovda"});
      if (five) s.hide_run("dos", 1, 48).hide_run("uno", 1, 18);
      s.hide({"tbToolBar"});
      if (five) s.hide({"anula_zetas", "plantillas", "graficos"});
      else s.hide({"correccionesmetrolog", "correccionespcdmis", "isovda", "anula_zetas", "plantillas"});
      s.hide("verdos", {5, 8}).hide({"mis_cosas"}).hide("verdos", {9});
      // Mode 5 keeps elements 12 and 13 in the menu and just clears the mark of 12; the other two
      // modes hide both.
      if (five) s.each(kUncheck, "verdos", {12});
      else s.hide("verdos", {12, 13});
      s.hide("verdos", {14}).hide_run("verdos", 17, 26);
      closing_panels(s);
      break;
    }
    case 6: case 7: case 77: case 8: case 88: {
      // The three families differ mainly in the one menu they keep: 7 and 77 leave iso_a_tnc, 8
      // and 88 leave medic_pcdmis, and 6 leaves guiones.
      const bool seven = mode == 7 || mode == 77, eight = mode == 8 || mode == 88;
      s.hide("verdos", {15});
      s.hide({"opciones_trevo", "lineacero", "verificar_", "curvacorregida", "anadirpuntos", "crearpuntos",
              "contextual1", "mnuEdit", "mnuFile", "mnuHelp", "mnuView", "mnuTools", "mnuWindow", "mnuficheros",
              "correcciones", "Contorneado", "Invertir", "opciones", "utiles"});
      if (seven) s.hide({"guiones", "geometria", "medic_pcdmis", "limitar_por_restriccion"});
      else if (eight) s.hide({"iso_a_tnc", "geometria", "guiones", "limitar_por_restriccion"});
      else s.hide({"iso_a_tnc", "geometria", "medic_pcdmis", "limitar_por_restriccion"});
      s.hide_run("dos", 1, 48);
      if (seven) s.hide_run("uno", 1, 18);
      s.hide({"tbToolBar", "correccionesmetrolog", "correccionespcdmis", "isovda", "anula_zetas", "plantillas"});
      if (seven || eight) s.hide({"graficos"});
      if (mode == 88) s.hide({"medir_pcdmis", "geo_pcdmis"});
      // Both branches hide the same elements and differ only in the order of the steps.
      if (seven) s.hide("verdos", {5, 8, 14}).hide_run("verdos", 17, 26).hide({"mis_cosas"}).hide("verdos", {9});
      else s.hide("verdos", {5, 8}).hide({"mis_cosas"}).hide("verdos", {9, 14}).hide_run("verdos", 17, 26);
      closing_panels(s);
      break;
    }
    case 9: case 10: case 11: case 12: {
      if (mode != 9) s.hide("verdos", {15});
      s.hide({"opciones_trevo", "lineacero", "verificar_", "curvacorregida", "anadirpuntos", "crearpuntos",
              "contextual1", "mnuEdit", "mnuFile", "mnuHelp", "mnuView", "mnuTools", "mnuWindow", "mnuficheros",
              "correcciones", "Contorneado", "Invertir", "opciones", "utiles", "guiones", "iso_a_tnc", "geometria",
              "medic_pcdmis", "limitar_por_restriccion"});
      s.hide_run("dos", 1, 48).hide_run("uno", 1, 18).hide({"tbToolBar"});
      // Each of the four modes leaves out of its list the menu it works with: 9 keeps
      // correccionesmetrolog, 10 correccionespcdmis, 11 isovda and 12 anula_zetas. Mode 11 also
      // leaves graficos alone.
      if (mode == 9) s.hide({"correccionespcdmis", "isovda", "anula_zetas", "plantillas", "graficos"});
      if (mode == 10) s.hide({"correccionesmetrolog", "isovda", "anula_zetas", "plantillas", "graficos"});
      if (mode == 11) s.hide({"correccionesmetrolog", "correccionespcdmis", "anula_zetas", "plantillas"});
      if (mode == 12) s.hide({"correccionesmetrolog", "correccionespcdmis", "isovda", "plantillas", "graficos"});
      s.hide("verdos", {5, 8}).hide({"mis_cosas"}).hide("verdos", {9, 14}).hide_run("verdos", 17, 26);
      if (mode == 9) s.hide({"filtros_de_entrada", "TreeView1", "secciones", "ficheros_filtros"});
      else s.hide({"TreeView1", "filtros_de_entrada", "secciones", "ficheros_filtros"});
      s.hide("opciones_frame", {0, 1}).hide({"Frame2", "contextual1", "Selem", "Stipo", "mnuVer"});
      if (mode != 9) s.hide({"configuracion_med"});
      break;
    }
    case 14: case 141: case 142: case 143: case 144: case 145:
      s.caption(805).call(results_grid_heads).hide("verdos", {15}).hide({"opciones_trevo"});
      // Has to come after the hide on the line before, which it undoes for these two modes;
      // mis_cosas is brought back for 144 further down in the same way.
      if (mode == 144 || mode == 145) s.show({"opciones_trevo"});
      s.hide({"lineacero", "verificar_", "curvacorregida", "anadirpuntos", "crearpuntos", "contextual1", "mnuEdit",
              "mnuFile", "mnuView", "mnuTools", "mnuWindow", "mnuficheros", "correcciones", "Contorneado",
              "Invertir"});
      s.hide("verdos", {0, 12, 13, 18});
      s.hide({"utiles", "guiones", "iso_a_tnc", "geometria", "medic_pcdmis", "limitar_por_restriccion"});
      s.hide_run("dos", 1, 48).hide_run("uno", 1, 18).hide({"tbToolBar"});
      s.hide({"cofigu_racion", "correccionesmetrolog", "correccionespcdmis", "isovda", "anula_zetas", "graficos"});
      s.hide("verdos", {6}).show("verdos", {5, 8, 14}).hide_run("verdos", 22, 26);
      s.hide({"mis_cosas", "parametros_"}).hide_run("verdos", 27, 32);
      if (mode == 144) s.show({"mis_cosas"});
      s.hide({"secciones", "TreeView1"}).hide("opciones_frame", {0, 1}).hide({"Frame2", "contextual1", "Selem"});
      s.hide({"Stipo", "mnuVer", "configuracion_med"}).show({"filtros_de_entrada"}).call(lay_out_surface);
      // The docking follows the general layout queued just before it, so the docked place is the
      // one that remains.
      s.hide({"lastcommand", "pictureinfb"}).call(dock_surface_at_top).call(eltreeview);
      if (mode == 143) s.hide({"opciones", "plantillas"});
      // The filter steps run in this order: open the value filters, show them in the trees,
      // refresh the parents, load the standard filters, switch the filters off. Mode 143 loads no
      // standard filters but still ends with the switching off.
      s.call(open_all_value_filters).call(show_filters_in_trees).call(refresh_value_tree_parents);
      if (mode != 143) s.call(load_standard_filters_quietly);
      s.call(switch_filters_off);
      break;
    case 15:
      s.caption(806).hide("verdos", {15});
      s.hide({"opciones_trevo", "lineacero", "verificar_", "curvacorregida", "anadirpuntos", "crearpuntos",
              "contextual1", "mnuEdit", "mnuFile", "mnuView", "mnuTools", "mnuWindow", "mnuficheros", "correcciones",
              "Contorneado", "Invertir", "opciones", "utiles", "guiones", "iso_a_tnc", "geometria", "medic_pcdmis",
              "limitar_por_restriccion", "tbToolBar"});
      s.hide({"correccionesmetrolog", "correccionespcdmis", "isovda", "anula_zetas", "plantillas"}).show({"graficos"});
      s.hide("verdos", {6, 5, 8, 14}).hide_run("verdos", 17, 26).hide({"mis_cosas", "TreeView1"});
      s.hide({"filtros_de_entrada", "ficheros_filtros"}).hide("verdos", {1, 3, 2, 7, 9, 11, 10, 4});
      s.show("verdos", {0}).hide({"contextual1", "Selem", "Stipo", "mnuVer", "configuracion_med"});
      s.call(lay_out_surface).hide({"lastcommand", "pictureinfb"}).call(about_box);
      s.hide({"mnuHelpSearchForHelpOn", "TreeView1", "TreeView2", "TreeView3"}).show({"secciones"});
      // These boxes are disabled and not hidden, so their content can still be seen but not
      // edited.
      s.each(kDisable, "Text15", {0, 1, 2});
      break;
    case 16: case 22:
      s.caption(mode == 16 ? 810 : 824).hide("verdos", {15});
      s.hide({"opciones_trevo", "lineacero", "verificar_", "curvacorregida", "anadirpuntos", "crearpuntos", "mnuEdit"});
      if (mode == 22) s.hide({"mnuFile"});
      s.hide({"mnuHelp", "mnuView", "mnuTools", "mnuWindow"});
      if (mode == 16) s.hide({"mnuficheros"});
      s.hide({"correcciones", "Contorneado", "Invertir"}).hide("verdos", {12, 13, 14}).hide_run("verdos", 17, 26);
      s.hide({"utiles", "guiones", "iso_a_tnc", "medic_pcdmis", "limitar_por_restriccion", "correccionesmetrolog",
              "correccionespcdmis", "isovda", "anula_zetas", "plantillas", "filtros_de_entrada", "secciones",
              "ficheros_filtros"});
      // The controls are settled before the serial port is tried, so a message about the port
      // appears over a window that is already arranged.
      s.hide_run("verdos", 1, 11).hide({"contextual1", "mnuVer"}).show({"configuracion_med"}).call(start_machine);
      break;
    case 17: case 18: {
      const bool correction = mode == 17;
      s.caption(correction ? 818 : 820);
      if (!correction) s.show({"graficos"});
      s.hide({"opciones_trevo", "Combo1"});
      if (correction) {
        // With an index the name means a numbered button of the toolbar; without one, as in the
        // sets above, it means the whole toolbar.
        s.hide("tbToolBar", {1, 2, 3, 5}).each(kDisable, "tbToolBar", {9}).hide("tbToolBar", {9});
        s.each(kDisable, "tbToolBar", {11}).hide("tbToolBar", {11});
      } else {
        s.each(kDisable, "tbToolBar", {1, 7, 9, 11}).hide({"lineacero", "curvacorregida", "anadirpuntos", "crearpuntos"});
      }
      s.hide("verificaciones", {3}).hide({"contextual1", "mnuEdit", "mnuFile", "mnuView", "mnuTools", "mnuWindow"});
      if (correction) s.hide("leevda", {0, 3, 4, 5, 6, 7}).hide("verdos", {14, 17, 22, 23, 24, 25, 26});
      else s.hide("leevda", {0, 3, 4, 5, 7}).hide("verdos", {14});
      s.hide({"correcciones", "Contorneado", "Invertir"}).hide_run("verdos", 0, 11);
      // Must follow the run from 0 to 11, which hides element 6 as well.
      if (!correction) s.show("verdos", {6});
      hide_other_applications(s).hide("verdos", {5, 8}).hide({"mis_cosas"});
      if (correction) s.hide("verdos", {9, 19, 20, 21});
      else s.hide("verdos", {9, 17, 18, 19, 20, 21});
      s.hide({"TreeView1", "filtros_de_entrada", "secciones", "ficheros_filtros"}).hide("opciones_frame", {1});
      if (!correction) s.hide({"mnuVer"});
      // The end of the range is fixed while the list is built: with five items it is 4, so 3 and 4
      // are hidden. With three items the range would be empty and no step would run.
      s.hide({"configuracion_med"}).hide_run("ver_menu", 3, ver_menu_last());
      s.each(kCheck, "ver_menu", {0}).each(kUncheck, "ver_menu", {1, 2});
      s.call(size_grid_panel).call(sizable_grid_panel).call(lay_out_correction_options);
      // The second stage has shown the correction panel for both modes by now. Mode 17 keeps it
      // and starts with the picking of points; mode 18 hides it again and clears the point
      // markers.
      if (correction) s.call(mark_correction_button).call(correction::pick_points);
      else s.call(hide_correction_panel).call(correction::clear_point_markers);
      break;
    }
    case 20:
      s.caption(821).hide({"opciones_trevo", "Combo1"}).hide("tbToolBar", {1, 2, 3, 5});
      s.each(kDisable, "tbToolBar", {9}).hide("tbToolBar", {9}).each(kDisable, "tbToolBar", {11});
      s.hide("tbToolBar", {11}).hide({"lineacero", "curvacorregida", "anadirpuntos", "crearpuntos", "verificar_"});
      s.hide("verificaciones", {3}).hide({"contextual1", "mnuEdit", "mnuFile", "mnuView", "mnuTools", "mnuWindow"});
      s.hide("leevda", {0, 3, 4, 5, 6, 7}).hide("verdos", {14, 17, 18, 22, 23, 24, 25, 26});
      s.hide({"correcciones", "Contorneado", "Invertir", "opciones"}).hide_run("verdos", 0, 11);
      hide_other_applications(s).hide("verdos", {5, 8}).hide({"mis_cosas"}).hide("verdos", {9, 19, 20, 21});
      s.hide({"TreeView1", "filtros_de_entrada", "secciones", "ficheros_filtros"}).hide("opciones_frame", {0, 1});
      // The reverse of 17, 18 and 21: here item 3 is the one that stays and the others named are
      // hidden.
      s.hide({"Frame2", "contextual1", "configuracion_med"}).hide("ver_menu", {0, 1, 2, 4}).show("ver_menu", {3});
      // The mark copies the visibility of the punch results form, which the second stage has shown
      // before this set runs.
      s.call(punch_results_mark).call(first_reference_system);
      break;
    case 21:
      s.caption(823).show({"graficos"}).hide({"opciones_trevo", "Combo1"}).each(kDisable, "tbToolBar", {1, 7, 9, 11});
      s.hide({"lineacero", "curvacorregida", "anadirpuntos", "crearpuntos"}).hide("verificaciones", {3});
      s.hide({"contextual1", "mnuEdit", "mnuFile", "mnuView", "mnuTools", "mnuWindow"}).hide("leevda", {0, 3, 4, 5, 7});
      s.hide("verdos", {14}).hide({"correcciones", "Contorneado", "Invertir"}).hide_run("verdos", 0, 11);
      s.show("verdos", {6});
      hide_other_applications(s).hide("verdos", {5, 8}).hide({"mis_cosas"});
      s.hide("verdos", {9, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26});
      s.hide({"TreeView1", "filtros_de_entrada", "secciones", "ficheros_filtros"}).hide("opciones_frame", {0, 1});
      s.hide({"Frame2", "mnuVer"}).hide_run("ver_menu", 3, ver_menu_last());
      s.each(kCheck, "ver_menu", {0}).each(kUncheck, "ver_menu", {1, 2}).hide({"configuracion_med"});
      // Goes further than the earlier hide of the same array: of elements 0 to 12, only 1 and 2
      // are left.
      s.hide("leevda", {0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
      s.call(size_grid_panel).call(sizable_grid_panel).call(correction::clear_point_markers);
      break;
    default: break;
  }
  return s.done();
}

namespace {

// The name the trap carries for a set. The cases cover the same modes as menu_set_steps, and a
// mode added there needs one here too, or its failures would be reported under an empty name.
const char* set_name(int mode) {
  switch (mode) {
    case 3: case 34: case 35: return "menus_3_34_35 ";
    case 4: case 44: return "menus_4_44 ";
    case 5: return "menus_5 ";
    case 6: return "menus_6 ";
    case 7: case 77: return "menus_7_77 ";
    case 8: case 88: return "menus_8_88 ";
    case 9: return "menus_9 ";
    case 10: return "menus_10 ";
    case 11: return "menus_11 ";
    case 12: return "menus_12 ";
    case 14: case 141: case 142: case 143: case 144: case 145: return "menus_4_14_141_142_143_144_145 ";
    case 15: return "menus_15 ";
    case 16: return "menus_16 ";
    case 17: return "menus_17 ";
    case 18: return "menus_18 ";
    case 20: return "menus_20 ";
    case 21: return "menus_21 ";
    case 22: return "menus_22 ";
    default: return "";
  }
}

void menu_set(int mode) { run_menu_set(set_name(mode), menu_set_steps(mode)); }

}  // namespace

// Handles the modes from 3 to 12 with their variants 34, 35, 44, 77 and 88. In a compensation mode
// the aproximacion form is shown before the set runs, so the set has the last word on it.
void apply_menu_set_first_stage() {
  const int m = state().app_mode;
  if (compensation_mode(m)) show_owned(&aproximacion());
  if ((m >= 3 && m <= 12) || m == 34 || m == 35 || m == 44 || m == 77 || m == 88) menu_set(m);
}

// The entry for the template modes, which neither stage runs. It does not test the mode: whatever
// mode is current when it is called has its set run.
void menus_4_14_141_142_143_144_145() { menu_set(state().app_mode); }

// Brings up the side forms, then runs the set, then settles the orientation list. The forms go
// first because the sets measure, hide or read the state of some of them.
void apply_menu_set_second_stage() {
  const int m = state().app_mode;
  // Showing a form once gives it a real window and lets its frame be known, which size_grid_panel
  // relies on.
  auto shown_then_hidden = [](QWidget* f) {
    show_owned(f);
    f->hide();
  };
  switch (m) {
    case 17:
    case 18:
      shown_then_hidden(&misco());
      // Beside the main window, not over its menus.
      place_beside_once(Corr_Curv(), Vorlan());
      show_owned(&Corr_Curv());
      shown_then_hidden(&Asociar());
      break;
    case 20: show_owned(&resulpunzones()); break;
    case 21: shown_then_hidden(&misco()); break;
    case 22:
      shown_then_hidden(&misco());
      Puntosurf().hide();
      resultados().hide();
      Sin_Maquina().hide();
      break;
    default: break;
  }
  // Modes outside this list skip the set, but machine_menus still runs for them.
  if (m == 15 || m == 16 || m == 17 || m == 18 || m == 20 || m == 21 || m == 22) menu_set(m);
  machine_menus(m);
}

}  // namespace app
