/*
 * Runs the film window: it opens a film, plays the stretch between two marks and lets sliders and
 * buttons move those marks. The marks, the film length and the halted position live in the shared
 * state(); boxes, labels and the bar's slider are copies that the handlers refresh by hand. Timer1
 * drives the display: a tick reads the player's position, checks it against the end mark and moves
 * the sliders. The sliders, the step buttons and the start box therefore stop the clock before
 * they seek and start it again afterwards. Form_Load sets the values for no film, and open_film
 * replaces them.
 */
#include "video/ostiva.h"

#include <QCloseEvent>
#include <QFont>
#include <QWindow>
#include <QFocusEvent>

#include <cmath>
#include <exception>

#include "commands/options.h"
#include "forms/form_registry.h"
#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/errors.h"
#include "frame/file_chooser.h"
#include "frame/settings_files.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "measurement/misco_panel.h"
#include "measurement/points_state.h"
#include "measurement/sequence_panel.h"
#include "platform/dialogs.h"
#include "platform/drive.h"
#include "platform/help.h"
#include "platform/media/player.h"
#include "platform/modal.h"
#include "runtime/trap.h"
#include "runtime/typed_number.h"
#include "frame/typed_fields.h"
#include "video/barraminima.h"
#include "video/capture.h"
#include "video/state.h"

namespace video {

using frame::text;
using platform::media::Player;

namespace {

QString q(const Bytes& b) { return rt::to_qstring(b); }
Bytes b(const QString& s) { return rt::from_qstring(s); }
// A box holding no number it could be reads as 0.
double box_number(const QLineEdit* e) { return rt::leading_value(b(e->text())).value; }
// Twips of the form's design to pixels.
QRect twips(int left, int top, int width, int height) {
  constexpr int k = platform::kTwipsPerPixel;
  return {left / k, top / k, width / k, height / k};
}
// Qt raises the maximum when a minimum above it is set, so the value is capped first and the
// maximum stays put. With a maximum of 100, asking for 150 gives a minimum of 100; callers that
// need 150 must raise the maximum and ask again.
void set_range_min(QSlider* s, int v) { s->setMinimum(std::min(v, s->maximum())); }

}  // namespace

// QLineEdit has no signal for gaining the focus, so this override supplies one; the start box uses
// it to reach inicial_GotFocus.
void FocusEdit::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  emit got_focus();
}

// Turns a speed slider position into thousandths of normal speed: 0 gives 100, a tenth of the
// speed, and 10 gives 2000, twice the speed. The straight line would give 1050 at the middle, so 5
// is pinned to exactly 1000.
int playback_speed_of(int v) {
  if (v == 5) return 1000;
  return rt::round_half_even(v / 10.0 * 1900 + 100);
}

OstivaForm::OstivaForm() {
  setObjectName("Ostiva");
  // A fixed frame with a close button only: without the customize hint a
  // window manager adds minimise and maximise.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(twips(0, 0, 9510, 5700).size() + QSize(0, 0));
  const auto button = [&](const char* name, const char* caption, QRect at) {
    auto* w = new QPushButton(QString::fromUtf8(caption), this);
    w->setObjectName(name);
    w->setGeometry(at);
    return w;
  };
  cmdopen = button("cmdopen", "Abrir", twips(120, 120, 1515, 315));
  cmdexit = button("cmdexit", "Salir", twips(2760, 120, 1155, 315));
  cmdclose = button("cmdclose", "Cerrar", twips(9720, 840, 1515, 315));
  cmdplay = button("cmdplay", "Reproducir", twips(120, 1920, 1275, 315));
  cmdpause = button("cmdpause", "Pausa", twips(2640, 1920, 1035, 315));
  cmdbackward = button("cmdbackward", "Avance", twips(120, 2880, 1515, 255));
  cmdforward = button("cmdforward", "Retroceso", twips(120, 3120, 1515, 255));
  cmdincreasespeed = button("cmdincreasespeed", "cmdincreasespeed", twips(9360, 1320, 1575, 375));
  cmddecreasespeed = button("cmddecreasespeed", "cmddecreasespeed", twips(9360, 1680, 1515, 375));
  cmdfastforward = button("cmdfastforward", "cmdfastforward", twips(9360, 2040, 1515, 315));
  cmdfastbackward = button("cmdfastbackward", "cmdfastbackward", twips(9360, 2400, 1515, 315));
  for (QPushButton* hidden : {cmdincreasespeed, cmddecreasespeed, cmdfastforward, cmdfastbackward}) {
    hidden->hide();
    hidden->setEnabled(false);
  }
  repeat = button("repeat", "NOrepetir", twips(2760, 960, 1155, 315));
  Command4 = button("Command4", "Fija a Secuencia", twips(7800, 2880, 1335, 375));
  struct Cmd { int i; const char* caption; QRect at; };
  const Cmd cmds[] = {
      {0, "Fijar Inicio", twips(600, 5280, 1335, 315)},   {1, "Fijar Fin", twips(2040, 5280, 1335, 315)},
      {2, "Fijar Inicio y Fin", twips(3480, 5280, 1335, 315)}, {3, "Fijar Inicio lupa", twips(4920, 5280, 1335, 315)},
      {4, "Fijar Fin lupa", twips(6360, 5280, 1335, 315)}, {5, "Fija Inici-Fin lupa", twips(7800, 5280, 1335, 315)},
      {6, "Fijar Inicio", twips(3840, 3480, 1215, 315)},   {7, "Fijar Fin", twips(5160, 3480, 1215, 315)},
      {8, "Fija Inicio y Fin", twips(6480, 3480, 1215, 315)}, {9, "Fija a Lupa", twips(2160, 4200, 1335, 315)},
      {10, "Reset", twips(6240, 4200, 1335, 315)},
      {11, "Gestión de listas de Secuencias", twips(4560, 360, 2655, 315)},
      {12, "Ayuda", twips(7680, 120, 855, 255)},           {13, "Idioma", twips(8280, 600, 855, 255)},
      {15, "Photo", twips(120, 3720, 735, 315)},           {16, "fichero .BMP", twips(960, 3720, 1095, 315)},
      {17, "About", twips(8640, 120, 735, 255)},           {18, "tamaño original", twips(2160, 3720, 1215, 255)}};
  for (const Cmd& c : cmds) {
    // The number is the case that Command3_Click switches on, so a button added here needs its
    // case there. Number 14 has no button.
    Command3[c.i] = button("Command3", c.caption, c.at);
    Command3[c.i]->setProperty("index", c.i);
  }
  Slider1 = new MarkSlider(this);
  Slider1->setObjectName("Slider1");
  Slider1->setGeometry(twips(3840, 2880, 3855, 495));
  Slider1->setRange(0, 500);
  Slider2 = new MarkSlider(this);
  Slider2->setObjectName("Slider2");
  Slider2->setGeometry(twips(600, 4680, 8535, 495));
  Slider2->setRange(0, 1000);
  Slider3 = new QSlider(Qt::Horizontal, this);
  Slider3->setObjectName("Slider3");
  Slider3->setGeometry(twips(5280, 1440, 3615, 495));
  Slider3->setRange(0, 10);
  Slider3->setValue(5);
  Slider3->setTickPosition(QSlider::TicksBelow);
  Slider3->setMouseTracking(true);
  Slider4 = new QSlider(Qt::Horizontal, this);
  Slider4->setObjectName("Slider4");
  Slider4->setGeometry(twips(4200, 1560, 855, 375));
  Slider4->setRange(0, 10);
  Slider4->setValue(2);
  const auto edit = [&](const char* name, const char* t, QRect at) {
    auto* e = new FocusEdit(QString::fromUtf8(t), this);
    e->setObjectName(name);
    e->setGeometry(at);
    return e;
  };
  Text1[0] = edit("Text1", "Text1", twips(1440, 1920, 1095, 285));
  Text1[1] = edit("Text1", "100", twips(1800, 3120, 735, 285));
  inicial = edit("inicial", "1", twips(1680, 720, 735, 375));
  ultimo = edit("ultimo", "2", twips(1680, 1080, 735, 375));
  struct Lab { int i; const char* caption; QRect at; };
  const Lab labs[] = {{0, "Inicio Secuencia", twips(120, 840, 1455, 375)}, {1, "Inicio lupa", twips(3840, 2520, 1095, 255)},
                      {2, "Fin lupa", twips(7320, 2520, 1095, 255)},      {3, "Inicio", twips(600, 4320, 1095, 255)},
                      {4, "Fin", twips(8400, 4320, 1095, 255)},           {5, "0", twips(5400, 1080, 255, 255)},
                      {6, "10", twips(8640, 1080, 255, 255)},             {7, "valor actual", twips(4320, 4320, 1215, 255)},
                      {8, "valor actual", twips(5280, 2520, 1215, 255)},  {9, "valor actual", twips(6600, 1080, 1215, 255)},
                      {10, "Incremento", twips(1800, 2880, 855, 255)},    {11, "Vol", twips(4440, 1200, 375, 255)}};
  for (const Lab& l : labs) {
    inici[l.i] = new ClickLabel(QString::fromUtf8(l.caption), this);
    inici[l.i]->setObjectName("inici");
    inici[l.i]->setGeometry(l.at);
  }
  fina = new ClickLabel(QStringLiteral("Final Secuencia"), this);
  fina->setObjectName("fina");
  fina->setGeometry(twips(120, 1200, 1455, 375));
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  setMouseTracking(true);

  // Signals are connected after the starting values are set, so the setRange and setValue calls
  // above run no handler while the window is half built.
  connect(cmdopen, &QPushButton::clicked, this, rt::trapped("cmdopen_Click ", [this] { cmdopen_Click(); }));
  connect(cmdexit, &QPushButton::clicked, this, rt::trapped("cmdexit_Click ", [this] { cmdexit_Click(); }));
  connect(cmdplay, &QPushButton::clicked, this, rt::trapped("cmdplay_Click ", [this] { cmdplay_Click(); }));
  connect(cmdpause, &QPushButton::clicked, this, rt::trapped("cmdpause_Click ", [this] { cmdpause_Click(); }));
  connect(cmdbackward, &QPushButton::clicked, this, rt::trapped("cmdbackward_Click ", [this] { cmdbackward_Click(); }));
  connect(cmdforward, &QPushButton::clicked, this, rt::trapped("cmdforward_Click ", [this] { cmdforward_Click(); }));
  connect(repeat, &QPushButton::clicked, this, rt::trapped("repeat_Click ", [this] { repeat_Click(); }));
  connect(Command4, &QPushButton::clicked, this, rt::trapped("Command4_Click ", [this] { Command4_Click(); }));
  for (auto& [i, w] : Command3) connect(w, &QPushButton::clicked, this, rt::trapped("Command3_Click ", [this, i = i] { Command3_Click(i); }));
  for (auto& [i, l] : inici) connect(l, &ClickLabel::clicked, this, rt::trapped("inici_Click ", [this, i = i] { inici_Click(i); }));
  // Both sliders share one set of handlers, which tell them apart by pointer. They hang on mouse
  // events and not on valueChanged, so the clock can move a thumb without seeking the film. Each
  // trapped wrapper is called on the spot, while the captured shift is still alive.
  for (MarkSlider* s : {Slider1, Slider2}) {
    s->mouse_down = [this, s](int shift) { rt::trapped("Slider_MouseDown ", [&] { Slider_MouseDown(s, shift); })(); };
    s->mouse_move = [this, s](int) { rt::trapped("Slider_MouseMove ", [&] { Slider_MouseMove(s); })(); };
    s->mouse_up = [this, s](int shift) { rt::trapped("Slider_MouseUp ", [&] { Slider_MouseUp(s, shift); })(); };
  }
  connect(Slider3, &QSlider::valueChanged, this, rt::trapped("Slider3_Click ", [this] { Slider3_Click(); }));
  connect(Slider4, &QSlider::valueChanged, this, rt::trapped("Slider4_Change ", [this] { Slider4_Change(); }));
  connect(Text1[1], &QLineEdit::textChanged, this, rt::trapped("Text1_Change ", [this] { Text1_Change(1); }));
  connect(inicial, &FocusEdit::got_focus, this, rt::trapped("inicial_GotFocus ", [this] { inicial_GotFocus(); }));
  connect(Timer1, &QTimer::timeout, this, rt::trapped("Timer1_Timer ", [this] { Timer1_Timer(); }));
  captions_.take(this, true);
}

// Zero or less stops the timer; a positive interval starts it, or restarts it if it is already
// running. The callers in this class pass 0 to hold the clock and 1 to let it run.
void OstivaForm::set_clock(int interval_ms) {
  clock_interval_ = interval_ms;
  if (interval_ms <= 0) {
    Timer1->stop();
    return;
  }
  Timer1->start(interval_ms);
}

// Called on focus, on mouse moves and on each clock tick, so a main window that something else has
// shown is soon hidden again.
void OstivaForm::hide_main_window() {
  if (forms::vorlan_loaded()) forms::Vorlan().hide();
}

void OstivaForm::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  hide_main_window();
}

void OstivaForm::place_bar() {
  if (!barraminima_loaded()) return;
  // Puts the bar flush under the window frame. Before the window manager adds its title bar the
  // frame is only as tall as the contents, which would place the bar too high: contents of 380
  // pixels at the top of the screen give 380, but 410 once a title of 30 is added. moveEvent
  // therefore repeats this until the frame is the taller one.
  const QRect frame = frameGeometry();
  barraminima().move(frame.left(), frame.top() + frame.height());
  // Once the window manager has framed the window, the bar stays where the
  // user puts it.
  bar_placed_ = isVisible() && frame.height() > height();
}

void OstivaForm::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  if (!bar_placed_) place_bar();
}

void OstivaForm::mouseMoveEvent(QMouseEvent* e) {
  QWidget::mouseMoveEvent(e);
  hide_main_window();
}

// texts: 4868 4869
void OstivaForm::apply_captions() {
  // The program's caption passes caption this window with the others.
  if (commands::caption_passes()) commands::caption_passes()();
  // Timer1_Timer puts these two prefixes before the slider values on each tick. They are kept here
  // so that a tick needs no text lookup, which means a change of language must pass through this
  // method to reach the labels.
  loupe_value_text_ = text(4868);
  film_value_text_ = text(4869);
  // Long words of either language keep their controls' places.
  captions_.fit(this);
  cienfotos().fit_captions();
  // The bar is a window of the video utility: it carries its title.
  if (barraminima_loaded()) barraminima().setWindowTitle(windowTitle());
}

void OstivaForm::Form_Load() {
  if (loaded_) return;
  // Raised before the work, so a call that comes back in here during loading returns at once.
  loaded_ = true;
  State& s = state();
  apply_captions();
  s.frame_file_base = kFrameFileBase.path();
  // The mark boxes cannot be typed in, so they hold just what the code wrote there. cmdplay_Click
  // reads the marks back from them, so a handler that moves a mark must update its box as well or
  // the next play brings the old mark back.
  for (QLineEdit* e : {static_cast<QLineEdit*>(inicial), static_cast<QLineEdit*>(ultimo), Text1[0]}) e->setReadOnly(true);
  player();
  move(0, 0);
  BarraminimaForm& bar = barraminima();
  bar.setWindowTitle(windowTitle());
  bar.show();
  place_bar();
  set_clock(1);
  s.sequence_start = 1;
  s.sequence_end = 100;
  s.media_length = 1000;
  playback_speed = playback_speed_of(Slider3->value());
  // The label shows the slider position times 20, so 5 reads 100%. It is a round figure and not
  // the exact rate: position 4 reads 80% and plays at 0.86.
  inici[9]->setText(q(text(4846) + number_text(Slider3->value() * 20) + "%"));
  double rate = playback_speed / 1000.0;
  player().set_rate(rate);
  // No film is open yet: nothing to grab.
  enable_photo_controls(false);
}

// texts: 4847
bool OstivaForm::Form_Unload() {
  // Any answer but Yes returns false and the window stays open. After a Yes the clock has to stop
  // before the player is given up, or a tick could still ask it for its position.
  const int answer = platform::msgbox(text(4847), platform::kYesNo + platform::kQuestion, b(windowTitle()));
  if (answer != platform::kYes) return false;
  // The run ends through the main window's clean-up: working files go, the
  // film is given up.
  set_clock(0);
  release_grabber();
  release_player();
  frame::end_program(0);
}

void OstivaForm::closeEvent(QCloseEvent* e) {
  // The event is refused up front and accepted only on a true result, so a No leaves the window
  // standing. The exit button arrives here too, through close().
  e->ignore();
  if (Form_Unload()) e->accept();
}

void OstivaForm::caption_pause(int record) {
  // The text number is kept next to the words themselves. The numbers used in this class are 4807
  // after opening, 4819 on play, 4813 on pause, 4812 and 4814 on resuming from pause and from
  // stop, and 4871 when the sequence has ended.
  state().pause_caption = record;
  cmdpause->setText(q(text(record)));
  // Most of its captions are longer than the button is wide.
  captions_.fit(this);
}

// Grabbing needs an open film: open_film turns these controls on, Form_Load and no_film_state turn
// them off. Italic type marks the buttons that are off, and the camera button of the bar follows
// with its own picture.
void OstivaForm::enable_photo_controls(bool on) {
  for (int i : {15, 16}) {
    QFont f = Command3[i]->font();
    f.setItalic(!on);
    Command3[i]->setFont(f);
    Command3[i]->setEnabled(on);
  }
  if (barraminima_loaded()) {
    QPushButton* camera = barraminima().Command1[5];
    // A picture that does not load leaves the button without one; the film
    // opens all the same.
    const auto host = platform::map_path(frame::data_path(on ? "camara.bmp" : "camara_error.bmp"));
    camera->setIcon(QIcon(QString::fromStdString(host.string())));
    camera->setEnabled(on);
  }
}

// ---------------------------------------------------------------- opening

// texts: 4796 4797 4798 4799 4800 4801 4802
void OstivaForm::cmdopen_Click() {
  const Bytes chosen = frame::choose_file(text(4796, 4801), {}, {}, false, text(4802));
  // An empty name means that nothing was chosen; the film that is open stays untouched.
  if (chosen.empty()) return;
  open_film(chosen);
}

void OstivaForm::no_film_state() {
  // The fallback of open_film for a film that does not open or whose length rounds to 0. It also
  // drops the film that was open before, so the state and the controls cannot go on describing a
  // film that is no longer in the player.
  State& s = state();
  player().release();
  release_grabber();
  s.film_open = 0;
  s.film_file_name.clear();
  s.grab_disabled = -1;
  // Nothing of a film that was open stays in force: the length, the
  // sequence, the ranges and the read-out are those of the window's load,
  // and the range labels say their names again.
  s.media_length = 1000;
  s.sequence_start = 1;
  s.sequence_end = 100;
  s.still_position = 0;
  inicial->setText(q(number_text(s.sequence_start)));
  ultimo->setText(q(number_text(s.sequence_end)));
  Text1[0]->clear();
  clear_selections();
  Slider1->setRange(0, 500);
  Slider2->setRange(0, 1000);
  barraminima().Slider1->setRange(0, 500);
  for (QSlider* sl : {static_cast<QSlider*>(Slider1), static_cast<QSlider*>(Slider2), barraminima().Slider1})
    sl->setValue(sl->minimum());
  apply_captions();
  enable_photo_controls(false);
}

// texts: 4806 4807 4889 4890 4846
void OstivaForm::open_film(const Bytes& path) {
  State& s = state();
  // Stays raised when the player refuses the file, and cmdplay_Click does not start play while it
  // is above 0.
  load_failed = 0;
  // The clock is held from here on, and each of the three ways out starts it again. A tick in
  // between would compare the new film's position with the old film's end mark.
  set_clock(0);
  QString why;
  const auto host = platform::map_path(path);
  s.grab_disabled = 0;
  if (!player().open(QString::fromStdString(host.string()), &why)) {
    // One message naming the file; nothing of the film that was open stays.
    load_failed = 1;
    no_film_state();
    frame::show_message(text(4889) + "\r" + text(4890) + "\r" + path, platform::kOkOnly + platform::kExclamation);
    set_clock(1);
    return;
  }
  // Lengths count in whole seconds, so a film of less than half a second comes out as 0. The marks
  // and the slider ranges would have no room in it, and it is treated like a film that does not
  // open.
  const int length = rt::round_half_even(player().duration());
  if (length == 0) {
    no_film_state();
    frame::show_message(text(4806) + "\r" + path);
    set_clock(1);
    return;
  }
  s.film_file_name = path;
  s.open_video_width = player().open_size().width();
  s.open_video_height = player().open_size().height();
  enable_photo_controls(true);
  // The speed controls start again from normal speed; the volume is the
  // slider's.
  Slider3->setEnabled(true);
  {
    // Unblocked, the new value would run Slider3_Click. When another film was open before,
    // film_open is still 1 at this point, so that handler would set the rate and start play before
    // the new marks are in place.
    const QSignalBlocker quiet(Slider3);
    Slider3->setValue(5);
  }
  QFont italic_off = inici[9]->font();
  italic_off.setItalic(false);
  inici[9]->setFont(italic_off);
  inici[9]->setText(q(text(4846) + number_text(Slider3->value() * 20) + "%"));
  int volume = (Slider4->value() - 10) * 200;
  player().set_volume(volume);
  // The film starts: the clock runs.
  set_clock(1);
  s.media_length = length;
  s.film_open = 1;
  s.sequence_start = 1;
  s.sequence_end = s.media_length;
  inicial->setText(q(number_text(s.sequence_start)));
  ultimo->setText(q(number_text(s.sequence_end)));
  double start = s.sequence_start;
  player().set_position(start);
  s.sequence_start = start;
  playback_speed = playback_speed_of(Slider3->value());
  double rate = playback_speed / 1000.0;
  player().set_rate(rate);
  caption_pause(4807);
  // The step is five per cent of the length of the first film opened: 600 seconds give 30, while
  // 10 seconds give 0.5, which rounds to 0 and is lifted to 1. The flag then stays up, so a later
  // film keeps the step in force, typed or computed.
  if (s.step_initialised == 0) {
    // At least a second, so that the step buttons move a short film too.
    s.position_step = std::max(1, rt::round_half_even(s.media_length * 0.05));
    Text1[1]->setText(q(number_text(s.position_step)));
    barraminima().Text1->setText(q(number_text(s.position_step)));
    s.step_initialised = 1;
  }
  s.sequence_end = s.media_length;
  for (MarkSlider* sl : {Slider1, Slider2}) {
    sl->setRange(1, static_cast<int>(s.sequence_end));
  }
  barraminima().Slider1->setRange(rt::round_half_even(s.sequence_start), rt::round_half_even(s.sequence_end));
  inici[1]->setText(QStringLiteral("1"));
  inici[2]->setText(q(number_text(s.sequence_end)));
  inici[3]->setText(QStringLiteral("1"));
  inici[4]->setText(q(number_text(s.sequence_end)));
  ultimo->setText(q(number_text(s.sequence_end)));
}

// ---------------------------------------------------------------- the clock

// texts: 4870 4871
void OstivaForm::end_of_sequence() {
  State& s = state();
  frame::State& fs = frame::state();
  player().stop();
  // Steps through a list of stretches counted from 1. With three of them, the end of the first
  // loads the second and then the third; after that the counter reaches 4, returns to 1 and loads
  // the first stretch again. Only then does the code below decide between repeating and halting.
  if (fs.sequence_count > 1) {
    // A count above the table's size is cut down to it, so the index passed to load does not go
    // beyond that number. While stretch 1 is current its entry is rewritten from the marks in
    // force, so marks moved by hand survive until the list comes round.
    const int count = std::min(fs.sequence_count, kSequenceTableSize);
    if (fs.current_sequence == 1)
      s.sequence_table[1] = {rt::round_half_even(s.sequence_start), rt::round_half_even(s.sequence_end)};
    ++fs.current_sequence;
    const auto load = [&](int k) {
      s.sequence_start = s.sequence_table[k].start;
      s.sequence_end = s.sequence_table[k].end;
      inicial->setText(q(number_text(s.sequence_start)));
      ultimo->setText(q(number_text(s.sequence_end)));
    };
    if (fs.current_sequence <= count) {
      load(fs.current_sequence);
      double at = s.sequence_start;
      player().set_position(at);
      player().play();
      return;
    }
    fs.current_sequence = 1;
    load(1);
  }
  // Reached by a single stretch, or by a list that has run out and has its first stretch loaded
  // again. The repeat thus starts from the start mark now in force.
  if (s.repeat_on == 1) {
    double at = s.sequence_start;
    player().set_position(at);
    player().play();
    return;
  }
  // The clock stops as well, so no further tick reports the same end again. The end mark is noted
  // as the halted position because the pause button resumes from there.
  player().stop();
  set_clock(0);
  s.still_position = s.sequence_end;
  caption_pause(4871);
}

void OstivaForm::Timer1_Timer() {
  State& s = state();
  inici[8]->setText(q(loupe_value_text_ + number_text(Slider1->value())));
  inici[7]->setText(q(film_value_text_ + number_text(Slider2->value())));
  hide_main_window();
  Player& p = player();
  double at = p.position();
  // The position is cut down to whole seconds rather than rounded, so 12.7 seconds into a film of
  // 600 reads as 12 and 600.
  Text1[0]->setText(q(plain_number(std::floor(at)) + " - " + plain_number(s.media_length)));
  // The film's end passes an end mark that lies at or beyond it.
  const bool ended = p.has_film() && p.state() == Player::kRunning && p.at_end();
  if (at > s.sequence_end || (ended && at >= s.sequence_end)) {
    end_of_sequence();
    // A film the clock stopped stands at 0 but was halted at the end mark,
    // where pause starts it again: the sliders stay there.
    at = p.state() == Player::kStopped ? s.still_position : p.position();
  }
  // setValue keeps each thumb within its own range, so a narrowed loupe slider rests at its edge
  // while the film plays outside it.
  const int v = rt::round_half_even(at);
  Slider1->setValue(v);
  Slider2->setValue(v);
  if (barraminima_loaded()) barraminima().Slider1->setValue(v);
}

// ---------------------------------------------------------------- sliders

void OstivaForm::Slider_MouseDown(MarkSlider* sl, int shift) {
  // A tick would pull the thumb back to the film's position during the drag, so the clock waits
  // until Slider_MouseUp starts it again. With Shift alone held, the pressed second becomes the
  // fixed start of a selection whose length is set on release.
  set_clock(0);
  if (shift == 1) {
    sl->SelectRange = true;
    sl->SelStart = sl->value();
    sl->SelLength = 0;
    sl->update();
  }
}

// texts: 4857 4861
void OstivaForm::Slider_MouseMove(MarkSlider* sl) {
  // During a drag the clock is stopped and this is what keeps the label current. On a mere hover
  // with the clock running, the next tick writes over it.
  if (sl == Slider1)
    inici[8]->setText(q(text(4857) + number_text(sl->value())));
  else
    inici[7]->setText(q(text(4861) + number_text(sl->value())));
}

// texts: 4858 4859 4860 4862 4863 4864
void OstivaForm::Slider_MouseUp(MarkSlider* sl, int shift) {
  State& s = state();
  set_clock(1);
  if (s.film_open == 0) return;
  const bool loupe = sl == Slider1;
  // Read before any question is asked, because a tick while the question is open would move the
  // thumb back to the film's position.
  const int v = sl->value();
  // A release between the marks only seeks. Outside them the user is asked whether the mark should
  // move there: with marks 100 and 200, Yes at 50 gives 50 to 200 and Yes at 250 gives 100 to 250.
  // After a No the marks stay and the next tick returns the thumb to the film.
  if (s.sequence_start <= v && v <= s.sequence_end) {
    set_clock(0);
    double at = v;
    place_film(at);
    s.still_position = v;
    // A stopped player is taken to paused and placed once more. The pause button then goes through
    // its paused branch and resumes from still_position, the second chosen here.
    if (player().state() == Player::kStopped) {
      player().pause();
      at = v;
      player().set_position(at);
    }
    set_clock(1);
  } else {
    const int answer =
        frame::show_message(loupe ? text(4858, 4859) : text(4862, 4863), platform::kYesNo + platform::kQuestion);
    if (answer == platform::kYes) {
      BarraminimaForm& bar = barraminima();
      if (v < s.sequence_start) {
        set_clock(0);
        double at = v;
        place_film(at);
        s.still_position = v;
        s.sequence_start = v;
        inicial->setText(q(number_text(v)));
        set_range_min(bar.Slider1, rt::round_half_even(s.sequence_start));
        set_clock(1);
      }
      if (v >= s.sequence_end) {
        set_clock(0);
        double at = v;
        place_film(at);
        s.still_position = v;
        s.sequence_end = v;
        ultimo->setText(q(number_text(v)));
        bar.Slider1->setMaximum(rt::round_half_even(s.sequence_end));
        set_clock(1);
      }
    }
  }
  if (shift == 1) {
    // A Shift drag from 40 to 70 gives a length of 30. A drag to the left gives a negative length,
    // which set_sel_length refuses, so the 0 from Slider_MouseDown stands and nothing is selected.
    // A release without Shift drops the selection.
    sl->set_sel_length(v - sl->SelStart);
    if (loupe)
      inici[8]->setText(q(text(4860) + number_text(v)));
    else
      inici[7]->setText(q(text(4864) + number_text(v)));
  } else {
    sl->set_sel_length(0);
  }
}

// texts: 4865
void OstivaForm::Slider3_Click() {
  const int v = Slider3->value();
  playback_speed = rt::round_half_even(v / 10.0 * 1900 + 100);
  inici[9]->setText(q(text(4865) + number_text(v * 20) + "%"));
  // Without a film only the label and playback_speed change, and at position 5 the figure is left
  // at 1050; open_film works it out again through playback_speed_of. With a film open, a new speed
  // also starts play.
  if (state().film_open == 0) return;
  if (v == 5) playback_speed = 1000;
  double rate = playback_speed / 1000.0;
  player().set_rate(rate);
  player().play();
}

// texts: 4867
void OstivaForm::Slider3_MouseMove() { inici[9]->setText(q(text(4867) + number_text(Slider3->value() * 20) + "%")); }

void OstivaForm::Slider4_Change() {
  // Position 10 gives 0 and each step below it takes off 200, so the starting position 2 gives
  // -1600 and position 0 gives -2000. open_film uses the same formula.
  int volume = (Slider4->value() - 10) * 200;
  player().set_volume(volume);
  if (barraminima_loaded()) barraminima().Slider4->setValue(Slider4->value());
}

void OstivaForm::Text1_Change(int index) {
  if (index != 1) return;
  // A step no number can be is refused once and the last one kept.
  const std::optional<double> step = frame::field_value(b(Text1[1]->text()), frame::field_name(text(5020)));
  if (!step) return;
  state().position_step = *step;
  // setText moves the cursor to the end of a box, so a box on the bar that already shows this step
  // is left alone.
  if (barraminima_loaded() && barraminima().Text1->text() != Text1[1]->text())
    barraminima().Text1->setText(Text1[1]->text());
}

// ---------------------------------------------------------------- transport

// texts: 4819
void OstivaForm::cmdplay_Click() {
  State& s = state();
  s.sequence_start = box_number(inicial);
  s.sequence_end = box_number(ultimo);
  set_clock(1);
  if (load_failed > 0) return;
  // The order of these three corrections matters, since the second can push the end past the film
  // and the third brings it back. In a film of 600 with marks 580 and 50, the end first becomes
  // 680 and is then cut to 600.
  if (s.sequence_start > s.media_length) {
    s.sequence_start = 1;
    inicial->setText(q(number_text(s.sequence_start)));
  }
  if (s.sequence_end < s.sequence_start) {
    s.sequence_end = s.sequence_start + 100;
    ultimo->setText(q(number_text(s.sequence_end)));
  }
  if (s.sequence_end > s.media_length) {
    s.sequence_end = s.media_length;
    ultimo->setText(q(number_text(s.sequence_end)));
  }
  QSlider* bar = barraminima().Slider1;
  // The minimum is set twice because the first call is capped by the old maximum. Going from 1 to
  // 100 over to 300 to 400, the minimum first stops at 100, the maximum then moves to 400, and the
  // last call reaches 300.
  set_range_min(bar, rt::round_half_even(s.sequence_start));
  bar->setMaximum(rt::round_half_even(s.sequence_end));
  bar->setMinimum(rt::round_half_even(s.sequence_start));
  player().play();
  player().set_position(s.sequence_start);
  caption_pause(4819);
}

void OstivaForm::resume_at_still(int caption) {
  // Resume exactly where the film was halted.
  double at = state().still_position;
  // place_film may change its argument to keep it within the film; the local copy leaves
  // still_position as it was.
  place_film(at);
  player().play();
  set_clock(1);
  caption_pause(caption);
}

// texts: 4812 4813 4814
void OstivaForm::cmdpause_Click() {
  Player& p = player();
  if (p.state() == Player::kPaused) {
    resume_at_still(4812);
  } else if (p.state() == Player::kRunning) {
    // The position is read after the pause, so it is the place where the film really halted and
    // not one it has already run past. Resuming later seeks to this figure.
    p.pause();
    state().still_position = p.position();
    set_clock(0);
    caption_pause(4813);
  } else {
    resume_at_still(4814);
  }
}

void OstivaForm::step_by(double signed_step) {
  if (state().film_open == 0) return;
  // Only place_film limits the target, and it keeps it within the film, not within the marks. A
  // step that lands past the end mark makes the next tick end the sequence.
  double target = player().position() + signed_step;
  set_clock(0);
  place_film(target);
  set_clock(1);
}

// The signs follow the captions the buttons are built with and not their names: cmdbackward, built
// as Avance, moves the film on, and cmdforward, built as Retroceso, moves it back.
void OstivaForm::cmdbackward_Click() { step_by(state().position_step); }
void OstivaForm::cmdforward_Click() { step_by(-state().position_step); }
void OstivaForm::cmdexit_Click() { close(); }

// ---------------------------------------------------------------- marks

void OstivaForm::clear_selections() {
  Slider1->set_sel_length(0);
  Slider2->set_sel_length(0);
}

namespace {
// With a selection these give its two ends, otherwise both give the thumb's position. A selection
// from 40 of length 30 yields 40 and 70; with none and the thumb at 55, both yield 55.
int mark_start(const MarkSlider* s) { return s->SelLength > 0 ? s->SelStart : s->value(); }
int mark_end(const MarkSlider* s) { return s->SelLength > 0 ? s->SelStart + s->SelLength : s->value(); }

}  // namespace

void OstivaForm::range_copy(QSlider* s, int m, int n) {
  // Each bound is set only when it does not cross the other, so a range lying wholly above the old
  // one needs a second pass. From 1 to 100 over to 300 to 400, the first pass sets only the
  // maximum and the second sets the minimum.
  for (int pass = 0; pass < 2; ++pass) {
    if (m < s->maximum()) s->setMinimum(m);
    if (n > s->minimum()) s->setMaximum(n);
  }
}

// texts: 4827 4828 4829 4830 4831 4844 3215 3216
void OstivaForm::Command3_Click(int index) {
  State& s = state();
  QSlider* bar = barraminima().Slider1;
  const auto bar_min = [&] { set_range_min(bar, rt::round_half_even(s.sequence_start)); };
  const auto bar_max = [&] {
    const int m = rt::round_half_even(s.sequence_end);
    // Qt lowers the minimum when a maximum below it is set, so the maximum stops at the minimum
    // instead.
    bar->setMaximum(std::max(m, bar->minimum()));
  };
  const auto set_start = [&](double v) {
    s.sequence_start = v;
    inicial->setText(q(number_text(v)));
  };
  const auto set_end = [&](double v) {
    s.sequence_end = v;
    ultimo->setText(q(number_text(v)));
  };
  // Cases 0 to 2 take the marks from the film slider and 6 to 8 do the same from the loupe slider.
  // Cases that break end in clear_selections, as their marks are used up; cases that return leave
  // both selections as they are.
  switch (index) {
    case 0: case 6: {
      set_start(mark_start(index == 0 ? Slider2 : Slider1));
      bar_min();
      break;
    }
    case 1: case 7: {
      set_end(mark_end(index == 1 ? Slider2 : Slider1));
      bar_max();
      break;
    }
    case 2: case 8: {
      MarkSlider* sl = index == 2 ? Slider2 : Slider1;
      if (sl->SelLength > 0) {
        set_start(mark_start(sl));
        set_end(mark_end(sl));
      } else {
        frame::show_message(text(index == 2 ? 4827 : 4831));
        // Without a selection, case 8 ends here, while case 2 goes on and merely sets the bar's
        // range from the unchanged marks.
        if (index == 8) break;
      }
      // The same order as in cmdplay_Click: the first call may be capped by the old maximum and is
      // repeated once bar_max has made room.
      bar_min();
      bar_max();
      bar_min();
      break;
    }
    case 3: {
      const int v = mark_start(Slider2);
      // The loupe must keep some width, so a start at or past its maximum is refused instead of
      // dragging the maximum along. Case 4 guards the other end in the same way. Both change only
      // the loupe's range and leave the sequence marks alone.
      if (v >= Slider1->maximum()) {
        frame::show_message(text(4828));
      } else {
        inici[1]->setText(q(number_text(v)));
        Slider1->setMinimum(v);
      }
      break;
    }
    case 4: {
      const int v = mark_end(Slider2);
      if (Slider1->minimum() >= v) {
        frame::show_message(text(4829));
      } else {
        inici[2]->setText(q(number_text(v)));
        Slider1->setMaximum(v);
      }
      break;
    }
    case 5: {
      if (Slider2->SelLength > 0) {
        const int a = mark_start(Slider2), e = mark_end(Slider2);
        // The boxes show the new marks too, so that the next play keeps them.
        set_start(a);
        inici[1]->setText(q(number_text(a)));
        // The loupe is first opened up to the film's length, so that the new minimum fits, and is
        // then narrowed to the new end. From 1 to 100 with a selection of 300 to 400 in a film of
        // 600, the maximum goes to 600, the minimum to 300 and the maximum back to 400.
        Slider1->setMaximum(std::max(s.media_length, Slider1->minimum()));
        Slider1->setMinimum(std::min(a, Slider1->maximum()));
        set_end(e);
        inici[2]->setText(q(number_text(e)));
        Slider1->setMaximum(std::max(e, Slider1->minimum()));
        bar_min();
        bar_max();
        bar_min();
      } else {
        frame::show_message(text(4830));
      }
      break;
    }
    case 9:
      range_copy(Slider2, Slider1->minimum(), Slider1->maximum());
      inici[3]->setText(q(number_text(Slider2->minimum())));
      inici[4]->setText(q(number_text(Slider2->maximum())));
      break;
    case 10:
      // Undoes case 9: a film slider narrowed to 300 to 400 in a film of 600 goes back to 1 to
      // 600.
      Slider2->setMinimum(std::min(1, Slider2->maximum()));
      if (s.media_length > 0) Slider2->setMaximum(s.media_length);
      Slider2->setMinimum(1);
      inici[3]->setText(q(number_text(Slider2->minimum())));
      inici[4]->setText(q(number_text(Slider2->maximum())));
      break;
    case 11:
      measurement::show_sequence_list(*this);
      return;
    case 12: {
      const Bytes& help = frame::state().help_file;
      if (help.empty()) {
        frame::show_message(text(3215, 3216));
        return;
      }
      // A help file that is missing or cannot be shown is told in the
      // program's words, as the main window's Help does.
      try {
        platform::open_help_contents(help);
      } catch (const rt::Error& e) {
        frame::show_message(rt::error_words(e, frame::state().language));
      }
      return;
    }
    case 13: {
      frame::State& fs = frame::state();
      fs.language = fs.language == 1 ? 2 : 1;
      // Only line 12 changes; the other lines stay as they stand.
      frame::rewrite_active_line(12, fs.language);
      // The mark is looked for in a capitalised copy, so its case does not matter, but the name is
      // cut from the original. Everything from the mark on is replaced: guide_sp.chm becomes
      // guide_en.chm and the reverse. A name with neither mark stays as it is.
      const Bytes up = rt::upper(fs.help_file);
      if (fs.language == 1) {
        const auto at = up.find("_EN");
        if (at != Bytes::npos) fs.help_file = fs.help_file.substr(0, at) + "_sp.chm";
      } else if (up.find("_EN") == Bytes::npos) {
        const auto at = up.find("_SP");
        if (at != Bytes::npos) fs.help_file = fs.help_file.substr(0, at) + "_en.chm";
      }
      // The text tables have to be reopened before apply_captions, which takes its words from
      // them.
      rt::Trap t(text(2701));
      frame::reopen_text_tables(t, fs.language);
      apply_captions();
      return;
    }
    case 15:
      s.video_window_width = player().window_size().width();
      s.video_window_height = player().window_size().height();
      capture(s.film_file_name, kPhoto);
      return;
    case 16: {
      CienfotosForm& c = cienfotos();
      c.show();
      c.raise();
      const double a = box_number(inicial), e = box_number(ultimo);
      {
        // With the signals blocked, the window's own handlers do not react to each value while the
        // pair is half set. The two capture calls below then make both previews from the finished
        // values.
        const QSignalBlocker q0(c.Text1[0]), q1(c.Text1[1]);
        c.Text1[0]->setText(q(plain_number(a)));
        c.Text1[1]->setText(q(plain_number(e)));
      }
      for (int k : {0, 1}) {
        const QSignalBlocker quiet(c.Slider1[k]);
        c.Slider1[k]->setRange(0, s.media_length);
        c.Slider1[k]->setValue(rt::round_half_even(k == 0 ? a : e));
      }
      c.Text1[2]->setText(QStringLiteral("100"));
      capture(s.film_file_name, kStartPreview);
      capture(s.film_file_name, kEndPreview);
      return;
    }
    case 17: {
      // The program's About box, which the caption passes fill with the
      // application's title, version and description; it stands above the
      // video window, the main window being hidden in this application.
      forms::frmAboutForm& about = forms::frmAbout();
      // winId makes Qt create the native window. Before that windowHandle returns null and the box
      // could not be tied to this window.
      about.winId();
      if (QWindow* w = about.windowHandle()) w->setTransientParent(windowHandle());
      platform::show_modal(about);
      return;
    }
    case 18:
      s.frame_size_switch = s.frame_size_switch == 1 ? 0 : 1;
      Command3[18]->setText(q(text(s.frame_size_switch == 1 ? 217 : 200)));
      captions_.fit(this);
      return;
    default:
      return;
  }
  clear_selections();
}

void OstivaForm::Command4_Click() {
  State& s = state();
  // range_copy reaches both bounds only when the first lies below the second, so equal or crossed
  // marks are turned away before the loupe is touched.
  if (s.sequence_start >= s.sequence_end) {
    frame::show_message(text(4844));
    return;
  }
  range_copy(Slider1, rt::round_half_even(s.sequence_start), rt::round_half_even(s.sequence_end));
  inici[1]->setText(q(number_text(s.sequence_start)));
  inici[2]->setText(q(number_text(s.sequence_end)));
}

void OstivaForm::inici_Click(int) {
  // The clock keeps its pace: a click on a label reads the marks only.
  State& s = state();
  QSlider* bar = barraminima().Slider1;
  // Brings the marks back within the film by the rules of cmdplay_Click, but takes only the start
  // from its box and neither moves nor plays the film. The label that was clicked makes no
  // difference.
  const int v = rt::round_half_even(box_number(inicial));
  s.sequence_start = v;
  if (s.sequence_start > s.media_length) {
    s.sequence_start = 1;
    inicial->setText(q(number_text(1)));
    set_range_min(bar, 1);
  }
  if (!(s.sequence_end >= s.sequence_start)) {
    s.sequence_end = s.sequence_start + 100;
    ultimo->setText(q(number_text(s.sequence_end)));
    bar->setMaximum(rt::round_half_even(s.sequence_end));
  }
  if (s.sequence_end > s.media_length) {
    s.sequence_end = s.media_length;
    ultimo->setText(q(number_text(s.sequence_end)));
    bar->setMaximum(rt::round_half_even(s.sequence_end));
  }
  Text1[0]->setText(q(number_text(v) + " - " + plain_number(s.media_length)));
}

// texts: 4854 4855 4856
void OstivaForm::repeat_Click() {
  State& s = state();
  // The button's caption decides the direction: repeat goes on only when it shows exactly text
  // 4854. end_of_sequence reads the flag when a stretch runs out.
  s.repeat_on = repeat->text() == q(text(4854)) ? 1 : 0;
  repeat->setText(q(text(s.repeat_on == 1 ? 4855 : 4856)));
  captions_.fit(this);
}

void OstivaForm::inicial_GotFocus() {
  State& s = state();
  // Only a stretch picked through choose_stretch leaves a seek waiting, so merely clicking into
  // the start box does not move the film.
  if (s.seek_pending != 1) return;
  set_clock(0);
  double at = rt::round_half_even(s.sequence_start);
  place_film(at);
  set_clock(1);
  s.seek_pending = 0;
}

void OstivaForm::choose_stretch(double start, double end) {
  State& s = state();
  s.sequence_start = start;
  s.sequence_end = end;
  inicial->setText(q(number_text(s.sequence_start)));
  ultimo->setText(q(number_text(s.sequence_end)));
  // Giving the box the focus can run inicial_GotFocus by itself, but no focus event comes when the
  // box already has it. The direct call covers that case, and the flag, lowered after the first
  // seek, keeps the second call from seeking again.
  s.seek_pending = 1;
  inicial->setFocus();
  inicial_GotFocus();
}

OstivaForm& Ostiva() { return forms::detail::form<OstivaForm>("Ostiva"); }
bool ostiva_loaded() { return forms::detail::find_form("Ostiva") != nullptr; }

}  // namespace video
