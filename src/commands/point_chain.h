#pragma once
// The point taking of a picked world point under a point-taking command:
// the point goes to the chain or the tangents, and its mark is drawn. The
// pick dispatcher hands it over after its snaps.

namespace commands {

void take_chain_point(double wx, double wy, double wz);

// The confirm button of command 31: 15 creates the curve through the picked
// points and repaints. True when the click was taken.
bool point_chain_click(int index);

}  // namespace commands
