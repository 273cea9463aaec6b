#pragma once
// The displacement dialog Desplazamientos: one measuring point of the
// correction point list with its displacement and deviation, and the three
// deviation modes 2D_NORM, 2D-XY and 3D. Its handlers are
// measurement/displacement.h's, bound by app/.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <map>

#include "forms/side_forms.h"

namespace forms {

class DesplazamientosForm : public SideForm {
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
  // 5, 6, 7: the clickable mode labels "3D", "2D_NORM", "2D-XY".
  // 0 accept, 1 cancel.
  std::map<int, QPushButton*> Command1;
  // The two buttons in the program's language (the message boxes' words).
  void set_button_words();
  // A press on a mode button (or its label); app/ binds the handler.
  void Option1_MouseDown(int index) {
    if (Option1_MouseDown_handler) Option1_MouseDown_handler(index);
  }
  std::function<void(int index)> Option1_MouseDown_handler;
  std::function<void(int index)> Label1_Click_handler, Command1_Click_handler, Text1_Change_handler;
  std::function<void(int index, int key)> Text1_KeyPress_handler;
  // The window's own close box.
  std::function<void()> close_box_handler;

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The form, loaded hidden on first use.
DesplazamientosForm& Desplazamientos();

}  // namespace forms
