#pragma once
// Shared state of the view: the view model that projects world points onto
// the drawing surface, the repaint hand-over and the read-outs.

#include <array>

#include "geometry/model.h"

namespace view {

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
  double view_aspect_ratio = 0.0;
  int rotation_axis = 0;
  // Minimum x, maximum x, minimum y, maximum y of what the last repaint drew,
  // in drawing-surface units, and the extents used for fitting the view.
  std::array<double, 4> fit_extents{};
  // 0 nothing pending; 1 a view operation stored during a running repaint;
  // 2 a full repaint requested, which the 50 ms timer carries out.
  int repaint_request = 0;
  int curve_cache_count = 0;
  int view_kind = 0;
  // Decimals of the seven-segment read-outs; the results form sets 2.
  int morph_decimals = 0;
};

State& state();

}  // namespace view
