#pragma once
// The process-list commands of the panel's page 4.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>
#include <string_view>

#include "commands/panel_parts.h"
#include "frame/working_files.h"
#include "commands/process_catalogue.h"
#include "runtime/record.h"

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
// True for an operation line whose fields are numbers but whose diameter is
// blank, 0 or negative.
bool no_tool(const rt::Bytes& line);

// The confirmation stage of 55, 57, 59 and 67, and the second step of the
// questions of 59 and 67.
Flow process_stage(int16_t& index);
Flow process_second_step(int16_t& index);
// The buttons that stage answers once the command is armed: 15 closes the
// lists of 55 and 57; 14 and 16 rename or close under 59, close or run the
// process under 67.
void show_process_buttons(int code);

// The three lists of the process commands: a process of the catalogue
// chosen in `procesos` fills `proceso` with its operation lines and a blank
// line; a line chosen in `proceso` (55 and 57) shows the edit actions of
// `procesoptions`, which set the line up as an operation of kind 0 or 1
// (actions 0, 1), change its diameter or allowance (2, 3) or clear it (4).
// An answer left empty or cancelled keeps the line as it was.
// Fills `procesos` with the names of the catalogue's processes, in file
// order.
void refill_process_list();
void procesos_Click();
// Under 67: puts the lines last edited under 55 or 57 into `proceso`, with
// their process chosen in `procesos`, so that 67 runs them; false (and
// nothing changed) when no edit is kept.
bool show_edited_lines();
void proceso_Click();
void procesoptions_Click();


}  // namespace commands
