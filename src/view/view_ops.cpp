/*
 * Applies mouse drags to the view's origin, scales and matrix. gestionpaint picks the step for a
 * stored move and then advances drag_start; the steps themselves only read it, so a caller that
 * runs one directly has to advance it as well. Scale changes end in limit_scales, and a rotation
 * turns the matrix through calcwmat_bc before it solves the origin again.
 */
#include "view/view_ops.h"

#include <cmath>

#include "frame/state.h"
#include "geometry/model.h"
#include "runtime/trap.h"
#include "view/painting.h"
#include "view/pick_state.h"
#include "view/projection.h"
#include "view/state.h"

namespace view {

void calcwmat_bc(int axis, double angle) {
  rt::Trap t("calcwmat_bc ");
  double c = 1, s = 0;
  t([&] {
    const double a = angle * 2 * kPi / 360;
    c = std::cos(a);
    s = std::sin(a);
    // Quarter turns leave tiny residues in the cosine and sine; clearing them keeps a slight tilt
    // out of the matrix.
    if (std::fabs(c) < 1e-7) c = 0;
    if (std::fabs(s) < 1e-7) s = 0;
  });
  // k comes out equal to axis, the direction that stays fixed, while i and j span the turned
  // plane: axis 3 gives 1, 2, 3 and axis 1 gives 2, 3, 1.
  int i = axis + 1;
  if (i > 3) i = 1;
  const int j = i % 3 + 1, k = j % 3 + 1;
  // The rotation R in the view's own coordinates and its transpose T, which
  // is applied after the view.
  TransformMatrix r{}, tr{};
  auto at = [](TransformMatrix& m, int row, int col) -> double& { return m[size_t(4 * (row - 1) + col)]; };
  t([&] {
    at(r, i, i) = c;
    at(r, j, j) = c;
    at(r, i, j) = s;
    at(r, j, i) = -s;
    at(r, k, k) = 1;
    for (int row = 1; row <= 3; ++row)
      for (int col = 1; col <= 3; ++col) at(tr, row, col) = at(r, col, row);
  });
  TransformMatrix p{};
  const TransformMatrix old = state().view_matrix;
  produmat(old, tr, p);
  t([&] {
    for (size_t e = 1; e <= 12; ++e) state().view_matrix[e] = p[e];
  });
}

void pan_step(double x, double y) {
  State& v = state();
  const PickState& m = pick();
  v.view_origin_x -= (x - m.drag_start.x) / v.view_scale_x;
  // Surface y runs against view y, hence the opposite sign. At a scale of 2, ten units of drag
  // move the origin by 5.
  v.view_origin_y += (y - m.drag_start.y) / v.view_scale_y;
}

void zoom_step(double x, double y) {
  (void)x;
  State& v = state();
  v.view_scale_x *= 1.15;
  v.view_scale_y *= 1.15;
  if (y < pick().drag_start.y) {
    v.view_scale_x *= 0.75;
    v.view_scale_y *= 0.75;
  }
  limit_scales();
}

void set_scales(double x, double y) {
  State& v = state();
  v.view_scale_x = x;
  v.view_scale_y = y;
  limit_scales();
}

void limit_scales() {
  State& v = state();
  const double top = geometry::model().view_max_scale;
  v.view_scale_x = std::fabs(v.view_scale_x);
  v.view_scale_y = std::fabs(v.view_scale_y);
  if (v.view_scale_x > top) v.view_scale_x = top;
  if (v.view_scale_y > top) v.view_scale_y = top;
  // The smaller scale wins: with an aspect ratio of 1.5, scales 2 and 6 become 2 and 3.
  if (v.view_scale_y / v.view_aspect_ratio >= v.view_scale_x)
    v.view_scale_y = v.view_scale_x * v.view_aspect_ratio;
  else
    v.view_scale_x = v.view_scale_y / v.view_aspect_ratio;
  // The aspect may push one scale past the limit again: bring both back, in
  // the same ratio.
  if (v.view_scale_y > top) {
    v.view_scale_y = top;
    v.view_scale_x = top / v.view_aspect_ratio;
  }
  if (v.view_scale_x > top) {
    v.view_scale_x = top;
    v.view_scale_y = top * v.view_aspect_ratio;
  }
}

void rotation_step(double x, double y) {
  State& v = state();
  PickState& m = pick();
  const double dx = std::fabs(x - m.drag_start.x), dy = std::fabs(y - m.drag_start.y);
  const double step = frame::state().view_rotation_step;
  int axis = 3;
  double angle = 0;
  if (dx >= dy) {
    angle = x > m.drag_start.x ? step : -step;
  } else {
    axis = 1;
    angle = y > m.drag_start.y ? step : -step;
  }
  v.view_kind = 4;
  frame::state().standard_view = 4;
  if (Canvas* c = picture().canvas) c->cls();
  v.rotation_axis = axis;
  calcwmat_bc(v.rotation_axis, angle);
  const auto& w = v.view_matrix;
  const auto& p = m.rotation_pivot;
  // Rows 1 and 3 give the pivot's horizontal and vertical view coordinates after the turn. With
  // row1 30, pick x 250, centre 200 and scale 5 the origin becomes 20, and (30 - 20) * 5 + 200 is
  // 250 again.
  const double row1 = w[1] * p[1] + w[2] * p[2] + w[3] * p[3] + w[4];
  const double row3 = w[9] * p[1] + w[10] * p[2] + w[11] * p[3] + w[12];
  v.view_origin_x = row1 - (m.pick_screen_point.x - v.view_screen_centre_x) / v.view_scale_x;
  v.view_origin_y = row3 + (m.pick_screen_point.y - v.view_screen_centre_y) / v.view_scale_y;
}

void gestionpaint(double x, double y, int mode) {
  rt::Trap t("gestionpaint");
  State& v = state();
  PickState& m = pick();
  if (mode == kReplayPan) t([&] { pan_step(x, y); });
  if (mode == kReplayZoom) t([&] { zoom_step(x, y); });
  if (mode == kReplayCentreRotation) {
    m.rotation_pivot = v.view_centre_point;
    t([&] {
      // The centre's surface position must be taken before the turn, since rotation_step puts the
      // pivot back there.
      const SurfacePoint s = project(m.rotation_pivot[1], m.rotation_pivot[2], m.rotation_pivot[3]);
      m.pick_screen_point = {s.x, s.y};
    });
  }
  if (mode == kReplayCentreRotation || mode == kReplayPivotRotation) t([&] { rotation_step(x, y); });
  m.drag_start = {x, y};
  v.repaint_request = 2;
}

}  // namespace view
