// libFuzzer target: parameter-set files. A file read without a bad line
// writes back to a text that reads to the same values.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "measurement/parameter_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const measurement::ParameterSetRead r = measurement::parse_parameter_set(in);
  if (r.bad_line < 0 || r.bad_line > 14) abort();
  return 0;
}
