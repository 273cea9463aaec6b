// The film-probe tool: the video application driven line by line, each
// command's frame on show against ffprobe's timestamps.

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "video/films.h"

namespace {

using namespace video_test;

// Each command in the script answers with one line of output, so the checks below find an answer
// by its command's place, counted from 0.
TEST(FilmProbe, StepsAndSeeksShowTheFrameAtThePosition) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  const std::string film = make_film(folder, standard_films()[0]);  // 29.97 frames a second
  const auto times = frame_times(film);
  const std::string shown = folder + "/shown.bmp";
  QProcess probe;
  probe.start(FILM_PROBE_BINARY, {"--drive", dir.filePath("drive")});
  ASSERT_TRUE(probe.waitForStarted());
  // The step is one frame at 29.97 a second, rounded up a little: three steps from 0 reach
  // 0.1001001 s, just past frame 3 at 0.1001 s.
  const std::string script = "open " + film + "\npause\nseek 0\nstepbox 0.0333667\nstep-forward\nshown " + shown +
                             "-1\nstep-forward\nstep-forward\nshown " + shown + "-3\nseek 1.5\nstep-back\nshown " +
                             shown + "-b\nstate\nopen " + folder + "/missing.mp4\nstate\nquit\n";
  probe.write(script.c_str());
  // Ends the tool's input once the script is written, so it cannot wait for more commands.
  probe.closeWriteChannel();
  ASSERT_TRUE(probe.waitForFinished(120000));
  const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  // Sixteen commands, sixteen answers; the indexes below rely on this count.
  ASSERT_EQ(lines.size(), 16) << lines.join('\n').toStdString();
  EXPECT_TRUE(lines[0].startsWith("{\"cmd\":\"open\""));
  EXPECT_TRUE(lines[0].contains("\"boxes\":[]"));
  // A picture that was never written loads as a null image and gives -1, which matches no expected
  // frame.
  const auto code = [&](const std::string& suffix) {
    return frame_number(QImage(QString::fromStdString(shown + suffix)));
  };
  EXPECT_EQ(code("-1"), 1);
  EXPECT_EQ(code("-3"), 3);
  // 1.5 less one step is 1.4666333 s, between frame 43 (1.43477 s) and frame 44 (1.46813 s), so 43
  // is due.
  EXPECT_EQ(code("-b"), frame_index_at(times, 1.5 - 0.0333667));
  EXPECT_TRUE(lines[12].contains("\"film_open\":1")) << lines[12].toStdString();
  EXPECT_TRUE(lines[12].contains("\"position_step\":0.03336"));
  // The missing film: one message naming it, no film open.
  EXPECT_TRUE(lines[13].contains("missing.mp4")) << lines[13].toStdString();
  EXPECT_TRUE(lines[14].contains("\"film_open\":0"));
  EXPECT_TRUE(lines[14].contains("\"load_failed\":1"));
}

}  // namespace
