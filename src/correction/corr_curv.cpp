#include "correction/corr_curv.h"

#include <QEvent>
#include <QGroupBox>

#include "correction/correction_menus.h"
#include "correction/state.h"
#include "forms/form_registry.h"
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

Corr_CurvForm::Corr_CurvForm() : forms::SideForm("Corr_Curv") {
  setWindowFlags(Qt::Tool);
  forms::set_form_tw(this, std::nullopt, std::nullopt, 3900, 8400);
  auto label = [](QWidget* parent, int index, const char* caption, double l, double t, double w) {
    QLabel* x = new QLabel(QString::fromUtf8(caption), parent);
    forms::name_control(x, "Label10", index);
    forms::set_form_tw(x, l, t, w, 255);
    return x;
  };
  auto box = [](std::map<int, QLineEdit*>& array, const char* name, QWidget* parent, int index,
                    const char* text, double l, double t, double w) {
    QLineEdit* x = array[index] = new QLineEdit(QString::fromUtf8(text), parent);
    forms::name_control(x, name, index);
    forms::set_form_tw(x, l, t, w, 285);
    return x;
  };
  auto button = [this](QWidget* parent, int index, const char* caption, double l, double t, double w) {
    QPushButton* x = Command4[index] = new QPushButton(QString::fromUtf8(caption), parent);
    forms::name_control(x, "Command4", index);
    forms::set_form_tw(x, l, t, w, 375);
    connect(x, &QPushButton::clicked, this, [index] {
      int16_t action = int16_t(index);
      corrcurvCommand4_Click(action);
    });
    return x;
  };
  auto check = [this](int index, const char* caption, double top, bool on) {
    QCheckBox* x = Check1[index] = new QCheckBox(QString::fromUtf8(caption), this);
    forms::name_control(x, "Check1", index);
    x->setChecked(on);
    forms::set_form_tw(x, 120, top, 2400, 255);
    // A value set from code raises the handler as a click does.
    connect(x, &QCheckBox::toggled, this, [this, index] { Check1_Click(index); });
  };

  Label10[6] = label(this, 6, "Punto inicio", 240, 240, 1215);
  box(Text15, "Text15", this, 4, "0", 1800, 240, 615);
  Label10[7] = label(this, 7, "Punto final", 240, 600, 1215);
  box(Text15, "Text15", this, 5, "0", 1800, 600, 615);

  auto* create = new QGroupBox(QStringLiteral("Crear puntos"), this);
  forms::set_form_tw(create, 120, 960, 1755, 2895);
  auto option = [this](QWidget* parent, int index, const char* caption, double top) {
    QRadioButton* x = Option2[index] = new QRadioButton(QString::fromUtf8(caption), parent);
    forms::name_control(x, "Option2", index);
    forms::set_form_tw(x, 120, top, 1560, 255);
    connect(x, &QRadioButton::clicked, this, [this, index] { Option2_Click(index); });
  };
  option(create, 5, "N\xc2\xba de puntos", 300);
  box(Text15, "Text15", create, 7, "25", 480, 600, 615);
  option(create, 0, "Por distancia", 960);
  box(Text15, "Text15", create, 0, "50", 480, 1260, 615);
  option(create, 4, "Por tolerancia", 1620);
  box(Text15, "Text15", create, 6, "0.01", 480, 1920, 615);
  Option2[4]->setChecked(true);
  button(create, 6, "Crear puntos", 120, 2400, 1455);

  auto* add = new QGroupBox(QString::fromUtf8("A\xc3\xb1" "adir puntos"), this);
  forms::set_form_tw(add, 1980, 960, 1815, 2895);
  Label10[9] = label(add, 9, "Par\xc3\xa1metro inicio", 120, 360, 1575);
  box(Text15, "Text15", add, 9, "0", 360, 600, 615);
  Label10[8] = label(add, 8, "Par\xc3\xa1metro final", 120, 1200, 1575);
  box(Text15, "Text15", add, 8, "1", 360, 1440, 615);
  button(add, 7, "A\xc3\xb1" "adir puntos", 120, 2400, 1575);

  button(this, 9, "A\xc3\xb1" "adir puntos medidos", 600, 3960, 2535);
  button(this, 10, "Generar resto", 1140, 4440, 1455);
  button(this, 8, "Borrar puntos", 300, 4920, 1575);
  button(this, 0, "Borrar todos", 1980, 4920, 1575);
  check(3, "Tangente Origen", 5400, true);
  box(Text12, "Text12", this, 2, "1", 2880, 5400, 735);
  check(2, "Tangente Final", 5760, true);
  box(Text12, "Text12", this, 3, "1", 2880, 5760, 735);
  check(1, "Magnificar", 6120, false);
  box(Text12, "Text12", this, 1, "1", 2880, 6120, 735);
  label(this, -1, " Tolerancia", 360, 6480, 1095);
  box(Text13, "Text13", this, 1, "0.1", 2880, 6480, 735);
  button(this, 2, "Calcula curva", 1140, 6840, 1455);
  button(this, 1, "Elegir curva", 300, 7320, 1575);
  button(this, 3, "Guardar puntos", 1980, 7320, 1575);
  QPushButton* store = button(this, 5, "Guarda Curva", 1140, 7800, 1455);
  store->setObjectName("Command4_5");
  store->setEnabled(false);

  for (int i : {2, 3}) connect(Text12[i], &QLineEdit::textChanged, this, [this, i] { Text12_Change(i); });
  connect(Text12[1], &QLineEdit::textChanged, this, [this] { Text12_Change(1); });
  connect(Text13[1], &QLineEdit::textChanged, this, [this] { Text13_Change(1); });
  for (int i : {7, 0, 6}) connect(Text15[i], &QLineEdit::textChanged, this, [this, i] { Text15_Change(i); });
  for (auto& [i, l] : Label10) l->installEventFilter(this);
  // The sampling reads the spacing and range boxes of the panel.
  geometry::numerics().panel_text = [](int index) {
    auto& boxes = Corr_Curv().Text15;
    const auto it = boxes.find(index);
    return it == boxes.end() ? rt::Bytes("0") : rt::from_qstring(it->second->text());
  };
}

bool Corr_CurvForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    for (auto& [i, l] : Label10) {
      if (l != watched) continue;
      int16_t index = int16_t(i);
      corrcurvLabel10_Click(index);
    }
  }
  return forms::SideForm::eventFilter(watched, event);
}

void Corr_CurvForm::Option2_Click(int index) {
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

void Corr_CurvForm::Check1_Click(int index) {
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
void Corr_CurvForm::Text12_Change(int index) {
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
void Corr_CurvForm::Text13_Change(int index) {
  rt::Trap t("Text13_Change ");
  if (index != 1) return;
  t([&] { caption_item(&forms::VorlanForm::curva_corregida, 5, frame::text(1830) + box_text(Text13.at(1))); });
}

// texts: 146-151
void Corr_CurvForm::Text15_Change(int index) {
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

Corr_CurvForm& Corr_Curv() { return forms::detail::form<Corr_CurvForm>("Corr_Curv"); }

// texts: 1581 1585 1590
void corrcurvCommand4_Click(int16_t& action) {
  rt::Trap t("corrcurvCommand4_Click ");
  State& cs = state();
  frame::CommandState& c = frame::command_state();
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
