// Photos into the clips window and frame series, each file the frame that
// ffprobe's timestamps put at its position.

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTimer>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "frame/kept_files.h"
#include "support/write_fault.h"
#include "video/video_fixture.h"

namespace {

using namespace video_test;
using frame::text;

int code_of(const std::filesystem::path& bmp) { return frame_number(QImage(QString::fromStdString(bmp.string()))); }

TEST_F(VideoTest, TenPhotosFillNinePicturesAndTheTenthGoesOverTheFirst) {
  ASSERT_TRUE(start());
  const std::string f = make_film(film_folder(), standard_films()[0]);
  const auto times = frame_times(f);
  open(f);
  auto& p = video::player();
  auto& s = video::state();
  p.pause();
  // At the very start and the very end: nothing taken, and said so.
  for (double end : {0.0, p.duration()}) {
    p.set_position(end);
    const size_t from = drive.boxes().count();
    o().Command3_Click(15);
    EXPECT_EQ(messages(from), std::vector<std::string>{text(8572)}) << end;
    EXPECT_EQ(s.clip_number, 0);
    EXPECT_FALSE(video::imagenes_loaded() && video::imagenes().isVisible());
  }
  std::vector<double> at;
  for (int i = 1; i <= 10; ++i) {
    double t = 0.1 + i * 0.2 + (i % 3) * 0.01;
    at.push_back(t);
    p.set_position(t);
    o().Command3_Click(15);
    EXPECT_EQ(s.clip_number, i > 9 ? 1 : i);
  }
  EXPECT_EQ(s.photo_count, 9);
  EXPECT_EQ(s.clip_slot, 1);
  EXPECT_TRUE(video::imagenes().isVisible());
  for (int n = 2; n <= 9; ++n)
    EXPECT_EQ(code_of(drive.host(video::clip_path(n))), frame_index_at(times, at[n - 1])) << n;
  EXPECT_EQ(code_of(drive.host(video::clip_path(1))), frame_index_at(times, at[9]));
  const QImage one(QString::fromStdString(drive.host(video::clip_path(1)).string()));
  EXPECT_EQ(one.size(), QSize(192, 112));
  // A 24-bit bitmap: bits per pixel at byte 28 of the file.
  const std::string head = drive.read(video::clip_path(1)).substr(0, 30);
  ASSERT_EQ(head.size(), 30u);
  EXPECT_EQ(head.substr(0, 2), "BM");
  EXPECT_EQ(static_cast<unsigned char>(head[28]), 24);
  // Closing the clips window starts again from 1.
  video::imagenes().close();
  EXPECT_EQ(s.photo_count, 0);
  o().Command3_Click(15);
  EXPECT_EQ(s.clip_number, 1);
  EXPECT_EQ(s.photo_count, 1);
}

TEST(SeriesNames, TheBaseIsCutBeforeBmpAndExistingFilesAreKept) {
  EXPECT_EQ(video::series_base("D:\\x\\Foto.BMP"), "D:\\x\\Foto");
  EXPECT_EQ(video::series_base("D:\\x\\Foto.bmp.old"), "D:\\x\\Foto");
  EXPECT_EQ(video::series_base("D:\\x\\Foto"), "D:\\x\\Foto");
  QTemporaryDir dir;
  const std::string base = dir.path().toStdString() + "/Foto";
  EXPECT_EQ(video::series_file_name(base, 1), base + "1.bmp");
  std::ofstream(base + "1.bmp") << "x";
  EXPECT_EQ(video::series_file_name(base, 1), base + "1(1).bmp");
  std::ofstream(base + "1(1).bmp") << "x";
  EXPECT_EQ(video::series_file_name(base, 1), base + "1(2).bmp");
  EXPECT_EQ(video::series_file_name(base, 2), base + "2.bmp");
}

// A click on a clip offers its two save items; saving one clip asks before
// replacing and refuses a read-only file; saving all numbers the files,
// stepping past names taken, and says so; Cancel copies nothing.
TEST_F(VideoTest, TheClipPopupSavesOneClipOrAllPhotos) {
  ASSERT_TRUE(start());
  const std::string f = make_film(film_folder(), standard_films()[0]);
  const auto times = frame_times(f);
  open(f);
  auto& p = video::player();
  p.pause();
  for (double t : {0.5, 1.0, 1.5}) {
    p.set_position(t);
    o().Command3_Click(15);
  }
  ASSERT_EQ(video::state().photo_count, 3);
  forms::VorlanForm& v = forms::Vorlan();
  video::imagenes().Image1_Click(1);
  EXPECT_EQ(frame::state().popup_menu_owner, -301);
  EXPECT_EQ(rt::from_qstring(v.contextual1_items[0]->text()), text(28));
  EXPECT_EQ(rt::from_qstring(v.contextual1_items[1]->text()), text(29));
  EXPECT_TRUE(v.contextual1_items[1]->isVisible());
  for (int i = 2; i <= 11; ++i) EXPECT_FALSE(v.contextual1_items[i]->isVisible()) << i;
  v.contextual1->hide();

  QTemporaryDir out;
  const std::string one = out.path().toStdString() + "/clip.bmp";
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  const auto save = [&](int picture, int item, std::vector<platform::ScriptedDialogs::Reply> answers) {
    video::imagenes().Image1_Click(picture);
    v.contextual1->hide();
    for (auto& a : answers) drive.boxes().queue(std::move(a));
    const size_t before = drive.boxes().count();
    v.contextual_Click(item);
    EXPECT_EQ(frame::state().popup_menu_owner, 0);
    return messages(before);
  };
  const size_t dialog = drive.boxes().count();
  EXPECT_TRUE(save(1, 0, {rt::Bytes(one)}).empty());
  EXPECT_EQ(code_of(one), frame_index_at(times, 1.0));
  // The dialog says a picture is saved, not a list.
  ASSERT_GT(drive.boxes().count(), dialog);
  EXPECT_EQ(drive.boxes().asked(dialog).file.title, text(8574));
  std::ofstream(one) << "kept";
  auto said = save(2, 0, {rt::Bytes(one), platform::kNo});
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], text(2730));
  EXPECT_EQ(read(one), "kept");
  save(2, 0, {rt::Bytes(one), platform::kYes});
  EXPECT_EQ(code_of(one), frame_index_at(times, 1.5));
  std::filesystem::permissions(one, std::filesystem::perms::owner_read);
  said = save(0, 0, {rt::Bytes(one)});
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], text(2728, 2729));
  EXPECT_EQ(code_of(one), frame_index_at(times, 1.5));

  const std::string all = out.path().toStdString() + "/all";
  std::ofstream(all + "2.bmp") << "taken";
  said = save(0, 1, {rt::Bytes(all + ".bmp")});
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], text(443, 444));
  EXPECT_EQ(code_of(all + "1.bmp"), frame_index_at(times, 0.5));
  EXPECT_EQ(code_of(all + "2(1).bmp"), frame_index_at(times, 1.0));
  EXPECT_EQ(code_of(all + "3.bmp"), frame_index_at(times, 1.5));
  EXPECT_FALSE(std::filesystem::exists(all + "4.bmp"));
  EXPECT_EQ(read(all + "2.bmp"), "taken");

  const auto files = [&] { return std::distance(std::filesystem::directory_iterator(out.path().toStdString()), {}); };
  const auto before = files();
  EXPECT_TRUE(save(0, 1, {rt::Bytes()}).empty());
  EXPECT_EQ(files(), before);

  // On a full disk the picture there stays as it was, told once; a photo
  // over a clip of its number likewise.
  std::filesystem::permissions(one, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::string kept = read(one);
  {
    testing_support::WriteFault full(ENOSPC, one);
    said = save(1, 0, {rt::Bytes(one), platform::kYes});
  }
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[1], frame::write_failure_text(one, rt::kDiskFull));
  EXPECT_EQ(read(one), kept);
  const std::string clip = video::clip_path(4);
  std::ofstream(drive.host(clip), std::ios::binary) << "an earlier clip";
  const size_t from = drive.boxes().count();
  {
    testing_support::WriteFault full(ENOSPC, drive.host(clip));
    double at = 2.0;
    p.set_position(at);
    o().Command3_Click(15);
  }
  EXPECT_EQ(messages(from), std::vector<std::string>{frame::write_failure_text(clip, rt::kDiskFull)});
  EXPECT_EQ(drive.read(clip), "an earlier clip");
  EXPECT_EQ(video::state().photo_count, 3);
  EXPECT_FALSE(testing_support::anything_beside(drive.host(clip)));
}

// Through the series window: 20 frames, every file the frame at its
// position; a count of 1 takes the start frame; a count that is none names
// the count box and writes nothing.
TEST_F(VideoTest, ASeriesWritesEachFrameAtItsPosition) {
  ASSERT_TRUE(start());
  const std::string f = make_film(film_folder(), standard_films()[1]);
  const auto times = frame_times(f);
  open(f);
  QTemporaryDir out;
  const std::string base = out.path().toStdString() + "/Foto";
  const auto series = [&](const char* a, const char* b, const char* count) {
    o().Command3_Click(16);
    auto& c = video::cienfotos();
    c.Text1[0]->setText(a);
    c.Text1[1]->setText(b);
    c.Text1[2]->setText(count);
    drive.boxes().queue(rt::Bytes(base + ".BMP"));
    c.Command1_Click(2);
    EXPECT_FALSE(c.isVisible());
  };
  const size_t asked = drive.boxes().count();
  series("0.5", "1.45", "20");
  // The dialog takes a name that does not exist yet.
  ASSERT_GT(drive.boxes().count(), asked);
  EXPECT_EQ(drive.boxes().asked(asked).kind, platform::ScriptedDialogs::Record::kFile);
  EXPECT_FALSE(drive.boxes().asked(asked).file.must_exist);
  EXPECT_FALSE(std::filesystem::exists(base + ".BMP"));
  for (int i = 1; i <= 20; ++i) {
    const double t = 0.5 + (i - 1) * (0.95 / 19);
    EXPECT_EQ(code_of(base + std::to_string(i) + ".bmp"), frame_index_at(times, t)) << i;
  }
  EXPECT_EQ(video::state().frame_file_base, base);
  series("1.2", "2", "1");
  EXPECT_EQ(code_of(base + "1(1).bmp"), frame_index_at(times, 1.2));
  EXPECT_FALSE(std::filesystem::exists(base + "2(1).bmp"));
  for (const char* count : {"0", "-3", "abc", "", "1e400"}) {
    const size_t before = drive.boxes().count();
    series("1", "2", count);
    const auto told = messages(before);
    ASSERT_EQ(told.size(), 1u) << count;
    EXPECT_NE(told[0].find(rt::trim(text(93))), std::string::npos) << told[0];
    EXPECT_EQ(told[0].find(text(96)), std::string::npos) << told[0];
    EXPECT_FALSE(std::filesystem::exists(base + "1(2).bmp")) << count;
  }
}

// The series dialog proposes a name beside the film, then the name chosen
// last, even after photos; the working pictures' name is refused, since
// the next photos would write over the series.
TEST_F(VideoTest, TheSeriesNameIsNeverThatOfTheWorkingPictures) {
  ASSERT_TRUE(start());
  const std::string f = make_film(film_folder(), standard_films()[3]);
  open(f);
  const auto series = [&](const std::string& answer) {
    o().Command3_Click(16);
    auto& c = video::cienfotos();
    c.Text1[0]->setText("1");
    c.Text1[1]->setText("2");
    c.Text1[2]->setText("2");
    const size_t from = drive.boxes().count();
    drive.boxes().queue(rt::Bytes(answer));
    c.Command1_Click(2);
    EXPECT_EQ(drive.boxes().asked(from).kind, platform::ScriptedDialogs::Record::kFile);
    return from;
  };
  const std::string stem = f.substr(0, f.size() - 4);
  size_t from = series(video::kFrameFileBase.path() + ".BMP");
  EXPECT_EQ(drive.boxes().asked(from).file.file_name, stem);
  EXPECT_EQ(messages(from), std::vector<std::string>{text(8573)});
  EXPECT_FALSE(std::filesystem::exists(drive.host(video::clip_path(1))));
  QTemporaryDir out;
  const std::string base = out.path().toStdString() + "/mine";
  series(base + ".bmp");
  EXPECT_TRUE(std::filesystem::exists(base + "2.bmp"));
  double at = 1.5;
  video::player().pause();
  video::player().set_position(at);
  o().Command3_Click(15);
  from = series("");
  EXPECT_EQ(drive.boxes().asked(from).file.file_name, base);
}

// Esc stops a series after the frame in hand: the frames written stay, and
// nothing is said; the clock does not tick meanwhile.
TEST_F(VideoTest, EscStopsASeriesAndKeepsTheFramesWritten) {
  ASSERT_TRUE(start());
  const std::string f = make_film(film_folder(), standard_films()[3]);
  open(f);
  o().Command3_Click(16);
  auto& c = video::cienfotos();
  c.Text1[0]->setText("0.5");
  c.Text1[1]->setText("3.5");
  c.Text1[2]->setText("1000");
  QTemporaryDir out;
  const std::string base = out.path().toStdString() + "/long";
  drive.boxes().queue(rt::Bytes(base + ".bmp"));
  const size_t from = drive.boxes().count();
  bool pressed = false;
  int clock_meanwhile = -1;
  QTimer::singleShot(50, [&] {
    clock_meanwhile = o().clock_interval();
    QWidget* box = QApplication::activeModalWidget();
    if (!box) return;
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &esc);
    pressed = true;
  });
  c.Command1_Click(2);
  ASSERT_TRUE(pressed);
  // The clock waited for the series, and runs again after it.
  EXPECT_EQ(clock_meanwhile, 0);
  EXPECT_EQ(o().clock_interval(), 1);
  int written = 0;
  while (std::filesystem::exists(base + std::to_string(written + 1) + ".bmp")) ++written;
  EXPECT_GT(written, 0);
  EXPECT_LT(written, 1000);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path().toStdString()), {}), written);
  EXPECT_TRUE(messages(from).empty());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The series window's two previews, written one after the other to the same
// file, each show their own frame.
TEST_F(VideoTest, TheSeriesPreviewsShowTheStartAndTheEndFrame) {
  ASSERT_TRUE(start());
  const std::string f = make_film(film_folder(), standard_films()[0]);
  const auto times = frame_times(f);
  open(f);
  o().inicial->setText("1");
  o().ultimo->setText("2");
  o().Command3_Click(16);
  auto& c = video::cienfotos();
  EXPECT_EQ(frame_number(c.Image1[0]->pixmap().toImage()), frame_index_at(times, 1.0));
  EXPECT_EQ(frame_number(c.Image1[1]->pixmap().toImage()), frame_index_at(times, 2.0));
}

// The grabber keeps its film open between grabs, and reads the file afresh
// once another film has been written over it.
TEST(Grabber, AFilmWrittenOverIsReadAfresh) {
  const auto& films = standard_films();
  const std::string ntsc = make_film(film_folder(), films[0]), slow = make_film(film_folder(), films[3]);
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/film.mp4";
  std::filesystem::copy_file(ntsc, path);
  EXPECT_EQ(frame_number(video::grab_frame(rt::Bytes(path), 1.0).image()), frame_index_at(frame_times(ntsc), 1.0));
  EXPECT_EQ(frame_number(video::grab_frame(rt::Bytes(path), 2.0).image()), frame_index_at(frame_times(ntsc), 2.0));
  std::filesystem::copy_file(slow, path, std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(frame_number(video::grab_frame(rt::Bytes(path), 1.0).image()), frame_index_at(frame_times(slow), 1.0));
  video::release_grabber();
  std::filesystem::remove(path);
  EXPECT_FALSE(video::grab_frame(rt::Bytes(path), 1.0).valid());
}

}  // namespace
