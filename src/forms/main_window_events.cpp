// The main window's own events: the close request and the clean-up of the
// run, its placement on the screen, and the events whose handlers app/
// binds (VorlanForm::Handlers).
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "forms/forms.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "platform/dialogs.h"
#include "platform/settings_store.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace forms {

using namespace frame;

void VorlanForm::Form_Load() {
  if (handlers.load) handlers.load(*this);
}

void VorlanForm::Form_Resize() {
  if (handlers.resize) handlers.resize(*this);
}

void VorlanForm::Timer2_Timer() {
  if (handlers.timer2) handlers.timer2(*this);
}

void VorlanForm::dos_MouseDown(int index, Qt::MouseButton button) {
  if (handlers.dos_mouse_down) handlers.dos_mouse_down(*this, index, button);
}

void VorlanForm::dos_MouseMove(int index) {
  if (handlers.dos_mouse_move) handlers.dos_mouse_move(*this, index);
}

void VorlanForm::contextual_Click(int index) {
  if (handlers.contextual_click) handlers.contextual_click(*this, index);
}

void VorlanForm::mnuFileExit_Click() {
  if (handlers.exit_item) handlers.exit_item(*this, "mnuFileExit_Click ");
}
void VorlanForm::fin_de_programa_Click() {
  if (handlers.exit_item) handlers.exit_item(*this, "fin_de_programa_Click ");
}
void VorlanForm::Fin_de_sesion_Click() {
  if (handlers.exit_item) handlers.exit_item(*this, "Fin_de_sesi\xf3n_Click ");
}
void VorlanForm::Finalizar_Click() {
  if (handlers.exit_item) handlers.exit_item(*this, "Finalizar_Click ");
}

void VorlanForm::Form_QueryUnload(bool& cancel) {
  State& s = state();
  cancel = false;
  if (s.closing_flag == 1) {
    s.closing_flag = 0;
    return;
  }
  rt::Trap t("Form_QueryUnload ");
  int answer = platform::kYes;
  // texts: 2703
  t([&] {
    answer = frame::show_message(text(2703), int(platform::kYesNo) | int(platform::kQuestion));
  });
  if (answer == platform::kNo) cancel = true;
}

void VorlanForm::closeEvent(QCloseEvent* event) {
  if (!unloaded_) {
    bool cancel = false;
    Form_QueryUnload(cancel);
    if (cancel) {
      event->ignore();
      return;
    }
  }
  Form_Unload();
  event->accept();
}

void VorlanForm::Form_Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  State& s = state();
  rt::Trap t("Form_Unload ");
  int quiet = 1;
  t.probe(quiet, {rt::kSubscriptOutOfRange});
  t([&] { platform::QtDialogs::set_owner(nullptr); });  // 1: no more menu messages
  t([&] { unload_other_forms(); });                     // 2
  // 3: a minimised window, or one that closes before its placement was
  // restored, leaves the user's stored placement as it was.
  if (!isMinimized() && placement_restored_) save_placement(t);
  t([&] { rt::files().close_all(); });                  // 4
  open_message_table(t, s.language);                    // 5
  if (handlers.close_services) handlers.close_services();  // 6
  t([&] { Timer2->stop(); });                           // 7
  if (s.app_mode != 143) delete_working_files();        // 8
  // 9: the end of the program follows when the event loop runs.
  QCoreApplication::quit();
}

namespace {
constexpr int kUsableWindowPixels = 100;
// The placement moved and shrunk, as little as needed, into the available
// area of the screen it is on (or of the first one).
QRect placement_on_screen(const QRect& wanted) {
  const QScreen* screen = QGuiApplication::screenAt(wanted.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return wanted;
  const QRect room = screen->availableGeometry();
  if (room.isEmpty()) return wanted;
  QRect r = wanted;
  r.setWidth(std::min(r.width(), room.width()));
  r.setHeight(std::min(r.height(), room.height()));
  r.moveLeft(std::clamp(r.left(), room.left(), room.right() + 1 - r.width()));
  r.moveTop(std::clamp(r.top(), room.top(), room.bottom() + 1 - r.height()));
  return r;
}
// Once the window manager has framed the window (the first move, resize or
// paint with a frame of its own), the frame, title bar included, is kept on
// the screen:
// the placement restored before could only keep the client area there.
class FrameOnScreen : public QObject {
 public:
  explicit FrameOnScreen(QWidget* window) : QObject(window), window_(window) {}
  // no trap: the window's placement on the screen alone
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (watched != window_ || !window_->isVisible() ||
        (type != QEvent::Move && type != QEvent::Resize && type != QEvent::Paint))
      return false;
    const QRect frame = window_->frameGeometry(), client = window_->geometry();
    // Until the frame is known it is the client area, already on the screen.
    if (frame == client) return false;
    // Only a frame whose title bar or left edge lies off the screen is
    // moved: the client area was placed on it, so that is all a frame adds.
    const QScreen* screen = window_->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    const QRect placed = placement_on_screen(frame);
    if (!room.isEmpty() && (frame.top() < room.top() || frame.left() < room.left()) && placed != frame) {
      const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                             frame.right() - client.right(), frame.bottom() - client.bottom());
      window_->setGeometry(placed.marginsRemoved(margins));
    }
    window_->removeEventFilter(this);
    deleteLater();
    return false;
  }

 private:
  QWidget* window_;
};
}  // namespace

void VorlanForm::restore_placement(rt::Trap& t) {
  // texts: 2647-2650
  const int keys[4] = {2647, 2648, 2649, 2650};
  const char* defaults[4] = {"1000", "1000", "6500", "6500"};
  double v[4] = {0, 0, 0, 0};
  const QRect g = geometry();
  v[0] = g.x() * kTwipsPerPixel;
  v[1] = g.y() * kTwipsPerPixel;
  v[2] = g.width() * kTwipsPerPixel;
  v[3] = g.height() * kTwipsPerPixel;
  for (int i = 0; i < 4; ++i) {
    t([&] {
      const Bytes value = platform::get_setting("Settings", text(keys[i]), defaults[i]);
      const Bytes trimmed = rt::trim(value);
      const double number = rt::read_number(trimmed);
      // A stored value that is not a number cannot be converted.
      if (trimmed.empty() || (number == 0.0 && trimmed.find_first_not_of("0.-+ ") != Bytes::npos))
        rt::raise(rt::kTypeMismatch, value);
      v[i] = double(float(number));
    });
  }
  // A stored size too small to work in (zero, negative, a few pixels) gives
  // the design's size.
  for (int i : {2, 3})
    if (twips_to_pixels(v[i]) < kUsableWindowPixels) v[i] = rt::read_number(defaults[i]);
  // The values are the client area's, as the save wrote them: the frame is
  // not known before the window is shown, and mixing the two made the window
  // grow by the frame at every run.
  setGeometry(placement_on_screen(
      QRect(twips_to_pixels(v[0]), twips_to_pixels(v[1]), twips_to_pixels(v[2]), twips_to_pixels(v[3]))));
  if (!placement_restored_) installEventFilter(new FrameOnScreen(this));
  placement_restored_ = true;
}

void VorlanForm::save_placement(rt::Trap& t) {
  // texts: 2706-2709
  const QRect g = geometry();
  const double v[4] = {g.x() * kTwipsPerPixel, g.y() * kTwipsPerPixel, g.width() * kTwipsPerPixel,
                       g.height() * kTwipsPerPixel};
  const int keys[4] = {2706, 2707, 2708, 2709};
  bool kept = true;
  for (int i = 0; i < 4; ++i)
    t([&] { kept = platform::save_setting("Settings", text(keys[i]), rt::print_number(float(v[i]))) && kept; });
  // A store the user may not write is told once, not once a value; the
  // closing goes on and the placement kept before stays as it was.
  // texts: 8807
  if (!kept) t([&] { show_message(text(8807) + rt::from_utf8(platform::settings_store_place())); });
}

}  // namespace forms
