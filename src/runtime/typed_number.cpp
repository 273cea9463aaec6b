/*
 * Turns text into doubles and reports a refusal in the result instead of raising. Two routes share
 * a strict syntax check that must consume the whole text: one then converts through read_number
 * and tests the field's range, the other calls from_chars directly and has no field to test. A
 * looser entry skips the syntax check and takes whatever number leads the text.
 */
#include "runtime/typed_number.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "runtime/errors.h"
#include "runtime/text.h"

namespace rt {

bool holds(Holds storage, double value) {
  if (!std::isfinite(value)) return false;
  switch (storage) {
    case Holds::kReal8:
      return true;
    case Holds::kReal4:
      return std::fabs(value) <= FLT_MAX;
    // The rounded value is tested, halves to even: 32767.4 fits, 32767.5 rounds to 32768 and does
    // not, while -32768.5 rounds to -32768 and fits.
    case Holds::kWhole2: {
      const double r = std::nearbyint(value);
      return r >= -32768.0 && r <= 32767.0;
    }
    case Holds::kWhole4: {
      const double r = std::nearbyint(value);
      return r >= double(INT32_MIN) && r <= double(INT32_MAX);
    }
  }
  return false;
}

namespace {
// read_number without its overflow error.
TypedValue checked(std::string_view text, Holds storage) {
  double value = 0.0;
  try {
    value = read_number(text);
  } catch (const Error&) {
    return {TypedValue::kOutOfRange, 0.0};
  }
  if (!holds(storage, value)) return {TypedValue::kOutOfRange, 0.0};
  return {TypedValue::kNumber, value};
}
}  // namespace

namespace {
// Where the number that starts `text` ends, when it is sign, digits with one
// ".", and an exponent; 0 when no digit stands before the exponent.
size_t number_end(std::string_view text, bool d_exponent) {
  size_t i = 0;
  auto digits = [&] {
    const size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - from;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return 0;
  const auto exponent = [&](char c) { return c == 'e' || c == 'E' || (d_exponent && (c == 'd' || c == 'D')); };
  if (i < text.size() && exponent(text[i])) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // A marker without digits refuses the whole text: "1e" gives 0, although read_number would
    // read it as 1.
    if (digits() == 0) return 0;
  }
  return i;
}
}  // namespace

TypedValue typed_value(std::string_view answer, Holds storage) {
  const Bytes text = decimal_points(trim(answer));
  // The empty test is needed because number_end gives 0 for "", which equals its size. "1,234.5"
  // becomes "1.234.5", stops at the second point and is refused.
  if (text.empty() || number_end(text, false) != text.size()) return {};
  return checked(text, storage);
}

std::optional<double> one_number(std::string_view text, bool d_exponent) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty() || number_end(text, d_exponent) != text.size()) return std::nullopt;
  // from_chars takes no leading "+" nor a D exponent, and is free of the
  // locale that strtod follows.
  std::string body(text[0] == '+' ? text.substr(1) : text);
  // After the check above, a "d" can only be the exponent marker: "1.5D3" becomes "1.5e3", 1500.
  for (char& c : body)
    if (c == 'd' || c == 'D') c = 'e';
  double v = 0;
  const auto r = std::from_chars(body.data(), body.data() + body.size(), v);
  if (r.ec != std::errc() || r.ptr != body.data() + body.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// No comma is converted, so "1,5" gives 1, and "abc" gives an ok() 0.
TypedValue leading_value(std::string_view text, Holds storage) { return checked(text, storage); }

std::optional<double> typed_number(std::string_view answer) {
  const TypedValue v = typed_value(answer);
  if (!v.ok()) return std::nullopt;
  return v.value;
}

}  // namespace rt
