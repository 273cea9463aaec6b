/*
 * Turns reals into text, in round-trip or listing form.
 */
#include "geometry/messages.h"


namespace geometry {

rt::Bytes number_text(double value) { return rt::round_trip_number(value); }

rt::Bytes listing_number(double v) {
  rt::Bytes s = rt::trim(rt::print_number(v));
  if (s.rfind("0.", 0) == 0) s.erase(0, 1);
  // The sign stays: -0.02 gives -.02.
  if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
  return v < 0 ? s : " " + s;
}

}  // namespace geometry
