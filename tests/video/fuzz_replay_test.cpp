// The inputs the fuzzing of the film reader and of the sequence-list file
// kept: each damaged film opens or says why, and its frames are sought
// without a fault; each list reads back to the rows it wrote.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/media/frame_reader.h"
#include "measurement/list_files.h"

namespace {

// Full paths of the inputs in one fixture folder, without its README. A folder that is absent or
// empty gives an empty list, which the callers assert against so that a test cannot pass by
// reading nothing.
QStringList kept(const char* folder) {
  const QDir dir(QStringLiteral(KTR_SOURCE_DIR "/tests/video/fixtures/fuzz/") + QLatin1String(folder));
  QStringList out;
  for (const QString& name : dir.entryList(QDir::Files))
    if (name != QLatin1String("README")) out << dir.filePath(name);
  return out;
}

TEST(FilmFuzzReplay, KeptFilmsOpenOrSayWhyAndSeekWithoutFault) {
  const QStringList films = kept("film_open");
  ASSERT_FALSE(films.isEmpty());
  for (const QString& path : films) {
    // A new reader for each film, so nothing carries over from a damaged one.
    platform::media::FrameReader reader;
    QString why;
    if (!reader.open(path, &why)) {
      EXPECT_FALSE(why.isEmpty()) << path.toStdString();
      continue;
    }
    const double d = reader.info().duration;
    EXPECT_TRUE(reader.info().has_video || d > 0) << path.toStdString();
    // The fourth position lies before the third, which makes the reader go back after it has been
    // at the end. With a length of 0 the first four are all 0 and the last is 1 s.
    for (double t : {0.0, d / 2, d, d / 5, d + 1}) {
      int64_t pts = 0;
      QImage picture;
      // Seconds become whole microseconds plus one: 2.5 gives 2500001. Finding no frame is
      // accepted here; only a picture that is found has its size checked.
      if (reader.frame_at(static_cast<int64_t>(t * 1e6) + 1, &pts, &picture) && !picture.isNull()) {
        EXPECT_EQ(picture.size(), reader.info().size) << path.toStdString() << " at " << t;
      }
    }
  }
}

TEST(FilmFuzzReplay, KeptSequenceListsReadBackToTheirRows) {
  const std::vector<measurement::SequenceWords> words = {
      {"Lista de secuencias", "Inicio, fin, pelicula y nombre", "Lista"},
      {"Sequence list", "Start, end, film and name", "List"}};
  const QStringList lists = kept("video_sequence_list");
  ASSERT_FALSE(lists.isEmpty());
  for (const QString& path : lists) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const auto r = measurement::read_sequence_file(bytes.toStdString(), words);
    if (r.error_text != 0) {
      // A refused list must hand over no partial rows, and its error line counts from 1.
      EXPECT_TRUE(r.rows.empty()) << path.toStdString();
      EXPECT_GE(r.error_line, 1) << path.toStdString();
      continue;
    }
    // The groups go back behind their list rows, in the order they were read.
    const auto& used = measurement::read_sequence_file(bytes.toStdString(), words[0]).error_text == 0 ? words[0] : words[1];
    std::vector<std::vector<measurement::SequenceCells>> members(r.rows.size());
    // Groups exist only for list rows, while members has an entry for every row. With rows plain,
    // list, plain, list and two groups, members[1] and members[3] take them and the others stay
    // empty.
    for (size_t i = 0, g = 0; i < r.rows.size() && g < r.groups.size(); ++i)
      if (r.rows[i][0].find(used.marker) != std::string::npos) members[i] = r.groups[g++];
    const auto again = measurement::read_sequence_file(measurement::write_sequence_file(r.rows, members, used), words);
    ASSERT_EQ(again.error_text, 0) << path.toStdString();
    // Stops the test on a different row count, since the loop below indexes both results alike.
    ASSERT_EQ(again.rows.size(), r.rows.size()) << path.toStdString();
    for (size_t i = 0; i < r.rows.size(); ++i) {
      EXPECT_EQ(again.rows[i][0], r.rows[i][0]);
      EXPECT_EQ(again.rows[i][3], r.rows[i][3]);
    }
    EXPECT_EQ(again.groups, r.groups) << path.toStdString();
  }
}

}  // namespace
