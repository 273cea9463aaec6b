// libFuzzer target: any bytes through the Tutor reader of the results grid,
// its filters set from the input's length. Every row holds the shown
// columns, each cell at most 100 characters.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "templates/cmm_reports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  templates::TutorTexts texts;
  texts.header_keyword = texts.block_keyword = "Ref. Sys";
  texts.markers = {"PLANE", "PLANE", "PLANE", "PLANE", "CIRCLE", "CIRCLE", "CIRCLE"};
  templates::ReportFilters21 f;
  f.value_filter_on = f.element_filter_on = f.data_filter_on = int(size % 2);
  f.value_filter[1][1] = f.value_filter[2][4] = f.value_filter[3][3] = -1;
  f.element_filter_names = {"#", "p1", ""};
  f.data_filter_flags[size % 9] = -1;
  const templates::GridTable t =
      templates::tutor_grid_table(text, texts, f, {"NOMBRE", "NOMINAL", "TOL(PLUS)", "TOL(MINUS)", "FUERATOL"});
  if (t.rows.empty() || t.shown < 2 || t.shown > 9) std::abort();
  for (const auto& r : t.rows) {
    if (int(r.size()) != t.shown) std::abort();
    for (const auto& c : r)
      if (c.size() > 100) std::abort();
  }
  return 0;
}
