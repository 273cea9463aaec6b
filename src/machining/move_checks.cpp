/*
 * Tests one straight tool move against the indexed contour, either for a segment it crosses or for
 * its least distance to the segments near it. Both searches hand a visitor to the contour index,
 * which offers steps by bounding box; the visitor runs through the step's segments and returns
 * false to end the walk. The searches work only on their parameters, while the two checks that
 * wrap them draw on the shared machining, frame and geometry state.
 */
#include "machining/move_checks.h"

#include <algorithm>

#include "forms/forms.h"
#include "frame/numbered_settings.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "geometry/model.h"
#include "machining/state.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/canvas.h"
#include "view/painting.h"
#include "view/projection.h"
#include "view/state.h"

namespace machining {

// With crossings at t = 0.8 in an early step and t = 0.2 in a later one, the result is 0.8: step
// order decides, not nearness to s.
LineCrossing first_line_crossing(const ContourIndex& c, PlanePoint s, PlanePoint e, int active_first,
                                 int active_last) {
  LineCrossing found;
  // Boxes apart from the line's hold nothing it crosses; the small margin
  // only keeps a touching box despite the rounding of the stored box.
  c.walk_steps(PlaneBox::of_move(s, e), 0.01, [&](const ContourStepRecord& st) {
    const auto [first, last] = c.segment_range(st);
    for (int k = first; k <= last; ++k) {
      if (k == active_first || k == active_last) continue;
      const ContourSegmentRecord& r = c.segment(k);
      const LineMeeting m = meet_lines(s, e, {r.start_x, r.start_y}, {r.end_x, r.end_y});
      if (!crosses(m, CrossingRule::kLine)) continue;
      found = {m.t, k, m.at};
      // False ends the whole walk, not just this step, so no later hit can replace this one.
      return false;
    }
    return true;
  });
  return found;
}

void verirect(double x1, double y1, double x2, double y2, double& t, int& segment) {
  rt::Trap trap("verirect ");
  State& m = state();
  frame::State& f = frame::state();
  t = 2;
  LineCrossing x;
  trap([&] {
    x = first_line_crossing(contour_index(), {x1, y1}, {x2, y2}, m.active_range_first_segment,
                            m.active_range_last_segment);
  });
  // Written before the early return, so the verdict of a previous call cannot survive a move
  // without a crossing.
  m.gouge_verdict = 0;
  if (x.segment == 0) return;
  t = x.t;
  segment = x.segment;
  m.gouge_verdict = 1;
  const ContourSegmentRecord& r = contour_index().segment(x.segment);
  if (view::Canvas* canvas = view::picture().canvas)
    trap([&] {
      const auto& vm = view::state().view_matrix;
      const auto i = view::project_through(vm, x.at.x, x.at.y, 0);
      const auto a = view::project_through(vm, r.start_x, r.start_y, 0);
      const auto b = view::project_through(vm, r.end_x, r.end_y, 0);
      canvas->circle(i.x, i.y, 5, 5);
      canvas->circle(a.x, a.y, 5, 5);
      canvas->circle(b.x, b.y, 5, 4);
      canvas->line(a.x, a.y, b.x, b.y, 5);
    });
  // texts: 1059 1060
  f.message_text = frame::text(1059);
  trap([&] {
    if (rt::files().is_open(frame::kMessageLog.channel))
      rt::files().print(frame::kMessageLog.channel, f.message_text + frame::text(1060));
  });
  trap([&] {
    platform::InputBox box;
    // The prompt has to be taken first: the answer then overwrites message_text, which the log
    // line above also needed unchanged.
    box.prompt = f.message_text;
    box.x_twips = box.y_twips = 0;
    f.message_text = platform::dialogs().input(box);
  });
}

// With radius 5 the grid is asked for a margin of 6, so a result above 6 does not prove that no
// other segment lies nearer than that result.
double repass_distance(const ContourIndex& c, PlanePoint p1, PlanePoint p2, double radius, double min_length) {
  double dmin = 9999;
  c.walk_grid(PlaneBox::of_move(p1, p2), radius + 1, [&](const ContourStepRecord& s) {
    const auto [first, last] = c.segment_range(s);
    for (int k = first; k <= last; ++k) {
      const ContourSegmentRecord& r = c.segment(k);
      const PlanePoint a{r.start_x, r.start_y}, b{r.end_x, r.end_y};
      if (crosses(p1, p2, a, b, CrossingRule::kStrict)) {
        dmin = 0;
        return false;  // nothing lies nearer than a crossing
      }
      // A move that only touches a segment's end fails the strict test above and is measured here
      // like the rest.
      lower_move_distance(p1, p2, a, b, min_length, dmin);
    }
    return true;
  });
  return dmin;
}

void check_repass_path(double x1, double y1, double x2, double y2, double& dmin) {
  rt::Trap t("check_repass_path ");
  frame::State& f = frame::state();
  if (f.int_settings[frame::kCurrentCurve] == 0) {
    // texts: 1078
    t([&] { frame::tell(1078); });
    dmin = 0;
    return;
  }
  t([&] {
    dmin = repass_distance(contour_index(), {x1, y1}, {x2, y2}, geometry::model().current_radius,
                           f.real_settings[frame::kVanishingLength]);
  });
}

}  // namespace machining
