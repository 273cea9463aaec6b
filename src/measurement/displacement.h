#pragma once
// The displacement dialog Desplazamientos: shows one measuring point of the
// correction point list with its displacement and deviation, and offers the
// three deviation modes 2D_NORM, 2D-XY and 3D. A mode button changes the
// mode only while no other measuring point holds a typed deviation, which
// the new mode would misread; the options menu applies the same refusal.

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <map>

#include "forms/side_forms.h"

namespace measurement {

class DesplazamientosForm : public forms::SideForm {
  Q_OBJECT
 public:
  DesplazamientosForm();
  // 0 2D_NORM, 1 2D-XY, 2 3D; reacting to a mouse press only, so that a
  // selection by the program runs no handler.
  std::map<int, QRadioButton*> Option1;
  // 0..2 the displacement x, y, z, 3 the deviation.
  std::map<int, QLineEdit*> Text1;
  // 3: the caption of the deviation field.
  std::map<int, QLabel*> Label1;
  // A press on a mode button (or its label).
  void Option1_MouseDown(int index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The form, loaded hidden on first use.
DesplazamientosForm& Desplazamientos();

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
