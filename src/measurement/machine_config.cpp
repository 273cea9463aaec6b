#include "measurement/machine_config.h"

#include "forms/forms.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace measurement {

MachineState& machine() {
  static MachineState m;
  return m;
}

void lee_datos_maquina() {
  rt::Trap t("lee_datos_maquina ");
  MachineState& m = machine();
  const rt::Bytes path = kMachineConfigPath;
  t([&] { rt::files().close(kMachineFile); });
  int missing = 0;
  t.probe(missing, {53});
  t([&] { rt::files().open_input(kMachineFile, path); });
  if (missing == -1) {
    t([&] {
      platform::msgbox(frame::text(1339, 1340), platform::kOkOnly,
                       rt::from_qstring(forms::Vorlan().windowTitle()));
    });
    t([&] { rt::files().close(kMachineFile); });
    m.machine_index = 0;
    frame::state().no_machine = 1;
    m.comm_menu_choice = 1;
    m.serial_settings = {0, 1, 9600, 1, 8, 1, 3, 0, 0, 0, 0};
    return;
  }
  auto read_whole = [&](int& target) {
    t([&] { target = rt::round_half_even(rt::read_number(rt::files().line_input(kMachineFile))); });
  };
  read_whole(m.machine_index);
  read_whole(m.comm_menu_choice);
  for (int i = 1; i <= 10; ++i) read_whole(m.serial_settings[size_t(i)]);
  t([&] { rt::files().close(kMachineFile); });
}

}  // namespace measurement
