/*
 * Callers share one state object created on first use; box numbers are parsed from text at each
 * call, so they follow the installed callback at once.
 */
#include "geometry/numerics.h"

#include "runtime/typed_number.h"

namespace geometry {

Numerics& numerics() {
  static Numerics n;
  return n;
}

rt::Bytes panel_box(int index) {
  const Numerics& n = numerics();
  if (n.panel_text) return n.panel_text(index);
  switch (index) {
    case 0: return "50";
    case 5: case 8: return "1";
    case 7: return "25";
    default: return "0";
  }
}

double panel_number(int index) { return rt::leading_value(panel_box(index)).value; }

}  // namespace geometry
