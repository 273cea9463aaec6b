/*
 * Runs the curve correction panel: its options, boxes and check marks set the spacing, the
 * parameter stretches and the fit settings, its buttons work on the list of correction points, and
 * its labels arm picks of parameters. Settings are mirrored into the main window's menu items and
 * twin controls, which are skipped while that window is not loaded. Two conditions steer the
 * buttons: correction_points_created must be 1 before points can be added or deleted, and an
 * italic font on the compute button makes the fit refuse. Steps that need a pick only set the
 * pending command and arm a side step.
 */
#include "correction/corr_curv.h"

#include <QEvent>
#include <QGroupBox>

#include <QTableWidget>
#include <algorithm>
#include <cmath>

#include "commands/panel.h"
#include "commands/panel_selection.h"
#include "commands/state.h"
#include "correction/long_run.h"
#include "correction/measured_points.h"
#include "correction/panel_help.h"
#include "correction/points.h"
#include "frame/command_codes.h"
#include "geometry/model.h"
#include "geometry/registration.h"
#include "platform/dialogs.h"
#include "platform/palette.h"
#include "view/pick_state.h"
#include "view/state.h"
#include "view/zoom.h"
#include "forms/option_panels.h"
#include "commands/execution.h"
#include "correction/correction_menus.h"
#include "correction/state.h"
#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/command_state.h"
#include "frame/formatting.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/numerics.h"
#include "geometry/store.h"
#include "runtime/trap.h"
#include "runtime/typed_number.h"

namespace cmd = frame::cmd;

namespace correction {

namespace {
// The menus exist once the main window does; the panel may be loaded first.
QAction* menu_item(std::map<int, QAction*> forms::VorlanForm::*items, int index) {
  if (!forms::vorlan_loaded()) return nullptr;
  auto& m = forms::Vorlan().*items;
  const auto it = m.find(index);
  return it == m.end() ? nullptr : it->second;
}

void caption_item(std::map<int, QAction*> forms::VorlanForm::*items, int index, const rt::Bytes& caption) {
  if (QAction* a = menu_item(items, index)) a->setText(rt::to_qstring(caption));
}

void check_item(std::map<int, QAction*> forms::VorlanForm::*items, int index, bool on) {
  if (QAction* a = menu_item(items, index)) a->setChecked(on);
}

rt::Bytes typed_box_text(QLineEdit* box) { return rt::trim(rt::from_qstring(box->text())); }

// texts: 2417
void tell_busy() { frame::tell(2417); }

// A change made while a command waits on the command panel is kept and told
// once for that command, not at every keystroke.
void tell_busy_once() {
  // Holds the code of the command already told. With a command waiting, typing three digits tells
  // once; a change made while the panel is free sets it back to 0, so a later wait is told again.
  static int told_for = 0;
  if (!commands::panel_busy()) {
    told_for = 0;
    return;
  }
  const int armed = frame::command_state().current_command;
  // Code 0 is also the reset value, so it never counts as already told.
  if (told_for == armed && armed != 0) return;
  told_for = armed;
  tell_busy();
}
}  // namespace

// Option 5 spaces the points by count, 0 by distance and 4 by tolerance. The three flags are
// rewritten together, so for these indexes exactly one is 1: option 0 gives points_by_count 0 and
// point_spacing_mode {0, 1}.
void corrcurvOption2_Click(int index) {
  auto& Option2 = Corr_Curv().Option2;
  rt::Trap t("Option2_Click ");
  MenuState& m = menu_state();
  m.points_by_count = index == 5 ? 1 : 0;
  m.point_spacing_mode = {index == 4 ? 1 : 0, index == 0 ? 1 : 0};
  // Brings the button into line when the call did not come from a click on it.
  if (!Option2.at(index)->isChecked()) Option2.at(index)->setChecked(true);
  // Exactly the item of the chosen spacing is checked in both point menus.
  t([&] {
    // The spacing items begin at 3 in the create menu and at 2 in the add menu. Option 0 gives
    // chosen 1, which checks create item 4 and add item 3 and clears the other two of each menu.
    const int chosen = index == 5 ? 0 : index == 0 ? 1 : 2;
    for (int k = 0; k <= 2; ++k) {
      check_item(&forms::VorlanForm::crea_puntos, 3 + k, k == chosen);
      check_item(&forms::VorlanForm::anade_puntos, 2 + k, k == chosen);
    }
  });
  // Told after the change, which stays in force although a command waits.
  if (commands::panel_busy()) t([&] { tell_busy(); });
}

// Boxes 3 and 2 switch the tangent conditions at the start and the end and go to the twin
// controls; box 1 has no state field here and only asks for a repaint.
void corrcurvCheck1_Click(int index) {
  auto& Check1 = Corr_Curv().Check1;
  rt::Trap t("Check1_Click ");
  frame::State& s = frame::state();
  const bool on = Check1.at(index)->isChecked();
  if (index == 3) s.tangent_at_start = on ? 1 : 0;
  if (index == 2) s.tangent_at_end = on ? 1 : 0;
  if (index == 1) t([&] { frame::request_repaint(); });
  if (index == 2 || index == 3) t([&] { fit_settings_to_twin(); });
  // With the guard at 1 only the menu's check mark is left alone; the state and the twin controls
  // have been brought up to date by then.
  if (menu_state().menu_sync_guard == 1) return;
  const int item = index == 3 ? 1 : index == 2 ? 2 : 6;
  t([&] { check_item(&forms::VorlanForm::curva_corregida, item, on); });
}

// texts: 158 160 162
void corrcurvText12_Change(int index) {
  auto& Text12 = Corr_Curv().Text12;
  rt::Trap t("Text12_Change ");
  frame::State& s = frame::state();
  const rt::Bytes typed = rt::from_qstring(Text12.at(index)->text());
  // Box 1 is shown in its menu caption as typed, without being parsed or stored here. Box 2 is the
  // start tension, and any other index is taken as the end tension.
  if (index == 1) {
    t([&] { caption_item(&forms::VorlanForm::curva_corregida, 7, frame::text(162) + typed); });
    t([&] { tell_busy_once(); });
    return;
  }
  double& tension = index == 2 ? s.start_tension : s.end_tension;
  // A text no tension can be (1e400 on its way to 1e4000) keeps the last one.
  const rt::TypedValue typed_tension = rt::leading_value(typed);
  // Returning here also skips the twin controls and the caption, so a text refused as a number
  // reaches neither.
  if (!typed_tension.ok()) return;
  tension = typed_tension.value;
  t([&] { fit_settings_to_twin(); });
  t([&] {
    caption_item(&forms::VorlanForm::curva_corregida, index == 2 ? 3 : 4,
                 frame::text(index == 2 ? 158 : 160) + frame::formato(tension, " ######0.0## "));
  });
  t([&] { tell_busy_once(); });
}

// texts: 165
void corrcurvText13_Change(int index) {
  auto& Text13 = Corr_Curv().Text13;
  rt::Trap t("Text13_Change ");
  // Box 1 alone is followed. Its text is not stored in the state here, it only goes to the twin
  // control and the menu caption.
  if (index != 1) return;
  t([&] { fit_settings_to_twin(); });
  t([&] { caption_item(&forms::VorlanForm::curva_corregida, 5, frame::text(165) + typed_box_text(Text13.at(1))); });
}

// texts: 168-173
void corrcurvText15_Change(int index) {
  auto& Text15 = Corr_Curv().Text15;
  rt::Trap t("Text15_Change ");
  State& cs = state();
  const rt::Bytes value = typed_box_text(Text15.at(index));
  const rt::TypedValue typed = rt::leading_value(rt::from_qstring(Text15.at(index)->text()));
  // A text without a usable value leaves before any parameter or caption is changed.
  if (!typed.ok()) return;
  const double number = typed.value;
  if (index == 9) cs.add_start_parameter = number;
  if (index == 8) cs.add_end_parameter = number;
  if (index == 4) cs.range_start_parameter = number;
  if (index == 5) cs.range_end_parameter = number;
  // The add menu's items 5..7 and the create menu's items 6..8 show the
  // count, the distance and the tolerance.
  const int k = index == 7 ? 0 : index == 0 ? 1 : index == 6 ? 2 : -1;
  // The parameter boxes have no caption and end here. Box 0 gives k 1, so its text goes to add
  // item 6 with text 172 and to create item 7 with text 173.
  if (k < 0) return;
  static constexpr int kAddText[] = {170, 172, 168}, kCreateText[] = {171, 173, 169};
  t([&] {
    caption_item(&forms::VorlanForm::anade_puntos, 5 + k, frame::text(kAddText[k]) + value);
    caption_item(&forms::VorlanForm::crea_puntos, 6 + k, frame::text(kCreateText[k]) + value);
  });
}

// texts: 146-151
void pick_range_parameter(bool end, double u) {
  State& cs = state();
  (end ? cs.range_end_parameter : cs.range_start_parameter) = u;
  // The box gets at most seven decimals, so its text can be rounder than the u just stored.
  Corr_Curv().Text15.at(end ? 5 : 4)->setText(rt::to_qstring(frame::formato(u, "###0.0######")));
}

void corrcurvForm_Load() {
  auto& f = Corr_Curv();
  rt::Trap t("Form_Load ");
  // The check marks of the chosen option: count, distance or tolerance.
  t([&] {
    // Read from the buttons as the form starts with them; with none of the three checked the menus
    // keep their marks.
    const int chosen = f.Option2.at(5)->isChecked() ? 0 : f.Option2.at(0)->isChecked() ? 1 : f.Option2.at(4)->isChecked() ? 2 : -1;
    if (chosen < 0) return;
    for (int k = 0; k <= 2; ++k) {
      check_item(&forms::VorlanForm::crea_puntos, 3 + k, k == chosen);
      check_item(&forms::VorlanForm::anade_puntos, 2 + k, k == chosen);
    }
  });
  // Text15_Change writes these captions only when a box changes, so the texts the boxes start with
  // are put in here.
  t([&] {
    auto box = [&](int i) { return typed_box_text(f.Text15.at(i)); };
    caption_item(&forms::VorlanForm::anade_puntos, 7, frame::text(146) + box(6));
    caption_item(&forms::VorlanForm::anade_puntos, 5, frame::text(147) + box(7));
    caption_item(&forms::VorlanForm::anade_puntos, 6, frame::text(148) + box(0));
    caption_item(&forms::VorlanForm::crea_puntos, 8, frame::text(149) + box(6));
    caption_item(&forms::VorlanForm::crea_puntos, 6, frame::text(150) + box(7));
    caption_item(&forms::VorlanForm::crea_puntos, 7, frame::text(151) + box(0));
  });
}

// Only ever shrinks the window, down to the right and lower edges of option frame 1 plus a margin;
// a window smaller than that is left as it is.
void corrcurvForm_Resize() {
  auto& f = Corr_Curv();
  rt::Trap t("Form_Resize ");
  t([&] {
    const QGroupBox* frame = f.opciones_frame.at(1);
    // Sums in twips as 4-byte reals; the window's outer size against its frame.
    const float wide = float(frame->x() * 15) + float(frame->width() * 15) + 130.0f;
    const float tall = float(frame->y() * 15) + float(frame->height() * 15) + 400.0f;
    const QRect outer = f.frameGeometry();
    const int border_x = outer.width() - f.width(), border_y = outer.height() - f.height();
    int w = f.width(), h = f.height();
    if (wide < float(outer.width() * 15)) w = std::max(1, int(std::lround(wide / 15.0f)) - border_x);
    if (tall < float(outer.height() * 15)) h = std::max(1, int(std::lround(tall / 15.0f)) - border_y);
    // Resizing brings another resize event, so it is done only when the size differs. In the
    // example above the next pass finds 4785 twips, works out 309 again and stops.
    if (w != f.width() || h != f.height()) f.resize(w, h);
  });
}

// Unload mode 0 is turned into hiding, so the panel keeps its contents, and the view menu's item
// is unchecked to match. Any other mode leaves cancel as it came and the close goes on.
void corrcurvForm_QueryUnload(bool& cancel, int unload_mode) {
  rt::Trap t("Form_QueryUnload ");
  if (unload_mode != 0) return;
  cancel = true;
  t([&] { Corr_Curv().hide(); });
  t([&] { check_item(&forms::VorlanForm::ver_menu, 0, false); });
}

// Enter (13) runs the box's change handler again, so the value is taken even when the text was not
// edited.
void corrcurvText_KeyDown(const std::string& array, int index, int key_code) {
  if (key_code != 13) return;
  if (array == "Text12") {
    rt::Trap t("Text12_KeyDown");
    t([&] { corrcurvText12_Change(index); });
  } else if (array == "Text13") {
    rt::Trap t("Text13_KeyDown");
    t([&] { corrcurvText13_Change(index); });
  } else if (array == "Text15") {
    rt::Trap t("Text15_KeyDown");
    t([&] { corrcurvText15_Change(index); });
    t([&] { frame::request_repaint(); });
  }
}

// Text15_Change stores its values without repainting; the drawing catches up when the box loses
// the focus or on Enter.
void corrcurvText15_LostFocus(int) {
  rt::Trap t("Text15_LostFocus");
  t([&] { frame::request_repaint(); });
}

void corrcurv_MouseMove(const std::string& array, int index) {
  if (array == "Frame3" || array == "opciones_frame") {
    clear_panel_help(array + "_MouseMove");
    return;
  }
  // A record of 0 means the control has no help, and the help line then stays as it is.
  if (const int record = corrcurv_help_record(array, index)) show_panel_help(record, array + "_MouseMove");
}

rt::Bytes corrcurv_panel_text(int index) {
  auto& boxes = Corr_Curv().Text15;
  const auto it = boxes.find(index);
  // A box that does not exist reads as "0", so a caller always gets a text.
  return it == boxes.end() ? rt::Bytes("0") : rt::from_qstring(it->second->text());
}

namespace {

// The italic font is itself the stored state, not decoration: compute_action_unavailable reads it
// back. Changing this button's font elsewhere would therefore enable or refuse the fit.
void set_compute_italic(bool on) {
  auto& buttons = Corr_Curv().Command4;
  if (!buttons.count(2)) return;
  QFont f = buttons[2]->font();
  f.setItalic(on);
  buttons[2]->setFont(f);
}

// Every row of the grid below its header goes with the list.
void empty_point_grid() {
  // Row 0 is the header: 12 rows shrink to 1, while a grid without rows stays at 0 instead of
  // growing one.
  if (QTableWidget* g = forms::misco().flex1) g->setRowCount(std::min(g->rowCount(), 1));
}
}  // namespace

// texts: 1576 1577 1578 1580 1581 1582 1583 1584 1585 1586 1587 1588 1589 1590 1591 1592 1593 1594 1595 1596 2417
void corrcurvCommand4_WindowClick(int index) {
  // A reference to the state entry, not a copy. A zero count is replaced by the model's curve
  // count for the length of the command, and the entry is 0 again afterwards whatever it held
  // before.
  auto& entry = frame::state().int_settings[frame::kRegisteredCurveCount];
  if (entry == 0) entry = geometry::model().curve_count;
  int16_t action = int16_t(index);
  corrcurvCommand4_Click(action);
  entry = 0;
}

// The action is the button's index. Action 5 is handled before the busy check and the others after
// it. Actions 0, 4, 6, 8 and 9 turn the compute button italic; 1, 4, 8, 9 and 11 only arm a pick
// and return while it is still to be made.
void corrcurvCommand4_Click(int16_t& action) {
  rt::Trap t("corrcurvCommand4_Click ");
  State& cs = state();
  commands::State& c = commands::state();
  frame::State& s = frame::state();
  geometry::Numerics& nm = geometry::numerics();
  if (action == 5) {
    // Only the curve of a fit that reached its end is stored: a refused or
    // flung fit leaves "Guarda Curva" disabled, and the menus that reach
    // this step are refused alike.
    // texts: 8104
    auto& buttons = Corr_Curv().Command4;
    if (buttons.count(5) && !buttons[5]->isEnabled()) {
      t([&] { frame::tell(8104); });
      return;
    }
    // The store step checks the panel itself.
    t([&] { geometry::store_text_block(); });
    return;
  }
  if (commands::panel_busy({cmd::kCurveThroughPoints, cmd::kSmoothingSecondLimit})) {
    t([&] { frame::tell(2417); });
    return;
  }
  auto repaint = [&] { t([&] { frame::request_repaint(); }); };
  switch (action) {
    case 0:
      // Clears the points without asking, unlike action 6, which asks first when the list holds
      // any.
      cs.correction_points_created = 0;
      cs.correction_point_count = 0;
      t([&] { empty_point_grid(); });
      s.int_settings[frame::kRegisteredCurveCount] = 0;
      t([&] { set_compute_italic(true); });
      repaint();
      nm.point_add_mode = 0;
      break;
    case 1:
      c.pending_command = cmd::kMinimisedCurve;
      cs.correction_point_count = 0;
      t([&] { empty_point_grid(); });
      t([&] {
        commands::arm_side_step(
            cmd::kMinimisedCurve,
            {{14, frame::text(1576)}, {15, "<<<<<<", false}, {16, ">>>>>>", false}, {17, frame::text(1577)}});
      });
      break;
    case 2: {
      // The refusal is a readout rather than a message box, and neither the fit nor the repaint is
      // run.
      if (compute_action_unavailable()) {
        t([&] { frame::show_readout(frame::text(1578)); });
        break;
      }
      int result = 1;
      t([&] { curvas_corregidas(result); });
      // Only a fit that reached its end has a curve to draw beyond the last.
      if (result == 1) s.int_settings[frame::kDrawPendingCurve] = 1;
      repaint();
      break;
    }
    case 3: {
      const int n = cs.correction_point_count;
      std::optional<std::vector<MeasuredPointRecord>> list;
      t([&] { list = read_point_file(kCompletedPointsFile, n); });
      // Leaves before current_command is set, so there is nothing to put back.
      if (!list) break;
      // Held for the whole run and set back to 0 below. A stop only breaks out of the loop, so the
      // reset is reached then too.
      c.current_command = cmd::kReadPointsStore;
      LongRun run;
      for (const MeasuredPointRecord& r : *list) {
        // The pointer difference is the record's index, so the third record reports 2 out of the
        // list's size.
        if (run.stopped(double(&r - list->data()), double(list->size()))) break;
        // The offset from the nominal to the current position; its length goes to crea_punto.
        // Offsets of 0.3, 0.4 and 0 give 0.5. The length has no sign, so the side shows only in
        // the two positions passed along.
        const double dx = double(r.current_x) - r.nominal_x, dy = double(r.current_y) - r.nominal_y,
                     dz = double(r.current_z) - r.nominal_z;
        std::string name;
        t([&] {
          geometry::crea_punto(r.nominal_x, r.nominal_y, r.nominal_z, std::sqrt(dx * dx + dy * dy + dz * dz), 2, 0, 0,
                               0, r.current_x, r.current_y, r.current_z, name);
        });
      }
      c.current_command = 0;
      break;
    }
    case 4:
    case 9:
      if (cs.correction_points_created != 1) {
        t([&] { frame::tell(1590); });
        break;
      }
      s.int_settings[frame::kRegisteredCurveCount] = 0;
      t([&] { set_compute_italic(true); });
      repaint();
      c.pending_command = cmd::kStoredPointsOntoCurve;
      // Cleared over the whole count of stored points before the pick is armed, so that the new
      // selection starts empty.
      t([&] { commands::clear_selection_file(commands::SelectionFile::Points, s.int_settings[frame::kStoredPointCount]); });
      c.selection_mode = 1;
      t([&] {
        commands::arm_side_step(
            cmd::kStoredPointsOntoCurve,
            {{14, "<<<<<<", false}, {15, ">>>>>>", false}, {16, frame::text(1591)}, {17, frame::text(1592)}});
      });
      break;
    case 6:
      if (cs.correction_point_count > 0) {
        // Starts as No, so a question that could not be put counts as a refusal and the points are
        // kept.
        int answer = platform::kNo;
        t([&] { answer = frame::tell(1580, platform::kYesNo); });
        if (answer != platform::kYes) break;
        cs.fitted_polyline_count = 0;
        s.int_settings[frame::kRegisteredCurveCount] = 0;
      }
      geometry::clear_point_list();
      t([&] { set_compute_italic(true); });
      t([&] { crear_puntos(); });
      break;
    case 7: {
      if (cs.correction_points_created != 1) {
        t([&] { frame::tell(1581); });
        break;
      }
      auto& boxes = Corr_Curv().Text15;
      auto number = [&](int i) { return boxes.count(i) ? rt::leading_value(rt::from_qstring(boxes[i]->text())).value : 0.0; };
      // The stretch to add must lie within the range in boxes 4 and 5. With a range of 0 to 10 a
      // stretch of 2 to 12 is refused, since 10 is less than 12; equal ends pass.
      if (number(4) > cs.add_start_parameter || number(5) < cs.add_end_parameter) {
        t([&] { frame::tell(1582); });
        break;
      }
      // Written as a negation so that equal ends are refused as well: 5 to 5 is an empty stretch.
      if (!(cs.add_start_parameter < cs.add_end_parameter)) {
        t([&] { frame::tell(1583); });
        break;
      }
      // Raised only after the refusals above, which therefore have nothing to undo. This flag and
      // point_add_mode must be up while crear_puntos runs and are both put back to 0 at the end of
      // the case.
      nm.adding_between_parameters = 1;
      const MenuState& m = menu_state();
      // Count gives mode 3, tolerance 4 and distance 5. corrcurvOption2_Click sets only one of the
      // flags; were several set, the last test would win.
      if (m.points_by_count == 1) nm.point_add_mode = 3;
      if (m.point_spacing_mode[0] == 1) nm.point_add_mode = 4;
      if (m.point_spacing_mode[1] == 1) nm.point_add_mode = 5;
      t([&] { crear_puntos(); });
      if (s.int_settings[frame::kCurrentCurve] != 0) {
        // Zeroed so that the message below tells the points of this run alone; when it is still 0
        // afterwards no message is shown.
        cs.added_point_count = 0;
        // A damaged sampled file is told once and adds nothing.
        std::vector<geometry::ListPoint> points;
        t([&] { points = read_sampled_points().value_or(std::vector<geometry::ListPoint>{}); });
        // Esc stops the adding after the point in hand.
        LongRun run;
        for (size_t k = 0; k < points.size() && !run.stopped(double(k), double(points.size())); ++k) {
          const auto& p = points[k];
          t([&] { anadir_punto(p.x, p.y, p.z, p.i, p.j, p.k, 0, 0, 0, 0, 0); });
        }
        if (cs.added_point_count != 0) {
          s.message_text = "  " + frame::formato(cs.added_point_count, "#####0") + frame::text(1584);
          t([&] { frame::show_message(s.message_text); });
        }
      }
      s.int_settings[frame::kRegisteredCurveCount] = 0;
      repaint();
      nm.point_add_mode = 0;
      nm.adding_between_parameters = 0;
      break;
    }
    case 8:
      if (cs.correction_points_created != 1) {
        t([&] { frame::tell(1585); });
        break;
      }
      s.int_settings[frame::kRegisteredCurveCount] = 0;
      t([&] { set_compute_italic(true); });
      c.pending_command = cmd::kDeleteCorrectionPoints;
      // Covers as many entries as there are correction points, so it must follow any change of
      // that count.
      t([&] { commands::clear_selection_file(commands::SelectionFile::Corrections, cs.correction_point_count); });
      c.selection_mode = 1;
      t([&] {
        commands::arm_side_step(
            cmd::kDeleteCorrectionPoints,
            {{13, frame::text(1586)}, {14, frame::text(1587)}, {16, frame::text(1588)}, {17, frame::text(1589)}});
        c.uno_button_colours[13] = 14;
        c.uno_button_colours[14] = 7;
      });
      break;
    case 10: t([&] { calcular_resto(); }); break;
    case 11:
      if (cs.correction_points_created != 1) {
        t([&] { frame::tell(1593); });
        break;
      }
      c.pending_command = cmd::kAddPoint;
      view::pick().mouse_points_active = 1;
      t([&] {
        commands::arm_side_step(cmd::kAddPoint,
                                {{14, frame::text(1594)}, {15, frame::text(1595)}, {16, frame::text(1596)}});
      });
      view::pick().new_press_flag = 0;
      break;
    default: break;
  }
}

// texts: 1568 1569 1570 1571 1572 1573 2417
void corrcurvLabel10_Click(int16_t& index) {
  rt::Trap t("corrcurvLabel10_Click ");
  State& cs = state();
  frame::State& s = frame::state();
  commands::State& c = commands::state();
  auto& armed = frame::command_state().current_command;
  // Labels 4 and 5 pass the busy check, and so does any label while a range pick is armed, which
  // lets the user go from one end of the range to the other without cancelling first.
  const bool exempt = index == 4 || index == 5 || armed == cmd::kRangeStart || armed == cmd::kRangeEnd;
  if (!exempt && c.command_panel_active >= 1) {
    t([&] { frame::tell(2417); });
    return;
  }
  // A flag at 1 marks the label clicked last and drops to 2 at the next click that gets past the
  // busy check. After label 0 and then label 10 the start flag is 2 and the end flag 1; labels 6
  // and 7 set their own flag to 0.
  if (cs.start_on_other_curve == 1) cs.start_on_other_curve = 2;
  if (cs.end_on_other_curve == 1) cs.end_on_other_curve = 2;
  auto& labels = Corr_Curv().Label10;
  auto colour = [&](int i, int palette) {
    if (!labels.count(i)) return;
    QPalette p = labels[i]->palette();
    p.setColor(QPalette::WindowText, platform::palette_colour(palette));
    labels[i]->setPalette(p);
  };
  auto show_snap = [&] { t([&] { forms::Stipo().show(), forms::Stipo().raise(); }); };
  auto arm = [&](int code, int caption) {
    t([&] { commands::arm_side_step(code, {{15, frame::text(caption)}}); });
    // armed refers to the live command state and is read after arm_side_step, so both fields take
    // the code in force once the step is armed.
    c.saved_command = c.pending_command = armed;
  };
  const bool range = index == 6 || index == 7 || index == 0 || index == 10;
  if (range) {
    if (s.int_settings[frame::kCurrentCurve] == 0) {
      t([&] { frame::tell(1568); });
      return;
    }
    show_snap();
    if (index == 0) cs.start_on_other_curve = 1;
    if (index == 10) cs.end_on_other_curve = 1;
    if (index == 6) cs.start_on_other_curve = 0;
    if (index == 7) cs.end_on_other_curve = 0;
    t([&] {
      const bool starts = index == 6 || index == 10;
      colour(starts ? 7 : 6, 0);
      colour(starts ? 0 : 10, 0);
      colour(index, 4);
    });
    // Existing points belong to the old range, so the user is asked whether to drop them. Yes
    // empties the list, the grid and the counts; No keeps them, and the pick is armed in either
    // case.
    if (cs.correction_points_created == 1) {
      int answer = platform::kNo;
      t([&] { answer = frame::tell(1569, platform::kYesNo); });
      if (answer == platform::kYes) {
        cs.fitted_polyline_count = 0;
        s.int_settings[frame::kRegisteredCurveCount] = 0;
        view::state().taken_point_count = 0;
        cs.correction_point_count = 0;
        cs.correction_points_created = 0;
        // The grid follows the count.
        t([&] { empty_point_grid(); });
        t([&] { set_compute_italic(true); });
        t([&] { frame::request_repaint(); });
      }
    }
    // Labels 6 and 0 pick a start and arm 38; labels 7 and 10 pick an end and arm 44.
    arm(index == 7 || index == 10 ? 44 : 38, 1570);
    return;
  }
  if (index == 9 || index == 8) {
    if (s.int_settings[frame::kCurrentCurve] == 0) {
      t([&] { frame::tell(1571); });
      return;
    }
    show_snap();
    s.int_settings[frame::kRegisteredCurveCount] = 0;
    t([&] { set_compute_italic(true); });
    t([&] { frame::request_repaint(); });
    // Tells which end of the stretch to add is picked, 1 for the start and 2 for the end. The
    // codes armed below are the same two as for the range, so this mode marks the pick as one for
    // adding.
    geometry::numerics().point_add_mode = index == 9 ? 1 : 2;
    t([&] {
      colour(index == 9 ? 8 : 9, 0);
      colour(index, 4);
    });
    if (cs.correction_points_created != 1) {
      t([&] { frame::tell(1572); });
      return;
    }
    arm(index == 8 ? 44 : 38, 1573);
  }
}

bool compute_action_unavailable() {
  const auto& buttons = Corr_Curv().Command4;
  const auto it = buttons.find(2);
  // A panel without button 2 counts as available.
  return it != buttons.end() && it->second->font().italic();
}

}  // namespace correction

namespace correction {

namespace {
// Copies the fit settings from one set of controls to the other; a value
// already alike is left alone, so the copies do not echo.
void copy_settings(std::map<int, QLineEdit*>& from12, std::map<int, QLineEdit*>& from13,
                   std::map<int, QCheckBox*>& from_check, std::map<int, QLineEdit*>& to12,
                   std::map<int, QLineEdit*>& to13, std::map<int, QCheckBox*>& to_check) {
  // A control missing on either side is passed over, so the two sets need not be complete.
  for (int i : {2, 3})
    if (from12.count(i) && to12.count(i) && to12[i]->text() != from12[i]->text()) to12[i]->setText(from12[i]->text());
  if (from13.count(1) && to13.count(1) && to13[1]->text() != from13[1]->text()) to13[1]->setText(from13[1]->text());
  for (int i : {2, 3})
    if (from_check.count(i) && to_check.count(i) && to_check[i]->isChecked() != from_check[i]->isChecked())
      to_check[i]->setChecked(from_check[i]->isChecked());
}
}  // namespace

// From the panel to the main window. If the twin's own change then calls fit_settings_from_twin,
// that copy finds equal texts and writes nothing, which ends the exchange.
void fit_settings_to_twin() {
  if (!forms::vorlan_loaded()) return;
  auto& v = forms::Vorlan();
  auto& f = Corr_Curv();
  copy_settings(f.Text12, f.Text13, f.Check1, v.Text12, v.Text13, v.Check1);
}

void fit_settings_from_twin() {
  if (!forms::vorlan_loaded()) return;
  auto& v = forms::Vorlan();
  auto& f = Corr_Curv();
  copy_settings(v.Text12, v.Text13, v.Check1, f.Text12, f.Text13, f.Check1);
}

// Gives the main window's option panel its way into this code. The functions capture nothing and
// look up the state at each call, so they stay usable however long they are kept.
void install_option_panel_calls() {
  forms::OptionPanelCalls& calls = forms::option_panel_calls();
  // These numbers are the option panel's own and differ from the actions of
  // corrcurvCommand4_Click: 4 creates points here, while action 4 there picks stored points.
  calls.command = [](int index) {
    if (index == 4) crear_puntos();
    if (index == 3) calcular_resto();
    if (index == 2) {
      int result = 1;
      curvas_corregidas(result);
      // The same rule as in action 2: the curve is marked for drawing only when the result is
      // still 1 after the fit.
      if (result == 1) frame::state().int_settings[frame::kDrawPendingCurve] = 1;
      frame::request_repaint();
    }
  };
  calls.set_scale = [](double scale) {
    // Both axes take the same scale. The command code is set before tratamiento, which is called
    // without arguments.
    view::state().view_scale_x = view::state().view_scale_y = scale;
    frame::command_state().current_command = cmd::kRedraw;
    commands::tratamiento();
  };
  calls.scale_in_force = [] { return view::state().view_scale_x; };
  calls.fit_scale = [] { view::encuadrar(); };
  calls.spacing_by_count = [](bool by_count) {
    MenuState& m = menu_state();
    m.points_by_count = by_count ? 1 : 0;
    m.point_spacing_mode[0] = by_count ? 0 : 1;
  };
  calls.fit_settings_changed = fit_settings_from_twin;
}

}  // namespace correction
