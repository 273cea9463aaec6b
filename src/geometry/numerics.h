#pragma once
// Shared state of the curve numerics and of curve creation from picked
// points: the B-spline buffers that the evaluators read in B-spline mode,
// the point-line cache counter, the inputs that curve correction sets
// before it samples a curve, the chain of picked points' end tangents and
// the creation counters. A test resets it by assigning a fresh struct.
//
// What the numerics need of the panels above them (the correction panel's
// text boxes) comes through `panel_text`, which the correction panel
// installs; without it the boxes read as their initial texts.

#include <array>
#include <functional>
#include <vector>

#include "runtime/text.h"

namespace geometry {

struct Numerics {
  // B-spline buffers: while bspline_mode is 1 the evaluators evaluate this
  // B-spline (u from 0 to 1 over all of it) instead of their coefficients.
  int bspline_mode = 0;
  int bspline_last_index = 0;           // K: index of the last pole
  int bspline_order = 0;                // c: degree + 1
  std::vector<int> bspline_knots;       // positions 1..K+c+1, 0 elsewhere
  std::vector<std::array<double, 4>> bspline_poles;  // P(0..K), x y z in 1..3

  // The point-line cache fiche1mm.dat: the last record written in the run.
  int sampled_line_count = 0;
  // 1 only while the straight-line smoothing samples its curve: point lines
  // carry the first derivative and the segment parameter, and nothing is
  // filed in the cache (the smoothed curve is tentative).
  int smoothing_recoef = 0;
  // 1 or 2 while a smoothing command is armed (the panel sets it): the cache
  // is not read then.
  int smoothing_kind = 0;
  // The tool side whose cached range a cache read copies (+1 or -1): the
  // machining's tool side sign, held here so that the cache read can take it
  // (machining::set_tool_side sets it).
  int tool_side_sign = 1;
  double previous_point_u_signed = 0.0;

  // Inputs of the sampling into point files and of the fixed points, set by
  // curve correction before each call.
  double point_step_value = 0.01;
  int dense_points_only = 0;
  int adding_between_parameters = 0;
  // 1 or 2 while the next pick takes the start or the end parameter of the
  // points to add; 3 to 5 while points are added between those parameters.
  int point_add_mode = 0;
  int association_sampling_mode = 0;
  double origin_start_parameter = 0.0, origin_end_parameter = 1.0;
  double destination_start_parameter = 0.0, destination_end_parameter = 1.0;
  int fixed_point_count = 0;
  int fixed_point_method = 1;
  // The length of the dense polyline of the last fixed-point run.
  double polyline_length = 0.0;
  // The correction panel's boxes Text15(i): 0 spacing, 4 and 5 the range,
  // 7 the point count, 8 and 9 the range while points are added.
  std::function<rt::Bytes(int)> panel_text;

  // Curve creation from picked points.
  std::array<double, 4> start_tangent{}, end_tangent{};  // x y z in 1..3
  int start_tangent_on = 0, end_tangent_on = 0;
  double start_tangent_scale = 1.0, end_tangent_scale = 1.0;
  int circle_output_mode = 0;
  int circle_counter = 0;
  double smoothing_factor = 10.0;
  int saved_curve_count = 0;
  // 1: picks for the chain commands also look among tool-path points.
  int chain_pick_on_paths = 10;
};

Numerics& numerics();

// The text of the correction panel's box Text15(index).
rt::Bytes panel_box(int index);
// The leading number of panel_box(index), 0 when the box holds none a real
// can be (the panel refuses such a text where it is typed).
double panel_number(int index);

}  // namespace geometry
