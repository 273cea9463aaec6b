#include "forms/combinadas.h"

#include <QHeaderView>

#include "forms/form_registry.h"
#include "forms/forms.h"

namespace forms {

CombinadasForm::CombinadasForm() : SideForm("Combinadas") {
  flex1 = new FlexGrid(this);
  flex1->setObjectName("flex1");
  flex1->horizontalHeader()->hide();
  flex1->verticalHeader()->hide();
  flex1->setGeometry(0, 0, 640, 560);
  for (int i = 0; i <= 5; ++i) {
    QPushButton* b = Command1[i] = new QPushButton(this);
    name_control(b, "Command1", i);
    b->setGeometry(8 + (i % 3) * 120, 570 + (i / 3) * 30, 113, 24);
  }
}

CombinadasForm& Combinadas() { return detail::form<CombinadasForm>("Combinadas"); }

}  // namespace forms
