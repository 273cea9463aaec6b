/*
 * Builds the controls of the two panels and turns clicks, keys and mouse gestures on them into
 * changes of the shared frame state or calls to the program's hooks. One PanelEvents filter takes
 * the raw mouse and key events, while Qt signals bring the check boxes, options and buttons to the
 * opciones_ handlers. A press, the move that applies a resize and the release share one static
 * Drag record, so each step depends on what the press stored. The hooks are tested before each
 * call, so an unbound one is simply passed over.
 */
#include "forms/option_panels.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/formatting.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/typed_fields.h"
#include "platform/dialogs.h"
#include "runtime/trap.h"
#include "frame/slots.h"

namespace forms {

namespace {

// The gesture's values, kept from one press to the next.
struct Drag {
  // A press sets 0 or 1 and the first move turns 1 into 2. The release leaves it alone, so an
  // armed resize outlives the release and waits for a move with no button held.
  int resize_state = 0;
  double grab_x = 0, grab_y = 0;      // twips inside the pressed panel
  double anchor_x = 0, anchor_y = 0;  // the press point in window units
  int pressed = -2;                   // the pressed panel, -1 the scale frame, -2 none
};
// One record for the whole program, built at first use: both event filters and the opciones_frame
// handlers must see the same gesture.
Drag& drag() {
  static Drag d;
  return d;
}

// Window units a twip makes, across and down.
double unit_x(const VorlanForm& v) { return v.ScaleWidth() / (v.client_size().width() * kTwipsPerPixel); }
// Mouse positions come in twips but boxes are placed in the window's own scale. A ScaleHeight
// equal to the client height in twips gives 1, half of it 0.5. Computed at each call because the
// client area can change; its height must be above 0.
double unit_y(const VorlanForm& v) { return v.ScaleHeight() / (v.client_size().height() * kTwipsPerPixel); }


// A box's number, or nothing after the message naming the field by its label.
std::optional<double> box_value(const QLineEdit* box, const QLabel* label) {
  return frame::field_value(rt::from_qstring(box->text()), frame::field_name(rt::from_qstring(label->text())));
}

// Shared by the check box Check1(0) and by clicks on Label10(0) and Label11(0): each of them takes
// the factor afresh from Text12(0).
void reapply_magnification() {
  rt::Trap t("Check1_Click ");
  VorlanForm& v = Vorlan();
  const auto factor = box_value(v.Text12.at(0), v.Label10.at(0));
  // A refused text ends here, before the state is written: the old factor stays and no repaint is
  // asked for.
  if (!factor) return;
  frame::state().magnify_factor = *factor;
  t([&] { frame::request_repaint(); });
}

void reapply_band() {
  rt::Trap t("Check2_Click ");
  VorlanForm& v = Vorlan();
  frame::State& s = frame::state();
  // Both ends or neither: a refused end keeps the band in force.
  const auto low = box_value(v.Text13.at(0), v.Label12.at(0));
  // The high end is read only once the low one is accepted, so two bad ends give one message.
  // `low` is tested for presence, not for its value: an accepted end of 0 counts.
  const auto high = low ? box_value(v.Text14.at(0), v.Label12.at(0)) : std::nullopt;
  if (!high) return;
  s.tolerance_band_low = *low;
  s.tolerance_band_high = *high;
  t([&] { frame::request_repaint(); });
}

// Looks the object up by its address and gives its key in the map. Here -1 means no panel at all,
// whereas in Drag::pressed it stands for the scale frame.
int panel_index(const VorlanForm& v, const QObject* o) {
  for (auto& [i, p] : v.opciones_frame)
    if (p == o) return i;
  return -1;
}

// The panel (or the scale frame, -1) under a point of the screen; -2 none.
int target_at(const QPoint& global) {
  // The widget under the pointer is often a label or box inside a panel, so the search climbs from
  // it through its parents.
  for (QWidget* w = QApplication::widgetAt(global); w; w = w->parentWidget()) {
    // The scale frame is passed over in favour of its parent: a drop on it counts as a drop on the
    // sections panel, and -1 is not returned.
    if (Vorlan().Frame3.count(0) && w == Vorlan().Frame3.at(0)) continue;
    const int i = panel_index(Vorlan(), w);
    if (i >= 0) return i;
  }
  return -2;
}

// Routes the panels' mouse events and the labels' clicks.
class PanelEvents : public QObject {
 public:
  explicit PanelEvents(VorlanForm& v) : QObject(&v), v_(v) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    VorlanForm& v = v_;
    const auto type = event->type();
    // The panels get this filter before Text15(3) is created, and events such as an added child
    // already pass through it. Without count(), at() would throw on the absent key.
    if (v.Text15.count(3) && watched == v.Text15.at(3)) {
      if (type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both Enter keys become 13 and any other key 0, which the handler ignores. The call is
        // made at once, so capturing `key` by reference holds.
        rt::trapped("Text15_KeyDown ", [&] { opciones_Text15_KeyDown(3, key == Qt::Key_Return || key == Qt::Key_Enter ? 13 : 0); })();
      }
      if (type == QEvent::FocusOut) rt::trapped("Text15_LostFocus ", [] { opciones_Text15_LostFocus(3); })();
      return false;
    }
    if (type == QEvent::MouseButtonRelease && watched->property("ClickLabel").isValid()) {
      rt::trapped("Label_Click ", [&] {
        // The temporary byte array lives until the call returns, so the handler may read the name
        // but must not keep the pointer.
        opciones_Label_Click(watched->property("ClickLabel").toByteArray().constData(), watched->property("Index").toInt());
      })();
      // A plain QLabel ignores mouse events and Qt hands them on to its parent. Letting the
      // release through allows the panel to end the drag that the press on the label began there.
      return false;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
      return false;
    const bool scale_frame = v.Frame3.count(0) && watched == v.Frame3.at(0);
    const int i = panel_index(v, watched);
    if (i < 0 && !scale_frame) return false;
    auto* me = static_cast<QMouseEvent*>(event);
    const double x = me->position().x() * kTwipsPerPixel, y = me->position().y() * kTwipsPerPixel;
    if (type == QEvent::MouseButtonPress) {
      if (scale_frame) {
        drag().pressed = -1;
        drag().grab_x = x, drag().grab_y = y;
      } else {
        opciones_frame_MouseDown(i, x, y);
      }
      // The press stops here. Passed on from the scale frame, it would reach the panel around it
      // and replace the -1 in `pressed` with the panel's index.
      return true;
    }
    if (type == QEvent::MouseMove) {
      // While a button is held the panel is being dragged: no move arrives.
      if (me->buttons() == Qt::NoButton && i >= 0) opciones_frame_MouseMove(i, x, y);
      return false;
    }
    if (type == QEvent::MouseButtonRelease && drag().pressed != -2) {
      // Taken and cleared before any work, so one press is ended by one release; a later release
      // without a press finds -2 and passes through.
      const int dragged = drag().pressed;
      drag().pressed = -2;
      const QPoint global = me->globalPosition().toPoint();
      const int over = target_at(global);
      QWidget* source = dragged >= 0 ? v.opciones_frame.at(dragged) : v.Frame3.at(0);
      if (over >= 0) {
        const QPointF local = v.opciones_frame.at(over)->mapFromGlobal(QPointF(global));
        opciones_frame_DragDrop(over, dragged, local.x() * kTwipsPerPixel, local.y() * kTwipsPerPixel);
      } else if (v.picture_widget() && v.picture_widget()->rect().contains(v.picture_widget()->mapFromGlobal(global)) &&
                 drag().resize_state != 2) {
        // Dropped on the drawing area: moved by the pointer's displacement.
        const QPointF local = source->mapFromGlobal(QPointF(global));
        // A dragged panel stays put until the release, so the pointer's place inside it less the
        // grab point is the displacement. At unit 1, a panel at left 600 grabbed at 300 and
        // released at 900 goes to 600 + 900 - 300 = 1200.
        const VorlanForm::Box b = v.box(source);
        v.place(source, b.left + (local.x() * kTwipsPerPixel - drag().grab_x) * unit_x(v),
                b.top + (local.y() * kTwipsPerPixel - drag().grab_y) * unit_y(v));
      }
      // A release over neither a panel nor the drawing area also ends here: the drag is over and
      // nothing has moved.
      return true;
    }
    return false;
  }

 private:
  VorlanForm& v_;
};

// The drawing area applies an armed resize at the first mouse move.
class SurfaceMoves : public QObject {
 public:
  explicit SurfaceMoves(VorlanForm& v) : QObject(&v), v_(v) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Acts once for each armed resize, because the handler sets the state to 2 when it has applied
    // it.
    if (event->type() == QEvent::MouseMove && drag().resize_state == 1) {
      VorlanForm& v = v_;
      const QPointF local = static_cast<QMouseEvent*>(event)->position();
      // The index is fixed at 1, the one panel that is resized. mapFrom requires the watched
      // widget to be an ancestor of that panel.
      const QPointF in_panel = v.opciones_frame.at(1)->mapFrom(static_cast<QWidget*>(watched), local);
      rt::trapped("opciones_frame_MouseMove ", [&] { opciones_frame_MouseMove(1, in_panel.x() * kTwipsPerPixel, in_panel.y() * kTwipsPerPixel); })();
    }
    return false;
  }

 private:
  VorlanForm& v_;
};

}  // namespace

// findChildren returns a list of its own, so deleting children in the loop does not disturb the
// walk. A new filter must carry the name and be a direct child of the window to be found here.
void remove_window_filters(VorlanForm& v) {
  // Deleting a filter takes it off every object it watches.
  for (QObject* f : v.findChildren<QObject*>(QString::fromLatin1(kWindowFilterName), Qt::FindDirectChildrenOnly)) delete f;
}

// Both group boxes must already be in opciones_frame, or at() throws. The new controls belong to
// their Qt parents; the maps hold plain pointers for lookup by index.
void build_option_panels(VorlanForm& v) {
  auto* events = new PanelEvents(v);
  events->setObjectName(QString::fromLatin1(kWindowFilterName));
  QGroupBox* sections = v.opciones_frame.at(0);
  QGroupBox* twin = v.opciones_frame.at(1);
  sections->setTitle(QStringLiteral("Opciones_secciones"));
  twin->setTitle(QStringLiteral("Opciones_correcciones"));
  set_form_tw(sections, 120, 1920, 3255, 6735);
  set_form_tw(twin, 600, 840, 3135, 7935);
  for (QGroupBox* p : {sections, twin}) {
    // Without tracking, Qt reports moves only while a button is held, and those are the ones the
    // filter leaves out.
    p->setMouseTracking(true);
    p->installEventFilter(events);
  }
  auto frame3 = [&](int i, QWidget* parent, const char* caption, double l, double t, double w, double h) {
    QGroupBox* f = v.Frame3[i] = new QGroupBox(QString::fromUtf8(caption), parent);
    name_control(f, "Frame3", i);
    set_form_tw(f, l, t, w, h);
    return f;
  };
  auto label = [&](std::map<int, QLabel*>& array, const char* name, int i, QWidget* parent, const char* caption,
                   double l, double t, double w, bool clickable) {
    QLabel* x = array[i] = new QLabel(QString::fromUtf8(caption), parent);
    name_control(x, name, i);
    set_form_tw(x, l, t, w, 255);
    if (clickable) {
      // The array's name travels with the label, so one handler serves three arrays. The clickable
      // labels all have index 0, the only one opciones_Label_Click acts on.
      x->setProperty("ClickLabel", QByteArray(name));
      x->installEventFilter(events);
    }
    return x;
  };
  auto check = [&](std::map<int, QCheckBox*>& array, const char* name, int i, QWidget* parent, double l, double t,
                   bool on, void (*handler)(int)) {
    QCheckBox* x = array[i] = new QCheckBox(parent);
    name_control(x, name, i);
    // Set before `toggled` is connected. Otherwise a design value of true would run the handler,
    // which for the tangent boxes reads Text12(2) and Text12(3), placed further down.
    x->setChecked(on);
    set_form_tw(x, l, t, 255, 255);
    // A value set from code raises the handler as a click does.
    QObject::connect(x, &QCheckBox::toggled, &v, rt::trapped(std::string(name) + "_Click ", [handler, i] { handler(i); }));
  };
  auto box = [&](std::map<int, QLineEdit*>& array, const char* name, int i, QWidget* parent, const char* text,
                 double l, double t, double w) {
    // A box already in the map is kept and only moved to its new parent and place; `text` applies
    // to a newly made one.
    if (!array.count(i)) {
      array[i] = new QLineEdit(QString::fromUtf8(text), parent);
      name_control(array[i], name, i);
    }
    array[i]->setParent(parent);
    set_form_tw(array[i], l, t, w, 285);
  };
  auto button = [&](int i, QWidget* parent, const char* caption, double l, double t, double w) {
    QPushButton* x = v.Command4[i] = new QPushButton(QString::fromUtf8(caption), parent);
    name_control(x, "Command4", i);
    set_form_tw(x, l, t, w, 375);
    QObject::connect(x, &QPushButton::clicked, &v, rt::trapped("opciones_Command4_Click ", [i] { opciones_Command4_Click(i); }));
  };

  // The sections panel.
  QGroupBox* scale = frame3(0, sections, "Escala", 240, 3000, 2055, 2295);
  scale->installEventFilter(events);
  const char* const choices[] = {" 1 : 1", "Autom\xc3\xa1tica", "Usuario"};
  // The buttons carry no caption: the box beside each shows it. The rows fall at 360, 840 and
  // 1320, which leaves 1800 for the user's scale.
  for (int i = 0; i <= 2; ++i) {
    v.Option2[i] = new QRadioButton(scale);
    name_control(v.Option2[i], "Option2", i);
    set_form_tw(v.Option2[i], 240, 360 + 480 * i, 255, 255);
    box(v.Text15, "Text15", i, scale, choices[i], 600, 360 + 480 * i, 975);
    // `clicked` is not raised by setChecked, so choosing an option from code leaves the scale as
    // it is. A click on the option already chosen applies it again.
    QObject::connect(v.Option2[i], &QRadioButton::clicked, &v, rt::trapped("opciones_Option2_Click ", [i] { opciones_Option2_Click(i); }));
  }
  // The user's scale, which also shows the scale in force.
  box(v.Text15, "Text15", 3, scale, "Text15", 600, 1800, 1215);
  v.Text15[3]->installEventFilter(events);
  check(v.Check1, "Check1", 0, sections, 120, 1800, false, opciones_Check1_Click);
  label(v.Label11, "Label11", 0, sections, "Magnificar", 360, 1800, 1215, true);
  label(v.Label10, "Label10", 0, sections, "Factor:", 1560, 1800, 735, true)->setAlignment(Qt::AlignRight);
  box(v.Text12, "Text12", 0, sections, "1", 2400, 1800, 615);
  check(v.Check2, "Check2", 0, sections, 120, 2280, false, opciones_Check2_Click);
  label(v.Label12, "Label12", 0, sections, "Banda Tolerancia", 360, 2280, 1335, true)->setWordWrap(true);
  box(v.Text13, "Text13", 0, sections, "-0.5", 1800, 2280, 495);
  label(v.Label9, "Label9", 0, sections, "/", 2400, 2280, 135, false);
  box(v.Text14, "Text14", 0, sections, "0.5", 2520, 2280, 495);
  button(0, sections, "Command4", 360, 5760, 975);
  button(1, sections, "Command4", 1680, 5760, 975);

  // The correction panel's twin.
  QGroupBox* create = frame3(1, twin, "Crear puntos", 120, 960, 1335, 2415);
  // The literal is split because a hex escape swallows every hex digit after it: unbroken, the
  // "ad" that follows would be read as part of the escape.
  QGroupBox* add = frame3(2, twin, "A\xc3\xb1" "adir puntos", 1560, 960, 1455, 2415);
  const struct {
    int option;
    const char* caption;
    const char* value;
  } spacing[] = {{5, "N\xc2\xba de puntos", "25"}, {4, "Por tolerancia", "0.1"}};
  for (int k = 0; k < 2; ++k) {
    const int i = spacing[k].option;
    // Radio buttons exclude one another among siblings, so these two, under `create`, form a group
    // apart from options 0 to 2.
    v.Option2[i] = new QRadioButton(QString::fromUtf8(spacing[k].caption), create);
    name_control(v.Option2[i], "Option2", i);
    set_form_tw(v.Option2[i], 120, 240 + 960 * k, 1155, 255);
    // Option 5 gets Text15(7) at 600 and option 4 gets Text15(6) at 1560. Indexes 4 and 5 of
    // Text15 belong to the start and end points.
    box(v.Text15, "Text15", i + 2, create, spacing[k].value, 240, 600 + 960 * k, 855);
    QObject::connect(v.Option2[i], &QRadioButton::clicked, &v, rt::trapped("opciones_Option2_Click ", [i] { opciones_Option2_Click(i); }));
  }
  // This raises no click, so spacing_by_count is not called for the initial choice.
  v.Option2[5]->setChecked(true);
  label(v.Label10, "Label10", 4, twin, "Punto inicio", 120, 360, 1095, false);
  box(v.Text15, "Text15", 4, twin, "0", 1320, 360, 615);
  label(v.Label10, "Label10", 5, twin, "Punto final", 1920, 360, 615, false);
  box(v.Text15, "Text15", 5, twin, "0", 2520, 360, 495);
  label(v.Label10, "Label10", 9, add, "Par\xc3\xa1metro inicio", 120, 240, 1215, false);
  box(v.Text15, "Text15", 9, add, "0", 240, 600, 855);
  label(v.Label10, "Label10", 8, add, "Par\xc3\xa1metro final", 120, 1200, 1215, false);
  box(v.Text15, "Text15", 8, add, "1", 240, 1560, 855);
  check(v.Check1, "Check1", 3, twin, 120, 4920, true, opciones_Check1_Click);
  label(v.Label11, "Label11", 3, twin, "Tangente Origen", 360, 4920, 1215, false);
  label(v.Label10, "Label10", 2, twin, "Tensi\xc3\xb3n:", 1680, 4920, 615, false);
  box(v.Text12, "Text12", 2, twin, "1", 2400, 4920, 615);
  check(v.Check1, "Check1", 2, twin, 120, 5280, true, opciones_Check1_Click);
  label(v.Label11, "Label11", 2, twin, "Tangente Final", 360, 5280, 1215, false);
  label(v.Label10, "Label10", 3, twin, "Tensi\xc3\xb3n:", 1680, 5280, 615, false);
  box(v.Text12, "Text12", 3, twin, "1", 2400, 5280, 615);
  check(v.Check1, "Check1", 1, twin, 120, 5640, false, opciones_Check1_Click);
  label(v.Label11, "Label11", 1, twin, "Magnificar", 360, 5640, 1215, false);
  label(v.Label10, "Label10", 1, twin, "Factor:", 1680, 5640, 735, false);
  box(v.Text12, "Text12", 1, twin, "1", 2400, 5640, 615);
  label(v.Label12, "Label12", 1, twin, " Tolerancia", 360, 6000, 1095, false);
  box(v.Text13, "Text13", 1, twin, "0.1", 1680, 6000, 495);
  button(2, twin, "Calcula curva", 960, 6360, 1215);
  button(4, twin, "Crear puntos", 240, 6960, 1215);
  button(3, twin, "Generar resto", 1680, 6960, 1215);
  button(5, twin, "Command4", 960, 7440, 1215);
  // The fit settings of the twin and of the correction window stay alike.
  for (QLineEdit* e : {v.Text12.at(2), v.Text12.at(3), v.Text13.at(1)})
    QObject::connect(e, &QLineEdit::textChanged, &v, rt::trapped("opciones_fit_setting_changed ", [] { opciones_fit_setting_changed(); }));
}

// Without a drawing area nothing is installed. Each call adds one more filter to the surface.
void watch_surface_moves(VorlanForm& v) {
  if (v.picture_widget()) {
    auto* moves = new SurfaceMoves(v);
    moves->setObjectName(QString::fromLatin1(kWindowFilterName));
    v.picture_widget()->installEventFilter(moves);
  }
}

void opciones_Check1_Click(int index) {
  frame::State& s = frame::state();
  VorlanForm& v = Vorlan();
  if (index == 0) reapply_magnification();
  if (index == 3) s.tangent_at_start = v.Check1.at(3)->isChecked() ? 1 : 0;
  if (index == 2) s.tangent_at_end = v.Check1.at(2)->isChecked() ? 1 : 0;
  // Comes after the flags are stored, so that fit_settings_changed finds the new ones in the
  // state.
  if (index == 2 || index == 3) opciones_fit_setting_changed();
}

// Callers get a reference to the one shared set, and test each member before use because calling
// an empty std::function throws.
OptionPanelCalls& option_panel_calls() {
  static OptionPanelCalls calls;
  return calls;
}

// Only the part before the colon is read: "3 : 1" gives 3 and "1 : 4" gives 1. Without a colon the
// whole text is taken.
std::optional<double> typed_scale(const rt::Bytes& text) {
  const size_t colon = text.find(':');
  // A scale no real can hold (1e400) is refused like any other that is not
  // above 0.
  const rt::TypedValue v = rt::leading_value(colon == rt::Bytes::npos ? text : text.substr(0, colon));
  // Written as a negated comparison so that a NaN, which is not above 0 either, is refused too.
  if (!v.ok() || !(v.value > 0)) return std::nullopt;
  return v.value;
}

namespace {
// texts: 6962
void apply_user_scale(rt::Trap& t) {
  VorlanForm& v = Vorlan();
  const OptionPanelCalls& calls = option_panel_calls();
  // Rewrites the box in the form typed_scale reads up to its colon, so the shown text can be
  // applied again, as when the box loses focus after Enter.
  auto show = [&](double scale) {
    t([&] { v.Text15.at(3)->setText(rt::to_qstring(rt::trim(frame::formato(scale, "")) + " : 1")); });
  };
  const auto scale = typed_scale(rt::from_qstring(v.Text15.at(3)->text()));
  if (!scale) {
    t([&] { frame::tell(6962); });
    // The refused text goes: the box shows the scale that stays.
    if (calls.scale_in_force) show(calls.scale_in_force());
    return;
  }
  show(*scale);
  if (calls.set_scale) t([&] { calls.set_scale(*scale); });
}
}  // namespace

void opciones_Option2_Click(int index) {
  rt::Trap t("Option2_Click ");
  OptionPanelCalls& calls = option_panel_calls();
  if (index == 0 && calls.set_scale) t([&] { calls.set_scale(1.0); });
  if (index == 1 && calls.fit_scale) t([&] { calls.fit_scale(); });
  if (index == 2) apply_user_scale(t);
  if ((index == 4 || index == 5) && calls.spacing_by_count) t([&] { calls.spacing_by_count(index == 5); });
}

void opciones_Text15_KeyDown(int index, int key_code) {
  rt::Trap t("Text15_KeyDown ");
  // Enter applies the scale whichever option is chosen, unlike leaving the box, which asks for
  // option 2.
  if (index == 3 && (key_code == 13 || key_code == 10)) apply_user_scale(t);
}

void opciones_Text15_LostFocus(int index) {
  rt::Trap t("Text15_LostFocus ");
  VorlanForm& v = Vorlan();
  // The box also shows a scale that was not typed, so merely passing through it must not impose
  // that scale while another option is chosen.
  if (index == 3 && v.Option2.count(2) && v.Option2.at(2)->isChecked()) apply_user_scale(t);
}

void opciones_fit_setting_changed() {
  rt::Trap t("Text12_Change ");
  VorlanForm& v = Vorlan();
  frame::State& s = frame::state();
  // Read at every key: a text no tension can be (1e400 on its way to
  // 1e4000) keeps the tension in force, as the correction panel's boxes do.
  const rt::TypedValue start = rt::leading_value(rt::from_qstring(v.Text12.at(2)->text()));
  const rt::TypedValue end = rt::leading_value(rt::from_qstring(v.Text12.at(3)->text()));
  // Each tension is taken on its own, unlike the ends of the band: a refused start does not hold
  // back a good end.
  if (start.ok()) s.start_tension = start.value;
  if (end.ok()) s.end_tension = end.value;
  // Called even when neither tension was accepted, because changes of Text13(1) and of the tangent
  // check boxes also arrive here.
  if (option_panel_calls().fit_settings_changed) t([&] { option_panel_calls().fit_settings_changed(); });
}

void opciones_Check2_Click(int index) {
  if (index == 0) reapply_band();
}

void opciones_Label_Click(const char* array, int index) {
  if (index != 0) return;
  // Copied into a string so that == compares the characters; on the bare pointer it would compare
  // addresses.
  const std::string name = array;
  if (name == "Label10" || name == "Label11") reapply_magnification();
  if (name == "Label12") reapply_band();
}

void opciones_Command4_Click(int index) {
  rt::Trap t("Command4_Click ");
  if (option_panel_calls().command) t([&] { option_panel_calls().command(index); });
}

int panel_resize_state() { return drag().resize_state; }

// texts: 3050
void opciones_frame_MouseDown(int index, double x_tw, double y_tw) {
  rt::Trap t("opciones_frame_MouseDown ");
  VorlanForm& v = Vorlan();
  Drag& d = drag();
  QGroupBox* panel = v.opciones_frame.at(index);
  d.pressed = index;
  d.grab_x = x_tw, d.grab_y = y_tw;
  const VorlanForm::Box b = v.box(panel);
  const double dx = x_tw * unit_x(v), dy = y_tw * unit_y(v);
  // Kept in window units, not panel ones, so that a later move reported by another panel or by the
  // drawing area can be measured against it.
  d.anchor_x = b.left + dx;
  d.anchor_y = b.top + dy;
  const auto n = [](double value) { return frame::formato(value, ""); };
  t([&] {
    v.textoinf->setText(rt::to_qstring("   " + n(b.width) + "    " + n(b.height) + "    " + n(x_tw) + "    " +
                                       n(y_tw) + "\n   " + n(dx) + "    " + n(dy)));
  });
  // A new press drops a resize that was armed but never applied.
  d.resize_state = 0;
  // Both sides of each ratio are in window units, so the window's scale cancels out. For a panel
  // of 3135 by 7935 twips the corner begins at about x 3041 and y 7697. An empty box gives 0 and
  // arms nothing.
  const double rx = b.width > 0 ? dx / b.width : 0, ry = b.height > 0 ? dy / b.height : 0;
  if (rx >= 0.97 && ry >= 0.97) {
    t([&] { v.textoinf->setText(rt::to_qstring(frame::text(3050))); });
    d.resize_state = 1;
  }
}

void opciones_frame_MouseMove(int index, double x_tw, double y_tw) {
  rt::Trap t("opciones_frame_MouseMove ");
  Drag& d = drag();
  if (d.resize_state != 1) return;
  VorlanForm& v = Vorlan();
  const VorlanForm::Box over = v.box(v.opciones_frame.at(index));
  // The pointer's place in window units less the press point. At unit 1, with the panel at 600
  // pressed at 3100, the anchor is 3700; a move seen at 3400 gives 600 + 3400 - 3700 = 300 more
  // width.
  const double dw = over.left + x_tw * unit_x(v) - d.anchor_x, dh = over.top + y_tw * unit_y(v) - d.anchor_y;
  QGroupBox* twin = v.opciones_frame.at(1);
  const VorlanForm::Box b = v.box(twin);
  // A panel never shrinks below a usable size, nor below zero.
  t([&] {
    // At unit 1, a width of 3135 with the pointer 3000 to the left would come to 135, so the
    // minimum of 600 is used.
    v.place(twin, std::nullopt, std::nullopt, std::max(b.width + dw, kPanelMinimumTw * unit_x(v)),
            std::max(b.height + dh, kPanelMinimumTw * unit_y(v)));
  });
  t([&] { twin->update(); });
  // Later moves now return at the test above, and a release over the drawing area no longer moves
  // the panel.
  d.resize_state = 2;
}

void opciones_frame_DragDrop(int index, int dragged, double x_tw, double y_tw) {
  rt::Trap t("opciones_frame_DragDrop ");
  VorlanForm& v = Vorlan();
  Drag& d = drag();
  const VorlanForm::Box target = v.box(v.opciones_frame.at(index));
  // Keeps the grabbed point under the pointer, whichever panel is dropped on. At unit 1, a panel
  // grabbed at 300 and dropped at 900 inside a target at left 120 gets left 900 - 300 + 120 = 720.
  const double left = (x_tw - d.grab_x) * unit_x(v) + target.left;
  const double top = (y_tw - d.grab_y) * unit_y(v) + target.top;
  if (dragged >= 0) {
    t([&] { v.place(v.opciones_frame.at(dragged), left, top); });
  } else {
    // The scale frame moves inside its panel by the pointer's displacement.
    QGroupBox* scale = v.Frame3.at(0);
    t([&] {
      scale->move(scale->pos() + QPoint(int((x_tw - d.grab_x) / kTwipsPerPixel), int((y_tw - d.grab_y) / kTwipsPerPixel)));
    });
  }
}

}  // namespace forms
