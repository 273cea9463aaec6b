#pragma once
// The affected-segments view (command -151 armed, the pointer over the
// drawing): the path segment of tramos.dat nearest the pointer, within 20
// surface units, is drawn over a fresh repaint with the grid boxes of the
// contour steps near it and the contour segments of those steps, blue when
// they lie within the offset radius of the segment's box, dark red when not.

namespace machining {

// (x, y): the pointer in drawing-surface units. Sets int_settings 61 so the
// repaint draws the path segments from then on. Returns the segment shown,
// 0 when none lies near (nothing is drawn then).
int ver_afectados(double x, double y);

// The question of the interference check: shows the form afectados and
// waits, letting events run, until one of its buttons (or its close box,
// which counts as "No ver afectados") answers. The form stays shown.
void ask_affected_segments();
// The form's buttons: show_affected_segments 1 or 0, then affected_answered 1.
void afectados_Command1_Click();
void afectados_Command2_Click();

}  // namespace machining
