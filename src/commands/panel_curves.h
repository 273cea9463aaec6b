#pragma once
// The curve stepping of the panel's curve-choice, association and zero-line
// stages.

#include <cstdint>

#include "commands/panel_parts.h"

namespace commands {

// Moves the current curve (under 51) or the picked curve by `step`, draws it
// marked and reports it in the message list.
void curve_step(int step);
// Buttons 15 (previous) and 16 (next): walks to the next drawn or active
// curve and steps to it; nothing when there is none.
void step_through_curves(int button);
// The stage of the association panel's curves (-130 origin, -131
// destination).
Flow association_stage(int16_t& index);
// The stage of 51, 133 and -123.
Flow curve_choice_stage(int16_t& index);
// The zero-line stage (-139): 15 and 16 step the curve, 17 samples the
// chosen curve by chord tolerance and writes it as a line program, 14
// abandons.
Flow zero_line_stage(int16_t& index);

}  // namespace commands
