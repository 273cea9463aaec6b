#include "frame/state.h"

#include "frame/command_state.h"

namespace frame {

State& state() {
  static State s;
  return s;
}

namespace {
CommandState*& bound_command_state() {
  static CommandState own;
  static CommandState* bound = &own;
  return bound;
}
}  // namespace

CommandState& command_state() { return *bound_command_state(); }

void bind_command_state(CommandState* state) { bound_command_state() = state; }

}  // namespace frame
