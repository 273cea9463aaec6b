/*
 * Builds two small fixed-layout dialogs, a machine list and a panel of serial-port settings, and
 * gives access to each by name. Controls are stored under the index they are named with, so
 * handlers bound elsewhere can find them. Accept and cancel are elements 0 and 1 of Command1 in
 * both.
 */
#include "forms/machine_forms.h"

#include <QEvent>
#include <QGroupBox>

#include "forms/form_registry.h"
#include "forms/forms.h"
#include "runtime/trap.h"

namespace forms {

namespace {
QPushButton* button(QWidget* parent, const char* caption, int index, int x, int y) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  name_control(b, "Command1", index);
  b->setGeometry(x, y, 90, 26);
  return b;
}
}  // namespace

MaquinasForm::MaquinasForm() : SideForm("maquinas", "M\xc3\xa1quinas") {
  auto* label = new QLabel(QString::fromUtf8("M\xc3\xa1quinas disponibles"), this);
  label->setGeometry(8, 8, 160, 20);
  List1 = new QListWidget(this);
  name_control(List1, "List1");
  List1->setGeometry(8, 30, 200, 90);
  Command1[0] = button(this, "Aceptar", 0, 220, 30);
  Command1[1] = button(this, "Cancelar", 1, 220, 62);
  resize(320, 130);
}

ConexionForm::ConexionForm() : SideForm("conexion", "Conexi\xc3\xb3n") {
  struct Frame {
    const char* title;
    std::vector<std::pair<int, const char*>> buttons;
  };
  // The numbers are the Option1 and Label1 indexes, unique across all frames because both maps are
  // shared; 18 and 19 therefore sit out of sequence. An empty caption still creates its button.
  const Frame frames[] = {
      {"Puerto", {{0, "Com 1"}, {1, "Com 2"}, {2, "Com 3"}, {18, "Com 4"}}},
      {"Velocidad", {{3, "19200"}, {4, "9600"}, {5, "4800"}, {19, "1200"}}},
      {"Paridad", {{6, "No"}, {7, "Par"}, {8, "Impar"}}},
      {"Bits de Datos", {{9, "7 bits"}, {10, "8 bits"}, {11, ""}}},
      {"Stop Bits", {{12, "1 bit"}, {13, "2 bits"}, {14, ""}}},
      {"Control Flujo", {{15, "No"}, {16, "Xon/Xoff"}, {17, "RTS/CTS"}}},
  };
  int x = 8;
  for (const Frame& f : frames) {
    auto* box = new QGroupBox(QString::fromUtf8(f.title), this);
    box->setGeometry(x, 8, 104, 140);
    // One group per box keeps the choice in each setting independent of the others.
    auto* group = new QButtonGroup(box);
    int y = 22;
    for (auto [n, caption] : f.buttons) {
      auto* b = new QRadioButton(box);
      name_control(b, "Option1", n);
      b->setGeometry(6, y, 20, 20);
      group->addButton(b);
      Option1[n] = b;
      auto* l = new QLabel(QString::fromUtf8(caption), box);
      name_control(l, "Label1", n);
      l->setGeometry(28, y, 70, 20);
      // The caption is separate from its radio button, so clicks on it must be forwarded through
      // eventFilter.
      l->installEventFilter(this);
      Label1[n] = l;
      y += 28;
    }
    x += 110;
  }
  // Six frames leave x at 668, putting the buttons at 458 and 558, the latter under the last
  // frame.
  Command1[0] = button(this, "Aceptar", 0, x - 210, 160);
  Command1[1] = button(this, "Cancelar", 1, x - 110, 160);
  resize(x + 8, 196);
}

bool ConexionForm::eventFilter(QObject* watched, QEvent* event) {
  // With no handler bound, the release takes the default path.
  if (event->type() == QEvent::MouseButtonRelease && label_clicked) {
    for (auto& [n, l] : Label1)
      if (l == watched) {
        rt::trapped("Label1_Click ", [&] { label_clicked(n); })();
        return true;
      }
  }
  return SideForm::eventFilter(watched, event);
}

MaquinasForm& maquinas() { return detail::form<MaquinasForm>("maquinas"); }
ConexionForm& conexion() { return detail::form<ConexionForm>("conexion"); }

}  // namespace forms
