#include "machining/tool_drawing.h"

#include <cmath>
#include <cstdlib>

#include "frame/state.h"
#include "correction/correction_menus.h"
#include "correction/state.h"
#include "frame/working_files.h"
#include "geometry/model.h"
#include "geometry/records.h"
#include "geometry/registration.h"
#include "geometry/store.h"
#include "geometry/transforms.h"
#include "geometry/vec3.h"
#include "machining/arc_tracing.h"
#include "machining/state.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/painting.h"
#include "view/projection.h"
#include "view/state.h"

namespace machining {

namespace {

constexpr int kCurveParameters = 33;
constexpr frame::TempFile kScratchPath{"prdj.dat"};

// The world-to-surface matrix: the part system first while it is in force.
geometry::TransformMatrix tool_drawing_matrix() {
  geometry::TransformMatrix m = view::state().view_matrix;
  if (frame::state().transform_active == 1) view::produmat(geometry::model().axis_matrix, view::state().view_matrix, m);
  return m;
}

using geometry::Vec3;
using namespace geometry::vector_operators;

}  // namespace

void dibutil() {
  rt::Trap t("dibutil ");
  t.pass_over_always({rt::kOverflow});  // a drawing step that overflows is left out
  auto& a = frame::state();
  auto& s = state();
  const auto& g = geometry::model();
  if (a.app_mode == 20 || a.int_settings[frame::kToolDrawingOff] == 1 || a.app_mode == 15 || g.current_radius < 0.005)
    return;

  geometry::TransformMatrix m{};
  t([&] { m = tool_drawing_matrix(); });
  const int line_colour = a.int_settings[frame::kToolDrawingErase] == 1 ? 0 : 4;
  // The scratch file on a channel of its own: the contour point file may be
  // open on the channel the program gave it.
  int scratch = 0;
  t([&] {
    scratch = rt::files().free_number();
    rt::files().open_random(scratch, kScratchPath, 8);
  });
  set_tool_side(s.tool_side);
  auto finish = [&] {
    t([&] { rt::files().close(scratch); });
    t([&] { rt::files().close(kCurveParameters); });
  };
  if (a.int_settings[frame::kCurrentCurve] == 0) {
    finish();
    return;
  }

  const int saved_mode = a.int_settings[frame::kArcTraceMode];
  a.int_settings[frame::kArcTraceMode] = 1;
  const int c = std::abs(a.int_settings[frame::kCurrentCurve]);
  a.int_settings[frame::kArcDrawOnly] = 1;
  a.int_settings[frame::kArcSegmentCheck] = 0;
  t([&] { rt::files().close(kCurveParameters); });
  t([&] { rt::files().open_random(kCurveParameters, geometry::kCurveParametersPath, geometry::kCurveParameterSlot); });
  t([&] {
    a.int_settings[frame::kContourOption] =
        geometry::decode_curve_parameters(rt::files().get(kCurveParameters, c)).head.contour_option;
  });
  const double d = a.int_settings[frame::kContourOption] == 1 ? -1.0 : 1.0;
  auto& canvas = *view::picture().canvas;
  auto surface = [&](const Vec3& p) { return view::project_through(m, p[1], p[2], p[3]); };

  // While the curve-correction menus are in force the limits of the
  // correction are marked instead.
  if (correction::menu_state().correction_approx_mode == 1) {
    // slot 0: a range limit, whose position the pick does not need.
    auto mark = [&](const Vec3& p, int colour, int slot) {
      t([&] {
        const auto q = surface(p);
        if (slot > 0) s.marker_screen_points[size_t(slot)] = {q.x, q.y};
        canvas.circle(q.x, q.y, 5, colour);
      });
    };
    auto on_curve = [&](double parameter) {
      Vec3 p{};
      double vx = 0, vy = 0, vz = 0;
      t([&] { geometry::punto_fijo(parameter, a.int_settings[frame::kCurrentCurve], p[1], p[2], p[3], vx, vy, vz); });
      return p;
    };
    auto taken = [&](size_t first) {
      return Vec3{0.0, a.real_settings[first], a.real_settings[first + 1], a.real_settings[first + 2]};
    };
    // The limits as the picks on the curve leave them.
    const auto& corr = correction::state();
    mark(on_curve(corr.range_start_parameter), 4, 0);
    mark(on_curve(corr.range_end_parameter), 4, 0);
    mark(on_curve(corr.add_start_parameter), 9, 1);
    mark(on_curve(corr.add_end_parameter), 9, 2);
    if (corr.start_on_other_curve >= 1) {
      mark(taken(frame::kStartOnOtherCurve), 13, 3);
      mark(taken(frame::kStartOnCurrentCurve), 13, 5);
    }
    if (corr.end_on_other_curve >= 1) {
      mark(taken(frame::kEndOnOtherCurve), 13, 4);
      mark(taken(frame::kEndOnCurrentCurve), 13, 6);
    }
  } else {
    const double side = tool_side_sign();
    const double allowance = s.machining_allowance_a + s.machining_allowance_b;
    const double r = s.machining_tool_radius;
    // The tool at one end: contact point P on the contour offset by the
    // allowances, centre C one radius further along the normal.
    auto place = [&](int point_field, int normal_field, Vec3& n, Vec3& p, Vec3& centre) {
      t([&] {
        for (size_t k = 1; k <= 3; ++k) {
          n[k] = d * side * g.curve_end_table.at(normal_field + int(k) - 1, c);
          p[k] = g.curve_end_table.at(point_field + int(k) - 1, c) + allowance * n[k];
          centre[k] = p[k] + r * n[k];
        }
      });
    };
    Vec3 n{}, p{}, centre{};
    place(9, 12, n, p, centre);
    Vec3 tip = centre;
    t([&] {
      Vec3 dir{};
      geometry::cross(side * n, Vec3{0, 0, 0, 1}, dir);
      tip = centre + 20.0 * dir;
    });
    t([&] {
      const auto c0 = surface(centre), c1 = surface(tip);
      canvas.line(c0.x, c0.y, c1.x, c1.y, line_colour);
    });
    // The barbs: 3 back from the tip and 1.5 to either side along the normal.
    // (C - P) / r is the normal itself, which also holds for a zero radius.
    for (double sign : {1.0, -1.0})
      t([&] {
        Vec3 b{};
        for (size_t k = 1; k <= 3; ++k) b[k] = tip[k] - (tip[k] - centre[k]) * 3.0 / 20.0 + sign * 1.5 * n[k];
        const auto q0 = surface(tip), q1 = surface(b);
        canvas.line(q0.x, q0.y, q1.x, q1.y, line_colour);
      });
    // The whole tool circle about C through P, as the arc tracing's drawing
    // pass traces it; the second call takes what the first left.
    ArcArgs arc;
    auto circle = [&] {
      arc.arc_mode = 1;
      arc.start_x = arc.end_x = p[1];
      arc.start_y = arc.end_y = p[2];
      arc.arc_z = p[3];
      arc.centre_x = centre[1];
      arc.centre_y = centre[2];
      arc.segment_record = 0;
      arc.clockwise = 0;
      t([&] { circulo1(arc); });
    };
    circle();
    place(15, 18, n, p, centre);
    circle();
  }
  finish();
  a.int_settings[frame::kArcTraceMode] = saved_mode;
  a.int_settings[frame::kArcDrawOnly] = 0;
}

}  // namespace machining
