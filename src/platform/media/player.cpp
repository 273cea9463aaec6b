#include "platform/media/player.h"

#include <QMediaPlayer>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "runtime/text.h"

namespace platform::media {

VideoWindow::VideoWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("video_window"));
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoWindow::show_image(const QImage& image) {
  image_ = image;
  update();
}

void VideoWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (image_.isNull())
    p.fillRect(rect(), Qt::black);
  else
    p.drawImage(rect(), image_);
}

Player::Player() : decoder_(std::make_unique<FilmDecoder>(true)), window_(std::make_unique<VideoWindow>()) {
  decoder_->on_frame([this](const Frame& f) {
    // While it runs every frame is shown; a placed film shows only the frame
    // of its position, which frame_at hands over.
    if (state_ == kRunning || f.pts_us == placed_pts_us_) show_frame(f);
    if (state_ == kRunning && seek_target_us_ >= 0 && std::llabs(f.pts_us - seek_target_us_) <= near_us())
      seek_target_us_ = -1;
  });
  // no trap: the player's own state; the video window's handlers hold their traps
  connect(&decoder_->player(), &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus st) {
    if (st == QMediaPlayer::EndOfMedia && film_ && state_ == kRunning) {
      ended_ = true;
      placed_ = duration();
    }
  });
}

Player::~Player() = default;

int64_t Player::near_us() const {
  const double frame = decoder_->info().frame_duration > 0 ? decoder_->info().frame_duration : 0.04;
  return static_cast<int64_t>(2 * frame * 1e6);
}

void Player::show_frame(const Frame& f) {
  shown_pts_us_ = f.pts_us;
  window_->show_image(f.image());
}

void Player::release() {
  decoder_->close();
  film_ = false;
  ended_ = false;
  state_ = kStopped;
  placed_ = 0;
  placed_pts_us_ = -1;
  shown_pts_us_ = -1;
  seek_target_us_ = -1;
  window_->show_image({});
  window_->hide();
}

bool Player::open(const QString& host_path, QString* why) {
  release();
  const FilmInfo info = decoder_->open(host_path);
  QString failure = info.error;
  if (failure.isEmpty() && !info.has_video) failure = QStringLiteral("the file holds no picture");
  if (!failure.isEmpty()) {
    release();
    if (why) *why = failure;
    return false;
  }
  film_ = true;
  run_from_ = 0;
  open_size_ = info.size;
  window_->setWindowTitle(host_path);
  window_->resize(info.size);
  placed_pts_us_ = decoder_->last().pts_us;
  show_frame(decoder_->last());
  window_->show();
  int v = volume_;
  set_volume(v);
  decoder_->player().setPlaybackRate(rate_);
  decoder_->player().play();
  state_ = kRunning;
  return true;
}

double Player::duration() const { return film_ ? decoder_->info().duration : 0; }

double Player::position() const {
  if (!film_) return 0;
  if (state_ != kRunning) return placed_;
  if (ended_) return duration();
  // Until the backend's clock has moved past the place the film started
  // from, that place is the position.
  return std::clamp(std::max(run_from_, decoder_->player().position() / 1000.0), 0.0, duration());
}

void Player::play() {
  if (!film_) return;
  const double at = position();
  if (rt::round_half_even(at) == rt::round_half_even(duration())) {
    double zero = 0;
    state_ = kPaused;
    set_position(zero);
  } else if (state_ == kRunning && !ended_) {
    // A running film runs on from where it is, at the rate now set.
    decoder_->player().setPlaybackRate(rate_);
    return;
  } else if (ended_ || state_ == kStopped) {
    double here = at;
    state_ = kPaused;
    set_position(here);
  }
  ended_ = false;
  run_from_ = placed_;
  seek_target_us_ = -1;
  // The backend starts where the film was placed, not where it last played.
  decoder_->play_from(placed_, rate_);
  state_ = kRunning;
}

void Player::pause() {
  if (!film_) return;
  if (state_ == kRunning) {
    decoder_->player().pause();
    if (seek_target_us_ >= 0 && !ended_) {
      // Placed while running and no frame of the new place shown yet: the
      // frame on show is of the old place, so the film stands where its
      // clock is, on the frame decoded there.
      double at = position();
      state_ = kPaused;
      set_position(at);
      return;
    }
    // The paused film stands on the frame on show.
    placed_ = ended_ ? duration() : (shown_pts_us_ >= 0 ? shown_pts_us_ / 1e6 : position());
    placed_pts_us_ = shown_pts_us_;
  }
  state_ = kPaused;
}

void Player::stop() {
  if (!film_) return;
  decoder_->player().pause();
  state_ = kStopped;
  double zero = 0;
  set_position(zero);
}

void Player::set_rate(double& rate) {
  if (rate <= 0) rate = 0.002;
  rate_ = rate;
  if (film_) decoder_->player().setPlaybackRate(rate);
}

bool Player::set_position(double& seconds) {
  if (!film_) return true;
  seconds = std::clamp(seconds, 0.0, duration());
  ended_ = false;
  placed_ = seconds;
  seek_target_us_ = -1;
  if (state_ == kRunning) {
    run_from_ = seconds;
    seek_target_us_ = frame_target_us(seconds);
    decoder_->player().setPosition(static_cast<qint64>(std::floor(seconds * 1000 + 1e-6)));
    return true;
  }
  const Frame f = decoder_->frame_at(seconds);
  if (f.valid()) {
    placed_pts_us_ = f.pts_us;
    show_frame(f);
    return true;
  }
  // No picture there: none is shown, and none can be taken for the position.
  placed_pts_us_ = shown_pts_us_ = -1;
  window_->show_image({});
  return false;
}

void Player::set_volume(int& volume) {
  volume = std::clamp(volume, -10000, 0);
  volume_ = volume;
  decoder_->set_volume(std::pow(10.0, volume / 2000.0));
}

QSize Player::window_size() const { return window_->size(); }

bool Player::shows_position() const {
  if (!film_) return true;
  // After a seek the frame on show is of the old place until one of the new
  // place arrives.
  if (state_ == kRunning) return shown_pts_us_ >= 0 && seek_target_us_ < 0;
  return shown_pts_us_ >= 0 && shown_pts_us_ == placed_pts_us_;
}

Frame Player::frame_at(double seconds) {
  if (!film_) return {};
  const bool held = state_ == kRunning && !ended_;
  if (held) decoder_->player().pause();
  const Frame f = decoder_->frame_at(seconds);
  if (held) decoder_->player().play();
  return f;
}

}  // namespace platform::media
