// libFuzzer target: any bytes as a curve's parameter record, table fields
// and point-line cache, through the contour reversal.

#include <cstddef>
#include <cstdint>

#include "reversal_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  reversal_fuzz::reverse_bytes({reinterpret_cast<const char*>(data), size});
  return 0;
}
