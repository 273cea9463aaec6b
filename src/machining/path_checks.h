#pragma once
// What the command panel's tool-path stages call of the machining code:
// the trajectory checks of a path element and the path element turned back
// into a curve or reversed.

#include <array>

#include "machining/trajectory_check.h"
#include "runtime/text.h"

namespace machining {

// Stores and registers path element `element` as a curve of straight
// segments: every step of its points (code-29 points moved by the offset
// radius along their direction, all through the element's axis matrix)
// longer than 0.01, a vertical feed step excepted, steps longer than
// real_settings 13 cut into pieces of that less 1. Sets
// contour_point_u_signed to +33 after a left turn, -33 otherwise. An
// element without a step stores nothing and says so. False when nothing was
// stored.
bool curvademec(int element);
// The curve text blocks of the straight step p..q, cut as above.
rt::Bytes straight_step_blocks(std::array<double, 3> p, const std::array<double, 3>& q, double longest);
// Appends a reversed copy of path element `element`'s records to reg44.dat
// and a new element for it to regs44.dat; the element itself stays.
void inviertemec(int element);

}  // namespace machining
