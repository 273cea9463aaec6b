#pragma once
// The reader of CMM inspection reports saved as RTF: the file is read as text
// lines (it is not interpreted as a document), the dimension blocks give one
// row per characteristic with its label, the feature's name and the values
// under the column heads of the report, Spanish or English. The filters of the
// templates application act while reading. Knows nothing of files or grids:
// it takes the report's bytes and gives the table; result_files writes it.
//
//   auto positions = value_column_positions(filters);
//   PcdmisRead r = read_pcdmis_report(bytes, positions, filters, language);
//   if (r.failed_line == 0) write_result_table(r.rows, ...);

#include <array>
#include <string_view>
#include <vector>

#include "runtime/text.h"

namespace templates {

using rt::Bytes;

// The filters as the reader needs them (see GridState).
struct ReportFilters {
  int data_filter_on = 0;
  std::array<int, 31> data_filter_flags{};
  int element_filter_on = 0;
  std::vector<Bytes> element_filter_names;  // the names in force, in order
  int value_filter_on = 0;
  std::array<std::array<int, 7>, 7> value_filter{};
};

// Position (0 hidden, 1..8) of the value columns in their fixed order: axis,
// measured, nominal, +tol, -tol, bonus, deviation, out of tolerance.
using ColumnPositions = std::array<int, 8>;
ColumnPositions value_column_positions(const ReportFilters& f);

// A name is caught when, blanks in front removed and in upper case, it begins
// with one of the filter names (treated alike).
bool element_filter_catches(std::string_view name, const std::vector<Bytes>& names);
// The row of axis word `axis` under the units line `units` is left out.
bool value_filter_drops(std::string_view units, std::string_view axis,
                        const std::array<std::array<int, 7>, 7>& matrix);

// A value cell of a report as the readers take it: empty, or one finite
// number ("," or "." its decimal point); "1e999", "NaN" and words are not.
bool is_report_value(std::string_view cell);

// Whether the report's first 10,000 lines hold a dimension line ("DIM ") or
// the part-number line of the report head.
bool is_pcdmis_report(std::string_view content);

// The table of a report: row 0 the heads, one row per characteristic after
// it, twelve columns (label, name, value columns by position + 2).
using ReportRow = std::array<Bytes, 12>;

struct PcdmisRead {
  std::vector<ReportRow> rows;
  int shown_value_columns = 2;
  // A line the reader cannot take (a separator of dashes, a data row without
  // a blank, a head of more than twelve words, a data row with a value that
  // is no finite number) is left out and counted here.
  int skipped_lines = 0;
  int first_skipped_line = 0;
  // A dimension line without "=" refuses the report: its line number.
  int failed_line = 0;
};

PcdmisRead read_pcdmis_report(std::string_view content, const ColumnPositions& positions, const ReportFilters& f,
                              int language);

// The report's text lines: CR LF, LF and CR alone each end a line.
std::vector<std::string_view> split_report_lines(std::string_view content);

}  // namespace templates
