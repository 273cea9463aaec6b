// Each picture is drawn on an 800 x 560 design canvas; the small one is the
// same drawing at half scale, so both sizes always show the same thing.

#include "installer/pictures.h"

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <stdexcept>

namespace installer {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 560;
constexpr int kBand = 120;  // height of the name band at the bottom
// The scene area spans x 40 to 760 and y 30 to 420, and the name band starts at y 440, so a
// drawing that stays inside it keeps 20 units clear of the band.
const QRectF kScene(40, 30, kWidth - 80, kHeight - kBand - 50);

using Scene = void (*)(QPainter&);

// One row yields two files: draw() renders it once at full scale for `large` and once at half
// scale for `small`. The texts are UTF-8 and are decoded with fromUtf8 when painted.
struct Picture {
  const char* large;
  const char* small;
  QColor background;
  const char* name;
  const char* subtitle;
  Scene draw;
};

QPen pen(const QColor& colour, double width, Qt::PenStyle style = Qt::SolidLine) {
  return QPen(colour, width, style, Qt::RoundCap, Qt::RoundJoin);
}

// Sizes in pixels, so that the drawing does not depend on the image's dpi.
QFont font(int pixels, bool bold = false) {
  // Qt substitutes another family when this one is not installed, so text widths can differ
  // between machines.
  QFont f("DejaVu Sans");
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

// A smooth free-form curve across the scene, used by the correction picture.
QPainterPath wave(double lift) {
  // y grows downwards, so subtracting `lift` raises the curve. It is taken from all four Bezier
  // points, which moves the whole curve without changing its shape.
  QPainterPath path(QPointF(kScene.left() + 20, kScene.bottom() - 80 - lift));
  path.cubicTo(QPointF(220, 80 - lift), QPointF(420, 420 - lift), QPointF(kScene.right() - 20, 120 - lift));
  return path;
}

void curve_correction(QPainter& p) {
  const QPainterPath nominal = wave(0);
  p.setPen(pen(QColor(20, 50, 140), 6));
  p.drawPath(nominal);
  p.setPen(pen(QColor(200, 30, 30), 4, Qt::DashLine));
  p.drawPath(wave(22));
  // Measured points with their deviations from the nominal curve.
  for (int i = 1; i <= 7; ++i) {
    // Fractions 1/8 to 7/8 leave both ends of the curve free. Because wave(22) is the nominal
    // curve moved up by 22, each `off` point falls exactly on the dashed curve; the two values of
    // 22 must change together.
    const QPointF on = nominal.pointAtPercent(i / 8.0);
    const QPointF off = on - QPointF(0, 22);
    p.setPen(pen(QColor(200, 30, 30), 2));
    p.drawLine(on, off);
    p.setBrush(QColor(250, 200, 40));
    p.setPen(pen(Qt::black, 1.5));
    p.drawEllipse(off, 7, 7);
  }
}

// A contour of two straight legs and a half ellipse; with an offset, the
// tool-centre path on its upper side.
QPainterPath zero_line(double offset) {
  QPainterPath path(QPointF(90, 330 - offset));
  path.lineTo(260 - offset, 330 - offset);
  // The arc starts at 180 degrees, the left end of the ellipse, and sweeps -180, clockwise over
  // the top. The box is 360 high, so its centre lies at 330 - offset, level with the legs, and no
  // joining line appears. With offset 35 the box runs from x 225 to 535, and the arc meets the
  // legs at y 295.
  path.arcTo(QRectF(260 - offset, 150 - offset, 240 + 2 * offset, 360), 180, -180);
  path.lineTo(700, 330 - offset);
  return path;
}

void tool_compensation(QPainter& p) {
  constexpr double radius = 35;
  // drawPath would fill even an open path, so both contours are drawn before the loop sets a
  // brush.
  p.setBrush(Qt::NoBrush);
  p.setPen(pen(QColor(30, 30, 30), 5));
  p.drawPath(zero_line(0));
  const QPainterPath tool_path = zero_line(radius);
  p.setPen(pen(QColor(230, 120, 20), 4, Qt::DashLine));
  p.drawPath(tool_path);
  for (double t : {0.1, 0.5, 0.85}) {
    p.setPen(pen(QColor(20, 90, 170), 3));
    p.setBrush(QColor(120, 180, 240, 120));
    // The circle radius equals the path offset, so on the straight legs the circle just touches
    // the contour: centre at y 295, lower edge at y 330. The fractions 0.1 and 0.85 fall on the
    // two legs, 0.5 near the top of the arc.
    p.drawEllipse(tool_path.pointAtPercent(t), radius, radius);
  }
}

void contouring(QPainter& p) {
  const QRectF outer(110, 60, 580, 300);
  p.setBrush(QColor(200, 200, 205));
  p.setPen(pen(QColor(40, 40, 40), 5));
  p.drawRoundedRect(outer, 80, 80);
  p.setBrush(Qt::NoBrush);
  for (int pass = 1; pass <= 4; ++pass) {
    const double in = pass * 32.0;
    p.setPen(pen(QColor(20, 120, 60), 3));
    // The corner radius shrinks with the inset but stops at 10: 48, 16, 10, 10. The fourth pass is
    // inset by 128 and is still 44 high; a fifth, inset by 160, would turn the rectangle inside
    // out.
    p.drawRoundedRect(outer.adjusted(in, in, -in, -in), std::max(10.0, 80 - in), std::max(10.0, 80 - in));
  }
  p.setPen(pen(QColor(20, 90, 170), 3));
  p.setBrush(QColor(120, 180, 240, 150));
  // The centre is 32 in from the left edge, on the line of the first pass; radius 30 keeps the
  // circle 2 units inside the contour.
  p.drawEllipse(QPointF(outer.left() + 32, outer.center().y()), 30, 30);
}

void templates(QPainter& p) {
  const int cols = 5, rows = 7;
  const QRectF table(80, 50, 640, 330);
  const double cw = table.width() / cols, rh = table.height() / rows;
  p.fillRect(table, Qt::white);
  p.fillRect(QRectF(table.topLeft(), QSizeF(table.width(), rh)), QColor(70, 90, 150));
  p.setFont(font(22));
  const char* head[cols] = {"#", "Nom.", "Real", "Desv.", "Tol."};
  for (int c = 0; c < cols; ++c) {
    p.setPen(Qt::white);
    p.drawText(QRectF(table.left() + c * cw, table.top(), cw, rh), Qt::AlignCenter, head[c]);
  }
  for (int r = 1; r < rows; ++r) {
    // Row 4 is the out-of-tolerance example: 0.61 against 0.50, shown as 40.61 for a nominal
    // 40.00. The other rows run from -0.03 to 0.07. The red cell below is picked by row number,
    // not by comparing with the tolerance.
    const double nominal = 10.0 * r, deviation = (r == 4 ? 0.61 : 0.02 * r - 0.05);
    const QString cells[cols] = {QString::number(r), QString::number(nominal, 'f', 2),
                                 QString::number(nominal + deviation, 'f', 2), QString::number(deviation, 'f', 2),
                                 "0.50"};
    for (int c = 0; c < cols; ++c) {
      const QRectF cell(table.left() + c * cw, table.top() + r * rh, cw, rh);
      if (r == 4 && c == 3) p.fillRect(cell, QColor(240, 110, 100));
      p.setPen(Qt::black);
      p.drawText(cell, Qt::AlignCenter, cells[c]);
    }
  }
  // The grid comes last, so that the cell fills do not cover its lines.
  p.setPen(pen(QColor(120, 120, 130), 1.5));
  for (int c = 0; c <= cols; ++c) p.drawLine(QPointF(table.left() + c * cw, table.top()), QPointF(table.left() + c * cw, table.bottom()));
  for (int r = 0; r <= rows; ++r) p.drawLine(QPointF(table.left(), table.top() + r * rh), QPointF(table.right(), table.top() + r * rh));
}

void video(QPainter& p) {
  const QRectF strip(60, 110, 680, 220);
  p.fillRect(strip, QColor(25, 25, 25));
  p.setBrush(QColor(230, 230, 230));
  p.setPen(Qt::NoPen);
  // Holes start at x 74 and repeat every 40 up to 714; the limit of right - 20 keeps the last one,
  // 20 wide, within the strip.
  for (double x = strip.left() + 14; x < strip.right() - 20; x += 40) {
    p.drawRect(QRectF(x, strip.top() + 10, 20, 16));
    p.drawRect(QRectF(x, strip.bottom() - 26, 20, 16));
  }
  for (int f = 0; f < 4; ++f) {
    // Four frames of 145 with gaps of 20 fill the 680 strip exactly, with a margin of 20 at each
    // end.
    const QRectF frame(strip.left() + 20 + f * 165, strip.top() + 40, 145, 140);
    p.setBrush(QColor(90 + 30 * f, 140, 190 - 20 * f));
    p.drawRect(frame);
  }
  QPainterPath play;
  play.moveTo(350, 170);
  play.lineTo(350, 290);
  play.lineTo(450, 230);
  play.closeSubpath();
  p.setBrush(QColor(255, 255, 255, 220));
  p.setPen(pen(QColor(200, 30, 30), 4));
  p.drawPath(play);
}

void logo(QPainter& p) {
  p.setFont(font(200, true));
  p.setPen(QColor(255, 255, 255));
  p.drawText(kScene, Qt::AlignCenter, "KTR");
  p.setPen(pen(QColor(250, 190, 40), 8));
  p.drawLine(QPointF(160, kScene.bottom() - 30), QPointF(640, kScene.bottom() - 30));
}

const Picture kPictures[] = {
    {"correcciones.jpg", "correcciones_peq.jpg", QColor(225, 232, 242), "Correcciones", "Corrección de curvas · Curve correction", curve_correction},
    {"compensacion.jpg", "compensacion_peq.jpg", QColor(222, 240, 222), "Compensación", "Compensación de herramienta · Tool compensation", tool_compensation},
    {"contorneado_grande.jpg", "contorneado_peq.jpg", QColor(242, 234, 214), "Contorneado", "Mecanizado de contornos · Contouring", contouring},
    {"plantillas.jpg", "plantillas_peq.jpg", QColor(234, 226, 244), "Plantillas", "Plantillas de medición · Measurement templates", templates},
    {"Ostiva.jpg", "Ostiva_peq.jpg", QColor(70, 70, 80), "Vídeo", "Películas de vídeo · Video films", video},
    {"logo.jpg", "logo_peq.jpg", QColor(25, 55, 110), "Taller KTR", "Mecanizado y medición · Machining and measurement", logo},
};

// Each call uses a fresh painter, so a scene starts from default pen and brush and need not
// restore them. The band sets its own pen and fonts afterwards, but a transform or clip left by a
// scene would also affect it.
QImage draw(const Picture& picture, double scale) {
  QImage image(qRound(kWidth * scale), qRound(kHeight * scale), QImage::Format_RGB32);
  image.fill(picture.background);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Scaling the painter lets scenes and fonts keep design units at both sizes; at 0.5 the 46-pixel
  // name comes out 23 pixels high.
  p.scale(scale, scale);
  picture.draw(p);
  const QRectF band(0, kHeight - kBand, kWidth, kBand);
  p.fillRect(band, QColor(0, 0, 0, 150));
  p.setPen(Qt::white);
  p.setFont(font(46, true));
  p.drawText(band.adjusted(0, 8, 0, -kBand / 2.0 + 10), Qt::AlignCenter, QString::fromUtf8(picture.name));
  p.setFont(font(23));
  p.drawText(band.adjusted(0, kBand / 2.0 + 4, 0, -10), Qt::AlignCenter, QString::fromUtf8(picture.subtitle));
  return image;
}

QImage icon() {
  // The alpha channel keeps the corners outside the rounded square transparent.
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(25, 55, 110));
  p.setPen(pen(QColor(250, 190, 40), 2));
  p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
  p.setPen(Qt::white);
  p.setFont(font(22, true));
  p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, "K");
  return image;
}

// The video utility's button pictures, 21 x 18: the camera of the photo
// button (crossed out while nothing can be grabbed) and the compact bar's
// show and hide glyphs.
QImage video_button(const char* which) {
  QImage image(21, 18, QImage::Format_RGB888);
  image.fill(QColor(212, 208, 200));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // A std::string makes the comparisons below go by content rather than by pointer. Any name other
  // than the three tested gets the single-line glyph.
  const std::string w = which;
  if (w == "camara" || w == "camara_error") {
    p.setPen(pen(QColor(30, 30, 30), 1));
    p.setBrush(QColor(70, 70, 80));
    // Half-pixel coordinates centre the 1-wide outline on whole pixels, which keeps it sharp under
    // antialiasing.
    p.drawRoundedRect(QRectF(2.5, 5.5, 16, 10), 2, 2);
    p.drawRect(QRectF(7.5, 3.5, 5, 2));
    p.setBrush(QColor(150, 190, 230));
    p.drawEllipse(QPointF(10.5, 10.5), 3.2, 3.2);
    if (w == "camara_error") {
      p.setPen(pen(QColor(200, 20, 20), 2));
      p.drawLine(QPointF(3, 2), QPointF(18, 16));
    }
  } else {
    p.setPen(pen(QColor(20, 20, 20), 2));
    p.setBrush(Qt::NoBrush);
    if (w == "maximize")
      p.drawRect(QRectF(4, 4, 13, 10));
    else
      p.drawLine(QPointF(5, 14), QPointF(16, 14));
  }
  return image;
}

std::string encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Quality 90 applies to JPEG only; -1 selects the format's default. A failed save throws, so no
  // empty picture is handed on.
  if (!image.save(&buffer, format, format == std::string("JPEG") ? 90 : -1))
    throw std::runtime_error(std::string("cannot encode a picture as ") + format +
                             " (is the Qt image format plugin installed?)");
  return bytes.toStdString();
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& picture_files() {
  // The list is built on the first call and the reference stays valid until the process exits. If
  // drawing throws, the static remains uninitialised and the next call tries again.
  static const std::vector<std::pair<std::string, std::string>> files = [] {
    // Text drawing needs the GUI application, so it must exist before the first call; a plain
    // QCoreApplication is rejected too.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
      throw std::runtime_error("drawing the installation pictures needs a QGuiApplication");
    std::vector<std::pair<std::string, std::string>> out;
    for (const Picture& picture : kPictures) {
      out.emplace_back(picture.large, encode(draw(picture, 1.0), "JPEG"));
      out.emplace_back(picture.small, encode(draw(picture, 0.5), "JPEG"));
    }
    out.emplace_back("aplicacion.ico", encode(icon(), "ICO"));
    for (const char* b : {"camara", "camara_error", "maximize", "minimize"})
      out.emplace_back(std::string(b) + ".bmp", encode(video_button(b), "BMP"));
    return out;
  }();
  return files;
}

}  // namespace installer
