#pragma once
// The checks of one straight move of the tool against the contour in
// memory (contour_index()): verirect for the lead lines of a machining
// operation, which looks for the first crossing of the contour, and
// check_repass_path for the link between two passes, which measures the
// least distance through the segment grid. The gouge check veriseg lives
// with the arc tracing that calls it (arc_tracing.h).

#include "machining/contour_index.h"

namespace machining {

// The first contour segment, in step order, that the line (x1, y1)-(x2, y2)
// crosses (0 < t <= 1 along the line, 0 <= u <= 1 along the segment),
// passing over the two segments that bound the active range
// (active_first, active_last). t = 2 and segment 0 when none.
struct LineCrossing {
  double t = 2;
  int segment = 0;
  PlanePoint at{};
};
LineCrossing first_line_crossing(const ContourIndex& c, PlanePoint s, PlanePoint e, int active_first,
                                 int active_last);

// The straight-segment check: `t` becomes 2, or the crossing's t with
// `segment` its trms1.dat record (unchanged otherwise). A crossing is marked
// on Picture1 (crossing and segment ends in magenta and red, the segment in
// magenta), logged (texts 1059, 1060) and shown in an input box;
// gouge_verdict becomes 1, else 0. The active range is the one the job
// driver copied (active_range_first/last_segment).
void verirect(double x1, double y1, double x2, double y2, double& t, int& segment);

// The least plane distance between the move p1 p2 and the contour segments
// the grid yields within radius + 1 of it, every candidate measured; 0 on
// a crossing strictly inside both, 9999 when nothing was measured.
double repass_distance(const ContourIndex& c, PlanePoint p1, PlanePoint p2, double radius, double min_length);

// The re-pass path check: dmin becomes repass_distance for current_radius.
// With no contour curve selected (int_settings 19 at 0) text 1078 is shown
// and dmin becomes 0, so that the caller never links directly.
void check_repass_path(double x1, double y1, double x2, double y2, double& dmin);

}  // namespace machining
