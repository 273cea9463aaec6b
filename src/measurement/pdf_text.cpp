/*
 * Splits a report text into lines, shows the user lines of an unexpected shape, and converts the
 * lines into feature table rows. The check and the conversion each walk the same lines with their
 * own LineCursor and share no state, so either can run alone. Keywords are fetched by number
 * through the hooks. The conversion feeds trimmed lines to a Conversion object, which remembers
 * the current element name and a value still waiting for its row; its finish() must come last, or
 * that waiting row is lost.
 */
#include "measurement/pdf_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace measurement {

using rt::Bytes;

namespace {

// An empty keyword matches nothing here and in starts(); a plain find("") would succeed on every
// line and turn an empty table text into a match for all of them.
bool holds(std::string_view s, std::string_view t) { return !t.empty() && s.find(t) != std::string_view::npos; }
bool starts(std::string_view s, std::string_view t) { return !t.empty() && s.substr(0, t.size()) == t; }

// The characters a value may be written with in a report.
bool number_char(char c) { return (c >= '0' && c <= '9') || c == '+' || c == ',' || c == '-' || c == '.' || c == '/'; }

// Reads the lines of a text one by one, never past its end; empty lines
// (page ends) are passed over.
class LineCursor {
 public:
  explicit LineCursor(const std::vector<Bytes>& lines) : lines_(lines) {}
  // The next line that is not empty once trimmed, untrimmed; false at the end.
  bool next(Bytes& line) {
    while (at_ < lines_.size()) {
      // at_ moves past the line before it is tested, so after a hit it equals the line's number
      // from 1. Skipped empty lines count too, which keeps the numbers those of the text itself.
      const Bytes& l = lines_[at_++];
      if (!rt::trim(l).empty()) {
        line = l;
        return true;
      }
    }
    return false;
  }
  // The line number (from 1) of the line `next` gave last.
  int line() const { return int(at_); }
  // Reads on until a line that holds `end` has been read.
  void skip_through(std::string_view end) {
    Bytes l;
    // When `end` is empty or does not occur again, this reads to the end of the text, so nothing
    // after the opening line is handled.
    while (next(l))
      if (holds(l, end)) return;
  }

 private:
  const std::vector<Bytes>& lines_;
  size_t at_ = 0;
};

}  // namespace

bool could_be_report_text(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return false;
  return text.find_first_not_of(" \t\r\n\f") != std::string_view::npos;
}

std::vector<Bytes> pdf_text_lines(std::string_view text) {
  std::vector<Bytes> out;
  Bytes line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\f') continue;
    if (c == '\r' || c == '\n') {
      out.push_back(std::move(line));
      // The moved-from string has no defined content, so it is cleared before the next line is
      // collected.
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    line += c;
  }
  // Keeps a last line without a line end; a text that ends in a line break gets no extra empty
  // line.
  if (!line.empty()) out.push_back(std::move(line));
  return out;
}

// Compares in upper case, while the conversion compares lines as written. Lines are only shown,
// never changed, and each branch that recognises a line goes on to the next one.
void check_pdf_text(const std::vector<Bytes>& lines, const PdfTextHooks& hooks) {
  const auto& t = hooks.text;
  LineCursor in(lines);
  Bytes raw;
  // The first character that is neither a number character nor a blank,
  // from the second on.
  auto odd_after_first = [](std::string_view s) {
    for (size_t k = 1; k < s.size(); ++k)
      if (!number_char(s[k]) && s[k] != ' ') return true;
    return false;
  };
  auto all_numbers_from = [](std::string_view s, size_t from) {
    for (size_t k = from; k < s.size(); ++k)
      if (!number_char(s[k])) return false;
    return true;
  };
  while (in.next(raw)) {
    Bytes line = rt::trim(raw);
    if (holds(line, t(667)) && holds(line, t(668))) {
      in.skip_through(t(669));
      continue;
    }
    Bytes u = rt::upper(line);
    if (u == t(670)) {
      if (!in.next(raw)) return;
      u = rt::upper(rt::trim(raw));
      // u[0] exists because next() gives only lines with something left after trimming. A line
      // that starts like a number leaves this branch and is checked below like any other line.
      if (!number_char(u[0])) {
        if (odd_after_first(u)) hooks.show(u);
        continue;
      }
    }
    bool header = starts(u, t(672)) || starts(u, t(673));
    for (int n = 674; n <= 678 && !header; ++n) header = holds(u, t(n));
    if (header) {
      if (!in.next(raw)) return;
      Bytes c = rt::upper(raw);
      bool ended = false;
      // Each text is tried once, in rising order, and each hit reads one more line. Column
      // headings spread over several lines are thus passed over only when they come in the order
      // of the text numbers. The prefix tests see the untrimmed line, so leading blanks defeat
      // them.
      for (int n = 679; n <= 685 && !ended; ++n) {
        const bool hit = n <= 680 ? starts(c, t(n)) : holds(c, t(n));
        if (!hit) continue;
        if (!in.next(raw)) ended = true;
        else c = rt::upper(raw);
      }
      if (ended) return;
      const Bytes first = rt::ltrim(raw);
      if (!first.empty() && !number_char(first[0]) && odd_after_first(raw)) {
        if (holds(c, t(686)) && holds(c, t(687))) in.skip_through(t(688));
        else hooks.show(raw);
      }
      continue;
    }
    size_t from = 0;
    if (starts(u, "X ") || starts(u, "Y ") || starts(u, "Z ")) from = 2;
    else if (starts(u, "VAL ")) from = 4;
    else if (starts(u, "D1 ") || starts(u, "DN ")) from = 3;
    else if (starts(u, t(693))) from = 5;
    if (from) {
      // No blank is allowed after the keyword: "X 12.5" passes silently, "X 12.5 0.1" is shown.
      if (!all_numbers_from(u, from)) hooks.show(u);
      continue;
    }
    const size_t blank = u.find(' ');
    if (blank != Bytes::npos) {
      const std::string_view before = std::string_view(u).substr(0, blank), after = std::string_view(u).substr(blank + 1);
      // Only two numbers parted by a single blank pass: "10 20" is silent, while "10 20 30" is
      // shown because its second blank lies in `after`. A line without a blank is not shown at
      // all.
      if (!std::all_of(before.begin(), before.end(), number_char) || !std::all_of(after.begin(), after.end(), number_char))
        hooks.show(u);
    }
  }
}

namespace {

// The closing blank is part of the match, so a name such as "X1" is no value line; value_keyword
// drops it from the result.
const char* const kValueKeywords[] = {"X ", "Y ", "Z ", "VAL ", "D1 "};

// The characteristic of a value line ("X", "VAL", ...), empty for none.
Bytes value_keyword(std::string_view l) {
  for (const char* k : kValueKeywords)
    if (starts(l, k)) return Bytes(k, std::string_view(k).size() - 1);
  return {};
}

// The name before its "_LOCA_M" marker.
Bytes cut(std::string_view name) {
  const size_t m = name.find("_LOCA_M");
  return Bytes(m == std::string_view::npos ? name : name.substr(0, m));
}

std::vector<size_t> blanks_of(std::string_view l) {
  std::vector<size_t> b;
  for (size_t k = 0; k < l.size(); ++k)
    if (l[k] == ' ') b.push_back(k);
  return b;
}

// Whether an item of a value is written as a number no real holds:
// "1E999", "NaN", "-inf".
bool non_finite_item(std::string_view item) {
  // from_chars takes no leading plus, so one sign is removed first.
  if (!item.empty() && (item[0] == '+' || item[0] == '-')) item.remove_prefix(1);
  if (item.empty()) return false;
  double v = 0;
  const auto r = std::from_chars(item.data(), item.data() + item.size(), v);
  // An item that is not a number to its last character, such as "3,5" or "12a", is not judged here
  // and stays allowed.
  if (r.ptr != item.data() + item.size()) return false;
  return r.ec == std::errc::result_out_of_range || !std::isfinite(v);
}

bool holds_non_finite(std::string_view value) {
  size_t i = 0;
  while (i < value.size()) {
    const size_t blank = std::min(value.find(' ', i), value.size());
    if (non_finite_item(value.substr(i, blank - i))) return true;
    i = blank + 1;
  }
  return false;
}

// Builds rows from lines whose value and element name may stand on different lines. element_ is
// the name the next row gets, previous_ the one last written or seen at a table header, and
// pending_ tells that value_ still waits for its row. A new value may be stored only after
// flush(), or the waiting one is overwritten. at() must precede each line(), since refused values
// are reported by that number.
class Conversion {
 public:
  Conversion(const PdfTextHooks& hooks, std::vector<Bytes>& out, std::vector<int>& refused)
      : h_(hooks), out_(out), refused_(refused) {}

  // The line of the text the next call of `line` reads.
  void at(int line) { line_ = line; }

  void line(Bytes l) {
    const auto& t = h_.text;
    const size_t mark = t(703).empty() ? Bytes::npos : l.find(t(703));
    // Puts a blank behind the first character of the mark, which changes the count of blanks the
    // rules below rely on.
    if (mark != Bytes::npos) l.insert(mark + 1, 1, ' ');
    int layout = 0;
    // Runs downwards without stopping, so the lowest matching text wins: a line holding both 705
    // and 707 gives layout 2.
    for (int n = 707; n >= 704; --n)
      if (holds(l, t(n))) layout = n - 703;
    if (layout == 0 && holds(l, t(708))) h_.unknown_layout();
    if (layout) {
      layout_ = layout;
      in_block_ = 0;
      // Equal names mean that no new name came since the last row or header, so the user is asked,
      // with the last free text line proposed. A waiting value is written first because it belongs
      // to the old name. Both names start empty, so a header before any name asks too.
      if (element_ == previous_) {
        if (pending_) write(element_);
        pending_ = false;
        element_ = h_.ask(element_ + "   " + last_other_, last_other_);
      }
      previous_ = element_;
      return;
    }
    const Bytes kw = value_keyword(l);
    int kind = kw.empty() ? 0 : 1;
    if ((starts(l, "DN ") || kind == 1 || (l.size() >= 5 && starts(l, t(710)) && t(710).size() == 5)) &&
        element_ == t(711)) {
      // The waiting value goes out under previous_, since element_ holds text 711 here instead of
      // a name of its own.
      if (pending_) write(previous_);
      pending_ = false;
      element_ = h_.ask(element_ + "   " + unnamed_, unnamed_);
    }
    if (layout_ >= 1 && layout_ <= 4 && kind == 1) {
      column_rule(l, kw);
      return;
    }
    // Runs before kind can become -1, so a bare number and a DN line end the column layout as
    // well.
    if (kind == 0) layout_ = 0;
    if (starts(l, "Rx ") || starts(l, "Ry ") || starts(l, "Rz ")) {
      flush();
      const std::vector<size_t> b = blanks_of(l);
      // Six blanks mean seven items, the last being the next element's name: "Rx 1 2 3 4 5 P7"
      // gives P7.
      if (b.size() == 6) {
        element_ = cut(std::string_view(l).substr(b.back() + 1));
        in_block_ = 0;
      }
      return;
    }
    if (std::all_of(l.begin(), l.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+'; }))
      kind = -1;
    if (starts(l, "DN ") || (l.size() >= 5 && t(712).size() == 5 && starts(l, t(712)))) {
      parity_rule(l, "DN");
      return;
    }
    if (!kw.empty()) {
      parity_rule(l, kw);
      return;
    }
    if (kind == -1) {
      in_block_ = 1;
      flush();
      characteristic_.clear();
      take_value(l);
      pending_ = true;
      return;
    }
    last_other_ = l;
    flush();
    if (l.find(' ') != Bytes::npos) {
      // Free text after values leaves the next element without a name of its own; the text is kept
      // as the proposal for the question. A later such line replaces it, until a line without
      // blanks gives a name.
      if (in_block_ == 1) {
        element_ = t(713);
        unnamed_ = l;
      }
    } else {
      element_ = cut(l);
      in_block_ = 0;
    }
  }

  void finish() { flush(); }

 private:
  void write(const Bytes& name) {
    // A value no real holds is told by the line it came from, not written.
    if (holds_non_finite(value_)) {
      // The row may be written while a later line is being read, hence the number stored with the
      // value and not line_.
      refused_.push_back(value_line_);
      return;
    }
    out_.push_back("Pnt. Sup.;" + name + ";" + characteristic_ + ";0;0;" + value_ + ";0;0;0;");
  }
  void take_value(Bytes v) {
    value_ = std::move(v);
    value_line_ = line_;
  }
  void flush() {
    if (!pending_) return;
    previous_ = element_;
    write(element_);
    pending_ = false;
  }
  void column_rule(const Bytes& l, const Bytes& kw) {
    // Blanks a complete row has, by layout 1 to 4; entry 0 is unused.
    static constexpr size_t kN[5] = {0, 6, 4, 4, 3};
    const size_t n = kN[layout_];
    in_block_ = 1;
    flush();
    characteristic_ = kw;
    pending_ = true;
    const std::vector<size_t> b = blanks_of(l);
    // Too few blanks mean that no name follows: the last item is the value, and it waits. b is not
    // empty, because the keyword was matched with its blank.
    if (b.size() < n) {
      take_value(l.substr(b.back() + 1));
      return;
    }
    // The value lies between the last two counted blanks and the rest names the next element. In
    // layout 4, "X 10 12.5 P2" writes 12.5 under the current name and then makes P2 current, so
    // the write must come before the change of name.
    take_value(l.substr(b[n - 2] + 1, b[n - 1] - b[n - 2] - 1));
    previous_ = element_;
    write(element_);
    pending_ = false;
    element_ = cut(std::string_view(l).substr(b[n - 1] + 1));
  }
  // Without a known layout the number of blanks decides. Three or five: the last item is the
  // value. Two, four or six: the last item names the next element and the one before it is the
  // value, so "X 12.5 P2" gives 12.5, then P2. Otherwise everything after the first blank is the
  // value, or the whole line when it has none.
  void parity_rule(const Bytes& l, const Bytes& kw) {
    in_block_ = 1;
    flush();
    characteristic_ = kw;
    const std::vector<size_t> b = blanks_of(l);
    const size_t count = b.size();
    if (count == 3 || count == 5) {
      take_value(l.substr(b.back() + 1));
      pending_ = true;
    } else if (count == 2 || count == 4 || count == 6) {
      take_value(l.substr(b[count - 2] + 1, b[count - 1] - b[count - 2] - 1));
      previous_ = element_;
      write(element_);
      pending_ = false;
      element_ = cut(std::string_view(l).substr(b.back() + 1));
    } else {
      take_value(count ? l.substr(b.front() + 1) : l);
      pending_ = true;
    }
  }

  const PdfTextHooks& h_;
  std::vector<Bytes>& out_;
  std::vector<int>& refused_;
  Bytes element_, previous_, characteristic_, value_, last_other_, unnamed_;
  bool pending_ = false;
  int in_block_ = 0, layout_ = 0, line_ = 0, value_line_ = 0;
};

}  // namespace

std::vector<Bytes> convert_pdf_text(const std::vector<Bytes>& lines, const PdfTextHooks& hooks,
                                    std::vector<int>* refused_lines) {
  std::vector<Bytes> out{hooks.text(698) + hooks.text(699)};
  std::vector<int> refused;
  Conversion c(hooks, out, refused);
  LineCursor in(lines);
  Bytes raw;
  while (in.next(raw)) {
    const Bytes l = rt::trim(raw);
    if (holds(l, hooks.text(700)) && holds(l, hooks.text(701))) {
      in.skip_through(hooks.text(702));
      continue;
    }
    c.at(in.line());
    c.line(l);
  }
  c.finish();
  if (refused_lines) *refused_lines = std::move(refused);
  return out;
}

}  // namespace measurement
