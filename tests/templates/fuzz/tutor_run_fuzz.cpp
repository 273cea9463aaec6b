// libFuzzer target: any bytes read by the Tutor template run into its
// values table with the element and value filters on for half the inputs,
// then indexed by label and axis. Every stored line is in a row, and the
// lookup of each line's label and axis finds a line holding both.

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
  f.value_filter_on = f.element_filter_on = int(size % 2);
  f.value_filter[1][1] = f.value_filter[3][2] = -1;
  f.element_filter_names = {"P1", "#"};
  templates::CmmRunTable t;
  t.reset(false, {});
  templates::tutor_run_table(text, texts, f, t);
  t.index(1, 3);
  size_t lines = 0;
  for (int r = 1; r <= t.rows(); ++r) {
    lines += t.row(r).size();
    for (const auto& cells : t.row(r)) {
      const auto at = t.cell_of(t.row(r).front()[1], cells[3]);
      if (at.first < r || t.row(at.first)[size_t(at.second - 1)][3] != cells[3]) std::abort();
    }
  }
  if (lines != size_t(t.lines())) std::abort();
  return 0;
}
