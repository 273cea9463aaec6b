// libFuzzer target: the machine's point replies. A line is taken or refused,
// never half read: six finite numbers when taken.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "measurement/machine_point.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const auto v = measurement::parse_point_reply(in);
  if (v)
    for (double d : *v)
      if (!std::isfinite(d)) std::abort();
  (void)measurement::direction_code({0, v ? (*v)[3] : 0, v ? (*v)[4] : 0, v ? (*v)[5] : 0});
  return 0;
}
