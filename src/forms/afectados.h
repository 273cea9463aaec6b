#pragma once
// The small form afectados: the interference check of the path generation
// asks with it whether the contour segments near a path segment are to be
// shown. Its buttons' handlers are machining/affected_segments.h's, bound
// by app/.

#include <QPushButton>
#include <functional>

#include "forms/side_forms.h"

namespace forms {

class AfectadosForm : public SideForm {
  Q_OBJECT
 public:
  AfectadosForm();
  QPushButton* Command1 = nullptr;  // "Ver Afectados"
  QPushButton* Command2 = nullptr;  // "No ver afectados"
  std::function<void()> Command1_Click_handler, Command2_Click_handler;
  // The window's own close box.
  std::function<void()> close_box_handler;

 protected:
  void closeEvent(QCloseEvent* e) override;
};

// The form, loaded hidden on first use.
AfectadosForm& afectados();

}  // namespace forms
