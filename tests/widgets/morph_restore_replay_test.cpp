// The display's property restore over the inputs its fuzzing kept: each is
// restored, drawn and themed without a fault, inside the cell tables.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <map>

#include "widgets/morph_display.h"

namespace {

TEST(MorphRestoreReplay, KeptFuzzInputsRestoreAndDraw) {
  const QDir dir(QStringLiteral(KTR_SOURCE_DIR "/tests/widgets/fixtures/fuzz"));
  const QStringList names = dir.entryList(QDir::Files);
  ASSERT_FALSE(names.isEmpty());
  for (const QString& name : names) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    const QString text = QString::fromLatin1(f.readAll());
    std::map<QString, QVariant> stored;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
      const qsizetype eq = line.indexOf(QLatin1Char('='));
      if (eq > 0) stored[line.left(eq)] = line.mid(eq + 1);
    }
    widgets::MorphDisplay d;
    d.readProperties(widgets::MapPropertyBag(stored));
    EXPECT_GE(d.digitCount(), 1) << name.toStdString();
    EXPECT_LE(d.digitCount(), 50) << name.toStdString();
    EXPECT_LE(d.properties().NumDigitsExp, 5) << name.toStdString();
    d.display(text.left(80));
    d.display(QStringLiteral("-1,234.5E+3"));
    d.setTheme(3);
    EXPECT_EQ(d.digitCount(), 20);
  }
}

}  // namespace
