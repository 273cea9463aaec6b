// libFuzzer target: the edge search and the sampling over converted and
// damaged VDA-FS faces (edge_inputs.h).

#include <cstdint>
#include <cstdlib>
#include <string>

#include "edge_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!edge_inputs::edge_search(std::string(reinterpret_cast<const char*>(data), size))) std::abort();
  return 0;
}
