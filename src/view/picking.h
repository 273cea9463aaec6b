#pragma once
// Whether a curve passes under a pick on the drawing surface, and where.

#include "geometry/arrays.h"

namespace view {

// Follows curve n on the drawing surface (projected as the repaint draws it)
// with chords of at most 30 units and measures each against the pick point,
// or, while the rubber-band window is dragged, against that window. A chord
// nearer than both `bound` and 15 units ends the search at once. Otherwise
// the results are those of the nearest chord of the whole curve: found = 1
// when it came nearer than `bound`, its distance, its segment (numbered
// within its element or member), the parameter of its point nearest to the
// pick, and nu, nv and coefficients(1, i, j, axis) of its segment. A curve
// whose bounding sphere lies off the visible area returns found = 0 and
// leaves the other results alone. Appends "n-" to message_text for every
// curve it scans. mode (1 point pick, 2 curve selection) does not change
// the search. Errors under "busca_curva".
void busca_curva(int n, geometry::CoefficientArray& coefficients, int& found, double& distance, double bound, double pick_x,
                 double pick_y, int mode, int& segment, double& t, int& nu, int& nv);

}  // namespace view
