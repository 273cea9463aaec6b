/*
 * Lays out six buttons from a table in twips and sends each click, with the button's index,
 * through Command1_Click to whatever handler is bound; with none bound a click does nothing.
 */
#include "forms/repasos.h"

#include "forms/form_registry.h"
#include "forms/forms.h"

namespace forms {

RepasosForm::RepasosForm() : SideForm("Repasos", "Repasos") {
  struct Button {
    const char* caption;
    int left, top, width, height;
  };
  // Design places in twips (15 a pixel).
  static const Button buttons[] = {{"Ultima secuencia de repaso", 0, 120, 2895, 495},
                                   {"Secuencia de repasos activa", 0, 600, 2895, 495},
                                   {"Seleccionar secuencia de repasos", 0, 1080, 2895, 495},
                                   {"Aceptar", 3000, 360, 1095, 495},
                                   {"Fijar secuencia de repasos activa", 120, 1920, 3975, 495},
                                   {"Cancelar", 3000, 960, 1095, 495}};
  for (int i = 0; i <= 5; ++i) {
    const Button& b = buttons[i];
    Command1[i] = new QPushButton(QString::fromLatin1(b.caption), this);
    name_control(Command1[i], "Command1", i);
    // Whole-number division, exact for these values: 2895 by 495 twips gives 193 by 33 pixels.
    Command1[i]->setGeometry(b.left / 15, b.top / 15, b.width / 15, b.height / 15);
    Command1[i]->setAutoFillBackground(true);
    // The index is captured by value, as i is gone when a click comes.
    connect(Command1[i], &QPushButton::clicked, this, rt::trapped("Command1_Click ", [this, i] { Command1_Click(i); }));
  }
  setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(4215 / 15, 2490 / 15);
}

RepasosForm& Repasos() { return detail::form<RepasosForm>("Repasos"); }

}  // namespace forms
