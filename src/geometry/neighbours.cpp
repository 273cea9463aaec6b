/*
 * Creates the one shared state on first use and returns it by reference.
 */
#include "geometry/neighbours.h"

namespace geometry {

NeighbourState& neighbours() {
  static NeighbourState s;
  return s;
}

}  // namespace geometry
