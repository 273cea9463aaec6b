#pragma once
// The axes of the user coordinate systems as the source and target of a
// transformation are picked: finding the system a click hits, and drawing
// one system's axes.

namespace view {

// Chooses the first system (in number order) with an axis within 10 surface
// units of the click (x, y), highlights it and reports it.
void busca_ucs(double x, double y);
// Draws the X, Y and Z axes of a system, 100 surface units long, in a colour.
void dibuucs(int system, int colour);

}  // namespace view
