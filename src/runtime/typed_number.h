#pragma once
// A number typed by the user into an input box or a text box. No reading here
// ever raises: a typed text is the user's, and a value too large for the
// field is refused to the caller, which tells the user and changes nothing.

#include <optional>
#include <string_view>

namespace rt {

// How a field keeps its value in memory, records and settings files.
enum class Holds {
  kReal8,   // 8-byte real
  kReal4,   // 4-byte real
  kWhole2,  // 2-byte whole number, -32768..32767 once rounded
  kWhole4,  // 4-byte whole number once rounded
};

struct TypedValue {
  enum Kind { kNumber, kNotNumber, kOutOfRange };
  Kind kind = kNotNumber;
  double value = 0.0;  // the number as read (not rounded); 0 unless kNumber
  bool ok() const { return kind == kNumber; }
};

// True when `value` is finite and the field's storage can hold it.
bool holds(Holds storage, double value);

// The answer read as exactly one number, "," or "." its decimal point,
// blanks around it allowed; not a number when it is empty (a cancelled box)
// or holds anything more.
TypedValue typed_value(std::string_view answer, Holds storage = Holds::kReal8);

// A text that is exactly one finite number and nothing else: blanks around
// it, an optional sign, digits with "." as the only decimal point whatever
// the locale, an optional exponent (E, or D too when `d_exponent`, as
// Metrolog writes it). Nothing else ("1,5", "N/A", "0.012-", "") is one.
std::optional<double> one_number(std::string_view text, bool d_exponent = false);

// The leading number of a typed text, as read_number reads it (0 when there
// is none), but out of range instead of the overflow error.
TypedValue leading_value(std::string_view text, Holds storage = Holds::kReal8);

// typed_value for an 8-byte real as an optional: nothing when refused, so
// that the caller keeps its value.
std::optional<double> typed_number(std::string_view answer);

}  // namespace rt
