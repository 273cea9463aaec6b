#pragma once
// B-spline building blocks shared by the fit and the evaluation. Indices are
// 0-based; a spline of degree k on n knots has n-k-1 coefficients.

#include <vector>

namespace fitpack::detail {

constexpr int kMaxDegree = 5;

// The knot interval t[l] <= x < t[l+1] used to evaluate at x, with
// k <= l <= n-k-2 (x at or beyond the last knot uses the last interval).
int find_interval(const double* t, int n, int k, double x);
// The same, trying `hint` and the interval after it first: points taken in
// order mostly stay in the interval of the point before or step to the next.
int find_interval(const double* t, int n, int k, double x, int hint);

// The k+1 B-splines B[l-k..l] that are not zero on interval l, at x.
void basis_values(const double* t, int k, int l, double x, double* out);

// n knots (at least 2k+2) whose first k+1 are a and last k+1 are b, the
// ones between left zero for the caller: the clamped ends every fit starts from.
std::vector<double> end_knots(int k, double a, double b, int n);
inline std::vector<double> end_knots(int k, double a, double b) { return end_knots(k, a, b, 2 * (k + 1)); }

}  // namespace fitpack::detail
