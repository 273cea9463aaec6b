#pragma once
// The save-as dialog of the exports: chooses a file name, refuses read-only
// files and asks before an existing file is overwritten. The caller opens
// and writes the file.

#include "runtime/text.h"

namespace cad_io {

// result 0: a name was chosen, in `path`; -1: cancelled (ignore `path`).
void guarda_file(rt::Bytes& path, int& result);

}  // namespace cad_io
