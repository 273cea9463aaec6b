#pragma once
// The options of the curve through picked points (command 31) on the
// confirm buttons 13 to 17: point picking, create, accept and cancel, and
// the sub-states for the end tangents, their scales and the tolerance.

#include <cstdint>

namespace commands {

struct CreationOptions {
  // 0 point picking, 1 option menu, 2 end tangents, 3 scales, 4 tolerance.
  int state = 0;
  // 1 while the newest curve was made by create and not yet accepted or
  // dropped.
  int provisional_curve_exists = 0;
  // The curve count when the command was armed: the curves above it are
  // this command's own.
  int curve_count_at_arming = 0;
};
CreationOptions& creation_options();

// Arming of command 31: state 0, both tangent scales 1, no provisional curve.
void arm_creation_options();

// A click on panel button `index` while command 31 waits. go_on (set to 0 by
// the caller) becomes 1 with index 2 when the flow ends (cancel or accept):
// the panel then opens its curve-creation page. Errors under
// "opciones_crear_curvas".
void opciones_crear_curvas(int16_t& index, int& go_on);

// Button 18 while a tangent is being defined (current_command -144 or
// -145): reverses that tangent, brings it to unit length and redraws its
// mark. Errors under "redibutang".
void redibutang();

}  // namespace commands
