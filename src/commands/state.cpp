#include "commands/state.h"

namespace commands {

State& state() { return frame::command_state(); }

}  // namespace commands
