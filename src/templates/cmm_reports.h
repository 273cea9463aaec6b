#pragma once
// Metrolog and Tutor result reports, read without files or windows: the
// report's bytes (Windows-1252, lines ending at CR LF, LF or CR) become the
// results grid's table (filtered and compacted) or a template run's values
// table. One line splitter serves both Metrolog uses and one parse both
// Tutor uses; the keyword texts and the filters come in as parameters, so
// the fuzzers and the tests drive the same code the program does.
//
//   ReportLines lines(content);  std::string_view l;
//   while (lines.next(l)) { ... lines.number() ... }

#include <array>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/text.h"

namespace templates {

using rt::Bytes;

// The lines of a report: a line ends at CR LF, LF or CR; a last line without
// an end counts.
class ReportLines {
 public:
  explicit ReportLines(std::string_view content) : s_(content) {}
  bool next(std::string_view& line);
  int number() const { return number_; }  // of the line last given, from 1

 private:
  std::string_view s_;
  size_t at_ = 0;
  int number_ = 0;
};

// Keep/drop table of element kind against characteristic (1..20 each);
// a negative entry drops the pair.
using ValueFilterMatrix = std::array<std::array<int, 21>, 21>;

// The filters as the readers take them.
struct ReportFilters21 {
  int value_filter_on = 0;
  ValueFilterMatrix value_filter{};
  int element_filter_on = 0;
  std::vector<Bytes> element_filter_names;  // entries in order (1..count)
  int data_filter_on = 0;
  std::array<int, 31> data_filter_flags{};  // entries 1..30
};

// ---- Metrolog ----

// Fields 2 to 9 of a line: leading blanks removed, trailing ones kept. A
// field without its closing ";" is empty.
struct MetrologFields {
  Bytes name, code;
  std::array<Bytes, 6> values;
};
enum class MetrologSplit {
  kSkip,    // blank, or no ";"
  kNoName,  // one ";": the name is not closed
  kNoCode,  // two ";": the characteristic is not closed
  kNotAValue,  // a value that is no finite number ("1e999", "NaN")
  kRow,
};
MetrologSplit split_metrolog_line(std::string_view line, MetrologFields& f);

// Whether the value filter drops the line: a kind word of the filter's rows
// stands in the raw line with no letter or digit beside it, the code equals
// the row's exactly and the pair's entry is negative.
bool metrolog_value_dropped(std::string_view raw, std::string_view code, const ValueFilterMatrix& filter);

// Whether `name` (leading blanks removed, upper case) begins with one of the
// entries (the same); an empty entry takes every name that is not empty.
bool element_dropped(std::string_view name, const std::vector<Bytes>& entries);

// ---- Tutor ----

struct TutorTexts {
  Bytes header_keyword;  // a header begins with "#" and holds it
  Bytes block_keyword;   // opens a block of value lines
  std::array<Bytes, 7> markers;  // PLANE x4, CIRCLE x3 of the value filter
};

// One value line with its feature: words 1 to 6 and the rest.
struct TutorValueLine {
  Bytes name, kind, header_rest;
  std::array<Bytes, 6> words;
  Bytes rest;
  int line = 0;
};

// Parses one report from a fresh state (outside a block, no header). The
// element filter tests the feature's own name ("#" and the blanks before it
// left out) and drops its whole block; the value filter tests the axis word
// against the header's markers.
void parse_tutor(std::string_view content, const TutorTexts& texts, const ReportFilters21& filters,
                 const std::function<void(const TutorValueLine&)>& take);

// ---- the results grid's table ----

struct GridTable {
  std::vector<std::vector<Bytes>> rows;  // row 0 the heads; shown columns only, cut to 100
  int shown = 0;                         // shown_value_columns
  int broken_lines = 0, first_broken_line = 0;
};

// heads: texts 203..207 (Metrolog) or 227..231 (Tutor). title_words: the
// column-title line's names.
GridTable metrolog_grid_table(std::string_view content, const ReportFilters21& filters,
                              const std::array<Bytes, 5>& heads, const std::vector<Bytes>& title_words);
GridTable tutor_grid_table(std::string_view content, const TutorTexts& texts, const ReportFilters21& filters,
                           const std::array<Bytes, 5>& heads);

// ---- a template run's values table ----

// One row per feature (consecutive value lines of one name), one sub-entry
// per line, eleven text columns; the lookup index keeps the last match.
class CmmRunTable {
 public:
  using Cells = std::array<Bytes, 11>;
  // Empties the table; with a head row, `heads` becomes row 1.
  void reset(bool head_row, const Cells& heads);
  // Appends a line: a new row when `key` differs from the previous line's.
  void add(const Bytes& key, Cells cells);
  int rows() const { return int(rows_.size()); }
  int lines() const { return lines_; }
  const std::vector<Cells>& row(int r) const { return rows_[size_t(r - 1)]; }  // from 1
  // Builds the index: label (column `label_col` of the first sub-entry) and
  // (label, column `value_col` of each sub-entry).
  void index(int label_col, int value_col);
  // The last row holding the label (0 none) and the last (row, sub-entry)
  // holding label and value ((0, 0) none).
  int row_of(const Bytes& label) const;
  std::pair<int, int> cell_of(const Bytes& label, const Bytes& value) const;

 private:
  std::vector<std::vector<Cells>> rows_;
  Bytes previous_;
  bool started_ = false;
  int lines_ = 0;
  std::unordered_map<Bytes, int> labels_;
  std::unordered_map<Bytes, std::pair<int, int>> cells_;
};

// A line the run could not take (its number, from 1).
struct RunSkips {
  int count = 0, first = 0;
};

// Reads a Metrolog report into the run's table: column 1 the name, 2 the
// characteristic, 3..8 fields 4..9; lines whose name holds one of
// `title_texts` are left out.
RunSkips metrolog_run_table(std::string_view content, const std::vector<Bytes>& title_texts, CmmRunTable& table);
// Reads a Tutor report: column 0 the name, 1 name, blank and kind, 2 the
// kind, 3..8 the words, 9 the rest.
void tutor_run_table(std::string_view content, const TutorTexts& texts, const ReportFilters21& filters,
                     CmmRunTable& table);

}  // namespace templates
