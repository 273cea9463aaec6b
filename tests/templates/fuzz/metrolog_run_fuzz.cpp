// libFuzzer target: any bytes read by the Metrolog template run into its
// values table, twice (with and without the head row), and indexed. Every
// stored line is in a row, every row has a line, and each row's label finds
// a row holding it.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "templates/cmm_reports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  templates::CmmRunTable t;
  for (int pass = 0; pass < 2; ++pass) {
    t.reset(pass == 1, {"", "", "VALOR", "MED"});
    const templates::RunSkips k = templates::metrolog_run_table(text, {"Nom. Elem.", "Feat. Name"}, t);
    if (k.count > 0 && (k.first < 1 || size_t(k.first) > size)) std::abort();
    t.index(1, 2);
    size_t lines = 0;
    for (int r = 1; r <= t.rows(); ++r) {
      if (t.row(r).empty()) std::abort();
      lines += t.row(r).size();
      const int found = t.row_of(t.row(r).front()[1]);
      if (found < r || t.row(found).front()[1] != t.row(r).front()[1]) std::abort();
    }
    if (lines != size_t(t.lines() + pass)) std::abort();
  }
  return 0;
}
