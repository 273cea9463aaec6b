#pragma once
// The handlers of the curve-correction panel Corr_Curv (forms/corr_curv.h):
// its spacing choice and values, the range and parameter boxes, the tangent,
// tension, tolerance and magnification controls, and its buttons. The main
// window's correction menus read and write the panel's controls, and these
// handlers keep the menus' check marks and value captions in step.

#include <cstdint>
#include <string>

#include "forms/corr_curv.h"
#include "runtime/text.h"

namespace correction {

using forms::Corr_CurvForm;
using forms::Corr_Curv;

// The handlers of the panel's spacing choice, check boxes and value boxes:
// they keep the correction menus' check marks and value captions in step.
void corrcurvOption2_Click(int index);
void corrcurvCheck1_Click(int index);
void corrcurvText12_Change(int index);
void corrcurvText13_Change(int index);
void corrcurvText15_Change(int index);
// A range end picked on the curve: its parameter (the start with `end`
// false) and the box that shows it, which sets it again as typed.
void pick_range_parameter(bool end, double u);
// Form_Load: the point menus' check marks and value captions from the
// chosen option and the boxes.
void corrcurvForm_Load();
// Keeps the window no larger than its frame (a smaller one stays).
void corrcurvForm_Resize();
// A close from the title bar (unload mode 0) only hides the window and
// clears the view menu's check mark.
void corrcurvForm_QueryUnload(bool& cancel, int unload_mode);
// Enter (key code 13) in a Text12, Text13 or Text15 box runs its Change
// handler again; in a Text15 box it also repaints, as leaving one does.
void corrcurvText_KeyDown(const std::string& array, int index, int key_code);
void corrcurvText15_LostFocus(int index);
// The mouse over a control (array name and index) shows its help line; over
// a frame it clears the help box.
void corrcurv_MouseMove(const std::string& array, int index);

// The panel's boxes as the sampling reads them (geometry's panel_text).
rt::Bytes corrcurv_panel_text(int index);


// The panel's action procedure. Action 5 stores the curve text block of
// coeficie_pri.dat (geometry::store_text_block).
void corrcurvCommand4_Click(int16_t& action);
// A click on the window's button Command4(index): int_settings entry 20
// holds the curve count while the action runs, which the store step needs.
void corrcurvCommand4_WindowClick(int index);
// Chooses the point-mode label Label10(index) (9 start parameter, 8 end
// parameter); the correction points made so far no longer count.
void corrcurvLabel10_Click(int16_t& index);
// Whether "Calcula curva" is shown as not available (in italics).
bool compute_action_unavailable();

// What the main window's option panels reach here: the twin's buttons
// ("Crear puntos", "Generar resto", "Calcula curva"), the view scale, the
// point spacing, and the fit settings kept alike in the twin and this
// window (installed once at program load).
void install_option_panel_calls();
// This window's fit settings (tensions, tolerance, tangents) copied into
// the twin, and the twin's into this window.
void fit_settings_to_twin();
void fit_settings_from_twin();

}  // namespace correction
