#pragma once
// Splitting a clamped B-spline into Bezier segments by knot insertion.

namespace geometry {

// The B-spline of degree M with poles pole_points[0..K] and knots
// bspline_knots[1..A+1] (4-byte reals, compared as such) is refined in place
// so that every interior knot value has multiplicity M; segment_breaks gets
// the distinct knot values and bezier_pole_list (column, row) the M + 1
// poles of every segment from row 1 (column 1 = M + 1, 2..4 = x y z) and an
// end row with column 1 = -1. A grows by the knots inserted. A last knot
// value not repeated M + 1 times shows text 1476; the conversion goes on.
// A knot vector that is not clamped reaches pole positions outside
// pole_points; that is reported as a subscript error and nothing is written
// outside the arrays. Errors under "crea_knots ".
void crea_knots(int K, int& A, int M);

}  // namespace geometry
