#pragma once
// The one-value dialog Datos: a label, a value field and two buttons for one
// active setting, or two fields for the two angles of the part's axis
// system, shown without modality. Its handlers are machining/datos.h's,
// bound by app/.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <map>

#include "forms/side_forms.h"

namespace forms {

class DatosForm : public SideForm {
  Q_OBJECT
 public:
  DatosForm();
  std::map<int, QLabel*> Label1;       // 0..9
  std::map<int, QLineEdit*> Text1;     // 0..9, "0" at first
  std::map<int, QPushButton*> Command1;  // 0 accept, 1 cancel, 2, 3..6 steps

  // The handlers, bound by app/.
  void Command1_Click(int index) {
    if (Command1_Click_handler) Command1_Click_handler(index);
  }
  // While the angles are typed, the drawing follows every change.
  void Text1_Change(int index) {
    if (Text1_Change_handler) Text1_Change_handler(index);
  }
  std::function<void(int index)> Command1_Click_handler, Text1_Change_handler;
  // The close box.
  std::function<void()> Form_QueryUnload_handler;
  // Places the buttons under the lowest visible field and shrinks the
  // dialog around its visible controls.
  void fit_to_controls();

 protected:
  void closeEvent(QCloseEvent* event) override;
};

DatosForm& Datos();

}  // namespace forms
