#include "forms/puntosurf.h"

#include "forms/form_registry.h"
#include "forms/forms.h"
#include "forms/readout.h"

namespace forms {

PuntosurfForm::PuntosurfForm() : SideForm("Puntosurf", "Punto Superficie") {
  // Rows of label and control: element, kind of point, thickness, count.
  for (int i = 0; i < 4; ++i) {
    auto* l = new QLabel(this);
    name_control(l, "Label1", i);
    l->setGeometry(8, 10 + 28 * i, 100, 20);
    Label1[i] = l;
  }
  for (int i = 0; i < 2; ++i) {
    auto* box = new QLineEdit(this);
    name_control(box, "Text1", i);
    box->setGeometry(112, 8 + 56 * i, 104, 24);
    Text1[i] = box;
  }
  Text1[1]->setText(QStringLiteral("0"));
  Combo1 = new QComboBox(this);
  name_control(Combo1, "Combo1");
  Combo1->addItems({QStringLiteral("Superficie"), QStringLiteral("Borde")});
  Combo1->setGeometry(112, 36, 104, 24);
  MorphDisplay1 = make_readout(this);
  name_control(MorphDisplay1, "MorphDisplay1");
  // The counter's stored settings: two cells of tall rectangles, no burn-in.
  MorphDisplay1->readProperties(widgets::MapPropertyBag({{QStringLiteral("NumDigits"), 2},
                                                         {QStringLiteral("SegmentHeight"), 20},
                                                         {QStringLiteral("SegmentWidth"), 4},
                                                         {QStringLiteral("ShowBurnIn"), false},
                                                         {QStringLiteral("XOffset"), 7},
                                                         {QStringLiteral("BurnInColor"), 0x004000}}));
  // Tall enough for a cell of 2 x 20 + 3 x 4 - 4 pixels below the 5 of YOffset.
  MorphDisplay1->setGeometry(112, 92, 73, 58);
  // "Borrar último" stands under its label, left of the counter, and
  // narrows when the counter widens to three cells; the other two below.
  const char* captions[] = {"Medir", "Borrar", "Terminar"};
  const QRect places[] = {{8, 124, 89, 24}, {8, 158, 100, 24}, {112, 158, 104, 24}};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QPushButton(QString::fromUtf8(captions[i]), this);
    name_control(b, "Command1", i);
    b->setGeometry(places[i]);
    Command1[i] = b;
  }
  resize(224, 190);
}

PuntosurfForm& Puntosurf() { return detail::form<PuntosurfForm>("Puntosurf"); }

}  // namespace forms
