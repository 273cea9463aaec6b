#pragma once
// The tool drawn at the ends of the selected contour, or the correction
// limits in curve correction, on Picture1 (view::picture()).

namespace machining {

// Draws the tool circle and its direction arrow at the start of the selected
// curve and the tool circle at its end; while the approximation panel serves
// curve correction (correction::menu_state().correction_approx_mode is 1)
// it marks the correction limits instead. Nothing is drawn in the modes 15
// and 20, while int_settings[kToolDrawingOff] is 1 or without a tool radius.
void dibutil();

}  // namespace machining
