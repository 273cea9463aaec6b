#pragma once
// The save dialog of the measuring-machine exchange with its checks: a
// read-only file is refused with a message and the dialog comes again; an
// existing file is replaced only after Yes (No shows the dialog again,
// proposing the name just chosen). The texts are the caller's.
//
// Also the whole-file reader of these exchanges, which raise 53 for a
// missing file.

#include "runtime/text.h"

namespace measurement {

struct SaveDialogTexts {
  rt::Bytes title, filter, proposed;
  rt::Bytes read_only_message, question, question_title;  // the title is followed by the path
  rt::Bytes folder;
};

// The path chosen; empty on Cancel or an empty name.
rt::Bytes ask_save_path(const SaveDialogTexts& texts);

// The whole content of a file of the program's path; 53 when it is missing.
rt::Bytes read_whole_file(const rt::Bytes& path);

// True when the file exists and may not be written.
bool file_read_only(const rt::Bytes& path);

}  // namespace measurement
