#pragma once
// The layout of the results read-out resultados: four rows of a label box
// and a read-out in a fixed scale of 6480 x 5760 units over the client
// area (label one fifth of the width, read-out four fifths, equal margins),
// the digit cells of each read-out fitted to the values shown (the widest
// integer part of the four plus the row's own decimals), and two decimals
// for the read-out values (morph_decimals). Rows 5 to 7 stay hidden.

namespace measurement {

// The window's resize handler and the layout procedure; does nothing while
// the window has no client area. Errors under "Form_Resize ".
void resultados_Form_Resize();

}  // namespace measurement
