#pragma once
// The handlers of the displacement dialog Desplazamientos
// (forms/desplazamientos.h): it shows one measuring point of the correction
// point list with its displacement and deviation, and offers the three
// deviation modes 2D_NORM, 2D-XY and 3D. A mode button changes the
// mode only while no other measuring point holds a typed deviation, which
// the new mode would misread; the options menu applies the same refusal.

#include "forms/desplazamientos.h"

namespace measurement {

using forms::DesplazamientosForm;
using forms::Desplazamientos;

// A press on a mode button of the dialog (or its label): the mode changes
// unless another point holds a typed deviation.
void desplazamientosOption1_MouseDown(int index);


// The point the dialog shows and edits (0 none).
int& displacement_edit_point();

// Whether a measuring point other than `editing` holds a typed deviation
// (its flag set in filepuun.dat); errors go to the trap `name`.
bool deviation_typed(const char* name, int editing);

// The deviation mode `index` (0 2D_NORM, 1 2D-XY, 2 3D) set unless another
// point holds a typed deviation, which is refused with text 272, 271 or 270;
// the check marks of the options menu and the dialog's buttons follow.
// False when refused.
bool choose_deviation_mode(const char* name, int index, int editing);

// The double click on a measuring point: the point whose nominal or
// displaced position lies within 10 surface units of (x, y) is opened in
// the dialog; the first and the last point only while `end_points` is 1
// (else text 3085). False when no point lies there.
bool open_point_under(double x, double y, int end_points);

}  // namespace measurement
