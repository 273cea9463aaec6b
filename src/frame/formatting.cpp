#include "frame/formatting.h"

#include <charconv>
#include <system_error>

#include "frame/slots.h"
#include "runtime/trap.h"

namespace frame {

Bytes formato(double value, const Bytes& mask) {
  rt::Trap t("formato");
  Bytes out;
  // Without a mask a number is written in its general form.
  if (mask.empty()) t([&] { out = rt::trim(rt::print_number(value)); });
  else t([&] { out = rt::format_mask(value, mask); });
  return out;
}

Bytes formato_single(float value, const Bytes& mask) {
  // The shortest digits that give the single back, read as a double.
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  double wide = value;
  if (ec == std::errc()) std::from_chars(buf, end, wide);
  return formato(wide, mask);
}

Bytes formato(const Bytes& value, const Bytes& mask) { return formato(rt::read_number(value), mask); }

Bytes formatomorph(double value) {
  rt::Trap t("formatomorph");
  static const char* const kMasks[] = {"######0.0", "######0.0", "######0.00", "######0.000", "######0.0000",
                                       "######0.00000"};
  const int d = morph_decimals();
  if (d < 0 || d > 5) return {};
  Bytes out;
  t([&] { out = rt::format_mask(value, kMasks[d]); });
  return out;
}

}  // namespace frame
