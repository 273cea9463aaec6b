// The new-segment check veriseg_new: one path segment against the zones of
// the contour segments (nearer than current_radius - 0.0025), found through
// the segment grid; the segment is cut where it first enters a zone of a
// segment further on, the rest appended as a new path segment.

#include <algorithm>
#include <cmath>

#include "frame/numbered_settings.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "machining/contour_index.h"
#include "machining/state.h"
#include "machining/tool_path.h"
#include "machining/affected_segments.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "view/canvas.h"
#include "view/painting.h"
#include "view/projection.h"
#include "view/state.h"

namespace machining {

namespace {

constexpr double kOutside = 1.1, kBeyondEnd = 1.05;

bool inside(double v) { return v > 0 && v < 1; }

// The squared distance of P from the segment from A along (dx, dy), of
// length squared l2.
double point_segment_sq(double px, double py, double ax, double ay, double dx, double dy, double l2) {
  double t = l2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double qx = ax + t * dx - px, qy = ay + t * dy - py;
  return qx * qx + qy * qy;
}

}  // namespace

namespace {

// What the "apart" test needs of the move alone, worked out once per move
// rather than once per segment it is tested against.
struct MoveTerms {
  ZonePoint S, E;
  double ux = 0, uy = 0;  // E - S
  double se2 = 0;         // its length squared
  double scale = 0;       // the largest of |S.x|, |S.y|, |E.x|, |E.y|, in that order
  double base = 0;        // |reach| + 1e-3, the limit before the room for rounding
  // The limit squared, the sure bound squared and whether the squares are
  // safe from overflow against a segment no larger than the move (see apart).
  double limit2 = 0, sure2 = 0;
  bool bounded = false;
};

// The larger of a running value and v, as std::max over a list takes it
// (a value that is no number is taken only first).
double larger(double r, double v) { return r < v ? v : r; }

struct ApartLimits {
  double limit2, sure2;
  bool bounded;
};
// The limit for the largest size `scale` of the eight coordinates, and the
// bound beyond it by far more than any rounding of a distance measured.
ApartLimits apart_limits(double base, double scale) {
  const double limit = base + 1e-9 * scale, sure = limit + 1e-9 * (1 + scale);
  return {limit * limit, sure * sure, scale < 1e60};
}

[[gnu::always_inline]] inline MoveTerms move_terms(const ZonePoint& S, const ZonePoint& E, double reach) {
  MoveTerms t{S, E};
  t.ux = E.x - S.x, t.uy = E.y - S.y;
  t.se2 = t.ux * t.ux + t.uy * t.uy;
  t.scale = larger(larger(larger(std::fabs(S.x), std::fabs(S.y)), std::fabs(E.x)), std::fabs(E.y));
  t.base = std::fabs(reach) + 1e-3;
  const ApartLimits l = apart_limits(t.base, t.scale);
  t.limit2 = l.limit2, t.sure2 = l.sure2, t.bounded = l.bounded;
  return t;
}

// Whether the move and the segment A-B lie further apart than the reach the
// move's terms were worked out for, with a margin for rounding (1e-3 and
// 1e-9 of the largest coordinate): they neither cross, touch nor lie in
// line, and every end lies beyond the limit from the other segment (the
// first end measured decides against when its distance is no number, the
// others only when it is a number at or within the limit).
// Made in line: it runs for every segment near every move.
__attribute__((always_inline)) inline bool apart(const MoveTerms& m, double ax, double ay, double bx, double by,
                                                 const SegmentSpan& g) {
  const ZonePoint &S = m.S, &E = m.E;
  auto cross = [](double ox, double oy, double ux, double uy, double px, double py) {
    return ux * (py - oy) - uy * (px - ox);
  };
  // The largest size of the eight coordinates is the move's unless the
  // segment's is larger (the segment's coordinates that are no number do not
  // count, a move's that is none decides).
  ApartLimits l{m.limit2, m.sure2, m.bounded};
  if (m.scale < g.scale) l = apart_limits(m.base, g.scale);
  const double ab2 = g.length2, se2 = m.se2;
  // An end's distance from the other segment is at least its distance from
  // that segment's line, which the crossing test measures (times the
  // segment's length): beyond the limit by far more than any rounding of
  // either, the end is beyond it without the division. Far from the origin
  // the squares could overflow, and every end is measured.
  auto beyond = [&](double cross, double length2) { return l.bounded && cross * cross > l.sure2 * length2; };
  const double d3 = cross(S.x, S.y, m.ux, m.uy, ax, ay), d4 = cross(S.x, S.y, m.ux, m.uy, bx, by);
  // A and B on one side of the move's line, both beyond the sure bound from
  // it: the segments do not cross, and every point of A-B lies as far from
  // the move's line, so from S and E. Points that far apart have a
  // coordinate of at least a third of the bound, and the room between bound
  // and limit (1e-9 of it) outgrows any rounding of the distances: the test
  // below would find every end beyond the limit.
  if (d3 * d4 > 0 && beyond(d3, se2) && beyond(d4, se2)) return true;
  const double d1 = cross(ax, ay, g.dx, g.dy, S.x, S.y), d2 = cross(ax, ay, g.dx, g.dy, E.x, E.y);
  if (!(d1 * d2 > 0 || d3 * d4 > 0)) return false;  // crossing, touching or in line
  if (!beyond(d1, ab2) && !(point_segment_sq(S.x, S.y, ax, ay, g.dx, g.dy, ab2) > l.limit2)) return false;
  if (!beyond(d2, ab2) && point_segment_sq(E.x, E.y, ax, ay, g.dx, g.dy, ab2) <= l.limit2) return false;
  if (!beyond(d3, se2) && point_segment_sq(ax, ay, S.x, S.y, m.ux, m.uy, se2) <= l.limit2) return false;
  return beyond(d4, se2) || !(point_segment_sq(bx, by, S.x, S.y, m.ux, m.uy, se2) <= l.limit2);
}

}  // namespace

bool segments_apart(const ZonePoint& S, const ZonePoint& E, double ax, double ay, double bx, double by, double reach) {
  return apart(move_terms(S, E, reach), ax, ay, bx, by, span_of(ax, ay, bx, by));
}

ZoneEntry zone_entry(ZonePoint& S, ZonePoint& E, double ax, double ay, double bx, double by, double nx, double ny,
                     double radius, double tolerance) {
  ZoneEntry z;
  const double rr = radius - 0.0025;
  if ((E.x - S.x) * (bx - ax) + (E.y - S.y) * (by - ay) < 0) {
    z.swapped = true;
    std::swap(ax, bx), std::swap(ay, by);
  }
  const double L = std::hypot(bx - ax, by - ay);
  if (L < 1e-5) return z;
  double a1 = kOutside, a2 = kOutside, l1 = kOutside, l2 = kOutside, b1 = kOutside, b2 = kOutside;
  const double ux = (bx - ax), uy = (by - ay);
  // Signed distances of S and E from the line A-B.
  const double dA = std::hypot(ax - S.x, ay - S.y);
  const double pS = ((S.x - ax) * ux + (S.y - ay) * uy) / L;
  double dS = pS * pS < dA * dA ? std::sqrt(dA * dA - pS * pS) : 0;
  if ((S.x - ax) * nx + (S.y - ay) * ny < 0) dS = -dS;
  const double dBE = std::hypot(bx - E.x, by - E.y);
  const double pE = ((E.x - bx) * ux + (E.y - by) * uy) / L;
  double dE = pE * pE < dBE * dBE ? std::sqrt(dBE * dBE - pE * pE) : 0;
  if ((E.x - ax) * nx + (E.y - ay) * ny < 0) dE = -dE;
  auto at = [&](double t, double& x, double& y) { x = S.x + t * (E.x - S.x), y = S.y + t * (E.y - S.y); };
  if (std::fabs(dS - dE) < 1e-6) {
    if (std::fabs((ax - S.x) * nx + (ay - S.y) * ny) > radius - tolerance) return z;
  } else {
    l1 = (rr - dS) / (dE - dS);
    l2 = (-rr - dS) / (dE - dS);
    for (double* l : {&l1, &l2}) {
      double qx, qy;
      at(*l, qx, qy);
      if (*l >= 1) *l = kBeyondEnd;
      if ((qx - ax) * ux + (qy - ay) * uy < 0 || (qx - bx) * (-ux) + (qy - by) * (-uy) < 0) *l = kOutside;
    }
  }
  const double Ls = std::hypot(E.x - S.x, E.y - S.y);
  auto circle = [&](double cx, double cy, double& c1, double& c2, bool around_a) {
    const double dc = std::hypot(cx - S.x, cy - S.y);
    const double p = ((cx - S.x) * (E.x - S.x) + (cy - S.y) * (E.y - S.y)) / Ls;
    const double h = std::fabs(p) < dc ? std::sqrt(dc * dc - p * p) : 0;
    if (h >= rr) return;
    const double f = h * h >= rr * rr ? 0 : std::sqrt(rr * rr - h * h);
    c1 = (p - f) / Ls, c2 = (p + f) / Ls;
    for (double* c : {&c1, &c2}) {
      double qx, qy;
      at(*c, qx, qy);
      if (*c >= 1) *c = kBeyondEnd;
      const double along = around_a ? (qx - ax) * ux + (qy - ay) * uy : (qx - bx) * (-ux) + (qy - by) * (-uy);
      if (along > 0) *c = kOutside;
    }
  };
  circle(ax, ay, a1, a2, true);
  circle(bx, by, b1, b2, false);
  auto remainder = [&](double x) {
    z.remainder = true;
    z.exit = x;
    z.remainder_start = {S.x + x * (E.x - S.x), S.y + x * (E.y - S.y), S.z + x * (E.z - S.z)};
    z.remainder_end = E;
  };
  auto cut_end = [&](double t) { E = {S.x + t * (E.x - S.x), S.y + t * (E.y - S.y), S.z + t * (E.z - S.z)}; };
  auto move_start = [&](double t) {
    S = {S.x + t * (E.x - S.x), S.y + t * (E.y - S.y), S.z + t * (E.z - S.z)};
    z.start_moved = true;
  };
  const bool off_radius = std::fabs(dS - radius) >= tolerance || std::fabs(dE - radius) >= tolerance;
  int rule = 0;
  if (inside(a1)) rule = 1;
  else if (inside(l1)) rule = 2;
  else if (inside(l2)) rule = 3;
  else if (inside(b1)) rule = 4;
  else if (inside(b2)) rule = 5;
  else rule = 6;
  for (int guard = 0; guard < 6; ++guard) {
    switch (rule) {
      case 1: {
        z.entry = 1;
        z.t = a1;
        double x = -1;
        if (a2 >= 0 && a2 <= 1) x = a2;
        else if (inside(l1)) x = l1;
        else if (inside(l2)) x = l2;
        else if (inside(b2)) x = b2;
        if (x >= 0) remainder(x);
        cut_end(z.t);
        return z;
      }
      case 2:
        z.entry = 2;
        if (inside(l2)) {
          if (l1 < l2) z.t = l1, remainder(l2);
          else z.t = l2, remainder(l1);
          cut_end(z.t);
          return z;
        }
        if (inside(b2)) {
          z.t = l1;
          remainder(b2);
          cut_end(z.t);
          return z;
        }
        if (off_radius) {
          z.t = l1;
          if (dS > rr) cut_end(z.t);
          else move_start(z.t);
          return z;
        }
        rule = 3;
        continue;
      case 3:
        if (!inside(l2)) {
          rule = 4;
          continue;
        }
        z.entry = 3;
        if (inside(b2)) {
          z.t = l2;
          remainder(b2);
          cut_end(z.t);
          return z;
        }
        if (off_radius) {
          z.t = l2;
          if (std::fabs(dS) > rr) cut_end(z.t);
          else move_start(z.t);
          return z;
        }
        rule = 4;
        continue;
      case 4:
        if (!inside(b1)) {
          rule = inside(b2) ? 5 : 6;
          continue;
        }
        z.entry = 4;
        if (inside(b2)) {
          z.t = b1;
          remainder(b2);
          cut_end(z.t);
        } else if (a1 >= 0 && l1 >= 0 && l2 >= 0) {
          z.t = b1;
          cut_end(z.t);
        } else {
          z.t = -1;
        }
        return z;
      case 5:
        if (!inside(b2)) {
          rule = 6;
          continue;
        }
        z.entry = 4;
        z.t = b2;
        move_start(z.t);
        return z;
      default: {
        auto any = [](std::initializer_list<double> v) {
          for (double x : v)
            if (x == kBeyondEnd) return true;
          return false;
        };
        if ((a1 < 0 && any({a2, l1, b2, l2})) || (l1 < 0 && any({a2, b2, l2})) || (l2 < 0 && any({a2, b2, l1})))
          z.t = -1;
        return z;
      }
    }
  }
  return z;
}

void veriseg_new(NewSegmentCheck& c) {
  // The states the check reads and writes, looked up once: it runs for
  // every path segment.
  struct Held {
    frame::State& f;
    State& m;
    OperationPath& op;
    rt::FileTable& files;
  };
  static const Held held{frame::state(), state(), operation_path(), rt::files()};
  frame::State& f = held.f;
  State& m = held.m;
  rt::FileTable& files = held.files;
  auto& rs = f.real_settings;
  auto& is = f.int_settings;
  const double radius = geometry::model().current_radius;
  const double tolerance = rs[frame::kGougeTolerance];
  m.interference_at_segment_end = 0;
  c.degenerate = 0;
  ZonePoint S{rs[frame::kCheckedMoveStart], rs[frame::kCheckedMoveStart + 1], rs[frame::kCheckedMoveStartZ]};
  ZonePoint E{rs[frame::kCheckedMoveEnd], rs[frame::kCheckedMoveEnd + 1], rs[frame::kCheckedMoveEndZ]};
  const PlaneBox box = PlaneBox::of_move({S.x, S.y}, {E.x, E.y});
  c.hit_segment = 0;
  bool showing = false;
  // The boxes are drawn only when the affected segments are asked for (the
  // matrix and canvas are left unset otherwise: nothing reads them).
  geometry::TransformMatrix mat;
  view::Canvas* canvas = nullptr;
  if (is[frame::kAskAffectedSegments] == 1) {
    mat = view::state().view_matrix;
    if (f.transform_active == 1) view::produmat(geometry::model().axis_matrix, view::state().view_matrix, mat);
    canvas = view::picture().canvas;
  }
  auto draw_box = [&](double x1, double y1, double z1, double x2, double y2, double z2, int colour) {
    if (!canvas) return;
    const auto a = view::project_through(mat, x1, y1, z1), b = view::project_through(mat, x2, y2, z2);
    canvas->box(a.x, a.y, b.x, b.y, colour);
  };
  if (is[frame::kAskAffectedSegments] == 1) {
    draw_box(S.x, S.y, S.z, E.x, E.y, E.z, 4);
    ask_affected_segments();
    if (m.show_affected_segments == 1) {
      showing = true;
      if (canvas) canvas->cls();
      view::painting();
      draw_box(S.x, S.y, S.z, E.x, E.y, E.z, 4);
    }
  }
  const double margin = radius + 1;
  m.interfering_segment = 0;
  m.interference_aborted = 0;
  const int preceding = std::abs(m.preceding_contour_segment);
  const bool list = is[frame::kListCheckedSegments] == 1 && files.is_open(kCheckedListFile.channel);
  OperationPath& op = held.op;
  const ContourIndex& contour = contour_index();
  // Whether the move has shrunk below 1e-6, again whenever a zone moved its
  // ends. The sum of squares settles it unless it lies within rounding of
  // the bound, where the length itself is taken.
  auto too_short = [&] {
    const double dx = E.x - S.x, dy = E.y - S.y, l2 = dx * dx + dy * dy;
    if (l2 < 1e-12 * (1 - 1e-9)) return true;
    if (l2 > 1e-12 * (1 + 1e-9)) return false;
    return std::hypot(dx, dy) < 1e-6;
  };
  bool degenerate = too_short();
  const bool skip_first = m.preceding_contour_segment == 0;
  const std::vector<SegmentExtent>& extents = contour.extents();
  const std::vector<SegmentExtent>& groups = contour.group_extents();
  const double near_min_x = box.min_x - radius, near_max_x = box.max_x + radius;
  const double near_min_y = box.min_y - radius, near_max_y = box.max_y + radius;
  auto near = [&](const SegmentExtent& x) {
    return (x.hi_x >= near_min_x) & (x.lo_x <= near_max_x) & (x.hi_y >= near_min_y) & (x.lo_y <= near_max_y);
  };
  const double reach = radius - 0.0025;
  MoveTerms move = move_terms(S, E, reach);
  auto separate = [&](int k, const ContourSegmentRecord& seg) __attribute__((always_inline)) {
    return apart(move, seg.start_x, seg.start_y, seg.end_x, seg.end_y, contour.span(k));
  };
  // Segment k, reached and not apart from the move, against its zone: false
  // ends the check.
  auto enter = [&](int k, const ContourSegmentRecord& seg) {
    const double nx = seg.start_i * tool_side_sign(), ny = seg.start_j * tool_side_sign();
    const ZoneEntry z = zone_entry(S, E, seg.start_x, seg.start_y, seg.end_x, seg.end_y, nx, ny, radius, tolerance);
    move = move_terms(S, E, reach);  // the zone may have moved its ends
    degenerate = too_short();
    if (z.remainder) {
      // The rest of the path segment beyond the zone, as a segment of its
      // own that the loop reaches in turn; it keeps the element it was
      // cut from.
      SegmentRecord r;
      r.start = {z.remainder_start.x, z.remainder_start.y, c.start_z + (c.end_z - c.start_z) * z.exit};
      r.end = {z.remainder_end.x, z.remainder_end.y, c.end_z};
      r.kind = c.kind;
      r.start_normal = r.end_normal = {c.end_i, c.end_j};
      r.repass_run_mark = 0;
      r.fixed_mark = -1;
      r.pass_index = 1;
      r.element = c.element;
      r.corner_mark = 0;
      r.origin_number = 0;
      r.start_r = 0;
      r.end_r = rt::single(m.contour_point_r);
      r.start_u = rt::single(geometry::numerics().previous_point_u_signed);
      r.end_u = rt::single(m.contour_point_u_signed);
      r.point_number = is[frame::kCheckedContourSegment];
      ++c.record_count;
      ++c.loop_end;
      op.put_segment(c.record_count, r);
    }
    if (z.t < 0) {
      m.interfering_segment = 0;
      m.interference_aborted = 1;
      return false;
    }
    if (z.t > 0 && z.t < 1 && k > preceding && !z.start_moved) {
      m.interfering_segment = k;
      c.hit_segment = k;
      c.hit_cleared = 0;
      c.hit_i = nx, c.hit_j = ny;
      m.interference_at_segment_end = (z.entry == 1 && z.swapped) || (z.entry == 4 && !z.swapped) ? 1 : 0;
    }
    return true;
  };
  // Segment k, reached, against the move: false ends the check.
  auto meet = [&](int k, const ContourSegmentRecord& seg) { return separate(k, seg) || enter(k, seg); };
  // By value: the visit below holds its own copy of the two.
  auto passed_over = [preceding, skip_first](int k) { return k == preceding || (skip_first && k == 1); };
  // The segments the walk visits with nothing listed or drawn are those
  // near the move, in the order of their numbers (the index proved it): they
  // are found through the nested groups instead. A move that shrinks to
  // nothing on the way is stopped by the next segment the walk visits.
  const auto small = ContourIndex::within_ordered_limit;
  if (contour.ordered_walk() && !list && !showing && !degenerate && small(box.min_x) && small(box.min_y) &&
      small(box.max_x) && small(box.max_y) && small(radius)) {
    int stopped_at = 0;
    // The visit is made in line: it runs for every segment near every move.
    // The segments it passes over and where the records lie are held in the
    // visit itself, not looked up again through the check's other steps.
    auto visit = [&, passed_over, segments = contour.segments().data()](int k) __attribute__((always_inline)) {
      if (passed_over(k)) return true;
      const ContourSegmentRecord& seg = segments[size_t(k - 1)];
      // Apart from the move: so at every visit made, nothing changing the
      // move between them. Near it, the first visit made meets the same move
      // and enters its zone; a second meets the move as that left it, and
      // found apart then, nothing changes either.
      if (separate(k, seg)) return true;
      const int visits = contour.visits(k);
      bool entered = false;
      for (int v = 0; v < visits; ++v) {
        if (!contour.visited(k, v, box, margin)) continue;
        if (entered && separate(k, seg)) break;
        entered = true;
        if (!enter(k, seg)) return false;
        if (!degenerate) continue;
        if (v + 1 < visits && contour.visited(k, v + 1, box, margin)) {
          m.interference_aborted = 1;  // stopped by the second visit
          c.degenerate = 1;
        } else {
          stopped_at = k;
        }
        return false;
      }
      return true;
    };
    contour.visit_near_nearby({near_min_x, near_min_y, near_max_x, near_max_y}, visit);
    if (stopped_at > 0)
      contour.walk_grid(box, margin, [&](const ContourStepRecord& step) {
        const auto [first, last] = contour.segment_range(step);
        for (int k = std::max(first, stopped_at + 1); k <= last; ++k) {
          if (passed_over(k)) continue;
          m.interference_aborted = 1;
          c.degenerate = 1;
          return false;
        }
        return true;
      });
  } else {
    contour.walk_grid(box, margin, [&](const ContourStepRecord& step) {
      if (showing) draw_box(step.x1 + 0.005, step.y1 + 0.005, 0, step.x2 - 0.005, step.y2 - 0.005, 0, 8);
      const auto [first, last] = contour.segment_range(step);
      for (int k = first; k <= last; ++k) {
        // A whole group out of reach changes nothing, unless every segment is
        // to be listed or drawn or the move has already shrunk to nothing (the
        // first segment met then ends the check).
        if (((k - 1) % kExtentGroup) == 0 && k + kExtentGroup - 1 <= last && !list && !showing && !degenerate &&
            !near(groups[size_t(k - 1) / kExtentGroup])) {
          k += kExtentGroup - 1;
          continue;
        }
        if (passed_over(k)) continue;
        if (list) files.print(kCheckedListFile.channel, " " + std::to_string(k) + " ");
        if (degenerate) {
          m.interference_aborted = 1;
          c.degenerate = 1;
          return false;
        }
        // Both ends of the segment below, above, left of or right of the
        // move's box by more than the radius: the segment is out of reach.
        const bool reached = near(extents[size_t(k - 1)]);
        const ContourSegmentRecord& seg = contour.segment(k);
        if (showing)
          draw_box(seg.start_x, seg.start_y, seg.start_z, seg.end_x, seg.end_y, seg.end_z, reached ? 9 : 4);
        if (reached && !meet(k, seg)) return false;
      }
      return true;
    });
  }
  if (files.is_open(11)) files.close(11);
  rs[frame::kCheckedMoveClearance] = 9999;
  m.gouge_verdict = std::fabs(radius - 9999) > tolerance && 9999 < radius ? 1 : 0;
  rs[frame::kCheckedMoveStart] = S.x, rs[frame::kCheckedMoveStart + 1] = S.y;
  rs[frame::kCheckedMoveEnd] = E.x, rs[frame::kCheckedMoveEnd + 1] = E.y;
  rs[frame::kCheckedMoveStartZ] = S.z, rs[frame::kCheckedMoveEndZ] = E.z;
}

}  // namespace machining
