// libFuzzer target of the contour point-line readers (see point_lines_input.h).

#include <cstdint>
#include <string_view>

#include "point_lines_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  point_lines_fuzz::run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
