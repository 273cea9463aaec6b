#pragma once
// The punch results panel resulpunzones (punches application): a press on
// the drawing surface chooses the stored punch drawn nearest to it, within
// 10 drawing-surface units, and the panel shows its measured position and
// its deviation (measured minus nominal), both in the reference system
// chosen in Sist_Ref (entry k >= 1: coordinate system k + 1). A miss says
// so (text 2005) and empties the panel. The label shown is the one that
// came with the punch from the DMIS output.

#include <vector>

#include "geometry/vec3.h"

namespace measurement {

struct PunchState {
  // The Sist_Ref entry chosen last (0 base system).
  int punch_ref_system = 0;
  // The stored point chosen by the last pick; 0 before, -1 after a miss.
  int chosen_punch_point = 0;
  // The first positions of puntos.par as read for positions_count points.
  std::vector<geometry::Vec3> positions;
  int positions_count = -1;
};
PunchState& punch();

// The stored point whose first position is drawn nearest to (x, y) and
// strictly within 10 units, or -1; only stored points (table entry 3 = 1).
// `firsts` are the first positions of puntos.par records 1..n.
int nearest_punch(const std::vector<geometry::Vec3>& firsts, double x, double y);

// The pick at mouse_position: sets `point` and chosen_punch_point.
// Errors under "selecciona_punto".
void selecciona_punto(int& point);
// Shows stored point `point` (nothing for a negative one). Errors under
// "visualiza_datos".
void visualiza_datos(int point);
void Sist_Ref_Click();
// The close box: the panel is hidden and its view-menu item unchecked.
void resulpunzones_closed();

}  // namespace measurement
