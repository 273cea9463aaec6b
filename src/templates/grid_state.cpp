/*
 * Keeps one GridState for the whole program, built at the first call.
 */
#include "templates/grid_state.h"

namespace templates {

GridState& grid_state() {
  static GridState s;
  return s;
}

}  // namespace templates
