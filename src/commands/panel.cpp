#include "commands/panel.h"

#include "forms/forms.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "view/projection.h"
#include "commands/state.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/record.h"
#include "runtime/trap.h"
#include "view/painting.h"
#include "view/state.h"

namespace commands {

void menuactivo(int16_t page) {
  rt::Trap t("menuactivo ");
  constexpr int kFile = 5;
  if (page == 18) page = 0;
  forms::VorlanForm& v = forms::Vorlan();
  t([&] { rt::files().close(kFile); });
  t([&] { rt::files().open_random(kFile, rt::Bytes(frame::kDataFolder) + "menuacti.tad", 2); });
  for (int b = 1; b <= 18; ++b) {
    int16_t entry = 0;
    t([&] { entry = rt::unpack<int16_t>(rt::files().get(kFile, page * 18 + b)); });
    if (entry == -1) t([&] { v.uno.at(b)->hide(); });
  }
  t([&] { rt::files().close(kFile); });
}

bool panel_busy(std::initializer_list<int> also_allowed) {
  const State& c = state();
  if (c.command_panel_active < 1 || c.current_command == 38 || c.current_command == 44) return false;
  for (int code : also_allowed) {
    if (c.current_command == code) return false;
  }
  return true;
}

bool is_execution_view_command(int code) {
  return (code >= 217 && code <= 221) || code == 223 || code == 224 || (code >= 235 && code <= 239) ||
         (code >= 241 && code <= 245);
}

// Standard view 1: the plan view, X to the right and Y upwards.
void standard_view_1() {
  rt::Trap t("tratamiento ");
  frame::State& s = frame::state();
  view::State& v = view::state();
  s.standard_view = 1;
  v.view_kind = 1;
  v.view_angle_a = 0;
  v.view_angle_b = s.pi_value * 90 / 180;
  t([&] { view::calcwmat(); });
  t([&] { view::painting(); });
}

void tratamiento() {
  State& c = state();
  if (is_execution_view_command(c.view_command)) {
    const int code = c.view_command;
    c.view_command = 0;
    if (code == 217) standard_view_1();
    return;
  }
  if (c.current_command == 217) {
    standard_view_1();
    c.current_command = 0;
  }
}

// So far the panel serves the hand-over from the second-level bar; which button
// was pressed matters once the panel arms its own commands.
void uno_Click([[maybe_unused]] int index) {
  rt::Trap t("uno_Click ");
  State& c = state();
  forms::VorlanForm& v = forms::Vorlan();
  t([&] { v.textoinf->clear(); });
  c.help_text_shown = 0;
  if (c.long_operation_state == 1) return;
  t([&] {
    v.lastmensaje->hide();
    v.lastmensajeb->hide();
    v.lastmensajec->hide();
  });
  if (c.command_from_bar != 1) return;
  // Arming a command handed over by the second-level bar.
  c.command_from_bar = 0;
  const int cmd = c.current_command;
  if ((cmd == 38 || cmd == 44 || cmd == 50) && frame::state().int_settings[19] == 0) {
    // texts: 4438
    t([&] { platform::msgbox(frame::text(4438), platform::kOkOnly, rt::from_qstring(v.windowTitle())); });
    c.current_command = 0;
    return;
  }
  tratamiento();
}

void uno_MouseDown(int index, int button) {
  State& c = state();
  if (button != 1 || c.long_operation_state == 1 || c.current_command != 0) return;
  frame::State& s = frame::state();
  s.bar_assign_pending = 1;
  s.bar_assign_code = index == 18 ? 30000 : c.menu_page * 18 + index;
}

void uno_MouseMove(int index) {
  rt::Trap t("uno_MouseMove ");
  const int record = state().menu_page * 18 + index;
  if (record <= 0 || !rt::files().is_open(frame::kHoverTableFile)) return;
  t([&] {
    forms::Vorlan().textoinf->setText(rt::to_qstring(frame::hover_text(rt::files().get(frame::kHoverTableFile, record))));
  });
}

void Frame1_MouseMove() {
  forms::Vorlan().textoinf->clear();
  state().help_text_shown = 0;
}

}  // namespace commands
