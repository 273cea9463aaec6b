#pragma once
// The handlers of the displacement dialog Desplazamientos
// (forms/desplazamientos.h): one measuring point of the correction point
// list moved from its nominal position by an X, Y, Z offset or by a total,
// in the deviation modes 2D_NORM, 2D-XY and 3D. Accept writes the point to
// both point files before its grid row is rebuilt. A mode changes from the
// dialog or the options menu only while no other point carries an applied
// deviation, which the new mode would misread.

#include "forms/desplazamientos.h"

namespace measurement {

using forms::DesplazamientosForm;
using forms::Desplazamientos;

// A press on a mode button of the dialog.
void desplazamientosOption1_MouseDown(int index);
// A click on a label: 6, 7, 5 switch to 2D_NORM, 2D-XY, 3D; others nothing.
void desplazamientosLabel1_Click(int index);
// The live coupling of the four fields on a change of field `index`.
void desplazamientosText1_Change(int index);
// Enter in a field accepts.
void desplazamientosText1_KeyPress(int index, int key);
// 0 accept, 1 cancel.
void desplazamientos_command_Click(int index);
// The close box: the dialog goes as Cancel does.
void desplazamientos_close_box();

// The point the dialog shows and edits (0 none).
int& displacement_edit_point();

// The mode in force: 0 2D_NORM, 1 2D-XY, 2 3D.
int deviation_mode();

// Whether a measuring point other than `editing` carries an applied
// deviation (fix state 1) in filepuun.dat; errors go to the trap `name`.
bool deviation_applied_elsewhere(const char* name, int editing);

// The deviation mode `index` (0 2D_NORM, 1 2D-XY, 2 3D) set unless another
// point carries an applied deviation, which is refused with `refusals`
// [index]; the menu's check marks, the dialog's buttons and, when `present`,
// its fields and total caption `captions`[index] follow. False when refused.
bool choose_deviation_mode(const char* name, int index, int editing, const int (&refusals)[3],
                           const int (&captions)[3], bool present);
// The options menu's switch (texts 272, 271, 270), guarded as the dialog's.
bool choose_deviation_mode(const char* name, int index, int editing);

// The double click on a measuring point: the point whose nominal or
// displaced position lies within 10 surface units of (x, y) is opened in
// the dialog; the first and the last point only while `end_points` is 1
// (else text 3085). False when no point lies there.
bool open_point_under(double x, double y, int end_points);

// The grid's opener for point `row` (columns 1 and 2 of the panel): the
// dialog filled from the record and the row's deviation text, owned by the
// panel. The first and last point only while `end_points` is 1 (else text
// 1288). False when refused.
bool open_point_from_grid(int row, int end_points);

// A field's number: blanks anywhere ignored, "," read as the decimal point
// as the grid reads it, the leading number or 0.
double field_number(const rt::Bytes& text);
// A field's text as the dialog reads it: blanks dropped, "," a decimal point.
rt::Bytes field_text(const rt::Bytes& text);

}  // namespace measurement
