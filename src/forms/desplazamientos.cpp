#include "forms/desplazamientos.h"

#include <QGridLayout>

#include "forms/form_registry.h"
#include "forms/forms.h"

namespace forms {

DesplazamientosForm::DesplazamientosForm() : SideForm("Desplazamientos") {
  auto* grid = new QGridLayout(this);
  const char* modes[] = {"2D_NORM", "2D-XY", "3D"};
  for (int i = 0; i <= 2; ++i) {
    auto* b = Option1[i] = new QRadioButton(QString::fromLatin1(modes[i]), this);
    name_control(b, "Option1", i);
    b->setProperty("index", i);
    b->setFocusPolicy(Qt::NoFocus);  // no key may change the mode behind the handler
    grid->addWidget(b, 0, i);
  }
  Option1[0]->setChecked(true);
  const char* names[] = {"X", "Y", "Z", ""};
  for (int i = 0; i <= 3; ++i) {
    Label1[i] = new QLabel(QString::fromLatin1(names[i]), this);
    name_control(Label1[i], "Label1", i);
    Text1[i] = new QLineEdit(QStringLiteral("0"), this);
    name_control(Text1[i], "Text1", i);
    Text1[i]->setAlignment(Qt::AlignRight);
    grid->addWidget(Label1[i], 1 + i, 0);
    grid->addWidget(Text1[i], 1 + i, 1, 1, 2);
  }
}

DesplazamientosForm& Desplazamientos() { return forms::detail::form<DesplazamientosForm>("Desplazamientos"); }

}  // namespace forms
