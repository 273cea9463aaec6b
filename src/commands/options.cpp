/*
 * Answers clicks in the parameter and options menus, where many settings appear twice and both
 * check marks must move together. A click changes the mark and the shared state first. Where the
 * choice is also stored, one line of the parameter file is rewritten next, and a failed write
 * takes mark and state back. Numeric settings go through one shared dialog, which is told by a
 * subject number what it edits. A language switch saves the choice, reopens the text tables and
 * then renews the captions, in that order.
 */
#include "commands/options.h"

#include <QAction>
#include <QHeaderView>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "correction/correction_menus.h"
#include "forms/forms.h"
#include "frame/settings_files.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "commands/execution.h"
#include "commands/state.h"
#include "geometry/model.h"
#include "geometry/neighbours.h"
#include "machining/datos.h"
#include "measurement/displacement.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "templates/menu_actions.h"
#include "view/painting.h"
#include "view/pick_state.h"
#include "view/state.h"
#include "view/view_ops.h"

namespace commands {

// The holder is a local static, so it exists from the first call whatever the start-up order. It
// is empty until a function is assigned through the reference, which is why switch_language tests
// it before calling.
std::function<void()>& caption_passes() {
  static std::function<void()> passes;
  return passes;
}

std::function<void()>& second_caption_pass() {
  static std::function<void()> pass;
  return pass;
}

FaceState& face_state() {
  static FaceState face;
  return face;
}

using rt::Bytes;

Options& options() {
  static Options o;
  return o;
}

namespace {

forms::VorlanForm& main_form() { return forms::Vorlan(); }

bool checked(QAction* a) { return a->isChecked(); }
void check(QAction* a, bool on) { a->setChecked(on); }

// A real as the value field shows it: plain, "." as the separator.
Bytes plain_number(double v) {
  // Fifteen significant digits hide the binary rounding tail: 0.1 is shown as "0.1", where
  // seventeen digits would give 0.10000000000000001. Trailing zeros are dropped, so 2.50 becomes
  // "2.5".
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.15g", v);
  return buffer;
}

// Chooses item i of a pair and its twin in the other menu.
void choose_pair(std::map<int, QAction*>& own, std::map<int, QAction*>& twin, int i) {
  // Holds for i of 0 or 1 only: 0 gives 1 and 1 gives 0. Each map must contain both items, since
  // at() throws on a missing key.
  const int j = 1 - i;
  check(own.at(i), true);
  check(own.at(j), false);
  check(twin.at(i), true);
  check(twin.at(j), false);
}

// ---------------------------------------------------------------- language

// The text numbers of the command panel's captions in the tables open now,
// by button: the page shown stays and takes the other language's words.
std::map<int, int> panel_text_numbers(forms::VorlanForm& v) {
  // The captions are the keys, so buttons that show the same words share one entry. The value 0
  // means that no text number has been found yet.
  std::map<QString, int> wanted;
  for (const auto& [b, button] : v.uno)
    if (!button->text().trimmed().isEmpty()) wanted[button->text()] = 0;
  size_t left = wanted.size();
  // Searches the tables backwards, from text to number. The lowest number with matching words
  // wins, and the scan stops early once every caption has its number.
  for (int n = 1; n <= 9999 && left > 0; ++n) {
    const auto it = wanted.find(rt::to_qstring(frame::quiet_text(n)));
    if (it != wanted.end() && it->second == 0) {
      it->second = n;
      --left;
    }
  }
  // A button whose words match no table entry is left out, so the language switch does not rewrite
  // it from here.
  std::map<int, int> numbers;
  for (const auto& [b, button] : v.uno) {
    const auto it = wanted.find(button->text());
    if (it != wanted.end() && it->second != 0) numbers[b] = it->second;
  }
  return numbers;
}

// Returns true only after a completed switch. It returns false when the language is already
// marked, when the parameter file cannot keep the choice, or when the new tables fail to open.
bool switch_language(rt::Trap& t, std::map<int, QAction*>& own, int index) {
  frame::State& s = frame::state();
  if (checked(own.at(index))) return false;
  // Menu items count from 0 and languages from 1, so item 0 selects language 1 and item 1 selects
  // language 2.
  const int language = index + 1, previous = s.language;
  // The parameters file keeps the language first: one it cannot keep is
  // told (in the language in use) and not taken, so that the next start
  // speaks the language this run speaks.
  if (!t.value([&] { return save_active_line(12, language); })) return false;
  // This must come before the tables are reopened: the captions on the buttons are still in the
  // old language and can be matched only against the old texts.
  const std::map<int, int> panel = panel_text_numbers(main_form());
  // The new tables open next: a failure leaves the old language whole.
  rt::Trap opening(t.name());
  // The separate trap counts the failures of this reopening alone, apart from those the caller's
  // trap may already hold.
  frame::reopen_text_tables(opening, language);
  if (opening.failures() > 0) {
    rt::Trap back(t.name());
    frame::reopen_text_tables(back, previous);
    t([&] { save_active_line(12, previous); });
    return false;
  }
  forms::VorlanForm& v = main_form();
  // The language pair stands in two menus. Both are marked whichever was clicked, because the test
  // at the top reads the mark of the clicked menu.
  t([&] {
    check(v.verdost.at(1 - index), false);
    check(v.verdost.at(index), true);
    check(v.para_metros_c.at(index), true);
    check(v.para_metros_c.at(1 - index), false);
  });
  s.language = language;
  // The installed passes run before the panel buttons are written by number, so the page on show
  // has the last word on its own captions.
  t([&] {
    if (caption_passes()) caption_passes()();
  });
  // texts: 2646
  for (const auto& [b, n] : panel) t([&] { v.uno.at(b)->setText(rt::to_qstring(frame::text(n))); });
  t([&] { v.Picture1->setWindowTitle(rt::to_qstring(frame::text(2646))); });
  s.help_file = help_file_for_language(s.help_file, language);
  return true;
}

// ---------------------------------------------------------------- options items

void toggle_checked(QAction* item, int& flag) {
  // The check mark decides the new state and the flag is set from it, so a flag that had drifted
  // from its mark agrees again after one click.
  const bool on = !checked(item);
  check(item, on);
  flag = on ? 1 : 0;
}

void toggle_active_param_13() {
  forms::VorlanForm& v = main_form();
  frame::State& s = frame::state();
  const bool on = !checked(v.para_metros.at(9));
  check(v.verdos.at(6), on);
  check(v.para_metros.at(9), on);
  s.active_param_13 = on ? 1 : 0;
}

// The first click starts the application, later ones only hide or show it. The check mark,
// spreadsheet_visible and the window are kept in step on each path.
void spreadsheet_item(rt::Trap& t) {
  frame::State& s = frame::state();
  Options& o = options();
  QAction* item = main_form().verdos.at(14);
  if (checked(item)) {
    check(item, false);
    s.spreadsheet_visible = 0;
    // Hiding keeps the application object, so the next click finds it and skips the start.
    if (s.excel_app) t([&] { s.excel_app->SetVisible(false); });
    return;
  }
  if (!s.excel_app) {
    // One office for the run, started when first needed; a failure is
    // reported once and leaves the option off.
    // texts: 2643 5206
    t([&] { s.excel_app = frame::start_spreadsheet(frame::text(2643)); });
    if (!s.excel_app) {
      // A failed start leaves the object empty, so another click tries again;
      // office_failure_reported keeps the later failures silent.
      check(item, false);
      s.spreadsheet_visible = 0;
      if (o.office_failure_reported == 0) t([&] { frame::tell(5206); });
      o.office_failure_reported = 1;
      return;
    }
    t([&] { s.excel_app->SetInteractive(false); });
  }
  check(item, true);
  s.spreadsheet_visible = 1;
  s.excel_started = 1;
  t([&] { s.excel_app->SetVisible(true); });
  if (!templates::sheet_workbook_path().empty()) {
    // Alerts are off while the workbook opens, so that no prompt interrupts it. Each step has its
    // own trap, so a failed opening does not keep the alerts from being turned on again.
    t([&] { s.excel_app->SetDisplayAlerts(false); });
    t([&] { s.excel_app->Workbooks().Open(templates::sheet_workbook_path()); });
    t([&] { templates::anade_file_a_la_lista(templates::sheet_workbook_path()); });
    t([&] { s.excel_app->SetDisplayAlerts(true); });
    // The sheet is recalculated only when it is saved.
    t([&] { s.excel_app->SetCalculation(platform::kCalculationManual); });
    t([&] { s.excel_app->SetCalculateBeforeSave(true); });
  }
}

// A setting changed in memory is saved; false when its file kept the old
// value, which the caller then takes back (the message is shown).
bool saved(rt::Trap& t, int line, double value) {
  return t.value([&] { return save_active_line(line, value); });
}

// The check mark is the only thing changed in memory here, so taking back a failed save means
// restoring the mark.
void saved_switch(rt::Trap& t, int item, int line) {
  QAction* a = main_form().verdos.at(item);
  const bool on = !checked(a);
  check(a, on);
  if (!saved(t, line, on ? 1 : 0)) check(a, !on);
}

// Item 0: the second-level bar shown or hidden, the view refitted to the
// drawing width that results.
void button_bar_item(rt::Trap& t) {
  // Changes the drawing width, rebuilds the window limits w (1 and 2 horizontal, 3 and 4
  // vertical), then derives a new origin and world width that keep the scale, and repaints.
  forms::VorlanForm& v = main_form();
  view::State& vs = view::state();
  auto& w = geometry::neighbours().select_window;
  const bool on = !checked(v.verdos.at(0));
  check(v.verdos.at(0), on);
  t([&] {
    for (int i = 1; i <= 48; ++i) v.dos.at(i)->setVisible(on);
  });
  if (!on) {
    vs.view_screen_width = 2000;
    vs.view_screen_centre_x = 0;
    w[1] = -1000;
    w[2] = 1000;
  } else {
    vs.view_screen_width = 1810;
    // Must precede the reading of the height below. In mode 15 the height of 290 then gives limits
    // 145 below and above the vertical centre.
    if (frame::state().app_mode == 15) vs.view_screen_width = vs.view_screen_height = 290;
    w[1] = -1000;
    w[2] = 810;
  }
  const double h = vs.view_screen_height, c = vs.view_screen_centre_y;
  w[3] = -h / 2 + c;
  w[4] = h / 2 + c;
  t([&] { view::picture().canvas->box(w[1], w[3], w[2], w[4], -1); });
  // A window under 10 units either way is not refitted; the bar and the limits have already
  // changed by then.
  if (std::fabs(w[1] - w[2]) < 10 || std::fabs(w[3] - w[4]) < 10) return;
  if (vs.view_scale_x == 0) return;  // no scale to refit from
  // Both results use the old scale, so they come before set_scales. With scale 2, centre 0 and
  // limits -1000 and 810, the middle is -95: the origin moves by -47.5, the world width becomes
  // 1810 / 2 = 905, and 1810 / 905 gives scale 2 again.
  const double width = std::fabs(w[1] - w[2]), middle = (w[1] + w[2]) / 2;
  vs.view_origin_x = (middle - vs.view_screen_centre_x) / vs.view_scale_x + vs.view_origin_x;
  vs.view_world_width = width / vs.view_scale_x;
  view::set_scales(vs.view_screen_width / vs.view_world_width, vs.view_scale_y);
  t([&] { clear_surface(); });
  t([&] { view::picture().canvas->set_draw_mode(13); });
  t([&] { view::painting(); });
}

// A shown value dialog takes the keys: what the user types straight away
// replaces the value shown instead of reaching the main window.
void focus_value_box(machining::DatosForm& d) {
  d.activateWindow();
  d.Text1.at(0)->setFocus(Qt::OtherFocusReason);
  d.Text1.at(0)->selectAll();
}

// Item 22: the dialog becomes the entry of the two axis angles. Its accept
// button must store no machining setting, so the subject is cleared.
void axis_angle_item(rt::Trap& t) {
  machining::DatosForm& d = machining::Datos();
  Options& o = options();
  t([&] { forms::show_owned(&d); });
  state().command_panel_active = 1;
  t([&] {
    // The dialog is shared with the one-value entry, which hides rows 1 to 9 and buttons 2 to 6.
    // Everything needed here is therefore set visible explicitly, and the rest hidden.
    for (int i = 0; i <= 9; ++i) {
      d.Label1.at(i)->setVisible(i <= 1);
      d.Text1.at(i)->setVisible(i <= 1);
    }
    for (int i = 0; i <= 6; ++i) d.Command1.at(i)->setVisible(i != 2);
  });
  // texts: 3580-3583
  t([&] {
    d.Label1.at(0)->setText(rt::to_qstring(frame::text(3580)));
    d.Label1.at(1)->setText(rt::to_qstring(frame::text(3581)));
    d.Command1.at(0)->setText(rt::to_qstring(frame::text(3582)));
    d.Command1.at(1)->setText(rt::to_qstring(frame::text(3583)));
    const char* steps[] = {" + ", " - ", " + ", " - "};
    // Buttons 3 to 6 take entries 0 to 3 of the table.
    for (int i = 3; i <= 6; ++i) d.Command1.at(i)->setText(QString::fromLatin1(steps[i - 3]));
  });
  o.datos_subject = 0;
  view::state().axis_angle_mode = 1;
  t([&] {
    d.Text1.at(0)->setText(rt::to_qstring(plain_number(o.axis_angles[0])));
    d.Text1.at(1)->setText(rt::to_qstring(plain_number(o.axis_angles[1])));
  });
  // The size is fitted after the visible rows and their words are settled, and the focus comes
  // last.
  t([&] { d.fit_to_controls(); });
  t([&] { focus_value_box(d); });
}

}  // namespace

// ---------------------------------------------------------------- shared

bool save_active_line(int line, double value) { return frame::rewrite_active_line(line, value); }

// Compares in upper case but cuts the original path, so the stem keeps its spelling:
// "Guide_EN.CHM" with language 1 becomes "Guide_sp.chm". Any language other than 1 gives the "_en"
// file.
Bytes help_file_for_language(const Bytes& path, int language) {
  const Bytes upper = rt::upper(path);
  constexpr size_t kSuffix = 7;  // "_sp.chm"
  // Without this test a shorter path would make the unsigned subtraction below wrap round.
  if (upper.size() < kSuffix) return path;
  const Bytes tail = upper.substr(upper.size() - kSuffix);
  if (tail != "_SP.CHM" && tail != "_EN.CHM") return path;
  return path.substr(0, path.size() - kSuffix) + (language == 1 ? "_sp.chm" : "_en.chm");
}

void open_value_dialog(int subject, double value, int label, int accept, int cancel, bool signed_form) {
  rt::Trap t("open_value_dialog ");
  machining::DatosForm& d = machining::Datos();
  Options& o = options();
  o.datos_subject = subject;
  t([&] {
    // The signed form trims the right end only, so a leading sign position stays in the field.
    d.Text1.at(0)->setText(rt::to_qstring(signed_form ? rt::rtrim(rt::print_number(value)) : plain_number(value)));
  });
  t([&] { forms::show_owned(&d); });
  t([&] {
    const view::SurfaceXY& start = view::pick().drag_start;
    forms::VorlanForm& v = main_form();
    const double width = v.width() * forms::kTwipsPerPixel, height = v.height() * forms::kTwipsPerPixel;
    // Maps a start point in -1000..1000 onto the main window. x = 0 falls at half the width; x =
    // 500 would fall at three quarters and is pulled back to half, so the dialog's corner stays in
    // the upper left quarter.
    double left = (start.x + 1000) / 2000 * width, top = (start.y + 1000) / 2000 * height;
    left = std::min(left, width / 2);
    top = std::min(top, height / 2);
    forms::set_form_tw(&d, left, top);
  });
  state().command_panel_active = 1;
  t([&] {
    // The axis angle entry may have left its second row and step buttons visible, so all but the
    // first row and the two buttons are hidden each time.
    for (int i = 1; i <= 9; ++i) {
      d.Label1.at(i)->hide();
      d.Text1.at(i)->hide();
    }
    for (int i = 2; i <= 6; ++i) d.Command1.at(i)->hide();
    d.Label1.at(0)->show();
    d.Text1.at(0)->show();
    d.Command1.at(0)->show();
    d.Command1.at(1)->show();
  });
  t([&] {
    d.Label1.at(0)->setText(rt::to_qstring(frame::text(label)));
    d.Command1.at(0)->setText(rt::to_qstring(frame::text(accept)));
    d.Command1.at(1)->setText(rt::to_qstring(frame::text(cancel)));
  });
  t([&] { d.fit_to_controls(); });
  t([&] { focus_value_box(d); });
}

// ---------------------------------------------------------------- parameter menu

void para_metros_Click(int index) {
  rt::Trap t("para_metros_Click");
  frame::State& s = frame::state();
  forms::VorlanForm& v = main_form();
  // texts: 3065-3079
  switch (index) {
    case 2: t([&] { open_value_dialog(4, s.active_param_1, 3065, 3066, 3067); }); break;
    case 3: {
      const bool on = !checked(v.para_metros.at(3));
      check(v.para_metros.at(3), on);
      check(v.verdos.at(31), on);
      s.active_param_5 = on ? 1 : 0;
      if (!saved(t, 5, s.active_param_5)) {
        s.active_param_5 = on ? 0 : 1;
        check(v.para_metros.at(3), !on);
        check(v.verdos.at(31), !on);
      }
      break;
    }
    case 5: t([&] { open_value_dialog(5, s.active_param_9, 3068, 3069, 3070); }); break;
    case 6: t([&] { open_value_dialog(6, s.active_param_10, 3071, 3072, 3073); }); break;
    case 7: t([&] { open_value_dialog(7, s.active_param_11, 3074, 3075, 3076); }); break;
    case 9: t([&] { toggle_active_param_13(); }); break;
    case 10: t([&] { open_value_dialog(8, s.active_param_14, 3077, 3078, 3079, true); }); break;
    default: break;  // sub-menus
  }
}

void para_metros_a_Click(int index) {
  rt::Trap t("para_metros_a_Click");
  frame::State& s = frame::state();
  forms::VorlanForm& v = main_form();
  // texts: 3056-3058
  if (index == 1) t([&] { open_value_dialog(3, s.path_output_z, 3056, 3057, 3058); });
  // The test comes after the dialog call on purpose of order: choosing item 1 again still opens
  // its value for editing, while the marks and the file are left alone.
  if (checked(v.para_metros_a.at(index))) return;
  t([&] { choose_pair(v.para_metros_a, v.verdoswa, index); });
  s.active_param_6 = index;
  // Since an already marked choice has returned above, the former choice is the other one, and 1 -
  // index restores it.
  if (!saved(t, 6, index)) {
    s.active_param_6 = 1 - index;
    t([&] { choose_pair(v.para_metros_a, v.verdoswa, 1 - index); });
  }
}

// Both choices carry a value of their own, so either click opens the dialog, even on the item
// already marked.
void para_metros_b_Click(int index) {
  rt::Trap t("para_metros_b_Click");
  frame::State& s = frame::state();
  forms::VorlanForm& v = main_form();
  // texts: 5044 3059 3060 3062-3064
  if (index == 0) t([&] { open_value_dialog(1, s.safety_plane_z, 5044, 3059, 3060); });
  else t([&] { open_value_dialog(2, s.active_param_3, 3062, 3063, 3064); });
  if (checked(v.para_metros_b.at(index))) return;
  t([&] { choose_pair(v.para_metros_b, v.verdosx, index); });
  s.active_param_2 = index;
  if (!saved(t, 2, index)) {
    s.active_param_2 = 1 - index;
    t([&] { choose_pair(v.para_metros_b, v.verdosx, 1 - index); });
  }
}

void para_metros_c_Click(int index) {
  rt::Trap t("para_metros_c_Click");
  switch_language(t, main_form().para_metros_c, index);
}

void verdost_Click(int index) {
  rt::Trap t("verdost_Click ");
  switch_language(t, main_form().verdost, index);
}

// ---------------------------------------------------------------- options menu

void verdos_Click(int index) {
  rt::Trap t("verdos_Click ");
  frame::State& s = frame::state();
  forms::VorlanForm& v = main_form();
  Options& o = options();
  switch (index) {
    case 0: button_bar_item(t); break;
    case 1: t([] { templates::poner_horizontal_Click(); }); break;
    case 2: t([] { templates::sin_signo_Click(); }); break;
    case 3: t([] { templates::signo_inverso_Click(); }); break;
    case 4: t([] { templates::quitar_signo_Click(); }); break;
    case 5: t([] { templates::poner_signo_inverso_Click(); }); break;
    // The twin of the parameter menu's item 9 toggles the same setting.
    case 6: t([] { toggle_active_param_13(); }); break;
    case 7: t([] { templates::quitarsinsigno_Click(); }); break;
    case 8: t([] { templates::borra_selecccionados(); }); break;
    case 9: t([] { templates::ordena_ficheros_Click(); }); break;
    case 10: t([] { templates::encadena_celdas_Click(); }); break;
    case 11: t([] { templates::memorizar_orden_pulsacion_Click(); }); break;
    case 13: toggle_checked(v.verdos.at(13), o.edit_end_points); break;
    case 14: spreadsheet_item(t); break;
    case 15: toggle_checked(v.verdos.at(15), o.metrolog_brd_filter); break;
    // The grid's row and column headers follow the flag just toggled, so the toggle must come
    // first.
    case 17:
      toggle_checked(v.verdos.at(17), o.results_grid_headers);
      t([&] {
        v.flex1->horizontalHeader()->setVisible(o.results_grid_headers == 1);
        v.flex1->verticalHeader()->setVisible(o.results_grid_headers == 1);
      });
      break;
    case 19: t([] { templates::combina_txt(1); }); break;
    case 20: t([] { templates::combina_txt(2); }); break;
    case 21:
      // Here the flag decides and the mark follows it, the reverse of toggle_checked.
      o.combine_numeric_lines_only = o.combine_numeric_lines_only == 1 ? 0 : 1;
      check(v.verdos.at(21), o.combine_numeric_lines_only == 1);
      break;
    case 22: axis_angle_item(t); break;
    // texts: 3584-3598
    case 23: t([&] { open_value_dialog(-5, s.active_param_9, 3584, 3585, 3586); }); break;
    case 24: t([&] { open_value_dialog(-6, s.active_param_10, 3587, 3588, 3589); }); break;
    case 25: t([&] { open_value_dialog(-7, s.active_param_11, 3590, 3591, 3592); }); break;
    case 26: toggle_checked(v.verdos.at(26), o.store_nc_points); break;
    case 30: t([&] { open_value_dialog(-4, s.active_param_1, 3593, 3594, 3595); }); break;
    // Changes the same flag and marks as item 3 of the parameter menu but writes no line, so the
    // file keeps its value.
    case 31: {
      const bool on = !checked(v.verdos.at(31));
      check(v.para_metros.at(3), on);
      check(v.verdos.at(31), on);
      s.active_param_5 = on ? 1 : 0;
      break;
    }
    case 32: t([&] { open_value_dialog(-8, s.active_param_14, 3596, 3597, 3598, true); }); break;
    case 33: saved_switch(t, 33, 16); break;
    case 34: saved_switch(t, 34, 17); break;
    default: break;  // sub-menus
  }
}

// The flag runs against the index: item 0 sets 1 and item 1 sets 0.
void verdoss_Click(int index) {
  rt::Trap t("verdoss_Click ");
  forms::VorlanForm& v = main_form();
  if (checked(v.verdoss.at(index))) return;
  check(v.verdoss.at(1 - index), false);
  check(v.verdoss.at(index), true);
  options().point_resample_flag = index == 0 ? 1 : 0;
}

// The displacement dialog's refusal holds here too: the mode cannot change
// while a measured point holds a typed deviation.
void verdosu_Click(int index) {
  measurement::choose_deviation_mode("verdosu_Click", index, measurement::displacement_edit_point());
}

// Stores index + 1, so the setting is 1 or 2. Unlike verdosw_Click, its twin, it leaves the file
// alone.
void verdosv_Click(int index) {
  rt::Trap t("verdosv_Click");
  forms::VorlanForm& v = main_form();
  if (checked(v.verdosv.at(index))) return;
  t([&] { choose_pair(v.verdosv, v.verdosw, index); });
  frame::state().active_param_8 = index + 1;
}

void verdosw_Click(int index) {
  rt::Trap t("verdosw_Click");
  forms::VorlanForm& v = main_form();
  if (checked(v.verdosw.at(index))) return;
  t([&] { choose_pair(v.verdosw, v.verdosv, index); });
  frame::state().active_param_8 = index + 1;
  if (!saved(t, 8, index + 1)) {
    // The former value is the other of 1 and 2: a failed choice of index 0 returns to 2, of index
    // 1 to 1.
    frame::state().active_param_8 = 2 - index;
    t([&] { choose_pair(v.verdosw, v.verdosv, 1 - index); });
  }
}

// Item 0 has no value to enter and returns without a dialog. Its test may read the other menu's
// mark because choose_pair sets both menus together.
void verdoswa_Click(int index) {
  rt::Trap t("verdoswa_Click");
  frame::State& s = frame::state();
  forms::VorlanForm& v = main_form();
  if (index == 0) {
    if (checked(v.para_metros_a.at(0))) return;
    t([&] { choose_pair(v.para_metros_a, v.verdoswa, 0); });
    s.active_param_6 = 0;
    return;
  }
  // texts: 3602-3604
  t([&] { open_value_dialog(-3, s.path_output_z, 3602, 3603, 3604); });
  if (checked(v.verdoswa.at(1))) return;
  t([&] { choose_pair(v.para_metros_a, v.verdoswa, 1); });
  s.active_param_6 = 1;
}

// Makes the same choice as para_metros_b_Click for this run only; with nothing saved there is no
// failure to take back.
void verdosx_Click(int index) {
  rt::Trap t("verdosx_Click");
  frame::State& s = frame::state();
  forms::VorlanForm& v = main_form();
  // texts: 5050 3605 3606 3608-3610
  if (index == 0) t([&] { open_value_dialog(-1, s.safety_plane_z, 5050, 3605, 3606); });
  else t([&] { open_value_dialog(-2, s.active_param_3, 3608, 3609, 3610); });
  if (checked(v.verdosx.at(index))) return;
  t([&] { choose_pair(v.para_metros_b, v.verdosx, index); });
  s.active_param_2 = index;
}

}  // namespace commands
