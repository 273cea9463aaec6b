#pragma once
// The error reporter: every procedure hands its failures here. The message is
// the standard text of the error, " en " (" in " in English) and the name of
// the procedure; the box offers Abort, Retry and Ignore under the title of
// text 3. Abort ends the program through frame::end_program, after the main
// window's clean-up. When one procedure reports the same error more than
// kRepeatedErrorLimit times in a row within one operation, the box instead
// offers to stop the operation; Yes throws rt::OperationStopped.

#include <functional>
#include <string>

#include "runtime/text.h"

namespace frame {

inline constexpr int kRepeatedErrorLimit = 20;

// Returns through `answer` 4 (Retry) or 5 (Ignore); Abort does not return.
void gestion_errores(int& number, std::string& name, int& answer);

// An operation starts (the event loop delivers an event): the count of
// repeated errors starts again.
void begin_operation();

// Makes every statement trap report through gestion_errores.
void install_error_reporter();

// Runs `operation` so that a working file it cannot write (a full disk, a
// folder that refuses writing) stops it at that statement with one message
// naming the temp folder, in place of a box for every statement that meets
// the failure after it. False when the operation stopped so.
bool stopping_at_write_failure(const std::function<void()>& operation);

}  // namespace frame
