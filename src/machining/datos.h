#pragma once
// The handlers of the one-value dialog Datos (forms/datos.h): a label, a
// value field and two buttons for one active setting, or two fields for the
// two angles of the part's axis system. It is shown without modality; whichever menu item filled it last
// decides what its accept button stores. A value is stored only when its
// field holds exactly one number; otherwise the dialog says so and stays.

#include "forms/datos.h"

namespace machining {

using forms::DatosForm;
using forms::Datos;

// The dialog's buttons: 0 accept (stores the value of the subject the menu
// item chose, or the two angles), 1 cancel, 3 to 6 step a field up or down.
void datosCommand1_Click(int index);
// While the angles are typed, the drawing follows every change.
void datosText1_Change(int index);
// The close box: ends the panel's hold and, for the axis, the preview.
void datosForm_QueryUnload();


}  // namespace machining
