#pragma once
// The machine point read-back of the edge-point measurement: one measured
// point and its probing direction fetched from the measuring machine over
// the serial line (platform::MSComm1), and the direction code that names
// the dominant axis of the direction.
//
// The exchange (data/machine_point.md): the program sends kPointRequest
// and reads one line of six numbers "x y z i j k" (blanks or commas
// between them) ended by CR LF. A direction shorter than 0.5 ends the
// series. The wait runs the event loop, so the window stays live; Esc
// cancels it, the hang-up of the line ends it at once, and it gives up
// after the time-out setting (int_settings kMachinePointTimeout, seconds;
// 30 when unset). A line ended by LF alone is refused as such at once.
// Whatever is still unread when a request is sent (the late reply to a
// request whose wait gave up) is thrown away first.
//
//   ProbeRead r = read_probe_point();
//   if (r.end == ProbeEnd::kPoint) { ... r.point, r.direction ... }

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "geometry/vec3.h"
#include "runtime/text.h"

namespace measurement {

inline constexpr std::string_view kPointRequest = " GET_POINT\r";

enum class ProbeEnd { kPoint, kTimedOut, kBadReply, kLinkLost, kCancelled, kLfOnly };

struct ProbeRead {
  ProbeEnd end = ProbeEnd::kPoint;
  geometry::Vec3 point{}, direction{};
  // The reply line as received (without CR LF), for a refused one.
  rt::Bytes reply;
};

struct MachinePointState {
  // Received and not yet taken as a reply.
  rt::Bytes buffer;
  // The longest wait in milliseconds; 0 takes the setting.
  int timeout_ms = 0;
};
MachinePointState& machine_point();

// Six numbers (x y z i j k, blanks or commas between), nothing else; a
// number that is not finite, or any other text, refuses the line.
std::optional<std::array<double, 6>> parse_point_reply(std::string_view line);

// True when a line of `b` ends in LF without the CR before it.
bool lf_only_line(std::string_view b);

// The wait allowed for one reply, in milliseconds.
int point_timeout_ms();

// Sends the request and waits for one reply line; opens the machine's port
// when it is closed.
ProbeRead read_probe_point();

// The direction code: 0 when the direction's length lies strictly between
// -0.01 and 0.5 (no point); otherwise +-1, +-2, +-3 for the axis whose
// component is strictly the largest in magnitude (X keeps ties), signed as
// that component (0 counts as positive). Writes work entries 31 and 32.
int direction_code(const geometry::Vec3& d, std::vector<double>* work = nullptr);

}  // namespace measurement
