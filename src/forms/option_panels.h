#pragma once
// The main window's two option panels: the sections panel opciones_frame(0)
// (scale choice, magnification, tolerance band) and opciones_frame(1), the
// on-window twin of the correction panel, whose tangent boxes follow the
// approximation panel. Both panels move by dragging; a press in the bottom
// right corner of a panel arms a resize of the correction panel, which the
// next mouse move applies.

namespace forms {

class VorlanForm;

// Creates the panels' controls with their design values (run once by the
// window's constructor).
void build_option_panels(VorlanForm& v);
// A drop of a panel on the drawing surface moves the panel there (run when
// the surface is placed in the window).
void watch_surface_moves(VorlanForm& v);

// The handlers of the panels' controls.
void opciones_Check1_Click(int index);
void opciones_Check2_Click(int index);
void opciones_Label_Click(const char* array, int index);
void opciones_Command4_Click(int index);

// The drag gesture, in twips inside the panel for x and y.
// 0 idle, 1 resize armed, 2 resize done.
int panel_resize_state();
void opciones_frame_MouseDown(int index, double x_tw, double y_tw);
void opciones_frame_MouseMove(int index, double x_tw, double y_tw);
// `dragged` is the panel index, or -1 for the scale frame Frame3(0).
void opciones_frame_DragDrop(int index, int dragged, double x_tw, double y_tw);
// The smallest size the resize leaves the correction panel, in twips.
inline constexpr double kPanelMinimumTw = 600;

}  // namespace forms
