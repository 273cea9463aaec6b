#pragma once
// Pick and window selection: `selectcur` finds the elements that one pick or
// one rubber-band window on the drawing surface touches for the armed
// selection command, and hands them over as element codes: stored point i as
// i + 1000000, tool-path element b as b + 100000, curve k as -k, measuring
// point i of the correction list (command -134 only) as i. A single pick
// leaves its code in int_settings[kPickedElement]; a window lists every code in popo.pop.
// Within a pass the nearest element within 20 surface units wins.
//
// Relies on the view projection, busca_curva of the curve model, the stored
// points (puntos.par), the measuring points (filepuun.dat), the tool path
// (regs44.dat, reg44.dat) and the entity filters of the toolbars. Only the
// pick dispatcher `gestiona` calls it.

#include <cstdint>

namespace commands {

void selectcur(double& pick_x, double& pick_y);

// The screen distance from (px, py) to the segment from A to B, as the
// tool-path selection measures it (99999 when nothing is measured), with the
// fraction of the way from A to B at which the foot of the perpendicular
// lies (-1 when it is not on the segment). During a window the distance is 0
// when the segment lies in the window or crosses one of its edges.
struct SegmentMeasure {
  double distance = 99999;
  double foot_fraction = -1;
};
SegmentMeasure measure_segment(double ax, double ay, double bx, double by, double px, double py, bool window,
                               double min_length);
// Whether the segment from A to B crosses the edge from E to F (strictly
// inside both; parallel below 1e-10 never crosses).
bool crosses(double ax, double ay, double bx, double by, double ex, double ey, double fx, double fy);

}  // namespace commands
