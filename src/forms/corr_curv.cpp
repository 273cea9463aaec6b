#include "forms/corr_curv.h"

#include <QGroupBox>

#include "forms/form_registry.h"
#include "forms/forms.h"

namespace forms {

Corr_CurvForm::Corr_CurvForm() : SideForm("Corr_Curv") {
  setWindowFlags(Qt::Tool);
  set_form_tw(this, std::nullopt, std::nullopt, 3900, 8400);
  auto label = [](QWidget* parent, int index, const char* caption, double l, double t, double w) {
    QLabel* x = new QLabel(QString::fromUtf8(caption), parent);
    name_control(x, "Label10", index);
    set_form_tw(x, l, t, w, 255);
    return x;
  };
  auto box = [](std::map<int, QLineEdit*>& array, const char* name, QWidget* parent, int index,
                    const char* text, double l, double t, double w) {
    QLineEdit* x = array[index] = new QLineEdit(QString::fromUtf8(text), parent);
    name_control(x, name, index);
    set_form_tw(x, l, t, w, 285);
    return x;
  };
  auto button = [this](QWidget* parent, int index, const char* caption, double l, double t, double w) {
    QPushButton* x = Command4[index] = new QPushButton(QString::fromUtf8(caption), parent);
    name_control(x, "Command4", index);
    set_form_tw(x, l, t, w, 375);
    return x;
  };
  auto check = [this](int index, const char* caption, double top, bool on) {
    QCheckBox* x = Check1[index] = new QCheckBox(QString::fromUtf8(caption), this);
    name_control(x, "Check1", index);
    x->setChecked(on);
    set_form_tw(x, 120, top, 2400, 255);
  };

  Label10[6] = label(this, 6, "Punto inicio", 240, 240, 1215);
  box(Text15, "Text15", this, 4, "0", 1800, 240, 615);
  Label10[7] = label(this, 7, "Punto final", 240, 600, 1215);
  box(Text15, "Text15", this, 5, "1", 1800, 600, 615);

  auto* create = new QGroupBox(QStringLiteral("Crear puntos"), this);
  set_form_tw(create, 120, 960, 1755, 2895);
  auto option = [this](QWidget* parent, int index, const char* caption, double top) {
    QRadioButton* x = Option2[index] = new QRadioButton(QString::fromUtf8(caption), parent);
    name_control(x, "Option2", index);
    set_form_tw(x, 120, top, 1560, 255);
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
  set_form_tw(add, 1980, 960, 1815, 2895);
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
}

Corr_CurvForm& Corr_Curv() { return detail::form<Corr_CurvForm>("Corr_Curv"); }

}  // namespace forms
