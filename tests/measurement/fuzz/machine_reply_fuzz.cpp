// libFuzzer target: the machine file, the probe-orientation file and the
// end test of the machine's replies.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "measurement/machine_config.h"
#include "measurement/probe_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const measurement::Orientations o = measurement::parse_orientations(in);
  if (o.rows.size() != o.offsets.size() || o.rows.size() > 100) abort();
  const measurement::MachineConfigRead m = measurement::parse_machine_config(in);
  if (m.bad_line < 0 || m.bad_line > 12) abort();
  (void)measurement::reply_complete(std::string(in));
  return 0;
}
