#pragma once
// The tool-path check and machining-curve stages of the panel.

#include <cstdint>

#include "commands/panel_parts.h"

namespace commands {

// Stages of 163, 169, 170, 21, 41, 178, 173 and -133.
Flow check_stages(int16_t& index);

}  // namespace commands
