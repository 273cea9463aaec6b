#pragma once
// The file choosers of the measured-points form's lists, and the comparison
// of two chosen result text files into condist.dat.

#include "frame/working_files.h"
#include "runtime/text.h"

namespace templates {

// The file to open with `filter`; `path` unchanged on cancel. `keep_flags`
// 1 shows the dialog as the last open dialog was shown (several files, or a
// name not written yet); any other value asks for one file that exists.
void cogefile(rt::Bytes& path, const rt::Bytes& filter, int keep_flags);
// The file to save; refuses a read-only one and asks before replacing.
void guardafile(rt::Bytes& path, const rt::Bytes& filter);

// The differences of the Y values of two result files, element by element.
inline constexpr frame::TempFile kComparisonFile{"condist.dat"};

// Shift then 7 on the drawing surface: two files chosen, condist.dat written.
void diferencias_txt();

}  // namespace templates
