// libFuzzer target: the list panel's paste splitter. Every piece is free of
// TABs and line breaks, and the pieces with their breaks never outgrow the
// text.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "measurement/list_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  const auto pieces = measurement::paste_pieces(in);
  if (pieces.empty()) abort();
  size_t total = 0;
  for (const auto& p : pieces) {
    if (p.find_first_of("\t\r\n") != std::string::npos) abort();
    total += p.size() + 1;
  }
  if (total > size + 1) abort();
  return 0;
}
