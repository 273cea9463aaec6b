#pragma once
// The file choosers of the measured-points form's lists, and the comparison
// of two result text files into condist.dat.

#include <string_view>
#include <vector>

#include "frame/working_files.h"
#include "runtime/text.h"

namespace templates {

// The file to open with `filter`; `path` unchanged on cancel. One file is
// chosen whatever `keep_flags` says: the dialogs keep no flags between uses.
void cogefile(rt::Bytes& path, const rt::Bytes& filter, int keep_flags);
// The file to save; refuses a read-only one and asks before replacing.
void guardafile(rt::Bytes& path, const rt::Bytes& filter);

// The differences of the Y values of two result files, element by element.
inline constexpr frame::TempFile kComparisonFile{"condist.dat"};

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

// Shift then 7 on the drawing surface: two files chosen, condist.dat written.
void diferencias_txt();

}  // namespace templates
