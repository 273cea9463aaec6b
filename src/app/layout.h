#pragma once
// Geometry of the main window's button panels, in twips inside their frames.

#include <array>

namespace app {

struct ButtonRect {
  double left = 0, top = 0, width = 0, height = 0;
};

// The 18 command-panel buttons (1..18) in a frame of W1 x H1 twips.
std::array<ButtonRect, 19> panel_button_geometry(double W1, double H1);
// The 48 second-level buttons (1..48) in a frame of W4 x H4 twips.
std::array<ButtonRect, 49> bar_button_geometry(double W4, double H4);
// The height of a stacked toolbar button for a panel frame H1 twips high.
double toolbar_button_height(double frame1_height_tw);

}  // namespace app
