/*
 * Turns the text of a report into a table in one pass over its lines. Dimension and units lines
 * set the label, the units and the feature, a head line sets the column words, and a data row
 * takes whatever is in force when it is reached, so the order of the steps in the loop matters.
 * The positions from value_column_positions place the values and the heads alike, and the filters
 * act before a row is added. A line that cannot be taken is counted and the reading goes on,
 * except for a dimension line without "=", which ends it.
 */
#include "templates/pcdmis_rtf.h"

#include <algorithm>
#include <string>

#include "runtime/errors.h"
#include "runtime/typed_number.h"

namespace templates {

namespace {

bool has(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }

// Goes once from left to right; text put in is not searched again. `what` must not be empty, or
// `from` would not advance.
void replace_all(std::string& s, std::string_view what, std::string_view with) {
  if (s.find(what) == std::string::npos) return;
  std::string out;
  out.reserve(s.size());
  size_t from = 0;
  for (size_t at; (at = s.find(what, from)) != std::string::npos; from = at + what.size()) {
    out.append(s, from, at - from);
    out.append(with);
  }
  out.append(s, from);
  s.swap(out);
}

std::string ltrim(std::string_view s) {
  const size_t i = s.find_first_not_of(' ');
  return i == std::string_view::npos ? std::string() : std::string(s.substr(i));
}

// Drops the leading blanks of s where it stands (no new buffer).
void ltrim_here(std::string& s) {
  const size_t i = s.find_first_not_of(' ');
  s.erase(0, i == std::string::npos ? s.size() : i);
}

// Every "\par" becomes four blanks, in place: the same length.
void blank_pars(std::string& s) {
  for (size_t at = 0; (at = s.find("\\par", at)) != std::string::npos; at += 4) s.replace(at, 4, 4, ' ');
}

std::string rtrim(std::string_view s) {
  const size_t i = s.find_last_not_of(' ');
  return i == std::string_view::npos ? std::string() : std::string(s.substr(0, i + 1));
}

// The accented capitals and small letters the reports write as RTF escapes.
void replace_escapes(std::string& s) {
  static const std::pair<std::string_view, std::string_view> table[] = {
      {"\\'cd", "I"}, {"\\'d3", "O"}, {"\\'c1", "A"}, {"\\'c9", "E"}, {"\\'da", "U"},
      {"\\'e1", "a"}, {"\\'e9", "e"}, {"\\'ed", "i"}, {"\\'f3", "o"}, {"\\'fa", "u"}};
  // Each escape in the table begins with a backslash, so a name without one is spared the ten
  // searches.
  if (s.find('\\') == std::string::npos) return;
  for (const auto& [escape, letter] : table) replace_all(s, escape, letter);
}

// The value column a head word names (0..7), or -1.
int column_of_word(std::string_view w) {
  // The whole word must match, in capitals: "Nominal" or "TOL" gives -1, and the reader then drops
  // the values under it.
  static const std::pair<std::string_view, int> words[] = {
      {"EJE", 0},     {"EJ", 0},        {"AX", 0},        {"MED", 1},  {"MEAS", 1},     {"NOMINAL", 2},
      {"+TOL", 3},    {"-TOL", 4},      {"ADICIONAL", 5}, {"ADITIONAL", 5}, {"DESV", 6}, {"DEV", 6},
      {"FUERATOL", 7}, {"OUTTOL", 7}};
  for (const auto& [text, column] : words)
    if (w == text) return column;
  return -1;
}

// A head word and the span it covers in its line. Values are matched by `last`; `used` holds
// within one data row and is lowered for the next line.
struct HeadWord {
  std::string text;
  size_t first = 0, last = 0;  // positions from 1
  bool used = false;
};

// The words of a column head line; false when it has more than twelve.
bool head_words(std::string_view line, std::vector<HeadWord>& out) {
  // Collected apart and moved out only on success, so a refused head leaves `out` as it was. "AX
  // MEAS" gives AX at 1 to 2 and MEAS at 4 to 7.
  std::vector<HeadWord> words;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ' ') continue;
    if (i == 0 || line[i - 1] == ' ') {
      if (words.size() == 12) return false;
      words.push_back({std::string(), i + 1, i + 1, false});
    }
    words.back().text += line[i];
    words.back().last = i + 1;
  }
  out = std::move(words);
  return true;
}

// The marks count anywhere in the line, the axis words only at its start, so `s` must come without
// leading blanks.
bool is_data_row(std::string_view s) {
  for (std::string_view mark : {"#", ">", "<", "-#", "--"})
    if (has(s, mark)) return true;
  const std::string_view two = s.substr(0, 2);
  for (std::string_view start : {"X ", "Y ", "Z ", "M ", "DF", "TP", "T "})
    if (two == start) return true;
  return false;
}

}  // namespace

ColumnPositions value_column_positions(const ReportFilters& f) {
  // Entry i is the index of column i's flag, and a flag of 0 shows the column. With the filter on
  // and only flag 3 set, the measured column gets 0, the axis 1, the nominal 2, and the later ones
  // close up behind them.
  static constexpr int kEntry[8] = {2, 3, 4, 7, 6, 9, 5, 8};
  ColumnPositions p{};
  int counter = 0;
  for (size_t i = 0; i < 8; ++i) {
    if (f.data_filter_on != 1) p[i] = int(i) + 1;
    else p[i] = f.data_filter_flags[size_t(kEntry[i])] == 0 ? ++counter : 0;
  }
  return p;
}

bool element_filter_catches(std::string_view name, const std::vector<Bytes>& names) {
  const Bytes n = rt::upper(ltrim(name));
  for (const Bytes& filter : names) {
    const Bytes f = rt::upper(ltrim(filter));
    // Compares only the first f.size() characters: "CIRC" catches "circle1". A filter name that is
    // empty or all blanks catches every name.
    if (n.compare(0, f.size(), f) == 0) return true;
  }
  return false;
}

bool value_filter_drops(std::string_view units, std::string_view axis,
                        const std::array<std::array<int, 7>, 7>& matrix) {
  struct Kind {
    std::string_view phrase;
    int kind;
    bool has_df;
  };
  static const Kind kinds[] = {
      {"DE PUNTO", 1, false}, {"DE LINEA", 2, true}, {"DE CIRC", 3, true}, {"DE RAN", 4, true}, {"DE PLANO", 6, true}};
  static const std::pair<std::string_view, int> axes[] = {{"X", 1}, {"Y", 2}, {"Z", 3}, {"TP", 4}, {"DF", 5}, {"T", 6}};
  // The phrase in the units line picks the matrix row, the axis word its column, and a negative
  // entry drops the data row. "DE CIRC" with axis "DF" looks at matrix[3][5]; "DE PUNTO" has no
  // DF, so that pair is passed over. Units without one of the phrases drop nothing.
  for (const Kind& k : kinds) {
    if (!has(units, k.phrase)) continue;
    for (const auto& [word, characteristic] : axes) {
      if (axis != word || (characteristic == 5 && !k.has_df)) continue;
      if (matrix[size_t(k.kind)][size_t(characteristic)] < 0) return true;
    }
  }
  return false;
}

// The results are views into `content`, which must outlive them. Empty lines are kept, so the
// index plus one is the line number told to the user; a line end at the very end adds no further
// line.
std::vector<std::string_view> split_report_lines(std::string_view content) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < content.size(); ++i) {
    const char c = content[i];
    if (c != '\n' && c != '\r') continue;
    lines.push_back(content.substr(start, i - start));
    if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < content.size()) lines.push_back(content.substr(start));
  return lines;
}

bool is_report_value(std::string_view cell) {
  // typed_number refuses what no real holds (1e999) as it refuses letters.
  return rt::trim(cell).empty() || rt::typed_number(cell).has_value();
}

bool is_pcdmis_report(std::string_view content) {
  size_t start = 0;
  // Walks the lines in place instead of splitting the whole text first, so a long file of another
  // kind costs no more than the lines looked at.
  for (int n = 0; n < 10000 && start < content.size(); ++n) {
    size_t end = content.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = content.size();
    const std::string_view line = content.substr(start, end - start);
    if (has(line, "DIM ") || (has(line, "PART NUMBER") && has(line, "DATE="))) return true;
    start = end + (end + 1 < content.size() && content[end] == '\r' && content[end + 1] == '\n' ? 2 : 1);
  }
  return false;
}

PcdmisRead read_pcdmis_report(std::string_view content, const ColumnPositions& positions, const ReportFilters& f,
                              int language) {
  PcdmisRead out;
  // Row 0 is held for the heads, filled in after the loop, so a report without data rows still
  // gives one row.
  out.rows.emplace_back();
  std::string last_dim, label, units, feature;
  bool skip_block = false;
  std::vector<HeadWord> words;
  // After a head line that cannot be taken, the rows under it have no
  // columns: they are left out until the next head, never placed under the
  // words of an earlier one.
  bool head_refused = false;
  const auto skip = [&](int n) {
    if (out.skipped_lines++ == 0) out.first_skipped_line = n;
  };

  int n = 0;
  // One line buffer for the whole report: a line is copied into it, not into
  // a string of its own.
  std::string s;
  for (std::string_view raw : split_report_lines(content)) {
    ++n;
    if (has(raw, "END OF MEASUREMENT")) break;
    s.assign(raw);
    blank_pars(s);
    ltrim_here(s);
    // Each line starts with all the head words free, since the words stay in force for many rows.
    for (HeadWord& w : words) w.used = false;

    if (s.compare(0, 4, "DIM ") == 0) {
      // Kept whole, with "DIM " in front, for a units line further down that has no label of its
      // own.
      last_dim = s;
      skip_block = false;
      s.erase(0, 3);
      ltrim_here(s);
      const size_t eq = s.find('=');
      if (eq == std::string::npos) {
        out.failed_line = n;
        return out;
      }
      label = s.substr(0, eq);
      // Holds for all the data rows up to the next dimension line, which lowers it again.
      if (f.element_filter_on == 1 && element_filter_catches(label, f.element_filter_names)) skip_block = true;
    }

    const bool spanish_units = has(s, "UNIDADES="), english_units = has(s, "UNITS=");
    if (spanish_units || english_units) {
      // The line has no label when its first "=" is the one of the key. "UNITS=MM" after "DIM D1=
      // LOCATION OF CIRCLE CIR1" is joined to it, and the last word in front of the key gives the
      // feature "CIR1".
      const std::string_view key = spanish_units ? "UNIDADES=" : "UNITS=";
      // A units line without its own label takes the dimension line in front.
      if (s.find('=') == s.find(key) + key.size() - 1) s = rtrim(last_dim) + s;
      units = ltrim(s);
      // value_filter_drops looks for the plain phrase "DE LINEA", so "DE L\'cdNEA" must lose its
      // escape first.
      replace_all(units, "\\'cd", "I");
      const std::string before = rtrim(std::string_view(s).substr(0, s.find(key)));
      const size_t blank = before.rfind(' ');
      if (blank != std::string::npos) {
        feature = before.substr(blank + 1);
        // The last word alone would be just "A" for "DATUM A", so the word is put back.
        if (has(s, "DATUM ")) feature = "DATUM " + feature;
      } else {
        feature = before;
      }
      feature = ltrim(feature);
      replace_escapes(feature);
    }

    if (has(s, "NOMINAL") && (has(s, "FUERATOL") || has(s, "OUTTOL"))) {
      head_refused = !head_words(s, words);
      if (head_refused) skip(n);
      continue;
    }
    if (has(s, "PART NUMBER") && has(s, "DATE=")) continue;
    if (!is_data_row(s)) continue;

    // The deviation bar and the marks after the values go.
    for (std::string_view mark : {"-#", "#", "--", ">", "<"}) {
      const size_t at = s.find(mark);
      if (at != std::string::npos) s.erase(at);
    }
    if (s.empty()) {
      skip(n);
      continue;
    }
    // A bar such as "->" leaves one dash behind after the cut at ">".
    if (s.back() == '-') s.pop_back();
    const size_t backslash = s.rfind('\\');
    if (backslash != std::string::npos) {
      // Takes away the RTF control words in front of the values: all up to the last backslash,
      // then the rest of that word up to its blank. "\fs20 X 1.0" becomes "X 1.0".
      std::fill(s.begin(), s.begin() + std::ptrdiff_t(backslash) + 1, ' ');
      ltrim_here(s);
      const size_t blank = s.find(' ');
      if (blank != std::string::npos) std::fill(s.begin(), s.begin() + std::ptrdiff_t(blank) + 1, ' ');
    }
    // The head line was trimmed in the same way, so the positions of heads and values count from
    // the same start.
    ltrim_here(s);
    const size_t blank = s.find(' ');
    if (blank == std::string::npos) {
      skip(n);
      continue;
    }
    // A view into `s`, so `s` must stay unchanged until the filters have been asked.
    const std::string_view axis = std::string_view(s).substr(0, blank);

    if (skip_block) continue;
    if (f.element_filter_on == 1 && element_filter_catches(feature, f.element_filter_names)) continue;
    if (f.value_filter_on == 1 && value_filter_drops(units, axis, f.value_filter)) continue;
    // Asked after the filters, so that a row they leave out is not counted as skipped here.
    if (head_refused) {
      skip(n);
      continue;
    }

    ReportRow& row = out.rows.emplace_back();
    bool values = true;
    row[0] = label;
    row[1] = feature;
    for (size_t i = 0; i < s.size();) {
      if (s[i] == ' ') {
        ++i;
        continue;
      }
      const size_t start = i + 1;
      size_t end = s.find(' ', i);
      if (end == std::string::npos) end = s.size();
      const std::string_view value = std::string_view(s).substr(i, end - i);
      i = end;
      // A value goes to the first free head word that ends at or after the value's start. Under
      // "AX MEAS NOMINAL" a value starting at 4 takes MEAS (ends at 7); one starting at 9 passes
      // MEAS by and takes NOMINAL, leaving the measured cell empty. A value beyond the last free
      // word is dropped.
      auto w = std::find_if(words.begin(), words.end(), [&](const HeadWord& h) { return !h.used && h.last >= start; });
      if (w == words.end()) continue;
      w->used = true;
      for (auto after = w + 1; after != words.end(); ++after) after->used = false;
      const int column = column_of_word(w->text);
      // Hidden columns are passed over before the number test, so a bad value in one does not cost
      // the row. The axis column holds a word and is not tested either.
      if (column < 0 || positions[size_t(column)] == 0) continue;
      if (column > 0 && !is_report_value(value)) values = false;
      // Cells 0 and 1 are the label and the name, so position 1 lands in cell 2.
      row[size_t(positions[size_t(column)]) + 1] = Bytes(value);
    }
    // A value that is no number leaves its row out, with the lines above.
    if (!values) {
      // Waits until the loop over the values has ended, because `row` refers to this last element.
      out.rows.pop_back();
      skip(n);
    }
  }

  static constexpr std::string_view kSpanish[8] = {"EJE",       "MED",       "NOMINAL", "TOL(PLUS)",
                                                  "TOL(MINUS)", "ADICIONAL", "DESV",    "FUERATOL"};
  static constexpr std::string_view kEnglish[8] = {"AXIS",       "MEAS",      "NOMINAL", "TOL(PLUS)",
                                                  "TOL(MINUS)", "ADITIONAL", "DEV",     "OUTTOL"};
  ReportRow& head = out.rows.front();
  head[1] = language == 2 ? "NAME" : "NOMBRE";
  for (size_t c = 0; c < 8; ++c) {
    const int p = positions[c];
    if (p <= 0) continue;
    head[size_t(p) + 1] = Bytes(language == 2 ? kEnglish[c] : kSpanish[c]);
    // The highest position in use, which is also the number of columns shown, but not below the
    // starting value of 2.
    out.shown_value_columns = std::max(out.shown_value_columns, p);
  }
  return out;
}

}  // namespace templates
