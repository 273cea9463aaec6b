#include "platform/media/film_decoder.h"

#include <QAudioOutput>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMediaPlayer>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <QVideoSink>

#include <algorithm>
#include <cmath>

namespace platform::media {

namespace {
// The backend the program plays through; it must be chosen before the first
// player exists.
void choose_backend() {
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}
}  // namespace

int64_t frame_target_us(double seconds) { return static_cast<int64_t>(std::floor(seconds * 1e6 + 1e-3)) + 1; }

QImage Frame::image() const {
  if (!valid()) return {};
  if (!picture.isNull()) return picture;
  QVideoFrame f = video;
  return f.toImage().convertToFormat(QImage::Format_RGB888);
}

FilmDecoder::FilmDecoder(bool sound, QObject* parent) : QObject(parent), sound_(sound) { choose_backend(); }

FilmDecoder::~FilmDecoder() {
  if (player_) {
    player_->stop();
    player_->setVideoSink(nullptr);
  }
}

QMediaPlayer& FilmDecoder::player() {
  if (!player_) {
    player_ = std::make_unique<QMediaPlayer>();
    sink_ = std::make_unique<QVideoSink>();
    player_->setVideoSink(sink_.get());
    if (sound_) {
      audio_ = std::make_unique<QAudioOutput>();
      player_->setAudioOutput(audio_.get());
    }
    // The backend emits frames on its decoding thread: queued to this one.
    connect(sink_.get(), &QVideoSink::videoFrameChanged, this, &FilmDecoder::deliver, Qt::QueuedConnection);
  }
  if (!player_loaded_ && info_.opened) {
    player_loaded_ = true;
    QString source = path_;
    // A film the backend could not place plays from a copy it can.
    if (!reader_.info().stream_lengths) {
      auto copy = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/film-XXXXXX.mp4"));
      if (copy->open()) {
        copy->close();
        if (remux_for_playback(path_, copy->fileName())) {
          source = copy->fileName();
          playback_copy_ = std::move(copy);
        }
      }
    }
    player_->setSource(QUrl::fromLocalFile(source));
  }
  return *player_;
}

void FilmDecoder::play_from(double seconds, double rate) {
  QMediaPlayer& p = player();
  // At the film's end the backend takes no further seek until it has been
  // stopped.
  if (p.mediaStatus() == QMediaPlayer::EndOfMedia) p.stop();
  p.setPosition(static_cast<qint64>(std::floor(std::max(0.0, seconds) * 1000 + 1e-6)));
  p.setPlaybackRate(rate);
  p.play();
}

void FilmDecoder::set_volume(double amplitude) {
  if (!audio_ && sound_) player();
  if (audio_) audio_->setVolume(static_cast<float>(std::clamp(amplitude, 0.0, 1.0)));
}

void FilmDecoder::deliver(const QVideoFrame& f) {
  if (!f.isValid() || !player_) return;
  Frame fr;
  fr.pts_us = f.startTime() >= 0 ? f.startTime() : player_->position() * 1000;
  fr.present = true;
  fr.video = f;
  last_ = fr;
  if (shown_) shown_(last_);
}

bool FilmDecoder::wait_until(const std::function<bool()>& done, int timeout_ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() >= timeout_ms) return false;
    QEventLoop loop;
    QTimer::singleShot(2, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  return true;
}

void FilmDecoder::close() {
  if (player_) {
    player_->stop();
    player_->setSource(QUrl());
  }
  player_loaded_ = false;
  playback_copy_.reset();
  reader_.close();
  path_.clear();
  info_ = {};
  last_ = {};
}

FilmInfo FilmDecoder::open(const QString& host_path, int) {
  close();
  FilmInfo info;
  QString failure;
  if (!reader_.open(host_path, &failure)) {
    info.error = failure.isEmpty() ? QStringLiteral("cannot be played") : failure;
    info_ = info;
    return info;
  }
  const FrameReader::Info& r = reader_.info();
  info.opened = true;
  info.has_video = r.has_video;
  info.duration = r.duration;
  info.size = r.size;
  info.frame_duration = r.frame_duration;
  path_ = host_path;
  info_ = info;
  if (info.has_video) {
    Frame first = frame_at(0);
    if (!first.valid()) info_.has_video = false;
  }
  return info_;
}

Frame FilmDecoder::frame_at(double seconds) {
  if (!info_.has_video) return {};
  Frame f;
  if (!reader_.frame_at(frame_target_us(std::max(0.0, seconds)), &f.pts_us, &f.picture)) return {};
  f.present = true;
  last_ = f;
  if (shown_) shown_(last_);
  return f;
}

bool FilmDecoder::frames_at(const std::vector<double>& times, const std::function<bool(const Frame&)>& take) {
  for (double t : times) {
    const Frame f = frame_at(t);
    if (!f.valid() || !take(f)) return false;
  }
  return true;
}

}  // namespace platform::media
