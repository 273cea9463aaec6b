#include "runtime/typed_number.h"

#include <cmath>

#include "runtime/text.h"

namespace rt {

std::optional<double> typed_number(std::string_view answer) {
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
  if (mantissa == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  const double value = read_number(text);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace rt
