#pragma once
// The main window's two option panels: the sections panel opciones_frame(0)
// (scale choice, magnification, tolerance band) and opciones_frame(1), the
// on-window twin of the correction panel, whose tangent boxes follow the
// approximation panel. Both panels move by dragging; a press in the bottom
// right corner of a panel arms a resize of the correction panel, which the
// next mouse move applies.

#include <functional>
#include <optional>

#include "runtime/text.h"

namespace forms {

class VorlanForm;

// What the panels reach above the forms, installed by the program: the
// twin's buttons (Command4 index), the view scale (both scales set, then the
// view cleared and repainted), the scale that fits the drawing, the point
// spacing (by count, else by chord tolerance) and the twin's fit settings
// handed to the correction window, which the fit reads.
struct OptionPanelCalls {
  std::function<void(int)> command;
  std::function<void(double)> set_scale;
  std::function<double()> scale_in_force;
  std::function<void()> fit_scale;
  std::function<void(bool)> spacing_by_count;
  std::function<void()> fit_settings_changed;
};
OptionPanelCalls& option_panel_calls();

// The user's scale typed in the Escala frame's box: the number before a
// ":" (3 : 1 is 3). Nothing for a scale that is not a number above 0.
std::optional<double> typed_scale(const rt::Bytes& text);

// Creates the panels' controls with their design values (run once by the
// window's constructor).
void build_option_panels(VorlanForm& v);
// Event filters on the main window's controls read its control maps; they
// carry this name and are children of the window, which deletes them before
// its controls and maps go.
inline constexpr char kWindowFilterName[] = "window_event_filter";
void remove_window_filters(VorlanForm& v);
// A drop of a panel on the drawing surface moves the panel there (run when
// the surface is placed in the window).
void watch_surface_moves(VorlanForm& v);

// The handlers of the panels' controls.
void opciones_Check1_Click(int index);
void opciones_Check2_Click(int index);
void opciones_Label_Click(const char* array, int index);
void opciones_Command4_Click(int index);
// The scale options (0 one to one, 1 fit the drawing, 2 the user's) and the
// twin's point spacing (5 by count, 4 by chord tolerance).
void opciones_Option2_Click(int index);
// Enter or line feed in the user's scale box, and leaving it while the
// user's scale is chosen: the scale applies. A scale that is not a number
// above 0 is refused (text 6962) and the old one stays.
void opciones_Text15_KeyDown(int index, int key_code);
void opciones_Text15_LostFocus(int index);
// The twin's tensions, tolerance and tangent boxes follow one another with
// the correction window's.
void opciones_fit_setting_changed();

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
