#pragma once
// The tool drawn at the ends of the selected contour, or the correction
// limits in curve correction, on Picture1 (view::picture()).

namespace machining {

// Draws the tool circle and its direction arrow at the start of the selected
// curve and the tool circle at its end; while correction_marks_active is 1
// it marks the correction limits instead. Nothing is drawn in the modes 15
// and 20, while int_settings[kToolDrawingOff] is 1 or without a tool radius.
void dibutil();

// The whole tool circle about the centre (cx, cy) through the contact point
// (px, py) at height z, as a closed counterclockwise polygon of 25 points,
// drawn in colour 10, or 0 while int_settings[kToolDrawingErase] is 1. Stands in for the
// full arc tracing, which will replace it.
void circulo1_whole_circle(double px, double py, double z, double cx, double cy);

}  // namespace machining
