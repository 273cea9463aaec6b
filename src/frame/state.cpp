#include "frame/state.h"

#include "frame/command_state.h"

namespace frame {

State& state() {
  static State s;
  return s;
}

CommandState& command_state() {
  static CommandState s;
  return s;
}

}  // namespace frame
