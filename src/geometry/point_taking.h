#pragma once
// Point taking for curve creation: what one pick on the drawing surface
// does to the chain of picked points and the end tangents, by armed
// command. The caller (the drawing surface's mouse release) finds the world
// point under the mouse and draws the mark this returns.

#include <array>

#include "frame/working_files.h"

namespace geometry {

// Emptied by the surface point picks (269, -152).
inline constexpr frame::TempFile kResultPath{"resultad.dat"};

inline constexpr int kMaxPickedPoints = 1000;

enum class PickMark {
  None,          // nothing taken
  Point,         // a square around the point
  StartTangent,  // line 1 from the first point along start_tangent
  EndTangent,    // line 2 from the last point along end_tangent
  SurfacePoint,  // a point of the surface-point measurement (269, -152)
  Repaint,       // a smoothing limit was recorded by the pick itself
};

// True for the commands whose picks come here: 19, 26, 31, 33, 197, 269,
// -142, -144, -145, -149, -150, -152.
bool takes_points(int command);

// The pick of (px, py, pz) under `command`: 26, 31, 33 and 197 append it to
// the chain (a full chain of 1000 points refuses it with text 1919), 19
// stores it as a point, -144 and -145 take the unit tangent of the picked
// curve from last_derivative() (too short, under 0.0001: copied, no
// mark), 269 and -152 empty resultad.dat. Errors under "coger_punto ".
PickMark take_point(int command, double px, double py, double pz);

// Adds p (x y z in 1..3) at the end of the chain of picked points, growing
// the chain's room as needed.
void add_picked_point(const std::array<double, 4>& p);

}  // namespace geometry
