#pragma once
// The confirm buttons of command 197, the axis system through three picked
// points: the panel's part (which button is highlighted, how the command
// ends) around the curve model's construction of the system
// (geometry::eje_por_3_ptos).

#include <cstdint>

namespace commands {

// Buttons 13, 14 and 15 choose the point to pick again, 16 defines the
// system from the three points, 17 cancels. When the command ends the
// button becomes 11 and the armed command is cleared.
void eje_por_3_ptos(int16_t& button);

}  // namespace commands
