#pragma once
// A film's pictures read straight from the file through libavformat and
// libavcodec: the exact frame at a position, found by decoding forward from
// the frame last read when the position lies a little ahead of it or no key
// frame lies between, else from the key frame before it; and the film's
// length, from its streams, else from the container, else by reading the
// file through to its last frame.

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace platform::media {

class FrameReader {
 public:
  struct Info {
    bool has_video = false;
    double duration = 0;        // seconds
    QSize size;                 // the picture's own size
    double frame_duration = 0;  // seconds, nominal (0 unknown)
    // Whether a stream tells its own length. Qt's backend measures a film
    // by its streams and cannot seek in one without (Matroska keeps the
    // length for the whole film only).
    bool stream_lengths = false;
  };

  FrameReader();
  ~FrameReader();
  FrameReader(const FrameReader&) = delete;
  FrameReader& operator=(const FrameReader&) = delete;

  // False, with the reason in `why`, when the file cannot be read as a film.
  bool open(const QString& host_path, QString* why);
  void close();
  bool is_open() const;
  const Info& info() const { return info_; }

  // The last frame whose presentation time is not later than `target_us`
  // (the first frame when the target lies before it): its time in
  // microseconds and its picture (24-bit). False when nothing could be
  // decoded.
  bool frame_at(int64_t target_us, int64_t* pts_us, QImage* picture);

  // Targets no further ahead than this are always reached by decoding on.
  static constexpr int64_t kForwardReachUs = 2'000'000;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
  Info info_;
};

// Copies the film's picture and sound packets unchanged into an MP4 file at
// `out_path`, whose streams tell their lengths; false when they do not fit
// that container or the copy fails. `going`, when given, hears the share of
// the film copied so far (0 to 1) after each packet; false from it stops the
// copy, which then fails.
bool remux_for_playback(const QString& in_path, const QString& out_path,
                        const std::function<bool(double)>& going = {});

}  // namespace platform::media
