#pragma once
// The nearest point of a curve to a point in space.

#include <vector>

#include "geometry/arrays.h"

namespace geometry {

// Projects (x, y, z) onto curve |curve|: the curve parameter and distance of
// the foot point and the unit XY normal there; real_settings holds the foot
// point (kFootPoint), the normal (kFootNormal), the local parameter in its
// block (kFootParameter) and the tangent (kLastDerivative). Mode 0 reads the
// curve's blocks from the store (the arrays serve as a one-block cache);
// mode 1 searches the caller's blocks (block k in slot k, its order in
// orders[k], orders.size() - 2 blocks). The parameter is
// always mapped through the store's block ranges of |curve|. Errors under
// "pto_sobre_curv ".
void pto_sobre_curv(double x, double y, double z, int curve, double& parameter, double& distance, double tolerance,
                    CoefficientArray& coefficients, std::vector<int>& orders, int mode, double& nx, double& ny,
                    double& nz);

}  // namespace geometry
