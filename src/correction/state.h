#pragma once
// Shared state of curve correction that the repaint reads: the polyline of
// the last fitted curve, the correction points and how their deviations are
// shown, the ends taken on another curve, and the association's points and
// curves. Curve correction fills these as its actions land.

#include <array>
#include <vector>

#include "geometry/arrays.h"

namespace correction {

struct State {
  // The fitted curve's polyline: (coordinate 1..3, point 1..count); 0 points
  // draws nothing.
  int fitted_polyline_count = 0;
  geometry::Array<double, 2> fitted_polyline{3, 300};

  // Records 1..correction_point_count of filepunt.dat and filepuun.dat;
  // a point whose entry in point_highlight is not 0 is selected.
  int correction_point_count = 0;
  // 1 once correction points exist on the selected curve.
  int correction_points_created = 0;
  std::vector<int> point_highlight = std::vector<int>(101, 0);
  // Deviations shown "3D", "2D-XY", or along the point's direction when
  // both are 0.
  int deviation_mode_3d = 0;
  int deviation_mode_2d_xy = 0;
  // 0 the corrected range starts (ends) on the selected curve, 1 the next
  // pick takes it on another curve, 2 taken there: the kStartOnOtherCurve
  // and kEndOnOtherCurve entries of real_settings.
  int start_on_other_curve = 0;
  int end_on_other_curve = 0;
  // 1 while the correction panels show their points and define the range of
  // the current curve: picks then take the range's parameters.
  int correction_points_shown = 0;
  // The curve parameters of the range's ends, and of the stretch on which
  // points are added: the whole curve until a pick says otherwise.
  double range_start_parameter = 0.0, range_end_parameter = 1.0;
  double add_start_parameter = 0.0, add_end_parameter = 1.0;

  // The association: its points (coordinate 1..3, point 1..count) and the
  // curves taken by its commands.
  int association_point_count = 0;
  // 1 while the association panel's point selection armed -127.
  int association_point_select = 0;
  // Points of the last confirmation that fell on an existing point of the
  // list, and those the list took (a new record, or an existing point fixed
  // with the point's deviation).
  int added_point_count = 0;
  int taken_point_count = 0;
  geometry::Array<double, 2> association_points{3, 100};
  int origin_curve = 0;
  int destination_curve = 0;

  // The association's offset along the destination stretch, and 1 when the
  // transfer counts from the destination stretch's end.
  double association_offset = 0.0;
  int association_inverted = 0;

  // The chord length of the last point creation's sampled points.
  double sampled_curve_length = 0.0;
  // The last corrected fit (concur's layout; no knots before the first), the
  // curve dibu_nurbs samples.
  int fit_degree = 0;
  std::vector<double> fit_knots, fit_coefficients;
};

State& state();

// Point k of the correction list selected (value not 0) or not; the list of
// marks grows to hold it.
void set_point_highlight(int k, int value);
// Every point of the correction list unselected.
void clear_point_highlights();
// The ends of the range waiting for a pick on another curve (1) are taken
// there (2).
void take_other_curve_ends();
// The counts of one confirmation's points: fallen on an existing point, and
// taken by the list.
void reset_added_point_counts();
// One more association point: its position, deviation and kind; the table
// grows by 100 points whenever the count passes it. Returns its number.
int add_association_point(double x, double y, double z, double deviation, int kind);

// Whether the association form Asociar is loaded and shown; asking does not
// load it.
bool asociar_visible();

}  // namespace correction
