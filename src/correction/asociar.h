#pragma once
// The handlers of the association panel Asociar (forms/asociar.h): the
// buttons arm the picks of the origin and destination curves and of the
// stored points to carry over, the labels the picks of the curves' parameter
// stretches. The picks are confirmed on the command panel.

#include <string>

#include "forms/asociar.h"

namespace correction {

using forms::AsociarForm;
using forms::Asociar;

// Arms the pick of the origin curve (8), of the destination curve (0) or of
// the stored points (1); refused with text 2417 while another command waits.
// 2 carries out the transfer and repaints, 5 previews it, 4 toggles the
// direction (its caption).
void asociarCommand4_Click(int index);
// The offset box (3) and the parameter boxes (9, 8 origin; 0, 1 destination).
void asociarText12_Change(int index);
void asociarText15_Change(int index);
// Asks whether to start the count of points again (right click on
// "Seleccionar puntos").
void asociarCommand4_RightClick();
// Arms the pick of a parameter: 9 origin start, 8 origin end, 0 destination
// start, 1 destination end.
void asociarLabel10_Click(int index);
// The end of a parameter pick: the four parameter labels back to black.
void asociar_parameter_pick_ended();
// A close while another command waits is refused with text 2417. Otherwise
// a close from the title bar (unload mode 0) only hides the panel, clears
// the view menu's check mark, draws the origin and destination curves in
// colour 10 and repaints; any other close goes on.
void asociarForm_QueryUnload(bool& cancel, int unload_mode);
// The mouse over a control (array name and index) shows its help line; over
// the panel itself, or when the panel loses the focus, the help box clears.
void asociar_MouseMove(const std::string& array, int index);

}  // namespace correction
