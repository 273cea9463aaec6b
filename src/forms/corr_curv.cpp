/*
 * Builds the curve-correction panel at fixed places and keeps its captions readable there. The
 * constructor's small helpers create each control, file it in its array under the index that
 * handlers look it up by, and place it in twips relative to its parent. Captions are fitted again
 * whenever the window shows, resizes or is asked for a new layout while visible. Resizing and
 * closing also go to handlers, which may be left unbound.
 */
#include "forms/corr_curv.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QResizeEvent>

#include "forms/form_registry.h"
#include "forms/forms.h"

namespace forms {

Corr_CurvForm::Corr_CurvForm() : SideForm("Corr_Curv", "Corrección de Curvas") {
  // Naming the hints one by one leaves a tool window with a title and a close button, but none to
  // minimise or maximise it.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  set_form_tw(this, 60, 300, 3570, 7875);
  QGroupBox* frame = opciones_frame[1] = new QGroupBox(QStringLiteral("Opciones_correcciones"), this);
  name_control(frame, "opciones_frame", 1);
  set_form_tw(frame, 0, 0, 3495, 7815);

  auto label = [](std::map<int, QLabel*>& array, const char* name, QWidget* parent, int index, const char* caption,
                  double l, double t, double w) {
    QLabel* x = array[index] = new QLabel(QString::fromUtf8(caption), parent);
    name_control(x, name, index);
    set_form_tw(x, l, t, w, 255);
    return x;
  };
  auto box = [](std::map<int, QLineEdit*>& array, const char* name, QWidget* parent, int index, const char* text,
                double l, double t, double w) {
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
  // The three options are given the same parent, which is what makes Qt treat them as one
  // exclusive choice; one placed in another parent would no longer switch the others off.
  auto option = [this](QWidget* parent, int index, double top) {
    QRadioButton* x = Option2[index] = new QRadioButton(parent);
    name_control(x, "Option2", index);
    set_form_tw(x, 120, top, 255, 255);
  };
  // The box carries no text of its own; its name is the Label11 with the same index, placed beside
  // it.
  auto check = [this, frame](int index, double top, bool on) {
    QCheckBox* x = Check1[index] = new QCheckBox(frame);
    name_control(x, "Check1", index);
    x->setChecked(on);
    set_form_tw(x, 120, top, 135, 195);
  };
  // Both groups share a top of 1440 and a height of 2415, so they end at 3855, just above the row
  // of buttons at 3960.
  auto group = [this, frame](int index, const char* caption, double l, double w) {
    QGroupBox* x = Frame3[index] = new QGroupBox(QString::fromUtf8(caption), frame);
    name_control(x, "Frame3", index);
    set_form_tw(x, l, 1440, w, 2415);
    return x;
  };

  // Indexes do not pair up from one array to another: "Punto inicio" is Label10(6) but its value
  // is Text15(4), and the choice by number of points is Label10(4), Option2(5) and Text15(7). Look
  // up each one separately when changing a row.
  button(frame, 1, "Seleccionar Curva", 840, 240, 1575);
  label(Label10, "Label10", frame, 6, "Punto inicio", 240, 720, 1215);
  box(Text15, "Text15", frame, 4, "0", 1200, 720, 615);
  label(Label10, "Label10", frame, 0, "Inicio otra curva", 1920, 720, 1215);
  label(Label10, "Label10", frame, 7, "Punto final", 240, 1080, 1215);
  box(Text15, "Text15", frame, 5, "1", 1200, 1080, 615);
  label(Label10, "Label10", frame, 10, "Final otra curva", 1920, 1080, 1215);

  QGroupBox* create = group(1, "Crear puntos", 120, 1575);
  label(Label10, "Label10", create, 4, "Nº de puntos", 120, 240, 1095);
  option(create, 5, 480);
  box(Text15, "Text15", create, 7, "25", 480, 480, 615);
  label(Label10, "Label10", create, 11, "Por distancia", 120, 800, 1095);
  option(create, 0, 1040);
  box(Text15, "Text15", create, 0, "50", 480, 1040, 615);
  label(Label10, "Label10", create, 5, "Por tolerancia", 120, 1320, 1095);
  option(create, 4, 1560);
  box(Text15, "Text15", create, 6, "0.01", 480, 1560, 615);
  // Spacing by tolerance is the starting choice, with 0.01 in its box.
  Option2[4]->setChecked(true);
  button(create, 6, "Crear puntos", 240, 1920, 1095);

  QGroupBox* add = group(2, "Añadir puntos", 1680, 1695);
  label(Label10, "Label10", add, 9, "Parámetro inicio", 120, 240, 1215);
  box(Text15, "Text15", add, 9, "0", 360, 480, 615);
  label(Label10, "Label10", add, 8, "Parámetro final", 120, 840, 1095);
  box(Text15, "Text15", add, 8, "1", 360, 1080, 615);
  button(add, 7, "Añadir puntos", 120, 1440, 1215);
  button(add, 11, "Puntos Mouse", 120, 1920, 1335);

  button(frame, 9, "Añade pts medidos", 100, 3960, 1575);
  button(frame, 4, "Añade pts guardados", 1710, 3960, 1695);
  button(frame, 10, "Generar resto", 1080, 4440, 1215);
  button(frame, 8, "Borrar puntos", 240, 4920, 1335);
  button(frame, 0, "Borrar puntos (todos)", 1680, 4920, 1695);
  // In the rows from here to 6120 the check box and its Label11 share an index, but the value box
  // does not follow it: Check1(3) goes with the tension in Text12(2), and Check1(2) with
  // Text12(3).
  check(3, 5400, true);
  label(Label11, "Label11", frame, 3, "Tangente Origen", 360, 5400, 1215);
  label(Label10, "Label10", frame, 2, "Tensión:", 1680, 5400, 615);
  box(Text12, "Text12", frame, 2, "1", 2400, 5400, 615);
  check(2, 5760, true);
  label(Label11, "Label11", frame, 2, "Tangente Final", 360, 5760, 1215);
  label(Label10, "Label10", frame, 3, "Tensión:", 1680, 5760, 615);
  box(Text12, "Text12", frame, 3, "1", 2400, 5760, 615);
  check(1, 6120, false);
  label(Label11, "Label11", frame, 1, "Magnificar", 360, 6120, 1215);
  label(Label10, "Label10", frame, 1, "Factor:", 1680, 6120, 735);
  box(Text12, "Text12", frame, 1, "1", 2400, 6120, 615);
  label(Label12, "Label12", frame, 1, " Tolerancia", 360, 6480, 1095)->setWordWrap(true);
  box(Text13, "Text13", frame, 1, "0.1", 1680, 6480, 495);
  button(frame, 2, "Calcula curva", 1080, 6840, 1215);
  QPushButton* store = button(frame, 5, "Guarda Curva", 360, 7320, 1215);
  store->setObjectName("Command4_5");
  store->setEnabled(false);
  button(frame, 3, "Guarda puntos", 1800, 7320, 1215);

  // This comes after the last control is made, so that the form is complete when it is handed
  // over.
  captions_.take(this);
  // A caption set while the window shows asks its parent for a new layout.
  frame->installEventFilter(this);
  // A label inside an inner group asks that group, not the outer frame, for the layout, so each
  // group is watched as well.
  for (auto& [index, group] : Frame3) group->installEventFilter(this);
}

void Corr_CurvForm::fit_captions() { captions_.fit(this); }

// no trap: the captions' layout alone
bool Corr_CurvForm::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed and still goes on to the base class. While the window is hidden
  // nothing needs fitting, since showEvent does it on the next show.
  if (event->type() == QEvent::LayoutRequest && isVisible()) fit_captions();
  return SideForm::eventFilter(watched, event);
}

void Corr_CurvForm::showEvent(QShowEvent* event) {
  SideForm::showEvent(event);
  fit_captions();
}

void Corr_CurvForm::resizeEvent(QResizeEvent* event) {
  SideForm::resizeEvent(event);
  // The handler runs before the fitting, so the captions are fitted to whatever layout it leaves
  // behind.
  if (Form_Resize_handler) Form_Resize_handler();
  if (isVisible()) fit_captions();
}

void Corr_CurvForm::closeEvent(QCloseEvent* event) {
  // A close from the title bar only hides the window (unload mode 0).
  bool cancel = false;
  // A spontaneous event comes from the window system and gives mode 0; a close() called by the
  // program gives 1. Since cancel starts out false, the window closes unless a handler sets it.
  if (Form_QueryUnload_handler) Form_QueryUnload_handler(cancel, event->spontaneous() ? 0 : 1);
  if (cancel) event->ignore();
  else SideForm::closeEvent(event);
}

Corr_CurvForm& Corr_Curv() { return detail::form<Corr_CurvForm>("Corr_Curv"); }

}  // namespace forms
