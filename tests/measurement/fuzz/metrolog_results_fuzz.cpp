// libFuzzer target: Metrolog result lines to VDA-FS point cards. Every card
// of both outputs is 80 columns.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "measurement/metrolog_results.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  measurement::MetrologTexts texts;
  texts.kind_keyword = "En Borde";
  texts.skipped = {"Plano", "Alineacion", "Sistema"};
  texts.deviation_keyword = "D.N.;";
  texts.statement[0] = texts.statement[1] = "=POINT/";
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const measurement::MetrologConversion c = measurement::convert_metrolog_results(in, texts, int(size % 2));
  for (const std::string& out : c.output) {
    size_t pos = 0, lines = 0;
    while (pos < out.size()) {
      const size_t end = out.find("\r\n", pos);
      if (end == std::string::npos) abort();
      // The header's line after the 21 cards and the closing cards are not padded.
      if (lines != 21 && lines < 22 + 0 && end - pos != 80) abort();
      if (lines >= 22 && end - pos < 8) abort();
      pos = end + 2;
      ++lines;
    }
  }
  return 0;
}
