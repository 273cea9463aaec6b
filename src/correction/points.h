#pragma once
// Adding a measuring point to the correction point list: the paired point
// files filepuun.dat and filepunt.dat and the grid of misco.

namespace correction {

// Adds one point at foot (x, y, z) with direction (i, j, k). known is the
// known-deviation flag (0: the deviation counts as 0); the current position
// is the foot point plus (dx, dy, dz) in the three-dimensional deviation
// mode, the foot point moved by the deviation along the direction
// otherwise. While int_settings 19 is 0 it shows text 1524 and adds
// nothing. Counts the point in added_point_count.
void anadir_punto(double x, double y, double z, double i, double j, double k, int known, double deviation,
                  double dx, double dy, double dz, double parameter);

}  // namespace correction
