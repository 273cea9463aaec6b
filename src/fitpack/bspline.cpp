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

int find_interval(const double* t, int n, int k, double x, int hint) {
  const int last = n - k - 2;
  for (int l = hint; l <= hint + 1; ++l)
    if (l >= k && l <= last && (l == k || t[l] <= x) && (l == last || x < t[l + 1])) return l;
  return find_interval(t, n, k, x);
}

namespace {

// Cox-de Boor recurrence, raising the degree one step at a time; K fixed at
// compile time for the degrees the fits use, so the loops unroll.
template <int K>
void basis_values_of(const double* t, int k, int l, double x, double* out) {
  const int degree = K < 0 ? k : K;
  double left[kMaxDegree + 1];
  double right[kMaxDegree + 1];
  out[0] = 1.0;
  for (int j = 1; j <= degree; ++j) {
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

}  // namespace

void basis_values(const double* t, int k, int l, double x, double* out) {
  switch (k) {
    case 3: return basis_values_of<3>(t, k, l, x, out);
    case 5: return basis_values_of<5>(t, k, l, x, out);
    default: return basis_values_of<-1>(t, k, l, x, out);
  }
}

std::vector<double> end_knots(int k, double a, double b, int n) {
  std::vector<double> t(n, 0.0);
  std::fill(t.begin(), t.begin() + k + 1, a);
  std::fill(t.end() - (k + 1), t.end(), b);
  return t;
}

}  // namespace fitpack::detail
