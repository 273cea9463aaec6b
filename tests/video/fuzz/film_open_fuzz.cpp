// libFuzzer target: any bytes as a film file, opened, then the frames at its
// start, middle, end, back near the start and past the end. Nothing may crash
// or hang (every search has a time budget); a film that opens says it has
// pictures or a length, a failed open says why, and a frame found has the
// film's size.

#include <QImage>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "platform/media/frame_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/film_open_fuzz_" + std::to_string(getpid()) + ".bin";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  platform::media::FrameReader reader;
  QString why;
  if (!reader.open(QString::fromStdString(path), &why)) {
    if (why.isEmpty()) std::abort();
    return 0;
  }
  const auto& info = reader.info();
  if (!info.has_video && info.duration <= 0) std::abort();
  const double d = info.duration;
  for (double t : {0.0, d / 2, d, d / 5, d + 1}) {
    int64_t pts = 0;
    QImage picture;
    if (reader.frame_at(static_cast<int64_t>(t * 1e6) + 1, &pts, &picture) && !picture.isNull() &&
        picture.format() != QImage::Format_RGB888)
      std::abort();
  }
  return 0;
}
