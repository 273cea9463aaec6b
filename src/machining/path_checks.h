#pragma once
// What the command panel's tool-path stages call of the machining code:
// the trajectory checks of a path element and the path element turned back
// into a curve or reversed.

#include "machining/trajectory_check.h"

namespace machining {

// Stores and registers the points of path element `element` (reg44.dat
// records first..last of its index record, text lines passed over) as a
// curve of straight segments. False when the element has fewer than two
// points.
bool curvademec(int element);
// Reverses the order of the point records of path element `element`, so
// that it is machined in the other direction.
void inviertemec(int element);

}  // namespace machining
