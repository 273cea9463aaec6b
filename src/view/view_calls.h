#pragma once
// The drawing calls on the view's current picture and the read-out on the
// main window's help line, which the curve model reaches through the frame's
// upward calls (frame/slots.h). The repaint itself is view::painting()
// (view/painting.h).

#include "geometry/model.h"
#include "view/projection.h"
#include "runtime/text.h"

namespace view {

// A line on Picture1 between two drawing-surface points in a palette colour.
void surface_line(float x1, float y1, float x2, float y2, int colour);
// A circle outline on Picture1 (centre, radius in drawing-surface units).
void surface_circle(float x, float y, float radius, int colour);
// Clears the main window's read-out line textoinf and prints one line in it.
void show_readout(const rt::Bytes& text);
// Draws one curve (signed number, as picking and chaining carry it) in a
// palette colour on Picture1.
void dibunacurv(int curve, int colour);

}  // namespace view
