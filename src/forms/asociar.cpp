/*
 * Lays out the form on which an origin and a destination curve are paired, and keeps its captions
 * fitted as it is shown, resized or relabelled. The constructor places the controls through three
 * small helpers and connects no button itself. Closing first asks a handler, which may refuse.
 */
#include "forms/asociar.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QShowEvent>

#include "forms/form_registry.h"
#include "forms/forms.h"

namespace forms {

AsociarForm::AsociarForm() : SideForm("Asociar", "Asociar Curvas") {
  // CustomizeWindowHint drops the default title bar buttons, so just the title and the close box
  // named here are requested.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  set_form_tw(this, 60, 300, 5175, 2640);
  auto button = [&](int index, const char* caption, double l, double t, double w, double h) {
    auto* b = Command4[index] = new QPushButton(QString::fromUtf8(caption), this);
    name_control(b, "Command4", index);
    set_form_tw(b, l, t, w, h);
  };
  // The target map is a parameter because Text12 and Text15 are both filled through this helper.
  auto box = [&](std::map<int, QLineEdit*>& array, const char* name, int index, const char* text, double l, double t,
                 double w) {
    auto* e = array[index] = new QLineEdit(QString::fromUtf8(text), this);
    name_control(e, name, index);
    set_form_tw(e, l, t, w, 285);
  };
  auto label = [&](int index, const char* caption, double t, double w) {
    auto* l = Label10[index] = new QLabel(QString::fromUtf8(caption), this);
    name_control(l, "Label10", index);
    set_form_tw(l, 3240, t, w, 255);
  };
  button(8, "Curva origen", 120, 360, 1575, 255);
  box(Text12, "Text12", 2, "", 1800, 360, 1335);
  // Each label shares its index with the Text15 box beside it: 9 and 8 are the origin curve's
  // start and end parameters, 0 and 1 the destination's.
  label(9, "Parámetro inicio", 120, 1215);
  box(Text15, "Text15", 9, "0", 4440, 120, 615);
  label(8, "Parámetro final", 360, 1095);
  box(Text15, "Text15", 8, "1", 4440, 360, 615);
  button(0, "Curva destino", 120, 720, 1575, 255);
  box(Text12, "Text12", 0, "", 1800, 720, 1335);
  label(0, "Parámetro inicio", 720, 1215);
  box(Text15, "Text15", 0, "0", 4440, 600, 615);
  label(1, "Parámetro final", 960, 1095);
  box(Text15, "Text15", 1, "1", 4440, 840, 615);
  button(1, "Seleccionar puntos", 120, 1440, 1575, 255);
  box(Text12, "Text12", 1, "0", 1800, 1440, 1335);
  Text12[1]->setEnabled(false);
  button(6, "Desplazamiento", 3360, 1320, 1575, 255);
  box(Text12, "Text12", 3, "0", 3360, 1680, 1575);
  button(4, "NO Invertir", 600, 1920, 1575, 255);
  button(2, "Asociar puntos", 2880, 2160, 1335, 375);
  button(5, "Visualizar relación", 360, 2280, 2055, 255);
  // The curves are shown only; typing in their boxes changes nothing.
  for (int i : {2, 0, 1}) Text12[i]->setReadOnly(true);
  // Comes after the last control is created, as the form itself is all that is passed.
  captions_.take(this);
}

void AsociarForm::fit_captions() { captions_.fit(this); }

bool AsociarForm::event(QEvent* event) {
  // A caption set while the window shows asks for a new layout.
  if (event->type() == QEvent::LayoutRequest && isVisible()) fit_captions();
  return SideForm::event(event);
}

void AsociarForm::showEvent(QShowEvent* event) {
  SideForm::showEvent(event);
  fit_captions();
}

void AsociarForm::resizeEvent(QResizeEvent* event) {
  SideForm::resizeEvent(event);
  // A resize while hidden is skipped, since showEvent fits the captions anyway.
  if (isVisible()) fit_captions();
}

void AsociarForm::closeEvent(QCloseEvent* event) {
  bool cancel = false;
  // The second argument tells who closes: 0 when the window system sent the event, as from the
  // close box, 1 when the program called close(). With no handler bound, cancel stays false and
  // the close goes on.
  if (Form_QueryUnload_handler) Form_QueryUnload_handler(cancel, event->spontaneous() ? 0 : 1);
  if (cancel) event->ignore();
  else SideForm::closeEvent(event);
}

AsociarForm& Asociar() { return detail::form<AsociarForm>("Asociar"); }

}  // namespace forms
