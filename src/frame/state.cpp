#include "app/state.h"

namespace app {

State& state() {
  static State s;
  return s;
}

}  // namespace app
