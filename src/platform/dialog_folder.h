#pragma once
// The folder a file dialog opens in, for the folder the program names.

#include "runtime/text.h"

namespace platform {

// The host folder a file dialog opens in for `folder`: a drive path is
// mapped to the host, and a folder that does not exist gives way to its
// nearest existing parent, so that the dialog never starts somewhere
// unrelated with the folder's text as the file name. Empty stays empty.
rt::Bytes dialog_start_folder(const rt::Bytes& folder);

}  // namespace platform
