#pragma once
// Turning a click on the drawing surface into a world point and the element
// under it, and the pick action of the armed command.

#include <array>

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

}  // namespace view
