/*
 * Turns the text of a measuring run into a table addressed by dimension, axis row and column. Each
 * line is cleaned and then classed: a DIM line sets the dimension and the filter, a units line the
 * feature name, a head line the column positions, and an axis row is stored under what those lines
 * left in the state. begin_report must run first; read_run_report does not reset the table
 * position, so further texts read after it append. A recognised line that cannot be used is listed
 * by its number and reading goes on.
 */
#include "templates/run_reader.h"

#include <algorithm>

#include "runtime/errors.h"
#include "templates/pcdmis_rtf.h"

namespace templates {

namespace {

bool has_text(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }

// The searched text must not be empty, or the search would never advance; inserted text is not
// searched again.
void replace_every(Bytes& s, std::string_view what, std::string_view with) {
  if (s.find(what) == Bytes::npos) return;
  Bytes out;
  out.reserve(s.size() + 16);
  size_t from = 0;
  for (size_t at; (at = s.find(what, from)) != Bytes::npos; from = at + what.size()) {
    out.append(s, from, at - from);
    out.append(with);
  }
  out.append(s, from);
  s.swap(out);
}

// The table column of a head word; -1 for a word that takes a value and
// stores nothing.
int column_of_head(std::string_view w) {
  // Whole words must match, case included; a word not listed still occupies its place in the head,
  // and its values are dropped without a check.
  static const std::pair<std::string_view, int> words[] = {
      {"EJE", kRunAxis},         {"EJ", kRunAxis},          {"AX", kRunAxis},          {"MED", kRunMeasured},
      {"MEAS", kRunMeasured},    {"NOMINAL", kRunNominal},  {"+TOL", kRunPlusTol},     {"-TOL", kRunMinusTol},
      {"ADICIONAL", kRunBonus},  {"ADITIONAL", kRunBonus},  {"BONUS", kRunBonus},      {"DESV", kRunDeviation},
      {"DEV", kRunDeviation},    {"FUERATOL", kRunOutTol},  {"OUTTOL", kRunOutTol}};
  for (const auto& [text, column] : words)
    if (w == text) return column;
  return -1;
}

bool is_axis_row(std::string_view s) {
  for (std::string_view mark : {"#", ">", "<", "-#", "--"})
    if (has_text(s, mark)) return true;
  const std::string_view two = s.substr(0, 2);
  for (std::string_view start : {"X ", "Y ", "Z ", "M ", "DF", "TP", "T "})
    if (two == start) return true;
  return false;
}

// The head words of a head line; false when it has more than twelve.
bool head_words(std::string_view line, std::vector<RunHeadWord>& out) {
  // Built apart, so a head with a thirteenth word leaves the former one in force.
  std::vector<RunHeadWord> words;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ' ') continue;
    if (i == 0 || line[i - 1] == ' ') {
      if (words.size() == 12) return false;
      words.push_back({});
    }
    words.back().text += line[i];
    // Positions count from 1: EJ at the line's start ends at 2, and MED after three blanks ends at
    // 8.
    words.back().last = int(i) + 1;
  }
  // The last word reaches to the end of the line, trailing blanks included.
  if (!words.empty()) words.back().last = int(line.size());
  out = std::move(words);
  return true;
}

void replace_first(Bytes& s, std::string_view what, std::string_view with) {
  const size_t at = s.find(what);
  if (at != Bytes::npos) s.replace(at, what.size(), with);
}

}  // namespace

void RunTable::reset(int last) {
  for (Block& b : rows_) b.clear();
  last_ = last;
  rows_in_use = 0;
}

void RunTable::ensure(int dim) {
  if (dim > last_) last_ = dim + 100;
}

// Reading outside the stored range gives an empty text and adds nothing, unlike the writing
// overload, which grows the table or raises an error.
const Bytes& RunTable::at(int axis, int column, int dim) const {
  static const Bytes none;
  if (dim < 0 || dim >= int(rows_.size()) || axis < 0 || axis >= int(rows_[size_t(dim)].size()) || column < 0 ||
      column > kRunGridLabel)
    return none;
  return rows_[size_t(dim)][size_t(axis)][size_t(column)];
}

Bytes& RunTable::at(int axis, int column, int dim) {
  // Axis rows run to 7, a limit the reader checks before it stores. Growth may move cells, so a
  // reference should not be kept across another call.
  if (axis < 0 || axis > 7 || column < 0 || column > kRunGridLabel || dim < 0) rt::raise(rt::kSubscriptOutOfRange);
  ensure(dim);
  if (dim >= int(rows_.size())) rows_.resize(size_t(dim) + 1);
  Block& b = rows_[size_t(dim)];
  if (axis >= int(b.size())) b.resize(size_t(axis) + 1);
  return b[size_t(axis)][size_t(column)];
}

void begin_report(RunTable& table, RunReaderState& state, bool fixed_header, const Bytes& no_dimension) {
  table.reset(1000);
  state.dim_row = 0;
  state.axis_row = 0;
  if (!fixed_header) {
    static const char* const kHead[11] = {"",         " NOMBRE",   "EJE",  "MED",      "NOMINAL", "TOL(PLUS)",
                                          "TOL(MINUS)", "ADICIONAL", "DESV", "FUERATOL", "NOMBRE"};
    for (int c = 0; c <= 10; ++c) table.at(1, c, 1) = kHead[c];
    // The heads occupy dimension 1, so the first data block becomes 2; with a fixed header it is
    // 1.
    state.dim_row = 1;
  }
  table.rows_in_use = state.dim_row;
  // Must differ from the first dimension's name: an equal one would make its first row continue
  // the current block instead of opening a new one.
  state.last_stored_dimension = no_dimension;
}

bool feature_name_of(std::string_view feature_text, Bytes& name) {
  Bytes s(feature_text);
  bool found = false;
  auto drop_to_first_blank = [](Bytes& t) {
    const size_t b = t.find(' ');
    if (b != Bytes::npos) t.erase(0, b + 1);
  };
  // Skips the mark, its blank and one more word: "VERDADERA DE CIRCULO CIR1" leaves CIR1; a lone
  // word is kept.
  if (size_t k = s.find("VERDADERA DE"); k != Bytes::npos) {
    found = true;
    s = k + 13 < s.size() ? s.substr(k + 13) : Bytes();
    drop_to_first_blank(s);
  }
  if (size_t k = s.find("DESDE"); k != Bytes::npos) {
    found = true;
    const size_t b = s.find(' ', k);
    if (b == Bytes::npos) return false;
    Bytes rest = rt::ltrim(std::string_view(s).substr(b));
    const size_t e = rest.find(' ');
    // The name needs a blank to end it: "DESDE CIR1 A CIR2" gives CIR1, while a text that stops at
    // CIR1 is refused.
    if (rest.empty() || e == Bytes::npos) return false;
    s = rest.substr(0, e);
  }
  if (size_t k = s.find("UBICACI\\'d3N DE"); k != Bytes::npos) {
    found = true;
    s = k + 16 < s.size() ? s.substr(k + 16) : Bytes();
    drop_to_first_blank(s);
  }
  if (size_t k = s.find("DATUM "); k != Bytes::npos) {
    found = true;
    s = s.substr(k);
  }
  if (!found) {
    const size_t b = s.rfind(' ');
    if (b != Bytes::npos) s = s.substr(b + 1);
  }
  s = rt::ltrim(s);
  // Only the first of each escape is a letter.
  static const std::pair<std::string_view, std::string_view> escapes[] = {
      {"\\'cd", "I"}, {"\\'d3", "O"}, {"\\'c1", "A"}, {"\\'c9", "E"}, {"\\'da", "U"},
      {"\\'e1", "a"}, {"\\'e9", "e"}, {"\\'ed", "i"}, {"\\'f3", "o"}, {"\\'fa", "u"}};
  for (const auto& [escape, letter] : escapes) replace_first(s, escape, letter);
  name = std::move(s);
  return true;
}

std::vector<SkippedLine> read_run_report(std::string_view content, const std::vector<Bytes>& element_filter,
                                         RunReaderState& st, RunTable& table) {
  std::vector<SkippedLine> skipped;
  st.row_count = 1;
  int n = 0;
  Bytes s;
  // Views into s, which must not change between the word loop and the storing of the row.
  std::vector<std::pair<int, std::string_view>> cells;
  for (std::string_view raw : split_report_lines(content)) {
    ++n;
    if (has_text(raw, "END OF MEASUREMENT")) break;
    s.assign(raw);
    // Four blanks for four characters, so that what follows keeps its distance for the match
    // against the head.
    replace_every(s, "\\par", "    ");
    s = rt::ltrim(s);
    for (RunHeadWord& w : st.head) w.taken = false;

    if (has_text(s, "DIM ")) {
      const Bytes whole = s;
      Bytes shortened = rt::ltrim(std::string_view(s).substr(s.find("DIM") + 3));
      const size_t eq = shortened.find('=');
      if (eq == Bytes::npos) {
        skipped.push_back({n, SkippedLine::kNoEquals});
        continue;
      }
      st.dimension_line = whole;
      // The filter's verdict holds for the rows up to the next DIM line that has an equals sign.
      st.skip = false;
      st.dimension_name = shortened.substr(0, eq);
      if (!element_filter.empty() && element_filter_catches(st.dimension_name, element_filter)) st.skip = true;
      s = std::move(shortened);
    }

    const std::string_view key = has_text(s, "UNIDADES=") ? "UNIDADES=" : has_text(s, "UNITS=") ? "UNITS=" : "";
    if (!key.empty()) {
      // When the first equals sign belongs to the units word, the line has no DIM part of its own,
      // so the remembered DIM line is put in front: in "CIR1 UNIDADES=MM" both positions are 13.
      if (s.find('=') == s.find(key) + key.size() - 1) s = rt::rtrim(st.dimension_line) + s;
      Bytes name;
      const Bytes before = rt::rtrim(std::string_view(s).substr(0, s.find(key)));
      if (!feature_name_of(before, name)) {
        skipped.push_back({n, SkippedLine::kFeatureName});
        continue;
      }
      st.feature_name = std::move(name);
      // "DISTANCIA DESDE CIR1 A CIR2" is CIR1 here but CIR2 in the results
      // grid, where assignments are dropped from: both names find the rows.
      st.grid_feature_name.clear();
      if (has_text(before, "DESDE")) {
        Bytes last;
        if (feature_name_of(std::string_view(before).substr(before.rfind(' ') + 1), last) && last != st.feature_name)
          st.grid_feature_name = std::move(last);
      }
    }

    if (has_text(s, "NOMINAL") && (has_text(s, "FUERATOL") || has_text(s, "OUTTOL"))) {
      if (!head_words(s, st.head)) skipped.push_back({n, SkippedLine::kLongHead});
      continue;
    }
    if (has_text(s, "PART NUMBER") && has_text(s, "DATE=")) continue;
    if (!is_axis_row(s)) continue;

    // Each mark cuts the line at its first place, in this order: "0.002 --#--" becomes "0.002 -"
    // at the first mark, and the single dash is removed after the loop.
    for (std::string_view mark : {"-#", "#", "--", ">", "<"}) {
      const size_t at = s.find(mark);
      if (at != Bytes::npos) s.erase(at);
    }
    if (!s.empty() && s.back() == '-') s.pop_back();
    // Drops leading control words: in "\f1\fs16 X 10.5" everything up to the last backslash is
    // blanked, then the rest of that control word, leaving "X 10.5".
    if (const size_t bs = s.rfind('\\'); bs != Bytes::npos) {
      std::fill(s.begin(), s.begin() + std::ptrdiff_t(bs) + 1, ' ');
      s = rt::ltrim(s);
      if (const size_t b = s.find(' '); b != Bytes::npos) std::fill(s.begin(), s.begin() + std::ptrdiff_t(b) + 1, ' ');
    }
    s = rt::ltrim(s);
    if (s.empty()) {
      skipped.push_back({n, SkippedLine::kEmptyRow});
      continue;
    }
    const size_t blank = s.find(' ');
    if (blank == Bytes::npos) {
      skipped.push_back({n, SkippedLine::kNoBlank});
      continue;
    }
    // Tested after the shape checks, so an empty or one-word row of a filtered dimension is still
    // listed, while a good one goes without an entry.
    if (st.skip) continue;
    // Compared with the last dimension stored, not the last DIM line: one whose rows were all
    // refused takes no block, and a name repeated directly continues its block.
    const bool new_dimension = st.dimension_name != st.last_stored_dimension;
    if (!new_dimension && st.axis_row >= 7) {
      skipped.push_back({n, SkippedLine::kEighthAxis});
      continue;
    }
    // Each word goes to the leftmost free head word that ends at or after
    // its first character; the last word counts too, blank after it or not.
    // A value that is no number leaves the whole row out.
    cells.clear();
    bool values = true;
    for (size_t i = 0; i < s.size();) {
      if (s[i] == ' ') {
        ++i;
        continue;
      }
      size_t end = s.find(' ', i);
      if (end == Bytes::npos) end = s.size();
      const int first = int(i) + 1;
      // With EJ, MED and NOMINAL ending at 2, 8 and 17, a row with X at 1 and a single value at 13
      // puts that value under NOMINAL, as MED ends too early; MED stays empty.
      auto w = std::find_if(st.head.begin(), st.head.end(),
                            [&](const RunHeadWord& h) { return !h.taken && h.last >= first; });
      if (w != st.head.end()) {
        w->taken = true;
        const int column = column_of_head(w->text);
        const std::string_view value = std::string_view(s).substr(i, end - i);
        if (column > kRunAxis && !is_report_value(value)) values = false;
        if (column >= 0) cells.emplace_back(column, value);
      }
      i = end;
    }
    if (!values) {
      skipped.push_back({n, SkippedLine::kNotAValue});
      continue;
    }
    // The counters move only after the last check, so a refused row leaves no gap in the table.
    ++st.row_count;
    if (new_dimension) {
      ++st.dim_row;
      st.axis_row = 1;
    } else {
      ++st.axis_row;
    }
    const int d = st.dim_row, a = st.axis_row;
    table.ensure(d);
    table.at(a, kRunDimension, d) = st.dimension_name;
    table.at(a, kRunLabel, d) = st.dimension_name + " " + st.feature_name;
    // Set from the first word even when the head has no axis word; the cells stored below may
    // replace it.
    table.at(a, kRunAxis, d) = s.substr(0, blank);
    table.at(a, kRunFeature, d) = st.feature_name;
    table.at(a, kRunGridLabel, d) =
        st.grid_feature_name.empty() ? Bytes() : st.dimension_name + " " + st.grid_feature_name;
    for (const auto& [column, value] : cells) table.at(a, column, d) = Bytes(value);
    st.last_stored_dimension = st.dimension_name;
    table.rows_in_use = std::max(table.rows_in_use, d);
  }
  return skipped;
}

}  // namespace templates
