// The side forms' and toolbars' handlers bound to their controls (see
// app/forms_wiring.h).
#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <string>
#include <utility>

#include "app/captions.h"
#include "app/forms_wiring.h"
#include "commands/execution.h"
#include "commands/toolbars.h"
#include "correction/asociar.h"
#include "correction/corr_curv.h"
#include "forms/afectados.h"
#include "forms/asociar.h"
#include "forms/corr_curv.h"
#include "forms/datos.h"
#include "forms/repasos.h"
#include "forms/desplazamientos.h"
#include "forms/form_registry.h"
#include "forms/forms.h"
#include "forms/options_form.h"
#include "forms/side_forms.h"
#include "frame/slots.h"
#include "geometry/numerics.h"
#include "machining/affected_segments.h"
#include "machining/datos.h"
#include "commands/repass_form.h"
#include "frame/texts.h"
#include "measurement/displacement.h"
#include "measurement/misco_panel.h"

namespace app {

void bind_selem(forms::SelemForm& f) {
  // Each lambda takes its own copy of the index, because it runs long after the loop variable is
  // gone. With the form as context object, Qt drops the connection when the form is destroyed.
  for (auto& [i, b] : f.dos)
    QObject::connect(b, &QPushButton::clicked, &f, rt::trapped("Selem_dos_Click ", [i = i] { commands::Selem_dos_Click(i); }));
}

void bind_stipo(forms::StipoForm& f) {
  for (auto& [i, b] : f.dos)
    QObject::connect(b, &QPushButton::clicked, &f, rt::trapped("Stipo_dos_Click ", [i = i] { commands::Stipo_dos_Click(i); }));
}

void bind_cogepun(forms::cogepunForm& f) {
  // The switch writes to the shared numerics state and not to the form, as the number 1 or 0.
  f.path_search_switched = [](bool on) { geometry::numerics().chain_pick_on_paths = on ? 1 : 0; };
}

namespace {

// A right click on "Seleccionar puntos" and a left click on a parameter
// label; the press is handled here.
class AsociarEvents : public QObject {
 public:
  // The form is the filter's parent, so Qt deletes the filter together with the form it refers to.
  explicit AsociarEvents(forms::AsociarForm& f) : QObject(&f), f_(f) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    forms::AsociarForm& f = f_;
    if (event->type() != QEvent::MouseButtonPress) return QObject::eventFilter(watched, event);
    const auto* press = static_cast<QMouseEvent*>(event);
    // Returning true swallows the press, so the button itself does not see the right click. A left
    // press falls through to the button and still leads to clicked, which bind_asociar connects.
    if (watched == f.Command4[1] && press->button() == Qt::RightButton) {
      rt::trapped("Command4_RightClick ", [] { correction::asociarCommand4_RightClick(); })();
      return true;
    }
    // The filter is given only the watched object, so the label is found by comparing pointers;
    // the entry's key is the index the handler needs.
    for (const auto& [index, l] : f.Label10) {
      if (watched == l && press->button() == Qt::LeftButton) {
        rt::trapped("Label10_Click ", [index = index] { correction::asociarLabel10_Click(index); })();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  forms::AsociarForm& f_;
};

// The array name and index of a form's control (objectName, "Index").
std::pair<std::string, int> control_of(const QObject* o) {
  std::string name = o->objectName().toStdString();
  // A control named with its index ("Command4_5") reads as its array.
  const size_t cut = name.find_last_of('_');
  // Only a suffix made of digits alone is cut: "Command4_5" is cut at position 8 to "Command4",
  // while "opciones_frame" keeps its whole name.
  if (cut != std::string::npos && cut + 1 < name.size() &&
      name.find_first_not_of("0123456789", cut + 1) == std::string::npos)
    name.resize(cut);
  // A name now shorter than objectName had a suffix, and the number is what follows the
  // underscore: for "Command4_5", substr(9) gives 5. Without a suffix the number stays -1. An
  // "Index" property, when set, wins over both.
  int number = -1;
  if (name.size() != size_t(o->objectName().size())) number = std::stoi(o->objectName().toStdString().substr(name.size() + 1));
  const QVariant index = o->property("Index");
  return {name, index.isValid() ? index.toInt() : number};
}

// Whether a mouse event on a window or frame lies over one of its controls
// (a move the control did not take reaches its parent too).
bool over_a_child(QObject* watched, QEvent* event) {
  // The cast to QMouseEvent is unchecked, so a caller must have tested the event type first, as
  // both callers do with MouseMove. A watched object that is no widget gives false.
  const auto* w = qobject_cast<QWidget*>(watched);
  return w && w->childAt(static_cast<QMouseEvent*>(event)->position().toPoint()) != nullptr;
}

// The correction window's events beyond clicks and changes: a release on a
// label, the mouse over a control or a frame, Enter in a box and leaving a
// Text15 box.
class Corr_CurvEvents : public QObject {
 public:
  explicit Corr_CurvEvents(forms::Corr_CurvForm& f) : QObject(&f) {}

 protected:
  // This filter only listens: every case ends in the base call, which returns false, so the
  // control still gets the event. One filter serves all the watched controls, hence the control is
  // worked out from its name at each event.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto [array, index] = control_of(watched);
    switch (event->type()) {
      case QEvent::MouseButtonRelease:
        // Any mouse button counts, as button() is not tested here, unlike the left press that
        // AsociarEvents asks for.
        if (array == "Label10") {
          int16_t i = int16_t(index);
          rt::trapped("Label10_Click ", [&i] { correction::corrcurvLabel10_Click(i); })();
        }
        break;
      case QEvent::MouseMove:
        // A move a control passed on to its frame is the control's.
        if (!over_a_child(watched, event))
          rt::trapped("MouseMove ", [&] { correction::corrcurv_MouseMove(array, index); })();
        break;
      case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Return is the main key and Key_Enter the keypad's; both are reported as 13, the
        // carriage return code. The array is not tested, so the handler is called for whichever
        // watched control has the focus and gets the name and index to tell them apart.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
          rt::trapped("Text_KeyDown ", [&] { correction::corrcurvText_KeyDown(array, index, 13); })();
        break;
      }
      case QEvent::FocusOut:
        // Qt also sends FocusOut when the whole window loses activation, so the handler can run
        // without the user having moved to another box.
        if (array == "Text15") rt::trapped("Text15_LostFocus ", [&] { correction::corrcurvText15_LostFocus(index); })();
        break;
      default: break;
    }
    return QObject::eventFilter(watched, event);
  }
};

// The association panel's hover texts; moving over the window clears them.
class AsociarHover : public QObject {
 public:
  // The parent must be the window itself, because eventFilter compares watched with parent() to
  // recognise the window's own deactivation.
  explicit AsociarHover(QObject* parent) : QObject(parent) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The type test has to stay first, since over_a_child treats the event as a mouse event.
    if (event->type() == QEvent::MouseMove && !over_a_child(watched, event)) {
      const auto [array, index] = control_of(watched);
      rt::trapped("MouseMove ", [&] { correction::asociar_MouseMove(array, index); })();
    }
    // A window left for another one may get no further move, so a move over "Form" is reported in
    // its place and the last hover text does not stay behind.
    if (event->type() == QEvent::WindowDeactivate && watched == parent())
      rt::trapped("Form_MouseMove ", [] { correction::asociar_MouseMove("Form", 0); })();
    return QObject::eventFilter(watched, event);
  }
};

// A press on a mode button of the displacement dialog goes to its handler,
// which decides whether the button gets selected; release and double click
// do nothing.
class DesplazamientosEvents : public QObject {
 public:
  explicit DesplazamientosEvents(forms::DesplazamientosForm& f) : QObject(&f), f_(f) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Qt property names are case-sensitive: this one is "index", while control_of reads "Index".
    // An object without it is left to its normal handling.
    const QVariant index = watched->property("index");
    if (index.isValid() && event->type() == QEvent::MouseButtonPress) {
      rt::trapped("Option1_MouseDown ", [&] { f_.Option1_MouseDown(index.toInt()); })();
      return true;  // the handler decides whether the button gets selected
    }
    // The second press of a double click arrives as MouseButtonDblClick, so a fast double click
    // runs the handler once. If these events went through, the button could take the double click
    // as a press and select itself on the release.
    if (index.isValid() && (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick))
      return true;
    return QObject::eventFilter(watched, event);
  }

 private:
  forms::DesplazamientosForm& f_;
};

}  // namespace

void bind_desplazamientos(forms::DesplazamientosForm& f) {
  f.Option1_MouseDown_handler = measurement::desplazamientosOption1_MouseDown;
  f.Label1_Click_handler = measurement::desplazamientosLabel1_Click;
  f.Text1_Change_handler = measurement::desplazamientosText1_Change;
  f.Text1_KeyPress_handler = measurement::desplazamientosText1_KeyPress;
  f.Command1_Click_handler = measurement::desplazamientos_command_Click;
  f.close_box_handler = measurement::desplazamientos_close_box;
  // The mode buttons are bound by an event filter and not by clicked, because a click signal would
  // come only after the button had changed its own state.
  auto* events = new DesplazamientosEvents(f);
  for (auto& [i, b] : f.Option1) b->installEventFilter(events);
}

void bind_misco(forms::miscoForm& m) {
  using namespace measurement;
  m.Form_Resize_handler = misco_Form_Resize;
  m.Form_QueryUnload_handler = misco_Form_QueryUnload;
  m.Command1_Click_handler = miscoCommand1_Click;
  m.Text1_Change_handler = miscoText1_Change;
  m.Text1_KeyPress_handler = miscoText1_KeyPress;
  m.Text1_LostFocus_handler = miscoText1_LostFocus;
  // The grid must exist before this binder runs, as the pointer is dereferenced without a test.
  forms::FlexGrid& g = *m.flex1;
  g.on_mouse_down = Flex1_MouseDown;
  g.on_mouse_up = flex1_MouseUp;
  g.on_mouse_move = Flex1_MouseMove;
  g.on_click = flex1_Click;
  g.on_dbl_click = flex1_DblClick;
  g.on_drag_over = flex1_DragOver;
  g.on_drop = Flex1_DragDrop;
  // Qt delivers drag and drop events only to a widget that accepts drops, and a plain widget does
  // not by default; the two drag handlers above depend on it.
  g.setAcceptDrops(true);
}

void bind_datos(forms::DatosForm& f) {
  f.Command1_Click_handler = machining::datosCommand1_Click;
  f.Text1_Change_handler = machining::datosText1_Change;
  f.Form_QueryUnload_handler = machining::datosForm_QueryUnload;
  // textChanged also fires when code changes the text, not just on typing, so a handler that
  // writes a different text into one of these boxes is entered again from within itself.
  for (auto& [i, x] : f.Text1)
    QObject::connect(x, &QLineEdit::textChanged, &f, rt::trapped("Text1_Change ", [&f, i = i] { f.Text1_Change(i); }));
  for (auto& [i, x] : f.Command1)
    QObject::connect(x, &QPushButton::clicked, &f, rt::trapped("Command1_Click ", [&f, i = i] { f.Command1_Click(i); }));
}

void bind_corr_curv(forms::Corr_CurvForm& f) {
  using namespace correction;
  for (auto& [index, x] : f.Command4)
    QObject::connect(x, &QPushButton::clicked, &f, rt::trapped("corrcurvCommand4_WindowClick ", [index = index] { corrcurvCommand4_WindowClick(index); }));
  // A value set from code raises the handler as a click does.
  for (auto& [index, x] : f.Check1)
    QObject::connect(x, &QCheckBox::toggled, &f, rt::trapped("corrcurvCheck1_Click ", [index = index] { corrcurvCheck1_Click(index); }));
  // Unlike toggled above, clicked does not fire when code sets the button, so only the user's
  // choice raises this handler.
  for (auto& [index, x] : f.Option2)
    QObject::connect(x, &QRadioButton::clicked, &f, rt::trapped("corrcurvOption2_Click ", [index = index] { corrcurvOption2_Click(index); }));
  // Only boxes 1, 2 and 3 of Text12 and box 1 of Text13 report changes, though every box of both
  // arrays is watched below for the mouse and Enter.
  for (int i : {2, 3}) QObject::connect(f.Text12[i], &QLineEdit::textChanged, &f, rt::trapped("corrcurvText12_Change ", [i] { corrcurvText12_Change(i); }));
  QObject::connect(f.Text12[1], &QLineEdit::textChanged, &f, rt::trapped("corrcurvText12_Change ", [] { corrcurvText12_Change(1); }));
  QObject::connect(f.Text13[1], &QLineEdit::textChanged, &f, rt::trapped("corrcurvText13_Change ", [] { corrcurvText13_Change(1); }));
  for (auto& [i, x] : f.Text15)
    QObject::connect(x, &QLineEdit::textChanged, &f, rt::trapped("corrcurvText15_Change ", [i = i] { corrcurvText15_Change(i); }));
  auto* events = new Corr_CurvEvents(f);
  auto watch = [events](QWidget* w) {
    // Without tracking, Qt sends move events only while a mouse button is held down, and the hover
    // handling would stay silent.
    w->setMouseTracking(true);
    w->installEventFilter(events);
  };
  for (auto& [i, x] : f.Label10) watch(x);
  for (auto& [i, x] : f.Label11) watch(x);
  for (auto& [i, x] : f.Label12) watch(x);
  for (auto& [i, x] : f.Command4) watch(x);
  for (auto& [i, x] : f.Check1) watch(x);
  for (auto& [i, x] : f.Option2) watch(x);
  for (auto& [i, x] : f.Text12) watch(x);
  for (auto& [i, x] : f.Text13) watch(x);
  for (auto& [i, x] : f.Text15) watch(x);
  // The frames are watched so that a move over their bare background is reported as well. The
  // window itself is not watched here, unlike in bind_asociar.
  for (auto& [i, x] : f.Frame3) watch(x);
  for (auto& [i, x] : f.opciones_frame) watch(x);
  f.Form_Resize_handler = corrcurvForm_Resize;
  f.Form_QueryUnload_handler = corrcurvForm_QueryUnload;
  // The sampling reads the spacing and range boxes of the panel.
  geometry::numerics().panel_text = corrcurv_panel_text;
  // Has to come last: the connections, the event filter and panel_text are then in place, and a
  // value the load puts into a connected box raises its change handler.
  corrcurvForm_Load();
}

void bind_asociar(forms::AsociarForm& f) {
  for (auto& [index, b] : f.Command4)
    QObject::connect(b, &QPushButton::clicked, &f, rt::trapped("asociarCommand4_Click ", [index = index] { correction::asociarCommand4_Click(index); }));
  // All the Text12 boxes are watched for hover further down, but only box 3 has a change handler.
  QObject::connect(f.Text12[3], &QLineEdit::textChanged, &f, rt::trapped("asociarText12_Change ", [] { correction::asociarText12_Change(3); }));
  for (auto& [index, e] : f.Text15)
    QObject::connect(e, &QLineEdit::textChanged, &f, rt::trapped("asociarText15_Change ", [index = index] { correction::asociarText15_Change(index); }));
  design_words_in_language(f);
  auto* events = new AsociarEvents(f);
  for (auto& [index, l] : f.Label10) l->installEventFilter(events);
  f.Command4[1]->installEventFilter(events);
  // Command4[1] and the Label10 labels carry both filters. Qt runs the one installed last first,
  // so hover sees each event before AsociarEvents; it returns false and thus lets the press
  // through to it.
  auto* hover = new AsociarHover(&f);
  auto watch = [hover](QWidget* w) {
    w->setMouseTracking(true);
    w->installEventFilter(hover);
  };
  // The window needs the hover filter too: otherwise neither its deactivation nor a move over its
  // bare background would be noticed.
  watch(&f);
  for (auto& [i, x] : f.Command4) watch(x);
  for (auto& [i, x] : f.Label10) watch(x);
  for (auto& [i, x] : f.Text12) watch(x);
  for (auto& [i, x] : f.Text15) watch(x);
  f.Form_QueryUnload_handler = correction::asociarForm_QueryUnload;
}

void bind_options(forms::frmOptionsForm& d) {
  // texts: 291-292 295-296
  QObject::connect(d.cmdOK, &QPushButton::clicked, &d, rt::trapped("cmdOK_Click ", [&d] {
    frame::show_message(frame::text(295, 296));
    // Closes the dialog as accepted after the message call returns; Apply shows its own message
    // and leaves the dialog open.
    d.accept();
  }));
  QObject::connect(d.cmdApply, &QPushButton::clicked, &d, rt::trapped("cmdApply_Click ", [] { frame::show_message(frame::text(291, 292)); }));
}

// Registers one binder for each form name. A binder receives a plain QWidget and casts it without
// a check, so the name must belong to exactly the form type in its cast; a mismatched pair is
// undefined behaviour. A new side form needs its entry here before its handlers can be bound this
// way.
void wire_forms() {
  using forms::detail::set_binder;
  set_binder("Vorlan", [](QWidget& w) { bind_main_window(static_cast<forms::VorlanForm&>(w)); });
  set_binder("Selem", [](QWidget& w) { bind_selem(static_cast<forms::SelemForm&>(w)); });
  set_binder("Stipo", [](QWidget& w) { bind_stipo(static_cast<forms::StipoForm&>(w)); });
  set_binder("Corr_Curv", [](QWidget& w) { bind_corr_curv(static_cast<forms::Corr_CurvForm&>(w)); });
  set_binder("Desplazamientos",
             [](QWidget& w) { bind_desplazamientos(static_cast<forms::DesplazamientosForm&>(w)); });
  set_binder("misco", [](QWidget& w) { bind_misco(static_cast<forms::miscoForm&>(w)); });
  set_binder("Datos", [](QWidget& w) { bind_datos(static_cast<forms::DatosForm&>(w)); });
  set_binder("Repasos", [](QWidget& w) {
    static_cast<forms::RepasosForm&>(w).Command1_Click_handler = commands::repasosCommand1_Click;
  });
  set_binder("afectados", [](QWidget& w) {
    auto& f = static_cast<forms::AfectadosForm&>(w);
    f.Command1_Click_handler = machining::afectados_Command1_Click;
    // The second button and the window's close box share one handler, so both ways of leaving the
    // form do the same.
    f.Command2_Click_handler = f.close_box_handler = machining::afectados_Command2_Click;
  });
  set_binder("Asociar", [](QWidget& w) { bind_asociar(static_cast<forms::AsociarForm&>(w)); });
  set_binder("frmOptions", [](QWidget& w) { bind_options(static_cast<forms::frmOptionsForm&>(w)); });
  set_binder("cogepun", [](QWidget& w) { bind_cogepun(static_cast<forms::cogepunForm&>(w)); });
  correction::install_option_panel_calls();
}

}  // namespace app
