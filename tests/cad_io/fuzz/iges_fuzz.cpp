// Fuzz target for the IGES tokenizer, the pre-read and the converters: any
// bytes must give a refusal, a format error or geometry, never a crash or a
// hang. Built by scripts/fuzz-iges.

#include <cstddef>
#include <cstdint>
#include <string>

#include "cad_io/iges_convert.h"
#include "cad_io/iges_preread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cad_io;
  IgesPreRead pre = iges_preread(std::string(reinterpret_cast<const char*>(data), size), 2);
  (void)iges_work_list_text(pre);
  IgesConverter conv(pre.file, 0.01, nullptr);
  for (const IgesDirectoryEntry& e : pre.file.entries()) {
    try {
      if (e.type == 116) {
        conv.point(e.sequence);
      } else if (e.type == 114 || e.type == 118 || e.type == 128) {
        conv.surface(e.sequence);
      } else {
        conv.curve(e.sequence, identity_matrix(), (e.sequence / 2) % 2 == 0);
      }
    } catch (const IgesRefused&) {
    } catch (const IgesFormatError&) {
    }
  }
  return 0;
}
