// The cell listing's reader and the lookup of grid rows, apart from the
// spreadsheet application (the fuzzer takes them alone).

#include <cctype>

#include "measurement/workbook_fill.h"
#include "runtime/errors.h"

namespace measurement {

using rt::Bytes;

namespace {

Bytes without_blanks(const Bytes& s) {
  Bytes out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

// The cast keeps bytes above 127, such as accented Latin-1 letters, from reaching toupper as
// negative values, which is undefined.
char upper_char(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

// Fields count from 0, so field 2 is bytes 16 to 23. A line that ends early gives a shorter or
// empty field.
Bytes field(std::string_view line, size_t k) {
  const size_t at = 8 * k;
  return at < line.size() ? Bytes(line.substr(at, 8)) : Bytes();
}

bool equal_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper_char(a[i]) != upper_char(b[i])) return false;
  return true;
}

// An empty base matches everything; find_value_cell rules it out before calling.
bool begins_nocase(std::string_view s, std::string_view base) {
  return s.size() >= base.size() && equal_nocase(s.substr(0, base.size()), base);
}

// A sheet or row number; one too large to be a number at all reads as 0,
// which names no sheet.
int whole_number(std::string_view s) {
  double v = 0;
  try {
    v = rt::read_number(s);
  } catch (const rt::Error&) {
    return 0;
  }
  // Written as a negated range so that a NaN fails it too and reads as 0.
  if (!(v > -2147483648.0 && v < 2147483647.0)) return 0;
  return rt::round_half_even(v);
}

}  // namespace

std::vector<ValueCell> read_cell_listing(std::string_view text, int base_column) {
  std::vector<ValueCell> out;
  int sheet = 0, row = 0, column = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    // A CR LF pair counts as one break, a lone CR or LF as one as well.
    start = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
    const size_t h = line.find("Hoja n"), f = line.find("fila n");
    if (h != std::string_view::npos && f != std::string_view::npos) {
      // Skips the six letters of the label and two more characters. In "Hoja n\xba 12 fila n\xba
      // 7" the sheet is read from offset 8, giving 12, and the row from offset 19, giving 7. Both
      // hold for the data lines below until the next such line.
      const size_t a = h + 8;
      sheet = a < f ? whole_number(line.substr(a, f - a)) : 0;
      row = f + 8 < line.size() ? whole_number(line.substr(f + 8)) : 0;
      continue;
    }
    const size_t r = line.find("Relev\xe9s");
    if (r != std::string_view::npos) {
      // The heading's offset gives its 8-character field; the + 1 lets it start one character
      // early, so offsets 39 and 40 both give 5.
      column = int((r + 1) / 8);
      continue;
    }
    const Bytes a = rt::trim(field(line, 2));
    if (a.empty()) continue;
    const Bytes b = rt::trim(field(line, 4));
    ValueCell v;
    v.dash_key = without_blanks(a + "-" + b);
    v.underscore_key = without_blanks(a + "_" + b);
    const Bytes axis = line.size() > 40 ? without_blanks(Bytes(1, line[40])) : Bytes();
    const char u = axis.empty() ? 0 : upper_char(axis[0]);
    // The axis is added only if the key does not already end in it. Fields 12 and 3 with axis X
    // give "12-3_X"; 12 and 3X give "12-3X_". lookup_name builds the same two shapes.
    if ((u == 'X' || u == 'Y' || u == 'Z') && !v.dash_key.empty() && upper_char(v.dash_key.back()) != u) {
      v.dash_key += "_" + axis;
      v.underscore_key += "_" + axis;
    } else {
      v.dash_key += "_";
      v.underscore_key += "_";
    }
    v.sheet_number = sheet;
    v.row_number = row;
    v.column_number = column + base_column;
    out.push_back(std::move(v));
  }
  return out;
}

// Trailing axis letters of the name give way to the axis asked for: "12-3X" with Y becomes
// "12-3Y_", while "12-3" with X becomes "12-3_X". Without an axis, "12-3_*" takes the first axis
// listed.
Bytes lookup_name(const Bytes& name, const Bytes& axis) {
  Bytes n = name;
  bool removed = false;
  while (!n.empty()) {
    const char u = upper_char(n.back());
    if (u != 'X' && u != 'Y' && u != 'Z') break;
    n.pop_back();
    removed = true;
  }
  if (n.empty()) return {};
  if (axis.empty()) return n + "_*";
  return removed ? n + axis + "_" : n + "_" + axis;
}

// A trailing "*" or "*_" asks for a prefix match, otherwise the whole key must agree. "12-3_*"
// finds "12-3_X" but not "12-30_X", as the underscore stays in the base. With duplicates the
// earliest entry in the listing wins.
int find_value_cell(const std::vector<ValueCell>& cells, const Bytes& lookup) {
  if (lookup.empty()) return -1;
  bool prefix = false;
  Bytes base = lookup;
  if (lookup.size() >= 2 && lookup.compare(lookup.size() - 2, 2, "*_") == 0) {
    base = lookup.substr(0, lookup.size() - 2);
    prefix = true;
  } else if (lookup.back() == '*') {
    base = lookup.substr(0, lookup.size() - 1);
    prefix = true;
  }
  // A bare "*" would otherwise match the first cell whatever its name.
  if (base.empty()) return -1;
  for (size_t i = 0; i < cells.size(); ++i) {
    const ValueCell& c = cells[i];
    const bool hit = prefix ? begins_nocase(c.dash_key, base) || begins_nocase(c.underscore_key, base)
                            : equal_nocase(c.dash_key, base) || equal_nocase(c.underscore_key, base);
    if (hit) return int(i);
  }
  return -1;
}

// Unlike whole_number, this lets an rt::Error from read_number through to the caller.
double deviation_number(const Bytes& text) { return rt::read_number(rt::decimal_points(text)); }

}  // namespace measurement
