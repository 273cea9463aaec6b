#pragma once
// MorphDisplay, the seven-segment read-out: a text (Value) drawn as lit and
// unlit segments of digit cells, with an optional exponent, decimal mark,
// colon and thousands marks, colours by sign, a gradient or picture
// background, a rounded frame and six themes. It draws into its own picture
// (image()), which the paint event shows; a Value change repaints and
// invalidates only the cells whose character changed.
//
//   auto* d = new widgets::MorphDisplay(parent);   // looks as theme 5, 20 cells
//   d->setGeometry(112, 40, 73, 58);
//   d->setDigitCount(2);
//   d->display(QStringLiteral("0"));               // or d->display(12.5)
//
// The properties (morph_properties.h) are set by name with set(), each with
// its own redraw; readProperties() and writeProperties() restore and store an
// instance through a property bag. Out-of-range values are clamped (50
// mantissa cells, 5 exponent cells), and a text that does not fit draws what
// fits.

#include <QImage>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "widgets/morph_properties.h"
#include "widgets/morph_shapes.h"

namespace widgets {

class MorphDisplay : public QWidget {
  Q_OBJECT

 public:
  explicit MorphDisplay(QWidget* parent = nullptr);

  // The plain read-out face.
  void display(const QString& text);  // Value
  void display(double value);         // Value = the number's plain text ("12.5", "-3", "1E+20")
  void setDigitCount(int cells);      // NumDigits
  int digitCount() const { return props_.NumDigits; }
  QString value() const { return props_.Value; }
  double doubleValue() const;  // the number Value begins with
  int intValue() const;        // the same rounded, halves to even

  // The properties the measuring read-outs assign.
  void setValue(const QString& text) { set(MorphProperty::Value, text); }
  void setNumDigits(int cells) { set(MorphProperty::NumDigits, cells); }
  void setSegmentHeight(int pixels) { set(MorphProperty::SegmentHeight, pixels); }
  void setSegmentWidth(int pixels) { set(MorphProperty::SegmentWidth, pixels); }
  void setSegmentStyle(int style) { set(MorphProperty::SegmentStyle, style); }
  void setShowBurnIn(bool on) { set(MorphProperty::ShowBurnIn, on); }
  void setShowExponent(bool on) { set(MorphProperty::ShowExponent, on); }
  void setSegmentLitColor(int32_t ole) { set(MorphProperty::SegmentLitColor, int(ole)); }
  void setSegmentLitColorNeg(int32_t ole) { set(MorphProperty::SegmentLitColorNeg, int(ole)); }
  void setTheme(int theme) { set(MorphProperty::Theme, theme); }
  int segmentHeight() const { return props_.SegmentHeight; }

  // Any property by its identity, with the redraw its assignment sets off.
  QVariant get(MorphProperty p) const { return get_property(props_, p); }
  void set(MorphProperty p, const QVariant& value);
  const MorphProperties& properties() const { return props_; }

  // Restoring (no notification; the even-size rule of styles 0 and 1) and
  // storing (only what differs from the defaults).
  void readProperties(const PropertyBag& bag);
  void writeProperties(PropertyBag& bag) const;

  // The control's picture as drawn, its size the widget's.
  const QImage& image() const { return canvas_; }
  // What the cells show: the mantissa and exponent characters as last drawn
  // (blank cells as blanks), the cells followed by a thousands mark, and
  // where a mantissa cell lies.
  QString cellText() const { return QString::fromLatin1(lastMantissa_.data(), qsizetype(lastMantissa_.size())); }
  QString exponentText() const { return QString::fromLatin1(lastExponent_.data(), qsizetype(lastExponent_.size())); }
  const std::vector<bool>& separatorFlags() const { return separatorFlags_; }
  QRect cellRect(int cell) const { return QRect(cellLeft_[size_t(cell)], props_.YOffset, cellWidth_, cellHeight_); }

 signals:
  // A property was assigned, named as its key.
  void propertyChanged(const QString& name);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct Field {
    std::array<Region, 10> regions;
    std::array<QRect, 10> bounds;
    std::array<std::optional<Region>, 10> frames;  // outlines, made when first painted
  };

  void notify(const char* name) { emit propertyChanged(QString::fromLatin1(name)); }
  void applyTheme(int theme);

  // Redraw cycle.
  void rebuildAll();
  void redrawAll();
  void onResize();
  void followSize();
  void refreshBackSurface();
  void ensureCanvas();
  void drawBackground();
  void drawPicture(QImage& target);
  void drawFrame();
  bool pictureValid() const;

  // Surfaces, gradients, regions, layout.
  void makeMemorySurfaces();
  void makeBackGradient();
  void makeSegmentShading();
  void makeRegions();
  void makeBrushes();
  void computeLayout();

  // Value and digits.
  void showValue(QString& text, bool force);
  void drawMantissa(const std::string& text, bool force);
  void drawExponent(const std::string& text, bool force);
  void markSeparators(const std::string& text);
  void drawSeparators();
  void updateDecimalPoint(std::string& w);
  void updateColon(std::string& w);
  void drawCell(bool exponent, int cell, char c);
  QRect paintSegment(bool exponent, int index, int x, int y, char state);
  int patternIndex(char c) const;
  QRect markRect(int x, int y) const;
  void touch(const QRect& r);

  MorphProperties props_;

  // Drawing state.
  QImage canvas_;  // the control's own picture
  QSize canvasSize_{-1, -1};  // the size it was made for
  QImage backGradient_, horzShade_, vertShade_, horzShadeExp_, vertShadeExp_;
  QImage back_, horz_, vert_, horzExp_, vertExp_, dot_;
  std::array<Field, 2> fields_;  // mantissa, exponent
  QRgb lit_ = 0, burnIn_ = 0, litNeg_ = 0, burnInNeg_ = 0;
  std::array<int, 50> cellLeft_{};
  std::array<int, 5> cellLeftExp_{};
  int cellWidth_ = 0, cellHeight_ = 0, cellWidthExp_ = 0, cellHeightExp_ = 0;
  std::vector<bool> separatorFlags_;
  int decimalX_ = -1, decimalY_ = 0;
  int colonX_ = -1, colonY1_ = 0, colonY2_ = 0;
  std::string lastMantissa_, lastExponent_;
  bool negative_ = false;
  bool drawingExponent_ = false;
  bool pictureChanged_ = false;
  QRegion mask_;  // the window shape last given, empty for none
};

}  // namespace widgets
