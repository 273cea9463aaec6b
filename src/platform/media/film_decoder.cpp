#include "platform/media/film_decoder.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QProgressDialog>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <QVideoSink>

#include <algorithm>
#include <cmath>
#include <thread>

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
    // Without a sound device the backend's sound thread fails on the first
    // sound frame and takes the program with it: the film then plays mute.
    if (sound_ && !QMediaDevices::audioOutputs().isEmpty()) {
      audio_ = std::make_unique<QAudioOutput>();
      player_->setAudioOutput(audio_.get());
    }
    // The backend emits frames on its decoding thread: queued to this one.
    // no trap: the decoder hands frames on; the player's handlers hold their traps
    connect(sink_.get(), &QVideoSink::videoFrameChanged, this, &FilmDecoder::deliver, Qt::QueuedConnection);
  }
  if (!player_loaded_ && info_.opened) {
    // Set first: a timer that asks for the player while the copy is made
    // finds it unloaded rather than starting a second copy.
    player_loaded_ = true;
    const int film = generation_;
    const QString source = playback_source();
    // The film was closed meanwhile: nothing to load.
    if (film == generation_) player_->setSource(QUrl::fromLocalFile(source));
  }
  return *player_;
}

QString FilmDecoder::playback_source() {
  if (reader_.info().stream_lengths) return path_;
  auto copy = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/film-XXXXXX.mp4"));
  if (!copy->open()) return path_;
  copy->close();
  auto job = std::make_shared<CopyJob>();
  copy_job_ = job;
  std::thread worker([job, in = path_, out = copy->fileName()] {
    job->ok = remux_for_playback(in, out, [&job](double share) {
      job->per_mille = static_cast<int>(share * 1000);
      return !job->stop;
    });
    job->done = true;
  });
  // The copy runs on its own thread while this one keeps the windows
  // painting; past half a second a progress box shows, and Esc in it gives
  // the copy up.
  std::unique_ptr<QProgressDialog> box;
  QElapsedTimer clock;
  clock.start();
  while (!job->done) {
    if (!box && clock.elapsed() >= 500 && qobject_cast<QApplication*>(QCoreApplication::instance())) {
      box = std::make_unique<QProgressDialog>();
      box->setWindowTitle(QFileInfo(path_).fileName());
      box->setLabelText(QFileInfo(path_).fileName());
      box->setCancelButton(nullptr);
      box->setRange(0, 1000);
      box->setMinimumDuration(0);
      box->setWindowModality(Qt::ApplicationModal);
      // no trap: a flag the decoding job reads
      connect(box.get(), &QProgressDialog::canceled, [job] { job->stop = true; });
      // no trap: a flag the decoding job reads
      connect(box.get(), &QDialog::rejected, [job] { job->stop = true; });
      box->show();
    }
    if (box) box->setValue(job->per_mille);
    QEventLoop loop;
    QTimer::singleShot(15, &loop, &QEventLoop::quit);
    // Until the box stands modal, the user's input waits for the film.
    loop.exec(box ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
  }
  worker.join();
  box.reset();
  if (copy_job_ == job) copy_job_.reset();
  if (!job->ok || job->stop) return path_;
  playback_copy_ = std::move(copy);
  return playback_copy_->fileName();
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
  if (!player_) player();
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
  ++generation_;
  if (copy_job_) copy_job_->stop = true;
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
