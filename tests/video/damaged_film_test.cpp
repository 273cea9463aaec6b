// Films whose files are damaged: a film cut short keeps what it holds and has
// no picture past it; files that are no film leave the window without one.

#include <QImage>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/media/film_decoder.h"
#include "video/video_fixture.h"

namespace {

using namespace video_test;
using frame::text;
using platform::media::FilmDecoder;

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A 12 s film with its index at the front, cut after half its bytes: it
// declares 12 s and holds pictures up to about 6 s.
const std::string& cut_film() {
  static const std::string path = [] {
    const std::string whole = make_film(
        film_folder(), {"whole12.mp4", "10", 12, "-c:v libx264 -pix_fmt yuv420p -g 10 -movflags +faststart"});
    const std::string bytes = file_bytes(whole);
    const std::string cut = film_folder() + "/cut12.mp4";
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    return cut;
  }();
  return path;
}

TEST(CutFilm, HasNoPictureBetweenItsLastFrameAndItsDeclaredEnd) {
  const auto times = frame_times(cut_film());
  ASSERT_GT(times.size(), 30u);
  ASSERT_LT(times.back(), 9.0);
  FilmDecoder d;
  const auto info = d.open(QString::fromStdString(cut_film()));
  ASSERT_TRUE(info.has_video);
  EXPECT_NEAR(info.duration, 12, 0.2);
  const double held = times[times.size() - 3];
  // Forward, back again, and past the end: each position alone decides.
  for (double t : {1.0, held, times.back() + 0.5, 9.0, 2.5, 12.0, 40.0, held - 0.3}) {
    const auto f = d.frame_at(t);
    if (t <= held) {
      ASSERT_TRUE(f.valid()) << t;
      EXPECT_EQ(frame_number(f.image()), frame_index_at(times, t)) << t;
    } else {
      EXPECT_FALSE(f.valid()) << t;
    }
  }
  // A whole film's end, and past it, is its last frame.
  const std::string whole = film_folder() + "/whole12.mp4";
  const auto all = frame_times(whole);
  FilmDecoder w;
  ASSERT_TRUE(w.open(QString::fromStdString(whole)).has_video);
  for (double t : {12.0, 40.0}) EXPECT_EQ(frame_number(w.frame_at(t).image()), int(all.size()) - 1) << t;
}

// Placed, photographed or cut into a series past what it holds, the film
// says so once, naming itself, and writes nothing; before it, all works.
TEST_F(VideoTest, ACutFilmTellsAPositionItDoesNotHoldAndWritesNothing) {
  ASSERT_TRUE(start());
  open(cut_film());
  auto& s = video::state();
  ASSERT_EQ(s.film_open, 1);
  EXPECT_EQ(s.media_length, 12);
  auto& p = video::player();
  p.pause();
  const auto said_once = [&](size_t from) {
    const auto told = messages(from);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(text(8570)), std::string::npos) << told[0];
    EXPECT_NE(told[0].find(cut_film()), std::string::npos) << told[0];
  };
  size_t from = drive.boxes().count();
  o().Slider2->setValue(9);
  o().Slider_MouseUp(o().Slider2, 0);
  said_once(from);
  EXPECT_FALSE(p.shows_position());
  EXPECT_TRUE(p.shown_image().isNull());

  from = drive.boxes().count();
  o().Command3_Click(15);
  said_once(from);
  EXPECT_FALSE(std::filesystem::exists(drive.host(video::clip_path(1))));

  QTemporaryDir out;
  const std::string base = out.path().toStdString() + "/cut";
  o().Command3_Click(16);
  auto& c = video::cienfotos();
  c.Text1[0]->setText("2");
  c.Text1[1]->setText("9");
  c.Text1[2]->setText("5");
  from = drive.boxes().count();
  drive.boxes().queue(rt::Bytes(base + ".bmp"));
  c.Command1_Click(2);
  said_once(from);
  EXPECT_TRUE(std::filesystem::is_empty(out.path().toStdString()));

  // What the file holds is still there.
  o().Slider2->setValue(2);
  o().Slider_MouseUp(o().Slider2, 0);
  o().Command3_Click(15);
  EXPECT_EQ(frame_number(QImage(QString::fromStdString(drive.host(video::clip_path(1)).string()))),
            frame_index_at(frame_times(cut_film()), 2.0));
}

// Files that are no film: one message naming the file, and the window as it
// was loaded, with nothing of the film open before.
TEST_F(VideoTest, EachFileThatIsNoFilmIsToldOnceAndLeavesNoFilm) {
  ASSERT_TRUE(start());
  const std::string folder = film_folder();
  const std::string good = film("long40.mp4", "2", 40);
  const std::string empty = folder + "/nothing.mp4", garbage = folder + "/noise.avi",
                    headless = folder + "/headless.mp4", sound = folder + "/tone.mkv";
  std::ofstream(empty, std::ios::binary).close();
  {
    std::ofstream g(garbage, std::ios::binary);
    for (int i = 0; i < 20000; ++i) g.put(static_cast<char>((i * 7919) % 251));
  }
  // Its index at the end, cut off.
  std::ofstream(headless, std::ios::binary) << file_bytes(good).substr(0, file_bytes(good).size() / 3);
  ASSERT_EQ(run("ffmpeg -v error -y -f lavfi -i sine=d=2 \"" + sound + "\" </dev/null"), 0);
  auto& s = video::state();
  for (const std::string& bad : {empty, garbage, headless, sound}) {
    open(good);
    ASSERT_EQ(s.media_length, 40);
    o().Command3_Click(13);  // captions afresh: the range labels keep numbers
    ASSERT_EQ(o().inici[4]->text(), " 40");
    const size_t from = drive.boxes().count();
    open(bad);
    const auto told = messages(from);
    ASSERT_EQ(told.size(), 1u) << bad;
    EXPECT_NE(told[0].find(bad), std::string::npos) << told[0];
    EXPECT_EQ(s.film_open, 0) << bad;
    EXPECT_EQ(s.media_length, 1000) << bad;
    EXPECT_EQ(s.sequence_start, 1);
    EXPECT_EQ(s.sequence_end, 100);
    EXPECT_EQ(o().inicial->text(), " 1");
    EXPECT_EQ(o().ultimo->text(), " 100");
    EXPECT_EQ(o().inici[4]->text(), rt::to_qstring(text(4764))) << bad;
    EXPECT_EQ(o().Slider2->maximum(), 1000);
    EXPECT_EQ(video::barraminima().Slider1->maximum(), 500);
    EXPECT_FALSE(o().Command3[15]->isEnabled());
    EXPECT_FALSE(video::player().has_film());
    // Nothing to play, photograph or step: nothing more is said.
    o().cmdplay_Click();
    o().cmdbackward_Click();
    o().Command3_Click(15);
    EXPECT_EQ(messages(from).size(), 1u) << bad;
  }
}

}  // namespace
