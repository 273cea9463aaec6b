#include "geometry/transforms.h"

#include "runtime/trap.h"

namespace geometry {

void matrizinversa(const TransformMatrix& m, TransformMatrix& inv) {
  rt::Trap t("matrizinversa ");
  for (int i = 1; i <= 3; ++i) {
    t([&] { inv[size_t(4 * i)] = 0.0; });
    for (int j = 1; j <= 3; ++j) {
      t([&] {
        inv[size_t(4 * (i - 1) + j)] = m[size_t(4 * (j - 1) + i)];
        inv[size_t(4 * i)] -= inv[size_t(4 * (i - 1) + j)] * m[size_t(4 * j)];
      });
    }
  }
}

}  // namespace geometry
