#pragma once
// The one canvas interface of the program: every drawing of the view goes
// through it, in the user scale of the target (the screen's picture, a
// printer page or a recorder in tests). Colours are numbers of the 16-colour
// palette. Coordinates are handed over as 4-byte reals, as the drawing
// surface takes them; a value that does not fit raises overflow (6), which
// the drawing procedures pass over.

#include <QColor>
#include <QLineF>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <vector>

#include "runtime/text.h"

class QPainter;

namespace view {

// One primitive as handed to the target, in user units, after the current
// position has been resolved: a relative or "line on" line carries both ends.
struct Primitive {
  enum Kind { kLine, kLineTo, kLineBy, kBox, kForeLine, kPoint, kCircle, kText, kClear };
  Kind kind = kLine;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double radius = 0;
  int colour = 0;  // palette number; -1 the foreground colour
  rt::Bytes text;
  int width = 1;   // draw width in pixels
  int style = 0;   // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
  int mode = 13;   // 13 copy pen, 7 exclusive or, 6 invert
};

class Canvas {
 public:
  virtual ~Canvas() = default;

  // A canvas that only measures what a repaint would reach draws nothing:
  // a curve then gives its extents without being cut into chords.
  virtual bool measures_only() const { return false; }

  // The user scale: the left and top edges and the extent of the target.
  void set_scale(double left, double top, double width, double height);
  double scale_left() const { return left_; }
  double scale_top() const { return top_; }
  double scale_width() const { return width_; }
  double scale_height() const { return height_; }

  // A line between two points; the current position becomes the end. A line
  // from a point to itself plots that point (a dot).
  void line(double x1, double y1, double x2, double y2, int colour);
  void dot(double x, double y, int colour) { line(x, y, x, y, colour); }
  // dot(x1, y1, colour), then line(x1, y1, x2, y2, colour): a straight
  // segment's drawing in one call, each end rounded once.
  void dot_and_line(double x1, double y1, double x2, double y2, int colour);
  // From the current position to a point / by a step.
  void line_to(double x, double y, int colour);
  void line_by(double dx, double dy, int colour);
  // The outline of the axis-parallel rectangle with these opposite corners.
  void box(double x1, double y1, double x2, double y2, int colour);
  // A line in the target's foreground colour.
  void line_fore(double x1, double y1, double x2, double y2);
  // A single pixel.
  void point(double x, double y, int colour);
  // A circle outline; its radius is measured in horizontal units. The current
  // position becomes the centre.
  void circle(double x, double y, double radius, int colour);
  // Prints a line of text at the current position in the foreground colour;
  // the current position moves to the start of the next line.
  void print(const rt::Bytes& text);
  // Cls: the back colour everywhere, the current position at the top left.
  void cls();

  double current_x() const { return cx_; }
  double current_y() const { return cy_; }
  void set_current(double x, double y);

  int draw_width() const { return width_px_; }
  void set_draw_width(int w) { width_px_ = w < 1 ? 1 : w; }
  int draw_style() const { return style_; }
  void set_draw_style(int s) { style_ = s; }
  int draw_mode() const { return mode_; }
  void set_draw_mode(int m) { mode_ = m; }
  QColor fore_colour() const { return fore_; }
  void set_fore_colour(const QColor& c) { fore_ = c; }

 protected:
  virtual void render(const Primitive& p) = 0;
  // A line of kind kLine, kLineTo or kLineBy with both ends resolved, in the
  // current width, style and mode: render of that primitive. A target that
  // draws millions of chords overrides it to skip building each primitive,
  // drawing exactly what render would.
  virtual void render_line(Primitive::Kind kind, double x1, double y1, double x2, double y2, int colour);
  // The dot at (x1, y1) and then the line of dot_and_line, ends resolved:
  // render_line of each. A target that draws a million of them overrides it
  // to take both at once, drawing exactly what the two would.
  virtual void render_dot_and_line(double x1, double y1, double x2, double y2, int colour);
  // The height of a printed line in user units.
  virtual double text_line_height() const { return 0.0; }

 private:
  Primitive make(Primitive::Kind kind, int colour) const;

  double left_ = 0, top_ = 0, width_ = 1, height_ = 1;
  double cx_ = 0, cy_ = 0;
  int width_px_ = 1, style_ = 0, mode_ = 13;
  QColor fore_ = Qt::black;
};

// A canvas that paints with QPainter on a device whose size in device pixels
// the subclass gives; the user scale covers the whole device.
class PainterCanvas : public Canvas {
 public:
  QColor back_colour() const { return back_; }
  void set_back_colour(const QColor& c) { back_ = c; }
  // Thin lines and dots in copy-pen mode are gathered while they keep one
  // pen and drawn together: this draws what is gathered. Whatever reads or
  // ends the target calls it first.
  void flush_batch() const;

 protected:
  // The painter to draw one primitive with, and the end of that drawing. The
  // painter may still hold the pen, brush and composition mode of the last
  // primitive: render sets all three for every primitive.
  virtual QPainter* begin_paint() = 0;
  virtual void end_paint(QPainter* p) = 0;
  virtual QSizeF device_size() const = 0;
  // Pen widths are screen pixels; a high-resolution device scales them.
  virtual double pixel_factor() const { return 1.0; }
  // Whether the target can be wiped (paper cannot).
  virtual bool can_clear() const { return true; }
  // A device exactly as large as a widget (at least one pixel each way)
  // names that widget's geometry here, once: the line path then reads the
  // size from it instead of asking device_size for every one of a repaint's
  // millions of lines. The widget must outlive the canvas.
  void follow_widget_geometry(const QRect* geometry) { followed_ = geometry; }

  void render(const Primitive& p) override;
  void render_line(Primitive::Kind kind, double x1, double y1, double x2, double y2, int colour) override;
  void render_dot_and_line(double x1, double y1, double x2, double y2, int colour) override;
  double text_line_height() const override;

 private:
  // Whether `more` lines and dots of this colour and style go straight into
  // the batch: of its colour and style, the mapping as it was, and the batch
  // not full with them (room in its lists is the caller's to see).
  bool batch_takes(int colour, int style, size_t more) const;
  // A thin copy-pen line (or dot, both ends equal) into the batch, its ends
  // in user units.
  void batch_line(double x1, double y1, double x2, double y2, int colour, int style);
  // The same for any line: another colour or style, a dot, a new mapping,
  // a batch to grow or to draw.
  void batch_any_line(double x1, double y1, double x2, double y2, int colour, int style);
  // Device pixels per user unit, worked out again only when the device's
  // size or the user scale changes.
  struct Mapping {
    QRect followed;  // the followed geometry it holds for
    double device_width = -1, device_height = -1;  // the device size it holds for
    double scale_width = 0, scale_height = 0;
    double kx = 0, ky = 0;
  };
  bool mapping_holds() const;
  void map_anew();
  const QRect* followed_ = nullptr;
  Mapping mapping_;
  struct Batch {
    QColor colour;
    int palette_number = -1;  // of `colour`, -1 for the foreground colour
    int style = 0;
    std::vector<QLineF> lines;
    std::vector<QPointF> dots;
  };
  QColor back_ = Qt::white;
  mutable Batch batch_;
};

// Records every primitive with its arguments, for tests.
class RecordingCanvas : public Canvas {
 public:
  RecordingCanvas() { set_scale(-1000, -1000, 2000, 2000); }
  std::vector<Primitive> ops;
  // The primitives of one kind, in order.
  std::vector<Primitive> of(Primitive::Kind kind) const;

 protected:
  void render(const Primitive& p) override { ops.push_back(p); }
  // The line render would record, made in its place.
  void render_line(Primitive::Kind kind, double x1, double y1, double x2, double y2, int colour) override;
  double text_line_height() const override { return 20.0; }
};

}  // namespace view
