#pragma once
// A drawing surface: the picture of the main window's Picture1 (and of any
// other picture box that is drawn on) is kept in a persistent image, which
// the widget shows; drawing goes through its canvas in user-scale units,
// never with QPainter directly outside the canvas implementations. The line
// controls `Line1` lie over the picture and are not part of it.

#include <QImage>
#include <QWidget>
#include <map>
#include <memory>

#include "view/canvas.h"

namespace view {

class DrawingSurface;

// A line control over the surface, in the surface's user units.
struct LineControl {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  int BorderColor = 0;  // palette number
  int BorderWidth = 1;
  bool Visible = false;
};

// The canvas of a drawing surface: paints into its persistent picture. One
// painter stays open from the first primitive until the picture is shown,
// read or resized, so that a repaint of many primitives does not pay for a
// painter and an update request each.
class ScreenCanvas : public PainterCanvas {
 public:
  explicit ScreenCanvas(DrawingSurface& surface);
  ~ScreenCanvas() override;
  // Ends the open painter, if any; the picture is then complete.
  void finish() const;

 protected:
  QPainter* begin_paint() override;
  void end_paint(QPainter* p) override;
  QSizeF device_size() const override;

 private:
  DrawingSurface& surface_;
  mutable std::unique_ptr<QPainter> painter_;
};

class DrawingSurface : public QWidget {
  Q_OBJECT
 public:
  explicit DrawingSurface(QWidget* parent = nullptr);
  ~DrawingSurface() override;

  Canvas& canvas() { return canvas_; }
  // The persistent picture, with everything drawn so far; it follows the
  // widget's size.
  QImage& image() {
    canvas_.finish();
    return image_;
  }
  const QImage& image() const {
    canvas_.finish();
    return image_;
  }
  // Cls: clears the picture to the back colour.
  void clear();
  QColor back_colour() const { return canvas_.back_colour(); }
  void set_back_colour(const QColor& c);
  // ScaleLeft, ScaleTop, ScaleWidth, ScaleHeight.
  void set_scale(double left, double top, double width, double height);
  // Makes the picture as large as the widget.
  void fit_image();
  // A user-scale point in the widget's pixels, and on the screen in twips
  // (where a box opened "at the pointer" goes).
  QPointF widget_point(double x, double y) const;
  QPoint screen_twips(double x, double y) const;

  // Elements 0 to 2 exist from the start; they are shown over the picture.
  std::map<int, LineControl> Line1;
  // Shows changed line controls.
  void lines_changed() { update(); }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  friend class ScreenCanvas;
  QImage image_;
  ScreenCanvas canvas_;
};

}  // namespace view
