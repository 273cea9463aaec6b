#pragma once
// The mouse view operations: pan, zoom and rotation steps of a drag, the
// turn of the view matrix about one of its own axes, the replay of a drag
// move stored during a repaint, and the limits of a window zoom.

namespace view {

// Turns view_matrix by `angle` degrees about its own axis 1 (horizontal),
// 2 (depth) or 3 (vertical), after the current view.
void calcwmat_bc(int axis, double angle);

// One drag step from drag_start to the pointer (x, y). The pan keeps the
// drawing under the pointer; the zoom scales by 1.15 (0.8625 when the pointer
// moved up) up to view_max_scale; the rotation turns by view_rotation_step
// about rotation_pivot and keeps it at pick_screen_point.
void pan_step(double x, double y);
void zoom_step(double x, double y);
void rotation_step(double x, double y);

// The drag operations a stored move replays.
inline constexpr int kReplayZoom = 1, kReplayPan = 2, kReplayCentreRotation = 4;
// A plain drag about the pivot of the press: stored as an operation of its
// own, so that it is replayed as the rotation it was.
inline constexpr int kReplayPivotRotation = -4;

// Applies one replayed drag step by its operation, moves drag_start to the
// pointer and asks the 50 ms timer for a repaint.
void gestionpaint(double x, double y, int mode);

// Makes both scales positive, within view_max_scale and in the aspect ratio
// of the view, the whole window staying visible.
void limit_scales();
// The scales := x and y, then limited as above.
void set_scales(double x, double y);

}  // namespace view
