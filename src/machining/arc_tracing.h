#pragma once
// The arc tracing: an arc or a whole circle from a start point about a
// centre to an end point, as a chain of points whose chords stay within a
// tolerance of the circle. One routine, circulo1, serves four callers, which
// choose its road through switches:
//   - the NC readers (nc_arc_mode 1 or 2): the points and their normals, in
//     memory or as lines of delcir.dat;
//   - the tool drawing (int_settings kArcDrawOnly 1): the points drawn as a
//     closed polygon, nothing written;
//   - the machining run and its second stage: the chords written as path
//     segments (SegmentRecord) to tramos.dat on channel 5, the path box
//     widened, each step measured against the contour by veriseg.
// The switches are int_settings kArcTraceMode (1 coarse: tolerance 0.05, at
// least 25 points, normals reversed, sweep by `clockwise`; 5 read as 2),
// kArcDrawPoints, kArcDrawOnly, kArcSegmentCheck, kArcDrawBlack,
// kArcFourPoints and kArcAnnounceGouge, and machining::State's nc_arc_mode,
// arc_check_first and arc_check_last. The gouge result is left in
// machining::State::gouge_verdict.
//
// plan_arc and nc_arc_points are the geometry alone (no globals, no files),
// which the NC readers and their fuzz target call:
//   ArcEnds e{x0, y0, z, cx, cy, x1, y1};
//   std::vector<ArcPoint> pts;
//   nc_arc_points(e, ArcSwitches{.nc_arc_mode = 1}, pts);

#include <vector>

namespace machining {

struct OperationPath;

// The by-reference arguments of circulo1, in the order the callers know
// them (the unused ones left out).
struct ArcArgs {
  // 1: a start on the end traces a whole circle, and the tool side does not
  // choose the sweep.
  int arc_mode = 0;
  double start_x = 0, start_y = 0, arc_z = 0;
  double centre_x = 0, centre_y = 0;
  // The end point; outside the NC road each traced point in turn, so the
  // last one afterwards.
  double end_x = 0, end_y = 0;
  // The last record written to tramos.dat, advanced as segments are written.
  int segment_record = 0;
  // Raised by 1 on entry; its negation marks the arc's segments.
  int arc_element = 0;
  // Coarse mode: 1 sweeps clockwise, otherwise counterclockwise.
  int clockwise = 0;
  // Written to each segment: repass_run_mark (0 or 1) and element.
  int segment_flag = 0;
  int segment_extra = 0;
  // The machining run's segments in memory; null: tramos.dat on channel 5.
  OperationPath* path = nullptr;
};

// What chooses the sweep and the point count.
struct ArcSwitches {
  int trace_mode = 0;     // int_settings kArcTraceMode
  bool four_points = false;
  int nc_arc_mode = 0;
  int tool_side_sign = 1;
  int arc_mode = 0;
  int clockwise = 0;
  bool draw_only = false;  // a start on the end is traced, not refused
};

// The start, centre and end in the plane of the arc; z for every point.
struct ArcEnds {
  double start_x = 0, start_y = 0, z = 0;
  double centre_x = 0, centre_y = 0;
  double end_x = 0, end_y = 0;
};

// More points than this on one arc would only show a radius that makes no
// sense (a centre far off); such an arc is traced with this many.
inline constexpr int kMaxArcPoints = 20000;

struct ArcPlan {
  // kSameEnds: start and end coincide (not traced; an NC arc is left out);
  // kCentreOnEnd: an end on the centre (not traced).
  enum Outcome { kTraced, kSameEnds, kCentreOnEnd } outcome = kTraced;
  double radius = 0;
  double a0 = 0, a1 = 0;  // the swept angles
  int count = 0;          // points, both ends included
  bool capped = false;    // count cut to kMaxArcPoints
  double tolerance = 0;
};

ArcPlan plan_arc(const ArcEnds& e, const ArcSwitches& s);

// A traced point: x, y, z and the unit vector from the centre to it.
struct ArcPoint {
  double x = 0, y = 0, z = 0;
  double nx = 0, ny = 0;
};

// Point i (1 .. count) of a plan.
ArcPoint arc_point(const ArcPlan& p, const ArcEnds& e, int i);

// The NC road: the points of the plan, both ends included, appended to
// `out`. Returns the plan (kSameEnds: nothing appended, the caller's
// nc_arc_mode becomes -1).
ArcPlan nc_arc_points(const ArcEnds& e, const ArcSwitches& s, std::vector<ArcPoint>& out);

// The routine. On the NC road the points go to `points` when given, else
// (drawn) to delcir.dat on channel 332, which the caller opened. Elsewhere
// segments go to channel 5, which the caller opened on tramos.dat, and the
// traced points (with the normals the segments get) also to `points` when
// given. A capped count is said in the message list (text 836).
void circulo1(ArcArgs& a, std::vector<ArcPoint>* points = nullptr);

// The gouge check: the straight move of the tool centre from real_settings
// kCheckedMoveStart to kCheckedMoveEnd against the contour segments of
// curv1.trm and trms1.dat (segment_count steps). Leaves the least distance
// found in real_settings kCheckedMoveClearance (9999 when nothing was near)
// and gouge_verdict 1 when it lies more than real_settings kGougeTolerance
// inside current_radius, else 0. A distance below that or below 1e-6 ends
// the search with text 1051 and the distance in message_text, shown in an
// input box unless an arc check asked for the result or silent_check,
// lead_in_check or lead_out_check is 1.
void veriseg();

}  // namespace machining
