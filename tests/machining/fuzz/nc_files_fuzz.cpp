// libFuzzer targets of the NC output's readers (see nc_files_input.h): one
// binary per reader, chosen by NC_FILES_READER when it is built.

#include <cstdint>
#include <string_view>

#include "nc_files_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nc_files_fuzz::NC_FILES_READER(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
