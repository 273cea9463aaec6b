#pragma once
// Parameter sets: the fourteen active settings saved as the standard set
// (standard.prm) or a file of the user's, and loaded back, from the menu
// "Configuracion". A set file is fourteen lines, each the value, a blank and
// an apostrophe (" 0.05  '"); a reader takes the number before the first
// apostrophe. Loading reads the whole file before it changes a setting: a
// short or damaged file is reported with its line and changes nothing.

#include <array>
#include <string>
#include <string_view>

#include "frame/working_files.h"
#include "runtime/text.h"

namespace measurement {

inline constexpr frame::DataFile kStandardSetPath{"standard.prm", 84};
inline constexpr int kSetFile = kStandardSetPath.channel;

// The fourteen values in file order, reals and whole numbers alike.
using ParameterSet = std::array<double, 14>;
ParameterSet current_parameter_set();
// Puts a set into the active settings, whole numbers rounded (halves to even).
void apply_parameter_set(const ParameterSet& set);

rt::Bytes parameter_set_text(const ParameterSet& set);
struct ParameterSetRead {
  ParameterSet values{};
  // The 1-based line of the first missing or malformed line, 0 when none.
  int bad_line = 0;
};
ParameterSetRead parse_parameter_set(std::string_view text);

void cofigu_racion_Click();
void configu_raciones_Click(int index);

}  // namespace measurement
