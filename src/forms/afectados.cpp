/*
 * Builds a small fixed-size tool window with two buttons and passes their clicks, and the closing
 * of the window, to handler slots that other code fills. An empty slot is skipped.
 */
#include "forms/afectados.h"

#include <QCloseEvent>

#include "forms/form_registry.h"
#include "forms/forms.h"
#include "runtime/trap.h"

namespace forms {

AfectadosForm::AfectadosForm() : SideForm("afectados", "Afectados") {
  // Design places in twips (15 a pixel).
  Command1 = new QPushButton(QStringLiteral("Ver Afectados"), this);
  name_control(Command1, "Command1");
  Command1->setGeometry(120 / 15, 600 / 15, 1815 / 15, 495 / 15);
  Command2 = new QPushButton(QStringLiteral("No ver afectados"), this);
  name_control(Command2, "Command2");
  Command2->setGeometry(2520 / 15, 600 / 15, 1815 / 15, 495 / 15);
  // The slot is read at each click, not here, so a handler may be bound or replaced after
  // construction.
  connect(Command1, &QPushButton::clicked, this, rt::trapped("Command1_Click", [this] {
    if (Command1_Click_handler) Command1_Click_handler();
  }));
  connect(Command2, &QPushButton::clicked, this, rt::trapped("Command2_Click", [this] {
    if (Command2_Click_handler) Command2_Click_handler();
  }));
  setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint);
  // 4680 by 2235 twips gives 312 by 149 pixels.
  setFixedSize(4680 / 15, 2235 / 15);
}

void AfectadosForm::closeEvent(QCloseEvent* e) {
  // The handler runs before the base class and gets no event, so it cannot refuse the close.
  if (close_box_handler) close_box_handler();
  SideForm::closeEvent(e);
}

AfectadosForm& afectados() { return detail::form<AfectadosForm>("afectados"); }

}  // namespace forms
