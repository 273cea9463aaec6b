#pragma once
// The film decoding behind FrameReader, built as a module of its own that
// is loaded at the first film: libavformat and libavcodec bring a hundred
// libraries with them, which no start of the program should wait for.

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>

#include "platform/media/frame_reader.h"

namespace platform::media {

// One film open in the module; FrameReader's calls, one for one.
class FilmCodec {
 public:
  virtual ~FilmCodec() = default;
  virtual bool open(const QString& host_path, QString* why) = 0;
  virtual void close() = 0;
  virtual bool is_open() const = 0;
  virtual const FrameReader::Info& info() const = 0;
  virtual bool frame_at(int64_t target_us, int64_t* pts_us, QImage* picture) = 0;
};

// What the module hands out.
struct FilmCodecModule {
  FilmCodec* (*make)();
  bool (*remux)(const QString& in_path, const QString& out_path, const std::function<bool(double)>& going);
};

// The module's file name, and its one entry point.
inline constexpr const char* kFilmCodecFile = "ktr-film-codec.so";
inline constexpr const char* kFilmCodecEntry = "ktr_film_codec_module";

}  // namespace platform::media

extern "C" const platform::media::FilmCodecModule* ktr_film_codec_module();
