/*
 * Holds the one PickState, built when pick() is first called.
 */
#include "view/pick_state.h"

namespace view {

PickState& pick() {
  static PickState s;
  return s;
}

}  // namespace view
