// The exit items of the main window: refused while a command is under way,
// then asked once; the window's own closing and clean-up are the form's
// (forms/main_window_events.cpp).
#include "app/main_window.h"

#include "forms/forms.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "commands/panel.h"
#include "platform/dialogs.h"
#include "runtime/trap.h"

namespace app {

using namespace frame;
using forms::VorlanForm;

void exit_item(VorlanForm& v, const char* name) {
  State& s = state();
  rt::Trap t(name);
  // texts: 2417 2582
  const Bytes busy = text(2417);
  if (commands::panel_busy()) {
    t([&] { frame::show_message(busy); });
    return;
  }
  int answer = platform::kNo;
  t([&] {
    answer = frame::show_message(text(2582), int(platform::kYesNo) | int(platform::kQuestion));
  });
  if (answer != platform::kYes) return;
  s.closing_flag = 1;
  v.Timer2->stop();
  v.Form_Unload();
  v.close();
}

}  // namespace app
