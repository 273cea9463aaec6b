#pragma once
// The one save-as road of the program: the save dialog, then a read-only
// file refused with its message and the dialog again, a file that must not
// be replaced (an input of the save itself) refused the same way, and an
// existing file replaced only after Yes to a question whose default is No;
// No shows the dialog again. It only chooses the name: the caller writes.

#include <vector>

#include "runtime/text.h"

namespace frame {

struct SaveAs {
  rt::Bytes title, filter, folder;
  // The name the dialog offers; after each answer it holds the last name
  // chosen, which the dialog offers again.
  rt::Bytes name;
  // The open kind of dialog (a name that does not exist is still accepted).
  bool open_kind = false;
  // Added to a chosen name whose file name has no dot, before any check.
  rt::Bytes default_extension;
  // Shown with OK under `message_title` (empty: the main window's caption).
  rt::Bytes read_only_message;
  rt::Bytes message_title;
  // The overwrite question; its title is `overwrite_title` followed by the path.
  rt::Bytes overwrite_prompt;
  rt::Bytes overwrite_title;
  // Files never replaced by this save: a choice of one of them is refused
  // with `kept_message` followed by the path, and the dialog comes again.
  std::vector<rt::Bytes> kept;
  rt::Bytes kept_message;
};

// The path the user agreed to write; empty on Cancel or an empty name.
rt::Bytes save_as(SaveAs& q);

// True when `path` exists and may not be written.
bool read_only_file(const rt::Bytes& path);

// True when the two names are one file (the same host file, or one spelling).
bool same_file(const rt::Bytes& a, const rt::Bytes& b);

}  // namespace frame
