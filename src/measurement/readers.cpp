// The readers of the measuring-machine exchange, free of the store, the
// files and the text tables: Metrolog result lines to VDA-FS point cards,
// the reorderings of Metrolog programs and reports, parameter-set files,
// the probe-orientation file, the machine file, the end of a machine reply
// and the elements of a CMM element list. The procedures
// that read the files and show what these find live beside each header.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <unordered_map>

#include "cad_io/vda_header.h"
#include "measurement/machine_config.h"
#include "measurement/metrolog_order.h"
#include "measurement/metrolog_results.h"
#include "measurement/cards.h"
#include "measurement/parameter_set.h"
#include "measurement/probe_link.h"
#include "measurement/section_curves.h"
#include "runtime/text.h"

namespace measurement {

namespace {

// A padded card is 80 characters wide: 72 of content and the eight digits of card_text.
constexpr int kContentColumns = 72;

// Eight digits with leading zeros, ten times the counter.
std::string card_text(int counter) {
  // Counter 122 gives "00001220".
  char out[16];
  std::snprintf(out, sizeof out, "%08d", 10 * counter);
  return out;
}

// The leading number of a text, or nothing when it is out of range.
std::optional<double> number_of(std::string_view text) {
  // Turns the exception of read_number into an empty result, so that the parsers can report a bad
  // line and need no handler of their own.
  try {
    return rt::read_number(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// One output's cards: the statement being built and the counter of its cards.
class CardWriter {
 public:
  explicit CardWriter(std::string& out) : out_(out) {}
  // Ends a card of content `c`: padded to column 72, or, when longer,
  // continued where card_cut breaks it.
  void card(std::string c) {
    // Relies on card_cut returning between 1 and 72: a cut of 0 would never shorten the text, and
    // one above 72 would make the unsigned padding length in put_card wrap around.
    while (c.size() > size_t(kContentColumns)) {
      const size_t cut = card_cut(c);
      put_card(c.substr(0, cut));
      c.erase(0, cut);
    }
    put_card(c);
  }
  // A card without padding (the closing cards).
  void bare(const std::string& c) { out_ += c + card_text(++counter_) + "\r\n"; }

 private:
  void put_card(const std::string& c) {
    out_ += c;
    out_.append(size_t(kContentColumns) - c.size(), ' ');
    out_ += card_text(++counter_) + "\r\n";
  }
  std::string& out_;
  // Raised before use, so the first card written here carries counter 122. The header cards made
  // by vdafs_point_header use 100 to 120.
  int counter_ = 121;
};

// A data line cut into its fields, blanks at the start of each removed.
struct DataLine {
  std::string name, characteristic_on, measured, nominal;
};

// An empty key matches nothing, whereas a plain find would report it at position 0 of every line.
// A keyword left empty therefore switches its test off.
bool contains(std::string_view s, std::string_view key) { return !key.empty() && s.find(key) != std::string_view::npos; }

}  // namespace

std::string vdafs_point_header() {
  std::string out;
  for (int i = 0; i < 21; ++i) {
    std::string c = cad_io::kVdaHeaderCards[i];
    // The header texts must not be longer than 72 characters, or this unsigned difference wraps
    // around.
    c.append(72 - c.size(), ' ');
    out += c + card_text(100 + i) + "\r\n";
  }
  return out;
}

// Reads the text in one pass, one axis a line. Neighbouring lines of one element with rising axes
// are joined into one point statement, with the nominal values going to output 0 and the measured
// ones to output 1. The same lines fill a MetrologPoint for r.points. A bad line is skipped, and
// only the first one is kept in bad_line.
MetrologConversion convert_metrolog_results(std::string_view text, const MetrologTexts& texts, int store_filter) {
  MetrologConversion r;
  CardWriter cards[2] = {CardWriter(r.output[0]), CardWriter(r.output[1])};
  for (int o = 0; o < 2; ++o) r.output[o] = vdafs_point_header() + texts.after_header[o] + "\r\n";

  // The statement being built, in both outputs at once.
  std::string statement[2];
  int last_axis = 0;  // 0: none open
  // Fills the coordinates that never came with zeros: a statement that ends after X gets ",0,0",
  // one that ends after Y gets ",0". With no statement open it does nothing, so it can be called
  // at any time.
  auto close_statement = [&] {
    if (last_axis == 0) return;
    for (int o = 0; o < 2; ++o) {
      if (last_axis == 1) statement[o] += ",0,0";
      if (last_axis == 2) statement[o] += ",0";
      cards[o].card(statement[o]);
      statement[o].clear();
    }
    last_axis = 0;
  };

  // The element being read.
  std::string previous;
  bool kind = false, seen_dn = false, seen[3] = {false, false, false};
  MetrologPoint element;
  auto store = [&] {
    if (previous.empty()) return;
    // A filter of 0 admits any element; otherwise the name must begin with BRD in either case, or
    // the kind keyword must have been found. Even then the point is kept only with a deviation and
    // all three axes read.
    const bool eligible = store_filter == 0 || rt::upper(previous).rfind("BRD", 0) == 0 || kind;
    if (eligible && seen_dn && seen[0] && seen[1] && seen[2]) r.points.push_back(element);
  };

  size_t pos = 0;
  int line_no = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Lines without a ";" are passed over silently; one that has some but fewer than six counts as
    // bad further down.
    if (line.empty() || line.find(';') == std::string_view::npos) continue;

    // Fields 1 to 6, each closed by ";".
    std::string_view field[6];
    size_t at = 0;
    bool complete = true;
    for (int f = 0; f < 6; ++f) {
      const size_t semi = line.find(';', at);
      if (semi == std::string_view::npos) {
        complete = false;
        break;
      }
      std::string_view v = line.substr(at, semi - at);
      while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
      field[f] = v;
      at = semi + 1;
    }
    if (!complete) {
      if (r.bad_line == 0) r.bad_line = line_no;
      continue;
    }
    const std::string name(field[1]);
    // From the name on: the kind keyword's place.
    const std::string_view from_name = line.substr(size_t(field[1].data() - line.data()));
    // The name change is what ends an element. store must run before element is replaced below,
    // and the flags are cleared only after it has used them.
    if (!previous.empty() && previous != name) {
      store();
      close_statement();
      kind = contains(from_name, texts.kind_keyword);
      seen_dn = seen[0] = seen[1] = seen[2] = false;
    }
    if (previous != name) element = MetrologPoint{name};
    previous = name;
    // Tested after the name change was handled, so a skipped line still closes the element before
    // it.
    bool skip = false;
    for (const std::string& k : texts.skipped) skip = skip || contains(name, k);
    if (skip) continue;

    // The normal deviation, from field 3 on.
    const std::string_view from3 = line.substr(size_t(field[2].data() - line.data()));
    size_t dn_at = std::string_view::npos;
    // The value is taken from five characters after the start of the keyword, whatever the
    // keyword's length; for "DN;" it starts right behind the semicolon.
    if (contains(from3, texts.deviation_keyword)) dn_at = from3.find(texts.deviation_keyword) + 5;
    else if (contains(from3, "DN;")) dn_at = from3.find("DN;") + 3;
    if (dn_at != std::string_view::npos) {
      const size_t close = from3.find(';', dn_at);
      if (close == std::string_view::npos) {
        if (r.bad_line == 0) r.bad_line = line_no;
        continue;
      }
      const std::optional<double> dn = number_of(rt::trim(from3.substr(dn_at, close - dn_at)));
      if (!dn) {
        if (r.bad_line == 0) r.bad_line = line_no;
        continue;
      }
      seen_dn = true;
      element.deviation = *dn;
    }
    // An empty field counts as zero, both in the cards and in the stored point.
    const std::string measured = field[3].empty() ? "0.0" : std::string(field[3]);
    const std::string nominal = field[4].empty() ? "0.0" : std::string(field[4]);

    int axis = 0;
    // The last match wins, so a line holding both ";X;" and ";Z;" is taken as Z. Lines with no
    // axis may still have supplied the deviation above.
    if (line.find(";X;") != std::string_view::npos) axis = 1;
    if (line.find(";Y;") != std::string_view::npos) axis = 2;
    if (line.find(";Z;") != std::string_view::npos) axis = 3;
    if (axis == 0) continue;
    // A coordinate that is not a number would be copied into the cards as it is.
    const std::optional<double> m = coordinate_of(measured), n = coordinate_of(nominal);
    if (!m || !n) {
      if (r.bad_line == 0) r.bad_line = line_no;
      continue;
    }
    seen[axis - 1] = true;
    element.measured[axis - 1] = *m;
    element.nominal[axis - 1] = *n;

    const std::string* value[2] = {&nominal, &measured};
    // A higher axis continues the open statement. X = 1 followed by Z = 3 gives "1,0,3", the
    // missing Y being filled in. An equal or lower axis starts a new statement, even under the
    // same name.
    if (last_axis != 0 && axis > last_axis) {
      for (int o = 0; o < 2; ++o) statement[o] += (last_axis == 1 && axis == 3) ? ",0," : ",";
    } else {
      // The leading axes are filled here and the trailing ones on closing: Y = 5 alone becomes
      // "0,5,0".
      close_statement();
      for (int o = 0; o < 2; ++o)
        statement[o] = name + texts.statement[o] + (axis == 2 ? "0," : axis == 3 ? "0,0," : "");
    }
    for (int o = 0; o < 2; ++o) statement[o] += *value[o];
    last_axis = axis;
  }
  // No name change follows the last element, so it is stored and its statement closed here, before
  // the closing cards.
  store();
  close_statement();
  for (int o = 0; o < 2; ++o) {
    cards[o].bare(texts.closing[o][0]);
    cards[o].bare(texts.closing[o][1]);
  }
  return r;
}

namespace {

constexpr size_t kRecordWidth = 200;

// The lines of a text without their ends (CR LF or LF); a last line without
// an end counts, an empty text has none.
std::vector<std::string_view> text_lines(std::string_view text) {
  std::vector<std::string_view> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view l = text.substr(pos, end - pos);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    out.push_back(l);
    pos = end + 1;
  }
  return out;
}

std::string_view ltrim_view(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// Field 2 of a ";"-separated line, leading blanks removed; empty when the
// line has no second ";".
std::string_view field2(std::string_view line) {
  const size_t a = line.find(';');
  if (a == std::string_view::npos) return {};
  const size_t b = line.find(';', a + 1);
  if (b == std::string_view::npos) return {};
  return ltrim_view(line.substr(a + 1, b - a - 1));
}

// The number of an element name: the text after its last "-".
int element_number(std::string_view name) {
  // "AB-12" gives 12; a name without a dash is read whole.
  const size_t dash = name.rfind('-');
  const std::optional<double> v = number_of(ltrim_view(dash == std::string_view::npos ? name : name.substr(dash + 1)));
  // The bound keeps the rounding within int, and the negated comparison refuses NaN as well. The
  // result 0 means no usable number, and reorder_program does not index it.
  if (!v || !(std::fabs(*v) < 2e9)) return 0;
  return rt::round_half_even(*v);
}

}  // namespace

ProgramReorder reorder_program(std::string_view program, std::string_view order_list) {
  ProgramReorder r;
  const std::vector<std::string_view> lines = text_lines(program);
  if (lines.empty()) {
    r.bad_file = 1, r.bad_line = 1;
    return r;
  }
  // The elements, each its first and last line; the index by number.
  struct Element {
    size_t first, last;
  };
  std::vector<Element> elements;
  std::unordered_map<int, size_t> index;
  std::string_view current;
  int current_number = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string_view l = lines[i];
    if (std::count(l.begin(), l.end(), ';') < 2) {
      // bad_line is shared by both inputs, so a fault in the program takes precedence over one in
      // the order list.
      if (r.bad_line == 0) r.bad_file = 1, r.bad_line = int(i) + 1;
      continue;
    }
    if (l.size() > kRecordWidth) r.cut.push_back(int(i) + 1);
    const std::string_view name = field2(l);
    // The empty test is needed because current starts empty: a first line with an empty name would
    // otherwise extend an element that does not exist.
    if (elements.empty() || name != current) {
      // A plane gets number 0 and stays out of the index, so the order list cannot call it by
      // number.
      const bool plane = l.substr(0, l.find(';')) == "Plano";
      current = name;
      current_number = plane ? 0 : element_number(name);
      elements.push_back({i, i});
      if (current_number > 0) {
        // A number used by several elements is listed once as a duplicate, and the index then
        // points to the latest of them.
        if (index.count(current_number) && std::find(r.duplicates.begin(), r.duplicates.end(), current_number) == r.duplicates.end())
          r.duplicates.push_back(current_number);
        index[current_number] = elements.size() - 1;
      }
    } else {
      elements.back().last = i;
    }
  }
  r.output = std::string(lines[0]) + "\r\n";
  const std::vector<std::string_view> order = text_lines(order_list);
  for (size_t k = 0; k < order.size(); ++k) {
    const std::string_view o = ltrim_view(order[k]);
    const size_t dash = o.find('-');
    if (dash == std::string_view::npos) {
      if (rt::trim(o).empty()) continue;
      if (r.bad_line == 0) r.bad_file = 2, r.bad_line = int(k) + 1;
      continue;
    }
    // The number stands before the first dash here, unlike in the program's names, where it
    // follows the last: "12-AB" calls element 12.
    const std::optional<double> v = number_of(o.substr(0, dash));
    // A value out of range becomes 0, which is never in the index and so ends up among the unknown
    // numbers.
    const int n = v && std::fabs(*v) < 2e9 ? rt::round_half_even(*v) : 0;
    const auto it = index.find(n);
    if (it == index.end()) {
      if (std::find(r.unknown.begin(), r.unknown.end(), n) == r.unknown.end()) r.unknown.push_back(n);
      continue;
    }
    const Element& e = elements[it->second];
    for (size_t i = e.first; i <= e.last; ++i) {
      // Records have a fixed width: longer lines are cut at 200 characters and shorter ones filled
      // with blanks. The cut lines were noted in r.cut during grouping.
      std::string rec(lines[i].substr(0, kRecordWidth));
      rec.resize(kRecordWidth, ' ');
      r.output += rec + "\r\n";
    }
  }
  return r;
}

// Takes the order of names from the list and sorts the report's lines by it, each name's lines
// staying in report order. Lines whose name is not listed follow at the end and are also returned
// on their own in leftovers.
ReportReorder reorder_report(std::string_view names_list, std::string_view report) {
  ReportReorder r;
  const std::vector<std::string_view> list = text_lines(names_list);
  std::string last;
  for (size_t i = 1; i < list.size(); ++i) {
    const std::string_view l = list[i];
    if (rt::trim(l).empty()) continue;
    const size_t a = l.find(';');
    if (a == std::string_view::npos) continue;
    const std::string_view rest = ltrim_view(l.substr(a + 1));
    const size_t b = rest.find(';');
    if (b == std::string_view::npos) continue;
    std::string name(rest.substr(0, b));
    // Only a repeat of the name just before is dropped, so A, A, B gives A, B.
    if (name == last) continue;
    r.names.push_back(name);
    last = std::move(name);
  }
  const std::vector<std::string_view> lines = text_lines(report);
  if (lines.empty()) return r;
  // The keys are views into the report text, and those of listed are views into r.names. Neither
  // may change while the maps are in use.
  std::unordered_map<std::string_view, std::vector<size_t>> by_name;
  // Lines without a second ";" are gathered under the empty name.
  for (size_t i = 1; i < lines.size(); ++i) by_name[field2(lines[i])].push_back(i);
  std::unordered_map<std::string_view, bool> listed;
  for (const std::string& n : r.names) listed[n] = true;
  r.output = std::string(lines[0]) + "\r\n";
  for (const std::string& n : r.names) {
    const auto it = by_name.find(n);
    if (it == by_name.end()) continue;
    for (size_t i : it->second) r.output.append(lines[i]).append("\r\n");
  }
  for (size_t i = 1; i < lines.size(); ++i)
    if (!listed.count(field2(lines[i]))) r.leftovers.append(lines[i]).append("\r\n");
  r.output += r.leftovers;
  return r;
}

namespace {
// Lines 2, 5, 6, 8, 12 and 13 of a parameter set are whole numbers.
constexpr bool kWholeLine[14] = {false, true, false, false, true, true, false, true, false, false, false, true, true, false};
}  // namespace

// Expects 14 lines, each a number followed by an apostrophe and free text: "12.5 'width" gives
// 12.5. Reading stops at the first bad line; a text that ends early reports the number of the line
// it lacks.
ParameterSetRead parse_parameter_set(std::string_view text) {
  ParameterSetRead r;
  size_t pos = 0;
  for (int line_no = 1; line_no <= 14; ++line_no) {
    if (pos >= text.size()) {
      r.bad_line = line_no;
      return r;
    }
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    const size_t mark = line.find('\'');
    const rt::Bytes value = rt::trim(line.substr(0, mark));
    const bool numeric = !value.empty() && (std::isdigit(static_cast<unsigned char>(value[0])) || value[0] == '-' ||
                                            value[0] == '+' || value[0] == '.');
    const std::optional<double> read = numeric ? number_of(value) : std::nullopt;
    const double v = read.value_or(0);
    // The whole-number limits are those of rounding to int: 2147483647.4 still passes,
    // 2147483647.5 does not. A fraction on such a line is accepted and stored unrounded.
    if (mark == std::string_view::npos || !read || !std::isfinite(v) ||
        (kWholeLine[line_no - 1] && (v >= 2147483647.5 || v < -2147483648.5))) {
      r.bad_line = line_no;
      return r;
    }
    r.values[size_t(line_no - 1)] = v;
  }
  return r;
}

// Stops at the first malformed line but keeps the rows before it. Blank lines are skipped yet
// counted, so bad_line matches the line seen in an editor.
Orientations parse_orientations(std::string_view text) {
  Orientations o;
  size_t pos = 0;
  int line_no = 0;
  while (pos < text.size() && o.bad_line == 0) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (rt::trim(line).empty()) continue;
    std::vector<std::string_view> f;
    for (size_t at = 0;;) {
      const size_t semi = line.find(';', at);
      // A ";" at the end of the line yields one more, empty field. "A0 B90;1;2;3;4;5" has the six
      // fields required, while the same row with a final ";" has seven and is refused.
      f.push_back(line.substr(at, semi == std::string_view::npos ? std::string_view::npos : semi - at));
      if (semi == std::string_view::npos) break;
      at = semi + 1;
    }
    const rt::Bytes row = rt::trim(f[0]);
    bool good = f.size() == 6 && !row.empty() && row.find('B') != rt::Bytes::npos &&
                int(o.rows.size()) < kMaxOrientations;
    std::array<double, 5> values{};
    for (size_t c = 1; good && c < 6; ++c) {
      const rt::Bytes v = rt::trim(f[c]);
      char* stop = nullptr;
      values[c - 1] = std::strtod(v.c_str(), &stop);
      // The whole field must be a number: "4mm" stops strtod early and is refused, as are infinity
      // and NaN.
      good = !v.empty() && stop && *stop == '\0' && std::isfinite(values[c - 1]);
    }
    if (!good) {
      o.bad_line = line_no;
      break;
    }
    // Both lists grow together, so a row and its offsets share one index.
    o.rows.push_back(row);
    o.offsets.push_back(values);
  }
  return o;
}

MachineConfigRead parse_machine_config(std::string_view text) {
  MachineConfigRead r;
  size_t pos = 0;
  for (int line_no = 1; line_no <= 12; ++line_no) {
    if (pos >= text.size()) {
      r.bad_line = line_no;
      return r;
    }
    // CR, LF and CR LF all end a line. The pair is stepped over as one below; taken singly it
    // would produce an empty line, which is refused.
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const rt::Bytes line = rt::trim(text.substr(pos, end - pos));
    pos = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
    const size_t first = !line.empty() && line[0] == '-' ? 1 : 0;
    // Only digits after an optional minus are accepted, in at most ten characters with the sign.
    // That makes -999999999 the lowest value possible, while 9999999999 passes here and is refused
    // by the range test.
    const std::optional<double> v =
        line.size() <= first || line.size() > 10 || line.find_first_not_of("0123456789", first) != rt::Bytes::npos
            ? std::nullopt
            : number_of(line);
    if (!v || *v > 2147483647.0 || *v < -2147483648.0) {
      r.bad_line = line_no;
      return r;
    }
    r.values[size_t(line_no - 1)] = int(*v);
  }
  return r;
}

bool reply_complete(const rt::Bytes& buffer) {
  // The size test must come first, as the index size minus 2 would wrap around on a shorter
  // buffer.
  return buffer.size() >= 3 && buffer[buffer.size() - 2] == '\r' && buffer.back() == '\n';
}

namespace {

// X, Y and Z of a point line: after the first, second and third ":";
// nothing when one of them is beyond a number's range.
std::optional<std::array<double, 3>> point_of(std::string line) {
  // Decimal commas become points before reading, so "12,5" is 12.5.
  for (char& c : line)
    if (c == ',') c = '.';
  std::array<double, 3> p{};
  size_t at = 0;
  for (int k = 0; k < 3; ++k) {
    // Each search starts behind the previous colon. X and Y end at the next blank, Z takes the
    // rest of the line, and coordinates that are not there stay 0.
    at = line.find(':', at);
    if (at == std::string::npos) break;
    ++at;
    size_t start = line.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    const size_t end = k < 2 ? line.find(' ', start) : std::string::npos;
    const std::optional<double> v =
        number_of(std::string_view(line).substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (!v) return std::nullopt;
    p[size_t(k)] = *v;
  }
  return p;
}

}  // namespace

// Searches for the header line of the named element, then collects its points: into list 0 up to
// the second marker, into list 1 after it. complete tells whether that marker was reached.
SectionElement read_section_element(std::string_view file, const rt::Bytes& name, const rt::Bytes& header_marker,
                                    const rt::Bytes& second_marker) {
  SectionElement e;
  size_t pos = 0;
  int line_no = 0;
  auto next_line = [&](std::string_view& l) {
    if (pos >= file.size()) return false;
    ++line_no;
    size_t end = file.find('\n', pos);
    if (end == std::string_view::npos) end = file.size();
    l = file.substr(pos, end - pos);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    pos = end + 1;
    return true;
  };
  std::string_view l;
  while (!e.found && next_line(l)) {
    if (header_marker.empty() || l.find(header_marker) == std::string_view::npos) continue;
    const size_t colon = l.find(':');
    if (colon == std::string_view::npos) continue;
    // The trimmed text after the first colon must equal the name exactly; a header of another
    // element lets the search go on.
    e.found = rt::trim(l.substr(colon + 1)) == name;
  }
  if (!e.found) return e;
  int list = 0;
  while (next_line(l)) {
    const bool point = l.find("x-") != std::string_view::npos;
    // In list 1 the first line without a point ends the element. Before the marker such lines are
    // merely passed over, so this test has to depend on the list.
    if (!point && list == 1) break;
    if (!second_marker.empty() && l.find(second_marker) != std::string_view::npos) {
      list = 1;
      e.complete = true;
      e.list[1].clear();
      continue;
    }
    if (!point) continue;
    const std::optional<std::array<double, 3>> read = point_of(std::string(l));
    if (!read) {
      // Counted from the start of the file, not of the element. The points read before it are
      // kept.
      e.bad_line = line_no;
      break;
    }
    const std::array<double, 3>& p = *read;
    e.list[list].push_back(p);
    for (int a = 0; a < 3; ++a) {
      e.min[size_t(a)] = std::min(e.min[size_t(a)], p[size_t(a)]);
      e.max[size_t(a)] = std::max(e.max[size_t(a)], p[size_t(a)]);
    }
  }
  return e;
}

// Writes the polyline of list 1 as numbered segments, two lines each for start and end. File 1
// holds the differences, list 0 minus list 1, and file 2 the points of list 1 themselves. An empty
// list 1 leaves both texts empty.
std::array<std::string, 2> section_files(const SectionElement& e, int app_mode, double u_signed) {
  std::array<std::string, 2> out;
  const size_t n = e.list[1].size();
  auto point = [&](int r, size_t k) {
    std::array<double, 3> p = e.list[1][k];
    if (r == 1) {
      // A point without a partner in list 0 is subtracted from the origin.
      const std::array<double, 3> first = k < e.list[0].size() ? e.list[0][k] : std::array<double, 3>{};
      for (int a = 0; a < 3; ++a) p[size_t(a)] = first[size_t(a)] - p[size_t(a)];
    }
    return p;
  };
  auto num = [](double v) { return rt::trim(rt::print_number(v)); };
  for (int r = 1; r <= 2; ++r) {
    std::string& f = out[size_t(r - 1)];
    if (n == 0) continue;
    std::array<double, 3> prev = point(r, 0);
    int seg = 0;
    for (size_t k = 1; k < n; ++k) {
      const std::array<double, 3> cur = point(r, k);
      double d = std::sqrt((prev[0] - cur[0]) * (prev[0] - cur[0]) + (prev[1] - cur[1]) * (prev[1] - cur[1]) +
                           (prev[2] - cur[2]) * (prev[2] - cur[2]));
      // File 2 drops steps shorter than 0.01 outside mode 15. prev still moves on, so the next
      // step is measured from the dropped point and not from the last one written.
      if (d < 0.01 && r == 2 && app_mode != 15) {
        prev = cur;
        continue;
      }
      // In mode 15 the short steps of file 1 are kept, even between equal points; a length of 1
      // avoids dividing by zero. In the remaining cases only a step of exactly 0 is left out.
      if (d < 0.01 && r == 1 && app_mode == 15) d = 1;
      if (d == 0) {
        prev = cur;
        continue;
      }
      const double tx = (prev[0] - cur[0]) / d, ty = (prev[1] - cur[1]) / d;
      // The unit vector of (t.y, -t.x, 0); no travel in XY gives (0, 0).
      const double len = std::hypot(tx, ty);
      // A step from (0,0) to (2,0) has t = (-1,0) and gives the normal (0,1), to the left of the
      // travel.
      const double nx = len < 1e-50 ? 0 : ty / len, ny = len < 1e-50 ? 0 : -tx / len;
      // Raised only for segments that are written, so the numbers have no gaps, and each file
      // starts again at 1.
      ++seg;
      for (const auto& p : {prev, cur})
        f += num(p[0]) + "," + num(p[1]) + "," + num(p[2]) + "," + std::to_string(seg) + "," + num(nx) + "," +
             num(ny) + ",0,0," + num(u_signed) + "\r\n";
      prev = cur;
    }
  }
  return out;
}

}  // namespace measurement
