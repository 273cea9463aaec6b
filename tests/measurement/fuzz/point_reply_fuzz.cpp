// libFuzzer target: the machine's point replies (edge_inputs.h).

#include <cstdint>
#include <cstdlib>
#include <string>

#include "edge_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!edge_inputs::point_reply(std::string(reinterpret_cast<const char*>(data), size))) std::abort();
  return 0;
}
