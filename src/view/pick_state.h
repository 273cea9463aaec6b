#pragma once
// The mouse and pick state of the drawing surface, shared by the press, move
// and release handlers, the pick dispatcher and the point picks. Distances
// and positions are in drawing-surface units unless said otherwise.

#include <array>
#include <initializer_list>

namespace view {

struct SurfaceXY {
  double x = 0.0, y = 0.0;
};

struct PickState {
  // Buttons pressed on the surface and not yet released (0/1).
  int left_button_held = 0, middle_button_held = 0, right_button_held = 0;
  // A press found two buttons held: the release takes back the last pick.
  int two_button_press = 0;
  int undo_element = 0;
  // A pivot rotation or Ctrl drag of the view is under way.
  int view_drag_active = 0;
  // The press armed a rubber-band selection; the pointer left its corner.
  int window_select_armed = 0;
  int window_drag_active = 0;
  SurfaceXY mouse_position, pick_screen_point;
  // The last pointer position over the surface, (0, 0) after a press; the
  // value dialogs open from it.
  SurfaceXY drag_start;
  std::array<double, 4> rotation_pivot{};  // world x y z in 1..3
  int point_info_mode = 0;
  int press_count = 0;
  int new_press_flag = 0;
  // Window zoom armed by key or the view menu: 229 / 230, then -229 / -230
  // after the first corner.
  int drag_mode = 0;
  // The point read-out: the element it highlighted, and the measuring flag.
  int readout_highlight = 0;
  int view_measure_flag = 0;
  // The key pressed last on the surface in the general applications: Shift
  // and then 7 compares two result files.
  int previous_key = 0;

  // The dispatcher: 1 start, 2 end, 3 both, 0 none.
  int point_pick_kind = 0;
  SurfaceXY last_pick_position;
  int picked_element = 0;
  int curve_pick_command = 0;
  int selection_class = 0;
  int mouse_points_active = 0;

  // The selection mode, its order numbers, the picked and edited curves
  // and the parameter of a split are the command's (commands::state()).
  int last_selection_kind = 0;
  // A selection command took elements out: the survivors are drawn again.
  int selection_redraw = 0;

  // 1: the point-taking commands 26, 31 and 33 also take points on the tool
  // paths; any other value is off.
  int take_on_tool_paths = 10;
  // The first and last interval of the contour's range, which the machining
  // checks pass over.
  int contour_start_segment = 0, contour_end_segment = 0;

  // Where the parameter picks left their markers on the surface; the next
  // pick of a kind redraws its old marker plain.
  SurfaceXY split_marker, range_start_marker, range_end_marker, add_start_marker, add_end_marker;
  SurfaceXY other_start_marker, other_end_marker, other_start_foot_marker, other_end_foot_marker;
  int range_start_marker_shown = 0, range_end_marker_shown = 0;
};

PickState& pick();

// The pick commands' shared tolerance and the element-code ranges: stored
// point i is i + kStoredPointBase, tool-path element b is b + kPathElementBase.
inline constexpr double kPickTolerance = 20.0;
inline constexpr int kStoredPointBase = 1000000, kPathElementBase = 100000;

// Whether a command code is one of a list.
inline bool is_code(int code, std::initializer_list<int> codes) {
  for (int c : codes)
    if (code == c) return true;
  return false;
}

}  // namespace view
