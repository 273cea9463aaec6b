#include "video/capture.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QPixmap>
#include <QApplication>
#include <QProgressDialog>

#include <cmath>
#include <filesystem>

#include "commands/options.h"
#include "forms/form_registry.h"
#include "forms/forms.h"
#include "frame/file_chooser.h"
#include "frame/kept_files.h"
#include "frame/state.h"
#include "frame/slots.h"
#include "frame/texts.h"
#include "platform/dialogs.h"
#include "platform/drive.h"
#include "platform/media/film_decoder.h"
#include "platform/media/player.h"
#include "runtime/errors.h"
#include "runtime/trap.h"
#include "runtime/typed_number.h"
#include "frame/typed_fields.h"
#include "templates/popup_actions.h"
#include "video/ostiva.h"
#include "video/state.h"

namespace video {

using frame::text;
using platform::media::FilmDecoder;
using platform::media::Frame;

namespace {

QString qstr_of(const Bytes& b) { return rt::to_qstring(b); }
QString host(const Bytes& path) { return QString::fromStdString(platform::map_path(path).string()); }
constexpr int k = platform::kTwipsPerPixel;

// texts: 9 96
void capture_failed() { frame::show_message(text(9) + "\r" + text(96)); }

// texts: 8572
void tell_no_photo_at_the_ends() { frame::show_message(text(8572)); }

enum class Written { kYes, kNoPicture, kWriteFailed };

// Writes a picture at the size the frame-size switch selects, as a 24-bit
// bitmap, in place of the file's old picture only once it is whole (a
// failed write is told by the writer, the old picture kept).
Written write_picture(QImage image, const Bytes& path) {
  const State& s = state();
  QSize size = s.frame_size_switch == 1 ? QSize(s.video_window_width, s.video_window_height)
                                        : QSize(s.open_video_width, s.open_video_height);
  if (image.isNull()) return Written::kNoPicture;
  if (size.isValid() && !size.isEmpty() && size != image.size())
    image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QByteArray bitmap;
  QBuffer buffer(&bitmap);
  buffer.open(QIODevice::WriteOnly);
  if (!image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP")) return Written::kNoPicture;
  return frame::write_kept_file(path, std::string_view(bitmap.constData(), size_t(bitmap.size())))
             ? Written::kYes
             : Written::kWriteFailed;
}

Written write_frame(const Frame& f, const Bytes& path) {
  return f.valid() ? write_picture(f.image(), path) : Written::kNoPicture;
}

// The frame at `at` of an open film, or the message that the film holds
// none there (a file cut short): then nothing is written.
Frame readable_frame(FilmDecoder& decoder, const Bytes& film, double at) {
  Frame f = decoder.frame_at(at);
  if (!f.valid()) tell_unreadable_position(film, at);
  return f;
}

// True when the picture is written; a picture not taken is told here.
bool taken(Written w) {
  if (w == Written::kNoPicture) capture_failed();
  return w == Written::kYes;
}

// The grabber's own decoder, kept open on the film last grabbed from: opening
// a large film costs more than decoding its frame, so every grab after the
// first goes straight to the key frame before its position.
struct Grabber {
  FilmDecoder decoder;
  QString path;
  QDateTime modified;
  qint64 size = -1;
};

Grabber& grabber() {
  static Grabber* g = new Grabber;  // outlives the forms that grab
  return *g;
}

// The grabber open on `film`; reopened when the file is another or has
// changed on disk.
FilmDecoder* open_grabber(const Bytes& film) {
  Grabber& g = grabber();
  const QString path = host(film);
  const QFileInfo file(path);
  if (g.decoder.is_open() && g.path == path && file.lastModified() == g.modified && file.size() == g.size)
    return &g.decoder;
  g.path.clear();
  if (!g.decoder.open(path).opened) return nullptr;
  g.path = path;
  g.modified = file.lastModified();
  g.size = file.size();
  return &g.decoder;
}

}  // namespace

Frame grab_frame(const Bytes& film, double seconds) {
  FilmDecoder* d = open_grabber(film);
  return d ? d->frame_at(seconds) : Frame{};
}

void release_grabber() {
  grabber().decoder.close();
  grabber().path.clear();
}

namespace {

void show_file(QLabel* picture, const Bytes& path) {
  // Read afresh: a pixmap loaded by name is cached by name, size and
  // modification second, so a preview or clip rewritten within the same
  // second would show the picture it replaced.
  picture->setPixmap(QPixmap::fromImage(QImage(host(path))));
  picture->repaint();
}

// The counters move only once the photo is written.
void photo_taken(int number, const Bytes& file) {
  State& s = state();
  show_file(imagenes().Image1[s.clip_slot], file);
  s.clip_number = number;
  s.photo_count = std::min(s.photo_count + 1, kPhotoLimit);
  if (++s.clip_slot > kPhotoLimit - 1) s.clip_slot = 0;
}

}  // namespace

// texts: 8570 8571
void tell_unreadable_position(const Bytes& film, double seconds) {
  frame::show_message(text(8570) + number_text(seconds) + text(8571) + "\r" + film);
}

bool place_film(double& seconds) {
  if (player().set_position(seconds)) return true;
  tell_unreadable_position(state().film_file_name, seconds);
  return false;
}

Bytes series_base(const Bytes& chosen) {
  const auto at = rt::upper(chosen).find(".BMP");
  return at == Bytes::npos ? chosen : chosen.substr(0, at);
}

Bytes series_file_name(const Bytes& base, int i) {
  for (int n = 0;; ++n) {
    const Bytes name = base + std::to_string(i) + (n >= 1 ? "(" + std::to_string(n) + ")" : "") + ".bmp";
    if (!std::filesystem::exists(platform::map_path(name))) return name;
  }
}

namespace {
// The most frames a series takes: its files are numbered as records are.
constexpr int kMaxSeriesFrames = 32767;

int series_limit(QSize picture, const Bytes& base) {
  const double frame_bytes = 54.0 + 3.0 * std::max(picture.width(), 1) * std::max(picture.height(), 1);
  std::error_code ec;
  const auto folder = platform::map_path(base).parent_path();
  const auto room = std::filesystem::space(folder.empty() ? std::filesystem::path(".") : folder, ec);
  const double fits = ec ? double(kMaxSeriesFrames) : double(room.available) / frame_bytes;
  return int(std::clamp(std::floor(fits), 0.0, double(kMaxSeriesFrames)));
}
// The film's path without its extension: the series' first proposal.
Bytes film_stem(const Bytes& film) {
  const auto dot = film.find_last_of('.');
  const auto slash = film.find_last_of("\\/");
  return dot != Bytes::npos && (slash == Bytes::npos || dot > slash) ? film.substr(0, dot) : film;
}

bool is_working_base(const Bytes& base) {
  return rt::upper(platform::map_path(base).string()) == rt::upper(platform::map_path(kFrameFileBase.path()).string());
}

// texts: 8573
void tell_working_base() { frame::show_message(text(8573)); }

// A series of many frames: a progress box from the first frame, modal so
// that no other button starts work in the middle of it, and Esc in it (or
// its close box) stops the series.
class SeriesProgress {
 public:
  SeriesProgress(int count, const Bytes& base) : count_(count) {
    // The clock waits for the series as for any handler: the events let
    // through for Esc would run its ticks in the middle of it.
    if (ostiva_loaded()) {
      clock_ = Ostiva().clock_interval();
      Ostiva().set_clock(0);
    }
    if (count_ < 2 || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    box_ = std::make_unique<QProgressDialog>();
    box_->setWindowTitle(qstr_of(text(4763)));
    box_->setLabelText(qstr_of(base));
    box_->setCancelButton(nullptr);
    box_->setRange(0, count_);
    box_->setMinimumDuration(0);
    box_->setWindowModality(Qt::ApplicationModal);
    // no trap: flags the series loop reads
    QObject::connect(box_.get(), &QProgressDialog::canceled, [this] { stop_ = true; });
    // no trap: flags the series loop reads
    QObject::connect(box_.get(), &QDialog::rejected, [this] { stop_ = true; });
    box_->show();
  }
  // Shows `done` frames and lets the events through; true once stopped.
  bool stopped(int done) {
    if (box_) {
      box_->setValue(done);
      QCoreApplication::processEvents();
    }
    return stop_;
  }
  bool was_stopped() const { return stop_; }
  ~SeriesProgress() {
    if (clock_ > 0 && ostiva_loaded()) Ostiva().set_clock(clock_);
  }
  SeriesProgress(const SeriesProgress&) = delete;
  SeriesProgress& operator=(const SeriesProgress&) = delete;

 private:
  int count_;
  int clock_ = 0;
  bool stop_ = false;
  std::unique_ptr<QProgressDialog> box_;
};

}  // namespace

// texts: 4762 4763
void capture(const Bytes& film, int mode) {
  State& s = state();
  if (s.grab_disabled < 0 || film.empty()) return;
  double at = 0;
  const double kept = s.still_position;
  if (mode == kPhoto) {
    auto& p = player();
    if (!p.has_film()) return;
    s.still_position = p.position();
    if (s.still_position == 0 || s.still_position == p.duration()) {
      tell_no_photo_at_the_ends();
      return;
    }
    at = s.still_position;
    ImagenesForm& clips = imagenes();
    clips.show();
    clips.raise();
  } else if (mode == kStartPreview || mode == kEndPreview) {
    // A box holding no position a film can have shows nothing new.
    const rt::TypedValue typed = rt::leading_value(rt::from_qstring(cienfotos().Text1[mode - 2]->text()));
    if (!typed.ok()) return;
    s.still_position = typed.value;
    at = s.still_position;
  }
  if (mode == kPhoto) {
    // The player's own frame: a placed player shows the frame of its
    // position, decoded from the film already; else its reader decodes it
    // once, its backend holding still meanwhile.
    platform::media::Player& p = player();
    QImage picture;
    if (p.state() != platform::media::Player::kRunning && p.shows_position()) {
      picture = p.shown_image();
    } else {
      const Frame f = p.frame_at(at);
      if (!f.valid()) {
        tell_unreadable_position(film, at);
        return;
      }
      picture = f.image();
    }
    const int number = s.clip_number + 1 > kPhotoLimit ? 1 : s.clip_number + 1;
    s.frame_file_base = kFrameFileBase.path();
    const Bytes file = clip_path(number);
    if (!taken(write_picture(picture, file))) return;
    photo_taken(number, file);
    return;
  }
  FilmDecoder* opened = open_grabber(film);
  const auto restore = [&] {
    if (mode == kStartPreview || mode == kEndPreview) s.still_position = kept;
  };
  if (!opened) {
    capture_failed();
    return;
  }
  FilmDecoder& decoder = *opened;
  if (!decoder.info().has_video) {
    restore();
    return;
  }
  switch (mode) {
    case kStartPreview:
    case kEndPreview: {
      s.frame_file_base = kFrameFileBase.path();
      const Bytes file = clip_path(0);
      const Frame f = readable_frame(decoder, film, at);
      if (!f.valid() || !taken(write_frame(f, file))) return;
      show_file(cienfotos().Image1[mode - 2], file);
      restore();
      return;
    }
    case kSeries: {
      CienfotosForm& c = cienfotos();
      // The series is proposed beside the film, or under the name chosen
      // last, never under the working files' base: the photos and previews
      // write over those names. It is written under a name the user gives,
      // new or not.
      const Bytes chosen = frame::choose_file(text(4762), {},
                                              s.series_file_base.empty() ? film_stem(film) : s.series_file_base,
                                              false, text(4763), false);
      if (chosen.empty()) return;
      if (is_working_base(series_base(chosen))) {
        tell_working_base();
        return;
      }
      s.frame_file_base = s.series_file_base = series_base(chosen);
      const rt::TypedValue typed_count = rt::leading_value(rt::from_qstring(c.Text1[2]->text()), rt::Holds::kWhole4);
      const int count = typed_count.ok() ? static_cast<int>(std::floor(typed_count.value)) : 0;
      // A series is refused before its first file when the folder cannot
      // take it: every frame is one bitmap of the film's picture.
      const int most = series_limit(decoder.info().size, s.frame_file_base);
      if (!typed_count.ok() || count <= 0 || count > most) {
        frame::tell_refused_number(frame::field_name(rt::from_qstring(c.Label1[2]->text())), 1, std::max(most, 1));
        return;
      }
      const rt::TypedValue a_typed = rt::leading_value(rt::from_qstring(c.Text1[0]->text()));
      const rt::TypedValue b_typed = rt::leading_value(rt::from_qstring(c.Text1[1]->text()));
      if (!a_typed.ok() || !b_typed.ok()) {
        frame::tell_refused_number(frame::field_name(rt::from_qstring(c.Label1[a_typed.ok() ? 1 : 0]->text())),
                                   rt::Holds::kReal8);
        return;
      }
      const double a = a_typed.value;
      const double range = b_typed.value - a;
      // A film cut short is told before the first file: the latest frame
      // of the series is the one it may lack.
      if (!readable_frame(decoder, film, std::max(a, b_typed.value)).valid()) return;
      // One frame is the start frame.
      const double step = count > 1 ? range / (count - 1) : 0;
      std::vector<double> times;
      for (int i = 0; i < count; ++i) times.push_back(a + i * step);
      SeriesProgress progress(count, s.frame_file_base);
      int written = 0;
      Written last = Written::kYes;
      const auto take = [&](const Frame& f) {
        const Bytes name = series_file_name(s.frame_file_base, written + 1);
        last = write_frame(f, name);
        if (last != Written::kYes) return false;
        ++written;
        show_file(c.Image1[0], name);
        show_file(c.Image1[1], name);
        // Esc stops the series after the frame in hand; the frames written stay.
        return !progress.stopped(written);
      };
      bool ok = true;
      if (step >= 0) {
        ok = decoder.frames_at(times, take);
      } else {
        for (double t : times)
          if (!(ok = take(decoder.frame_at(t)))) break;
      }
      if (progress.was_stopped()) return;
      // A write that failed has told so; the series stops at it.
      if ((!ok || written != count) && last != Written::kWriteFailed) capture_failed();
      return;
    }
    default:
      return;
  }
}

// ---------------------------------------------------------------- clips window

ImagenesForm::ImagenesForm() {
  setObjectName("imagenes");
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("Clips"));
  resize(6990 / k, 5745 / k);
  for (int i = 0; i < 9; ++i) {
    auto* l = new QLabel(this);
    l->setObjectName("Image1");
    l->setScaledContents(true);
    l->setFrameShape(QFrame::Box);
    l->setGeometry((240 + 2160 * (i / 3)) / k, (240 + 1800 * (i % 3)) / k, 2055 / k, 1695 / k);
    l->installEventFilter(this);
    Image1[i] = l;
  }
}

bool ImagenesForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    for (const auto& [i, l] : Image1)
      if (l == watched) {
        rt::trapped("Image1_Click ", [&] { Image1_Click(i); })();
        return true;
      }
  return QWidget::eventFilter(watched, event);
}

// texts: 28 29
void ImagenesForm::Image1_Click(int index) {
  // Saving is the shared popup's: one picture or every photo taken.
  templates::open_shared_popup(templates::kFramePictureOwner - index, 0, {{0, text(28)}, {1, text(29)}});
}

void ImagenesForm::Form_Unload() {
  State& s = state();
  s.clip_number = s.clip_slot = s.photo_count = 0;
  for (auto& [i, l] : Image1) l->clear();
}

void ImagenesForm::closeEvent(QCloseEvent* e) {
  Form_Unload();
  QWidget::closeEvent(e);
}

ImagenesForm& imagenes() { return forms::detail::form<ImagenesForm>("imagenes"); }
bool imagenes_loaded() { return forms::detail::find_form("imagenes") != nullptr; }

// ---------------------------------------------------------------- series window

CienfotosForm::CienfotosForm() {
  setObjectName("cienfotos");
  setWindowTitle(QStringLiteral("Form1"));
  resize(9090 / k, 3495 / k);
  const auto picture = [&](int i, int left) {
    auto* l = new QLabel(this);
    l->setObjectName("Image1");
    l->setScaledContents(true);
    l->setFrameShape(QFrame::Box);
    l->setGeometry(left / k, 120 / k, 2535 / k, 2295 / k);
    Image1[i] = l;
  };
  picture(0, 120);
  picture(1, 5640);
  for (int i : {0, 1}) {
    auto* sl = new QSlider(Qt::Horizontal, this);
    sl->setObjectName("Slider1");
    sl->setGeometry((i == 0 ? 120 : 5640) / k, 2520 / k, 2535 / k, 375 / k);
    Slider1[i] = sl;
    connect(sl, &QSlider::valueChanged, this, rt::trapped("Slider1_Change ", [this, i] { Slider1_Change(i); }));
  }
  const struct { int i, label_left, box_left, top; } boxes[] = {{0, 120, 1440, 3000}, {1, 5640, 6960, 3000}, {2, 2880, 4320, 1200}};
  for (const auto& bx : boxes) {
    Label1[bx.i] = new QLabel(QStringLiteral("Label1"), this);
    forms::name_control(Label1[bx.i], "Label1", bx.i);
    Label1[bx.i]->setGeometry(bx.label_left / k, bx.top / k, 1215 / k, 375 / k);
    Text1[bx.i] = new QLineEdit(QStringLiteral("Text1"), this);
    Text1[bx.i]->setObjectName("Text1");
    Text1[bx.i]->setGeometry(bx.box_left / k, bx.top / k, 1215 / k, 375 / k);
    connect(Text1[bx.i], &QLineEdit::textChanged, this, rt::trapped("Text1_Change ", [this, i = bx.i] { Text1_Change(i); }));
  }
  const struct { int i, left, top; } cmds[] = {{0, 2760, 120}, {1, 4680, 120}, {2, 4320, 1920}, {3, 2880, 1920}};
  for (const auto& c : cmds) {
    auto* w = new QPushButton(QStringLiteral("Command1"), this);
    w->setObjectName("Command1");
    w->setGeometry(c.left / k, c.top / k, (c.i < 2 ? 855 : 1095) / k, 375 / k);
    Command1[c.i] = w;
    connect(w, &QPushButton::clicked, this, rt::trapped("Command1_Click ", [this, i = c.i] { Command1_Click(i); }));
  }
  captions_.take(this, true);
}

void CienfotosForm::apply_captions() {
  if (commands::caption_passes()) commands::caption_passes()();
  fit_captions();
}

void CienfotosForm::Form_Load() { apply_captions(); }

void CienfotosForm::Command1_Click(int index) {
  State& s = state();
  switch (index) {
    case 0:
    case 1: {
      OstivaForm& o = Ostiva();
      const rt::TypedValue typed =
          rt::leading_value(rt::from_qstring((index == 0 ? o.inicial : o.ultimo)->text()), rt::Holds::kWhole4);
      if (!typed.ok()) return;
      const double v = typed.value;
      Text1[index]->setText(qstr_of(plain_number(v)));
      Slider1[index]->setValue(rt::round_half_even(v));
      return;
    }
    case 2:
      s.video_window_width = player().window_size().width();
      s.video_window_height = player().window_size().height();
      capture(s.film_file_name, kSeries);
      hide();
      return;
    case 3:
      hide();
      return;
    default:
      return;
  }
}

void CienfotosForm::Slider1_Change(int index) {
  const QString v = QString::number(Slider1[index]->value());
  if (Text1[index]->text() != v) Text1[index]->setText(v);
}

void CienfotosForm::Text1_Change(int index) {
  if (index == 2) return;
  // A position no slider can show (1e999) moves nothing.
  const rt::TypedValue typed = rt::leading_value(rt::from_qstring(Text1[index]->text()), rt::Holds::kWhole4);
  if (!typed.ok()) return;
  {
    const QSignalBlocker quiet(Slider1[index]);
    Slider1[index]->setValue(rt::round_half_even(typed.value));
  }
  if (isVisible()) capture(state().film_file_name, index + 2);
}

CienfotosForm& cienfotos() {
  if (QWidget* w = forms::detail::find_form("cienfotos")) return static_cast<CienfotosForm&>(*w);
  CienfotosForm& c = forms::detail::form<CienfotosForm>("cienfotos");
  c.Form_Load();
  return c;
}

}  // namespace video
