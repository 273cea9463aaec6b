#include "commands/state.h"

namespace commands {

State& state() {
  static State s;
  return s;
}

namespace {
// The frame reaches the commands' state from program load on, so that the
// curve routines and the panel read one armed command.
[[maybe_unused]] const bool kBoundAtLoad = (frame::bind_command_state(&state()), true);
}  // namespace

}  // namespace commands
