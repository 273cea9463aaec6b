// The inputs the fuzzing of the film reader and of the sequence-list file
// kept: each damaged film opens or says why, and its frames are sought
// without a fault; each list reads back to the rows it wrote.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/media/frame_reader.h"
#include "video/sequence_list.h"

namespace {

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
    platform::media::FrameReader reader;
    QString why;
    if (!reader.open(path, &why)) {
      EXPECT_FALSE(why.isEmpty()) << path.toStdString();
      continue;
    }
    const double d = reader.info().duration;
    EXPECT_TRUE(reader.info().has_video || d > 0) << path.toStdString();
    for (double t : {0.0, d / 2, d, d / 5, d + 1}) {
      int64_t pts = 0;
      QImage picture;
      if (reader.frame_at(static_cast<int64_t>(t * 1e6) + 1, &pts, &picture) && !picture.isNull())
        EXPECT_EQ(picture.size(), reader.info().size) << path.toStdString() << " at " << t;
    }
  }
}

TEST(FilmFuzzReplay, KeptSequenceListsReadBackToTheirRows) {
  const std::vector<video::SequenceListWords> words = {
      {"Lista de secuencias", "Inicio, fin, pelicula y nombre", "Lista"},
      {"Sequence list", "Start, end, film and name", "List"}};
  const QStringList lists = kept("video_sequence_list");
  ASSERT_FALSE(lists.isEmpty());
  for (const QString& path : lists) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const auto r = video::read_sequence_list(bytes.toStdString(), words);
    if (r.error_text != 0) {
      EXPECT_TRUE(r.rows.empty()) << path.toStdString();
      EXPECT_GE(r.error_line, 1) << path.toStdString();
      continue;
    }
    const auto again = video::read_sequence_list(video::write_sequence_list(r.rows, words[1]), words);
    ASSERT_EQ(again.error_text, 0) << path.toStdString();
    ASSERT_EQ(again.rows.size(), r.rows.size()) << path.toStdString();
    for (size_t i = 0; i < r.rows.size(); ++i) {
      EXPECT_EQ(again.rows[i].item.start, r.rows[i].item.start);
      EXPECT_EQ(again.rows[i].item.name, r.rows[i].item.name);
      EXPECT_EQ(again.rows[i].list.size(), r.rows[i].list.size());
    }
  }
}

}  // namespace
