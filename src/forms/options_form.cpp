/*
 * Builds the dialog from numbered text resources, stacking the tabs above the button box; only the
 * reject role is wired here, closing the dialog.
 */
#include "forms/options_form.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "forms/form_texts.h"
#include "runtime/text.h"

namespace forms {

namespace {
// A number without a text gives empty bytes, so the caption is blank instead of the constructor
// failing.
rt::Bytes builtin(int n) { return resource_text(n).value_or(rt::Bytes()); }
}  // namespace

frmOptionsForm::frmOptionsForm() {
  setObjectName("frmOptions");
  setWindowTitle(rt::to_qstring(builtin(1057)));
  auto* lay = new QVBoxLayout(this);
  auto* tabs = new QTabWidget(this);
  // Texts 1058 to 1061 title the four empty pages in order.
  for (int i = 0; i < 4; ++i) tabs->addTab(new QWidget(tabs), rt::to_qstring(builtin(1058 + i)));
  lay->addWidget(tabs);
  buttons = new QDialogButtonBox(this);
  cmdOK = buttons->addButton(rt::to_qstring(builtin(1064)), QDialogButtonBox::AcceptRole);
  buttons->addButton(rt::to_qstring(builtin(1063)), QDialogButtonBox::RejectRole);
  cmdApply = buttons->addButton(rt::to_qstring(builtin(1062)), QDialogButtonBox::ApplyRole);
  lay->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

}  // namespace forms
