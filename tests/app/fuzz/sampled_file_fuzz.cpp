// libFuzzer target of curve correction's sampled file reader (see correction_inputs.h).

#include <cstdint>
#include <string_view>

#include "correction_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  correction_fuzz::sampled_file(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
