#pragma once
// The curve-correction panel Corr_Curv: what the curve model needs of it so
// far, the "Guarda Curva" button Command4(5), the magnification of the
// deviation marks (Check1(1), Text12(1)) and the panel's action procedure,
// whose action 5 is the store step of the geometry store.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <cstdint>
#include <map>

#include "forms/side_forms.h"

namespace correction {

class Corr_CurvForm : public forms::SideForm {
  Q_OBJECT
 public:
  Corr_CurvForm();
  // Index 5: "Guarda Curva", disabled until a corrected curve may be stored.
  std::map<int, QPushButton*> Command4;
  // Index 1: "Magnificar", the deviation marks drawn magnified by Text12(1).
  std::map<int, QCheckBox*> Check1;
  // Index 1: the magnification factor, "1" at first.
  std::map<int, QLineEdit*> Text12;
  // Indices 4 and 5: the curve parameters of the range's start and end
  // ("Punto inicio", "Punto final"), which picks on the curve fill in.
  std::map<int, QLineEdit*> Text15;
};

// The form, created on first use; one of the main window's side forms.
Corr_CurvForm& Corr_Curv();

// The panel's action procedure. Action 5 stores the curve text block of
// coeficie_pri.dat (geometry::store_text_block).
void corrcurvCommand4_Click(int16_t& action);
// Chooses the point-mode label Label10(index) (9 start parameter, 8 end
// parameter); the correction points made so far no longer count.
void corrcurvLabel10_Click(int16_t& index);
// Whether "Calcula curva" is shown as not available (in italics).
bool compute_action_unavailable();

}  // namespace correction
