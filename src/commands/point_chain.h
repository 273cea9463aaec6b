#pragma once
// The point taking of a mouse release on the drawing surface under the
// commands that collect picked points (26 straight lines, 31 curves through
// the points, 33 curve through poles, 197 system by three points), and the
// confirm button of 31 that makes the curve.

namespace commands {

// The point taking of a mouse release at (x, y), drawing-surface units,
// under a point-taking command: the world point under it (the view's plane
// of depth 0) goes to the chain or the tangents, and its mark is drawn.
void coger_punto_at(double x, double y);

// The confirm button of command 31: 15 creates the curve through the picked
// points and repaints. True when the click was taken.
bool point_chain_click(int index);

}  // namespace commands
