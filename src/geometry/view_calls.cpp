// Stand-ins for the view's functions until the view provides them: the matrix
// product is complete, the drawing calls draw nothing.
#include "geometry/view_calls.h"

#include "runtime/trap.h"

namespace view {

void produmat(const geometry::TransformMatrix& a, const geometry::TransformMatrix& b,
              geometry::TransformMatrix& out) {
  rt::Trap t("produmat ");
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 4; ++j) {
      t([&] {
        double v = 0.0;
        for (int k = 1; k <= 3; ++k) v += b[size_t(4 * (i - 1) + k)] * a[size_t(4 * (k - 1) + j)];
        if (j == 4) v += b[size_t(4 * i)];
        out[size_t(4 * (i - 1) + j)] = v;
      });
    }
  }
}

void surface_line(float, float, float, float, int) {}
void surface_circle(float, float, float, int) {}
void show_readout(const rt::Bytes&) {}
void dibunacurv(int, int) {}

}  // namespace view
