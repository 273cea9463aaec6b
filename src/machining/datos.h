#pragma once
// The one-value dialog Datos: a label, a value field and two buttons for one
// active setting, or two fields for the two angles of the part's axis
// system. It is shown without modality; whichever menu item filled it last
// decides what its accept button stores. A value is stored only when its
// field holds exactly one number; otherwise the dialog says so and stays.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <map>

#include "forms/side_forms.h"

namespace machining {

class DatosForm : public forms::SideForm {
  Q_OBJECT
 public:
  DatosForm();
  std::map<int, QLabel*> Label1;       // 0..9
  std::map<int, QLineEdit*> Text1;     // 0..9, "0" at first
  std::map<int, QPushButton*> Command1;  // 0 accept, 1 cancel, 2, 3..6 steps

  void Command1_Click(int index);
  // While the angles are typed, the drawing follows every change.
  void Text1_Change(int index);
  // Places the buttons under the lowest visible field and shrinks the
  // dialog around its visible controls.
  void fit_to_controls();

 protected:
  void closeEvent(QCloseEvent* event) override;
};

DatosForm& Datos();

}  // namespace machining
