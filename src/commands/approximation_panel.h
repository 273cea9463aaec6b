#pragma once
// What a click on an entry of the approximation panel does while it holds
// the options of the curve through poles (command 33) and while it is the
// contouring panel of the tool compensation applications.

namespace commands {

// Degree, smoothing factor and end tangents of the approximation.
void approximation_options_click(int index);
// The contouring panel's entries 1 to 13: read a program as the contour,
// the job kind, the tool and allowances, how the contour is taken, and the
// job run to a new NC program. True when the click ends there.
bool contour_panel_click(int index);
// Whether the contour code takes the whole contour (1) or the part between
// its picked limits (0), as the contour's parameter record says.
int& whole_contour_flag();

}  // namespace commands
