#pragma once
// The surface-point measuring form Puntosurf: the element box Text1(0),
// the kind of point measured (Combo1: 0 surface point, 1 edge point), the
// thickness box Text1(1), the read-out of the number of points measured
// (MorphDisplay1), its buttons Command1(0) to (2) and the labels Label1(0)
// to (3), each on the left of its control.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <map>

#include "forms/readout.h"
#include "forms/side_forms.h"
#include "widgets/morph_display.h"

namespace forms {

class PuntosurfForm : public SideForm {
  Q_OBJECT
 public:
  PuntosurfForm();
  QComboBox* Combo1;
  std::map<int, QLineEdit*> Text1;  // 0 element, 1 thickness
  widgets::MorphDisplay* MorphDisplay1;
  std::map<int, QPushButton*> Command1;
  std::map<int, QLabel*> Label1;
};

// The form, created on first use; one of the main window's side forms.
PuntosurfForm& Puntosurf();

}  // namespace forms
