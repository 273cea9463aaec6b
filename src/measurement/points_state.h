#pragma once
// Shared state of the measured-points panel misco and of the dialogs around
// it: the highlighted and pressed cells, the two point markers on the
// drawing surface, the popup's action set, the template element list's sheet
// rows and the film sequence list with its combined groups. A fresh struct is
// the program's fresh start.

#include <array>
#include <map>
#include <vector>

#include "runtime/text.h"

namespace measurement {

using rt::Bytes;

// Four cells of a sequence row or of a member of a combined group: start,
// end, film path, text.
using SequenceCells = std::array<Bytes, 4>;

inline constexpr int kMaxCombinedGroups = 10;
inline constexpr int kMaxGroupMembers = 1000;

struct PointsState {
  int misco_highlighted_row = 0;
  int misco_current_row = 0;
  int misco_pressed_col = 0, misco_pressed_row = 0;
  int misco_mouse_down = 0;
  int misco_resize_guard = 0;
  // Screen positions of marker 1 (nominal) and marker 2 (displaced).
  std::array<double, 4> point_markers{};
  int point_marker_1_shown = 0, point_marker_2_shown = 0;
  // 0 none, 1 CAD element list, 2..5 the template list's columns 2, 3, 1, 4.
  int misco_popup_context = 0;
  int hover_curve = 0;

  // The template element list: the worksheet row each grid row came from.
  std::vector<int> misco_sheet_rows = std::vector<int>(101, 0);
  int sheet_drag_pending = 0;
  // -1 armed, 0 none, else the worksheet column the assignment fills.
  int assign_target_col = 0;

  // The film sequence list (the stretches to play are the video window's).
  int sequence_last_row = 0;
  // combined_elements[g - 1][k - 1]: member k of group g.
  std::vector<std::vector<SequenceCells>> combined_elements;
  int combined_count = 0;

  // The displacement dialog's point and the field whose change is handled.
  int displaced_point_row = 0, displaced_point_number = 0;
  int displacement_edit_field = -1;
  // The offsets of the points whose deviation was parked in the grid, by
  // point number, with the deviation parked: a point moved off its
  // direction (3D, 2D-XY, the ends) goes back to that offset, not along the
  // direction, when the deviation is applied again. Kept for the run.
  struct ParkedOffset {
    std::array<float, 3> offset{};
    float deviation = 0;
  };
  std::map<int, ParkedOffset> parked_offsets;
};

PointsState& points_state();

}  // namespace measurement
