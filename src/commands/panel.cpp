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

}  // namespace commands
