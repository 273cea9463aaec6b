#pragma once
// Text crosses into the office as UTF-16; inside the program it is bytes of
// code page 1252, one byte per character.

#include <string>
#include <string_view>

namespace platform::cp1252 {

std::u16string to_utf16(std::string_view bytes);
// Characters outside code page 1252 become '?'.
std::string from_utf16(std::u16string_view text);

// Host file names are UTF-8.
std::string to_utf8(std::string_view bytes);

}  // namespace platform::cp1252
