// The one place where the curve numerics draw on the drawing surface: world
// points go through the view's projection to the surface's line and circle
// calls.
#include "geometry/evaluation.h"
#include "geometry/view_calls.h"

namespace geometry {

void draw_world_polyline(const std::vector<Vec3>& points, int colour, double mark) {
  bool first = true;
  view::SurfacePoint last;
  for (const Vec3& p : points) {
    const view::SurfacePoint s = view::project(p[1], p[2], p[3]);
    // The first point is a line of zero length, which places the pen there.
    if (first) last = s;
    view::surface_line(float(last.x), float(last.y), float(s.x), float(s.y), colour);
    if (mark > 0) view::surface_circle(float(s.x), float(s.y), float(mark), colour);
    last = s;
    first = false;
  }
}

}  // namespace geometry
