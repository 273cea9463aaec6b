#pragma once
// The measuring machine and its serial settings, kept in machine_config.dat:
// twelve whole numbers, one a line (machine, communication item, then the
// ten serial settings); the dialogs maquinas and conexion that choose them,
// the menu "Configuración" that opens them, and the opening of the machine's
// port with the stored settings.

#include <array>
#include <string>
#include <string_view>

#include "frame/working_files.h"

namespace measurement {

struct MachineState {
  // 0 no machine, 1 the serial machine.
  int machine_index = 0;
  int comm_menu_choice = 0;
  // 1 port, 2 baud, 3 parity (1 none, 2 even, 3 odd), 4 data bits, 5 stop
  // bits, 6 flow control (1 none, 2 Xon/Xoff, 3 RTS/CTS); 7 to 10 unused.
  std::array<int, 11> serial_settings{};
  // 1 once the port was opened and the start-up commands sent.
  int serial_port_open = 0;
};

MachineState& machine();

inline constexpr frame::DataFile kMachineConfigPath{"machine_config.dat", 135};
inline constexpr int kMachineFile = kMachineConfigPath.channel;

// The twelve numbers of a machine file's text. Lines end in CR LF, LF or CR;
// each holds a whole number of at most ten characters within an int's
// range, blanks around it allowed.
struct MachineConfigRead {
  std::array<int, 12> values{};
  // The 1-based line of the first missing or malformed line, 0 when none.
  int bad_line = 0;
};
MachineConfigRead parse_machine_config(std::string_view text);

// Reads the file; when it is missing, says so and takes the defaults
// (no machine, port 1 at 9600 baud, no parity, 8 data bits, 1 stop bit, RTS/CTS).
// A file that is short or holds a line that is not a whole number is
// reported once with its line and changes nothing. A dialog's accept reads
// it without the missing-file message: it is about to write the file, and
// the message would say "without a machine" just after one was chosen.
void lee_datos_maquina(bool tell_missing = true);
// Writes the twelve lines (" 3 ", "-1 ").
void graba_datos_maquina();

// The settings text of the stored serial settings ("4800,o,7,2").
std::string machine_settings_text();
// Opens the machine's port with the stored settings and sends the start-up
// commands, once a run; a port that cannot be opened is reported.
void abre_puerto_maquina();
// After a dialog stored new choices: with a machine configured, its port is
// opened again with the stored settings and gets the start-up commands.
void reopen_machine_port();

// The menu "Configuración" and the dialogs' handlers.
void configuracion_med_Click();
void config_med_Click(int index);
void config_com_Click(int index);
void maquinas_Command1_Click(int index);
void conexion_Command1_Click(int index);
void conexion_Label1_Click(int index);

}  // namespace measurement
