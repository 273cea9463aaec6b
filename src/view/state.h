#pragma once
// Shared state of the view: the view model that projects world points onto
// the drawing surface, the repaint hand-over, the picking globals the repaint
// reads, and the read-outs.

#include <array>

#include "geometry/arrays.h"
#include "geometry/model.h"
#include "runtime/text.h"

namespace view {

// A line with start and end in world coordinates, shown when `shown` is 1.
struct MarkerLine {
  std::array<double, 4> start{};  // x y z in 1..3
  std::array<double, 4> end{};
  int shown = 0;
};

struct DeferredViewOp {
  double x = 0.0, y = 0.0;
  int button = 0;
};

struct State {
  // World to view: x' to the right, z' upwards, y' the depth.
  geometry::TransformMatrix view_matrix{};
  double view_angle_a = 0.0;  // radians, about world Z
  double view_angle_b = 0.0;  // radians, about the view's x axis, after the first
  double view_origin_x = 0.0, view_origin_y = 0.0;
  double view_scale_x = 0.0, view_scale_y = 0.0;
  double view_screen_centre_x = 0.0, view_screen_centre_y = 0.0;
  double view_screen_width = 0.0, view_screen_height = 0.0;
  double view_world_width = 0.0, view_world_height = 0.0;
  std::array<double, 4> view_centre_point{};  // x y z in 1..3
  // The view origin as the last printout found it.
  double saved_view_origin_x = 0.0, saved_view_origin_y = 0.0;
  double view_aspect_ratio = 0.0;
  int rotation_axis = 0;
  // Minimum x, maximum x, minimum y, maximum y of what the last repaint drew,
  // in drawing-surface units, and the extents used for fitting the view.
  std::array<double, 4> fit_extents{};
  // 0 nothing pending; 1 a view operation stored during a running repaint;
  // 2 a full repaint requested, which the 50 ms timer carries out.
  int repaint_request = 0;
  DeferredViewOp deferred_view_op;
  double view_drag_held = 0.0;  // 1.0 while a button that started a view drag is down
  int curve_cache_count = 0;
  int view_kind = 0;
  // Decimals of the seven-segment read-outs; the results form sets 2.
  int morph_decimals = 0;
  // The scale read-out of the main window's scale frame, "2.5 : 1".
  rt::Bytes scale_readout;
  // A short laser file and a missing sampled-point file are reported once a
  // run, not at every repaint.
  bool laser_file_reported = false;
  bool sampled_file_reported = false;

  // Picking.
  std::array<MarkerLine, 5> marker_lines{};  // lines 1 to 4
  // What the last selection run was: 1 a single pick, 2 a window.
  int selection_gesture = 0;
  int last_found_curve = 0;
  // First limit taken (1), the picked curve, second limit taken (1).
  std::array<int, 4> smoothing_limits{};  // 1..3
  int smoothing_segment_only = 0;
  // The axis of the two angles typed in the Datos form is previewed.
  int axis_angle_mode = 0;
  std::array<rt::Bytes, 2> axis_angle_texts;  // Datos.Text1(0), Text1(1)

  // Points taken in the view while point taking is on: (coordinate 1..3,
  // point 1..taken_point_count).
  int point_taking_on = 0;
  int taken_point_count = 0;
  geometry::Array<double, 2> taken_points{3, 100};

  // Read by the repaint and owned by the machining code; they move to its
  // state when it lands.
  int grid_rrr_count = 0, path_segment_count = 0;
};

// In line: a repaint asks for it at every curve and segment.
inline State& state() {
  static State s;
  return s;
}

}  // namespace view
