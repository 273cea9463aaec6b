// libFuzzer target: any bytes as a display's stored properties, one
// "Name=Value" a line (values as a text property bag holds them), restored,
// then drawn with values of every shape, resized and themed. Nothing may
// crash, and what was restored stays inside the cell tables.

#include <QApplication>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <map>

#include "widgets/morph_display.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int argc = 1;
  static char name[] = "restore_fuzz";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  (void)app;
  const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
  std::map<QString, QVariant> stored;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq > 0) stored[line.left(eq)] = line.mid(eq + 1);
  }
  widgets::MorphDisplay d;
  d.resize(int(size % 300) + 1, int(size % 97) + 1);
  d.readProperties(widgets::MapPropertyBag(stored));
  const widgets::MorphProperties& p = d.properties();
  if (p.NumDigits < 1 || p.NumDigits > 50 || p.NumDigitsExp < 1 || p.NumDigitsExp > 5) std::abort();
  for (const char* v : {"", "-", ".", "1.2.3:4E+5", "-9999999999999.25", "12:34:56", "1E-99999", "ABCDEFP 0"})
    d.display(QString::fromLatin1(v));
  d.display(text.left(80));
  d.resize(d.width() + 3, d.height() + 2);
  d.display(QStringLiteral("8"));
  d.setTheme(int(size % 8));
  return 0;
}
