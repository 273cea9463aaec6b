/*
 * Treats the picked points as Bezier poles, converts them to polynomial coefficients and hands
 * these on as a single segment of order n. Picks beyond the 35th are ignored.
 */
#include "geometry/poles_curve.h"

#include <algorithm>

#include "geometry/conversions.h"
#include "geometry/model.h"
#include "geometry/segments.h"
#include "runtime/trap.h"

namespace geometry {

void curva_por_polos() {
  rt::Trap t("curva_por_polos ");
  Model& g = model();
  const int n = std::min<int>(g.picked_point_count, 35);
  if (n < 2 || size_t(n) >= g.picked_points.size()) return;
  PoleArray poles(n, 1, 3), coefficients(n, 1, 3);
  for (int k = 1; k <= n; ++k)
    for (int axis = 1; axis <= 3; ++axis) poles(k, 1, axis) = g.picked_points[size_t(k)][size_t(axis)];
  t([&] { polos_a_coef(n, poles, coefficients); });
  // Segment coefficients count from 0, the pole arrays from 1: coefficient 1 goes to seg[0].
  SegmentCoefficients seg(static_cast<size_t>(n));
  for (int k = 1; k <= n; ++k)
    for (int axis = 1; axis <= 3; ++axis) seg[size_t(k - 1)][size_t(axis - 1)] = coefficients(k, 1, axis);
  t([&] { store_segments(CurveSegments{seg}); });
}

}  // namespace geometry
