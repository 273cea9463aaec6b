// libFuzzer target: element-name lists. Every pair read has a name and an
// alternative without a blank.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "measurement/list_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  for (const auto& [name, alternative] : measurement::read_alias_list(in))
    if (alternative.find(' ') != rt::Bytes::npos || name.find('\n') != rt::Bytes::npos) abort();
  return 0;
}
