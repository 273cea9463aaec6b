/*
 * Holds the one shared machining state; its setters also pass the side's sign and the offset
 * radius on to the geometry side.
 */
#include "machining/state.h"

#include "geometry/model.h"
#include "geometry/numerics.h"

namespace machining {

State& state() {
  static State s;
  return s;
}

int tool_side_sign() { return geometry::numerics().tool_side_sign; }

void set_tool_side(int side) {
  state().tool_side = side;
  // Any side other than 2 gives +1.
  geometry::numerics().tool_side_sign = side == 2 ? -1 : 1;
}

void use_tool_radius() {
  const State& m = state();
  geometry::model().current_radius =
      offset_radius(m.machining_tool_radius, m.machining_allowance_a, m.machining_allowance_b);
}

void set_tool_value(ToolValue which, double value) {
  State& m = state();
  switch (which) {
    case ToolValue::kRadius: m.machining_tool_radius = value; break;
    case ToolValue::kAllowanceA: m.machining_allowance_a = value; break;
    case ToolValue::kAllowanceB: m.machining_allowance_b = value; break;
  }
  // Recomputed from all three stored values: radius 35 with allowances 0.5 and 0 gives 35.5.
  use_tool_radius();
}

}  // namespace machining
