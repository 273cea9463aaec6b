// The corrected curve as far as the correction menus need it: the fit
// through the point list, handed to the curve creation with the tangent
// options, and the polyline of a stretch of it that the repaint draws.
#include <algorithm>
#include <cmath>

#include "correction/corr_curv.h"
#include "correction/correction_menus.h"
#include "correction/state.h"
#include "forms/forms.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/creation.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "geometry/segments.h"
#include "platform/dialogs.h"
#include "runtime/trap.h"

namespace correction {

namespace {
// The curve the last fit stored; 0 none.
int& fitted_curve() {
  static int curve = 0;
  return curve;
}
}  // namespace

// texts: 1902
void curvas_corregidas(int& status) {
  rt::Trap t("curvas_corregidas ");
  geometry::Model& g = geometry::model();
  geometry::Numerics& nm = geometry::numerics();
  frame::State& s = frame::state();
  MenuState& m = menu_state();
  if (g.point_count < 2 || g.point_count >= int(g.point_table.size())) {
    t([&] { platform::msgbox(frame::text(1902), platform::kOkOnly, forms::main_window_caption()); });
    status = -1;
    return;
  }
  // The creation's own inputs are lent to the fit and given back after.
  const auto picked = g.picked_points;
  const int picked_count = g.picked_point_count;
  const auto start = nm.start_tangent, end = nm.end_tangent;
  const int start_on = nm.start_tangent_on, end_on = nm.end_tangent_on;
  const double start_scale = nm.start_tangent_scale, end_scale = nm.end_tangent_scale;
  const double tolerance = s.creation_tolerance, smoothing = nm.smoothing_factor;

  if (int(g.picked_points.size()) <= g.point_count) g.picked_points.resize(size_t(g.point_count) + 1);
  for (int i = 1; i <= g.point_count; ++i) g.picked_points[size_t(i)] = g.point_table[size_t(i)];
  g.picked_point_count = g.point_count;
  nm.start_tangent_on = s.tangent_at_start;
  nm.end_tangent_on = s.tangent_at_end;
  nm.start_tangent = m.corrected_start_tangent;
  nm.end_tangent = m.corrected_end_tangent;
  // The fit uses the reciprocals of the tensions.
  nm.start_tangent_scale = s.start_tension > 0 ? 1.0 / s.start_tension : 1.0;
  nm.end_tangent_scale = s.end_tension > 0 ? 1.0 / s.end_tension : 1.0;
  s.creation_tolerance = rt::read_number(rt::from_qstring(Corr_Curv().Text13.at(1)->text())) / 2;
  const int before = g.curve_count;
  // The corrected curve is stored on purpose: the store step is granted.
  const int gate = s.int_settings[frame::kRegisteredCurveCount];
  s.int_settings[frame::kRegisteredCurveCount] = before + 1;
  int result = 1;
  t([&] { geometry::crear_curvas(result); });
  s.int_settings[frame::kRegisteredCurveCount] = gate;

  g.picked_points = picked;
  g.picked_point_count = picked_count;
  nm.start_tangent = start, nm.end_tangent = end;
  nm.start_tangent_on = start_on, nm.end_tangent_on = end_on;
  nm.start_tangent_scale = start_scale, nm.end_tangent_scale = end_scale;
  s.creation_tolerance = tolerance;
  nm.smoothing_factor = smoothing;
  if (result == -1 || g.curve_count == before) {
    status = -1;
    return;
  }
  fitted_curve() = g.curve_count;
  t([&] { dibu_nurbs(0.0, 1.0); });
}

void dibu_nurbs(double a, double b) {
  rt::Trap t("dibu_nurbs ");
  State& cs = state();
  const geometry::Model& g = geometry::model();
  const int c = fitted_curve();
  if (c < 1 || c > g.curve_count) return;
  geometry::CurveSegments segments;
  if (!t([&] { segments = geometry::read_segments(g.curve_table.at(10, c)); }) || segments.empty()) return;
  const int k = int(segments.size());
  const int n = std::clamp(g.point_count * 6 - 5, 2, int(cs.fitted_polyline.upper(1)));
  for (int i = 1; i <= n; ++i) {
    const double u = a + (b - a) * (i - 1) / (n - 1);
    const int seg = std::clamp(int(std::floor(u * k)), 0, k - 1);
    const double local = u * k - seg;
    const auto& coefficients = segments[size_t(seg)];
    for (int axis = 0; axis < 3; ++axis) {
      double value = 0.0;
      for (size_t j = coefficients.size(); j-- > 0;) value = value * local + coefficients[j][size_t(axis)];
      cs.fitted_polyline(axis + 1, i) = value;
    }
  }
  cs.fitted_polyline_count = n;
}

}  // namespace correction
