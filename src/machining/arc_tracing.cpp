/*
 * Carries out the arc plans of plan_arc and measures straight tool moves against the contour held
 * in memory. circulo1 gathers its arguments and the numbered settings into switches and asks for a
 * plan. It then either hands out NC points and returns, or walks the points once to draw them,
 * chain them into path segments and check them. Walk and check meet in shared state: the ends of a
 * move are stored in real_settings before check_move reads them, and the answer comes back in
 * gouge_verdict. That verdict is reset for each point, so the results are gathered in locals and
 * set again at the end.
 */
#include "machining/arc_tracing.h"

#include <algorithm>
#include <cmath>

#include "frame/formatting.h"
#include "frame/message_list.h"
#include "frame/numbered_settings.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "geometry/model.h"
#include "machining/contour_index.h"
#include "machining/path_records.h"
#include "machining/state.h"
#include "machining/tool_path.h"
#include "platform/dialogs.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/canvas.h"
#include "view/painting.h"
#include "view/projection.h"
#include "view/state.h"

namespace machining {

namespace {

// texts: 832-836 1051

constexpr int kSegmentsChannel = 5;  // opened on tramos.dat by the machining run
constexpr frame::TempFile kNcArcPointsFile{"delcir.dat", 332};

// The world-to-surface matrix: the part system first while it is in force.
geometry::TransformMatrix drawing_matrix() {
  // Starts as a copy of the view matrix, so m is already complete when no part system is in force;
  // otherwise produmat fills it with the product.
  geometry::TransformMatrix m = view::state().view_matrix;
  if (frame::state().transform_active == 1) view::produmat(geometry::model().axis_matrix, view::state().view_matrix, m);
  return m;
}

bool gouges(double d, double radius, double tolerance) { return d < radius && radius - d > tolerance; }

// The check proper, on the contour in memory.
void check_move() {
  auto& f = frame::state();
  auto& m = state();
  const ContourIndex& c = contour_index();
  const auto& rs = f.real_settings;
  const PlanePoint p1{rs[frame::kCheckedMoveStart], rs[frame::kCheckedMoveStart + 1]};
  const PlanePoint p2{rs[frame::kCheckedMoveEnd], rs[frame::kCheckedMoveEnd + 1]};
  const double radius = geometry::model().current_radius;
  const double tolerance = rs[frame::kGougeTolerance];
  const double min_length = rs[frame::kVanishingLength];
  double dmin = 9999;
  // The box of the move is widened by radius + 1, so a contour step left out lies too far off to
  // be a gouge. Within a step d is the least distance of that step alone, while dmin carries over
  // from step to step. Returning true goes on to the next step, false ends the walk.
  c.walk_steps(PlaneBox::of_move(p1, p2), radius + 1, [&](const ContourStepRecord& s) {
    double d = 9999;
    const auto [first, last] = c.segment_range(s);
    for (int k = first; k <= last; ++k) {
      const ContourSegmentRecord& r = c.segment(k);
      const PlanePoint a{r.start_x, r.start_y}, b{r.end_x, r.end_y};
      if (crosses(p1, p2, a, b, CrossingRule::kStrict)) {
        d = dmin = 0;
        break;
      }
      lower_move_distance(p1, p2, a, b, min_length, d);
      dmin = std::min(dmin, d);
    }
    // Contact ends the search even where it is no gouge: with radius 0.005 and tolerance 0.01 a
    // crossing gives dmin 0, which is only 0.005 inside. The text is then set, yet the verdict
    // below stays 0, because it rests on gouges alone.
    if (!(gouges(dmin, radius, tolerance) || dmin < 1e-6)) return true;
    f.message_text = frame::text(1051) + frame::formato(dmin, "#######0.0###");
    const bool caller_reports = m.arc_check_first == 1 || m.arc_check_last == 1 || m.arc_check_running == 1 ||
                                m.silent_check == 1 || m.lead_in_check == 1 || m.lead_out_check == 1;
    if (!caller_reports) {
      platform::InputBox box;
      box.prompt = f.message_text;
      box.x_twips = box.y_twips = 0;
      // The answer given in the box takes the place of the message in message_text.
      f.message_text = platform::dialogs().input(box);
    }
    return false;
  });
  // After an early end this is the least distance up to that step, not necessarily the least along
  // the whole contour.
  f.real_settings[frame::kCheckedMoveClearance] = dmin;
  m.gouge_verdict = gouges(dmin, radius, tolerance) ? 1 : 0;
}

}  // namespace

// Clearance and verdict are written last in check_move, so a check that fails on the way leaves
// both as they were before the call.
void veriseg() {
  rt::Trap t("veriseg ");
  t([&] { check_move(); });
}

void circulo1(ArcArgs& a, std::vector<ArcPoint>* points) {
  rt::Trap t("circulo1 ");
  t.pass_over_always({rt::kOverflow});  // a drawing step off the drawable range is left out
  auto& f = frame::state();
  auto& is = f.int_settings;
  auto& m = state();
  const ArcEnds e{a.start_x, a.start_y, a.arc_z, a.centre_x, a.centre_y, a.end_x, a.end_y};
  ArcSwitches sw;
  // Only the switch reads 5 as 2 here. The setting itself is changed further down, once the plan
  // is accepted, so a refused arc leaves it at 5.
  sw.trace_mode = is[frame::kArcTraceMode] == 5 ? 2 : is[frame::kArcTraceMode];
  sw.four_points = is[frame::kArcFourPoints] == 1;
  sw.nc_arc_mode = m.nc_arc_mode;
  sw.tool_side_sign = tool_side_sign();
  sw.arc_mode = a.arc_mode;
  sw.clockwise = a.clockwise;
  sw.draw_only = is[frame::kArcDrawOnly] == 1;
  const ArcPlan plan = plan_arc(e, sw);
  if (plan.outcome == ArcPlan::kSameEnds) {
    if (m.nc_arc_mode >= 1) m.nc_arc_mode = -1;
    return;
  }
  geometry::TransformMatrix matrix{};
  t([&] { matrix = drawing_matrix(); });
  if (plan.outcome == ArcPlan::kCentreOnEnd) return;
  if (is[frame::kArcTraceMode] == 5) is[frame::kArcTraceMode] = 2;
  f.pi_value = 3.14159265;
  // Raised only after both refusals, so an arc that is not traced uses up no element number.
  ++a.arc_element;
  if (plan.capped) {
    f.message_text = frame::text(836) + " (R = " + rt::trim(frame::formato(plan.radius, "#######0.0###")) + ")";
    frame::ges_masinfo(1);
  }
  view::Canvas* canvas = view::picture().canvas;
  const bool black = is[frame::kArcDrawBlack] == 1;

  if (m.nc_arc_mode >= 1) {
    auto& files = rt::files();
    for (int i = 1; i <= plan.count; ++i) {
      const ArcPoint p = arc_point(plan, e, i);
      if (points) {
        points->push_back(p);
        continue;
      }
      if (canvas)
        t([&] {
          const auto q = view::project_through(matrix, p.x, p.y, p.z);
          canvas->circle(q.x, q.y, 5, black ? 0 : 4);
        });
      // Trapped apart from the drawing above, so a point that can't be drawn is still written.
      t([&] {
        files.print(kNcArcPointsFile.channel, rt::round_trip_number(p.x) + "," + rt::round_trip_number(p.y) + "," +
                                                  rt::round_trip_number(p.z) + "," + rt::round_trip_number(p.nx) +
                                                  "," + rt::round_trip_number(p.ny));
      });
    }
    return;
  }

  const bool coarse = is[frame::kArcTraceMode] == 1;
  const bool draw = is[frame::kArcDrawPoints] == 1 || is[frame::kArcDrawOnly] == 1;
  const bool chain = is[frame::kArcDrawOnly] == 0;
  const bool check = is[frame::kArcSegmentCheck] == 1;
  const double radius = plan.radius;
  const double cx = a.centre_x, cy = a.centre_y;
  // The previous point, which the chain moves onto the end of the record
  // before it.
  double px = 0, py = 0, pz = 0;
  SegmentRecord seg;  // fields not set here keep those of the record last read
  int written = 0;
  int first_result = 0, last_result = 0;
  bool gouged = false;
  view::SurfacePoint at{};

  auto pass = [&](double qx, double qy, double nx, double ny) {
    auto& b = m;
    for (double x : {px, qx}) {
      if (x < b.path_box_min_x) b.path_box_min_x = x;
      if (x > b.path_box_max_x) b.path_box_max_x = x;
    }
    for (double y : {py, qy}) {
      if (y < b.path_box_min_y) b.path_box_min_y = y;
      if (y > b.path_box_max_y) b.path_box_max_y = y;
    }
    // Reading the last record back is what carries the chain through the outer midpoints. The
    // tracing loop calls this twice per chord without moving px and py in between; on the second
    // call the record just written ends at the midpoint, so px and py move there and the second
    // half starts where the first one ended. Fields not set below also come from this record.
    if (a.segment_record > 0)
      t([&] {
        seg = a.path ? a.path->segment(a.segment_record)
                     : segment_layout.decode(rt::files().get(kSegmentsChannel, a.segment_record));
        if (seg.end[0] != px || seg.end[1] != py) px = seg.end[0], py = seg.end[1];
      });
    seg.start = {px, py, pz};
    seg.end = {qx, qy, a.arc_z};
    seg.kind = -a.arc_element;
    seg.start_normal = seg.end_normal = {nx, ny};
    seg.repass_run_mark = a.segment_flag != 0 ? 1 : 0;
    seg.fixed_mark = -1;
    seg.pass_index = 1;
    seg.element = a.segment_extra;
    seg.corner_mark = 0;
    seg.origin_number = -m.previous_element_w;
    seg.start_r = rt::single(geometry::model().current_radius + 0.01);
    seg.start_u = seg.end_u = 0;
    seg.point_number = m.current_element_w;
    // The number was raised on entry, so 0 means the caller passed -1; the negated kind would then
    // mark nothing.
    if (a.arc_element == 0)
      t([&] { frame::tell(832); });
    ++a.segment_record;
    // With four points the third segment and those after it replace one
    // another.
    if (is[frame::kArcFourPoints] == 1 && written >= 3) --a.segment_record;
    t([&] {
      if (a.path) a.path->put_segment(a.segment_record, seg);
      else rt::files().put(kSegmentsChannel, a.segment_record, segment_layout.encode(seg));
    });
    ++written;
    // A chord of no length is replaced by the next one.
    if (std::fabs(px - qx) < 0.0001 && std::fabs(py - qy) < 0.0001) --a.segment_record;
  };

  for (int i = 1; i <= plan.count; ++i) {
    ArcPoint p = arc_point(plan, e, i);
    a.end_x = p.x;
    a.end_y = p.y;
    if (draw && canvas)
      t([&] {
        const auto q = view::project_through(matrix, p.x, p.y, p.z);
        const int colour = black ? 0 : 10;
        // The first point has no predecessor and is drawn as a dot. `at` moves on only after the
        // drawing call, so if that call fails the next line starts from the last point drawn.
        if (i == 1) canvas->dot(q.x, q.y, colour);
        else canvas->line(at.x, at.y, q.x, q.y, colour);
        at = q;
        view::widen_drawn_extents(q);
      });
    if (coarse) p.nx = -p.nx, p.ny = -p.ny;
    if (points) points->push_back(p);
    // The first point only sets the previous point; every later one closes a chord.
    if (chain && i > 1) {
      if (!coarse) {
        // The outer midpoint: as far outside the circle as the chord's
        // middle lies inside it, so the chain straddles the circle.
        const double mx = (px + p.x) / 2 - cx, my = (py + p.y) / 2 - cy;
        const double l = std::hypot(mx, my);
        // For radius 10 and a chord whose middle lies 9.99 from the centre, the midpoint goes out
        // to 10.01. A chord through the centre gives l = 0 and no direction to divide by, so it
        // would be written as one segment.
        if (l > 0) {
          const double ux = mx / l, uy = my / l, out = radius + (radius - l);
          pass(cx + out * ux, cy + out * uy, ux, uy);
        }
      }
      pass(p.x, p.y, p.nx, p.ny);
    }
    f.real_settings[frame::kCheckedMoveStart] = px;
    f.real_settings[frame::kCheckedMoveStart + 1] = py;
    f.real_settings[frame::kCheckedMoveEnd] = p.x;
    f.real_settings[frame::kCheckedMoveEnd + 1] = p.y;
    // Cleared before the check, so a point that is not checked, or whose check fails, counts as no
    // gouge.
    m.gouge_verdict = 0;
    if (check && i > 1) {
      // Keeps check_move from opening its own input box. Reset outside the trap, so a failed check
      // can't leave it set.
      m.arc_check_running = 1;
      t([&] { check_move(); });
      m.arc_check_running = 0;
      if (m.gouge_verdict == 1 && is[frame::kArcAnnounceGouge] == 1) {
        t([&] {
          platform::InputBox box;
          box.prompt = frame::text(833);
          platform::dialogs().input(box);
        });
        f.message_text = frame::text(834);
        t([&] {
          if (rt::files().is_open(frame::kMessageLog.channel))
            rt::files().print(frame::kMessageLog.channel, frame::text(834) + frame::text(835));
        });
      }
    }
    // Back to the traced point itself, since writing the chain may have left px and py on the
    // midpoint.
    px = p.x, py = p.y, pz = p.z;
    // When neither end of the arc is asked about, the first gouge stops the tracing with verdict
    // 1; the segments written so far stay. Otherwise the whole arc is walked to learn the results
    // at its ends.
    if (m.gouge_verdict == 1 && m.arc_check_first == 0 && m.arc_check_last == 0) return;
    const int result = m.gouge_verdict == 1 ? -1 : 1;
    if (i == 2) first_result = result;
    else if (i > 2) last_result = result;
    gouged = gouged || m.gouge_verdict == 1;
    m.gouge_verdict = 0;
  }
  // A gouge anywhere, with one end asked about, gives -2 when the chord at that end gouges and 2
  // when only others do. With five points and a gouge on the third chord alone, both ends give 2.
  // If both are asked about, the last chord's answer stands. Without a gouge the verdict stays 0.
  if (gouged) {
    m.gouge_verdict = 1;
    if (m.arc_check_first == 1) m.gouge_verdict = 2 * first_result;
    if (m.arc_check_last == 1) m.gouge_verdict = 2 * last_result;
  }
}

}  // namespace machining
