// The one place where the curve numerics draw on the drawing surface: world
// points go through the view's projection to the surface's line and circle
// calls.
#include "geometry/evaluation.h"
#include "frame/slots.h"

namespace geometry {

void draw_world_polyline(const std::vector<Vec3>& points, int colour, double mark) {
  bool first = true;
  frame::SurfacePoint last;
  for (const Vec3& p : points) {
    const frame::SurfacePoint s = frame::project(p[1], p[2], p[3]);
    // The first point is a line of zero length, which places the pen there.
    if (first) last = s;
    frame::surface_line(float(last.x), float(last.y), float(s.x), float(s.y), colour);
    if (mark > 0) frame::surface_circle(float(s.x), float(s.y), float(mark), colour);
    last = s;
    first = false;
  }
}

}  // namespace geometry
