#pragma once
// The one test of whether a cell text is a number, shared by the sign modes
// of the sheet cells and the run's number output: blanks around it allowed,
// an optional sign, digits with "." as the only decimal point whatever the
// locale, an optional exponent. Nothing else ("1,5", "N/A", "0.012-", "")
// is a number.

#include <optional>
#include <string_view>

#include "runtime/text.h"

namespace templates {

std::optional<double> number_of_text(std::string_view text);

// The sign modes of an assignment applied to a value text: 1 blanks a
// leading "-"; 2 turns the sign of a number (a leading "-" blanked, else "-"
// put in front) and leaves any other text; 0 leaves the text.
rt::Bytes signed_text(std::string_view text, int sign_mode);

}  // namespace templates
