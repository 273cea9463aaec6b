#pragma once
// The reading of a PC-DMIS RTF report during a template run: the raw lines
// of the report (not interpreted as a document) give one table row per axis
// row, grouped by dimension, with the dimension and feature names and the
// values under the column heads, Spanish or English words. The table is the
// run's run_result_table; the head words, names and counters carry over from
// one report to the next of a run, as the run's state. Knows nothing of files
// or grids: it takes the report's bytes and fills the table; a line it
// cannot take is skipped and noted for the run log.
//
//   RunTable table;  RunReaderState state;
//   begin_report(table, state, fixed_header, text(2478));
//   read_run_report(bytes, filter_names, state, table);

#include <array>
#include <string_view>
#include <vector>

#include "runtime/text.h"

namespace templates {

using rt::Bytes;

// Columns of a table row.
enum RunColumn : int {
  kRunDimension = 0,
  kRunLabel = 1,  // dimension name, one blank, feature name
  kRunAxis = 2,
  kRunMeasured = 3,
  kRunNominal = 4,
  kRunPlusTol = 5,
  kRunMinusTol = 6,
  kRunBonus = 7,
  kRunDeviation = 8,
  kRunOutTol = 9,
  kRunFeature = 10,
  // Dimension name, one blank, the feature name the results grid shows (the
  // last word before the units), where the run's own naming differs.
  kRunGridLabel = 11,
};

// Text cells indexed by (axis row 0..7, column 0..11, dimension row 0..last).
class RunTable {
 public:
  // The axis rows of one dimension row, as many as were written.
  using Block = std::vector<std::array<Bytes, 12>>;
  // Empties the table, its last index `last` (1000 at the start of a report).
  void reset(int last = 1000);
  // Grows (keeping the contents) so that the last index is `dim` + 100 when
  // `dim` is past it.
  void ensure(int dim);
  int last_index() const { return last_; }
  const Bytes& at(int axis, int column, int dim) const;
  Bytes& at(int axis, int column, int dim);
  // The dimension rows in use: 1 to this one.
  int rows_in_use = 0;

 private:
  // Only the rows written are held; the last index is the table's bound.
  std::vector<Block> rows_;
  int last_ = -1;
};

struct RunHeadWord {
  Bytes text;
  int last = 0;  // position of its last character (from 1)
  bool taken = false;
};

// What carries over between the lines and the reports of a run.
struct RunReaderState {
  std::vector<RunHeadWord> head;
  Bytes dimension_line, dimension_name, feature_name, last_stored_dimension;
  Bytes grid_feature_name;  // empty when it is feature_name
  bool skip = false;
  int dim_row = 0, axis_row = 0, row_count = 0;
};

// A line left out: its number (from 1) and why.
struct SkippedLine {
  int line = 0;
  enum Why { kNoEquals, kFeatureName, kNoBlank, kEmptyRow, kLongHead, kEighthAxis, kNotAValue } why;
};

// Before each report: the table emptied (with the run's own head row in
// dimension row 1 unless the header is fixed), the counters and the name of
// the last stored dimension set as the run sets them.
void begin_report(RunTable& table, RunReaderState& state, bool fixed_header, const Bytes& no_dimension);

// Reads one report's text. Dimensions whose name begins with one of
// `element_filter` (blanks in front removed, upper case) are left out.
std::vector<SkippedLine> read_run_report(std::string_view content, const std::vector<Bytes>& element_filter,
                                         RunReaderState& state, RunTable& table);

// The feature name of a feature text (the part of a units line before its
// units keyword); false when the text gives none.
bool feature_name_of(std::string_view feature_text, Bytes& name);

}  // namespace templates
