#pragma once
// The probe head on the machine's serial line: the orientations of the
// toolbar list Combo1 and their offset table, read from one installation
// file; the command that turns the head to a chosen orientation, the
// bounded wait for the machine's reply (CR LF after at least one
// character) and the probe radius that follows from the orientation.
//
// The orientation file holds one row a line: the row's text ("A0 B90"),
// then the five columns of its offset table row, ";"-separated; column 4
// is the stylus diameter.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "frame/working_files.h"
#include "platform/serial.h"
#include "runtime/text.h"

namespace measurement {

inline constexpr frame::DataFile kProbeOrientationsPath{"orientaciones.dat"};
inline constexpr int kMaxOrientations = 100;

struct ProbeState {
  // The chosen row plus 1; 0 before any choice.
  int probe_orientation = 0;
  std::array<std::array<double, 5>, kMaxOrientations + 1> probe_offset_table{};
  // The probe-tip radius handed to the point measurement.
  double probe_radius = 0;
  rt::Bytes serial_buffer;
  // The distance the measuring routines move a point along its direction.
  double measure_offset_distance = 0;
  // The longest wait for the machine's reply.
  int reply_timeout_ms = 10000;
};
ProbeState& probe();

struct Orientations {
  std::vector<rt::Bytes> rows;
  std::vector<std::array<double, 5>> offsets;
  // The 1-based line of the first malformed line, 0 when none.
  int bad_line = 0;
};
Orientations parse_orientations(std::string_view text);

// Reads the orientation file into Combo1 and the offset table; a missing
// file leaves the list empty, a malformed one is reported with its line.
void carga_orientaciones();

// The command for a row's text: text 2295, then both angles ("0.0,90.0").
rt::Bytes probe_command(const rt::Bytes& row_text);
// True when the reply is complete: three characters or more, the last two CR LF.
bool reply_complete(const rt::Bytes& buffer);

struct ProbeOutcome {
  platform::WaitEnd end = platform::WaitEnd::kDone;
  bool sent = false;
  // The reply's line ended in LF alone: refused, the radius kept.
  bool lf_only = false;
  int ms = 0;
};
// The choice of row `row` in Combo1: the notice, the command, the wait and
// the radius. Input left from an earlier command is thrown away before the
// command goes; the list is disabled while the wait runs. A wait that ends
// without the reply (or on a line ended by LF alone) says why and leaves
// the radius as it was.
ProbeOutcome Combo1_Click(int row);

}  // namespace measurement
