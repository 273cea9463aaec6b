#pragma once
// Files the user keeps (outputs, programs, lists, pictures) and the working
// files of an operation, written so that a full disk or a folder that
// refuses writing loses nothing: the new content goes to a file beside the
// old one and takes its place only once it is complete and on the disk. A
// failure leaves the old file as it was, removes what was written, and
// gives one message naming the file and the cause.

#include <cstdint>
#include <string_view>

#include "runtime/errors.h"
#include "runtime/text.h"

namespace frame {

using rt::Bytes;

// "The file ... could not be written: <cause>", the cause being the
// run-time failure `number` of the write, in the program's language.
Bytes write_failure_text(const Bytes& path, int number);
// "Cannot write in <folder> (<cause>): the operation stops."
Bytes working_write_failure_text(const Bytes& path, int number);

// The one message of an operation stopped by a working file that could
// not be written (`e` the failure, naming the file).
void tell_working_write_failure(const rt::Error& e);
// True for the failures of writing a file: a full disk, a folder that
// refuses writing or has gone, a device error.
bool is_write_failure(int number);
// Writes the whole of a working file; false after the operation's message.
bool write_working_file(const Bytes& path, std::string_view content);

// Why nothing can be written at `path`, in the numbers replace_file
// raises, found by writing a small file beside it and removing it again;
// 0 when that goes through.
int write_probe(const Bytes& path);
// "The workbook could not be saved: <path>" and why, in the program's
// language: what write_probe finds, or the application's error where the
// folder takes files (the office refused for a reason of its own).
Bytes workbook_save_failure_text(const Bytes& path);

// Writes the whole of `path`. True when the new file is in place; false
// after the one message.
bool write_kept_file(const Bytes& path, std::string_view content);

// A kept file written line by line through a channel (see
// rt::FileTable::open_beside): true when the channel is open on the file
// beside `path`, false after the one message when it cannot be made.
bool open_kept_file(int channel, const Bytes& path, int64_t keep = 0);
// True when the file is in place; false after the one message, with the
// old file as it was and nothing left beside it.
bool close_kept_file(int channel, const Bytes& path);

}  // namespace frame
