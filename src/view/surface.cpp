#include "view/surface.h"

#include <QPainter>
#include <QResizeEvent>

#include "platform/dialogs.h"
#include "platform/palette.h"

namespace view {

ScreenCanvas::ScreenCanvas(DrawingSurface& surface) : surface_(surface) { follow_widget_geometry(&surface_.geometry()); }

ScreenCanvas::~ScreenCanvas() { finish(); }

void ScreenCanvas::finish() const {
  flush_batch();
  if (!painter_) return;
  painter_->end();
  painter_.reset();
}

QPainter* ScreenCanvas::begin_paint() {
  surface_.fit_image();  // ends the painter when the picture has to grow
  if (!painter_) {
    painter_ = std::make_unique<QPainter>(&surface_.image_);
    surface_.update();  // the paint event shows what is drawn until then
  }
  return painter_.get();
}

void ScreenCanvas::end_paint(QPainter*) {}

// The picture follows the widget's size (see follow_widget_geometry).
QSizeF ScreenCanvas::device_size() const { return QSizeF(surface_.size().expandedTo(QSize(1, 1))); }

DrawingSurface::DrawingSurface(QWidget* parent) : QWidget(parent), canvas_(*this) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  image_ = QImage(1, 1, QImage::Format_RGB32);
  image_.fill(back_colour());
  canvas_.set_scale(-1000, -1000, 2000, 2000);
  for (int i = 0; i <= 2; ++i) Line1[i] = LineControl{};
}

DrawingSurface::~DrawingSurface() { canvas_.finish(); }

void DrawingSurface::clear() { canvas_.cls(); }

void DrawingSurface::set_back_colour(const QColor& c) {
  canvas_.set_back_colour(c);
  clear();
}

void DrawingSurface::set_scale(double left, double top, double width, double height) {
  canvas_.set_scale(left, top, width, height);
  update();
}

QPointF DrawingSurface::widget_point(double x, double y) const {
  const double kx = width() / canvas_.scale_width(), ky = height() / canvas_.scale_height();
  return QPointF((x - canvas_.scale_left()) * kx, (y - canvas_.scale_top()) * ky);
}

QPoint DrawingSurface::screen_twips(double x, double y) const {
  const QPoint at = mapToGlobal(widget_point(x, y).toPoint());
  return {at.x() * platform::kTwipsPerPixel, at.y() * platform::kTwipsPerPixel};
}

void DrawingSurface::paintEvent(QPaintEvent*) {
  canvas_.finish();
  QPainter p(this);
  p.drawImage(0, 0, image_);
  auto at = [&](double x, double y) { return widget_point(x, y); };
  for (const auto& [index, l] : Line1) {
    if (!l.Visible) continue;
    p.setPen(QPen(platform::palette_colour(l.BorderColor), l.BorderWidth <= 1 ? 0 : l.BorderWidth));
    p.drawLine(at(l.X1, l.Y1), at(l.X2, l.Y2));
  }
}

void DrawingSurface::resizeEvent(QResizeEvent*) { fit_image(); }

void DrawingSurface::fit_image() {
  // The picture keeps what was drawn; new room is back colour. A surface that
  // was never shown gets no resize event, so drawing checks the size too.
  const QSize want = size().expandedTo(QSize(1, 1));
  if (image_.size() == want) return;
  canvas_.finish();
  QImage grown(want, QImage::Format_RGB32);
  grown.fill(back_colour());
  QPainter p(&grown);
  p.drawImage(0, 0, image_);
  p.end();
  image_ = grown;
}

}  // namespace view
