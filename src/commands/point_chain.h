#pragma once
// The least of the point-chain commands that the command panel and the
// drawing surface need until their own flows take them over: arming the
// commands that collect picked points (26 straight lines, 31 curves through
// the points, 33 curve through poles, 197 system by three points), the
// point taking of a mouse release on the drawing surface, and the confirm
// button that makes the curve.

namespace commands {

// Arms `command` (26, 31, 33 or 197) as current and pending command with an
// empty chain; 31 resets the tangent length factors to 1, 33 shows the
// point-taking options window.
void arm_point_chain(int command);

// The point taking of a mouse release at (x, y), drawing-surface units,
// under a point-taking command: the world point under it (the view's plane
// of depth 0) goes to the chain or the tangents, and its mark is drawn.
void coger_punto_at(double x, double y);

// The confirm button of an armed chain command: 15 for 31 creates the
// curve through the picked points and repaints, 15 for 26 makes the straight
// lines. True when the click was taken.
bool point_chain_click(int index);

}  // namespace commands
