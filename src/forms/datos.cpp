/*
 * Builds the dialog's controls at fixed pixel places, one row per field, and sizes the window
 * around the ones in use. The constructor places the fields and the step buttons; buttons 0 and 1
 * get their places in fit_to_controls, which therefore has to run again after controls are hidden
 * or shown.
 */
#include "forms/datos.h"

#include <QCloseEvent>
#include <algorithm>

#include "forms/form_registry.h"
#include "forms/forms.h"
#include "frame/command_state.h"

namespace forms {

namespace {
constexpr int kRowHeight = 28, kLabelWidth = 260, kFieldWidth = 110, kStepWidth = 30, kMargin = 8;
}  // namespace

DatosForm::DatosForm() : SideForm("Datos", "Entrada de datos") {
  for (int i = 0; i <= 9; ++i) {
    Label1[i] = new QLabel(this);
    name_control(Label1[i], "Label1", i);
    Text1[i] = new QLineEdit(QStringLiteral("0"), this);
    name_control(Text1[i], "Text1", i);
    Text1[i]->setAlignment(Qt::AlignRight);
    Label1[i]->setGeometry(kMargin, kMargin + i * kRowHeight, kLabelWidth, kRowHeight - 4);
    Text1[i]->setGeometry(kMargin + kLabelWidth, kMargin + i * kRowHeight, kFieldWidth, kRowHeight - 4);
  }
  for (int i = 0; i <= 6; ++i) {
    Command1[i] = new QPushButton(this);
    name_control(Command1[i], "Command1", i);
  }
  // The step buttons beside the first two fields.
  for (int i = 3; i <= 6; ++i) {
    // Buttons 3 and 4 go beside field 0, buttons 5 and 6 beside field 1: i = 6 gives row 1, col 1.
    const int row = i <= 4 ? 0 : 1, col = (i - 3) % 2;
    Command1[i]->setGeometry(kMargin + kLabelWidth + kFieldWidth + 4 + col * (kStepWidth + 2),
                             kMargin + row * kRowHeight, kStepWidth, kRowHeight - 4);
  }
}

void DatosForm::fit_to_controls() {
  int bottom = kMargin, right = kMargin + kLabelWidth + kFieldWidth;
  for (const auto& [i, field] : Text1) {
    // isHidden, unlike isVisible, also works before the dialog is shown. With field 0 alone,
    // bottom is 8 + 24 - 1 = 31 and the buttons start at 39.
    if (!field->isHidden()) bottom = std::max(bottom, field->geometry().bottom());
  }
  for (int i = 3; i <= 6; ++i) {
    if (!Command1[i]->isHidden()) right = std::max(right, Command1[i]->geometry().right());
  }
  const int button_width = 120;
  Command1[0]->setGeometry(kMargin, bottom + 8, button_width, kRowHeight);
  Command1[1]->setGeometry(kMargin + button_width + 8, bottom + 8, button_width, kRowHeight);
  right = std::max(right, Command1[1]->geometry().right());
  setFixedSize(right + kMargin, bottom + 8 + kRowHeight + kMargin);
}

void DatosForm::closeEvent(QCloseEvent* event) {
  // Cleared first, so that the handler already finds the panel inactive.
  frame::command_state().command_panel_active = 0;
  if (Form_QueryUnload_handler) Form_QueryUnload_handler();
  SideForm::closeEvent(event);
}

DatosForm& Datos() { return detail::form<DatosForm>("Datos"); }

}  // namespace forms
