#pragma once
// View operations the main window calls whose implementation belongs to the
// view. Declared here until the view provides them.

namespace view {
class DrawingSurface;
}

namespace app {

// Builds view_matrix from view_angle_a and view_angle_b.
void calcwmat();
// Start values of the drawing and curve-fitting state; enblanco.dat zeroed.
void module1_1();
// The user scale of a picture box: (x1, y1) at its top-left corner, (x2, y2)
// at its bottom-right corner.
void picture_scale(view::DrawingSurface& surface, double x1, double y1, double x2, double y2);
// A rectangle outline between two drawing-surface points, in a palette colour.
void draw_box(view::DrawingSurface& surface, double x1, double y1, double x2, double y2, int colour);

}  // namespace app
