#pragma once
// The point files' VDA-FS cards: where they break, and the coordinates
// they may copy as text. Where the cards break: A statement longer than the 72
// columns of a card goes on over further cards; a card may end only where
// the reader continues the statement: after a "," or after the "/" that
// ends its head. A number is never cut in two, unless a single field is
// longer than a card.

#include <cstddef>
#include <optional>
#include <string_view>

#include "runtime/typed_number.h"

namespace measurement {

inline constexpr size_t kCardColumns = 72;

// How much of `content` the next card takes: all of it when it fits.
inline size_t card_cut(std::string_view content) {
  if (content.size() <= kCardColumns) return content.size();
  const std::string_view room = content.substr(0, kCardColumns);
  size_t cut = room.find_last_of(',');
  if (cut == std::string_view::npos || cut == 0) cut = room.find('/');
  return cut == std::string_view::npos || cut == 0 ? kCardColumns : cut + 1;
}

// A coordinate as the point cards copy it: one finite number and nothing
// else (sign, digits with one ".", an E or D exponent), blanks around it
// allowed; the VDA-FS reader must take the copy back as that number.
inline std::optional<double> coordinate_of(std::string_view text) { return rt::one_number(text, true); }

}  // namespace measurement
