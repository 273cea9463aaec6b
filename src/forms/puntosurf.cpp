#include "forms/puntosurf.h"

#include "forms/form_registry.h"
#include "forms/readout.h"

namespace forms {

PuntosurfForm::PuntosurfForm() : SideForm("Puntosurf") {
  Combo1 = new QComboBox(this);
  Combo1->setObjectName(QStringLiteral("Combo1"));
  Combo1->addItems({QStringLiteral("Superficie"), QStringLiteral("Borde")});
  Combo1->setGeometry(8, 8, 104, 24);
  MorphDisplay1 = make_readout(this);
  MorphDisplay1->setObjectName(QStringLiteral("MorphDisplay1"));
  MorphDisplay1->setGeometry(112, 40, 73, 40);
  const char* captions[] = {"Medir", "Borrar", "Terminar"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QPushButton(QString::fromUtf8(captions[i]), this);
    b->setObjectName(QStringLiteral("Command1"));
    b->setProperty("Index", i);
    b->setGeometry(8, 40 + 28 * i, 96, 24);
    Command1[i] = b;
  }
  resize(200, 130);
}

PuntosurfForm& Puntosurf() { return detail::form<PuntosurfForm>("Puntosurf"); }

}  // namespace forms
