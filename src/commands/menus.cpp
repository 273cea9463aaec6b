/*
 * Handles the clicks of the main form's menus: view commands, side panels, checks, file, print,
 * options and help. A handler typically opens a trap under its own name and runs its risky steps
 * through it one by one. View entries write a command code into the shared command state and then
 * call tratamiento, which reads it, so the code must be set first. Checking entries only arm a
 * command and prepare the panel that goes with it. The contouring panel and the presets share one
 * form, which whichever runs last resizes and captions. File entries choose a path first and act
 * only when one came back.
 */
#include "commands/menus.h"

#include <QAction>
#include <QCursor>
#include <QListWidget>
#include <QPalette>
#include <QMenu>
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "frame/command_codes.h"
#include "frame/file_chooser.h"
#include "frame/formatting.h"
#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/save_as.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "cad_io/file_menu.h"
#include "cad_io/iges_menu.h"
#include "cad_io/output_writers.h"
#include "commands/execution.h"
#include "commands/options.h"
#include "commands/panel.h"
#include "commands/state.h"
#include "correction/state.h"
#include "forms/asociar.h"
#include "forms/corr_curv.h"
#include "forms/form_registry.h"
#include "forms/form_texts.h"
#include "forms/options_form.h"
#include "platform/modal.h"
#include "geometry/model.h"
#include "machining/state.h"
#include "platform/dialogs.h"
#include "platform/help.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/painting.h"
#include "view/pick_state.h"
#include "view/printing.h"
#include "view/state.h"
#include "view/surface.h"

namespace cmd = frame::cmd;

namespace commands {

using rt::Bytes;

namespace {

// An ordinary function inside the unnamed namespace, not the program's entry point; it hands out
// the shared Vorlan form whose widgets the handlers below change.
forms::VorlanForm& main() { return forms::Vorlan(); }

// Warns but does not block: it returns nothing, so a caller cannot tell that a message was shown.
// Both messages can appear in one click, the filter one first. A caller passing false for
// filter_warns may give 0 as filter_text, since it is then not used.
void guard(const char* name, int filter_text, bool filter_warns) {
  rt::Trap t(name);
  if (filter_warns) t([&] { frame::tell(filter_text); });
  // texts: 2417
  if (panel_busy()) t([&] { frame::tell(2417); });
}

// The whole action of the standard entries that only show a message: it tells text n and touches
// neither the command state nor the geometry.
void message_item(const char* name, int n) {
  rt::Trap t(name);
  t([&] { frame::tell(n); });
}

// Side panels of the panel menu.
QWidget* panel_of(int index) {
  // The numbers are the menu indexes, and ver_menu_Click also relies on them for placing and
  // colouring. Anything outside 0 to 3 gives null, on which that handler returns before it looks
  // up a menu item.
  switch (index) {
    case 0: return &forms::Corr_Curv();
    case 1: return &forms::misco();
    case 2: return &forms::Asociar();
    case 3: return &forms::resulpunzones();
    default: return nullptr;
  }
}

// Writes the colour into row 3 of the curve table for the origin and destination curves of the
// correction. The sign of a curve number is dropped, so -7 colours curve 7; 0, or a number above
// curve_count, is skipped. It does not repaint; the caller does that where it is wanted.
void associated_colour(int colour) {
  geometry::Model& g = geometry::model();
  for (int curve : {correction::state().origin_curve, correction::state().destination_curve}) {
    const int k = std::abs(curve);
    if (k >= 1 && k <= g.curve_count) g.curve_table.at(3, k) = colour;
  }
}

// The form lives only for this call, so it is built afresh each time and destroyed once the modal
// run ends. Qt::Dialog must be given along with the parent: without a window flag Qt would embed
// the form in the main window as a child widget.
void options_dialog() {
  forms::frmOptionsForm d;
  forms::detail::bind("frmOptions", d);
  d.setParent(&main(), Qt::Dialog);
  platform::show_modal(d);
}

}  // namespace

// ---------------------------------------------------------------- contouring panel

void menus_contorneado() {
  // Rebuilds the contouring panel from the current machining values. The form is hidden first and
  // shown again only in a compensation mode, but its captions are filled in either case. Labels 1
  // to 17 are hidden and then 1 to 13 shown, so 14 to 17 stay hidden.
  rt::Trap t("menus_contorneado ");
  frame::State& s = frame::state();
  machining::State& m = machining::state();
  forms::aproximacionForm& f = forms::aproximacion();
  forms::VorlanForm& v = main();
  // The last argument makes room for the 13 lines and one more, 14 * 310 = 4340; it has to change
  // together with the line loop below.
  t([&] { forms::set_form_tw(&f, std::nullopt, std::nullopt, 2650.0, (13 + 1) * 310.0); });
  t([&] { f.hide(); });
  t([&] { v.ver_menus->setChecked(false); });
  const bool contouring = frame::compensation_mode(s.app_mode);
  if (contouring) {
    // texts: 3623
    t([&] { f.setWindowTitle(rt::to_qstring(frame::text(3623))); });
    t([&] { forms::show_owned(&f); });
    t([&] { v.ver_menus->setChecked(true); });
  }
  for (int i = 1; i <= 17; ++i) t([&] { f.Label1.at(i)->hide(); });
  const Bytes mask = "####0.0###";
  // texts: 3624-3633 3635 3636
  for (int line = 1; line <= 13; ++line) {
    t([&] { f.Label1.at(line)->show(); });
    if (line == 11) m.pass_step_a = m.pass_step_b = 10.0;
    Bytes caption;
    t([&] {
      switch (line) {
        // The radius is stored but twice its value is shown: a radius of 5 appears as 10.
        case 3: caption = frame::text(3626) + frame::formato(2 * m.machining_tool_radius, mask); break;
        case 4: caption = frame::text(3627) + frame::formato(m.machining_allowance_a, mask); break;
        case 5: caption = "EP: " + frame::formato(m.machining_allowance_b, mask); break;
        case 11: caption = frame::text(3633) + frame::formato(m.pass_step_a, mask); break;
        case 12: caption = frame::text(3635) + frame::formato(m.pass_step_b, mask); break;
        case 13: caption = frame::text(3636); break;
        default: caption = frame::text(line <= 2 ? 3623 + line : 3622 + line); break;
      }
      f.Label1.at(line)->setText(rt::to_qstring(caption));
    });
  }
  if (contouring) options().contour_panel_mode = 1;
}

// The check mark as found decides the direction. Mark, panel visibility and contour_panel_mode are
// changed together, so other code can go by any of them after a click here.
void ver_menus_Click() {
  rt::Trap t("ver_menus_Click ");
  forms::VorlanForm& v = main();
  if (v.ver_menus->isChecked()) {
    t([&] { forms::aproximacion().hide(); });
    v.ver_menus->setChecked(false);
    options().contour_panel_mode = 0;
  } else {
    v.ver_menus->setChecked(true);
    t([&] { forms::show_owned(&forms::aproximacion()); });
    options().contour_panel_mode = 1;
  }
}

// ---------------------------------------------------------------- guards

// texts: 3022 3025 3046
void mnuficheros_Click() { guard("mnuficheros_Click", 0, false); }
void mnuEdit_Click() { guard("mnuEdit_Click ", 3022, options().filter_tree_shown >= 1); }
void verificar__Click() { guard("verificar__Click", 0, false); }
// Warns only when filter_tree_shown is exactly 1, where the Edit and Help menus warn for 1 and
// anything above.
void opciones_Click() { guard("opciones_Click ", 3046, options().filter_tree_shown == 1); }
void parametros__Click() { guard("parametros__Click", 0, false); }
void mnuHelp_Click() { guard("mnuHelp_Click ", 3025, options().filter_tree_shown >= 1); }

// ---------------------------------------------------------------- view menus

void vista_xy_Click(int index) {
  // Indexes 0 to 3 are added to kPlan, so the four standard view codes must stay consecutive and
  // in menu order. An unknown index does nothing.
  rt::Trap t("graficos ");
  State& c = state();
  auto cross_pointer = [&] {
    t([&] { main().Picture1->setCursor(Qt::CrossCursor); });
  };
  switch (index) {
    case 0: case 1: case 2: case 3:
      c.current_command = cmd::kPlan + index;
      t([] { tratamiento(); });
      break;
    case 4:
      // The fit needs no command code, so the armed command is left as it was.
      t([] { fit_and_repaint(); });
      break;
    case 5: case 6:
      cross_pointer();
      // The zoom windows are passed on through drag_mode, not current_command. The two command
      // codes are cleared only after tratamiento has run, so no earlier command stays armed while
      // the window is picked.
      view::pick().drag_mode = index == 5 ? cmd::kZoomWindowIn : cmd::kZoomWindowOut;
      t([] { tratamiento(); });
      c.current_command = 0;
      c.pending_command = 0;
      break;
    case 7:
      c.current_command = cmd::kRedraw;
      t([] { tratamiento(); });
      break;
    case 8:
      cross_pointer();
      c.current_command = cmd::kCentre;
      t([] { tratamiento(); });
      break;
    default: break;
  }
}

// Toggles a side panel, going by whether it is visible rather than by the menu mark. Unlike the
// guard of the top menus, a busy command panel really stops the action here. Panel 2 also
// recolours the associated curves, to 11 when opened and 10 when closed.
void ver_menu_Click(int index) {
  rt::Trap t("ver_menu ");
  if (panel_busy()) {
    t([] { frame::tell(2417); });
    return;
  }
  QWidget* panel = panel_of(index);
  if (!panel) return;
  QAction* item = main().ver_menu.at(index);
  if (panel->isVisible()) {
    t([&] { panel->hide(); });
    item->setChecked(false);
    if (index == 2) associated_colour(10);
    return;
  }
  item->setChecked(true);
  t([&] {
    // The grid and the association panel open the first time beside the
    // other side window shown, not over it; the grid, empty before any
    // point list has named it, takes the list's title.
    for (int other : {2, 1, 0}) {
      // Tries panels 2, 1, 0 in that order and stops at the first visible one that is not the
      // panel being opened. Opening panel 1 with 2 and 0 both visible places it beside 2; opening
      // panel 2 tries 1, then 0. Panels 0 and 3 are never placed this way. Placing comes before
      // showing, so the window does not appear and then jump.
      const QWidget* beside = panel_of(other);
      if (other == index || index == 0 || index == 3 || !beside->isVisible()) continue;
      forms::place_beside_once(*panel, *beside);
      break;
    }
    if (index == 1 && panel->windowTitle().isEmpty()) panel->setWindowTitle(rt::to_qstring(frame::text(1535)));
    forms::show_owned(panel);
  });
  if (index == 2) {
    // The colours go into the table before the repaint, so that the repaint can use them.
    associated_colour(11);
    t([] { view::painting(); });
  }
}

// ---------------------------------------------------------------- checking menu

void verificaciones_Click(int index) {
  // Arms one of three checks and sets up the information panel for it. The filter message lets the
  // action continue, while a busy panel ends it before any state is changed.
  rt::Trap t("verificaciones_Click ");
  State& c = state();
  // texts: 3611
  if (options().filter_tree_shown == 1) t([] { frame::tell(3611); });
  if (panel_busy()) {
    t([] { frame::tell(2417); });
    return;
  }
  // Must stay ahead of the table lookup, which has just three entries.
  if (index < 0 || index > 2) return;
  static constexpr int kCodes[3] = {cmd::kNormals, cmd::kCheckPoint, cmd::kMenuCheck};
  // Both codes get the same value. The table order also matches texts 3613 to 3615, so index 1
  // arms kCheckPoint and shows text 3614; a new check needs its entry in both.
  c.current_command = c.pending_command = kCodes[index];
  if (index == 2) c.check_from_menu = 1;
  forms::VorlanForm& v = main();
  t([&] {
    v.masinfo->show();
    v.masinfo->raise();
  });
  t([&] {
    // All 18 buttons are hidden first, so that number 15, shown next, is the only one left
    // whatever the previous command displayed.
    for (int b = 1; b <= 18; ++b) v.uno.at(b)->hide();
  });
  // texts: 3613-3615
  t([&] {
    v.uno.at(15)->show();
    v.uno.at(15)->unsetCursor();
    v.uno.at(15)->setText(rt::to_qstring(frame::text(3613 + index)));
  });
  c.command_panel_active = 1;
}

// ---------------------------------------------------------------- presets

void menuacti_Click() {
  // Reuses the form of the contouring panel for three preset lines, so size, title and labels are
  // all set again. The height is 3 * 436 = 1308, and labels 1 to 3 take texts 3143 to 3145.
  rt::Trap t("menuacti_Click ");
  frame::State& s = frame::state();
  forms::aproximacionForm& f = forms::aproximacion();
  s.aproximacion_as_dialog = 1;
  t([&] { forms::set_form_tw(&f, std::nullopt, std::nullopt, 2650.0, 3 * 436.0); });
  t([&] { forms::show_owned(&f); });
  // texts: 3142-3145
  t([&] {
    f.setWindowTitle(rt::to_qstring(frame::text(3142)));
    f.show();
    f.raise();
  });
  t([&] {
    for (int i = 1; i <= 3; ++i) f.Label1.at(i)->setText(rt::to_qstring(frame::text(3142 + i)));
    for (int i = 1; i <= 3; ++i) f.Label1.at(i)->show();
  });
}

// ---------------------------------------------------------------- standard menus

// texts: 3270 3265 3263 3258 3256 3253 3249 3244 3242 3240 3238 3236 3232 3229
// texts: 3226 3224 3222 3220 3218
void mnuFileNew_Click() { message_item("mnuFileNew_Click ", 3270); }
void mnuFileClose_Click() { message_item("mnuFileClose_Click ", 3265); }
void mnuFileSave_Click() { message_item("mnuFileSave_Click ", 3263); }
void mnuFileSaveAll_Click() { message_item("mnuFileSaveAll_Click ", 3258); }
void mnuFileProperties_Click() { message_item("mnuFileProperties_Click ", 3256); }
void mnuFilePrintPreview_Click() { message_item("mnuFilePrintPreview_Click ", 3253); }
void mnuFileSend_Click() { message_item("mnuFileSend_Click ", 3249); }
void mnuEditUndo_Click() { message_item("mnuEditUndo_Click ", 3244); }
void mnuEditCut_Click() { message_item("mnuEditCut_Click ", 3242); }
void mnuEditCopy_Click() { message_item("mnuEditCopy_Click ", 3240); }
void mnuEditPaste_Click() { message_item("mnuEditPaste_Click ", 3238); }
void mnuEditPasteSpecial_Click() { message_item("mnuEditPasteSpecial_Click ", 3236); }
void mnuViewRefresh_Click() { message_item("mnuViewRefresh_Click ", 3232); }
void mnuViewWebBrowser_Click() { message_item("mnuViewWebBrowser_Click ", 3229); }
void mnuWindowNewWindow_Click() { message_item("mnuWindowNewWindow_Click ", 3226); }
void mnuWindowCascade_Click() { message_item("mnuWindowCascade_Click ", 3224); }
void mnuWindowTileHorizontal_Click() { message_item("mnuWindowTileHorizontal_Click ", 3222); }
void mnuWindowTileVertical_Click() { message_item("mnuWindowTileVertical_Click ", 3220); }
void mnuWindowArrangeIcons_Click() { message_item("mnuWindowArrangeIcons_Click ", 3218); }

namespace {
// Compares the end of the name without regard to case: "part.iges" becomes "PART.IGES", and its
// last five characters match. The size test comes first because the unsigned subtraction would
// wrap on a name shorter than the ending.
bool iges_name(const Bytes& path) {
  const Bytes upper = rt::upper(path);
  for (const char* end : {".IGS", ".IGES"}) {
    const Bytes e = end;
    if (upper.size() >= e.size() && upper.compare(upper.size() - e.size(), e.size(), e) == 0) return true;
  }
  return false;
}

// The shown curves and stored points, as Save As writes them.
void shown_geometry(std::vector<int>& curves, std::vector<int>& points) {
  // Collects numbers, not data, counting from 1. A curve counts as shown when row 4 of the table
  // holds 1, a point when its field 3 does. Both loops are also bounded by the real table size, so
  // a count larger than the table cannot lead past its end. Results are appended, so the caller
  // passes empty vectors.
  const geometry::Model& g = geometry::model();
  for (int k = 1; k <= std::abs(g.curve_count) && k <= g.curve_table.last_curve(); ++k)
    if (g.curve_table.at(4, k) == 1) curves.push_back(k);
  const int stored = frame::state().int_settings[frame::kStoredPointCount];
  for (int p = 1; p <= stored && size_t(p) < g.point_state_table.size(); ++p)
    if (g.point_state_table[size_t(p)][3] == 1) points.push_back(p);
}
}  // namespace

// Open reads the chosen geometry as the file menu's readers do: IGES by
// its name, VDA-FS otherwise.
void mnuFileOpen_Click() {
  rt::Trap t("mnuFileOpen_Click ");
  Bytes path;
  // texts: 3267-3268
  t([&] {
    path = frame::choose_file(frame::text(3268), frame::state().last_dialog_folder, {}, false, frame::text(3267));
  });
  // The path is still empty if the choice gave none, and nothing is read then.
  if (path.empty()) return;
  // Only the name decides the reader; the contents are not looked at, so any other ending goes to
  // the VDA-FS reader.
  if (iges_name(path)) t([&] { cad_io::iges_previo_file(path); });
  else t([&] { cad_io::read_vda_file(path); });
}

// Save As writes the shown curves and points as a VDA-FS file.
void mnuFileSaveAs_Click() {
  rt::Trap t("mnuFileSaveAs_Click ");
  // texts: 3260-3261 1561-1564
  frame::SaveAs ask;
  ask.title = frame::text(3260);
  ask.filter = frame::text(3261);
  ask.folder = frame::state().last_dialog_folder;
  ask.read_only_message = frame::text(1561, 1562);
  ask.overwrite_prompt = frame::text(1563);
  ask.overwrite_title = frame::text(1564);
  Bytes path;
  t([&] { path = frame::save_as(ask); });
  if (path.empty()) return;
  // Gathered only after a path is known, so the lists reflect what is shown at the time of
  // writing. Empty lists are still handed to the writer.
  std::vector<int> curves, points;
  shown_geometry(curves, points);
  // A failed write is reported by the writer itself.
  t([&] { cad_io::write_vda_selection(path, curves, points); });
}

// The page set-up of the printer; Cancel keeps the one in force.
void mnuFilePageSetup_Click() {
  rt::Trap t("mnuFilePageSetup_Click ");
  // texts: 3255
  t([] { platform::dialogs().printer({frame::text(3255), true}); });
}

// The drawing is printed on the chosen printer; a failure is reported, and
// the drawing surface gets its colours, place and size back in every case.
void mnuFilePrint_Click() {
  rt::Trap t("mnuFilePrint_Click ");
  forms::VorlanForm& v = main();
  // Stays false unless the dialog reports a choice, so nothing has been altered when the handler
  // returns early.
  bool chosen = false;
  // texts: 3251
  t([&] { chosen = platform::dialogs().printer({frame::text(3251), false}); });
  if (!chosen) return;
  // Must be read before the next step replaces it with the list's base colour for printing.
  const QColor back = v.Picture1->back_colour();
  t([&] { v.Picture1->set_back_colour(v.List1->palette().color(QPalette::Base)); });
  // On the printer or file, paper and orientation the dialog returned.
  t([] { view::imprimir(); });
  // The way back runs in separate steps after printing: the colour, then the layout through
  // Form_Resize, and the repaint last, so that it draws with the restored colour and size.
  t([&] { v.Picture1->set_back_colour(back); });
  t([&] { v.Form_Resize(); });
  t([] { view::painting(); });
}

namespace {
// A View check item and the bar it shows.
void bar_item(const char* name, QAction* item, QWidget* bar) {
  rt::Trap t(name);
  // The new state comes from the item's mark, not from the bar's own visibility, and the bar then
  // follows it.
  const bool on = !item->isChecked();
  item->setChecked(on);
  t([&] { bar->setVisible(on); });
}
}  // namespace

void mnuViewToolbar_Click() { bar_item("mnuViewToolbar_Click ", main().mnuViewToolbar, main().tbToolBar); }
void mnuViewStatusBar_Click() { bar_item("mnuViewStatusBar_Click ", main().mnuViewStatusBar, main().sbStatusBar); }

void mnuViewOptions_Click() {
  rt::Trap t("mnuViewOptions_Click ");
  t([] { options_dialog(); });
}
void mnuToolsOptions_Click() {
  rt::Trap t("mnuToolsOptions_Click ");
  t([] { options_dialog(); });
}

void mnuHelpContents_Click() {
  rt::Trap t("mnuHelpContents_Click ");
  const Bytes path = frame::state().help_file;
  // Without a help file the user gets an information box and the help engine is not called.
  if (path.empty()) {
    // texts: 3215-3216
    t([] { frame::show_message(frame::text(3215, 3216), platform::kOkOnly + platform::kInformation); });
    return;
  }
  // A help engine that fails says why, in a box of its own.
  try {
    // Called outside the trap so that an rt::Error reaches the handler below, which turns it into
    // words in the current language; only that error type is caught here.
    platform::open_help_contents(path);
  } catch (const rt::Error& e) {
    const Bytes why = rt::error_words(e, frame::state().language);
    t([&] { frame::show_message(why); });
  }
}

}  // namespace commands
