/*
 * Lays out the four fields, the three mode buttons with their separate captions and the two
 * buttons below, and passes the user's input to handlers bound from outside. Field changes and
 * button clicks arrive through signals; clicks on labels and the Enter key arrive through
 * eventFilter, which the constructor installs on those controls. An empty handler is skipped.
 */
#include "forms/desplazamientos.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>

#include "forms/form_registry.h"
#include "forms/forms.h"
#include "frame/texts.h"
#include "runtime/trap.h"

namespace forms {

DesplazamientosForm::DesplazamientosForm() : SideForm("Desplazamientos") {
  auto* grid = new QGridLayout(this);
  const char* modes[] = {"2D_NORM", "2D-XY", "3D"};
  for (int i = 0; i <= 2; ++i) {
    auto* b = Option1[i] = new QRadioButton(QString::fromLatin1(modes[i]), this);
    name_control(b, "Option1", i);
    b->setProperty("index", i);
    b->setFocusPolicy(Qt::NoFocus);  // no key may change the mode behind the handler
  }
  // Radio buttons with the same parent exclude one another, so the three stay one group although
  // each later sits in its own layout.
  Option1[0]->setChecked(true);
  // The fields in one column with their labels to the left, the modes in a
  // row beneath them, the buttons at the bottom.
  const char* names[] = {"Magnitud en X", "Magnitud en Y", "Magnitud en Z", "Magnitud Total"};
  for (int i = 0; i <= 3; ++i) {
    Label1[i] = new QLabel(QString::fromLatin1(names[i]), this);
    name_control(Label1[i], "Label1", i);
    Text1[i] = new QLineEdit(QStringLiteral("0"), this);
    name_control(Text1[i], "Text1", i);
    Text1[i]->setAlignment(Qt::AlignRight);
    grid->addWidget(Label1[i], i, 0);
    grid->addWidget(Text1[i], i, 1, 1, 2);
    Text1[i]->installEventFilter(this);
    // textChanged also fires when the program calls setText, so the handler runs for those changes
    // too.
    connect(Text1[i], &QLineEdit::textChanged, this, rt::trapped("Text1_Change ", [this, i] {
      if (Text1_Change_handler) Text1_Change_handler(i);
    }));
  }
  // In column order: label 6 belongs to Option1[0], 7 to Option1[1] and 5 to Option1[2]. The
  // buttons give up their own text so that the label alone shows it.
  const std::pair<int, const char*> mode_labels[] = {{6, "2D_NORM"}, {7, "2D-XY"}, {5, "3D"}};
  int column = 0;
  for (const auto& [index, caption] : mode_labels) {
    Option1[column]->setText(QString());
    QLabel* l = Label1[index] = new QLabel(QString::fromLatin1(caption), this);
    name_control(l, "Label1", index);
    l->installEventFilter(this);
    auto* mode = new QHBoxLayout;
    mode->addWidget(Option1[column]);
    mode->addWidget(l);
    mode->addStretch();
    grid->addLayout(mode, 4, column++);
  }
  const char* buttons[] = {"Aceptar", "Cancelar"};
  for (int i = 0; i <= 1; ++i) {
    QPushButton* b = Command1[i] = new QPushButton(QString::fromLatin1(buttons[i]), this);
    name_control(b, "Command1", i);
    connect(b, &QPushButton::clicked, this, rt::trapped("Command1_Click ", [this, i] {
      if (Command1_Click_handler) Command1_Click_handler(i);
    }));
    grid->addWidget(b, 5, i);
  }
  set_button_words();
}

// An empty text leaves the caption as it was. The buttons must exist already, since at() throws
// for a missing index.
void DesplazamientosForm::set_button_words() {
  // texts: 8401 8402
  for (int i = 0; i <= 1; ++i)
    if (const rt::Bytes word = frame::text(8401 + i); !word.empty()) Command1.at(i)->setText(rt::to_qstring(word));
}

void DesplazamientosForm::closeEvent(QCloseEvent* e) {
  // Only a close that comes from the window system is spontaneous; a close() call by the program
  // skips the handler.
  if (e->spontaneous() && close_box_handler) close_box_handler();
  SideForm::closeEvent(e);
}

// Returning true ends the event here, so a handled Enter reaches neither the field nor the form.
// Both Enter keys are reported as 13.
bool DesplazamientosForm::eventFilter(QObject* watched, QEvent* event) {
  for (const auto& [i, l] : Label1)
    if (watched == l && event->type() == QEvent::MouseButtonRelease && Label1_Click_handler) {
      rt::trapped("Label1_Click ", [&] { Label1_Click_handler(i); })();
      return true;
    }
  for (const auto& [i, x] : Text1)
    if (watched == x && event->type() == QEvent::KeyPress && Text1_KeyPress_handler) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        rt::trapped("Text1_KeyPress ", [&] { Text1_KeyPress_handler(i, 13); })();
        return true;
      }
    }
  return SideForm::eventFilter(watched, event);
}

DesplazamientosForm& Desplazamientos() { return forms::detail::form<DesplazamientosForm>("Desplazamientos"); }

}  // namespace forms
