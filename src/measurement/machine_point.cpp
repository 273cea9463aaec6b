/*
 * Fetches one probed point over the serial port and sorts every outcome into an end code. The
 * request goes out only after old input and the shared buffer are emptied; the wait then fills
 * that buffer until a line end shows up, and the line is cut off and parsed. Failures come back in
 * the result, with the reply text where there is one.
 */
#include "measurement/machine_point.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "frame/numbered_settings.h"
#include "frame/state.h"
#include "measurement/machine_config.h"
#include "platform/serial.h"
#include "runtime/errors.h"

namespace measurement {

MachinePointState& machine_point() {
  static MachinePointState s;
  return s;
}

// A time-out in the state wins over the setting, which is in seconds: 5 gives 5000 ms, and 0 or
// less gives 30000 ms.
int point_timeout_ms() {
  if (machine_point().timeout_ms > 0) return machine_point().timeout_ms;
  const int seconds = frame::state().int_settings[frame::kMachinePointTimeout];
  return 1000 * (seconds > 0 ? seconds : 30);
}

namespace {

bool has_line(const rt::Bytes& b) { return b.find("\r\n") != rt::Bytes::npos; }
// A line ended by LF alone ends the wait too: it will never become CR LF.
bool line_ended(const rt::Bytes& b) { return has_line(b) || lf_only_line(b); }

}  // namespace

ProbeRead read_probe_point() {
  ProbeRead out;
  platform::SerialLink& com = platform::MSComm1();
  MachinePointState& st = machine_point();
  try {
    if (!com.PortOpen()) {
      const auto& s = machine().serial_settings;
      com.CommPort = s[1] >= 1 ? s[1] : 1;
      // A baud rate of 0 means the settings were not loaded, so a fixed text stands in.
      com.Settings = s[2] > 0 ? machine_settings_text() : "9600,n,8,1";
      com.set_PortOpen(true);
    }
    // What came after an earlier wait gave up answers nothing of this request.
    com.discard_input();
    st.buffer.clear();
    com.Output(rt::Bytes(kPointRequest));
  } catch (const rt::Error& e) {
    out.end = ProbeEnd::kLinkLost;
    out.reply = e.what();
    return out;
  }
  const platform::WaitEnd end = com.wait_for(st.buffer, line_ended, point_timeout_ms());
  if (end != platform::WaitEnd::kDone) {
    out.end = end == platform::WaitEnd::kTimedOut    ? ProbeEnd::kTimedOut
              : end == platform::WaitEnd::kCancelled ? ProbeEnd::kCancelled
                                                     : ProbeEnd::kLinkLost;
    if (out.end == ProbeEnd::kLinkLost) st.buffer.clear();
    return out;
  }
  // The wait also ends on a bare LF, so a finished wait without CR LF can only be that case.
  if (!has_line(st.buffer)) {
    out.end = ProbeEnd::kLfOnly;
    out.reply = st.buffer.substr(0, st.buffer.find('\n'));
    st.buffer.clear();
    return out;
  }
  const size_t cut = st.buffer.find("\r\n");
  out.reply = st.buffer.substr(0, cut);
  st.buffer.erase(0, cut + 2);
  const auto v = parse_point_reply(out.reply);
  if (!v) {
    out.end = ProbeEnd::kBadReply;
    return out;
  }
  // Vectors count from 1 here: entry 0 stays 0 and x, y, z follow. The end code already defaults
  // to a point.
  out.point = {0, (*v)[0], (*v)[1], (*v)[2]};
  out.direction = {0, (*v)[3], (*v)[4], (*v)[5]};
  return out;
}

}  // namespace measurement
