#include "view/zoom.h"

#include <cmath>

#include "geometry/model.h"
#include "runtime/trap.h"
#include "view/curves.h"
#include "view/state.h"
#include "view/view_ops.h"

namespace view {

void encuadrar() {
  rt::Trap t("encuadrar ");
  geometry::Model& g = geometry::model();
  view::State& v = view::state();
  const auto d = g.drawn_extents;
  // A repaint that drew nothing leaves its extents inverted: there is
  // nothing to fit, and the view stays as it is.
  if (d[0] > d[1] || d[2] > d[3]) return;
  t([&] { view::reset_curve_cache(); });
  auto& f = v.fit_extents;
  f = d;
  t([&] { v.view_origin_x += ((f[0] + f[1]) / 2 - v.view_screen_centre_x) / v.view_scale_x; });
  t([&] { v.view_origin_y -= ((f[2] + f[3]) / 2 - v.view_screen_centre_y) / v.view_scale_y; });
  if (f[1] - f[0] < 0.01) f[1] += 1;
  if (f[3] - f[2] < 0.01) f[3] += 1;
  t([&] {
    view::set_scales(v.view_scale_x / ((f[1] - f[0]) / v.view_screen_width),
                     v.view_scale_y / ((f[3] - f[2]) / v.view_screen_height));
  });
}

}  // namespace view
