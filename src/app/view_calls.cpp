/*
 * Converts a scale given by two corners into origin and extent, and calls the surface's update
 * after drawing a box.
 */
#include "app/view_calls.h"

#include "view/surface.h"

namespace app {


void picture_scale(view::DrawingSurface& surface, double x1, double y1, double x2, double y2) {
  surface.set_scale(x1, y1, x2 - x1, y2 - y1);
}

void draw_box(view::DrawingSurface& surface, double x1, double y1, double x2, double y2, int colour) {
  surface.canvas().box(x1, y1, x2, y2, colour);
  surface.update();
}

}  // namespace app
