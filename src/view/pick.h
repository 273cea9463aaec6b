#pragma once
// Turning a click on the drawing surface into a world point and the element
// under it, and the pick action of the armed command.

#include <array>
#include <string>
#include <vector>

#include "view/projection.h"

namespace rt {
class Trap;
}

namespace view {

// The click (x, y) on the drawing surface becomes the world point (wx, wy, wz)
// of the stored point, curve point or plane point under it, by the armed
// command and the snap mode; found is 1 when the pick found its target. The
// out arguments are written only when something was found. Errors under
// "ptoinicio ".
void ptoinicio(double x, double y, double& wx, double& wy, double& wz, int& found);

// The commands for which a click is a point pick.
bool is_point_pick_command(int command);

// The distance read-out line of a point against a reference point, into
// message_text: "          DX: ... DXYZ: ...".
void distance_readout(const std::array<double, 4>& point, const std::array<double, 4>& reference);

// The size and modification time of a working file, as one number that
// changes when the file does; -1 when it is missing.
long long file_stamp(const char* path);

// A stored point that exists, as the picks and the selection see it: its
// position and, for a point of kind 1, its second position, which a pick
// takes; both on the drawing surface; its name.
struct StoredPointSpot {
  int number = 0;
  std::array<double, 4> position{}, taken{};
  SurfacePoint at, taken_at;
  std::string name;
  // The nearer of the two surface positions to (x, y).
  double distance(double x, double y) const;
  // The hit test of the point itself: the distance of (x, y) from its
  // position on the surface, and whether that is within the pick tolerance.
  double distance_at(double x, double y) const;
  bool hit(double x, double y) const;
};
// Stored points 1 to int_settings(70) of puntos.par whose state field 3 is
// `shown` (1 shown, 0 hidden), read in one go through file 143, which is
// closed again; every file step is a step of `t`.
std::vector<StoredPointSpot> stored_points_on_surface(rt::Trap& t, int shown = 1);

}  // namespace view
