// Temporary bodies, waiting for the view's own implementation of these
// operations; they keep the program linking meanwhile.
#include "app/view_calls.h"


namespace app {

// Waiting for the view.
void calcwmat() {}

// Waiting for the view.
void module1_1() {}

// Waiting for the view.
void picture_scale(view::DrawingSurface&, double, double, double, double) {}

// Waiting for the view.
void draw_box(view::DrawingSurface&, double, double, double, double, int) {}

}  // namespace app
