#include "cad_io/vda_tokens.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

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

// The plain decimal field of a file ("-12.345", "1.5E3", ".5D-2") with at
// most 15 digits and a small exponent: its digits are an exact whole number
// and 10^k an exact power, so one multiplication or division rounds once and
// gives the same double as the general converter. False: take the general
// converter.
bool fast_decimal(std::string_view f, double& value) {
  const char* p = f.data();
  const char* const end = p + f.size();
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  uint64_t digits = 0;
  int count = 0, scale = 0;
  bool any = false;
  for (; p < end && unsigned(*p - '0') < 10; ++p, any = true)
    if (digits != 0 || *p != '0') digits = digits * 10 + uint64_t(*p - '0'), ++count;
  if (p < end && *p == '.') {
    for (++p; p < end && unsigned(*p - '0') < 10; ++p, any = true) {
      --scale;
      if (digits != 0 || *p != '0') digits = digits * 10 + uint64_t(*p - '0'), ++count;
    }
  }
  if (!any || count > 15) return false;
  if (p < end) {
    if (*p != 'E' && *p != 'e' && *p != 'D' && *p != 'd') return false;
    ++p;
    bool down = false;
    if (p < end && (*p == '-' || *p == '+')) down = *p++ == '-';
    if (p == end || end - p > 3) return false;
    int e = 0;
    for (; p < end; ++p) {
      if (unsigned(*p - '0') >= 10) return false;
      e = e * 10 + (*p - '0');
    }
    scale += down ? -e : e;
  }
  if (scale < -22 || scale > 22) return false;
  const double m = double(digits);
  value = scale < 0 ? m / kPowers[-scale] : m * kPowers[scale];
  if (negative) value = -value;
  return true;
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
void append_upper(std::string& to, std::string_view from) {
  const size_t at = to.size();
  to.append(from);
  // A branch-free loop over the raw characters, which the compiler vectorises.
  char* p = to.data() + at;
  for (size_t i = 0; i < from.size(); ++i) p[i] = char(p[i] - (unsigned(p[i] - 'a') < 26u ? 'a' - 'A' : 0));
}
}  // namespace

bool VdaTokenizer::card(std::string_view& text) {
  if (!error_.empty()) return false;
  std::string_view line;
  while (in_.next(line)) {
    if (line.size() > 80) {
      error_ = "card longer than 80 columns";
      error_line_ = in_.line_number();
      return false;
    }
    if (line.size() > 72) line = line.substr(0, 72);
    line = trim(line);
    if (line.empty()) continue;
    text = line;
    return true;
  }
  return false;
}

bool VdaTokenizer::card(std::string& text) {
  std::string_view line;
  if (!card(line)) return false;
  text.clear();
  append_upper(text, line);
  return true;
}

bool VdaTokenizer::next(VdaStatement& st) {
  std::string& text = text_;
  int64_t line = 0;
  for (;;) {
    if (has_pending_) {
      text.swap(pending_);
      line = pending_line_;
      has_pending_ = false;
    } else {
      if (!card(text)) return false;
      line = in_.line_number();
    }
    const size_t eq = text.find('=');
    if (eq == std::string::npos) continue;  // free text outside any statement
    st.name.assign(trim(std::string_view(text).substr(0, eq)));
    const std::string_view rest = std::string_view(text).substr(eq + 1);
    const size_t slash = rest.find('/');
    st.keyword.assign(trim(rest.substr(0, slash)));
    st.params.clear();
    st.line = line;
    st.complete = true;
    if (slash != std::string_view::npos) st.params.assign(trim(rest.substr(slash + 1)));
    if (st.keyword == "HEADER") {
      // The header's free-text cards follow; their count is the parameter.
      double n = 0;
      if (parse_number(st.params, n) && n > 0) {
        std::string_view skipped;
        for (double k = 0; k < n && in_.next(skipped); ++k) {
        }
      }
      continue;
    }
    const bool continued = !st.params.empty() && st.params.back() == ',';
    // Statements of one file tend to be alike: room for as much as the last
    // continued one held, instead of growing card by card.
    if (continued) st.params.reserve(std::min<size_t>(params_hint_, 65536));
    while (!st.params.empty() && st.params.back() == ',') {
      // The card goes straight from the line buffer onto the parameters.
      std::string_view more;
      if (!card(more)) {
        st.complete = false;
        return true;
      }
      if (more.find('=') != std::string_view::npos) {
        // A new statement where a continuation was due: this one is cut short.
        pending_.clear();
        append_upper(pending_, more);
        pending_line_ = in_.line_number();
        has_pending_ = true;
        st.complete = false;
        return true;
      }
      append_upper(st.params, more);
    }
    if (continued) {
      params_hint_ = st.params.size();
      // A guess far too large is not kept for the whole file.
      if (st.params.capacity() > 2 * st.params.size() + 64) st.params.shrink_to_fit();
    }
    return true;
  }
}

}  // namespace cad_io
