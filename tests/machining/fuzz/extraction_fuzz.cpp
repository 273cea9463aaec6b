// libFuzzer target of the contour extraction (see extraction_input.h).

#include <cstdint>
#include <string_view>

#include "extraction_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  extraction_fuzz::run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
