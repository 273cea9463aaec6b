#pragma once
// The curve-correction stages of the panel.

#include <cstdint>

#include "commands/panel_parts.h"

namespace commands {

// "Borrar puntos" of the correction panel: arms the deletion of picked
// correction points (-134) with its buttons.
void borrar_puntos();
// Button 15 while a correction range pick (38, 44, 50) waits.
Flow range_stage(int16_t& index);
// Buttons 16 and 17 of -127: the marked stored points carried onto the
// correction curve or the association's origin curve, or the marks dropped.
Flow stored_points_stage(int16_t& index);
// The deletion of the selected correction points (-134).
Flow point_deletion_stage(int16_t& index);

}  // namespace commands
