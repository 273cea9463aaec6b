// libFuzzer target: an element of a CMM element list read and turned into
// the two section files. Every written line holds nine values and the
// segments come in pairs of lines.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "measurement/section_curves.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const measurement::SectionElement e = measurement::read_section_element(in, "S1", "Elemento:", "con direcciones");
  if (e.bad_line < 0 || (e.bad_line > 0 && !e.found)) abort();
  for (int app_mode : {2, 15}) {
    for (const std::string& f : measurement::section_files(e, app_mode, -1)) {
      size_t pos = 0, lines = 0;
      while (pos < f.size()) {
        const size_t end = f.find("\r\n", pos);
        if (end == std::string::npos) abort();
        size_t commas = 0;
        for (size_t i = pos; i < end; ++i) commas += f[i] == ',';
        if (commas != 8) abort();
        pos = end + 2;
        ++lines;
      }
      if (lines % 2 != 0) abort();
    }
  }
  return 0;
}
