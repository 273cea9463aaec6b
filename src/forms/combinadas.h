#pragma once
// The combination grid Combinadas: the members of a combined film sequence,
// one stretch a row, in the program's one grid class, with the buttons
// Command1(0) to (5) under it.

#include <QPushButton>
#include <map>

#include "forms/flex_grid.h"
#include "forms/side_forms.h"

namespace forms {

class CombinadasForm : public SideForm {
  Q_OBJECT
 public:
  CombinadasForm();
  FlexGrid* flex1 = nullptr;
  std::map<int, QPushButton*> Command1;
};

CombinadasForm& Combinadas();

}  // namespace forms
