#pragma once
// The curve through poles of curve creation.

namespace geometry {

// With at least two picked points, stores and registers the curve of one
// segment whose Bezier poles are the picked points in pick order.
void curva_por_polos();

}  // namespace geometry
