/*
 * Builds the control strip and passes its actions on: most button clicks go to the matching
 * handlers of the Ostiva form, while the position and volume sliders also drive the shared player
 * directly. Releasing the position slider seeks the film and can widen the sequence bounds kept in
 * state(). The form's clock is stopped on press and started again on release. Mouse events of the
 * background and the hover tips arrive through one event filter, since the child widgets receive
 * them first.
 */
#include "video/barraminima.h"

#include <QMouseEvent>
#include <QStyle>

#include "forms/form_registry.h"
#include "frame/slots.h"
#include "frame/texts.h"
#include "platform/dialogs.h"
#include "platform/drive.h"
#include "platform/media/player.h"
#include "frame/working_files.h"
#include "runtime/trap.h"
#include "video/capture.h"
#include "video/ostiva.h"
#include "video/state.h"

namespace video {

using frame::text;
using platform::media::Player;

namespace {
QString qstr(const Bytes& b) { return rt::to_qstring(b); }
QIcon data_icon(const char* name) {
  return QIcon(QString::fromStdString(platform::map_path(frame::data_path(name)).string()));
}
}  // namespace

BarraminimaForm::BarraminimaForm(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint) {
  setObjectName("barraminima");
  setWindowTitle(QStringLiteral("form1"));
  // Positions and sizes below are in twips; dividing by k gives pixels.
  constexpr int k = platform::kTwipsPerPixel;
  setFixedSize(9660 / k, 555 / k);
  Frame1 = new QWidget(this);
  Frame1->setObjectName("Frame1");
  Frame1->setGeometry(0, 0, 9615 / k, 495 / k);
  Frame1->setAutoFillBackground(true);
  Frame1->installEventFilter(this);
  const std::pair<int, int> buttons[] = {{0, 120}, {1, 480}, {2, 840}, {4, 5400}, {3, 6360},
                                         {8, 6960}, {5, 8280}, {6, 8880}, {7, 9240}};
  // Looked up by button index, not by place in the list above: {8, 6960} is the sixth entry but
  // takes glyph[8], the volume icon.
  const QStyle::StandardPixmap glyph[] = {QStyle::SP_MediaPlay,        QStyle::SP_MediaPause,
                                          QStyle::SP_MediaStop,        QStyle::SP_MediaSeekForward,
                                          QStyle::SP_MediaSeekBackward, QStyle::SP_DialogSaveButton,
                                          QStyle::SP_TitleBarMinButton, QStyle::SP_DialogCloseButton,
                                          QStyle::SP_MediaVolume};
  for (auto [i, left] : buttons) {
    auto* w = new QPushButton(Frame1);
    w->setObjectName("Command1");
    w->setProperty("index", i);
    w->setGeometry(left / k, 120 / k, 375 / k, 315 / k);
    w->setIcon(style()->standardIcon(glyph[i]));
    w->installEventFilter(this);
    // Without tracking, Qt sends move events only while a mouse button is held, and the hover tip
    // would not follow the pointer.
    w->setMouseTracking(true);
    Command1[i] = w;
    // The init capture copies i, because a structured binding cannot be captured by its plain name
    // before C++20.
    connect(w, &QPushButton::clicked, this, rt::trapped("Command1_Click ", [this, i = i] { Command1_Click(i); }));
  }
  Slider1 = new QSlider(Qt::Horizontal, Frame1);
  Slider1->setObjectName("Slider1");
  Slider1->setGeometry(1560 / k, 120 / k, 3855 / k, 495 / k - 8);
  Slider1->setRange(0, 500);
  Slider1->setPageStep(5);
  Slider1->setMouseTracking(true);
  Slider1->installEventFilter(this);
  Text1 = new QLineEdit(QStringLiteral("100"), Frame1);
  Text1->setObjectName("Text1");
  Text1->setGeometry(5760 / k, 120 / k, 615 / k, 285 / k);
  Slider4 = new QSlider(Qt::Horizontal, Frame1);
  Slider4->setObjectName("Slider4");
  Slider4->setGeometry(7320 / k, 120 / k, 855 / k, 375 / k - 4);
  Slider4->setRange(0, 10);
  // Connected after the ranges and the text "100" are set, so building the strip runs none of
  // these handlers.
  connect(Slider1, &QSlider::sliderPressed, this, rt::trapped("Slider1_MouseDown ", [this] { Slider1_MouseDown(); }));
  connect(Slider1, &QSlider::sliderReleased, this, rt::trapped("Slider1_MouseUp ", [this] { Slider1_MouseUp(); }));
  connect(Slider4, &QSlider::valueChanged, this, rt::trapped("Slider4_Change ", [this] { Slider4_Change(); }));
  connect(Text1, &QLineEdit::textChanged, this, rt::trapped("Text1_Change ", [this] { Text1_Change(); }));
}

bool BarraminimaForm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == Frame1) {
    // The cast comes before the type test, so m may be used only in the three mouse branches
    // below.
    auto* m = static_cast<QMouseEvent*>(e);
    if (e->type() == QEvent::MouseButtonPress) rt::trapped("Frame1_MouseDown ", [&] { mousePressEvent(m); })();
    if (e->type() == QEvent::MouseMove) rt::trapped("Frame1_MouseMove ", [&] { mouseMoveEvent(m); })();
    if (e->type() == QEvent::MouseButtonRelease) rt::trapped("Frame1_MouseUp ", [&] { mouseReleaseEvent(m); })();
  } else if (e->type() == QEvent::MouseMove || e->type() == QEvent::Enter) {
    if (watched == Slider1) rt::trapped("Slider1_MouseMove ", [&] { Slider1_MouseMove(); })();
    else if (auto* b = qobject_cast<QPushButton*>(watched))
      rt::trapped("Command1_MouseMove ", [&] { Command1_MouseMove(b->property("index").toInt()); })();
  }
  // The event is not swallowed: after the handlers above, the watched widget still gets it, so
  // buttons and sliders keep their normal behaviour.
  return QWidget::eventFilter(watched, e);
}

// texts: 5019 5014 5015 5013 4765 5017
void BarraminimaForm::Command1_MouseMove(int index) {
  // Buttons 2, 6 and 8 have no entry and get no tip.
  const std::map<int, int> tips = {{0, 5019}, {1, 5014}, {3, 5015}, {4, 5013}, {5, 4765}, {7, 5017}};
  const auto t = tips.find(index);
  if (t != tips.end()) Command1[index]->setToolTip(qstr(text(t->second)));
}

// texts: 4819 4847
void BarraminimaForm::Command1_Click(int index) {
  OstivaForm& o = Ostiva();
  State& s = state();
  switch (index) {
    case 0:
      // As the window's play button, which does nothing more after a failed load.
      o.cmdplay_Click();
      return;
    case 1:
      o.cmdpause_Click();
      return;
    case 3:
      // As the window's step buttons: the exact step, no rounding.
      o.cmdbackward_Click();
      return;
    case 4:
      o.cmdforward_Click();
      return;
    case 5:
      o.Command3_Click(15);
      return;
    case 6:
      // This flag, not the window's real visibility, decides the direction; flag, icon and window
      // must change together.
      if (video_window_hidden == 0) {
        video_window_hidden = 1;
        Command1[6]->setIcon(data_icon("maximize.bmp"));
        o.hide();
      } else {
        video_window_hidden = 0;
        Command1[6]->setIcon(data_icon("minimize.bmp"));
        o.show();
      }
      return;
    case 7:
      o.close();
      return;
    default:
      (void)s;
      return;
  }
}

// Holds the clock while the handle is dragged; Slider1_MouseUp starts it again.
void BarraminimaForm::Slider1_MouseDown() { Ostiva().set_clock(0); }

// texts: 4857
void BarraminimaForm::Slider1_MouseMove() {
  Slider1->setToolTip(qstr(text(4857) + number_text(Slider1->value())));
}

// texts: 4858 4859
void BarraminimaForm::Slider1_MouseUp() {
  OstivaForm& o = Ostiva();
  State& s = state();
  // Restarted before the tests below, so the early returns leave the clock running; each seek then
  // stops it again for its own duration.
  o.set_clock(1);
  if (s.film_open == 0) return;
  const int v = Slider1->value();
  if (s.sequence_start <= v && v <= s.sequence_end) {
    o.set_clock(0);
    // place_film takes its argument by reference, so it gets a copy, and the copy is reset to v
    // before the second seek below.
    double at = v;
    place_film(at);
    s.still_position = v;
    // A stopped player is paused first and then placed once more at the same position.
    if (player().state() == Player::kStopped) {
      player().pause();
      at = v;
      player().set_position(at);
    }
    o.set_clock(1);
    return;
  }
  // Outside the sequence, a Yes moves the nearer bound to the release point. With a sequence of
  // 100 to 200, releasing at 80 makes it 80 to 200, and releasing at 230 makes it 100 to 230. As
  // long as the start is not above the end, only one of the two blocks runs.
  if (frame::show_message(text(4858, 4859), platform::kYesNo + platform::kQuestion) !=
      platform::kYes)
    return;
  if (v < s.sequence_start) {
    o.set_clock(0);
    double at = v;
    place_film(at);
    s.still_position = v;
    s.sequence_start = v;
    // State, text box and slider limit all hold this bound and are changed together.
    o.inicial->setText(qstr(number_text(v)));
    Slider1->setMinimum(v);
    o.set_clock(1);
  }
  if (v >= s.sequence_end) {
    o.set_clock(0);
    double at = v;
    place_film(at);
    s.still_position = v;
    s.sequence_end = v;
    o.ultimo->setText(qstr(number_text(v)));
    Slider1->setMaximum(v);
    o.set_clock(1);
  }
}

void BarraminimaForm::Slider4_Change() {
  // Slider 10 gives 0, 5 gives -1000 and 0 gives -2000, so the volume passed on is never above 0.
  int volume = (Slider4->value() - 10) * 200;
  player().set_volume(volume);
  // QSlider signals only a real change of value, so mirroring ends once both sliders agree.
  if (ostiva_loaded()) Ostiva().Slider4->setValue(Slider4->value());
}

void BarraminimaForm::Text1_Change() {
  // The comparison stops the two boxes from setting each other again once their texts match.
  if (ostiva_loaded() && Ostiva().Text1[1]->text() != Text1->text()) Ostiva().Text1[1]->setText(Text1->text());
}

void BarraminimaForm::mousePressEvent(QMouseEvent* e) {
  dragging_ = true;
  // Keeps the pointer's offset from the window corner. With the strip at (300, 200) and a press at
  // (350, 210) the offset is (50, 10); moving to (400, 230) puts the strip at (350, 220).
  drag_start_ = e->globalPosition().toPoint() - pos();
}

void BarraminimaForm::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) return;
  const QPoint to = e->globalPosition().toPoint() - drag_start_;
  // Each axis is judged alone: a target of 0 or less keeps the current coordinate, so (-5, 40)
  // moves the strip only vertically.
  move(to.x() > 0 ? to.x() : x(), to.y() > 0 ? to.y() : y());
}

void BarraminimaForm::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

BarraminimaForm& barraminima() {
  // A factory is passed because the constructor needs an owner argument, here null, which makes
  // the strip a window of its own.
  return forms::detail::form<BarraminimaForm>("barraminima",
                                              [] { return std::make_unique<BarraminimaForm>(nullptr); });
}
bool barraminima_loaded() { return forms::detail::find_form("barraminima") != nullptr; }

}  // namespace video
