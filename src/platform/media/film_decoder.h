#pragma once
// One film: its exact frames read from the file (frame_reader.h), and its
// playback with sound through Qt Multimedia (its FFmpeg backend). The frame at
// position t is the last frame whose presentation time is not later than
// t + 1 µs; a stretch of frames is decoded forward, never one seek per frame.
// The backend's frames arrive on a worker thread and reach this object
// queued on its own thread. A film the backend cannot place plays from a
// copy made on a worker thread while the event loop runs.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVideoFrame>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/media/frame_reader.h"

class QAudioOutput;
class QMediaPlayer;
class QTemporaryFile;
class QVideoSink;

namespace platform::media {

// A decoded frame: its presentation time in microseconds and the picture,
// read from the file or (while playing) handed over by the backend and
// converted on demand.
struct Frame {
  int64_t pts_us = -1;
  bool present = false;
  QVideoFrame video;
  QImage picture;
  bool valid() const { return present; }
  QImage image() const;
};

// What an open found.
struct FilmInfo {
  bool opened = false;
  bool has_video = false;
  double duration = 0;        // seconds
  QSize size;                 // the picture's own size
  double frame_duration = 0;  // seconds, nominal (0 unknown)
  QString error;              // why the open failed
};

class FilmDecoder : public QObject {
  Q_OBJECT
 public:
  // With `sound`, the film's sound plays through the default output.
  explicit FilmDecoder(bool sound = false, QObject* parent = nullptr);
  ~FilmDecoder() override;

  // Opens a host file, waiting at most `timeout_ms`; the film stands on its
  // first frame afterwards.
  FilmInfo open(const QString& host_path, int timeout_ms = 8000);
  void close();
  const FilmInfo& info() const { return info_; }
  bool is_open() const { return info_.opened; }

  // The exact frame at `seconds`. An invalid frame when none could be
  // decoded.
  Frame frame_at(double seconds);
  // The exact frames at ascending `times`, decoded forward through their
  // stretch; each one handed to `take` as it is found (false stops).
  bool frames_at(const std::vector<double>& times, const std::function<bool(const Frame&)>& take);

  // The frame most recently shown or found.
  const Frame& last() const { return last_; }
  // Every frame the backend delivers while playing, and every frame found.
  void on_frame(std::function<void(const Frame&)> f) { shown_ = std::move(f); }

  // The backend's player, loaded with the film on first use.
  QMediaPlayer& player();
  // Runs the backend from `seconds` at `rate`.
  void play_from(double seconds, double rate);
  void set_volume(double amplitude);

 private:
  void deliver(const QVideoFrame& f);
  // The file the backend plays: the film, or a playable copy of it.
  QString playback_source();
  // Runs the event loop until `done` or `timeout_ms`.
  bool wait_until(const std::function<bool()>& done, int timeout_ms);

  std::unique_ptr<QMediaPlayer> player_;
  std::unique_ptr<QVideoSink> sink_;
  std::unique_ptr<QAudioOutput> audio_;
  bool sound_ = false;
  FrameReader reader_;
  QString path_;
  bool player_loaded_ = false;
  // The copy the backend plays when it cannot seek in the film itself.
  std::unique_ptr<QTemporaryFile> playback_copy_;
  // The copy being made, which a close stops.
  struct CopyJob {
    std::atomic<bool> stop{false}, done{false}, ok{false};
    std::atomic<int> per_mille{0};
  };
  std::shared_ptr<CopyJob> copy_job_;
  // Counts the films opened and closed.
  int generation_ = 0;
  FilmInfo info_;
  Frame last_;
  std::function<void(const Frame&)> shown_;
};

// Whole microseconds of a position in seconds plus the 1 µs allowance.
int64_t frame_target_us(double seconds);

}  // namespace platform::media
