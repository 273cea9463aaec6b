#pragma once

// The shortest decimal form of a double that reads back as the same double,
// character for character as std::to_chars(first, last, value) without a
// format or precision writes it: fixed or scientific, whichever is shorter
// (fixed on a tie). Coordinates and other values of ordinary size are worked
// out exactly with 128-bit integers, which is quicker than the library's
// general search; every other value goes to the library.

namespace rt {

// Room the writer needs after `at` (it copies digits in fixed-size pieces).
inline constexpr int kShortestRoom = 48;

// Writes v at `at`, which has kShortestRoom characters of room, and returns
// the end of what it wrote.
char* shortest_chars(char* at, double v);

}  // namespace rt
