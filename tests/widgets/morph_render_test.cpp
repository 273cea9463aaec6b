// The morph-render tool: properties assigned in order, the picture written.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

int run(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(MORPH_RENDER), args);
  if (!p.waitForFinished(30000)) return -1;
  return p.exitCode();
}

TEST(MorphRender, AssignsInOrderAndWritesTheBitmap) {
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("d.bmp"));
  // Theme 1 makes the segments red; the later colour turns them green.
  ASSERT_EQ(run({QStringLiteral("--size"), QStringLiteral("120x40"), QStringLiteral("--set"), QStringLiteral("Theme=1"),
                 QStringLiteral("--set"), QStringLiteral("NumDigits=1"), QStringLiteral("--set"),
                 QStringLiteral("SegmentLitColor=&HFF00"), QStringLiteral("--set"), QStringLiteral("ShowBurnIn=False"),
                 QStringLiteral("--set"), QStringLiteral("Value=8"), QStringLiteral("--out"), out}),
            0);
  const QImage img(out);
  ASSERT_EQ(img.size(), QSize(120, 40));
  QFile bmp(out);
  ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
  EXPECT_EQ(bmp.read(30).at(28), 24);  // 24 bits a pixel
  // Style 0, H 8, W 4: segment g of the only cell at L + 2, T + 8, 4 thick.
  EXPECT_EQ(img.pixel(6 + 2 + 4, 5 + 8 + 2), qRgb(0, 255, 0));
  EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 255));  // the blue border

  EXPECT_EQ(run({QStringLiteral("--size"), QStringLiteral("10x10"), QStringLiteral("--set"), QStringLiteral("Colour=1"),
                 QStringLiteral("--out"), out}),
            2);
}

}  // namespace
