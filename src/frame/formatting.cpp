#include "frame/formatting.h"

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
