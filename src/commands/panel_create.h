#pragma once
// The curve-creation stages of the panel, and the way out of the check
// commands that have no confirmation.

#include <cstdint>

#include "commands/panel_parts.h"

namespace commands {

// Stages of -137, 26 and 33.
Flow creation_stage(int16_t& index);
// Stage of the split (-140) and of the pick step -135.
Flow split_stage(int16_t& index);
// Stages of the chaining (139) and of the adding of picked points (119).
Flow chain_stage(int16_t& index);
Flow add_points_stage(int16_t& index);
// Stage of the stretch smoothing (-147): 17 accepts the replacement, 16
// abandons it.
Flow smoothing_stage(int16_t& index);
// Runs the stretch smoothing once both limits are picked: the tentative
// replacement, its markers and its deviations.
void run_stretch_smoothing();
// Button 17 (cancel) of the check commands 165 and 171, whose work is done
// by their picks and which have no confirmation of their own: the command
// ends and page 10 opens, so that the panel never stays locked.
Flow unconfirmed_check_stage(int16_t& index);

}  // namespace commands
