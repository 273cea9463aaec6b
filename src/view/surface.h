#pragma once
// A drawing surface: the picture of the main window's Picture1 (and of any
// other picture box that is drawn on) is kept in a persistent image, which
// the widget shows; drawing goes through the canvas interface in user-scale
// units, never with QPainter directly outside the canvas implementations.

#include <QImage>
#include <QWidget>

namespace view {

class DrawingSurface : public QWidget {
  Q_OBJECT
 public:
  explicit DrawingSurface(QWidget* parent = nullptr);
  // The persistent picture; it follows the widget's size.
  QImage& image() { return image_; }
  const QImage& image() const { return image_; }
  // Cls: clears the picture to the back colour.
  void clear();
  QColor back_colour() const { return back_; }
  void set_back_colour(const QColor& c);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QImage image_;
  QColor back_ = Qt::white;
};

}  // namespace view
