// The fitting matrices: the Bezier-to-power-basis conversion matrices of
// orders 2 to 30, each on a 30 x 30 frame, first as they are, then with the
// order's corner transposed. The values are those of single-precision
// arithmetic: the binomial triangle is built by rounded float additions (rows
// 29 and 30 are therefore not exact binomials) and every matrix entry is the
// exact product of two triangle entries rounded once.

#include <array>

#include "installer/installer.h"

namespace installer {
namespace {

constexpr int kFrame = 30;
constexpr int kFirstOrder = 2;
constexpr int kLastOrder = 30;
constexpr int kBlock = kFrame * kFrame;
constexpr int kOrders = kLastOrder - kFirstOrder + 1;

using Frame = std::array<std::array<float, kFrame + 1>, kFrame + 1>;  // [row][column], from 1

Frame binomial_triangle() {
  Frame t{};
  for (int i = 1; i <= kFrame; ++i) t[i][1] = 1.0f;
  for (int i = 2; i <= kFrame; ++i)
    for (int j = 2; j <= i; ++j) t[i][j] = t[i - 1][j] + t[i - 1][j - 1];
  return t;
}

void append_block(const Frame& a, std::vector<float>& out) {
  for (int i = 1; i <= kFrame; ++i)
    for (int j = 1; j <= kFrame; ++j) out.push_back(a[i][j]);
}

}  // namespace

std::vector<float> fitting_matrix_records() {
  const Frame t = binomial_triangle();
  std::vector<float> direct, transposed;
  direct.reserve(kOrders * kBlock);
  transposed.reserve(kOrders * kBlock);
  for (int k = kFirstOrder; k <= kLastOrder; ++k) {
    Frame a = t;
    for (int i = 1; i <= k; ++i)
      for (int j = 1; j <= i; ++j) {
        // Two float mantissas multiply exactly in a double; one rounding to float.
        const double product = static_cast<double>(t[k][i]) * static_cast<double>(t[i][j]);
        a[i][j] = static_cast<float>((i - j) % 2 == 0 ? product : -product);
      }
    append_block(a, direct);
    for (int d = 1; d <= k; ++d)
      for (int c = 1; c < d; ++c) {
        a[c][d] = a[d][c];
        a[d][c] = 0.0f;
      }
    append_block(a, transposed);
  }
  direct.insert(direct.end(), transposed.begin(), transposed.end());
  return direct;
}

}  // namespace installer
