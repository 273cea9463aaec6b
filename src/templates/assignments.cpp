/*
 * Keeps the table of cell assignments and turns it into template text and back. The rows sit in
 * one shared TemplateState while their count sits in the grid state, so adding and removing must
 * change both together. Going out, numbers and texts are laid in print zones; coming in, the rows
 * are taken from the counted lines and what follows them is handed on as one text, from which the
 * sort column and the names list are read.
 */
#include "templates/assignments.h"

#include <algorithm>
#include <cstdio>

#include "platform/spreadsheet/spreadsheet.h"
#include "templates/grid_state.h"

namespace templates {

TemplateState& template_state() {
  static TemplateState s;
  return s;
}

int assignment_count() { return grid_state().assignment_count; }

// An index outside 0 to 5000 throws std::out_of_range. One between the count and 5000 passes and
// gives a row that is not in use.
TemplateAssignment& assignment(int k) { return template_state().assignments.at(size_t(k)); }

bool append_assignment(const TemplateAssignment& a) {
  int& n = grid_state().assignment_count;
  if (n >= kMaxAssignments) return false;
  // Raised before the row is stored because rows start at 1: the first one lands at index 1. A
  // full table leaves both count and rows unchanged.
  ++n;
  template_state().assignments[size_t(n)] = a;
  return true;
}

void remove_assignment(int k) {
  int& n = grid_state().assignment_count;
  if (k < 1 || k > n) return;
  auto& rows = template_state().assignments;
  // With k = 2 and n = 4, rows 3 and 4 move to 2 and 3. Old row 4 stays behind past the count
  // until an append overwrites it.
  std::move(rows.begin() + k + 1, rows.begin() + n + 1, rows.begin() + k);
  --n;
}

Bytes printed_number(long long v) {
  return (v < 0 ? "" : " ") + std::to_string(v) + " ";
}

Bytes print_zones(const std::vector<Bytes>& items) {
  Bytes out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      // The next zone start strictly after the print position.
      const size_t next = (out.size() / 14 + 1) * 14;
      // After 3 characters, 3 / 14 + 1 = 1, so the next zone starts at 14 and 11 blanks are added.
      // After exactly 14 it starts at 28, so two items never touch.
      out.append(next - out.size(), ' ');
    }
    out += items[i];
  }
  return out;
}

Bytes template_text(std::string_view title, const std::vector<TemplateAssignment>& rows) {
  Bytes out = Bytes(title) + "\r\n\r\n" + printed_number(long(rows.size())) + "\r\n";
  for (const TemplateAssignment& a : rows)
    out += print_zones({printed_number(a.result_col), printed_number(a.result_row), printed_number(a.sheet_col),
                        printed_number(a.sheet_row), printed_number(a.horizontal), printed_number(a.sign_mode),
                        printed_number(a.span), a.label, a.value_text, a.column_header}) +
           "\r\n";
  return out;
}

namespace {

// Ends a line at CR LF, a lone CR or a lone LF. Empty lines are kept, so index plus one is the
// line number. The views point into `text`, which must outlive them.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool is_separator(char c) { return c == ' ' || c == ',' || c == '\t'; }

// A whole number as "Input #" takes it; false for anything else.
bool whole_number(std::string_view t, int& out) {
  // Ten characters, sign included, keep the sum below far inside a long long; the int range is
  // checked after it.
  if (t.empty() || t.size() > 10) return false;
  size_t i = t[0] == '-' || t[0] == '+' ? 1 : 0;
  if (i == t.size()) return false;
  long long v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    v = v * 10 + (t[i] - '0');
  }
  if (v > 2147483647LL) return false;
  out = int(t[0] == '-' ? -v : v);
  return true;
}

// Splits `text` at its last blank: what follows goes to `later`, the rest
// (without outer blanks) is returned.
Bytes split_last(const Bytes& text, Bytes& later) {
  const Bytes t = rt::trim(text);
  const size_t blank = t.rfind(' ');
  // A single word goes to `later` and nothing is returned, so when texts are missing it is the
  // leading ones that end up empty.
  if (blank == Bytes::npos) {
    later = t;
    return Bytes();
  }
  later = rt::trim(std::string_view(t).substr(blank + 1));
  return rt::trim(std::string_view(t).substr(0, blank));
}

}  // namespace

TemplateRead read_template_text(std::string_view text) {
  TemplateRead out;
  const auto lines = lines_of(text);
  size_t i = 1;  // the title line is dropped
  while (i < lines.size() && rt::trim(lines[i]).empty()) ++i;
  if (i >= lines.size()) return out;
  int count = 0;
  // Without a usable count no rows are read: the line is noted, and declared_count stays 0 and
  // `rest` empty.
  if (!whole_number(rt::trim(lines[i]), count) || count < 0) {
    out.skipped_lines.push_back(int(i) + 1);
    return out;
  }
  out.declared_count = count;
  ++i;
  int taken = 0;
  for (; i < lines.size() && taken < count; ++i) {
    // Counted before the line is judged, so a bad line uses up its place and the tail still starts
    // where it should: a count of 3 with one bad line gives two rows.
    ++taken;
    const std::string_view line = lines[i];
    int numbers[7] = {};
    size_t p = 0;
    bool ok = true;
    for (int k = 0; k < 7 && ok; ++k) {
      while (p < line.size() && is_separator(line[p])) ++p;
      size_t e = p;
      while (e < line.size() && !is_separator(line[e])) ++e;
      // At the end of the line the piece is empty and fails, so a line with fewer than seven
      // numbers is skipped.
      ok = whole_number(line.substr(p, e - p), numbers[k]);
      p = e;
    }
    // Cells outside a worksheet, or a span that runs past its end, are
    // bad lines like any other: taken, they would grow the grids without
    // bound or stop every later run.
    const auto within = [](int v, int limit) { return v >= 0 && v < limit; };
    if (ok)
      ok = within(numbers[0], platform::kSheetColumns) && within(numbers[1], platform::kSheetRows) &&
           within(numbers[2], platform::kSheetColumns) && within(numbers[3], platform::kSheetRows) &&
           within(numbers[6], platform::kSheetRows);
    if (!ok) {
      out.skipped_lines.push_back(int(i) + 1);
      continue;
    }
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
    if (p < line.size() && line[p] == ',') ++p;
    while (p < line.size() && line[p] == ' ') ++p;
    const size_t comma = line.find(',', p);
    const Bytes rest(line.substr(p, comma == std::string_view::npos ? std::string_view::npos : comma - p));
    TemplateAssignment a{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5], numbers[6], {}, {}, {}};
    // Taken apart from the right, so only the label can hold blanks: "DIA 1 12.5 NOM" gives header
    // "NOM", value "12.5" and label "DIA 1".
    const Bytes first = split_last(rest, a.column_header);
    a.label = split_last(first, a.value_text);
    out.rows.push_back(std::move(a));
  }
  for (; i < lines.size(); ++i) out.rest += Bytes(lines[i]) + "\r\n";
  return out;
}

TemplateTail read_template_tail(std::string_view rest) {
  TemplateTail tail;
  const auto lines = lines_of(rest);
  for (size_t i = 0; i < lines.size(); ++i) {
    const Bytes line = rt::trim(lines[i]);
    // The marker ends the search: an ORDENADO line after it belongs to the names list and sets no
    // sort.
    if (rt::upper(line) == rt::upper(kNamesListMarker)) {
      tail.has_names_list = true;
      for (size_t j = i; j < lines.size(); ++j) tail.names_list += Bytes(lines[j]) + "\r\n";
      break;
    }
    if (rt::upper(line).starts_with("ORDENADO")) {
      Bytes number = rt::trim(std::string_view(line).substr(8));
      // Advancing i uses up the next line, so it is not looked at again as a line of its own.
      if (number.empty() && i + 1 < lines.size()) number = rt::trim(lines[++i]);
      int n = 0;
      tail.sort_column = whole_number(number, n) ? n : 0;
    }
  }
  return tail;
}

Bytes relation_line(int result_col, int result_row, int sheet_col, int sheet_row, std::string_view separator) {
  auto four = [](int v) {
    Bytes s = std::to_string(v);
    if (s.size() < 4) s.insert(0, 4 - s.size(), ' ');
    return s;
  };
  return four(result_col) + "-" + four(result_row) + Bytes(separator) + four(sheet_col) + "-" + four(sheet_row);
}

}  // namespace templates
