#pragma once
// Globals of other subsystems that the curve model and the transforms read or
// write: the drawing layer, the pick window of the view and the
// reference-system names of the punch results.
// Each field stands for its owner's global until that owner's state carries
// it; the names are the owners' own.

#include <array>
#include <string>
#include <vector>

namespace geometry {

struct NeighbourState {
  // The layer (level) new elements are written on.
  int current_level = 0;
  // View picking: the rubber-band window x1, x2, y1, y2 (drawing-surface
  // units, indexes 1..4), whether it is being dragged, and the pick of a
  // straight-line smoothing limit.
  std::array<double, 5> select_window{};
  int select_window_active = 0;
  int smoothing_limit_pick = 0;
  // The reference-system list Sist_Ref of the punch result window.
  std::vector<std::string> sist_ref;
};

NeighbourState& neighbours();

}  // namespace geometry
