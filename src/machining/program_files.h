#pragma once
// What the NC output reads of files outside its own making: the counter
// files (numecont.ult, lastfile.num) and a program that a later element
// continues. Pure readers of bytes, so that the fuzzer runs them alone.

#include <optional>
#include <string_view>

#include "runtime/text.h"

namespace machining {

// A counter file: its first line holds one whole number (blanks around it,
// a sign, at most nine digits). Nothing when it does not.
std::optional<int> parse_counter(std::string_view bytes);

// A continued program: its lines up to the first that holds "M30" (commas
// made points), and the number in front of M30 there, the TNC line number
// to go on from (the number in front of its last line when no line holds
// M30, which leaves `complete` false).
struct ContinuedProgram {
  rt::Bytes kept;  // CR LF ended lines
  int line_number = 0;
  bool complete = false;
};
ContinuedProgram continued_program(std::string_view bytes);

}  // namespace machining
