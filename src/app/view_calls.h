#pragma once
// Drawing-surface operations in the main window's terms: a scale given by its
// two corners, and a box outline.

namespace view {
class DrawingSurface;
}

namespace app {

// The user scale of a picture box: (x1, y1) at its top-left corner, (x2, y2)
// at its bottom-right corner.
void picture_scale(view::DrawingSurface& surface, double x1, double y1, double x2, double y2);
// A rectangle outline between two drawing-surface points, in a palette colour.
void draw_box(view::DrawingSurface& surface, double x1, double y1, double x2, double y2, int colour);

}  // namespace app
