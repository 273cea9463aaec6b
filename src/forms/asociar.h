#pragma once
// The association panel Asociar: the buttons that arm the picks of the
// origin and destination curves and of the stored points to carry over, the
// boxes that show what was chosen, and the labels that arm the picks of the
// curves' parameter stretches. The picks are confirmed on the command panel;
// the handlers are correction/asociar.h's, bound by app/.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <map>

#include "forms/designed_captions.h"
#include "forms/side_forms.h"

namespace forms {

class AsociarForm : public SideForm {
  Q_OBJECT
 public:
  AsociarForm();
  // 8 "Curva origen", 0 "Curva destino", 1 "Seleccionar puntos" (a right
  // click starts the count of points again).
  std::map<int, QPushButton*> Command4;
  // 4 the direction toggle (its caption is the state), 2 "Asociar puntos",
  // 5 "Visualizar relación", 6 the offset's title.
  // 2 the origin curve, 0 the destination curve, 1 the number of points
  // taken; shown only. 3 the offset.
  std::map<int, QLineEdit*> Text12;
  // 9 and 8 the origin curve's start and end parameter, 0 and 1 the
  // destination curve's.
  std::map<int, QLineEdit*> Text15;
  // 9 and 8 the start and end parameter of the origin curve, 0 and 1 those
  // of the destination curve.
  std::map<int, QLabel*> Label10;

  // Form_QueryUnload with the unload mode (0 the user's close from the
  // title bar); bound by app/.
  std::function<void(bool& cancel, int unload_mode)> Form_QueryUnload_handler;

  // Keeps every caption readable at its designed place (designed_captions.h).
  void fit_captions();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  DesignedCaptions captions_;
};

// The form, created on first use; one of the main window's side forms.
AsociarForm& Asociar();

}  // namespace forms
