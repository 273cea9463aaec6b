#pragma once
// The measuring machine and its serial settings, kept in machine_config.dat:
// twelve whole numbers, one a line.

#include <array>

#include "frame/working_files.h"

namespace measurement {

struct MachineState {
  // 0 no machine, 1 the serial machine; -1 when accepted with no row chosen.
  int machine_index = 0;
  int comm_menu_choice = 0;
  // 1 port, 2 baud, 3 parity, 4 data bits, 5 stop bits, 6 flow control.
  std::array<int, 11> serial_settings{};
};

MachineState& machine();

inline constexpr frame::DataFile kMachineConfigPath{"machine_config.dat", 135};
inline constexpr int kMachineFile = kMachineConfigPath.channel;

// Reads the file; when it is missing, says so and takes the defaults
// (no machine, port 1 at 9600 baud, no parity, 8 data bits, 1 stop bit, RTS/CTS).
void lee_datos_maquina();

}  // namespace measurement
