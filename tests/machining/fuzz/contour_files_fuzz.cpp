// libFuzzer target of the contour files' check (see contour_files_input.h).

#include <cstdint>
#include <string_view>

#include "contour_files_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  contour_files_fuzz::run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
