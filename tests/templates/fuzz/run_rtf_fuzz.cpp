// libFuzzer target: any bytes through the run's RTF report reader, twice in
// a row (its state carries over between the reports of a run), with the
// element filter on for half the inputs. Every skipped line is a line of the
// input, at most seven axis rows stand in a dimension row, and the table's
// rows in use lie within it.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "templates/pcdmis_rtf.h"
#include "templates/run_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t lines = templates::split_report_lines(text).size();
  templates::RunTable table;
  templates::RunReaderState state;
  const std::vector<rt::Bytes> filter = size % 2 ? std::vector<rt::Bytes>{"CIR", " d"} : std::vector<rt::Bytes>{};
  for (int pass = 0; pass < 2; ++pass) {
    templates::begin_report(table, state, pass == 1, "*none*");
    for (const auto& s : templates::read_run_report(text, filter, state, table))
      if (s.line < 1 || size_t(s.line) > lines) std::abort();
    if (state.axis_row > 7 || table.rows_in_use > table.last_index()) std::abort();
    if (table.rows_in_use != state.dim_row) std::abort();
  }
  return 0;
}
