#pragma once
// The curve-correction panel Corr_Curv: its spacing choice and values, the
// range and parameter boxes, the tangent, tension, tolerance and
// magnification controls, and its buttons. Its handlers are
// correction/corr_curv.h's, bound by app/.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <map>
#include <vector>

#include "forms/designed_captions.h"
#include "forms/side_forms.h"

namespace forms {

class Corr_CurvForm : public SideForm {
  Q_OBJECT
 public:
  Corr_CurvForm();
  // 0 delete all points, 1 choose the curve, 2 "Calcula curva", 3 save the
  // points, 4 add stored points, 5 "Guarda Curva" (disabled until a
  // corrected curve may be stored), 6 create points, 7 add points, 8 delete
  // points, 9 add measured points, 10 generate the rest, 11 mouse points.
  std::map<int, QPushButton*> Command4;
  // 1 "Magnificar" (deviation marks magnified by Text12(1)), 2 keep the end
  // tangent, 3 keep the start tangent.
  std::map<int, QCheckBox*> Check1;
  // 1 the magnification factor, 2 and 3 the start and end tension.
  std::map<int, QLineEdit*> Text12;
  // 1 the fitting tolerance.
  std::map<int, QLineEdit*> Text13;
  // 0 distance, 4 and 5 the range, 6 chord tolerance, 7 number of points,
  // 8 and 9 the parameters of points to add.
  std::map<int, QLineEdit*> Text15;
  // The spacing: 5 by number, 0 by distance, 4 by chord tolerance.
  std::map<int, QRadioButton*> Option2;
  // 6 and 7 pick the range's start and end, 0 and 10 take them on another
  // curve, 9 and 8 the parameters of the points to add; 4, 11, 5 name the
  // spacing options, 2 and 3 the tensions, 1 the factor.
  std::map<int, QLabel*> Label10;
  // The names of the check boxes (3 start tangent, 2 end tangent, 1
  // magnify) and of the tolerance (1).
  std::map<int, QLabel*> Label11, Label12;
  // 1 "Crear puntos", 2 "Añadir puntos"; opciones_frame(1) holds everything.
  std::map<int, QGroupBox*> Frame3, opciones_frame;

  // Form_Resize, and Form_QueryUnload with the unload mode (0 the user's
  // close from the title bar); bound by app/.
  std::function<void()> Form_Resize_handler;
  std::function<void(bool& cancel, int unload_mode)> Form_QueryUnload_handler;

  // Keeps every caption readable at its designed place (designed_captions.h).
  // Runs when the window shows, resizes or a caption changes.
  void fit_captions();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  DesignedCaptions captions_;
};

// The form, created on first use; one of the main window's side forms.
Corr_CurvForm& Corr_Curv();

}  // namespace forms
