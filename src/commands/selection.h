#pragma once
// The element search of the selections: which element lies under a point of
// the drawing surface, or inside the rubber-band window.

namespace commands {

// Finds the element nearest to the drawing-surface point (x, y) that the
// entity toolbar and the armed command allow (the shown curves, and the
// stored points while points are selected) and stores its element number in
// int_settings(52), 0 when none lies within the pick distance. With a window
// drawn, writes every allowed element touching the window to popo.pop, one
// per line, instead. A two-button press passes over every candidate up to
// and including undo_element, so the same point yields the next one.
void selectcur(double x, double y);

// Takes the last curve out of the chain in encadena.dos and clears its
// chained mark.
void anulalast();

}  // namespace commands
