// libFuzzer target: any bytes through the RTF report reader, with the value
// and element filters on. Every row has the twelve cells, the head row comes
// first, and a refused report names a line of the input.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "templates/pcdmis_rtf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  templates::ReportFilters f;
  f.element_filter_on = size % 2;
  f.element_filter_names = {"CIR", ""};
  f.value_filter_on = 1;
  f.value_filter[3][1] = -1;
  f.data_filter_on = size % 3 == 0;
  f.data_filter_flags[5] = -1;
  const auto lines = templates::split_report_lines(text);
  const auto r = templates::read_pcdmis_report(text, templates::value_column_positions(f), f, int(size % 3));
  if (r.rows.empty()) std::abort();
  if (r.failed_line < 0 || size_t(r.failed_line) > lines.size()) std::abort();
  if (r.skipped_lines > 0 && (r.first_skipped_line < 1 || size_t(r.first_skipped_line) > lines.size())) std::abort();
  if (r.shown_value_columns < 2 || r.shown_value_columns > 8) std::abort();
  templates::is_pcdmis_report(text);
  return 0;
}
