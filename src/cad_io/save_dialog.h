#pragma once
// The save loop every "save as" of the program runs: the file dialog, a
// read-only file refused with its message and the dialog again, an existing
// file written over only when the user answers Yes, else the dialog again.

#include "runtime/text.h"

namespace cad_io {

struct SaveQuestion {
  rt::Bytes filter, folder, name, title;
  // The open kind of dialog (a name that does not exist is still accepted).
  bool open_kind = false;
  rt::Bytes read_only_message;
  rt::Bytes overwrite_prompt;
  // The overwrite question's title is this text followed by the path.
  rt::Bytes overwrite_title;
  // Put after a name typed without an extension (".geo"), so that the
  // filter the file is opened with again shows it.
  rt::Bytes extension;
};

// The path the user agreed to write; empty on Cancel or an empty name.
rt::Bytes ask_save_path(const SaveQuestion& q);

// True when `path` exists and may not be written (its owner lacks write
// permission).
bool read_only_file(const rt::Bytes& path);

}  // namespace cad_io
