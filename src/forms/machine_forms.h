#pragma once
// The measuring machine's two dialogs: maquinas (the machine list List1 and
// the buttons Aceptar and Cancelar) and conexion (the serial settings: six
// frames of exclusive option buttons Option1(n), each with its label
// Label1(n) beside it, and the buttons Aceptar and Cancelar). Layout only;
// the handlers belong to the measurement folder, which app/ binds.

#include <QButtonGroup>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <map>

#include "forms/side_forms.h"

namespace forms {

class MaquinasForm : public SideForm {
  Q_OBJECT
 public:
  MaquinasForm();
  QListWidget* List1 = nullptr;
  std::map<int, QPushButton*> Command1;  // 0 Aceptar, 1 Cancelar
};

class ConexionForm : public SideForm {
  Q_OBJECT
 public:
  ConexionForm();
  std::map<int, QRadioButton*> Option1;  // 0..19
  std::map<int, QLabel*> Label1;         // beside each button
  std::map<int, QPushButton*> Command1;  // 0 Aceptar, 1 Cancelar
  // A click on label n; bound by app/.
  std::function<void(int)> label_clicked;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

MaquinasForm& maquinas();
ConexionForm& conexion();

}  // namespace forms
