#include "commands/state.h"

namespace commands {

State& state() {
  static State s;
  return s;
}

}  // namespace commands
