/*
 * Tells whether an armed command holds the command panel, and lets a side panel arm a step of its
 * own there. Both functions share the command state: arm_side_step sets the code and the active
 * flag that panel_busy later reads.
 */
#include "commands/panel.h"

#include "commands/execution.h"

#include "forms/forms.h"
#include "frame/command_codes.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "view/projection.h"
#include "commands/panel_parts.h"
#include "commands/state.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/record.h"
#include "runtime/trap.h"
#include "view/painting.h"
#include "view/state.h"

namespace cmd = frame::cmd;

namespace commands {

bool panel_busy(std::initializer_list<int> also_allowed) {
  const State& c = state();
  if (c.command_panel_active < 1 || c.current_command == cmd::kRangeStart || c.current_command == cmd::kRangeEnd)
    return false;
  for (int code : also_allowed) {
    if (c.current_command == code) return false;
  }
  return true;
}

void arm_side_step(int code, const std::vector<StepButton>& buttons) {
  State& c = state();
  c.current_command = c.pending_command = code;
  forms::Vorlan().masinfo->show();
  forms::Vorlan().masinfo->raise();
  // Hiding comes before the loop, so only the listed buttons reappear; an empty list leaves the
  // panel without any.
  hide_all_buttons();
  for (const StepButton& b : buttons) {
    show_button_caption(b.button, b.caption);
    set_available(b.button, b.available);
  }
  c.command_panel_active = 1;
}

}  // namespace commands
