#include "frame/typed_fields.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "frame/slots.h"
#include "frame/texts.h"

namespace frame {

namespace {
Bytes number_text(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 7);
  return Bytes(buf, r.ptr);
}
}  // namespace

Bytes field_name(const Bytes& caption) {
  Bytes name = rt::trim(caption);
  while (!name.empty() && (name.back() == ':' || name.back() == ' ')) name.pop_back();
  return name;
}

// texts: 8001-8003
void tell_refused_number(const Bytes& field, double low, double high) {
  show_message(text(8001) + " \"" + field + "\": " + text(8002) + " " + number_text(low) + " " + text(8003) + " " +
               number_text(high));
}

void tell_refused_number(const Bytes& field, rt::Holds storage) {
  switch (storage) {
    case rt::Holds::kReal8:
      return tell_refused_number(field, -DBL_MAX, DBL_MAX);
    case rt::Holds::kReal4:
      return tell_refused_number(field, -FLT_MAX, FLT_MAX);
    case rt::Holds::kWhole2:
      return tell_refused_number(field, -32768, 32767);
    case rt::Holds::kWhole4:
      return tell_refused_number(field, INT32_MIN, INT32_MAX);
  }
}

std::optional<double> field_value(const Bytes& typed, const Bytes& field, rt::Holds storage) {
  const rt::TypedValue v = rt::leading_value(typed, storage);
  if (v.ok()) return v.value;
  tell_refused_number(field, storage);
  return std::nullopt;
}

std::optional<int> field_count(const Bytes& typed, const Bytes& field, int low, int high) {
  const rt::TypedValue v = rt::leading_value(typed, rt::Holds::kWhole4);
  const double r = v.ok() ? std::nearbyint(v.value) : 0.0;
  if (v.ok() && r >= low && r <= high) return int(r);
  tell_refused_number(field, low, high);
  return std::nullopt;
}

}  // namespace frame
