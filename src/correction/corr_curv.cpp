#include "correction/corr_curv.h"

#include <QEvent>
#include <QGroupBox>

#include "commands/state.h"
#include "correction/correction_menus.h"
#include "correction/state.h"
#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/command_state.h"
#include "frame/formatting.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/numerics.h"
#include "geometry/store.h"
#include "runtime/trap.h"

namespace correction {

namespace {
// The menus exist once the main window does; the panel may be loaded first.
QAction* menu_item(std::map<int, QAction*> forms::VorlanForm::*items, int index) {
  if (!forms::vorlan_loaded()) return nullptr;
  auto& m = forms::Vorlan().*items;
  const auto it = m.find(index);
  return it == m.end() ? nullptr : it->second;
}

void caption_item(std::map<int, QAction*> forms::VorlanForm::*items, int index, const rt::Bytes& caption) {
  if (QAction* a = menu_item(items, index)) a->setText(rt::to_qstring(caption));
}

void check_item(std::map<int, QAction*> forms::VorlanForm::*items, int index, bool on) {
  if (QAction* a = menu_item(items, index)) a->setChecked(on);
}

rt::Bytes box_text(QLineEdit* box) { return rt::trim(rt::from_qstring(box->text())); }
}  // namespace

void corrcurvOption2_Click(int index) {
  auto& Option2 = Corr_Curv().Option2;
  rt::Trap t("Option2_Click ");
  MenuState& m = menu_state();
  m.points_by_count = index == 5 ? 1 : 0;
  m.point_spacing_mode = {index == 4 ? 1 : 0, index == 0 ? 1 : 0};
  if (!Option2.at(index)->isChecked()) Option2.at(index)->setChecked(true);
  // Exactly the item of the chosen spacing is checked in both point menus.
  t([&] {
    const int chosen = index == 5 ? 0 : index == 0 ? 1 : 2;
    for (int k = 0; k <= 2; ++k) {
      check_item(&forms::VorlanForm::crea_puntos, 3 + k, k == chosen);
      check_item(&forms::VorlanForm::anade_puntos, 2 + k, k == chosen);
    }
  });
}

void corrcurvCheck1_Click(int index) {
  auto& Check1 = Corr_Curv().Check1;
  rt::Trap t("Check1_Click ");
  frame::State& s = frame::state();
  const bool on = Check1.at(index)->isChecked();
  if (index == 3) s.tangent_at_start = on ? 1 : 0;
  if (index == 2) s.tangent_at_end = on ? 1 : 0;
  if (index == 1) t([&] { frame::upcalls().repaint(); });
  if (menu_state().check_set_by_menu == 1) return;
  const int item = index == 3 ? 1 : index == 2 ? 2 : 6;
  t([&] { check_item(&forms::VorlanForm::curva_corregida, item, on); });
}

// texts: 1828 1829 1832
void corrcurvText12_Change(int index) {
  auto& Text12 = Corr_Curv().Text12;
  rt::Trap t("Text12_Change ");
  frame::State& s = frame::state();
  const rt::Bytes typed = rt::from_qstring(Text12.at(index)->text());
  if (index == 1) {
    t([&] { caption_item(&forms::VorlanForm::curva_corregida, 7, frame::text(1832) + box_text(Text12.at(1))); });
    return;
  }
  double& tension = index == 2 ? s.start_tension : s.end_tension;
  tension = rt::read_number(typed);
  t([&] {
    caption_item(&forms::VorlanForm::curva_corregida, index == 2 ? 3 : 4,
                 frame::text(index == 2 ? 1828 : 1829) + frame::formato(tension, " ######0.0## "));
  });
}

// texts: 1830
void corrcurvText13_Change(int index) {
  auto& Text13 = Corr_Curv().Text13;
  rt::Trap t("Text13_Change ");
  if (index != 1) return;
  t([&] { caption_item(&forms::VorlanForm::curva_corregida, 5, frame::text(1830) + box_text(Text13.at(1))); });
}

// texts: 146-151
void corrcurvText15_Change(int index) {
  auto& Text15 = Corr_Curv().Text15;
  rt::Trap t("Text15_Change ");
  const rt::Bytes value = box_text(Text15.at(index));
  // The add menu's items 5..7 and the create menu's items 6..8 show the
  // count, the distance and the tolerance.
  const int k = index == 7 ? 0 : index == 0 ? 1 : index == 6 ? 2 : -1;
  if (k < 0) return;
  static constexpr int kAddText[] = {147, 148, 146}, kCreateText[] = {150, 151, 149};
  t([&] {
    caption_item(&forms::VorlanForm::anade_puntos, 5 + k, frame::text(kAddText[k]) + value);
    caption_item(&forms::VorlanForm::crea_puntos, 6 + k, frame::text(kCreateText[k]) + value);
  });
}

rt::Bytes corrcurv_panel_text(int index) {
  auto& boxes = Corr_Curv().Text15;
  const auto it = boxes.find(index);
  return it == boxes.end() ? rt::Bytes("0") : rt::from_qstring(it->second->text());
}

// texts: 1581 1585 1590
void corrcurvCommand4_Click(int16_t& action) {
  rt::Trap t("corrcurvCommand4_Click ");
  State& cs = state();
  commands::State& c = commands::state();
  switch (action) {
    case 0:
      cs.correction_point_count = 0;
      cs.correction_points_created = 0;
      cs.fitted_polyline_count = 0;
      t([&] { frame::upcalls().repaint(); });
      break;
    case 1:
      // The pick of a curve on the drawing goes to selec.cor.
      c.current_command = 51;
      break;
    case 5: geometry::store_text_block(); break;
    case 7:
    case 8:
    case 9:
      if (cs.correction_points_created != 1) {
        const int n = action == 7 ? 1581 : action == 8 ? 1585 : 1590;
        t([&] { platform::msgbox(frame::text(n), platform::kOkOnly, forms::main_window_caption()); });
        break;
      }
      if (action == 8) c.current_command = -134;
      if (action == 9) c.current_command = -127;
      break;
    default: break;
  }
}

// texts: 76
void corrcurvLabel10_Click(int16_t& index) {
  rt::Trap t("corrcurvLabel10_Click ");
  if (index == 6 || index == 7) {
    if (frame::state().int_settings[frame::kCurrentCurve] == 0) {
      t([&] { platform::msgbox(frame::text(76), platform::kOkOnly, forms::main_window_caption()); });
      return;
    }
    frame::command_state().current_command = index == 6 ? 38 : 44;
    return;
  }
  if (index == 9 || index == 8) geometry::numerics().point_add_mode = index == 9 ? 1 : 2;
  state().correction_points_created = 0;
}

bool compute_action_unavailable() {
  const auto& buttons = Corr_Curv().Command4;
  const auto it = buttons.find(2);
  return it != buttons.end() && it->second->font().italic();
}

}  // namespace correction
