#pragma once
// Adding a measuring point to the correction point list: the paired point
// files filepuun.dat and filepunt.dat and the grid of misco; and the
// sampling of the current curve that the zero line writes out.

namespace correction {

// Adds one point at foot (x, y, z) with direction (i, j, k). known is the
// known-deviation flag (0: the deviation counts as 0); the current position
// is the foot point plus (dx, dy, dz) in the three-dimensional deviation
// mode, the foot point moved by the deviation along the direction
// otherwise. While there is no current curve it shows text 1524 and adds
// nothing. Counts the point in added_point_count.
void anadir_punto(double x, double y, double z, double i, double j, double k, int known, double deviation,
                  double dx, double dy, double dz, double parameter);

// Samples the current curve |int_settings[kCurrentCurve]| into curv0.mm1 and curv0.1mm.
// Under the zero line (-139) it samples the whole curve by chord tolerance,
// the tolerance the zero-line menu holds (`zero_line_tolerance()`: its
// value as typed, not the caption's rounded text), and leaves the point
// files and the grid alone; a refused sampling leaves curv0.1mm empty.
// The correction panel's own point list is not made here.
void crear_puntos();

}  // namespace correction
