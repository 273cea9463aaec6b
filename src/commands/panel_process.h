#pragma once
// The process-list commands of the panel's page 4.

#include <cstdint>
#include <optional>
#include <utility>

#include "commands/panel_parts.h"

namespace commands {

// One number field of an operation line: blanks around it are ignored and
// a field of blanks reads as 0; anything but exactly one number gives
// nothing.
std::optional<double> field_number(const rt::Bytes& field);
// The tool diameter (characters 24 to 33, negated for an operation marked
// with text 3412) and the allowance (characters 44 to 53) of an operation
// line; nothing when a field is not one number or when the diameter is
// blank, 0 or negative (a tool has a size; the side is the mark's to say).
std::optional<std::pair<double, double>> operation_values(const rt::Bytes& line);

// The confirmation stage of 55, 57, 59 and 67, and the second step of the
// questions of 59 and 67.
Flow process_stage(int16_t& index);
Flow process_second_step(int16_t& index);

}  // namespace commands
