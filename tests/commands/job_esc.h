#pragma once
// A machining job run through the job driver with Esc pressed as it starts.

#include <QTimer>

#include "commands/state.h"
#include "machining/jobs.h"

inline void run_job_pressing_esc(int command) {
  // The key comes with the first round of events of the computation.
  QTimer::singleShot(0, [] { commands::state().long_operation_state = -1; });
  commands::state().current_command = command;
  int result = 0;
  machining::opciones_mecanizado(result);
  commands::state().long_operation_state = 0;
}
