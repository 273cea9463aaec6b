#include "cad_io/save_dialog.h"

#include "commands/state.h"
#include "forms/forms.h"
#include "frame/command_codes.h"
#include "frame/save_as.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "runtime/trap.h"

namespace cmd = frame::cmd;

namespace cad_io {

namespace {
// The name the dialog offers first: the one of its previous use.
rt::Bytes& previous_name() {
  static rt::Bytes name;
  return name;
}
}  // namespace

// texts: 1557-1564
void guarda_file(rt::Bytes& path, int& result) {
  rt::Trap t("guarda_file ");
  result = 0;
  frame::SaveAs ask;
  ask.folder = frame::state().last_dialog_folder;
  ask.title = frame::text(1557);
  ask.filter = frame::text(1558);
  if (commands::state().pending_command == cmd::kSelectionAsIges) ask.filter = frame::text(1559);
  if (commands::state().pending_command == cmd::kSelectionAsMetrologProgram) ask.filter = frame::text(1560);
  ask.name = previous_name();
  ask.read_only_message = frame::text(1561, 1562);
  ask.overwrite_prompt = frame::text(1563);
  ask.overwrite_title = frame::text(1564);
  rt::Bytes chosen;
  t([&] { chosen = frame::save_as(ask); });
  previous_name() = ask.name;
  // Cancelled, or no name at all: the caller gets cancel, never success.
  if (chosen.empty()) {
    result = -1;
    return;
  }
  path = chosen;
}

}  // namespace cad_io
