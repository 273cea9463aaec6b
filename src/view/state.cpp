#include "view/state.h"

namespace view {

State& state() {
  static State s;
  return s;
}

}  // namespace view

#include "view/pick_state.h"

namespace view {

PickState& pick() {
  static PickState s;
  return s;
}

}  // namespace view
