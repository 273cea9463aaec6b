#pragma once
// The file choosers of the measured-points form's lists, and the comparison
// of two chosen result text files into condist.dat.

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

// Shift then 7 on the drawing surface: two files chosen, condist.dat written.
void diferencias_txt();

}  // namespace templates
