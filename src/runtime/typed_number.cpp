#include "runtime/typed_number.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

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

TypedValue typed_value(std::string_view answer, Holds storage) {
  const Bytes text = decimal_points(trim(answer));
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
  if (mantissa == 0) return {};
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return {};
  }
  if (i != text.size()) return {};
  return checked(text, storage);
}

TypedValue leading_value(std::string_view text, Holds storage) { return checked(text, storage); }

std::optional<double> typed_number(std::string_view answer) {
  const TypedValue v = typed_value(answer);
  if (!v.ok()) return std::nullopt;
  return v.value;
}

}  // namespace rt
