#pragma once
// The element layers that the screen's repaint and the printed page share:
// the tool path, the stored points, the laser points, the path segments, the
// drawing points and the contour points. One walk reads each working file and
// decides which elements are drawn; the target only chooses how each is
// marked (crosses and squares on the screen, circles and triangles on paper).

#include <utility>

#include "frame/working_files.h"
#include "runtime/trap.h"
#include "view/canvas.h"

namespace view {

// The text files of points that only the view reads: the laser points in
// groups and in a line, and the drawing points.
inline constexpr frame::TempFile kLaserGroupsPath{"laslind.dat"};
inline constexpr frame::TempFile kLaserLinePath{"lasline.dat"};
inline constexpr frame::TempFile kDrawingPointsPath{"puntos.dib"};

enum class Target { kScreen, kPaper };

class SceneLayers {
 public:
  // Every file and drawing step is a step of `trap`, whose probe on a missing
  // file watches `missing`; `path_points` counts the drawn points of the
  // current tool-path element, which the trap's overflow handler resets.
  SceneLayers(rt::Trap& trap, int& missing, int& path_points, Canvas& canvas, Target target)
      : t_(trap), missing_(missing), path_points_(path_points), c_(canvas), target_(target) {}

  // Every shown element 1 to int_settings(55) of regs44.dat, as a polyline
  // from a start mark; records of a negative code or a validity below -1 are
  // left out. On paper the element is grey when the blanking file (kept open
  // by the caller as file 345) marks it.
  void tool_paths();
  // The stored points of puntos.par that are shown (state field 3 is 1, or 0
  // while the hidden-elements command runs), or in the hidden view those
  // whose state field 3 is 0.
  void stored_points(bool hidden_view = false);
  // laslind.dat (groups announced by "(n)") and lasline.dat (pairs to the
  // end), scaled by 100; a missing file is passed over, a short one is
  // reported once a run on the screen.
  void laser_points();
  // The segments of tramos.dat; a segment whose state is below 0 in colour 6.
  void path_segments();
  // puntos.dib: x, y, z and a palette colour (outside 1..15 light green).
  void drawing_points();
  // paradib.num as a thick polyline; a line that does not name X, Y and Z is
  // no point. The screen draws the tool centre, offset by the current radius
  // along the point's direction, the paper the point itself.
  void contour_points();
  // The point and path layers in their order, each as its setting asks:
  // tool paths, stored points, laser, path segments, drawing and contour
  // points.
  void point_layers();

 private:
  template <class F>
  bool step(F&& f) {
    return t_(std::forward<F>(f));
  }
  bool at_end(int number);
  bool open_optional(int number, const char* path);
  bool screen() const { return target_ == Target::kScreen; }
  // Reads one pair x, y of a laser file; false when the file ends first.
  bool laser_pair(int number, double& x, double& y);
  void laser_file_short();

  rt::Trap& t_;
  int& missing_;
  int& path_points_;
  Canvas& c_;
  Target target_;
};

}  // namespace view
