#pragma once
// The error reporter: every procedure hands its failures here. The message is
// the standard text of the error, " en " (" in " in English) and the name of
// the procedure; the box offers Abort, Retry and Ignore under the title of
// text 3. Abort ends the program through frame::end_program, after the main
// window's clean-up. When one procedure reports the same error more than
// kRepeatedErrorLimit times in a row within one operation, the box instead
// offers to stop the operation; Yes throws rt::OperationStopped.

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

}  // namespace frame
