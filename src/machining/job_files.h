#pragma once
// The working files of a machining job that the command panel and the start
// share with the job driver: the operations of a process, the first pass
// list, emptied at start beside the finishing passes, and the re-pass links.

#include "frame/working_files.h"

namespace machining {

// A count line, then the tool diameter and the allowance of each operation.
inline constexpr frame::TempFile kOperationsPath{"operac.dat"};
inline constexpr frame::TempFile kFirstPassPath{"repaso.1", 45};
// The re-pass links of the operation, emptied as each re-pass operation starts.
inline constexpr frame::TempFile kRepassLinksPath{"entre.rep"};

}  // namespace machining
