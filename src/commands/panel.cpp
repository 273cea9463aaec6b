#include "commands/panel.h"

#include "commands/execution.h"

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

}  // namespace commands
