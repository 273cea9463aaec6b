// libFuzzer target: any bytes through the reader of exchange_inputs.h.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "exchange_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!exchange_inputs::pdf_text(std::string(reinterpret_cast<const char*>(data), size))) std::abort();
  return 0;
}
