// libFuzzer target: any bytes through the Metrolog reader of the results
// grid, its filters set from the input's length. Every row holds the shown
// columns, each cell at most 100 characters, and a left-out line is a line
// of the input.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "templates/cmm_reports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  templates::ReportFilters21 f;
  f.value_filter_on = f.element_filter_on = f.data_filter_on = int(size % 2);
  f.value_filter[4][1] = f.value_filter[3][12] = f.value_filter[6][6] = -1;
  f.element_filter_names = {"P", " gr", ""};
  f.data_filter_flags[size % 9] = -1;
  const templates::GridTable t = templates::metrolog_grid_table(
      text, f, {"VALOR", "NOMINAL", "TOL(MINUS)", "TOL(PLUS)", "FUERATOL"}, {"Nom. Elem.", "Feat. Name"});
  if (t.rows.empty() || t.shown < 2 || t.shown > 8) std::abort();
  for (const auto& r : t.rows) {
    if (int(r.size()) != t.shown) std::abort();
    for (const auto& c : r)
      if (c.size() > 100) std::abort();
  }
  if (t.broken_lines > 0 && (t.first_broken_line < 1 || size_t(t.first_broken_line) > size)) std::abort();
  return 0;
}
