// The click handler of the command panel and the other events of its
// buttons. uno_Click runs its tests in a fixed order: guards, the second
// step of a two-step question, the confirmation stages, the main menu, and
// the arming step. The stages live in panel_stages.cpp and output.cpp, the
// pages in panel_pages.cpp, the arming in panel_arming.cpp.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>

#include "forms/forms.h"
#include "forms/puntosurf.h"
#include "forms/side_forms.h"
#include "frame/command_codes.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "commands/creation_options.h"
#include "commands/options.h"
#include "commands/panel.h"
#include "commands/panel_parts.h"
#include "commands/panel_process.h"
#include "commands/state.h"
#include "machining/postprocessor.h"
#include "platform/dialogs.h"
#include "platform/palette.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace cmd = frame::cmd;

namespace commands {

namespace {

void set_label_look(QLabel* label, bool chosen) {
  QFont f = label->font();
  f.setBold(chosen);
  f.setItalic(!chosen);
  f.setPointSizeF(chosen ? 8.25 : 7.0);
  label->setFont(f);
}

void hide_option_labels() {
  for (int i = 4; i <= 7; ++i) forms::Vorlan().Labels.at(i)->hide();
}

}  // namespace

void show_output_options() {
  const frame::State& s = frame::state();
  auto& l = forms::Vorlan().Labels;
  set_label_look(l.at(4), s.auto_file_name != 2);
  set_label_look(l.at(5), s.auto_file_name == 2);
  set_label_look(l.at(6), s.element_order_mode != 2);
  set_label_look(l.at(7), s.element_order_mode == 2);
  for (int i = 4; i <= 7; ++i) l.at(i)->show();
}

void leave_second_question() {
  State& c = state();
  if (c.second_confirm_armed == 0) return;
  c.second_confirm_armed = 0;
  hide_option_labels();
}

Flow return_to_page(int16_t& index, int page) {
  state().menu_page = 0;
  index = int16_t(page);
  return Flow::ToPage;
}

Flow end_stage(rt::Trap& t, int16_t& index, int page, bool unmark) {
  State& c = state();
  c.current_command = 0;
  t([&] { frame::request_repaint(); });
  c.pending_command = c.saved_command = 0;
  if (unmark) c.uno_button_colours[13] = c.uno_button_colours[14] = 0;
  return return_to_page(index, page);
}

Flow second_step(int16_t& index) {
  rt::Trap t("uno_Click ");
  State& c = state();
  if (c.second_confirm_armed != 1) return Flow::NotTaken;
  if (index != 14 && index != 16) {
    // Any other way out of the question ends it, so that a later button 16
    // cannot run the post-processor in place of a perform.
    t([&] { leave_second_question(); });
    return Flow::NotTaken;
  }
  c.second_confirm_armed = 0;
  const int code = c.current_command;
  if (code == cmd::kRenameProcess || code == cmd::kRunProcess) return process_second_step(index);
  if (!file_page_code(code)) return Flow::NotTaken;
  t([&] { hide_option_labels(); });
  if (index == 14) return Flow::NotTaken;
  t([&] { machining::pospro(); });
  return end_stage(t, index, 1, false);
}

void uno_Click(int16_t& index) {
  rt::Trap t("uno_Click ");
  State& c = state();
  forms::VorlanForm& v = forms::Vorlan();
  t([] { clear_help_line(); });
  if (c.long_operation_state == 1) return;
  if (index == 18 && (c.current_command == cmd::kStartTangent || c.current_command == cmd::kEndTangent)) {
    t([&] { redibutang(); });
    return;
  }
  if (index >= 1 && index <= 18 && unavailable(index)) return;
  t([&] {
    v.lastmensaje->hide();
    v.lastmensajeb->hide();
    v.lastmensajec->hide();
  });
  bool arm = c.arm_from_dos_bar == 1;
  if (!arm) {
    if (c.pending_command != cmd::kSmoothingWait && c.pending_command != cmd::kSmoothingPickCurve && index == 18)
      c.current_command = c.previous_command = c.pending_command = c.saved_command = 0;
    if (c.view_command != 0) return;
    c.previous_command = c.current_command;
    frame::state().int_settings[frame::kHighlightedPathElement] = 0;
    Flow flow = second_step(index);
    if (flow == Flow::NotTaken) flow = confirmation_stages(index);
    if (flow == Flow::End) return;
    arm = main_menu(index);
  }
  if (!arm) return;
  t([&] { sacar(index); });
  const int code = c.current_command;
  if (code == cmd::kSurfacePoints || code == cmd::kSurfacePointsByHand) {
    t([&] {
      forms::PuntosurfForm& p = forms::Puntosurf();
      forms::show_owned(&p);
      p.Combo1->setCurrentIndex(0);
      p.setVisible(true);
      for (QWidget* f : {static_cast<QWidget*>(&forms::Sin_Maquina()), static_cast<QWidget*>(&forms::resultados())}) {
        forms::show_owned(f);
        f->setVisible(true);
      }
    });
    // The panel takes its words from the second caption pass.
    if (second_caption_pass()) t([&] { second_caption_pass()(); });
  }
  if (code == cmd::kPointsOnCurve) c.edge_point_count_saved = c.edge_point_count;
}

namespace {
// A left press on a panel button that may become a drag to the bar: 1 held,
// 2 dragging, 0 released; the press point in screen pixels.
struct BarPress {
  int held = 0;
  int x = 0, y = 0;
};
BarPress& bar_press() {
  static BarPress p;
  return p;
}
}  // namespace

void uno_MouseDown(int index, int button, int x, int y) {
  State& c = state();
  if (button != 1 || c.long_operation_state == 1 || c.current_command != 0) return;
  frame::State& s = frame::state();
  // A plain click must not leave an assignment waiting for the next bar
  // button the pointer happens to cross: the press only readies it.
  s.bar_assign_pending = 0;
  // A general-page button opens a page and the paging buttons page: neither
  // arms a command, so neither can be given to a bar button.
  if ((c.menu_page == 0 && index != 18) || index == 6 || index == 12) return;
  bar_press() = {1, x, y};
  s.bar_assign_code = index == 18 ? 30000 : c.menu_page * 18 + index;
}

void uno_MouseDrag(int, int x, int y) {
  frame::State& s = frame::state();
  BarPress& p = bar_press();
  if (p.held == 0 || state().long_operation_state == 1) return;
  // The drag starts once (held 2); crossing a bar button or the drawing
  // surface then ends the waiting assignment for the rest of the drag.
  if (p.held == 1 && std::abs(x - p.x) + std::abs(y - p.y) >= QApplication::startDragDistance()) {
    p.held = 2;
    s.bar_assign_pending = 1;
  }
  if (s.bar_assign_pending != 1) return;
  // The pressed button keeps the pointer while it is held, so the bar button
  // under it is looked up here.
  const QWidget* under = QApplication::widgetAt(x, y);
  forms::VorlanForm& v = forms::Vorlan();
  for (const auto& [k, button] : v.dos) {
    if (k >= 1 && k <= 48 && button == under) {
      v.dos_MouseMove(k);
      break;
    }
  }
}

void uno_MouseUp(int) {
  bar_press().held = 0;
  frame::state().bar_assign_pending = 0;
}

void uno_MouseMove(int index) {
  rt::Trap t("uno_MouseMove ");
  State& c = state();
  if (c.long_operation_state == 1) return;
  forms::VorlanForm& v = forms::Vorlan();
  t([&] { uno(index)->setFocus(); });
  const int item = c.menu_page * 18 + index;
  t([&] { v.pictureinfb->clear(); });
  if (c.pending_command != 0) return;
  if (item > 0 && rt::files().is_open(frame::kHoverTableFile)) {
    t([&] { show_help_line(frame::hover_text(rt::files().get(frame::kHoverTableFile, item))); });
  }
  t([&] {
    const int last = c.last_hovered_button;
    if (last >= 0 && last <= 18) set_face(last, c.uno_button_colours[size_t(last)]);
    const int own = c.uno_button_colours[size_t(index)];
    set_face(index, own == 0 ? 4 : own);
  });
  c.last_hovered_button = index;
}

void show_help_line(const rt::Bytes& text) {
  forms::Vorlan().textoinf->setText(rt::to_qstring(text));
  state().help_text_shown = 1;
}

void clear_help_line() {
  if (forms::vorlan_loaded()) forms::Vorlan().textoinf->clear();
  state().help_text_shown = 0;
}

void uno_LostFocus(int) { clear_help_line(); }

void uno_KeyDown(int, int key_code) {
  rt::Trap t("uno_KeyDown");
  State& c = state();
  if (key_code != 27 || c.long_operation_state != 1) return;
  auto& s = frame::state();
  // texts: 3544 3545
  s.message_text = frame::text(3544);
  int answer = platform::kYes;
  t([&] { answer = platform::msgbox(s.message_text, platform::kYesNo, frame::text(3545)); });
  if (answer != platform::kYes) c.long_operation_state = -1;
}

void Frame1_MouseMove() { clear_help_line(); }

void Label_Click(int label) {
  frame::State& s = frame::state();
  auto& l = forms::Vorlan().Labels;
  if (label == 4 || label == 5) {
    s.auto_file_name = label == 4 ? 1 : 2;
    set_label_look(l.at(label), true);
    set_label_look(l.at(label == 4 ? 5 : 4), false);
  } else if (label == 6 || label == 7) {
    s.element_order_mode = label == 6 ? 1 : 2;
    set_label_look(l.at(label), true);
    set_label_look(l.at(label == 6 ? 7 : 6), false);
  }
}

}  // namespace commands
