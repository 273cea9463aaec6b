/*
 * Asks for the name of a file to save to, round after round, until a name can be used or the user
 * cancels. Each chosen name is tested by opening it for reading: a file that is not found ends the
 * loop at once, a read-only one is refused with a message, and any other needs a Yes. The outcome
 * is in result, 0 or -1; after -1, path can still hold a name refused in an earlier round.
 */
#include "app/save_dialog.h"

#include <filesystem>

#include "forms/forms.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "commands/state.h"
#include "platform/dialogs.h"
#include "platform/drive.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace app {

using namespace frame;
using namespace forms;

namespace {
constexpr int kProbeFile = 35;

bool read_only(const Bytes& path) {
  std::error_code ec;
  const auto host = platform::map_path(path);
  if (!std::filesystem::exists(host, ec)) return false;
  const auto perms = std::filesystem::status(host, ec).permissions();
  // When status fails, the permissions are perms::unknown, which has every bit set, so the file
  // counts as writable.
  return (perms & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
}

// The name the dialog offers first: the one of its previous use.
Bytes& previous_name() {
  static Bytes name;
  return name;
}
}  // namespace

void guarda_file(Bytes& path, int& result) {
  rt::Trap t("guarda_file ");
  State& s = state();
  result = 0;
  for (;;) {
    int cancelled = 1;
    t.probe(cancelled, {rt::kCancelled});
    Bytes chosen;
    t([&] {
      platform::FileDialog box;
      box.save = true;
      box.initial_folder = s.last_dialog_folder;
      box.title = text(1557);
      box.cancel_error = true;
      box.filter = text(1558);
      if (commands::state().pending_command == -143) box.filter = text(1559);
      if (commands::state().pending_command == -146) box.filter = text(1560);
      box.file_name = previous_name();
      chosen = platform::dialogs().file(box);
    });
    // Cancelled, or no name at all: the caller gets cancel, never success.
    // The probe is closed already; files others hold stay open.
    if (cancelled == -1 || chosen.empty()) {
      result = -1;
      return;
    }
    // Kept before the tests, so a refused name is offered again in the next round.
    previous_name() = chosen;
    path = chosen;
    int missing = 1;
    t.probe(missing, {rt::kFileNotFound});
    t([&] { rt::files().close(kProbeFile); });
    t([&] { rt::files().open_input(kProbeFile, chosen); });
    t([&] { rt::files().close(kProbeFile); });
    if (missing == -1) return;  // a new file
    if (read_only(chosen)) {
      // texts: 1561-1562
      t([&] {
        s.message_text = std::to_string(
            platform::msgbox(text(1561, 1562), platform::kOkOnly, main_window_caption()));
      });
      continue;
    }
    // Starts as No: if the question fails inside the trap, the loop asks for a name again instead
    // of letting the file be overwritten.
    int answer = platform::kNo;
    t([&] {
      s.message_text = text(1564) + chosen;
      answer = platform::msgbox(text(1563), int(platform::kYesNo) | int(platform::kQuestion), s.message_text);
    });
    if (answer == platform::kYes) return;
  }
}

}  // namespace app
