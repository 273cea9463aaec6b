#pragma once
// A number typed by the user into an input box or a text box.

#include <optional>
#include <string_view>

namespace rt {

// The answer read as exactly one number, "," or "." its decimal point,
// blanks around it allowed; nothing when it is empty (a cancelled box) or
// holds anything more, so that the caller keeps its value.
std::optional<double> typed_number(std::string_view answer);

}  // namespace rt
