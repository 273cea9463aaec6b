#pragma once
// The grid check verisegu: how close a straight move of the tool centre
// comes to the contour, its segments found through the two-level grid over
// the contour steps. The final path assembly measures its links, detours and
// shortcuts with it.

#include "machining/contour_index.h"

namespace machining {

// What one measurement found: the least distance (9999 when no segment was
// measured) and whether it stopped because the move comes more than the
// tolerance inside the radius or crosses the contour (distance 0).
struct GridClearance {
  double distance = 9999;
  bool interferes = false;
};

// The measurement alone, on the contour in memory: the steps whose grid
// boxes come within radius + 1 of the move, each segment skipped when both
// its ends lie beyond one side of `curve_box` (when given), a strict
// crossing giving 0, else the move-to-segment distance. Stops after the
// first step at which the running least distance interferes.
GridClearance grid_clearance(const ContourIndex& contour, PlanePoint p1, PlanePoint p2, double radius,
                             double tolerance, double min_length, const PlaneBox* curve_box);

// The contour curve's box widened by the search margin: the box of the curve
// |int_settings 19| from curve_real_table (centre, half diagonal), widened
// by 2 real_settings kCurveBoxMargin + 50, or 2R + 50 when the radius is
// larger. False when that curve is not in the table: nothing is then left
// out.
bool contour_curve_box(double radius, PlaneBox& box);

// The move from real_settings kCheckedMoveStart to kCheckedMoveEnd against
// the contour through the grid, for current_radius. Leaves the distance in
// real_settings kCheckedMoveClearance and gouge_verdict 1 when it lies more
// than real_settings kGougeTolerance inside the radius, else 0. An
// interfering move puts text 1055 and the distance into message_text and a
// line of texts 993 and 994 into the message log, and asks in an input box
// unless silent_check, lead_in_check or lead_out_check is 1.
void verisegu();

}  // namespace machining
