#include "cad_io/vda_tokens.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace cad_io {

void split_fields(std::string_view params, std::vector<std::string_view>& fields) {
  fields.clear();
  size_t from = 0;
  for (;;) {
    const size_t comma = params.find(',', from);
    if (comma == std::string_view::npos) {
      const std::string_view last = trim(params.substr(from));
      // A trailing "," ends the list; it does not add an empty field.
      if (!last.empty() || fields.empty()) fields.push_back(last);
      return;
    }
    fields.push_back(trim(params.substr(from, comma - from)));
    from = comma + 1;
  }
}

namespace {

// Exact powers of ten: every one up to 1e22 is a double without rounding.
constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Scans either stop at `end` or, when the text is known to be followed by a
// '\0' (kEnded), at that byte, which no test below takes: the same result
// without a bound check per character.
template <bool kEnded>
inline bool before_end(const char* p, const char* end) {
  return kEnded || p < end;
}

// A run of digits onto `digits`; returns the end of the run.
template <bool kEnded>
inline const char* digit_run(const char* p, const char* end, uint64_t& digits) {
  for (; before_end<kEnded>(p, end) && unsigned(*p - '0') < 10; ++p) digits = digits * 10 + uint64_t(*p - '0');
  return p;
}

// The exponent and the value of a plain decimal whose digits and decimal
// places are read, p on what follows them: one multiplication or division
// by an exact power of ten rounds once and gives the same double as the
// general converter. False: take the general converter.
template <bool kEnded>
[[gnu::always_inline]] inline bool finish_decimal(const char*& at, const char* p, const char* end, bool negative,
                                                  uint64_t digits, int scale, double& value) {
  const auto more = [end](const char* q) { return before_end<kEnded>(q, end); };
  if (more(p) && ((*p | 0x20) == 'e' || (*p | 0x20) == 'd')) {
    ++p;
    bool down = false;
    if (more(p) && (*p == '-' || *p == '+')) down = *p++ == '-';
    const char* const e0 = p;
    int e = 0;
    // Past three digits the general converter takes it; the count stops
    // growing there, so a long exponent cannot overflow it.
    for (; more(p) && unsigned(*p - '0') < 10; ++p)
      if (e < 1000) e = e * 10 + (*p - '0');
    if (p == e0 || p - e0 > 3) return false;
    scale += down ? -e : e;
  }
  if (scale < -22 || scale > 22) return false;
  const double m = double(int64_t(digits));  // below 10^15: a plain signed conversion
  value = scale < 0 ? m / kPowers[-scale] : m * kPowers[scale];
  if (negative) value = -value;
  at = p;
  return true;
}

// A plain decimal number at p ("-12.345", "1.5E3", ".5D-2") with at most 15
// digits and a small exponent: its digits are an exact whole number and 10^k
// an exact power. p is left on the first character after the number.
template <bool kEnded>
[[gnu::always_inline]] inline bool scan_decimal(const char*& at, const char* end, double& value) {
  const auto more = [end](const char* q) { return before_end<kEnded>(q, end); };
  const char* p = at;
  bool negative = false;
  if (more(p) && (*p == '-' || *p == '+')) negative = *p++ == '-';
  uint64_t digits = 0;
  int count = 0, scale = 0;
  const char* const first = p;
  // Leading zeros add nothing and are not counted against the 15 digits.
  while (more(p) && *p == '0') ++p;
  const char* q = p;
  p = digit_run<kEnded>(p, end, digits);
  count = int(p - q);
  bool any = p != first;
  if (more(p) && *p == '.') {
    const char* const f = ++p;
    if (count == 0)
      while (more(p) && *p == '0') ++p;
    q = p;
    p = digit_run<kEnded>(p, end, digits);
    count += int(p - q);
    scale = -int(p - f);
    any = any || p != f;
  }
  if (!any || count > 15) return false;
  return finish_decimal<kEnded>(at, p, end, negative, digits, scale, value);
}

// The same for a text followed by a '\0', in one pass over the digits when
// there are at most 15 of them, leading zeros counted too, as in nearly
// every number of a file; longer ones go to scan_decimal, which skips
// leading zeros first. Leading zeros add nothing to the digits, so both
// read the same value.
[[gnu::always_inline]] inline bool scan_decimal_ended(const char*& at, double& value) {
  const char* p = at;
  const bool negative = *p == '-';
  p += *p == '-' || *p == '+';
  uint64_t digits = 0;
  const char* const first = p;
  for (; unsigned(*p - '0') < 10; ++p) digits = digits * 10 + uint64_t(*p - '0');
  int count = int(p - first), scale = 0;
  if (*p == '.') {
    const char* const f = ++p;
    for (; unsigned(*p - '0') < 10; ++p) digits = digits * 10 + uint64_t(*p - '0');
    scale = -int(p - f);
    count -= scale;
  }
  if (count > 15) return scan_decimal<true>(at, nullptr, value);
  if (count == 0) return false;
  return finish_decimal<true>(at, p, nullptr, negative, digits, scale, value);
}

bool fast_decimal(std::string_view f, double& value) {
  const char* p = f.data();
  return scan_decimal<false>(p, p + f.size(), value) && p == f.data() + f.size();
}

}  // namespace

bool parse_number(std::string_view field, double& value) {
  field = trim(field);
  if (field.empty()) {
    value = 0.0;
    return true;
  }
  if (field.size() > 64) return false;
  if (fast_decimal(field, value)) return true;
  // The usual field goes straight to the converter; a sign "+" or a D
  // exponent takes the copy below.
  if (field[0] != '+') {
    const auto r = std::from_chars(field.data(), field.data() + field.size(), value, std::chars_format::general);
    if (r.ec == std::errc() && r.ptr == field.data() + field.size()) return value == value && value - value == 0.0;
  }
  char buf[72];
  size_t n = 0;
  size_t i = 0;
  if (field[0] == '+') i = 1;
  for (; i < field.size(); ++i) {
    char c = field[i];
    if (c == 'D' || c == 'd') c = 'E';
    buf[n++] = c;
  }
  if (n == 0) return false;
  const auto r = std::from_chars(buf, buf + n, value, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != buf + n) {
    // from_chars does not take "5." followed by an exponent sign only etc.;
    // a number such as "1.E3" is taken by strtod as well.
    buf[n] = '\0';
    char* end = nullptr;
    value = std::strtod(buf, &end);
    if (end != buf + n) return false;
  }
  return value == value && value - value == 0.0;  // finite
}

namespace {
constexpr size_t kNotPlain = ~size_t(0);

// A number the loop below leaves to the scan of every plain form: more than
// 15 digits or an exponent. Out of line, and with its results returned, not
// written through pointers: it is rare, and the loop keeps its own in
// registers.
struct Scanned {
  const char* end;  // nullptr: no plain number
  double value;
};
[[gnu::noinline]] Scanned scan_decimal_rest(const char* start) {
  const char* p = start;
  double v = 0;
  if (!scan_decimal_ended(p, v) || p - start > 64) return {nullptr, 0.0};
  return {p, v};
}

// The numbers of the text from p to end, where a '\0' follows it, which ends
// every scan below without a bound check, into `out` (room for a number per
// two characters and one more); their count, or kNotPlain. The usual number
// ("-12.345", at most 15 digits, no exponent) is read in one pass and
// followed by a ","; blanks, the end and anything else take the slower
// branches.
size_t plain_numbers_ended(const char* p, const char* const end, double* const out) {
  while (*p == ' ' || *p == '\t') ++p;
  if (p == end) return kNotPlain;
  double* o = out;
  for (;;) {
    const char* const start = p;
    const bool negative = *p == '-';
    p += *p == '-' || *p == '+';
    const char* const first = p;
    uint64_t digits = 0;
    // c: the character at p, kept to spare loading it again.
    unsigned c = uint8_t(*p);
    for (; c - '0' < 10; c = uint8_t(*++p)) digits = digits * 10 + (c - '0');
    size_t count = size_t(p - first), places = 0;
    if (c == '.') {
      const char* const f = ++p;
      for (c = uint8_t(*p); c - '0' < 10; c = uint8_t(*++p)) digits = digits * 10 + (c - '0');
      places = size_t(p - f);
      count += places;
    }
    // From 1 to 15 digits: an exact whole number over an exact power of
    // ten rounds once, as the general converter does. A "," straight after
    // it, as between nearly all numbers of a file, says there is no
    // exponent.
    const bool exact = count - 1 < 15;
    if (exact && c == ',') [[likely]] {
      const double v = double(int64_t(digits)) / kPowers[places];
      *o++ = negative ? -v : v;
      ++p;
      continue;
    }
    double v;
    if (exact && (c | 0x20) != 'e' && (c | 0x20) != 'd') {
      v = double(int64_t(digits)) / kPowers[places];
      if (negative) v = -v;
    } else if (count > 0) {
      const Scanned r = scan_decimal_rest(start);
      if (!r.end) return kNotPlain;
      p = r.end;
      v = r.value;
    } else {
      // No number here: blanks after a ",", or the end after a trailing one.
      if (start == end) return size_t(o - out);
      p = start;
      if (*p != ' ' && *p != '\t') return kNotPlain;
      while (*p == ' ' || *p == '\t') ++p;
      if (p == end) return size_t(o - out);
      continue;
    }
    *o++ = v;
    while (*p == ' ' || *p == '\t') ++p;
    if (p == end) return size_t(o - out);
    if (*p++ != ',') return kNotPlain;
  }
}

// Room for the numbers of a text: one per two characters and one more, or,
// for a long text, one per "," and one more, counted, so that a statement of
// many long numbers does not take four times its own size in room.
size_t room_for(std::string_view text) {
  if (text.size() <= 4096) return text.size() / 2 + 1;
  return size_t(std::count(text.begin(), text.end(), ',')) + 1;
}
}  // namespace

bool parse_plain_numbers(std::string_view params, std::vector<double>& values) {
  thread_local std::string text;
  text.assign(params);
  values.resize(room_for(text));
  const size_t n = plain_numbers_ended(text.c_str(), text.c_str() + text.size(), values.data());
  values.resize(n == kNotPlain ? 0 : n);
  return n != kNotPlain;
}

bool parse_plain_numbers(const VdaStatement& statement, VdaNumbers& values) {
  const std::string_view t = statement.params;
  values.size_ = 0;
  if (t.empty()) return false;  // as for an empty text, without looking at it
  const size_t n = plain_numbers_ended(t.data(), t.data() + t.size(), values.room(room_for(t)));
  values.size_ = n == kNotPlain ? 0 : n;
  return n != kNotPlain;
}

namespace {
// `n` bytes from `from` to `to`, upper-cased: sixteen bytes at a time
// (lanes of the compiler's own vectors), or eight or four with no carry
// from one byte into the next: a byte from 'a' to 'z' loses the bit 0x20,
// which each of them has. Upper-casing twice changes nothing, so a rest
// shorter than a step is done as the last whole step of the text,
// overlapping the one before, read from `from` again: no byte outside
// either text is touched. `to` may be `from`.
void copy_upper(char* to, const char* from, size_t n) {
  typedef uint8_t Lanes __attribute__((vector_size(16)));
  const auto sixteen = [&](size_t at) {
    Lanes v;
    std::memcpy(&v, from + at, 16);
    const Lanes lower = Lanes(uint8_t(26) > Lanes(v - uint8_t('a')));
    v -= lower & uint8_t(0x20);
    std::memcpy(to + at, &v, 16);
  };
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  const auto eight = [&](size_t at) {
    uint64_t w;
    std::memcpy(&w, from + at, 8);
    const uint64_t low = w & ~kHigh;
    const uint64_t lower = (low + 0x1F1F1F1F1F1F1F1Full) & ~(low + 0x0505050505050505ull) & ~w & kHigh;
    w -= lower >> 2;
    std::memcpy(to + at, &w, 8);
  };
  const auto four = [&](size_t at) {
    uint32_t w;
    std::memcpy(&w, from + at, 4);
    const uint32_t low = w & ~uint32_t(kHigh);
    const uint32_t lower = (low + 0x1F1F1F1Fu) & ~(low + 0x05050505u) & ~w & uint32_t(kHigh);
    w -= lower >> 2;
    std::memcpy(to + at, &w, 4);
  };
  if (n >= 16) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) sixteen(i);
    if (i < n) sixteen(n - 16);
  } else if (n >= 8) {
    eight(0);
    eight(n - 8);
  } else if (n >= 4) {
    four(0);
    four(n - 4);
  } else {
    for (size_t i = 0; i < n; ++i) {
      const uint8_t c = uint8_t(from[i]);
      to[i] = uint8_t(c - uint8_t('a')) < uint8_t(26) ? char(c - 0x20) : char(c);
    }
  }
}

}  // namespace

namespace {
// A line holds whole records of `width` columns when what follows the last
// whole one is blank (a file may end in padding or an end-of-file mark).
bool whole_records(std::string_view line, size_t width) {
  for (size_t i = line.size() - line.size() % width; i < line.size(); ++i)
    if (line[i] != ' ' && line[i] != '\0' && line[i] != '\x1a' && line[i] != '\t') return false;
  return true;
}

// How many of the first records of a run read as cards at this width: blank,
// a statement, or one that continues or is continued. Cut at the wrong width,
// cards end inside a number and continue nothing.
int card_like(std::string_view line, size_t width) {
  int good = 0;
  bool continued = false;
  for (size_t at = 0, k = 0; at + width <= line.size() && k < 200; at += width, ++k) {
    const std::string_view card = trim(line.substr(at, std::min<size_t>(width, 72)));
    const bool ends_with_comma = !card.empty() && card.back() == ',';
    if (card.empty() || continued || ends_with_comma || card.find('=') != std::string_view::npos) ++good;
    continued = ends_with_comma;
  }
  return good;
}
}  // namespace

bool VdaTokenizer::record(std::string_view& text) {
  // The blank rest after the last whole record of a run is no record.
  if (run_.size() < run_width_) run_ = {};
  if (run_.empty()) {
    std::string_view line;
    if (!in_.next(line)) return false;
    if (line.size() <= 80) {
      ++record_;
      text = line;
      return true;
    }
    // Cards written back to back: 80 columns, or 72 without the sequence
    // field. Anything else is a card too long to be one.
    const bool w80 = whole_records(line, 80), w72 = whole_records(line, 72);
    if (w80 && (!w72 || card_like(line, 80) >= card_like(line, 72))) {
      run_width_ = 80;
    } else if (w72) {
      run_width_ = 72;
    } else {
      ++record_;
      error_ = "card longer than 80 columns";
      error_line_ = record_;
      return false;
    }
    run_ = line;
  }
  ++record_;
  const size_t n = std::min(run_width_, run_.size());
  text = run_.substr(0, n);
  run_.remove_prefix(n);
  return true;
}

namespace {

// A ";" after the last parameter ends the statement, as the point files of
// the DMIS conversion write it.
std::string_view without_end_mark(std::string_view params) {
  if (!params.empty() && params.back() == ';') params.remove_suffix(1);
  return params;
}

}  // namespace

bool VdaTokenizer::card(std::string_view& text) {
  if (!error_.empty()) return false;
  std::string_view line;
  while (record(line)) {
    if (line.size() > 72) line = line.substr(0, 72);
    // Cards are padded with blanks up to the sequence field: drop them eight
    // at a time before the byte-wise trim.
    while (line.size() >= 8 && std::memcmp(line.data() + line.size() - 8, "        ", 8) == 0)
      line.remove_suffix(8);
    line = trim(line);
    if (line.empty()) continue;
    ++cards_;
    text = line;
    return true;
  }
  return false;
}

bool is_statement_card(std::string_view card) {
  const size_t eq = card.find('=');
  if (eq == std::string_view::npos) return false;
  const std::string_view name = trim(card.substr(0, eq));
  if (name.empty() || name.find_first_of(" \t") != std::string_view::npos) return false;
  const std::string_view rest = card.substr(eq + 1);
  const size_t slash = rest.find('/');
  const std::string_view keyword = trim(rest.substr(0, slash));
  if (keyword.empty()) return false;
  for (char c : keyword)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  if (slash != std::string_view::npos) return true;
  // Statements without parameters open and close a set or the file.
  std::string upper(keyword);
  for (char& c : upper) c = char(c & ~0x20);
  return upper == "BEGINSET" || upper == "ENDSET" || upper == "END";
}

void VdaTokenizer::skip_header(std::string_view name, std::string_view params, int64_t line) {
  // The header's free-text records follow; their count is the parameter.
  double count = 0;
  if (!parse_number(params, count) || !(count > 0)) return;
  std::string_view skipped;
  for (double k = 0; k < count; ++k) {
    if (!record(skipped)) {
      if (error_.empty()) notes_.push_back({kVdaHeaderPastEnd, std::string(name), line});
      return;
    }
    // A statement where free text was due: the count was too high, and the
    // statement is read as one rather than lost with the text.
    const std::string_view card = trim(skipped.substr(0, std::min<size_t>(skipped.size(), 72)));
    if (is_statement_card(card)) {
      notes_.push_back({kVdaHeaderShort, std::string(name), line});
      pending_.assign(card);
      pending_line_ = record_;
      has_pending_ = true;
      ++cards_;
      return;
    }
  }
}

bool VdaTokenizer::next(VdaStatements& out) {
  for (;;) {
    // The card as read.
    std::string_view read;
    int64_t line = 0;
    if (has_pending_) {
      read = pending_;
      line = pending_line_;
      has_pending_ = false;
    } else {
      if (!card(read)) return false;
      line = record_;
    }
    // The card upper-cased once (a card holds 72 columns at most); its
    // pieces are cut from the copy.
    const size_t n = std::min(read.size(), sizeof upper_);
    copy_upper(upper_, read.data(), n);
    const std::string_view text(upper_, n);
    const size_t eq = text.find('=');
    if (eq == std::string::npos) continue;  // free text outside any statement
    const std::string_view name = trim(text.substr(0, eq));
    const std::string_view rest = text.substr(eq + 1);
    const size_t slash = rest.find('/');
    const std::string_view keyword = trim(rest.substr(0, slash));
    const std::string_view given = slash == std::string_view::npos ? std::string_view() : trim(rest.substr(slash + 1));
    const std::string_view params = without_end_mark(given);
    if (keyword == "HEADER") {
      skip_header(name, params, line);
      continue;
    }
    // A card that ends with its "/" may go on too: a long name can leave no
    // room for the first parameter on the head's card. Followed by another
    // statement (or nothing), it stands alone, as complete as before.
    const bool head_only = slash != std::string_view::npos && given.empty();
    const bool continued = head_only || (!params.empty() && params.back() == ',');
    out.add(name, keyword, params, line);
    if (!continued) return true;
    for (bool first = true, again = true; again; first = false) {
      // The card goes straight from the line buffer onto the parameters.
      std::string_view more;
      if (!card(more)) {
        if (!(first && head_only)) out.mark_incomplete();
        return true;
      }
      if (more.find('=') != std::string_view::npos) {
        // A new statement where a continuation was due: this one is cut short.
        pending_.assign(more);
        pending_line_ = record_;
        has_pending_ = true;
        if (!(first && head_only)) out.mark_incomplete();
        return true;
      }
      out.append_params_upper(without_end_mark(more));
      const std::string_view so_far = out.last_params();
      again = !so_far.empty() && so_far.back() == ',';
    }
    return true;
  }
}

template <class T>
void VdaStatements::Run<T>::reserve(size_t n) {
  if (n <= capacity_) return;
  // Not zeroed: every value below size_ is written before it is read.
  T* const more = static_cast<T*>(rt::take_pages(n * sizeof(T)));
  if (size_ > 0) std::memcpy(static_cast<void*>(more), data_, size_ * sizeof(T));
  rt::give_back_pages(data_, capacity_ * sizeof(T));
  data_ = more;
  capacity_ = n;
  // Fresh pages, which may lie where earlier ones did.
  ahead_ = {};
}

template class VdaStatements::Run<char>;
template class VdaStatements::Run<VdaStatements::Entry>;

void VdaStatements::reserve_for_file(int64_t bytes) {
  const size_t b = bytes > 0 ? size_t(bytes) : 0;
  params_.reserve(b + 64);
  // Names and keywords: a card's first columns.
  heads_.reserve(b / 4 + 64);
  entries_.reserve(b / 72 + 16);
}

void VdaStatements::add(std::string_view name, std::string_view keyword, std::string_view params, int64_t line) {
  // Name and keyword come from one card, cut at 72 columns.
  *entries_.extend(1) = {params_.size(), line, heads_.size(), uint8_t(name.size()), uint8_t(keyword.size()), true};
  char* const h = heads_.extend(name.size() + keyword.size());
  // Either may be empty, with no text behind it at all.
  if (!name.empty()) std::memcpy(h, name.data(), name.size());
  if (!keyword.empty()) std::memcpy(h + name.size(), keyword.data(), keyword.size());
  char* const p = params_.extend(params.size() + 1);
  if (!params.empty()) std::memcpy(p, params.data(), params.size());
  p[params.size()] = '\0';
}

void VdaStatements::append_params_upper(std::string_view more) {
  // Over the '\0' that ended the parameters so far.
  params_.drop_last();
  char* const p = params_.extend(more.size() + 1);
  copy_upper(p, more.data(), more.size());
  p[more.size()] = '\0';
}

}  // namespace cad_io
