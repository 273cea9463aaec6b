// The film player and grabber on a 10-minute 1080p H.264 film at 25 frames a
// second with a key frame every 10 s (made by ffmpeg on first use, or
// $VIDEO_BENCH_FILM), beside the ffmpeg command decoding the same frame:
// open to the first frame, a 1 s and a one-frame step while paused, a photo
// by the grabber and by the photo button, 100 series frames, and one tick of
// the video window's clock; a photo at a new position through the window,
// beside the ffmpeg command writing the same frame's bitmap.

#include <benchmark/benchmark.h>

#include "../offscreen_main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "forms/forms.h"
#include "frame/state.h"
#include "installer/installer.h"
#include "platform/media/film_decoder.h"
#include "platform/media/player.h"
#include "startup/start.h"
#include "video/capture.h"
#include "video/ostiva.h"
#include "video/state.h"

namespace {

using platform::media::FilmDecoder;
using platform::media::Frame;

const std::string& film() {
  static const std::string path = [] {
    if (const char* given = std::getenv("VIDEO_BENCH_FILM")) return std::string(given);
    const std::string p = QDir::tempPath().toStdString() + "/video_bench_1080p_600s.mp4";
    if (!std::filesystem::exists(p)) {
      const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc2=s=1920x1080:r=25:d=600 -c:v libx264 "
                              "-preset ultrafast -g 250 -keyint_min 250 -pix_fmt yuv420p \"" + p + "\" </dev/null";
      if (std::system(cmd.c_str()) != 0) return std::string();
    }
    return p;
  }();
  return path;
}

QString qfilm() { return QString::fromStdString(film()); }

// The ffmpeg command decoding the frame at T (its process start included).
void BM_FfmpegFrameAt(benchmark::State& st) {
  const double t = static_cast<double>(st.range(0));
  for (auto _ : st) {
    const std::string cmd = "ffmpeg -v error -ss " + std::to_string(t) + " -i \"" + film() + "\" -frames:v 1 -f null - </dev/null";
    benchmark::DoNotOptimize(std::system(cmd.c_str()));
  }
}
BENCHMARK(BM_FfmpegFrameAt)->Arg(0)->Arg(305)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenToFirstFrame(benchmark::State& st) {
  for (auto _ : st) {
    FilmDecoder d;
    const auto info = d.open(qfilm());
    if (!info.has_video) st.SkipWithError("no film");
    benchmark::DoNotOptimize(d.last().pts_us);
  }
}
BENCHMARK(BM_OpenToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

// Paused steps: a second, and one frame (decoded on, no seek back).
void BM_PausedStep(benchmark::State& st) {
  FilmDecoder d;
  d.open(qfilm());
  const double step = st.range(0) / 1000.0;
  double t = 301.0;
  d.frame_at(t);
  for (auto _ : st) {
    t += step;
    const Frame f = d.frame_at(t);
    if (!f.valid()) st.SkipWithError("no frame");
  }
}
BENCHMARK(BM_PausedStep)->Arg(1000)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(20);

// A photo by the grabber (the film open since its first grab): the frame
// decoded from the key frame before it, and the bitmap written.
void BM_Photo(benchmark::State& st) {
  QTemporaryDir dir;
  const rt::Bytes path(film());
  if (!video::grab_frame(path, 0).valid()) st.SkipWithError("no film");
  double t = 123.4;
  for (auto _ : st) {
    const QImage img = video::grab_frame(path, t).image();
    img.save(dir.filePath("photo.bmp"), "BMP");
    t += 7.3;
  }
  video::release_grabber();
}
BENCHMARK(BM_Photo)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Series100(benchmark::State& st) {
  QTemporaryDir dir;
  for (auto _ : st) {
    FilmDecoder d;
    d.open(qfilm());
    std::vector<double> at;
    for (int i = 0; i < 100; ++i) at.push_back(200.0 + i * 0.04);
    int n = 0;
    // Two names in turn: a hundred 1080p bitmaps would take 600 MB of disk.
    d.frames_at(at, [&](const Frame& f) {
      return f.image().save(dir.filePath(QString("s%1.bmp").arg(++n % 2)), "BMP");
    });
    if (n != 100) st.SkipWithError("series short");
  }
}
BENCHMARK(BM_Series100)->Unit(benchmark::kMillisecond)->Iterations(3);

// The video application started once, on a fresh drive, its clock stopped.
video::OstivaForm& started() {
  static video::OstivaForm* o = [] {
    static QTemporaryDir dir;
    installer::lay_out_fresh_drive(dir.path().toStdString());
    std::FILE* list = std::fopen((dir.path().toStdString() + "/drive_c/K_T_R/data/lisdeapli.dat").c_str(), "wb");
    if (list) {
      std::fputs("19 SI\r\n", list);
      std::fclose(list);
    }
    startup::start_program();
    video::Ostiva().set_clock(0);
    return &video::Ostiva();
  }();
  return *o;
}

// One tick of the clock while the film plays, in the video application.
void BM_ClockTick(benchmark::State& st) {
  video::OstivaForm& o = started();
  o.open_film(rt::Bytes(film()));
  for (auto _ : st) o.Timer1_Timer();
  video::player().release();
}
BENCHMARK(BM_ClockTick)->Unit(benchmark::kMicrosecond);

// The photo button of the video window on a film placed at a new position
// (the placing not timed): the clip written from the frame on show.
void BM_PhotoButton(benchmark::State& st) {
  video::OstivaForm& o = started();
  o.open_film(rt::Bytes(film()));
  auto& p = video::player();
  p.pause();
  double t = 123.4;
  for (auto _ : st) {
    st.PauseTiming();
    double at = t;
    p.set_position(at);
    t += 7.3;
    st.ResumeTiming();
    o.Command3_Click(15);
  }
  p.release();
}
BENCHMARK(BM_PhotoButton)->Unit(benchmark::kMillisecond)->Iterations(5);

// A photo at a new position, the whole user action, beside the ffmpeg
// command taking the same frame to a bitmap: each run a position it has not
// had, the same ones for both (whole seconds, as the film slider gives).
int photo_second(int k) { return 101 + 37 * (k % 13); }

void BM_FfmpegPhotoAt(benchmark::State& st) {
  static int k = 0;
  QTemporaryDir dir;
  for (auto _ : st) {
    const std::string cmd = "ffmpeg -v error -y -ss " + std::to_string(photo_second(k++)) + " -i \"" + film() +
                            "\" -frames:v 1 \"" + dir.filePath("photo.bmp").toStdString() + "\" </dev/null";
    if (std::system(cmd.c_str()) != 0) st.SkipWithError("ffmpeg failed");
  }
}
BENCHMARK(BM_FfmpegPhotoAt)->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// The film slider released at the position, then the photo button: the
// film running (arg 0) or paused (arg 1).
void BM_PhotoAtNewPosition(benchmark::State& st) {
  static int k = 0;
  video::OstivaForm& o = started();
  auto& p = video::player();
  if (!p.has_film()) o.open_film(rt::Bytes(film()));
  if (st.range(0) == 1) p.pause();
  else p.play();
  for (auto _ : st) {
    o.Slider2->setValue(photo_second(k++));
    o.Slider_MouseUp(o.Slider2, 0);
    o.Command3_Click(15);
  }
  o.set_clock(0);
}
BENCHMARK(BM_PhotoAtNewPosition)->Arg(0)->Arg(1)->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The film and the forms end while the application stands: after it, their
  // windows would end on a platform that has gone.
  return bench_main::run_offscreen(argc, argv, [] {
    video::release_grabber();
    video::release_player();
    forms::unload_all_forms();
  });
}
