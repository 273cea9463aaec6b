#pragma once
// The full repaint of the drawing surface and the view operations around it.

namespace view {

// The full repaint of Picture1 from the geometry, the working files and the
// view globals, in the current view.
void painting();

}  // namespace view
