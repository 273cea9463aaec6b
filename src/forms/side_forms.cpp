#include "forms/side_forms.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QListWidget>
#include <QMainWindow>
#include <QMargins>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>
#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>
#include <QVBoxLayout>

#include "forms/form_registry.h"
#include "forms/bar_files.h"
#include "forms/form_texts.h"
#include "forms/forms.h"
#include "frame/command_state.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "platform/palette.h"
#include "platform/window_owner.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace forms {

using namespace frame;

double form_left_tw(const QWidget* f) { return f->x() * kTwipsPerPixel; }

void set_form_tw(QWidget* f, std::optional<double> left, std::optional<double> top, std::optional<double> width,
                 std::optional<double> height) {
  QRect r = f->geometry();
  if (left) r.moveLeft(twips_to_pixels(*left));
  if (top) r.moveTop(twips_to_pixels(*top));
  if (width) r.setWidth(std::max(1, twips_to_pixels(*width)));
  if (height) r.setHeight(std::max(1, twips_to_pixels(*height)));
  // A window only sized keeps the place the window system gives it: setting
  // its whole geometry would pin a window never placed to the screen's corner.
  if (!left && !top) f->resize(r.size());
  else f->setGeometry(r);
}

void show_owned(QWidget* f) {
  own_by_main_window(*f);
  f->show();
  f->raise();
}

void own_by_main_window(QWidget& w) {
  QWidget* main = detail::find_form("Vorlan");
  if (!main || &w == main || !w.isWindow() || w.parentWidget()) return;
  switch (w.windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop: return;
    default: break;
  }
  // The main window's own window exists from here on, so that a side window
  // shown during the main window's load names it.
  main->winId();
  w.winId();
  if (main->windowHandle() && w.windowHandle()) platform::set_window_owner(*w.windowHandle(), *main->windowHandle());
}

namespace {
// Shown side windows are owned by the main window. The window system reads
// the owner when a window is mapped, so each show sets it again (a window
// made anew by a change of its flags has lost it); when the main window is
// mapped, the side windows shown during its load are told it again, as the
// window manager could not know it before.
class OwnedWindows : public QObject {
 public:
  using QObject::QObject;
  // no trap: window ownership only
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!w->isWindow()) return false;
    if (w != parent()) {
      own_by_main_window(*w);
      return false;
    }
    QTimer::singleShot(0, this, [] {
      for (QWidget* shown : QApplication::topLevelWidgets()) {
        if (!shown->isVisible() || shown == detail::find_form("Vorlan")) continue;
        own_by_main_window(*shown);
        shown->raise();
      }
    });
    return false;
  }
};
}  // namespace

void own_shown_windows(QWidget& main) { qApp->installEventFilter(new OwnedWindows(&main)); }

namespace {
// The window manager's frame around a window: as the toolkit knows it once
// the window was framed, else, for a window of the window system not framed
// yet, that of the main window, which has been.
QMargins frame_margins(const QWidget& w) {
  const QRect f = w.frameGeometry(), g = w.geometry();
  if (f.topLeft() != g.topLeft()) return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                                         f.bottom() - g.bottom()};
  if (!w.windowHandle()) return {};
  const QWidget* main = detail::find_form("Vorlan");
  return main && main != &w && main->frameGeometry().topLeft() != main->geometry().topLeft() ? frame_margins(*main)
                                                                                             : QMargins();
}

QRect framed(const QWidget& w) { return w.geometry().marginsAdded(frame_margins(w)); }

qint64 overlap(const QRect& a, const QRect& b) {
  const QRect i = a & b;
  return i.isEmpty() ? 0 : qint64(i.width()) * i.height();
}

// The main window's title bar, menu bar and tool bar on the screen. Before
// the main window is first shown its layout has not run: the menu bar then
// counts as high as it will be at the window's width.
QRect main_menus(const VorlanForm& main) {
  int below = main.centralWidget() ? main.centralWidget()->y() : 0;
  if (const QWidget* bar = main.menuWidget(); bar && !main.isVisible() && bar->isVisibleTo(&main))
    below = std::max(below, bar->heightForWidth(main.width()) > 0 ? bar->heightForWidth(main.width())
                                                                  : bar->sizeHint().height());
  if (main.tbToolBar && main.tbToolBar->isVisibleTo(&main)) below += main.tbToolBar->geometry().bottom() + 1;
  const QRect f = framed(main);
  return QRect(f.topLeft(), QPoint(f.right(), main.geometry().top() + below - 1));
}

bool is_side_window(const QWidget& o) {
  switch (o.windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop: return false;
    default: return o.isVisible();
  }
}

constexpr const char* kFrameWatched = "frame_watched";

// A window placed before the window manager had framed it, with a frame
// guessed too small, is moved once it is framed at the place asked for, as
// far as its frame needs to lie on the screen; it keeps its size. While it
// is mapped the toolkit may report it for a moment where the window system
// first made it: that is not the place asked for, and is left alone.
class FramedOnScreen : public QObject {
 public:
  FramedOnScreen(QWidget& window, QPoint placed) : QObject(&window), window_(window), placed_(placed) {}
  // no trap: the window's place on the screen alone
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (watched != &window_ || !window_.isVisible() ||
        (type != QEvent::Move && type != QEvent::Resize && type != QEvent::Paint))
      return false;
    const QRect frame = window_.frameGeometry();
    if (frame.topLeft() == window_.geometry().topLeft() || window_.geometry().topLeft() != placed_) return false;
    if (const QScreen* screen = window_.screen()) {
      const QRect s = screen->availableGeometry();
      const int left = std::clamp(frame.left(), s.left(), std::max(s.left(), s.right() + 1 - frame.width()));
      const int top = std::clamp(frame.top(), s.top(), std::max(s.top(), s.bottom() + 1 - frame.height()));
      if (QPoint(left, top) != frame.topLeft()) window_.move(window_.pos() + QPoint(left, top) - frame.topLeft());
    }
    window_.removeEventFilter(this);
    window_.setProperty(kFrameWatched, false);
    deleteLater();
    return false;
  }

 private:
  QWidget& window_;
  const QPoint placed_;
};

void move_beside(QWidget& w, const QWidget& anchor, std::optional<QSize> will_be = std::nullopt) {
  const QScreen* screen = anchor.screen() ? anchor.screen() : w.screen();
  if (!screen) return;
  const QRect s = screen->availableGeometry();
  // A window whose frame the toolkit does not know yet is moved by its
  // inside, and the window manager then puts its title bar above the place
  // asked for, off the screen at the top: both windows are taken with their
  // frames, known or as the main window's.
  const QRect a = framed(anchor);
  const QMargins m = frame_margins(w);
  const bool frame_unknown = w.frameGeometry().topLeft() == w.geometry().topLeft();
  const QPoint inset = frame_unknown ? QPoint(m.left(), m.top()) : QPoint();
  const QSize size = QRect(QPoint(), will_be.value_or(w.size())).marginsAdded(m).size();

  // What the window should not lie over: first the main window's menus, then
  // the anchor and every other side window shown, last the main window's
  // drawing.
  const auto* main = qobject_cast<const VorlanForm*>(detail::find_form("Vorlan"));
  const bool main_counts = main && main != &w && (main->isVisible() || main == &anchor);
  const QRect menus = main_counts ? main_menus(*main) : QRect();
  std::vector<QRect> sides{a};
  for (const QWidget* o : QApplication::topLevelWidgets())
    if (o != &w && o != main && o != &anchor && is_side_window(*o)) sides.push_back(framed(*o));
  const QRect drawing = main_counts && main != &anchor ? framed(*main) : QRect();

  // Beside the anchor, level with it, or below the main window's menus;
  // then beside each side window shown; then the screen's corners.
  const int top = std::max({s.top(), a.top(), menus.isNull() ? s.top() : menus.bottom() + 1});
  std::vector<QPoint> places{{a.right() + 1, a.top()},
                             {a.right() + 1, top},
                             {a.left(), a.bottom() + 1},
                             {a.left() - size.width(), a.top()},
                             {a.left() - size.width(), top},
                             {a.left(), a.top() - size.height()}};
  for (size_t i = 1; i < sides.size(); ++i) {
    const QRect& o = sides[i];
    places.insert(places.end(), {{o.right() + 1, std::max(top, o.top())},
                                 {o.left(), o.bottom() + 1},
                                 {o.left() - size.width(), std::max(top, o.top())}});
  }
  places.insert(places.end(), {{s.right() + 1 - size.width(), top},
                               {s.right() + 1 - size.width(), s.bottom() + 1 - size.height()},
                               {s.left(), s.bottom() + 1 - size.height()},
                               {s.left(), top}});
  // Each place kept on the screen; the first that lies over the least wins.
  struct Cost {
    qint64 menus = 0, sides = 0, drawing = 0;
    bool operator<(const Cost& o) const {
      return std::tie(menus, sides, drawing) < std::tie(o.menus, o.sides, o.drawing);
    }
  };
  std::optional<std::pair<Cost, QPoint>> best;
  for (QPoint p : places) {
    p.setX(std::clamp(p.x(), s.left(), std::max(s.left(), s.right() + 1 - size.width())));
    p.setY(std::clamp(p.y(), s.top(), std::max(s.top(), s.bottom() + 1 - size.height())));
    const QRect r(p, size);
    Cost c{overlap(r, menus), 0, overlap(r, drawing)};
    for (const QRect& o : sides) c.sides += overlap(r, o);
    if (!best || c < best->first) best.emplace(c, p);
  }
  w.move(best->second + inset);
  if (frame_unknown && !w.property(kFrameWatched).toBool()) {
    w.setProperty(kFrameWatched, true);
    w.installEventFilter(new FramedOnScreen(w, w.geometry().topLeft()));
  }
}
}  // namespace

void place_beside(QWidget& w, const QWidget& anchor) {
  if (w.testAttribute(Qt::WA_Moved)) return;
  move_beside(w, anchor);
}

void place_beside_once(QWidget& w, const QWidget& anchor, std::optional<QSize> will_be) {
  static const char* const kPlaced = "placed_beside";
  if (w.property(kPlaced).toBool()) return;
  w.setProperty(kPlaced, true);
  move_beside(w, anchor, will_be);
}


SideForm::SideForm(const char* name, const char* title) {
  setObjectName(name);
  setWindowFlags(Qt::Tool);
  setWindowTitle(QString::fromUtf8(title));
  resize(240, 200);
}

cogepunForm::cogepunForm() : SideForm("cogepun") {
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  set_form_tw(this, std::nullopt, std::nullopt, 4680, 6510);
  for (int i = 0; i <= 12; ++i) {
    QLabel* l = Label12[i] = new QLabel(QStringLiteral("Label12"), this);
    name_control(l, "Label12", i);
    l->setFrameStyle(QFrame::Box | QFrame::Plain);
    l->setFont(QFont(QStringLiteral("MS Sans Serif"), 12));
    l->setAutoFillBackground(true);
    if (i > 0) l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    l->installEventFilter(this);
    l->hide();
  }
  Form_Load();
}

void cogepunForm::Form_Load() {
  rt::Trap t("Form_Load ");
  for (int i = 1; i <= 12; ++i) {
    t([&] {
      QLabel* l = Label12[i];
      set_form_tw(l, 1, 300.0 * (i - 1), 1550, 1000);
      l->show();
      set_label_on(i, false);
      l->raise();
    });
  }
  t([&] { setWindowTitle(rt::to_qstring(frame::text(117))); });
}

bool cogepunForm::label_on(int index) const {
  return Label12.at(index)->palette().color(QPalette::Window) == QColor(128, 0, 0);
}

void cogepunForm::set_label_on(int index, bool on) {
  QLabel* l = Label12.at(index);
  QPalette p = l->palette();
  p.setColor(QPalette::Window, on ? QColor(128, 0, 0) : QColor(128, 128, 128));
  l->setPalette(p);
}

// Label 1 switches the search among tool-path points for the point-chain
// commands; the other labels only change colour.
void cogepunForm::toggle(int index) {
  const bool on = !label_on(index);
  if (index == 1 && path_search_switched) path_search_switched(on);
  set_label_on(index, on);
}

void cogepunForm::Label12_MouseDown(int index) {
  rt::Trap t("Label12_MouseDown ");
  t([&] { toggle(index); });
}

void cogepunForm::Label12_DblClick(int index) {
  rt::Trap t("Label12_DblClick ");
  t([&] { toggle(index); });
}

bool cogepunForm::eventFilter(QObject* watched, QEvent* event) {
  const QVariant index = watched->property("Index");
  if (index.isValid() && index.toInt() >= 1 && index.toInt() <= 12) {
    if (event->type() == QEvent::MouseButtonPress) rt::trapped("Label12_MouseDown ", [&] { Label12_MouseDown(index.toInt()); })();
    if (event->type() == QEvent::MouseButtonDblClick) rt::trapped("Label12_DblClick ", [&] { Label12_DblClick(index.toInt()); })();
  }
  return SideForm::eventFilter(watched, event);
}

// The window is only ever shown and hidden.
void cogepunForm::closeEvent(QCloseEvent* event) { event->ignore(); }

aproximacionForm::aproximacionForm() : SideForm("aproximacion") {
  setWindowTitle(QStringLiteral("Form1"));
  set_form_tw(this, std::nullopt, std::nullopt, 6540, 7170);
  // The entries' font, from which a caption too long for its entry steps down.
  setFont(QFont(QStringLiteral("MS Sans Serif"), 10));
  for (int i = 0; i <= 17; ++i) {
    QLabel* l = Label1[i] = new QLabel(QStringLiteral("Label1"), this);
    name_control(l, "Label1", i);
    l->setFrameStyle(QFrame::Box | QFrame::Plain);
    l->setAlignment(Qt::AlignCenter);
    l->setFont(QFont(QStringLiteral("MS Sans Serif"), 10));
    l->setAutoFillBackground(true);
    l->setMouseTracking(true);
    l->installEventFilter(this);
    if (i == 0) l->hide();
  }
  Form_Load();
  captions_.take(this);
}

namespace {
// Fitted captions are fitted again whenever their window is laid out, shown
// or resized.
void refit(DesignedCaptions& captions, QWidget* window, const QEvent& event) {
  const QEvent::Type type = event.type();
  if ((type == QEvent::LayoutRequest || type == QEvent::Show || type == QEvent::Resize) && window->isVisible())
    captions.fit(window);
}
}  // namespace

bool aproximacionForm::event(QEvent* event) {
  const bool handled = SideForm::event(event);
  refit(captions_, this, *event);
  return handled;
}

// texts: 23-27
void aproximacionForm::Form_Load() {
  rt::Trap t("Form_Load ");
  const State& s = state();
  t([&] { setWindowTitle(rt::to_qstring(text(23))); });
  for (int i = 1; i <= 17; ++i) {
    t([&] {
      set_form_tw(Label1[i], 1, 300.0 * (i - 1), 2550, 300);
      Label1[i]->show();
      Label1[i]->raise();
    });
  }
  t([&] { Label1[3]->setText(rt::to_qstring(text(s.tangent_at_start == 1 ? 24 : 25))); });
  t([&] { Label1[4]->setText(rt::to_qstring(text(s.tangent_at_end == 1 ? 26 : 27))); });
}

void aproximacionForm::Label1_MouseMove(int index) {
  rt::Trap t("Label1_MouseMove ");
  auto paint = [&](int i, const QColor& colour) {
    const auto it = Label1.find(i);
    if (it == Label1.end()) return;
    QPalette p = it->second->palette();
    p.setColor(QPalette::Window, colour);
    it->second->setPalette(p);
  };
  t([&] { setFocus(); });
  paint(last_hovered_, platform::system_colour(15));
  paint(index, QColor(128, 0, 0));
  last_hovered_ = index;
}

bool aproximacionForm::eventFilter(QObject* watched, QEvent* event) {
  const QVariant index = watched->property("Index");
  if (index.isValid() && index.toInt() >= 1) {
    if (event->type() == QEvent::MouseMove) rt::trapped("Label1_MouseMove ", [&] { Label1_MouseMove(index.toInt()); })();
    if (event->type() == QEvent::MouseButtonRelease) rt::trapped("Label1_Click ", [&] { Label1_Click(index.toInt()); })();
  }
  return QWidget::eventFilter(watched, event);
}

void aproximacionForm::closeEvent(QCloseEvent* event) {
  if (compensation_mode(state().app_mode)) event->ignore();
  else event->accept();
}

EntradadatosForm::EntradadatosForm() : SideForm("Entradadatos", "Entrada_datos") {
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setMouseTracking(true);
  for (int i = 0; i <= 4; ++i) {
    Label1[i] = new QLabel(QStringLiteral("Label1"), this);
    name_control(Label1[i], "Label1", i);
    set_form_tw(Label1[i], 120, 120 + 600.0 * i, 1335, 375);
    // Words too long for one line even in the smallest font go on two.
    Label1[i]->setWordWrap(true);
    Text1[i] = new QLineEdit(QStringLiteral("Text1"), this);
    name_control(Text1[i], "Text1", i);
    set_form_tw(Text1[i], 1560, 120 + 600.0 * i, 1335, 375);
    Text1[i]->setMouseTracking(true);
    Text1[i]->installEventFilter(this);
  }
  set_form_tw(this, std::nullopt, std::nullopt, 4680, 4185);
  captions_.take(this);
}

bool EntradadatosForm::event(QEvent* event) {
  const bool handled = SideForm::event(event);
  refit(captions_, this, *event);
  return handled;
}

// The fit only ever makes the window smaller: as wide as the text boxes and
// as high as the rows up to entry_panel_last_row.
void EntradadatosForm::resizeEvent(QResizeEvent* event) {
  SideForm::resizeEvent(event);
  rt::Trap t("Form_Resize ");
  t([&] {
    const QRect outer = frameGeometry();
    const int frame_w = outer.width() - width(), frame_h = outer.height() - height();
    const QRect box = Text1.at(0)->geometry();
    const int w = twips_to_pixels((box.x() + box.width()) * kTwipsPerPixel + 300);
    if (w < outer.width()) resize(std::max(1, w - frame_w), height());
    const int last = std::clamp(state().entry_panel_last_row, 0, 4);
    double s = 0;
    for (int i = 0; i <= last; ++i) s = std::round(s + Label1.at(i)->height() * kTwipsPerPixel) + 200;
    const int h = twips_to_pixels(Label1.at(0)->y() * kTwipsPerPixel + s + 400);
    if (h < frameGeometry().height()) resize(width(), std::max(1, h - frame_h));
  });
}

// The focus follows the mouse over the dialog and its boxes.
void EntradadatosForm::mouseMoveEvent(QMouseEvent* event) {
  setFocus();
  SideForm::mouseMoveEvent(event);
}

// no trap: the focus follows the pointer, nothing else runs
bool EntradadatosForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove)
    if (auto* box = qobject_cast<QLineEdit*>(watched)) box->setFocus();
  return SideForm::eventFilter(watched, event);
}

SinMaquinaForm::SinMaquinaForm() : SideForm("Sin_Maquina", "Sin M\xc3\xa1quina") {
  // Left column x, y, z; right column i, j, k; a scroll bar right of each.
  for (int i = 0; i <= 5; ++i) {
    const int x = 8 + (i / 3) * 116, y = 8 + (i % 3) * 28;
    Text1[i] = new QLineEdit(QStringLiteral("Text1"), this);
    name_control(Text1[i], "Text1", i);
    Text1[i]->setGeometry(x, y, 92, 24);
    VScroll1[i] = new QScrollBar(Qt::Vertical, this);
    name_control(VScroll1[i], "VScroll1", i);
    VScroll1[i]->setGeometry(x + 92, y, 16, 24);
  }
  const char* const buttons[] = {"ENVIAR", "Fin"};
  for (int i = 0; i <= 1; ++i) {
    Command1[i] = new QPushButton(QString::fromUtf8(buttons[i]), this);
    name_control(Command1[i], "Command1", i);
    Command1[i]->setGeometry(8 + i * 116, 92, 108, 26);
  }
}

frmAboutForm::frmAboutForm() {
  setObjectName("frmAbout");
  setProperty("Tag", "1065");
  auto* lay = new QVBoxLayout(this);
  picIcon = new QLabel(this);
  lblTitle = new QLabel(this);
  lblVersion = new QLabel(this);
  lblDescription = new QLabel(this);
  lblDescription->setWordWrap(true);
  lblDisclaimer = new QLabel(this);
  cmdOK = new QPushButton(this);
  cmdSysInfo = new QPushButton(this);
  const std::pair<QWidget*, const char*> named[] = {{picIcon, "picIcon"}, {lblTitle, "lblTitle"},
                                                    {lblVersion, "lblVersion"}, {lblDescription, "lblDescription"},
                                                    {lblDisclaimer, "lblDisclaimer"}, {cmdOK, "cmdOK"},
                                                    {cmdSysInfo, "cmdSysInfo"}};
  for (auto [w, n] : named) {
    name_control(w, n);
    lay->addWidget(w);
  }
  lblDisclaimer->setProperty("Tag", "1068");
  lblVersion->setProperty("Tag", "1069");
  lblTitle->setProperty("Tag", "1070");
  lblDescription->setProperty("Tag", "1071");
  cmdOK->setProperty("Tag", "1067");
  cmdSysInfo->setProperty("Tag", "1066");
  connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
  // The box is designed with numbered texts, like the main window; the
  // start-up rewrites all of them later except the OK button's.
  apply_form_texts(*this);
}

InputtextForm::InputtextForm() {
  setObjectName("Inputtext");
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  Label1 = new QLabel(this);
  Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Text1 = new QPlainTextEdit(this);
  Command1 = new QPushButton(QStringLiteral("Aceptar"), this);
  Command2 = new QPushButton(QStringLiteral("Cancelar"), this);
  name_control(Label1, "Label1");
  name_control(Text1, "Text1");
  name_control(Command1, "Command1");
  name_control(Command2, "Command2");
  set_form_tw(Label1, 120, 240, 2175, 375);
  set_form_tw(Text1, 720, 840, 975, 495);
  set_form_tw(Command2, 120, 1680, 975, 375);
  set_form_tw(Command1, 1200, 1680, 1095, 375);
  connect(Command1, &QPushButton::clicked, this, rt::trapped("Command1_Click ", [this] { Command1_Click(); }));
  connect(Command2, &QPushButton::clicked, this, rt::trapped("Command2_Click ", [this] { Command2_Click(); }));
  set_form_tw(this, std::nullopt, std::nullopt, 2400, 2190);
  Form_Load();
}

// texts: 581 582
void InputtextForm::Form_Load() {
  rt::Trap t("Form_Load");
  t([&] { Label1->setText(rt::to_qstring(text(581) + "\r" + text(582))); });
}

void InputtextForm::Command1_Click() {
  rt::Trap t("Command1_Click ");
  State& s = state();
  const int k = s.current_dos_button;
  Bytes caption = rt::from_qstring(Text1->toPlainText());
  // A caption holds 90 characters at most; its record is rewritten from
  // column 11 and keeps columns 1 to 10.
  if (caption.size() > 90) caption.resize(90);
  t([&] { hide(); });
  t([&] {
    if (Vorlan().dos.count(k)) set_wrapped_caption(Vorlan().dos[k], rt::to_qstring(caption));
  });
  constexpr int kBarFile = 5;
  Bytes record;
  t([&] { rt::files().close(kBarFile); });
  t([&] { rt::files().open_random(kBarFile, kBarButtonsPath, kBarButtonSlot); });
  t([&] { record = rt::files().get(kBarFile, k); });
  t([&] {
    record.resize(kBarButtonSlot, ' ');
    BarButtonRecord r = bar_button_layout.decode(record);
    r.caption.set(caption);
    record = bar_button_layout.encode(r);
  });
  t([&] { rt::files().close(kBarFile); });
  t([&] { rt::replace_records(kBarButtonsPath, kBarButtonSlot, {{k, record}}); });
  frame::command_state().command_panel_active = 0;
}

void InputtextForm::Command2_Click() {
  hide();
  frame::command_state().command_panel_active = 0;
}

ResultadosForm::ResultadosForm() : SideForm("resultados", "Resultados") {
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  for (int i = 0; i <= 7; ++i) {
    QLineEdit* t = Text1[i] = new QLineEdit(this);
    name_control(t, "Text1", i);
    if (i == 0) {
      t->setGeometry(-1000, -1000, 10, 10);
      t->hide();
      continue;
    }
    Readout* r = MorphDisplay1[i] = make_readout(this);
    name_control(r, "MorphDisplay1", i);
    r->setProperty("NumDigits", 8);
    r->setProperty("Value", QStringLiteral("1234.56"));
  }
  set_form_tw(this, std::nullopt, std::nullopt, 3555, 2370);
}

void ResultadosForm::resizeEvent(QResizeEvent* event) {
  SideForm::resizeEvent(event);
  if (resized) resized();
}

ResulpunzonesForm::ResulpunzonesForm() : SideForm("resulpunzones", "Form1") {
  setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  const char* const captions[] = {"X:", "Y:", "Z:", "DX:", "DY:", "DZ:"};
  for (int i = 0; i <= 5; ++i) {
    Label1[i] = new QLabel(QString::fromUtf8(captions[i]), this);
    name_control(Label1[i], "Label1", i);
    set_form_tw(Label1[i], 120, 120 + 600.0 * i, 375, 255);
    Text1[i] = new QLineEdit(QStringLiteral("0"), this);
    name_control(Text1[i], "Text1", i);
    set_form_tw(Text1[i], 600, 600.0 * i, 975, 495);
  }
  Command1[1] = new QPushButton(QString::fromUtf8("Seleccionar Punz\xc3\xb3n"), this);
  QFont italic(QStringLiteral("MS Sans Serif"), 8);
  italic.setItalic(true);
  Command1[1]->setFont(italic);
  set_form_tw(Command1[1], 1920, 360, 1695, 315);
  Command1[0] = new QPushButton(QStringLiteral("Proyectar"), this);
  set_form_tw(Command1[0], 2400, 3000, 1095, 195);
  for (auto& [i, b] : Command1) name_control(b, "Command1", i);
  Text2 = new QLineEdit(QStringLiteral("------------"), this);
  name_control(Text2, "Text2");
  set_form_tw(Text2, 1920, 1080, 1695, 285);
  Sist_Ref = new QListWidget(this);
  name_control(Sist_Ref, "Sist_Ref");
  set_form_tw(Sist_Ref, 1920, 2040, 1695, 255);
  connect(Sist_Ref, &QListWidget::itemClicked, this, rt::trapped("Sist_Ref_Click ", [this] {
    if (system_clicked) system_clicked();
  }));
  set_form_tw(this, std::nullopt, std::nullopt, 3990, 3630);
}

// The close box hides the panel; its menu item brings it back.
void ResulpunzonesForm::closeEvent(QCloseEvent* event) {
  event->ignore();
  hide();
  if (closed) closed();
}

cogepunForm& cogepun() { return detail::form<cogepunForm>("cogepun"); }
aproximacionForm& aproximacion() { return detail::form<aproximacionForm>("aproximacion"); }
EntradadatosForm& Entradadatos() { return detail::form<EntradadatosForm>("Entradadatos"); }
ResultadosForm& resultados() { return detail::form<ResultadosForm>("resultados"); }
SinMaquinaForm& Sin_Maquina() { return detail::form<SinMaquinaForm>("Sin_Maquina"); }
ResulpunzonesForm& resulpunzones() { return detail::form<ResulpunzonesForm>("resulpunzones"); }
frmAboutForm& frmAbout() { return detail::form<frmAboutForm>("frmAbout"); }
InputtextForm& Inputtext() { return detail::form<InputtextForm>("Inputtext"); }

}  // namespace forms
