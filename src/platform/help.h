#pragma once
// The help engine: opens an application's compiled help file at its table
// of contents with the desktop's viewer. Tests install a recorder instead.

#include <functional>

#include "runtime/text.h"

namespace platform {

// Opens the help file `path` (a program path, mapped to the host) at its
// contents. A file that does not exist raises 53 with the path.
void open_help_contents(const rt::Bytes& path);

// Replaces the viewer; the empty function restores the desktop's. Returns
// the previous one.
using HelpViewer = std::function<void(const rt::Bytes& host_path)>;
HelpViewer set_help_viewer(HelpViewer viewer);

}  // namespace platform
