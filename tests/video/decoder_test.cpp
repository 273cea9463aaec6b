// The exact frame at a position, against the frame times ffprobe lists.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>

#include "platform/media/film_decoder.h"
#include "platform/media/player.h"
#include "video/films.h"

namespace {

using platform::media::FilmDecoder;
using platform::media::Player;
using namespace video_test;

// One folder of films for the whole binary: each film is made once.
const std::string& film_folder() {
  static QTemporaryDir dir;
  static const std::string path = dir.path().toStdString();
  return path;
}

// Positions that probe a film: each frame's own time, 1 µs either side of it,
// the middle between frames, both ends and a few past the end.
std::vector<double> probe_positions(const std::vector<double>& times) {
  std::vector<double> out = {0.0, 1e-7};
  std::mt19937 pick(7);
  for (int k = 0; k < 6; ++k) {
    const size_t i = 1 + pick() % (times.size() - 2);
    out.push_back(times[i]);
    out.push_back(times[i] - 2e-6);
    out.push_back(times[i] + 1e-6);
    out.push_back((times[i] + times[i + 1]) / 2);
  }
  out.push_back(times.back());
  out.push_back(times.back() + 0.5);
  return out;
}

class FilmFrames : public ::testing::TestWithParam<FilmSpec> {};

TEST_P(FilmFrames, EverySeekShowsTheFrameFfprobePutsAtThePosition) {
  const std::string film = make_film(film_folder(), GetParam());
  ASSERT_FALSE(film.empty());
  const std::vector<double> times = frame_times(film);
  ASSERT_GT(times.size(), 10u);
  FilmDecoder decoder;
  const auto info = decoder.open(QString::fromStdString(film));
  ASSERT_TRUE(info.opened) << info.error.toStdString();
  ASSERT_TRUE(info.has_video);
  EXPECT_EQ(info.size, QSize(192, 112));
  for (double t : probe_positions(times)) {
    const auto frame = decoder.frame_at(t);
    ASSERT_TRUE(frame.valid()) << "at " << t;
    EXPECT_EQ(frame_number(frame.image()), std::max(0, frame_index_at(times, t))) << GetParam().name << " at " << t;
  }
}

// Every frame, last to first: each one decoded afresh from its key frame,
// with the frames shown before it and referred to by none passed over.
TEST_P(FilmFrames, EveryFrameBackwardsDecodedFromItsKeyFrame) {
  const std::string film = make_film(film_folder(), GetParam());
  const std::vector<double> times = frame_times(film);
  FilmDecoder decoder;
  ASSERT_TRUE(decoder.open(QString::fromStdString(film)).opened);
  for (size_t i = times.size(); i-- > 0;) {
    const auto frame = decoder.frame_at(times[i]);
    ASSERT_TRUE(frame.valid()) << "at " << times[i];
    EXPECT_EQ(frame_number(frame.image()), frame_index_at(times, times[i])) << GetParam().name << " at " << times[i];
  }
}

// A series decodes forward: every frame of a stretch, and a spacing finer
// than the frames, each the frame at its own position.
TEST_P(FilmFrames, AForwardSeriesTakesTheFrameOfEachPosition) {
  const std::string film = make_film(film_folder(), GetParam());
  const std::vector<double> times = frame_times(film);
  FilmDecoder decoder;
  ASSERT_TRUE(decoder.open(QString::fromStdString(film)).opened);
  std::vector<double> at;
  for (int i = 0; i < 30; ++i) at.push_back(0.5 + i * 0.037);
  std::vector<int> got;
  ASSERT_TRUE(decoder.frames_at(at, [&](const platform::media::Frame& f) {
    got.push_back(frame_number(f.image()));
    return true;
  }));
  ASSERT_EQ(got.size(), at.size());
  for (size_t i = 0; i < at.size(); ++i) EXPECT_EQ(got[i], frame_index_at(times, at[i])) << GetParam().name << " at " << at[i];
}

INSTANTIATE_TEST_SUITE_P(Films, FilmFrames, ::testing::ValuesIn(standard_films()),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& c : n) if (c == '.') c = '_';
                           return n;
                         });

// Played on from a placed position, the running film shows frames from
// there on, also in a container whose streams tell no length (Matroska).
TEST(PlayerRules, PlayingRunsOnFromThePlacedFrame) {
  for (const FilmSpec& spec : standard_films()) {
    const std::string name = spec.name;
    if (name != "ntsc.mp4" && name != "film.mkv") continue;
    const std::string film = make_film(film_folder(), spec);
    const std::vector<double> times = frame_times(film);
    Player player;
    ASSERT_TRUE(player.open(QString::fromStdString(film))) << name;
    player.pause();
    double at = 2.0;
    player.set_position(at);
    const int placed = frame_index_at(times, at);
    EXPECT_EQ(frame_number(player.shown_image()), placed) << name;
    const double placed_time = player.shown_time();
    player.play();
    // The first frame the running film shows.
    QElapsedTimer clock;
    clock.start();
    while (player.shown_time() == placed_time && clock.elapsed() < 5000) {
      QEventLoop loop;
      QTimer::singleShot(1, &loop, &QEventLoop::quit);
      loop.exec();
    }
    EXPECT_GT(player.shown_time(), placed_time) << name;
    EXPECT_GE(frame_number(player.shown_image()), placed) << name;
    player.release();
  }
}

// A film whose streams tell no length plays from an MP4 copy: the copy is
// made while the event loop runs (a timer set before the open fires during
// it), reports a growing share of the film, and stops, failing, when told.
TEST(PlaybackCopy, MadeOffTheGuiThreadWithProgressAndAStop) {
  const FilmSpec* mkv = nullptr;
  for (const FilmSpec& spec : standard_films())
    if (std::string(spec.name) == "film.mkv") mkv = &spec;
  ASSERT_NE(mkv, nullptr);
  const QString film = QString::fromStdString(make_film(film_folder(), *mkv));
  QTemporaryDir out;
  std::vector<double> shares;
  ASSERT_TRUE(platform::media::remux_for_playback(film, out.filePath("whole.mp4"), [&](double share) {
    shares.push_back(share);
    return true;
  }));
  ASSERT_GT(shares.size(), 10u);
  EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
  EXPECT_LT(shares.front(), 0.2);
  EXPECT_GT(shares.back(), 0.8);
  platform::media::FrameReader copy;
  ASSERT_TRUE(copy.open(out.filePath("whole.mp4"), nullptr));
  EXPECT_TRUE(copy.info().stream_lengths);
  int heard = 0;
  EXPECT_FALSE(platform::media::remux_for_playback(film, out.filePath("stopped.mp4"), [&](double) { return ++heard < 3; }));
  EXPECT_EQ(heard, 3);

  bool ticked = false;
  QTimer::singleShot(0, [&] { ticked = true; });
  Player player;
  ASSERT_TRUE(player.open(film));
  EXPECT_TRUE(ticked);
  player.release();
}

// Runs the event loop until `done()` holds, 5 s at most.
template <class Done>
void run_until(Done done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 5000) {
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
}

// Runs the event loop until the running player shows a frame at `t` or
// later (5 s at most); the time of the frame on show.
double shown_past(const Player& player, double t) {
  run_until([&] { return player.shown_time() >= t; });
  return player.shown_time();
}

// Play on a running film (as a speed change gives) runs on from where the
// film is, not from where it was last placed.
TEST(PlayerRules, PlayOnARunningFilmRunsOnFromWhereItIs) {
  const std::string film = make_film(film_folder(), standard_films()[0]);
  Player player;
  ASSERT_TRUE(player.open(QString::fromStdString(film)));
  player.pause();
  double at = 0.5;
  player.set_position(at);
  player.play();
  ASSERT_GE(shown_past(player, 1.2), 1.2);
  double rate = 0.5;
  player.set_rate(rate);
  player.play();
  EXPECT_GE(player.position(), 1.0);  // the backend's clock trails the frame on show a little
  EXPECT_EQ(player.state(), Player::kRunning);
  QEventLoop loop;
  QTimer::singleShot(300, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_GE(player.shown_time(), 1.2);
  player.release();
}

// A seek while the film runs is shown only once a frame of the new place
// is: until then the frame on show is of the old place, forward and back.
TEST(PlayerRules, ARunningFilmShowsItsPositionOnlyOnceAFrameOfTheNewPlaceIsShown) {
  const std::string film = make_film(film_folder(), standard_films()[0]);
  Player player;
  ASSERT_TRUE(player.open(QString::fromStdString(film)));
  ASSERT_GE(shown_past(player, 0.2), 0.2);
  for (double to : {2.0, 0.5}) {
    double at = to;
    player.set_position(at);
    EXPECT_FALSE(player.shows_position()) << to;
    run_until([&] { return player.shows_position(); });
    ASSERT_TRUE(player.shows_position()) << to;
    EXPECT_NEAR(player.shown_time(), to, 0.15) << to;
  }
  player.release();
}

// Paused right after a seek while running, before a frame of the new place
// has been shown, the film stands on the new place, forward and back, and
// shows the frame there.
TEST(PlayerRules, APauseRightAfterASeekStandsOnTheNewPlace) {
  const std::string film = make_film(film_folder(), standard_films()[0]);
  const std::vector<double> times = frame_times(film);
  Player player;
  ASSERT_TRUE(player.open(QString::fromStdString(film)));
  ASSERT_GE(shown_past(player, 0.2), 0.2);
  for (double to : {2.4, 0.9}) {
    double at = to;
    player.set_position(at);
    player.pause();
    EXPECT_GT(player.position(), to - 0.1) << to;
    EXPECT_LT(player.position(), to + 0.3) << to;
    EXPECT_TRUE(player.shows_position()) << to;
    EXPECT_EQ(frame_number(player.shown_image()), frame_index_at(times, player.position())) << to;
    player.play();
  }
  player.release();
}

// A film with sound on a machine without a sound device plays mute: the
// program stays up and the picture runs on.
TEST(PlayerRules, AFilmWithSoundPlaysWhereThereIsNoSoundDevice) {
  const std::string film = film_folder() + "/with_sound.mp4";
  ASSERT_EQ(run("ffmpeg -v error -y -f lavfi -i testsrc2=s=160x96:r=25:d=3 -f lavfi -i sine=d=3 -c:v libx264 "
                "-pix_fmt yuv420p -c:a aac -shortest \"" + film + "\" </dev/null"), 0);
  Player player;
  ASSERT_TRUE(player.open(QString::fromStdString(film)));
  QElapsedTimer clock;
  clock.start();
  while (player.shown_time() < 1.0 && clock.elapsed() < 5000) {
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  EXPECT_GE(player.shown_time(), 1.0);
  player.release();
}

// Files that are no film: each open fails with a reason and leaves nothing
// open, and the next film opens.
TEST(FilmOpen, FilesThatAreNoFilmFailAndTheNextOpens) {
  const std::string folder = film_folder();
  const std::string good = make_film(folder, standard_films()[0]);
  const std::string empty = folder + "/empty.mp4", garbage = folder + "/garbage.avi", cut = folder + "/cut.mp4",
                    sound = folder + "/sound.mkv";
  std::ofstream(empty, std::ios::binary).close();
  {
    std::ofstream g(garbage, std::ios::binary);
    for (int i = 0; i < 20000; ++i) g.put(static_cast<char>((i * 7919) % 251));
  }
  {
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 3);
  }
  ASSERT_EQ(run("ffmpeg -v error -y -f lavfi -i sine=d=2 \"" + sound + "\" </dev/null"), 0);
  Player player;
  for (const std::string& bad : {empty, garbage, cut, sound}) {
    QString why;
    EXPECT_FALSE(player.open(QString::fromStdString(bad), &why)) << bad;
    EXPECT_FALSE(why.isEmpty()) << bad;
    EXPECT_FALSE(player.has_film());
    EXPECT_EQ(player.duration(), 0);
    EXPECT_EQ(player.position(), 0);
    ASSERT_TRUE(player.open(QString::fromStdString(good), &why)) << why.toStdString();
    EXPECT_NEAR(player.duration(), 3.0, 0.05);
  }
}

// The player's rules: limits written back, the known state, the start again
// from 0 when position and length round alike, a paused player's exact
// position and frame.
TEST(PlayerRules, LimitsStatesAndTheExactPausedPosition) {
  Player player;
  double rate = 0, far = -3.5;
  int loud = 250, quiet = -12000;
  player.set_rate(rate);
  player.set_volume(loud);
  player.set_volume(quiet);
  player.set_position(far);
  EXPECT_EQ(rate, 0.002);
  EXPECT_EQ(loud, 0);
  EXPECT_EQ(quiet, -10000);
  EXPECT_EQ(player.state(), Player::kStopped);
  player.play();
  EXPECT_EQ(player.state(), Player::kStopped);  // no film: nothing happens

  const std::string film = make_film(film_folder(), standard_films()[0]);
  const std::vector<double> times = frame_times(film);
  ASSERT_TRUE(player.open(QString::fromStdString(film)));
  EXPECT_EQ(player.state(), Player::kRunning);
  EXPECT_EQ(player.open_size(), QSize(192, 112));
  EXPECT_EQ(player.window_size(), QSize(192, 112));
  player.pause();
  double before = -3.5;
  player.set_position(before);
  EXPECT_EQ(before, 0);
  double past = 99;
  player.set_position(past);
  EXPECT_DOUBLE_EQ(past, player.duration());
  double one = 0.0333667;  // one frame at 29.97 frames a second
  player.set_position(one);
  EXPECT_EQ(player.position(), 0.0333667);
  EXPECT_TRUE(player.shows_position());
  EXPECT_EQ(frame_number(player.shown_image()), 1);
  // 2.6 of 3.0 s: both round to 3, so play starts again from 0.
  double late = 2.6;
  player.set_position(late);
  player.play();
  EXPECT_LT(player.position(), 0.5);
  player.pause();
  // 1.4 of 3.0: 1 against 3, it runs on from there.
  double mid = 1.4;
  player.set_position(mid);
  player.play();
  EXPECT_GE(player.position(), 1.3);
  player.stop();
  EXPECT_EQ(player.state(), Player::kStopped);
  EXPECT_EQ(player.position(), 0);
  EXPECT_EQ(frame_number(player.shown_image()), 0);
}

}  // namespace
