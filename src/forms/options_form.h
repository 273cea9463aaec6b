#pragma once
// The stock options dialog frmOptions: four sample pages and the OK, Cancel
// and Apply buttons. Its buttons change nothing; what they say is bound by
// app/ when the dialog is made (the registry's binder "frmOptions").

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace forms {

class frmOptionsForm : public QDialog {
  Q_OBJECT
 public:
  frmOptionsForm();
  QDialogButtonBox* buttons = nullptr;
  QPushButton *cmdOK = nullptr, *cmdApply = nullptr;
};

}  // namespace forms
