#pragma once
// The save dialog of the measuring-machine exchange: the program's save-as
// road (frame/save_as.h) with the caller's texts.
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

}  // namespace measurement
