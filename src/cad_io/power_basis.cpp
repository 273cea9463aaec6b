#include "cad_io/power_basis.h"

#include <stdexcept>

namespace cad_io {

namespace {

constexpr int kMostValues = 64;

// C(n, k) from Pascal's triangle: exact in a double as far as any segment
// goes, and the same value whichever routine asks.
double binomial(int n, int k) {
  static const auto table = [] {
    std::array<std::array<double, kMostValues>, kMostValues> t{};
    for (int i = 0; i < kMostValues; ++i) {
      t[size_t(i)][0] = 1;
      for (int j = 1; j <= i; ++j)
        t[size_t(i)][size_t(j)] = t[size_t(i - 1)][size_t(j - 1)] + (j < i ? t[size_t(i - 1)][size_t(j)] : 0);
    }
    return t;
  }();
  return table.at(size_t(n)).at(size_t(k));
}

void check_count(int n) {
  if (n > kMostValues) throw std::out_of_range("segment of more than 64 coefficients");
}

using Points = std::vector<std::array<double, 3>>;

template <void (*convert)(int, const double*, double*)>
Points by_axis(const Points& in) {
  const int n = int(in.size());
  check_count(n);
  Points out(in.size());
  double from[kMostValues], to[kMostValues];
  for (size_t a = 0; a < 3; ++a) {
    for (int i = 0; i < n; ++i) from[i] = in[size_t(i)][a];
    convert(n, from, to);
    for (int i = 0; i < n; ++i) out[size_t(i)][a] = to[i];
  }
  return out;
}

}  // namespace

void power_to_bezier(int n, const double* a, double* p) {
  check_count(n);
  // P_j = sum over i <= j of C(j, i) / C(n - 1, i) * a_i.
  for (int j = 0; j < n; ++j) {
    double s = 0;
    for (int i = 0; i <= j; ++i) s += binomial(j, i) / binomial(n - 1, i) * a[i];
    p[j] = s;
  }
}

void bezier_to_power(int n, const double* p, double* a) {
  check_count(n);
  // a_i = C(n - 1, i) * sum over j <= i of (-1)^(i - j) C(i, j) P_j.
  for (int i = 0; i < n; ++i) {
    double s = 0;
    for (int j = 0; j <= i; ++j) s += ((i - j) % 2 ? -1.0 : 1.0) * binomial(i, j) * p[j];
    a[i] = binomial(n - 1, i) * s;
  }
}

Points bezier_to_power(const Points& poles) { return by_axis<bezier_to_power>(poles); }
Points power_to_bezier(const Points& coefficients) { return by_axis<power_to_bezier>(coefficients); }

}  // namespace cad_io
