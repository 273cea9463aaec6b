// libFuzzer target: tool-path elements, as records or as ISO programs,
// through the trajectory and retract checks (fuzz/trajectory_input.h).

#include <cstdint>
#include <string_view>

#include "trajectory_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  trajectory_fuzz::run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
