#pragma once
// Zoom to extents: fits the view to what the last repaint drew. The fitted
// view shows with the next full repaint.

namespace view {

void encuadrar();

}  // namespace view
