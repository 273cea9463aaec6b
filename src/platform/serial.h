#pragma once
// The serial line to the measuring machine: the members of the program's
// communications control (port number, settings text "9600,n,8,1", DTR,
// open, output, input) over QSerialPort, and the one bounded wait for a
// reply that the probe commands use.
//
// Port n is a host device: $KTR_COMn when set (tests point it at a socat
// pseudo-terminal), else the setting "serial"/"COMn" of the settings store,
// else /dev/ttyS(n-1). The wait runs the event loop, so the window keeps
// painting; it ends on the reply, on its time limit, on Esc or at once when
// the peer hangs up.
//
//   platform::SerialLink& com = platform::MSComm1();
//   com.CommPort = 1; com.Settings = "9600,n,8,1"; com.DTREnable = true;
//   com.set_PortOpen(true);
//   com.Output(" INITCM\r");

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "runtime/text.h"

namespace platform {

struct SerialSettings {
  int baud = 9600;
  char parity = 'n';  // n none, e even, o odd, m mark, s space
  int data_bits = 8;
  int stop_bits = 1;
};
// Reads "baud,parity,data,stop"; nothing when a field is malformed.
std::optional<SerialSettings> parse_serial_settings(const std::string& text);

// The host device of port n.
std::string serial_device(int port);

enum class WaitEnd { kDone, kTimedOut, kCancelled, kHungUp };

class SerialLink {
 public:
  SerialLink();
  ~SerialLink();
  SerialLink(const SerialLink&) = delete;
  SerialLink& operator=(const SerialLink&) = delete;

  int CommPort = 1;
  rt::Bytes Settings = "9600,n,8,1";
  bool DTREnable = false;
  // 0 none, 1 Xon/Xoff, 2 RTS/CTS.
  int Handshaking = 0;

  // Opening applies CommPort, Settings, DTREnable and Handshaking; a device
  // that cannot be opened, or a malformed settings text, raises 57 (with the
  // device in the detail). Closing a closed port does nothing.
  void set_PortOpen(bool open);
  bool PortOpen() const;
  // Sends the text unchanged; raises 57 when the port is closed or the write fails.
  void Output(const rt::Bytes& text);
  // Everything received since the previous read (possibly empty).
  rt::Bytes Input();
  // Throws away everything received and not yet read, the system's buffer
  // included: a reply that came after its wait ended must not answer the
  // next command.
  void discard_input();

  // Appends what arrives to `buffer` until `done(buffer)` holds, `timeout_ms`
  // passes, the user presses Esc or the line hangs up; nothing received is
  // dropped. Returns at once with kDone when `done` holds already.
  WaitEnd wait_for(rt::Bytes& buffer, const std::function<bool(const rt::Bytes&)>& done, int timeout_ms);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The control of the main window, one per run.
SerialLink& MSComm1();

}  // namespace platform
