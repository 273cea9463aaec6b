#include "fitpack/bspline.h"

#include <algorithm>

namespace fitpack::detail {

int find_interval(const double* t, int n, int k, double x) {
  // First knot above x among t[k+1 .. n-k-2]; the interval starts one before.
  const double* first = t + k + 1;
  const double* last = t + n - k - 1;
  const double* above = std::upper_bound(first, last, x);
  return static_cast<int>(above - t) - 1;
}

void basis_values(const double* t, int k, int l, double x, double* out) {
  // Cox-de Boor recurrence, raising the degree one step at a time.
  double left[kMaxDegree + 1];
  double right[kMaxDegree + 1];
  out[0] = 1.0;
  for (int j = 1; j <= k; ++j) {
    left[j] = x - t[l + 1 - j];
    right[j] = t[l + j] - x;
    double carry = 0.0;
    for (int r = 0; r < j; ++r) {
      const double span = right[r + 1] + left[j - r];
      const double ratio = span != 0.0 ? out[r] / span : 0.0;
      out[r] = carry + right[r + 1] * ratio;
      carry = left[j - r] * ratio;
    }
    out[j] = carry;
  }
}

std::vector<double> end_knots(int k, double a, double b, int n) {
  std::vector<double> t(n, 0.0);
  std::fill(t.begin(), t.begin() + k + 1, a);
  std::fill(t.end() - (k + 1), t.end(), b);
  return t;
}

}  // namespace fitpack::detail
