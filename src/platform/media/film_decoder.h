#pragma once
// One film decoded through Qt Multimedia (its FFmpeg backend): the open with
// a bounded wait, and the exact frame at a position. The frame at position t
// is the last frame whose presentation time is not later than t + 1 µs. The
// backend shows the first frame at or after a seek, so a frame before that is
// found by seeking a little earlier; a stretch of frames is decoded forward
// by playing, never by one seek per frame. Frames arrive on a worker thread
// and reach this object queued on its own thread.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVideoFrame>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;

namespace platform::media {

// A decoded frame: its presentation time in microseconds (-1 none) and the
// picture, converted on demand.
struct Frame {
  int64_t pts_us = -1;
  QVideoFrame video;
  bool valid() const { return pts_us >= 0; }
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

  // Opens a host file, waiting at most `timeout_ms` for the backend; the film
  // stands paused on its first frame afterwards.
  FilmInfo open(const QString& host_path, int timeout_ms = 8000);
  void close();
  const FilmInfo& info() const { return info_; }
  bool is_open() const { return info_.opened; }

  // The exact frame at `seconds`, the player left paused on it. An invalid
  // frame when none could be decoded in time.
  Frame frame_at(double seconds);
  // The exact frames at ascending `times`, decoded forward through their
  // stretch; each one handed to `take` as it is found (false stops).
  bool frames_at(const std::vector<double>& times, const std::function<bool(const Frame&)>& take);

  // The frame most recently delivered (the one on show).
  const Frame& last() const { return last_; }
  // Every delivered frame, also while the player plays freely.
  void on_frame(std::function<void(const Frame&)> f) { shown_ = std::move(f); }

  QMediaPlayer& player() { return *player_; }
  void set_volume(double amplitude);

  // The longest single wait (ms) for a frame after a seek.
  static constexpr int kFrameWaitMs = 4000;

 private:
  void deliver(const QVideoFrame& f);
  // Seeks the paused player to whole millisecond `ms`; the frame it shows (the
  // first at or after `ms`), or invalid when none came (past the last frame).
  Frame seek_frame(int64_t ms);
  // Runs the event loop until `done` or `timeout_ms`.
  bool wait_until(const std::function<bool()>& done, int timeout_ms);
  // The last frame not later than target_us, the first decoded frame when the
  // target lies before it. `after` is the first frame after the target known.
  // Plays on from the frame on show to the last frame not later than
  // target_us; invalid when a frame may have been skipped or none came.
  Frame forward_to(int64_t target_us, int64_t nominal_us);
  Frame predecessor_search(int64_t target_us, const Frame& after, int64_t after_ms);

  std::unique_ptr<QMediaPlayer> player_;
  std::unique_ptr<QVideoSink> sink_;
  std::unique_ptr<QAudioOutput> audio_;
  FilmInfo info_;
  Frame last_;
  // The frame a forward decode went past its target to, when it is later
  // than the frame on show (the decoder stands after it).
  Frame ahead_;
  bool forwarding_ = false;
  uint64_t delivered_ = 0;
  std::function<void(const Frame&)> shown_;
  // The answer of the last seek, so that a repeated seek to the same
  // millisecond (which the backend may not answer) is not waited for.
  int64_t cached_ms_ = -1;
  Frame cached_frame_;
};

// Whole microseconds of a position in seconds plus the 1 µs allowance.
int64_t frame_target_us(double seconds);

}  // namespace platform::media
