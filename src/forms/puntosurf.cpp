#include "forms/puntosurf.h"

#include "forms/form_registry.h"
#include "forms/readout.h"

namespace forms {

PuntosurfForm::PuntosurfForm() : SideForm("Puntosurf", "Punto Superficie") {
  Combo1 = new QComboBox(this);
  Combo1->setObjectName(QStringLiteral("Combo1"));
  Combo1->addItems({QStringLiteral("Superficie"), QStringLiteral("Borde")});
  Combo1->setGeometry(8, 8, 104, 24);
  MorphDisplay1 = make_readout(this);
  MorphDisplay1->setObjectName(QStringLiteral("MorphDisplay1"));
  // The counter's stored settings: two cells of tall rectangles, no burn-in.
  MorphDisplay1->readProperties(widgets::MapPropertyBag({{QStringLiteral("NumDigits"), 2},
                                                         {QStringLiteral("SegmentHeight"), 20},
                                                         {QStringLiteral("SegmentWidth"), 4},
                                                         {QStringLiteral("ShowBurnIn"), false},
                                                         {QStringLiteral("XOffset"), 7},
                                                         {QStringLiteral("BurnInColor"), 0x004000}}));
  // Tall enough for a cell of 2 x 20 + 3 x 4 - 4 pixels below the 5 of YOffset.
  MorphDisplay1->setGeometry(112, 40, 73, 58);
  const char* captions[] = {"Medir", "Borrar", "Terminar"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QPushButton(QString::fromUtf8(captions[i]), this);
    b->setObjectName(QStringLiteral("Command1"));
    b->setProperty("Index", i);
    b->setGeometry(8, 40 + 28 * i, 96, 24);
    Command1[i] = b;
  }
  for (int i = 0; i < 4; ++i) {
    auto* l = new QLabel(this);
    l->setObjectName(QStringLiteral("Label1"));
    l->setProperty("Index", i);
    l->setGeometry(200, 8 + 28 * i, 112, 24);
    Label1[i] = l;
  }
  resize(320, 130);
}

PuntosurfForm& Puntosurf() { return detail::form<PuntosurfForm>("Puntosurf"); }

}  // namespace forms
