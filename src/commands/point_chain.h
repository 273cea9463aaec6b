#pragma once
// The least of the point-chain commands that the command panel and the
// drawing surface need until their own flows take them over: arming the
// commands that collect picked points (26 straight lines, 31 curves through
// the points, 33 curve through poles, 197 system by three points), the
// point taking of a mouse release on the drawing surface, and the confirm
// button that makes the curve.

namespace commands {

// The creation page of the panel (general-page button 2) as far as the
// chain commands go: button 8 straight lines (26), 13 curves through the
// points (31), 15 curve through poles (33); menu_page becomes 2.
void textos_menu_creacion();

// A click on the panel that the chain commands take: on the general page
// button 2 opens the creation page, on the creation page 8, 13 and 15 arm
// their commands, and with a chain command armed button 15 confirms it.
// True when the click was taken.
bool point_chain_panel_click(int index);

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
// lines, 15 for 33 makes the curve by poles. True when the click was taken.
bool point_chain_click(int index);

}  // namespace commands
