#pragma once
// The video utility's player: one film at a time, played, paused, stopped,
// placed and measured in seconds held as doubles, at a rate and a volume, and
// shown in a video window of its own at the film's size. A paused or stopped
// player reports exactly the position it was placed at and shows the frame of
// that position (the last frame not later than it, film_decoder.h); a
// playing one reports the backend's clock. Its state is what it was last
// told, so asking for it never waits.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

#include "platform/media/film_decoder.h"

namespace platform::media {

// The window the film is shown in: the picture scaled to the window.
class VideoWindow : public QWidget {
  Q_OBJECT
 public:
  explicit VideoWindow(QWidget* parent = nullptr);
  void show_image(const QImage& image);
  const QImage& image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
};

class Player : public QObject {
  Q_OBJECT
 public:
  enum State { kStopped = 0, kPaused = 1, kRunning = 2 };

  Player();
  ~Player() override;

  // Opens a host file and leaves it running from its start; false, with the
  // reason in `why`, when it cannot be played or has no picture. A failed
  // open leaves no film.
  bool open(const QString& host_path, QString* why = nullptr);
  // Gives up the film.
  void release();
  bool has_film() const { return film_; }

  // Runs the film; from its start when its position and length round to the
  // same whole second (halves to even).
  void play();
  void pause();
  // Stops and places the film at 0.
  void stop();
  State state() const { return state_; }
  // True once a running film has played to its end.
  bool at_end() const { return ended_; }

  // A rate of 0 or less becomes 0.002 in the caller's variable, film or not.
  void set_rate(double& rate);
  double rate() const { return rate_; }
  double duration() const;
  double position() const;
  // Keeps the position within 0 and the length, in the caller's variable too.
  // False when a placed film holds no picture there (a file cut short): it
  // then shows none.
  bool set_position(double& seconds);
  // Hundredths of a decibel, kept within -10000 and 0 in the caller's
  // variable; the amplitude is 10^(v / 2000).
  void set_volume(int& volume);
  int volume() const { return volume_; }

  // The film's own size, and the video window's size now.
  QSize open_size() const { return open_size_; }
  QSize window_size() const;

  // The frame on show and its presentation time (seconds, -1 none).
  QImage shown_image() const { return window_->image(); }
  double shown_time() const { return shown_pts_us_ < 0 ? -1 : shown_pts_us_ / 1e6; }
  // True once the picture on show is the frame of `position()` (a paused
  // player), or a frame of the running film since its last seek.
  bool shows_position() const;
  // The exact frame at `seconds`, decoded from the file by the player's own
  // reader (invalid when the file holds none there). A running film's
  // backend holds still meanwhile, so that no second decoder shares the
  // machine with this one, and then runs on.
  Frame frame_at(double seconds);

  VideoWindow& window() { return *window_; }
  FilmDecoder& decoder() { return *decoder_; }

 private:
  void show_frame(const Frame& f);
  // How near a frame's time lies to a place to be a frame of that place.
  int64_t near_us() const;

  std::unique_ptr<FilmDecoder> decoder_;
  std::unique_ptr<VideoWindow> window_;
  bool film_ = false;
  bool ended_ = false;
  State state_ = kStopped;
  double placed_ = 0;
  double run_from_ = 0;
  double rate_ = 1.0;
  int volume_ = 0;
  QSize open_size_;
  int64_t shown_pts_us_ = -1;
  int64_t placed_pts_us_ = -1;
  // Where a running film was last placed, until a frame of that place is on
  // show (-1 none): the frames shown meanwhile are of the old place.
  int64_t seek_target_us_ = -1;
};

}  // namespace platform::media
