// Closing the main window: the close request, the exit items and the
// clean-up of the run.
#include <QCloseEvent>
#include <QCoreApplication>

#include "frame/errors.h"
#include "forms/forms.h"
#include "app/office.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "commands/panel.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace forms {

using namespace frame;
using namespace app;

void VorlanForm::Form_QueryUnload(bool& cancel) {
  State& s = state();
  cancel = false;
  if (s.closing_flag == 1) {
    s.closing_flag = 0;
    return;
  }
  rt::Trap t("Form_QueryUnload ");
  int answer = platform::kYes;
  // texts: 2703
  t([&] {
    answer = platform::msgbox(text(2703), int(platform::kYesNo) | int(platform::kQuestion),
                              rt::from_qstring(windowTitle()));
  });
  if (answer == platform::kNo) cancel = true;
}

void VorlanForm::closeEvent(QCloseEvent* event) {
  if (!unloaded_) {
    bool cancel = false;
    Form_QueryUnload(cancel);
    if (cancel) {
      event->ignore();
      return;
    }
  }
  Form_Unload();
  event->accept();
}

void VorlanForm::Form_Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  State& s = state();
  rt::Trap t("Form_Unload ");
  int quiet = 1;
  t.probe(quiet, {rt::kSubscriptOutOfRange});
  t([&] { platform::QtDialogs::set_owner(nullptr); });  // 1: no more menu messages
  t([&] { unload_other_forms(); });                     // 2
  // 3: a minimised window, or one that closes before its placement was
  // restored, leaves the user's stored placement as it was.
  if (!isMinimized() && placement_restored_) save_placement(t);
  t([&] { rt::files().close_all(); });                  // 4
  open_message_table(t, s.language);                    // 5
  close_spreadsheet_at_exit();                          // 6
  t([&] { Timer2->stop(); });                           // 7
  if (s.app_mode != 143) delete_working_files();        // 8
  // 9: the end of the program follows when the event loop runs.
  QCoreApplication::quit();
}

void VorlanForm::exit_item(const char* name) {
  State& s = state();
  rt::Trap t(name);
  // texts: 2417 2582
  const Bytes busy = text(2417);
  if (commands::panel_busy()) {
    t([&] { platform::msgbox(busy, platform::kOkOnly, rt::from_qstring(windowTitle())); });
    return;
  }
  int answer = platform::kNo;
  t([&] {
    answer = platform::msgbox(text(2582), int(platform::kYesNo) | int(platform::kQuestion),
                              rt::from_qstring(windowTitle()));
  });
  if (answer != platform::kYes) return;
  s.closing_flag = 1;
  Timer2->stop();
  Form_Unload();
  close();
}

void VorlanForm::fin_de_programa_Click() { exit_item("fin_de_programa_Click "); }
void VorlanForm::Fin_de_sesion_Click() { exit_item("Fin_de_sesi\xf3n_Click "); }
void VorlanForm::Finalizar_Click() { exit_item("Finalizar_Click "); }

}  // namespace forms
