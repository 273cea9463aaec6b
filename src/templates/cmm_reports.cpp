/*
 * Turns the bytes of a measuring report into rows of text, either a filtered table for the results
 * grid or a lookup table for a template run. ReportLines hands out one line at a time, a splitter
 * or the Tutor parser breaks it into fields, and a builder filters the fields and appends a row. A
 * run table is used in a fixed order: reset, then add through one of the two readers, then index,
 * then the lookups. Lines that do not split are counted with the number of the first one, and
 * reading goes on.
 */
#include "templates/cmm_reports.h"

#include <algorithm>

#include "templates/pcdmis_rtf.h"

namespace templates {

namespace {

// The most bytes a grid cell keeps. The cut is made in compacted(), after the filters, so these
// test whole texts, and the run table stores its texts uncut.
constexpr size_t kCell = 100;

Bytes cut(std::string_view s) { return Bytes(s.substr(0, std::min(s.size(), kCell))); }

// Only the space counts as a blank, so a line holding just a tab is not empty to the callers. The
// result points into the caller's bytes and lives no longer than they do.
std::string_view skip_blanks(std::string_view s) {
  const size_t i = s.find_first_not_of(' ');
  return i == std::string_view::npos ? std::string_view() : s.substr(i);
}

std::string_view trim_view(std::string_view s) {
  s = skip_blanks(s);
  const size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}

// An empty `what` is held by nothing, although find would report it at 0. Without this an empty
// title text would match every name and leave out the whole report.
bool holds(std::string_view s, std::string_view what) { return !what.empty() && s.find(what) != std::string_view::npos; }

// A letter or digit of code page 1252 (accented letters included).
bool word_byte(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  // From 0xC0 up the code page holds letters, except the multiplication sign 0xD7 and the division
  // sign 0xF7.
  if (c >= 0xC0) return c != 0xD7 && c != 0xF7;
  return c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F || c == 0xAA ||
         c == 0xB5 || c == 0xBA;
}

// `word` stands in `s` with no letter or digit on either side.
bool holds_word(std::string_view s, std::string_view word) {
  // Each occurrence is tried, as the first may sit inside a longer word: for "Point" in "Points
  // Point" the one at 0 fails on the "s" after it, and the one at 7 passes.
  for (size_t at = s.find(word); at != std::string_view::npos; at = s.find(word, at + 1)) {
    const bool left = at == 0 || !word_byte(static_cast<unsigned char>(s[at - 1]));
    const size_t end = at + word.size();
    const bool right = end >= s.size() || !word_byte(static_cast<unsigned char>(s[end]));
    if (left && right) return true;
  }
  return false;
}

// Blanks at the end stay, so a filter entry "AB " matches a name that goes on with a blank after
// "AB" but not the name "AB" itself.
Bytes upper_ltrim(std::string_view s) { return rt::upper(skip_blanks(s)); }

// The Metrolog branch of the value filter: kind word, element, codes with
// their characteristic numbers, tried in this order.
struct Code {
  const char* code;
  int characteristic;
};
struct KindRows {
  const char* word;
  int element;
  std::vector<Code> codes;
};
// Built at the first call and shared afterwards. Kind words and codes are compared byte for byte,
// case included, with accented letters in Windows-1252. A kind word may stand in two rows, so a
// row that does not drop the line says nothing about the rows after it.
const std::vector<KindRows>& metrolog_filter_rows() {
  static const std::vector<KindRows> rows = {
      {"Pnt. Sup", 1, {{"X", 1}, {"Y", 2}, {"Z", 3}}},
      {"Surf. Pnt", 1, {{"X", 1}, {"Y", 2}, {"Z", 3}}},
      {"Pnt. Sup", 1, {{"D.N.", 4}, {"DN", 4}, {"N.D.", 4}, {"ND", 4}}},
      {"Surf. Pnt", 1, {{"N.D.", 4}, {"ND", 4}}},
      {"Punto", 1, {{"X", 1}, {"Y", 2}, {"Z", 3}, {"D.N.", 4}, {"DN", 4}, {"N.D.", 4}, {"ND", 4}}},
      {"Point", 1, {{"X", 1}, {"Y", 2}, {"Z", 3}, {"N.D.", 4}, {"ND", 4}}},
      {"Pnt. SPF", 1, {{"X", 1}, {"Y", 2}, {"Z", 3}, {"D.N.", 4}, {"DN", 4}, {"N.D.", 4}, {"ND", 4}}},
      {"C\xEDrculo", 3, {{"X", 1}, {"Y", 2}, {"Z", 3}, {"DIAM", 12}, {"RAD", 13}, {"E.F.", 9}}},
      {"circulo", 3, {{"X", 1}, {"Y", 2}, {"Z", 3}, {"DIAM", 12}, {"RAIO", 13}, {"E.F.", 9}}},
      {"Circle", 3, {{"X", 1}, {"Y", 2}, {"Z", 3}, {"DIAM", 12}, {"RAD", 13}, {"F.F.", 9}}},
      {"Coliso", 4, {{"X", 1}, {"Y", 2}, {"Z", 3}, {"LON", 11}, {"ANC", 10}, {"E.F.", 9}}},
      {"Slot", 4, {{"X", 1}, {"Y", 2}, {"Z", 3}, {"LEN", 11}, {"WID", 10}, {"F.F.", 9}}},
      {"RAN", 4, {{"X", 1}, {"Y", 2}, {"Z", 3}, {"COM", 11}, {"LAR", 10}, {"E.F.", 9}}},
      {"Rect\xE1ngulo", 5, {{"X", 1}, {"Y", 2}, {"Z", 3}, {"LON", 11}, {"ANC", 10}, {"E.F.", 9}}},
      {"Ret\xE2ngulo", 5, {{"X", 1}, {"Y", 2}, {"Z", 3}, {"E.F.", 9}, {"COM", 11}, {"LAR", 10}}},
      {"Rectangle", 5, {{"X", 1}, {"Y", 2}, {"Z", 3}, {"F.F.", 9}, {"WID", 10}, {"LEN", 11}}},
      {"Plano", 6, {{"XOY", 6}, {"YOZ", 7}, {"ZOX", 8}, {"XoY", 6}, {"YoZ", 7}, {"ZoX", 8}, {"DIST", 5}, {"E.F.", 9}}},
      {"Plane", 6, {{"XOY", 6}, {"YOZ", 7}, {"ZOX", 8}, {"XoY", 6}, {"YoZ", 7}, {"ZoX", 8}, {"DIST", 5}, {"F.F.", 9}}},
  };
  return rows;
}

// The Tutor branch: marker (index into TutorTexts::markers, -1 "PICK"),
// axis word, element, characteristic.
struct TutorRow {
  int marker;
  const char* axis;
  int element, characteristic;
};
// One axis word can belong to several elements: "X" under "PICK" tests entry (1, 1) of the filter,
// and under marker 4 it tests (3, 1). The header's marker decides, so axis and marker must both
// match.
constexpr TutorRow kTutorRows[] = {{-1, "X", 1, 1}, {-1, "Y", 1, 2}, {-1, "Z", 1, 3}, {0, "DS", 2, 4}, {1, "AXY", 2, 5},
                                   {2, "AXZ", 2, 6}, {3, "AYZ", 2, 7}, {4, "X", 3, 1},  {5, "Y", 3, 2},  {6, "Z", 3, 3}};

// The next word of `s` (up to its first blank) and `s` after it, leading
// blanks removed; a word may end the line.
std::string_view cut_word(std::string_view& s) {
  // `s` must not begin with a blank, or the word comes out empty. "A1  12.5 x" gives "A1" and
  // leaves "12.5 x"; an empty `s` gives an empty word, which is how the missing words of a short
  // line become empty.
  const size_t b = s.find(' ');
  const std::string_view w = s.substr(0, b == std::string_view::npos ? s.size() : b);
  s = b == std::string_view::npos ? std::string_view() : skip_blanks(s.substr(b));
  return w;
}

// Which table columns the data filter shows: `items[c]` is the data item of
// column c (0: always shown). A dropped last column stays last, blank.
struct Shown {
  std::vector<int> columns;
  bool last_blank = false;
};
Shown shown_columns(const std::vector<int>& items, const ReportFilters21& f) {
  Shown s;
  // Item 0 is tested for before the flag is read, so a column with that item stays whatever the
  // flags hold.
  const auto dropped = [&](int item) { return f.data_filter_on == 1 && item > 0 && f.data_filter_flags[size_t(item)] < 0; };
  // The last column is left to the lines below, so `items` must not be empty. With items {0, 2, 3,
  // 4, 5, 6, 7, 8} and flags 3 and 8 negative, columns 0, 1, 3, 4, 5, 6, 7 remain and the last of
  // them is blank.
  for (size_t c = 0; c + 1 < items.size(); ++c)
    if (!dropped(items[c])) s.columns.push_back(int(c));
  s.columns.push_back(int(items.size() - 1));
  s.last_blank = dropped(items.back());
  return s;
}

// `full` needs one text for each item given to shown_columns. Head row and value rows both pass
// through here with the same `s`, which keeps each head above its values; a blank last column
// loses its head too.
std::vector<Bytes> compacted(const std::vector<Bytes>& full, const Shown& s) {
  std::vector<Bytes> out;
  out.reserve(s.columns.size());
  for (int c : s.columns) out.push_back(cut(full[size_t(c)]));
  if (s.last_blank) out.back().clear();
  return out;
}

}  // namespace

bool ReportLines::next(std::string_view& line) {
  if (at_ >= s_.size()) return false;
  // A plain scan: find_first_of tests each byte against the set by a call.
  size_t end = at_;
  while (end < s_.size() && s_[end] != '\r' && s_[end] != '\n') ++end;
  if (end == s_.size()) {
    line = s_.substr(at_);
    at_ = s_.size();
  } else {
    line = s_.substr(at_, end - at_);
    at_ = end + 1;
    // The LF of a CR LF pair is taken along with its CR; otherwise it would come back as an empty
    // line and push the line numbers up.
    if (s_[end] == '\r' && at_ < s_.size() && s_[at_] == '\n') ++at_;
  }
  ++number_;
  return true;
}

// The text before the first ";" is passed over: "1;P1;X;10.2;" gives the name "P1", the code "X"
// and the first value "10.2". `f` is reused from line to line, so after an early return the fields
// not yet reached still hold the previous line's texts.
MetrologSplit split_metrolog_line(std::string_view line, MetrologFields& f) {
  if (line.find_first_not_of(' ') == std::string_view::npos) return MetrologSplit::kSkip;
  size_t semi = line.find(';');
  if (semi == std::string_view::npos) return MetrologSplit::kSkip;
  std::string_view s = skip_blanks(line.substr(semi + 1));
  semi = s.find(';');
  if (semi == std::string_view::npos) {
    // The name is filled in even for a line that breaks off here, as the callers test it against
    // the titles, and the grid against the element filter, before they count the line as broken.
    f.name.assign(s);
    return MetrologSplit::kNoName;
  }
  f.name.assign(s.substr(0, semi));
  s = skip_blanks(s.substr(semi + 1));
  semi = s.find(';');
  if (semi == std::string_view::npos) return MetrologSplit::kNoCode;
  f.code.assign(s.substr(0, semi));
  s = s.substr(semi + 1);
  for (Bytes& v : f.values) {
    s = skip_blanks(s);
    semi = s.find(';');
    // The rest is emptied along with the value, so the values after an unclosed one become empty
    // too: in "1;P1;X;10.2;10" the "10" is not taken and values 2 to 6 are empty.
    if (semi == std::string_view::npos) {
      v.clear();
      s = std::string_view();
      continue;
    }
    v.assign(s.substr(0, semi));
    s = s.substr(semi + 1);
  }
  for (const Bytes& v : f.values)
    if (!is_report_value(v)) return MetrologSplit::kNotAValue;
  return MetrologSplit::kRow;
}

// The kind word is looked for in the whole raw line, as the splitter keeps no field for it. The
// code must match to the byte: the splitter leaves blanks at its end, so "X " is not "X". A line
// with the word "Point" and the code "N.D." is dropped when filter[1][4] is negative.
bool metrolog_value_dropped(std::string_view raw, std::string_view code, const ValueFilterMatrix& filter) {
  for (const KindRows& k : metrolog_filter_rows()) {
    bool code_matches = false;
    for (const Code& c : k.codes)
      if (code == c.code && filter[size_t(k.element)][size_t(c.characteristic)] < 0) code_matches = true;
    if (code_matches && holds_word(raw, k.word)) return true;
  }
  return false;
}

// The entry is compared as a beginning: "p1" drops both "P1" and "P10", while "P10" leaves "P1"
// alone because the name is shorter than the entry.
bool element_dropped(std::string_view name, const std::vector<Bytes>& entries) {
  const Bytes n = upper_ltrim(name);
  if (n.empty()) return false;
  for (const Bytes& e : entries) {
    const Bytes u = upper_ltrim(e);
    if (n.compare(0, u.size(), u) == 0) return true;
  }
  return false;
}

void parse_tutor(std::string_view content, const TutorTexts& texts, const ReportFilters21& filters,
                 const std::function<void(const TutorValueLine&)>& take) {
  // The element filter's entries, "#" and blanks in front left out: an
  // entry names an element, as the name it tests does.
  std::vector<Bytes> entries;
  if (filters.element_filter_on == 1)
    for (const Bytes& e : filters.element_filter_names) {
      Bytes u = upper_ltrim(e);
      // An entry of nothing but "#" and blanks is erased whole, since the missing position is
      // brought down to the size. It is then left out, because an empty entry would match the
      // beginning of every feature name.
      u.erase(0, std::min(u.size(), u.find_first_not_of("# ")));
      if (!u.empty()) entries.push_back(u);
    }
  ReportLines lines(content);
  std::string_view l;
  bool in_block = false, dropped = false;
  TutorValueLine v;
  while (lines.next(l)) {
    // A header is recognised inside a block as well as outside. Its texts stay in `v` until the
    // next header, so several blocks can follow one header and all carry its name.
    if (!l.empty() && l[0] == '#' && holds(l, texts.header_keyword)) {
      std::string_view s = skip_blanks(l.substr(1));
      const std::string_view word = cut_word(s);
      // The name keeps the line's first two bytes: a header "# P1 CIRCLE 3" gives the name "# P1",
      // the kind "CIRCLE" and the header rest "CIRCLE 3". The element filter below gets the bare
      // "P1".
      v.name = Bytes(l.substr(0, std::min<size_t>(2, l.size()))) + Bytes(word);
      v.kind.assign(s.substr(0, std::min(s.size(), s.find(' '))));
      v.header_rest.assign(s);
      // The tests below see the header without its name, so a header that is nothing but a name
      // counts as a blank line, and one holding the block keyword after the name opens the block
      // itself.
      l = s;
      Bytes own = rt::upper(word);
      dropped = false;
      for (const Bytes& e : entries)
        if (own.compare(0, e.size(), e) == 0) dropped = true;
    }
    if (trim_view(l).empty()) {
      in_block = false;
      continue;
    }
    // The column titles are passed over without opening or closing a block.
    if (holds(l, "MED.") && holds(l, "TEO.") && holds(l, "DEV")) continue;
    if (!in_block) {
      // The line with the keyword opens the block but is not taken as a value line itself.
      if (holds(l, texts.block_keyword)) in_block = true;
      continue;
    }
    // Tested after the block tracking, so that a dropped feature's blank and keyword lines still
    // move the state on.
    if (dropped) continue;
    std::string_view s = skip_blanks(l);
    if (filters.value_filter_on == 1) {
      // The axis is looked at without being cut off, so it still becomes the first of the six
      // words below.
      const std::string_view axis = s.substr(0, std::min(s.size(), s.find(' ')));
      bool skip = false;
      for (const TutorRow& r : kTutorRows) {
        const std::string_view marker = r.marker < 0 ? std::string_view("PICK") : texts.markers[size_t(r.marker)];
        if (axis == r.axis && filters.value_filter[size_t(r.element)][size_t(r.characteristic)] < 0 &&
            holds(v.header_rest, marker)) {
          skip = true;
          break;
        }
      }
      if (skip) continue;
    }
    for (Bytes& w : v.words) w.assign(cut_word(s));
    v.rest.assign(trim_view(s));
    v.line = lines.number();
    // The same object is handed over for each line and filled again for the next, so `take` must
    // copy what it wants to keep.
    take(v);
  }
}

GridTable metrolog_grid_table(std::string_view content, const ReportFilters21& filters,
                              const std::array<Bytes, 5>& heads, const std::vector<Bytes>& title_words) {
  // Item 1 is the kind column of the Tutor table and has no column here.
  const Shown shown = shown_columns({0, 2, 3, 4, 5, 6, 7, 8}, filters);
  GridTable t;
  t.shown = int(shown.columns.size());
  // The head row goes in before any line is read, so the table has a row 0 even for an empty
  // report.
  t.rows.push_back(compacted({Bytes(), heads[0].substr(0, 5), "MED", heads[1].substr(0, 7), "DESV",
                              heads[2].substr(0, 10), heads[3].substr(0, 9), heads[4].substr(0, 8)},
                             shown));
  ReportLines lines(content);
  std::string_view l;
  MetrologFields f;
  std::vector<Bytes> full(8);
  while (lines.next(l)) {
    const MetrologSplit split = split_metrolog_line(l, f);
    if (split == MetrologSplit::kSkip) continue;
    // Titles are tested before the split result, as the words standing in a title line's value
    // fields would otherwise have it counted as broken.
    bool title = false;
    for (const Bytes& w : title_words) title = title || holds(f.name, w);
    if (title) continue;
    // Also ahead of the broken count: a broken line of an element the user filtered out is not
    // reported.
    if (filters.element_filter_on == 1 && element_dropped(f.name, filters.element_filter_names)) continue;
    if (split != MetrologSplit::kRow) {
      if (t.broken_lines++ == 0) t.first_broken_line = lines.number();
      continue;
    }
    if (filters.value_filter_on == 1 && metrolog_value_dropped(l, f.code, filters.value_filter)) continue;
    full[0] = f.name;
    full[1] = f.code;
    for (size_t i = 0; i < 6; ++i) full[i + 2] = f.values[i];
    t.rows.push_back(compacted(full, shown));
  }
  return t;
}

GridTable tutor_grid_table(std::string_view content, const TutorTexts& texts, const ReportFilters21& filters,
                           const std::array<Bytes, 5>& heads) {
  // Items 6 and 7 stand in the order 7, 6.
  const Shown shown = shown_columns({0, 1, 2, 3, 4, 5, 7, 6, 8}, filters);
  GridTable t;
  t.shown = int(shown.columns.size());
  t.rows.push_back(compacted({Bytes(), heads[0].substr(0, 6), "EJE", "MED", heads[1].substr(0, 7), "DESV",
                              heads[2].substr(0, 9), heads[3].substr(0, 10), heads[4].substr(0, 8)},
                             shown));
  std::vector<Bytes> full(9);
  // The first word, the axis, lands in column 2 and the rest of the line in column 8.
  parse_tutor(content, texts, filters, [&](const TutorValueLine& v) {
    full[0] = v.name;
    full[1] = v.kind;
    for (size_t i = 0; i < 6; ++i) full[i + 2] = v.words[i];
    full[8] = v.rest;
    t.rows.push_back(compacted(full, shown));
  });
  return t;
}

// Call it before each report, or the new lines are added to the old ones. The head row is not
// counted in lines().
void CmmRunTable::reset(bool head_row, const Cells& heads) {
  rows_.clear();
  labels_.clear();
  cells_.clear();
  started_ = false;
  previous_.clear();
  lines_ = 0;
  if (head_row) rows_.push_back({heads});
}

void CmmRunTable::add(const Bytes& key, Cells cells) {
  ++lines_;
  // `started_` opens a row for the first line even when its key is empty and so equal to the
  // cleared `previous_`; without it the line would join the head row, or no row at all. Keys A, A,
  // B, A make three rows of 2, 1 and 1 lines.
  if (!started_ || key != previous_) {
    rows_.emplace_back();
    previous_ = key;
    started_ = true;
  }
  rows_.back().push_back(std::move(cells));
}

// Call it after the last add, as later lines are not found until it runs again. The head row is
// indexed like the others. Rows are never empty, because add() fills each one it opens, so front()
// is valid.
void CmmRunTable::index(int label_col, int value_col) {
  labels_.clear();
  cells_.clear();
  for (size_t r = 0; r < rows_.size(); ++r) {
    const Bytes& label = rows_[r].front()[size_t(label_col)];
    labels_[label] = int(r + 1);
    for (size_t j = 0; j < rows_[r].size(); ++j) {
      Bytes key = label;
      // The zero byte keeps the two parts of the key apart: without it label "AB" with value "C"
      // and label "A" with value "BC" would share one key.
      key += '\0';
      key += rows_[r][j][size_t(value_col)];
      cells_[std::move(key)] = {int(r + 1), int(j + 1)};
    }
  }
}

int CmmRunTable::row_of(const Bytes& label) const {
  const auto it = labels_.find(label);
  return it == labels_.end() ? 0 : it->second;
}

std::pair<int, int> CmmRunTable::cell_of(const Bytes& label, const Bytes& value) const {
  Bytes key = label;
  key += '\0';
  key += value;
  const auto it = cells_.find(key);
  return it == cells_.end() ? std::pair{0, 0} : it->second;
}

// The caller resets the table before and indexes it after. No filter applies here, and columns 0,
// 9 and 10 stay empty.
RunSkips metrolog_run_table(std::string_view content, const std::vector<Bytes>& title_texts, CmmRunTable& table) {
  RunSkips skips;
  ReportLines lines(content);
  std::string_view l;
  MetrologFields f;
  while (lines.next(l)) {
    const MetrologSplit split = split_metrolog_line(l, f);
    if (split == MetrologSplit::kSkip) continue;
    bool title = false;
    for (const Bytes& w : title_texts) title = title || holds(f.name, w);
    if (title) continue;
    if (split != MetrologSplit::kRow) {
      if (skips.count++ == 0) skips.first = lines.number();
      continue;
    }
    CmmRunTable::Cells c;
    c[1] = f.name;
    c[2] = f.code;
    for (size_t i = 0; i < 6; ++i) c[i + 3] = f.values[i];
    table.add(f.name, std::move(c));
  }
  return skips;
}

void tutor_run_table(std::string_view content, const TutorTexts& texts, const ReportFilters21& filters,
                     CmmRunTable& table) {
  // Rows are grouped by the name alone, while a label made of name and kind is taken from a row's
  // first line.
  parse_tutor(content, texts, filters, [&](const TutorValueLine& v) {
    CmmRunTable::Cells c;
    c[0] = v.name;
    c[1] = v.name + " " + v.kind;
    c[2] = v.kind;
    for (size_t i = 0; i < 6; ++i) c[i + 3] = v.words[i];
    c[9] = v.rest;
    table.add(v.name, std::move(c));
  });
}

}  // namespace templates
