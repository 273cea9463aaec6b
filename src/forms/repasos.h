#pragma once
// The re-pass sequence form Repasos: three choice buttons (the last saved
// set, the fixed active set, a set chosen from the list), Aceptar, the
// button that fixes the active set and Cancelar. Its handler is
// commands/repass_form.h's, bound by app/.

#include <QPushButton>
#include <functional>
#include <map>

#include "forms/side_forms.h"

namespace forms {

class RepasosForm : public SideForm {
  Q_OBJECT
 public:
  RepasosForm();
  std::map<int, QPushButton*> Command1;  // 0..5

  void Command1_Click(int index) {
    if (Command1_Click_handler) Command1_Click_handler(index);
  }
  std::function<void(int index)> Command1_Click_handler;
};

RepasosForm& Repasos();

}  // namespace forms
