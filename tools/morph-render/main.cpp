// morph-render: one seven-segment display rendered offscreen after its
// properties are assigned in the order given, saved as BMP or PNG (tests,
// and pictures of the display to look at).
//
//   morph-render --size 400x31 --set Theme=2 --set Value=-12.5 --out d.png
//
// Colours are OLE numbers (decimal, 0x... or &H...), Booleans True or False,
// Picture a picture file's path. Exit 2 on a bad argument, 1 when the
// picture cannot be written.

#include <QApplication>
#include <QImage>
#include <QString>
#include <cstdio>
#include <utility>
#include <vector>

#include "widgets/morph_display.h"

namespace {

int usage(const char* why) {
  std::fprintf(stderr, "morph-render: %s\nusage: morph-render --size WxH [--set Name=Value]... --out FILE.bmp|png\n", why);
  return 2;
}

QVariant value_of(widgets::MorphType type, const QString& text) {
  if (type == widgets::MorphType::Picture) return QImage(text);
  if (type == widgets::MorphType::Colour || type == widgets::MorphType::Int32 || type == widgets::MorphType::Int16) {
    QString t = text.trimmed();
    bool ok = false;
    qlonglong n = 0;
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) n = t.mid(2).toLongLong(&ok, 16);
    else n = t.toLongLong(&ok, 0);
    return ok ? QVariant(n) : QVariant(text);
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int w = 0, h = 0;
  QString out;
  std::vector<std::pair<int, QString>> sets;
  const QStringList args = QApplication::arguments();
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    if (i + 1 >= args.size()) return usage("an option without its value");
    const QString v = args[++i];
    if (a == QLatin1String("--size")) {
      const QStringList wh = v.split(QLatin1Char('x'));
      if (wh.size() != 2) return usage("--size wants WxH");
      w = wh[0].toInt();
      h = wh[1].toInt();
    } else if (a == QLatin1String("--set")) {
      const qsizetype eq = v.indexOf(QLatin1Char('='));
      const int index = eq > 0 ? widgets::morph_property_index(v.left(eq)) : -1;
      if (index < 0) return usage("--set wants Name=Value with the name of a property");
      sets.emplace_back(index, v.mid(eq + 1));
    } else if (a == QLatin1String("--out")) {
      out = v;
    } else {
      return usage("unknown option");
    }
  }
  if (w < 1 || h < 1 || w > 10000 || h > 10000) return usage("--size wants a width and height of 1 to 10000");
  if (out.isEmpty()) return usage("--out is missing");
  widgets::MorphDisplay display;
  display.resize(w, h);
  for (const auto& [index, text] : sets) {
    const widgets::MorphPropertyInfo& info = widgets::morph_property_table()[size_t(index)];
    display.set(info.id, value_of(info.type, text));
  }
  // A theme sets the display's own size; the picture keeps the one asked.
  display.resize(w, h);
  display.setValue(display.value());
  const QImage picture = display.image().convertToFormat(QImage::Format_RGB888);
  if (!picture.save(out)) {
    std::fprintf(stderr, "morph-render: cannot write %s\n", qPrintable(out));
    return 1;
  }
  return 0;
}
