#pragma once
// The combination grid Combinadas: the members of a combined film sequence,
// one stretch a row, in the program's one grid class, with the buttons
// Command1(0) to (5) under it and the cell editor Text1 that a double click
// lays over a cell. Its behaviour is bound by the video utility.

#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <map>

#include "forms/flex_grid.h"
#include "forms/side_forms.h"

namespace forms {

class CombinadasForm : public SideForm {
  Q_OBJECT
 public:
  CombinadasForm();
  FlexGrid* flex1 = nullptr;
  QLineEdit* Text1 = nullptr;
  std::map<int, QPushButton*> Command1;
  // Form_Resize, and Form_QueryUnload from the close box (true cancels).
  std::function<void()> resize_handler;
  std::function<bool()> close_box_handler;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
};

CombinadasForm& Combinadas();

}  // namespace forms
