#pragma once
// Rigid 3 x 4 transforms.

#include "geometry/model.h"

namespace geometry {

// The inverse of a rigid transform: the transposed rotation and the
// translation -R^T t. No test of orthogonality is made. `m` and `inv` must be
// distinct.
void matrizinversa(const TransformMatrix& m, TransformMatrix& inv);

}  // namespace geometry
