/*
 * Reads films through a codec module found at run time, either linked in or loaded from a shared
 * library. The first open fetches the module and has it make one codec, which later opens reuse;
 * opening, closing and reading frames then pass straight to that codec. Before that first open,
 * closing only resets the info and a frame request returns false. Remuxing calls the module
 * directly and needs no reader.
 */
#include "platform/media/frame_reader.h"

#include <QCoreApplication>
#include <QDir>

#include <dlfcn.h>
#include <mutex>
#include <string>

#include "platform/media/codec/film_codec.h"

// Linked in whole (the fuzz target) the module's entry point is here already.
extern "C" const platform::media::FilmCodecModule* ktr_film_codec_module() __attribute__((weak));

namespace platform::media {

namespace {
// Loaded once, at the first film, and kept for the run; null with the
// loader's reason when it cannot be loaded.
const FilmCodecModule* codec_module(QString* why) {
  static std::once_flag once;
  static const FilmCodecModule* module = nullptr;
  static QString failure;
  // A failed search is not repeated: later calls get the same null and the same reason.
  std::call_once(once, [] {
    if (ktr_film_codec_module) {
      module = ktr_film_codec_module();
      return;
    }
    // Beside the program, else where the build put it.
    QStringList places;
    if (QCoreApplication::instance()) places << QCoreApplication::applicationDirPath();
    places << QStringLiteral(KTR_FILM_CODEC_DIR);
    for (const QString& dir : places) {
      const QByteArray file = QDir(dir).filePath(QString::fromLatin1(kFilmCodecFile)).toLocal8Bit();
      void* handle = ::dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
      if (!handle) {
        // The first directory's reason is kept, so a failure beside the program is not replaced by
        // one from the build directory.
        if (failure.isEmpty()) failure = QString::fromLocal8Bit(::dlerror());
        continue;
      }
      using Entry = const FilmCodecModule* (*)();
      if (auto entry = reinterpret_cast<Entry>(::dlsym(handle, kFilmCodecEntry))) module = entry();
      // The handle is left open, since the module's code lives in that library.
      if (module) return;
    }
    // Still empty when a library loaded but gave no module.
    if (failure.isEmpty()) failure = QStringLiteral("the film decoder module is missing");
  });
  if (!module && why) *why = failure;
  return module;
}
}  // namespace

struct FrameReader::Impl {
  std::unique_ptr<FilmCodec> film;
};

FrameReader::FrameReader() = default;
FrameReader::~FrameReader() = default;

bool FrameReader::is_open() const { return d_ && d_->film->is_open(); }

void FrameReader::close() {
  if (d_) d_->film->close();
  info_ = {};
}

bool FrameReader::open(const QString& host_path, QString* why) {
  close();
  if (!d_) {
    const FilmCodecModule* module = codec_module(why);
    if (!module) return false;
    d_ = std::make_unique<Impl>();
    d_->film.reset(module->make());
  }
  const bool ok = d_->film->open(host_path, why);
  info_ = d_->film->info();
  return ok;
}

bool FrameReader::frame_at(int64_t target_us, int64_t* pts_us, QImage* picture) {
  return d_ && d_->film->frame_at(target_us, pts_us, picture);
}

bool remux_for_playback(const QString& in_path, const QString& out_path, const std::function<bool(double)>& going) {
  const FilmCodecModule* module = codec_module(nullptr);
  return module && module->remux(in_path, out_path, going);
}

}  // namespace platform::media
