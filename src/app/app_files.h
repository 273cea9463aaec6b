#pragma once
// The working files that only the program's start and its menus touch: the
// start note, the emptied file list, the placement of the message buttons,
// the window icon, the standard element filters and the developer's list of
// controls.

#include "frame/working_files.h"
#include "machining/postprocessor.h"

namespace app {

// Written at start with one line (text 2651).
inline constexpr frame::TempFile kStartNotePath{"popo.lis", 3};
// Emptied at start (the post-processor owns it).
inline constexpr const frame::TempFile& kFileListPath = machining::kProgramNamesFile;
// The message buttons' left, top and height, one number a line.
inline constexpr frame::DataFile kOwnPlacementPath{"datos_propios.txt", 3};
inline constexpr frame::DataFile kIconPath{"aplicacion.ico"};
// The standard element filters, copied over the active ones at the start of
// the template applications.
inline constexpr frame::DataFile kStandardFiltersPath{"filtros_estandard.dat"};
inline constexpr frame::TempFile kElementFiltersPath{"filtrelem.dat"};
// The element block of the filter set last loaded.
inline constexpr frame::TempFile kElementBlockPath{"filtrelem.tad"};
// One line per control of the main window (the developer's Q key).
inline constexpr frame::TempFile kControlListPath{"loadrestrings.lis", 454};

}  // namespace app
