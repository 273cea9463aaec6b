#include "view/state.h"

namespace view {

State& state() {
  static State s;
  return s;
}

}  // namespace view
