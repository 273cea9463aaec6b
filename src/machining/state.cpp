#include "machining/state.h"

namespace machining {

State& state() {
  static State s;
  return s;
}

}  // namespace machining
