// The drawing calls of the curve model go to the view's current picture. The
// read-out line waits for the main window's read-out control; the drawing of
// one curve is the view's (view/curves.cpp).
#include "geometry/view_calls.h"

#include "view/painting.h"

namespace view {

void surface_line(float x1, float y1, float x2, float y2, int colour) {
  if (Canvas* c = picture().canvas) c->line(x1, y1, x2, y2, colour);
}

void surface_circle(float x, float y, float radius, int colour) {
  if (Canvas* c = picture().canvas) c->circle(x, y, radius, colour);
}

void show_readout(const rt::Bytes&) {}

}  // namespace view
