/*
 * Keeps the machine choice and serial settings in one shared state, moves them between that state,
 * their file and two dialogs, and opens the port with them. A menu click shows a dialog and marks
 * the panel as busy; accepting it rereads the file, overlays the new choice, writes the file back
 * and reopens the port. That order matters, because the reread would otherwise wipe out the choice
 * just made. The open flag in the state is what stops the start-up commands from being sent twice.
 */
#include "measurement/machine_config.h"

#include "forms/forms.h"
#include "forms/machine_forms.h"
#include "frame/command_codes.h"
#include "frame/command_state.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "measurement/probe_link.h"
#include "measurement/save_loop.h"
#include "platform/dialogs.h"
#include "platform/serial.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace cmd = frame::cmd;

namespace measurement {

MachineState& machine() {
  static MachineState m;
  return m;
}

namespace {

// The value of each option button of conexion: its setting and value.
struct OptionValue {
  int button, setting, value;
};
// Each entry is button index, setting index, value: {3, 2, 19200} means that button 3 puts 19200
// into serial setting 2. The same table fills the dialog and reads it back, so a new button needs
// just one entry here.
constexpr OptionValue kOptions[] = {
    {0, 1, 1},      {1, 1, 2},     {2, 1, 3},     {18, 1, 4},    {3, 2, 19200}, {4, 2, 9600},
    {5, 2, 4800},   {19, 2, 1200}, {6, 3, 1},     {7, 3, 2},     {8, 3, 3},     {9, 4, 7},
    {10, 4, 8},     {12, 5, 1},    {13, 5, 2},    {15, 6, 1},    {16, 6, 2},    {17, 6, 3},
};

// A command armed on the panel keeps the configuration closed, unless it
// is one of the two that allow it.
bool refused_by_panel() {
  // texts: 2417
  const frame::CommandState& c = frame::command_state();
  if (c.command_panel_active >= 1 && c.current_command != cmd::kRangeStart && c.current_command != cmd::kRangeEnd) {
    frame::tell(2417);
    return true;
  }
  return false;
}

}  // namespace

void lee_datos_maquina(bool tell_missing) {
  rt::Trap t("lee_datos_maquina ");
  MachineState& m = machine();
  const rt::Bytes path = kMachineConfigPath;
  t([&] { rt::files().close(kMachineFile); });
  int missing = 0;
  // The open that follows serves only to learn whether the file exists; the channel is closed
  // again and the content is read in one piece by path.
  t.probe(missing, {53});
  t([&] { rt::files().open_input(kMachineFile, path); });
  if (missing == -1) {
    // texts: 1339-1340
    if (tell_missing) t([&] { frame::show_message(frame::text(1339, 1340)); });
    t([&] { rt::files().close(kMachineFile); });
    m.machine_index = 0;
    frame::state().no_machine = 1;
    m.comm_menu_choice = 1;
    // Entry 0 is a placeholder, as the settings count from 1: port 1, 9600 baud, parity 1, 8 data
    // bits, 1 stop bit, flow control 3.
    m.serial_settings = {0, 1, 9600, 1, 8, 1, 3, 0, 0, 0, 0};
    return;
  }
  // All twelve numbers first: a short or damaged file changes nothing.
  t([&] { rt::files().close(kMachineFile); });
  MachineConfigRead r;
  // Stays at -1 when reading or parsing throws inside the trap, which tells that case apart from 0
  // (good) and from a bad line's number.
  r.bad_line = -1;
  t([&] { r = parse_machine_config(read_whole_file(path)); });
  if (r.bad_line < 0) return;
  if (r.bad_line > 0) {
    // texts: 6909 6910
    t([&] { frame::show_message(frame::text(6909) + path + frame::text(6910) + std::to_string(r.bad_line)); });
    return;
  }
  m.machine_index = r.values[0];
  m.comm_menu_choice = r.values[1];
  // Settings 1 to 10 come from values 2 to 11, after the machine and the communication item.
  for (int i = 1; i <= 10; ++i) m.serial_settings[size_t(i)] = r.values[size_t(i) + 1];
}

// Builds the whole text in memory and replaces the file in one call, in the line order the reader
// expects. A number of zero or more gets a leading blank in place of the sign.
void graba_datos_maquina() {
  rt::Trap t("graba_datos_maquina ");
  const MachineState& m = machine();
  rt::Bytes all;
  auto line = [&](int v) { all += (v >= 0 ? " " : "") + std::to_string(v) + " \r\n"; };
  line(m.machine_index);
  line(m.comm_menu_choice);
  for (int i = 1; i <= 10; ++i) line(m.serial_settings[size_t(i)]);
  t([&] { rt::files().close(kMachineFile); });
  t([&] { rt::replace_file(kMachineConfigPath, all); });
}

// Parity 2 gives "e", 3 gives "o" and any other value "n"; the defaults give "9600,n,8,1".
std::string machine_settings_text() {
  const auto& s = machine().serial_settings;
  const char parity = s[3] == 2 ? 'e' : s[3] == 3 ? 'o' : 'n';
  return std::to_string(s[2]) + "," + parity + "," + std::to_string(s[4]) + "," + std::to_string(s[5]);
}

void abre_puerto_maquina() {
  rt::Trap t(frame::state().app_mode == 16 ? "menus_16 " : "menus_22 ");
  MachineState& m = machine();
  if (m.serial_port_open == 1) return;
  platform::SerialLink& com = platform::MSComm1();
  const auto& s = m.serial_settings;
  com.CommPort = s[1] >= 1 ? s[1] : 1;
  com.Settings = machine_settings_text();
  // The stored flow control counts from 1 and the port's from 0: 2 becomes 1 (Xon/Xoff), 3 becomes
  // 2 (RTS/CTS), anything else 0.
  com.Handshaking = s[6] == 2 ? 1 : s[6] == 3 ? 2 : 0;
  com.DTREnable = true;
  try {
    com.set_PortOpen(true);
  } catch (const rt::Error&) {
  }
  // The error of the attempt is swallowed above, so the port's own state decides whether it
  // opened.
  if (!com.PortOpen()) {
    // A port that does not open gets nothing and one message naming it.
    // texts: 826
    t([&] { frame::show_message(frame::text(826) + std::to_string(com.CommPort) + " (" + platform::serial_device(com.CommPort) + ")"); });
    return;
  }
  // The first command that fails ends the function with the flag still 0, so a later call goes
  // through the whole list again.
  for (const char* c : {" INITCM", " ENABLE FLY", " SHOW HAVE_PH9", " SHOW AUTZER", " SHOW MOVPAR"})
    if (!t([&] { com.Output(rt::Bytes(c) + "\r"); })) return;
  m.serial_port_open = 1;
}

// Clears the flag before opening, since the opening returns at once while it is 1. Without a
// machine the port is left as it is.
void reopen_machine_port() {
  if (machine().machine_index < 1) return;
  platform::SerialLink& com = platform::MSComm1();
  if (com.PortOpen()) com.set_PortOpen(false);
  machine().serial_port_open = 0;
  abre_puerto_maquina();
}

// Only shows the refusal; its result is dropped, so the items' handler asks again.
void configuracion_med_Click() {
  rt::Trap t("configuracion_med_Click");
  t([&] { refused_by_panel(); });
}

void config_med_Click(int index) {
  rt::Trap t("config_med_Click");
  bool refused = false;
  t([&] { refused = refused_by_panel(); });
  if (refused) return;
  if (index == 0) {
    forms::MaquinasForm& f = forms::maquinas();
    t([&] {
      f.show();
      f.raise();
    });
    frame::command_state().command_panel_active = 1;
    t([&] {
      // The row order is the stored value: row 0 means no machine, row 1 the serial one. Starting
      // without a selection lets the accept handler tell that nothing was picked.
      f.List1->clear();
      // texts: 2342
      f.List1->addItem(rt::to_qstring(frame::text(2342)));
      f.List1->addItem(QStringLiteral("DEA"));
      f.List1->setCurrentRow(-1);
      f.List1->clearSelection();
    });
  } else if (index == 2) {
    // Read first so that the buttons show what is stored; a value that no table entry holds checks
    // no button.
    lee_datos_maquina();
    forms::ConexionForm& f = forms::conexion();
    t([&] {
      for (int n : {11, 14}) {
        f.Label1.at(n)->hide();
        f.Option1.at(n)->hide();
      }
      for (int setting = 1; setting <= 6; ++setting)
        for (const OptionValue& o : kOptions)
          if (o.setting == setting && machine().serial_settings[size_t(setting)] == o.value)
            f.Option1.at(o.button)->setChecked(true);
      f.show();
      f.raise();
    });
    frame::command_state().command_panel_active = 1;
  }
}

void config_com_Click(int index) {
  if (index == 0) machine().comm_menu_choice = 1;
  if (index == 1) machine().comm_menu_choice = 2;
}

void maquinas_Command1_Click(int index) {
  rt::Trap t("maquinas_click ");
  forms::MaquinasForm& f = forms::maquinas();
  if (index == 0) {
    const QList<QListWidgetItem*> chosen = f.List1->selectedItems();
    if (chosen.isEmpty()) {
      // No row: nothing is stored and the dialog stays for a choice.
      // texts: 6971
      t([&] { frame::tell(6971); });
      return;
    }
    // Brings in the serial settings from the file, so that writing it back changes the machine
    // alone. A missing file resets the machine to 0, hence the choice is stored after this call.
    lee_datos_maquina(false);
    machine().machine_index = f.List1->row(chosen.front());
    frame::state().no_machine = machine().machine_index == 0 ? 1 : 0;
    graba_datos_maquina();
    reopen_machine_port();
  }
  frame::command_state().command_panel_active = 0;
  t([&] { f.hide(); });
}

void conexion_Command1_Click(int index) {
  rt::Trap t("Command1_Click");
  frame::command_state().command_panel_active = 0;
  forms::ConexionForm& f = forms::conexion();
  if (index == 0) {
    // Settings without a button, 7 to 10, and the machine pass through from the file unchanged.
    lee_datos_maquina(false);
    for (const OptionValue& o : kOptions)
      if (f.Option1.at(o.button)->isChecked()) machine().serial_settings[size_t(o.setting)] = o.value;
    graba_datos_maquina();
    reopen_machine_port();
  }
  t([&] { f.hide(); });
}

void conexion_Label1_Click(int index) {
  rt::Trap t("Label1_Click");
  t([&] { forms::conexion().Option1.at(index)->setChecked(true); });
}

}  // namespace measurement
