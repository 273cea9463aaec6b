#include "view/surface.h"

#include <QPainter>
#include <QResizeEvent>

namespace view {

DrawingSurface::DrawingSurface(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  image_ = QImage(1, 1, QImage::Format_RGB32);
  image_.fill(back_);
}

void DrawingSurface::clear() {
  image_.fill(back_);
  update();
}

void DrawingSurface::set_back_colour(const QColor& c) {
  back_ = c;
  clear();
}

void DrawingSurface::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, image_);
}

void DrawingSurface::resizeEvent(QResizeEvent* e) {
  // The picture keeps what was drawn; new room is back colour.
  QImage grown(e->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  grown.fill(back_);
  QPainter p(&grown);
  p.drawImage(0, 0, image_);
  p.end();
  image_ = grown;
}

}  // namespace view
