#include "platform/media/film_decoder.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoSink>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform::media {

namespace {
// The backend the program plays through; it must be chosen before the first
// player exists.
void choose_backend() {
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}
// Rate at which a stretch is decoded forward.
constexpr double kForwardRate = 4.0;
// Targets further apart than this are reached by seeking rather than by
// decoding every frame between them.
constexpr double kForwardReach = 1.5;
}  // namespace

int64_t frame_target_us(double seconds) { return static_cast<int64_t>(std::floor(seconds * 1e6 + 1e-3)) + 1; }

QImage Frame::image() const {
  if (!valid()) return {};
  QVideoFrame f = video;
  return f.toImage().convertToFormat(QImage::Format_RGB888);
}

FilmDecoder::FilmDecoder(bool sound, QObject* parent) : QObject(parent) {
  choose_backend();
  player_ = std::make_unique<QMediaPlayer>();
  sink_ = std::make_unique<QVideoSink>();
  player_->setVideoSink(sink_.get());
  if (sound) {
    audio_ = std::make_unique<QAudioOutput>();
    player_->setAudioOutput(audio_.get());
  }
  // The backend emits frames on its decoding thread: queued to this one.
  connect(sink_.get(), &QVideoSink::videoFrameChanged, this, &FilmDecoder::deliver, Qt::QueuedConnection);
}

FilmDecoder::~FilmDecoder() {
  player_->stop();
  player_->setVideoSink(nullptr);
}

void FilmDecoder::set_volume(double amplitude) {
  if (audio_) audio_->setVolume(static_cast<float>(std::clamp(amplitude, 0.0, 1.0)));
}

void FilmDecoder::deliver(const QVideoFrame& f) {
  if (!f.isValid()) return;
  Frame fr;
  fr.pts_us = f.startTime() >= 0 ? f.startTime() : player_->position() * 1000;
  fr.video = f;
  last_ = fr;
  // A frame of free play moves the decoder: what lay ahead is no longer next.
  if (!forwarding_) ahead_ = {};
  ++delivered_;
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
  player_->stop();
  player_->setSource(QUrl());
  info_ = {};
  last_ = {};
  ahead_ = {};
  cached_ms_ = -1;
  cached_frame_ = {};
}

FilmInfo FilmDecoder::open(const QString& host_path, int timeout_ms) {
  close();
  FilmInfo info;
  QString failure;
  bool settled = false;
  auto status = connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this, [&](QMediaPlayer::MediaStatus st) {
    if (st == QMediaPlayer::LoadedMedia || st == QMediaPlayer::BufferedMedia) settled = true;
    if (st == QMediaPlayer::InvalidMedia) {
      if (failure.isEmpty()) failure = QStringLiteral("invalid media");
      settled = true;
    }
  });
  auto error = connect(player_.get(), &QMediaPlayer::errorOccurred, this,
                       [&](QMediaPlayer::Error, const QString& why) {
                         failure = why.isEmpty() ? QStringLiteral("cannot be played") : why;
                         settled = true;
                       });
  const uint64_t before = delivered_;
  player_->setSource(QUrl::fromLocalFile(host_path));
  const bool in_time = wait_until([&] { return settled; }, timeout_ms);
  disconnect(status);
  disconnect(error);
  if (!in_time) failure = QStringLiteral("the film did not load in time");
  if (!failure.isEmpty() || (player_->duration() <= 0 && !player_->hasVideo())) {
    if (failure.isEmpty()) failure = QStringLiteral("no picture and no length");
    info.error = failure;
    player_->setSource(QUrl());
    info_ = info;
    return info;
  }
  info.opened = true;
  info.has_video = player_->hasVideo();
  info.duration = player_->duration() / 1000.0;
  const QMediaMetaData meta = player_->metaData();
  const double rate = meta.value(QMediaMetaData::VideoFrameRate).toDouble();
  if (rate > 0) info.frame_duration = 1.0 / rate;
  info.size = meta.value(QMediaMetaData::Resolution).toSize();
  if (info.has_video) {
    player_->pause();
    wait_until([&] { return delivered_ > before; }, kFrameWaitMs);
    if (last_.valid()) {
      if (!info.size.isValid() || info.size.isEmpty()) info.size = last_.video.size();
      cached_ms_ = 0;
      cached_frame_ = last_;
    } else {
      info.has_video = false;
    }
  }
  info_ = info;
  return info;
}

Frame FilmDecoder::seek_frame(int64_t ms) {
  if (ms < 0) ms = 0;
  ahead_ = {};
  if (ms == cached_ms_) return cached_frame_;
  // At the film's end the backend takes no further seek until it has been
  // stopped and started again.
  if (player_->mediaStatus() == QMediaPlayer::EndOfMedia) player_->stop();
  if (player_->playbackState() == QMediaPlayer::StoppedState) {
    // A player that ran to the film's end stopped: it starts again paused at
    // the beginning before it takes a seek.
    const uint64_t restart = delivered_;
    player_->pause();
    wait_until([&] { return delivered_ > restart; }, kFrameWaitMs);
  } else if (player_->playbackState() != QMediaPlayer::PausedState) {
    player_->pause();
  }
  const uint64_t before = delivered_;
  player_->setPosition(ms);
  const int64_t from_us = ms * 1000;
  // A frame still in flight from before the seek is older than the target.
  bool got = wait_until([&] { return delivered_ > before && last_.pts_us >= from_us; }, kFrameWaitMs / 4);
  if (!got) {
    // No frame came: start the player again and seek once more.
    player_->stop();
    const uint64_t restart = delivered_;
    player_->pause();
    wait_until([&] { return delivered_ > restart; }, kFrameWaitMs);
    const uint64_t again = delivered_;
    player_->setPosition(ms);
    got = wait_until([&] { return delivered_ > again && last_.pts_us >= from_us; }, kFrameWaitMs);
  }
  Frame f = got ? last_ : Frame{};
  cached_ms_ = ms;
  cached_frame_ = f;
  return f;
}

Frame FilmDecoder::predecessor_search(int64_t target_us, const Frame& after_frame, int64_t after_us) {
  const int64_t nominal = info_.frame_duration > 0 ? static_cast<int64_t>(info_.frame_duration * 1e6) : 40000;
  int64_t back = std::max<int64_t>(nominal * 3 / 2, 10000);
  Frame after = after_frame;
  for (int round = 0; round < 24; ++round) {
    const int64_t x_ms = std::max<int64_t>(0, (after_us - back) / 1000);
    Frame g = seek_frame(x_ms);
    if (g.valid() && g.pts_us <= target_us) {
      // g lies before the target; frames between g and the known later one
      // are found by stepping one millisecond past each.
      for (int walk = 0; walk < 1000; ++walk) {
        if (after.valid() && after.pts_us - g.pts_us < nominal * 3 / 2) return g;
        Frame n = seek_frame(g.pts_us / 1000 + 1);
        if (!n.valid() || n.pts_us > target_us || n.pts_us <= g.pts_us) return g;
        g = n;
      }
      return g;
    }
    if (g.valid() && g.pts_us < after_us) {
      after = g;
      after_us = g.pts_us;
      continue;
    }
    if (x_ms == 0) return g.valid() ? g : after;  // the target lies before the first frame
    back *= 2;
  }
  return after;
}

Frame FilmDecoder::frame_at(double seconds) {
  if (!info_.has_video) return {};
  const int64_t target = frame_target_us(std::max(0.0, seconds));
  const int64_t duration_us = static_cast<int64_t>(info_.duration * 1e6);
  const int64_t nominal = info_.frame_duration > 0 ? static_cast<int64_t>(info_.frame_duration * 1e6) : 40000;
  // A target a little ahead of the frame on show is decoded on to, without
  // going back to the key frame.
  if (last_.valid() && last_.pts_us <= target && target - last_.pts_us <= kForwardReach * 1e6 &&
      player_->playbackState() == QMediaPlayer::PausedState) {
    Frame r = forward_to(target, nominal);
    if (r.valid()) {
      if (shown_) shown_(r);
      last_ = r;
      return r;
    }
  }
  Frame f = seek_frame(target / 1000);
  // No frame after the target: search back from the end.
  Frame r = (f.valid() && f.pts_us <= target)
                ? f
                : predecessor_search(target, f, f.valid() ? f.pts_us : std::max(duration_us, target + nominal));
  // The picture on show is the answer, not a frame looked at on the way.
  if (r.valid() && last_.pts_us != r.pts_us) {
    last_ = r;
    if (shown_) shown_(last_);
  }
  return r;
}

Frame FilmDecoder::forward_to(int64_t target_us, int64_t nominal_us) {
  // The frame decoded past the last target is the next one on.
  Frame prev = ahead_.valid() && ahead_.pts_us > last_.pts_us && ahead_.pts_us <= target_us ? ahead_ : last_;
  if (ahead_.valid() && ahead_.pts_us > target_us && ahead_.pts_us > last_.pts_us) return last_;
  Frame next;
  bool ended = false, gap = false;
  auto shown = std::move(shown_);
  shown_ = [&](const Frame& f) {
    if (next.valid() || f.pts_us <= prev.pts_us) return;
    if (f.pts_us > target_us) {
      next = f;
      return;
    }
    // A gap wider than one and a half frames may hide a dropped frame.
    if (info_.frame_duration > 0 && f.pts_us - prev.pts_us > nominal_us * 3 / 2) gap = true;
    prev = f;
  };
  auto finished = connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this,
                          [&](QMediaPlayer::MediaStatus st) { ended = ended || st == QMediaPlayer::EndOfMedia; });
  forwarding_ = true;
  player_->setPlaybackRate(kForwardRate);
  player_->play();
  wait_until([&] { return next.valid() || ended; }, kFrameWaitMs);
  player_->pause();
  forwarding_ = false;
  player_->setPlaybackRate(1.0);
  disconnect(finished);
  shown_ = std::move(shown);
  cached_ms_ = -1;
  ahead_ = next;
  if (!next.valid() && !ended) return {};
  if (gap || (next.valid() && info_.frame_duration > 0 && next.pts_us - prev.pts_us > nominal_us * 3 / 2)) return {};
  return prev;
}

bool FilmDecoder::frames_at(const std::vector<double>& times, const std::function<bool(const Frame&)>& take) {
  if (times.empty()) return true;
  size_t i = 0;
  while (i < times.size()) {
    Frame first = frame_at(times[i]);
    if (!first.valid() || !take(first)) return false;
    ++i;
    // The next targets within reach are decoded forward from here.
    size_t end = i;
    while (end < times.size() && times[end] >= times[end - 1] && times[end] - times[end - 1] <= kForwardReach) ++end;
    if (end == i) continue;
    Frame prev = first;
    size_t next = i;
    bool stopped = false, ended = false;
    const int64_t nominal = info_.frame_duration > 0 ? static_cast<int64_t>(info_.frame_duration * 1e6) : 0;
    const auto collect = [&](const Frame& f) {
      if (stopped || f.pts_us <= prev.pts_us) return;
      // A wider gap than one and a half frames may hide a skipped frame: the
      // next target is then sought exactly.
      if (nominal > 0 && f.pts_us - prev.pts_us > nominal * 3 / 2 && next < end &&
          f.pts_us > frame_target_us(times[next])) {
        stopped = true;
        return;
      }
      while (next < end && f.pts_us > frame_target_us(times[next])) {
        if (!take(prev)) {
          stopped = true;
          return;
        }
        ++next;
      }
      prev = f;
      if (next >= end) stopped = true;
    };
    auto shown = std::move(shown_);
    shown_ = collect;
    auto finished = connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this,
                            [&](QMediaPlayer::MediaStatus st) { ended = ended || st == QMediaPlayer::EndOfMedia; });
    ahead_ = {};
    player_->setPlaybackRate(kForwardRate);
    player_->play();
    uint64_t seen = delivered_;
    while (!stopped && !ended) {
      if (!wait_until([&] { return stopped || ended || delivered_ != seen; }, kFrameWaitMs)) break;
      seen = delivered_;
    }
    disconnect(finished);
    player_->pause();
    player_->setPlaybackRate(1.0);
    shown_ = std::move(shown);
    // Targets past the last frame decoded take that frame.
    while (ended && !stopped && next < end) {
      if (!take(prev)) return false;
      ++next;
    }
    cached_ms_ = -1;
    if (next == i && !stopped) return false;  // nothing came
    i = next;
  }
  return true;
}

}  // namespace platform::media
