#pragma once
// The process-list commands of the panel's page 4.

#include <cstdint>
#include <optional>
#include <utility>

#include "commands/panel_parts.h"
#include "frame/working_files.h"
#include "runtime/record.h"

namespace commands {

// The process catalogue: each process a header record (the count of its
// operation records that follow, and its name), then its operations; a count
// of kCatalogueEnd or below 0 ends the catalogue.
inline constexpr frame::DataFile kProcessCataloguePath{"process.dat", 93};
inline constexpr int kProcessSlot = 75;
inline constexpr int16_t kCatalogueEnd = -1234;
struct ProcessHeaderRecord {
  int16_t count = 0;
  rt::FixedText<73> name;
};
inline constexpr auto process_header_layout = rt::record_layout<ProcessHeaderRecord, kProcessSlot>(
    rt::field(&ProcessHeaderRecord::count, 0), rt::field(&ProcessHeaderRecord::name, 2));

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
