#pragma once
// The comparison of two result text files: the complete point elements of
// each and the difference lines written into condist.dat.

#include <string_view>
#include <vector>

#include "runtime/text.h"

namespace templates {

// One complete point element (opening line, X, Y, Z) of a result file.
struct ComparedElement {
  rt::Bytes name;
  double x = 0, y = 0, z = 0;
};
// The complete elements of the lines that hold `marker`, in file order; an
// element completes whenever its counter stands at 4 after a marked line.
// False, with the line number, for a marked line with fewer than six fields.
bool compared_elements(std::string_view text, std::string_view marker, std::vector<ComparedElement>& out,
                       int& bad_line);
// The lines of condist.dat: name, two blanks, first Y minus second Y ("."
// decimal separator), paired by number; a missing second element counts 0.
rt::Bytes comparison_lines(const std::vector<ComparedElement>& first, const std::vector<ComparedElement>& second);

}  // namespace templates
