#pragma once
// The point files' VDA-FS cards: where they break, and the coordinates
// they may copy as text. Where the cards break: A statement longer than the 72
// columns of a card goes on over further cards; a card may end only where
// the reader continues the statement: after a "," or after the "/" that
// ends its head. A number is never cut in two, unless a single field is
// longer than a card.

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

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
inline std::optional<double> coordinate_of(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const std::string t(text);
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  bool digits = false, point = false;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') digits = true;
    else if (t[i] == '.' && !point) point = true;
    else break;
  }
  if (!digits) return std::nullopt;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
    size_t k = i + 1;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
    const size_t first = k;
    while (k < t.size() && t[k] >= '0' && t[k] <= '9') ++k;
    if (k == first) return std::nullopt;
    i = k;
  }
  if (i != t.size()) return std::nullopt;
  std::string c = t;
  for (char& ch : c)
    if (ch == 'D' || ch == 'd') ch = 'e';
  const double v = std::strtod(c.c_str(), nullptr);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace measurement
