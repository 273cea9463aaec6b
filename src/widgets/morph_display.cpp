/*
 * Draws a text as seven-segment cells into an off-screen canvas, which paintEvent copies to the
 * window. A property change goes through set(), whose reaction picks how much is redone: the full
 * rebuildAll, the background or frame, or just the cells whose character changed. back_ holds the
 * picture or gradient, and cells and marks are erased by copying from it, so it has to be current
 * before a value is drawn. showValue splits the text into mantissa and exponent, drawMantissa and
 * drawExponent align the characters to cells, drawCell turns one character into segments, and
 * paintSegment colours each segment.
 */
#include "widgets/morph_display.h"

#include <QBrush>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>
#include <algorithm>
#include <cmath>

#include "runtime/text.h"
#include "widgets/morph_gradient.h"

namespace widgets {

namespace {

// Segments a to g ("1" lit) of the 19 drawable characters: 0 to 9, blank,
// minus, A, b, C, d, E, F, P.
constexpr const char* kPatterns[19] = {"1111110", "0110000", "1101101", "1111001", "0110011", "1011011", "1011111",
                                       "1110000", "1111111", "1111011", "0000000", "0000001", "1110111", "0011111",
                                       "1001110", "0111101", "1001111", "1000111", "1100111"};

std::string right(const std::string& s, int n) {
  // A text shorter than n comes back whole, so callers that need exactly n characters put n fill
  // characters in front first.
  if (n <= 0) return {};
  return s.size() <= size_t(n) ? s : s.substr(s.size() - size_t(n));
}

void remove_first(std::string& w, size_t at) { w.erase(at, 1); }

// The number a text begins with; a number too large for a double counts by
// its sign.
double leading_number(const std::string& t) {
  try {
    return rt::read_number(t);
  } catch (...) {
    const size_t i = t.find_first_not_of(" \t\n\r");
    return i != std::string::npos && t[i] == '-' ? -1.0 : 1.0;
  }
}

// A surface of the given size, black as a new bitmap is; none when a size
// is below 1.
QImage new_surface(int w, int h) {
  if (w < 1 || h < 1) return {};
  QImage img(w, h, QImage::Format_RGB32);
  // A new QImage has uninitialised pixels, so the fill is needed even where a later step covers
  // most of the surface.
  img.fill(0xFF000000u);
  return img;
}

// The source rectangle of source stretched onto the destination rectangle of
// target, one source pixel for each target pixel (the nearest below).
void stretch(const QImage& source, const QRect& from, QImage& target, const QRect& to) {
  if (source.isNull() || target.isNull() || from.width() < 1 || from.height() < 1) return;
  for (int dy = 0; dy < to.height(); ++dy) {
    // Integer division picks the source row: 3 rows stretched to 4 are read as 0, 0, 1, 2. Rows
    // and columns that fall outside either image are skipped, and the target keeps its pixels
    // there.
    const int ty = to.y() + dy, sy = from.y() + dy * from.height() / to.height();
    if (ty < 0 || ty >= target.height() || sy < 0 || sy >= source.height()) continue;
    // Pixels are read and written as QRgb, so both images must have 32 bits per pixel, as
    // new_surface makes them.
    const QRgb* src = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
    QRgb* dst = reinterpret_cast<QRgb*>(target.scanLine(ty));
    for (int dx = 0; dx < to.width(); ++dx) {
      const int tx = to.x() + dx, sx = from.x() + dx * from.width() / to.width();
      if (tx < 0 || tx >= target.width() || sx < 0 || sx >= source.width()) continue;
      dst[tx] = src[sx];
    }
  }
}

// The rectangle with its four corners cut round (radii top left, top right,
// bottom left, bottom right); a radius of 0 cuts nothing.
Region round_rect(int x1, int y1, int x2, int y2, int a, int b, int c, int d) {
  Region r = Region::rect(x1, y1, x2, y2);
  // What goes away at a corner is its square less the ellipse. The ellipse is twice the radius
  // wide and high, so one quarter of it lies in the square and leaves the rounded edge.
  auto cut = [&r](const Region& square, const Region& ellipse) { r = r.minus(square.minus(ellipse)); };
  if (a) cut(Region::rect(x1, y1, x1 + a, y1 + a), Region::ellipse(x1, y1, x1 + 2 * a, y1 + 2 * a));
  if (b) cut(Region::rect(x2, y1, x2 - b, y1 + b), Region::ellipse(x2 + 1, y1, x2 + 1 - 2 * b, y1 + 2 * b));
  if (c) cut(Region::rect(x1, y2, x1 + c, y2 - c), Region::ellipse(x1, y2 + 1, x1 + 2 * c, y2 + 1 - 2 * c));
  if (d) cut(Region::rect(x2, y2, x2 - d, y2 - d), Region::ellipse(x2 + 1, y2 + 1, x2 + 1 - 2 * d, y2 + 1 - 2 * d));
  return r;
}

// Pixels of a rectangle of the image, for telling whether a mark's erase
// and redraw changed anything on screen.
struct Snapshot {
  QRect rect;
  QImage pixels;
};
Snapshot snapshot(const QImage& img, const QRect& r) {
  // Clipping to the image keeps a mark that hangs over the edge comparable; one wholly outside
  // gives an empty rectangle, which changed() reports as unchanged. The pixels are a copy of their
  // own, so later drawing on the image does not alter them.
  const QRect in = r & img.rect();
  return {in, in.isEmpty() ? QImage() : img.copy(in)};
}
bool changed(const QImage& img, const Snapshot& s) { return !s.rect.isEmpty() && img.copy(s.rect) != s.pixels; }

}  // namespace

MorphDisplay::MorphDisplay(QWidget* parent) : QWidget(parent) {
  // paintEvent fills the whole exposed region from the canvas, so Qt need not clear the background
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // A new instance has the size of the look it has (theme 5, 6045 x 465
  // twips) and looks as it does when restored from an empty bag.
  resize(6045 / 15, 465 / 15);
  // The surfaces take their size from the widget, 403 x 31 pixels after the resize, so the resize
  // has to come before this. rebuildAll prepares the regions and cell positions that redrawAll
  // then draws with.
  rebuildAll();
  redrawAll();
}

// ---- The plain face ----

void MorphDisplay::display(const QString& text) { set(MorphProperty::Value, text); }

// An infinite or NaN value becomes an empty text, which shows as blank cells.
void MorphDisplay::display(double value) {
  set(MorphProperty::Value, std::isfinite(value) ? rt::to_qstring(rt::trim(rt::print_number(value))) : QString());
}

void MorphDisplay::setDigitCount(int cells) { set(MorphProperty::NumDigits, cells); }

double MorphDisplay::doubleValue() const { return leading_number(rt::from_qstring(props_.Value)); }

int MorphDisplay::intValue() const {
  // Converting a double outside the range of int is undefined, so the value is clamped first. With
  // the default rounding mode, halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  const double v = std::clamp(doubleValue(), -2147483648.0, 2147483647.0);
  return int(std::nearbyint(v));
}

// ---- Properties ----

void MorphDisplay::set(MorphProperty p, const QVariant& value) {
  const MorphPropertyInfo& info = morph_property_info(p);
  if (info.reaction == MorphReaction::ThemeSet) {
    put_property(props_, p, value);
    applyTheme(props_.Theme);
    return;
  }
  // The property is stored before any reaction runs, because the rebuild and draw methods take no
  // value of their own but read props_.
  put_property(props_, p, value);
  switch (info.reaction) {
    case MorphReaction::Back:
      notify(info.name);
      makeBackGradient();
      refreshBackSurface();  // cells erased later show the new background
      redrawAll();
      break;
    case MorphReaction::Frame:
      notify(info.name);
      redrawAll();
      break;
    case MorphReaction::Layout:
      notify(info.name);
      rebuildAll();
      // rebuildAll paints the background over the cells, so the value is drawn with force;
      // comparing with the previous characters would leave unchanged cells empty.
      showValue(props_.Value, true);
      break;
    case MorphReaction::Shading:
      notify(info.name);
      rebuildAll();
      redrawAll();
      break;
    case MorphReaction::None:
      notify(info.name);
      break;
    case MorphReaction::PictureSet:
      notify(info.name);
      // Makes the next drawFrame, which rebuildAll reaches before the value is drawn, take the
      // canvas as the new erase source.
      pictureChanged_ = true;
      rebuildAll();
      showValue(props_.Value, true);
      break;
    case MorphReaction::Grouping:
      notify(info.name);
      showValue(props_.Value, true);
      break;
    case MorphReaction::SeparatorKind:
      rebuildAll();
      showValue(props_.Value, true);
      notify(info.name);
      break;
    case MorphReaction::ValueText:
      // Without force, just the cells whose character differs are redrawn. showValue also writes
      // the normalised text back to props_.Value, so it runs before the notification and a
      // listener reads the final text.
      showValue(props_.Value, false);
      notify(info.name);
      break;
    case MorphReaction::ThemeSet: break;
  }
}

void MorphDisplay::applyTheme(int theme) {
  notify("Theme");
  // A theme outside 1 to 6 changes no other property, but is still notified and redrawn. The
  // presets are written straight into props_ so that the rebuild at the end serves them together
  // instead of one following each property.
  if (theme >= 1 && theme <= 6) {
    MorphProperties& p = props_;
    p.BackAngle = 90.0f;
    p.BackMiddleOut = true;
    p.BorderColor = 0xFF0000;
    p.BorderWidth = 1;
    p.CurveBottomLeft = p.CurveBottomRight = p.CurveTopLeft = p.CurveTopRight = 0;
    p.DecimalSeparator = 1;
    p.InterSegmentGapExp = 0;
    p.NumDigits = 20;
    p.NumDigitsExp = 4;
    p.SegmentFillStyle = 1;
    p.SegmentStyleExp = 2;
    p.ShowBurnIn = p.ShowExponent = true;
    p.ShowThousandsSeparator = false;
    p.ThousandsGrouping = 3;
    p.ThousandsSeparator = 0;
    p.XOffset = p.YOffset = p.YOffsetExp = 5;
    struct Preset {
      int32_t back, burn, lit;
      int style, h, w, h_exp, w_exp, digit_gap, digit_gap_exp, segment_gap, x_offset_exp, width_twips, height_twips;
    };
    static constexpr Preset presets[6] = {
        {0x000000, 0x000060, 0x0000FF, 0, 8, 4, 5, 3, 4, 2, 0, 335, 5715, 450},
        {0x000000, 0x000060, 0x0000FF, 0, 12, 4, 8, 4, 6, 2, 1, 490, 8355, 630},
        {0xE0E0E0, 0xD0D0D0, 0x000000, 1, 12, 4, 6, 3, 4, 2, 1, 370, 6525, 570},
        {0xE0E0E0, 0xD0D0D0, 0x000000, 1, 14, 4, 8, 4, 6, 2, 1, 455, 7875, 630},
        {0x000000, 0x505000, 0xFFFF00, 2, 8, 3, 6, 3, 6, 2, 0, 355, 6045, 465},
        {0x000000, 0x005050, 0x00FFFF, 2, 4, 2, 4, 2, 4, 3, 0, 195, 3525, 300},
    };
    const Preset& s = presets[theme - 1];
    p.BackColor1 = p.BackColor2 = s.back;
    p.BurnInColor = p.BurnInColorNeg = s.burn;
    p.SegmentLitColor = p.SegmentLitColorNeg = s.lit;
    p.SegmentStyle = s.style;
    p.SegmentHeight = s.h;
    p.SegmentWidth = s.w;
    p.SegmentHeightExp = s.h_exp;
    p.SegmentWidthExp = s.w_exp;
    p.InterDigitGap = s.digit_gap;
    p.InterDigitGapExp = s.digit_gap_exp;
    p.InterSegmentGap = s.segment_gap;
    p.XOffsetExp = s.x_offset_exp;
    p.Picture = QImage();
    // Theme 5 sends PictureMode through set(), so its notification and reaction run too, before
    // the resize below.
    if (theme == 5) set(MorphProperty::PictureMode, 0);
    else p.PictureMode = 0;
    // Twips, 15 to a pixel.
    resize(s.width_twips / 15, s.height_twips / 15);
  }
  // Comes after the resize, so that surfaces, gradient and cell positions are made from the new
  // properties and the new size together.
  rebuildAll();
  redrawAll();
}

void MorphDisplay::readProperties(const PropertyBag& bag) {
  const MorphProperties defaults;
  // Values are collected in a separate object and assigned to props_ in one go, so nothing is
  // drawn from a half-read set. A stored value that put_property refuses is replaced by its
  // default.
  MorphProperties read;
  for (const MorphPropertyInfo& info : morph_property_table()) {
    const QVariant fallback = get_property(defaults, info.id);
    if (!put_property(read, info.id, bag.read(QLatin1String(info.name), fallback))) put_property(read, info.id, fallback);
  }
  // Bevelled and pointed bars need even sizes.
  if (read.SegmentStyle == 0 || read.SegmentStyle == 1) {
    if (read.SegmentWidth % 2 != 0) read.SegmentWidth += 1;
    if (read.SegmentHeight % 2 != 0) read.SegmentHeight += 1;
  }
  // Runs after the rounding, because going up to an even size, 5 to 6 for example, could pass a
  // limit.
  clamp_properties(read);
  props_ = read;
  rebuildAll();
  // The platform's restore is followed by a resize that shows the value; a
  // widget restored at its size gets no resize, so the value is shown here.
  redrawAll();
}

void MorphDisplay::writeProperties(PropertyBag& bag) const {
  const MorphProperties defaults;
  // Walks the same table as readProperties, so both use the same names and the same defaults.
  for (const MorphPropertyInfo& info : morph_property_table())
    bag.write(QLatin1String(info.name), get_property(props_, info.id), get_property(defaults, info.id));
}

// ---- Host events ----

void MorphDisplay::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Nothing is drawn here: the canvas is already complete, and each exposed rectangle is copied
  // from the same position in it.
  for (const QRect& r : event->region()) painter.drawImage(r.topLeft(), canvas_, r);
}

void MorphDisplay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  onResize();
}

void MorphDisplay::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Clears the flags to one per cell; markSeparators sets them again when a value is next drawn
  // with thousands separators.
  separatorFlags_.assign(size_t(props_.NumDigits), false);
}

void MorphDisplay::onResize() {
  // Must come first: it records the new size, and redrawAll below calls followSize, which would
  // call onResize again for as long as canvasSize_ differed from the widget's size.
  ensureCanvas();
  makeBackGradient();
  // The clean copy follows the new size and background, or cells repainted
  // before the next rebuild would be erased with the old one.
  refreshBackSurface();
  redrawAll();
}

void MorphDisplay::ensureCanvas() {
  if (canvasSize_ == size()) return;
  // The size is recorded even if a side is below 1 and the canvas stays null, so the same size is
  // not handled twice. A new canvas starts black, so its old contents have to be drawn again.
  canvasSize_ = size();
  canvas_ = new_surface(width(), height());
}

void MorphDisplay::touch(const QRect& r) {
  if (!r.isEmpty()) update(r);
}

// ---- Redraw cycle ----

bool MorphDisplay::pictureValid() const { return !props_.Picture.isNull() && props_.Picture.width() && props_.Picture.height(); }

void MorphDisplay::rebuildAll() {
  // The order matters: makeSegmentShading stretches into surfaces that makeMemorySurfaces creates,
  // and back_ is filled from a gradient that must already exist. With a picture, back_ is taken
  // after the frame is drawn and contains it; otherwise it holds the bare gradient and the frame
  // goes on the canvas alone. The value is not drawn here, so a caller has to follow with
  // redrawAll or a forced showValue.
  separatorFlags_.assign(size_t(props_.NumDigits), false);
  ensureCanvas();
  makeMemorySurfaces();
  makeBackGradient();
  makeSegmentShading();
  if (pictureValid()) {
    drawPicture(canvas_);
    drawFrame();
    copy_rect(canvas_, back_, 0, 0, width(), height());
  } else {
    copy_rect(backGradient_, back_, 0, 0, back_.width(), back_.height());
    copy_rect(back_, canvas_, 0, 0, width(), height());
    drawFrame();
  }
  makeRegions();
  makeBrushes();
  computeLayout();
  update();
}

void MorphDisplay::refreshBackSurface() {
  // The gradient must be remade before this call. With a picture, the canvas serves as the drawing
  // area and loses its digits, so both callers end with redrawAll.
  back_ = new_surface(width(), height());
  if (back_.isNull()) return;
  if (pictureValid()) {
    drawPicture(canvas_);
    drawFrame();
    copy_rect(canvas_, back_, 0, 0, width(), height());
  } else {
    copy_rect(backGradient_, back_, 0, 0, back_.width(), back_.height());
  }
}

void MorphDisplay::followSize() {
  // A hidden widget hears of a new size only when it is shown: drawing
  // before that takes the size as a resize would.
  if (canvasSize_ != size()) onResize();
}

void MorphDisplay::redrawAll() {
  // The background wipes the cells, so the value comes last and is forced. The frame follows the
  // background because a picture may reach under the border.
  followSize();
  drawBackground();
  drawFrame();
  showValue(props_.Value, true);
  update();
}

void MorphDisplay::drawBackground() {
  if (pictureValid()) {
    drawPicture(canvas_);
    return;
  }
  const int b = props_.BorderWidth;
  // Copies just the area inside the border: a 403 x 31 widget with a border of 1 gets 401 x 29
  // pixels from (1, 1).
  copy_rect(backGradient_, canvas_, b, b, width() - 2 * b, height() - 2 * b);
}

void MorphDisplay::drawPicture(QImage& target) {
  if (target.isNull()) return;
  const int b = props_.BorderWidth;
  QPainter painter(&target);
  switch (props_.PictureMode) {
    case 0:  // the control's own picture: natural size from the top left corner
      painter.drawImage(0, 0, props_.Picture);
      break;
    case 1:
      // The rectangle starts inside the left and top border but runs to the right and bottom
      // edges, where the frame is drawn over it afterwards.
      painter.drawImage(QRect(b, b, width() - b, height() - b), props_.Picture);
      break;
    case 2: {  // tiles starting at the inner corner of the border
      QBrush tiles(props_.Picture);
      painter.setBrushOrigin(b, b);
      // The two corner points are inclusive, hence the - 1: with a width of 100 and a border of 2
      // the tiles fill columns 2 to 97.
      painter.fillRect(QRect(QPoint(b, b), QPoint(width() - b - 1, height() - b - 1)), tiles);
      break;
    }
    default: break;
  }
}

void MorphDisplay::drawFrame() {
  const int w = width(), h = height(), b = props_.BorderWidth;
  const MorphProperties& p = props_;
  const Region outer = round_rect(0, 0, w, h, p.CurveTopLeft, p.CurveTopRight, p.CurveBottomLeft, p.CurveBottomRight);
  const Region inner = round_rect(b, b, w - b, h - b, p.CurveTopLeft, p.CurveTopRight, p.CurveBottomLeft, p.CurveBottomRight);
  // The frame is the outer shape less the same shape moved in by the border width, so a border of
  // 0 leaves nothing to fill.
  outer.minus(inner).fill(canvas_, 0, 0, bgr_to_qrgb(translate_color(p.BorderColor)));
  // The window shape: only rounded corners need one.
  const bool rounded = p.CurveTopLeft || p.CurveTopRight || p.CurveBottomLeft || p.CurveBottomRight;
  const QRegion shape = rounded ? outer.to_qregion() : QRegion();
  // The window mask is set or cleared just when the shape differs from the last one, since
  // drawFrame runs on every full redraw.
  if (shape != mask_) {
    mask_ = shape;
    if (rounded) setMask(shape);
    else clearMask();
  }
  if (pictureChanged_) {
    back_ = canvas_.copy();
    pictureChanged_ = false;
  }
  update();
}

// ---- Surfaces, gradients, regions, layout ----

void MorphDisplay::makeMemorySurfaces() {
  const MorphProperties& p = props_;
  // makeSegmentShading fills the segment surfaces, so they must exist before it runs. A segment
  // width of 1 makes the dot 0 pixels wide; new_surface then returns a null image, which stretch
  // leaves alone.
  back_ = new_surface(width(), height());
  horz_ = new_surface(p.SegmentHeight + 1, p.SegmentWidth);
  vert_ = new_surface(p.SegmentWidth, p.SegmentHeight + 10);
  horzExp_ = new_surface(p.SegmentHeightExp, p.SegmentWidthExp);
  vertExp_ = new_surface(p.SegmentWidthExp, p.SegmentHeightExp);
  dot_ = new_surface(p.SegmentWidth - 1, p.SegmentWidth - 1);
}

void MorphDisplay::makeBackGradient() {
  make_gradient(width(), height(), translate_color(props_.BackColor1), translate_color(props_.BackColor2), props_.BackAngle,
                props_.BackMiddleOut, backGradient_);
}

void MorphDisplay::makeSegmentShading() {
  const MorphProperties& p = props_;
  const uint32_t c1 = translate_color(p.Seg3DColor1), c2 = translate_color(p.Seg3DColor2);
  const bool m = p.Seg3DMiddleOut;
  // Horizontal: the shade's bottom and top rows left out, the rest stretched
  // to the segment's thickness; vertical: its first and last columns.
  auto shade = [&](int h, int w, QImage& horz_shade, QImage& vert_shade, QImage& horz, QImage& vert) {
    // The gradient is one row thicker than the segment, and its two outer rows are dropped. For w
    // = 4 it has rows 0 to 4, and rows 1 to 3 are stretched to four as 1, 1, 2, 3.
    make_gradient(h, w + 1, c1, c2, 90.0f, m, horz_shade);
    stretch(horz_shade, QRect(0, 1, h, w - 1), horz, QRect(0, 0, h, w));
    make_gradient(w + 1, h, c1, c2, 180.0f, m, vert_shade);
    stretch(vert_shade, QRect(1, 0, w - 1, h), vert, QRect(0, 0, w, h));
  };
  shade(p.SegmentHeight, p.SegmentWidth, horzShade_, vertShade_, horz_, vert_);
  shade(p.SegmentHeightExp, p.SegmentWidthExp, horzShadeExp_, vertShadeExp_, horzExp_, vertExp_);
  // The dot: the shade's top left W x W block as counted from its bottom row,
  // unscaled, cut to the dot surface.
  const int w = p.SegmentWidth;
  // The shade is w + 1 rows high, so the block starts at row 1. The dot surface is one pixel
  // smaller each way, and stretch skips the last row and column.
  stretch(horzShade_, QRect(0, horzShade_.height() - w, w, w), dot_, QRect(0, 0, w, w));
}

void MorphDisplay::makeRegions() {
  const MorphProperties& p = props_;
  // Field 0 holds the mantissa's shapes and field 1 the exponent's. Indices 0 to 7 are segment
  // shapes, 8 the decimal mark and 9 the thousands mark; paintSegment relies on 1, 2, 4 and 7
  // being the lying ones, built with h before w.
  for (int f = 0; f < 2; ++f) {
    Field& field = fields_[size_t(f)];
    const int h = f ? p.SegmentHeightExp : p.SegmentHeight;
    const int w = f ? p.SegmentWidthExp : p.SegmentWidth;
    const int y_offset = f ? p.YOffsetExp : p.YOffset;
    field.regions[6] = Region::rect(0, 0, w - 1, h - 1);
    field.regions[7] = Region::rect(0, 0, h - 1, w - 1);
    field.regions[0] = Region::polygon(bar_vertices(w, h));
    field.regions[1] = Region::polygon(bar_vertices(h, w));
    field.regions[2] = Region::polygon(bevel_vertices(h, w, 1, 1));
    field.regions[3] = Region::polygon(bevel_vertices(w, h, -1, -1));
    field.regions[4] = Region::polygon(bevel_vertices(h, w, -1, -1));
    field.regions[5] = Region::polygon(bevel_vertices(w, h, 1, 1));
    auto mark = [&](int index, int kind) {
      if (kind == 0) field.regions[size_t(index)] = Region::polygon(comma_vertices(h, w, y_offset));
      if (kind == 1) field.regions[size_t(index)] = Region::rect(0, 0, w - 1, w - 1);
    };
    mark(8, p.DecimalSeparator);
    mark(9, p.ThousandsSeparator);
    for (size_t i = 0; i < 10; ++i) {
      field.bounds[i] = field.regions[i].bounds();
      // paintSegment caches outlines on first use, so an outline of the previous shape has to be
      // dropped here.
      field.frames[i].reset();
    }
  }
}

void MorphDisplay::makeBrushes() {
  // The colours are converted once here; a changed colour property shows in the segments only
  // after makeBrushes has run again.
  lit_ = bgr_to_qrgb(translate_color(props_.SegmentLitColor));
  burnIn_ = bgr_to_qrgb(translate_color(props_.BurnInColor));
  litNeg_ = bgr_to_qrgb(translate_color(props_.SegmentLitColorNeg));
  burnInNeg_ = bgr_to_qrgb(translate_color(props_.BurnInColorNeg));
}

void MorphDisplay::computeLayout() {
  const MorphProperties& p = props_;
  cell_size(p.SegmentStyle, p.SegmentHeight, p.SegmentWidth, p.InterSegmentGap, cellWidth_, cellHeight_);
  cellLeft_[0] = p.BorderWidth + p.XOffset;
  // Cells advance by their width plus the digit gap: with a border of 1, an offset of 5, a cell
  // width of 11 and a gap of 6 they start at 6, 23, 40 and so on.
  for (int i = 1; i < p.NumDigits; ++i) cellLeft_[size_t(i)] = cellLeft_[size_t(i - 1)] + cellWidth_ + p.InterDigitGap;
  cell_size(p.SegmentStyleExp, p.SegmentHeightExp, p.SegmentWidthExp, p.InterSegmentGapExp, cellWidthExp_, cellHeightExp_);
  cellLeftExp_[0] = p.BorderWidth + p.XOffsetExp;
  for (int i = 1; i < p.NumDigitsExp; ++i)
    cellLeftExp_[size_t(i)] = cellLeftExp_[size_t(i - 1)] + cellWidthExp_ + p.InterDigitGapExp;
}

// ---- Value and digits ----

void MorphDisplay::showValue(QString& text, bool force) {
  followSize();
  // The text is normalised in place, so the caller's string changes: letters become capitals,
  // which patternIndex expects, and ".5" becomes "0.5".
  std::string t = rt::upper(rt::from_qstring(text));
  if (!t.empty() && t[0] == '.') t.insert(t.begin(), '0');
  text = rt::to_qstring(t);
  const bool negative = leading_number(t) < 0;
  if (negative != negative_) {
    // Every cell differs at the next comparison: a change of sign repaints
    // all of them in the new colours.
    lastMantissa_.assign(size_t(props_.NumDigits), 'X');
    lastExponent_.assign(size_t(props_.NumDigitsExp), 'X');
  }
  // Set before any cell or mark is drawn, because paintSegment picks the positive or negative
  // colours by it.
  negative_ = negative;
  // Mantissa and exponent: the exponent is the sign cell (blank for "+")
  // and NumDigitsExp - 1 digits, zero-padded on the left.
  const int nde = props_.NumDigitsExp;
  std::string mantissa = t, exponent(size_t(nde), ' ');
  // An exponent needs an explicit sign: in "1E5" the E stays in the mantissa and is drawn as a
  // character.
  size_t p = t.find("E+");
  if (p == std::string::npos) p = t.find("E-");
  if (p != std::string::npos) {
    mantissa = t.substr(0, p);
    const char sign = t[p + 1];
    // With NumDigitsExp 4, "1.5E-3" gives the mantissa "1.5", the padded text "0003", its last
    // three digits "003" and the exponent "-003". A text with a colon keeps four digits, and
    // drawExponent then cuts the sign off the front. NumDigitsExp must be at least 1 for the
    // padding length to be valid.
    const std::string padded = std::string(size_t(nde - 1), '0') + t.substr(p + 2);
    const std::string digits = right(padded, t.find(':') != std::string::npos ? nde : nde - 1);
    exponent = (sign == '-' ? "-" : " ") + digits;
  }
  drawMantissa(mantissa, force);
  if (props_.ShowExponent) drawExponent(exponent, force);
}

void MorphDisplay::drawMantissa(const std::string& text, bool force) {
  drawingExponent_ = false;
  std::string w = text;
  if (props_.ShowThousandsSeparator) {
    markSeparators(text);
    drawSeparators();
  }
  // The point and the colon are taken out of w before it is padded, so they use no cell: "12.5" in
  // four cells is drawn as " 125". The separators are marked from the untouched text, which still
  // needs its point.
  updateDecimalPoint(w);
  updateColon(w);
  const int nd = props_.NumDigits;
  w = right(std::string(size_t(nd), ' ') + w, nd);
  for (int i = 0; i < nd; ++i) {
    const char c = w[size_t(i)];
    // The size test also draws cells that the previous text did not have, as after NumDigits has
    // grown.
    if (force || size_t(i) >= lastMantissa_.size() || lastMantissa_[size_t(i)] != c) drawCell(false, i, c);
  }
  lastMantissa_ = w;
}

void MorphDisplay::drawExponent(const std::string& text, bool force) {
  drawingExponent_ = true;
  const int nde = props_.NumDigitsExp;
  const std::string w = right(std::string(size_t(nde), ' ') + text, nde);
  for (int i = 0; i < nde; ++i) {
    const char c = w[size_t(i)];
    if (force || size_t(i) >= lastExponent_.size() || lastExponent_[size_t(i)] != c) drawCell(true, i, c);
  }
  lastExponent_ = w;
  // paintSegment chooses the shading surfaces by this flag, so it must be off again before
  // mantissa marks or cells are drawn.
  drawingExponent_ = false;
}

void MorphDisplay::markSeparators(const std::string& text) {
  const int nd = props_.NumDigits, g = props_.ThousandsGrouping;
  separatorFlags_.assign(size_t(nd), false);
  std::string t = text;
  // A closing point is added to a whole number so that groups are counted from the point either
  // way. With 10 cells and groups of 3, "1234567" becomes "001234567.", p is 10 and first is 3, so
  // cells 6 and 3 are flagged. The drawn digits fill cells 3 to 9, which puts the marks after the
  // 1 and the 4.
  if (t.find('.') == std::string::npos) t += '.';
  const std::string u = right(std::string(size_t(nd), '0') + t, nd);
  const size_t dot = u.find('.');
  const int p = dot == std::string::npos ? 0 : int(dot) + 1;
  // A text longer than the cells: its marks start at the first cell.
  int first = std::max(1, nd - int(t.size()) + 1);
  // Moves past a minus sign, so that "-123" gets no mark between the sign and the first digit.
  if (u[size_t(first - 1)] == '-') ++first;
  // ThousandsGrouping must be positive for this loop to end. If the point was cut off, p is 0 and
  // no cell is flagged.
  for (int j = p - g - 1; j >= first; j -= g) separatorFlags_[size_t(j)] = true;
}

QRect MorphDisplay::markRect(int x, int y) const {
  const int w = props_.SegmentWidth;
  // Covers the square that an erase may restore and both mark shapes, so a snapshot of it includes
  // the pixels changed by either kind of mark.
  const QRect square(x, y, w, w);
  const QRect region = fields_[0].bounds[8].translated(x, y) | fields_[0].bounds[9].translated(x, y);
  return square | region;
}

void MorphDisplay::drawSeparators() {
  const MorphProperties& p = props_;
  const int kind = p.ThousandsSeparator;
  if (kind != 0 && kind != 1) return;
  const Field& field = fields_[0];
  // Every cell is visited, not just flagged ones, so that a mark left from the previous value is
  // erased where the new value has none.
  for (int i = 0; i < p.NumDigits; ++i) {
    const int left = cellLeft_[size_t(i)];
    int x, y;
    if (kind == 0) {
      x = left + cellWidth_ - p.SegmentWidth;
      y = p.YOffset + cellHeight_ - p.SegmentWidth - 1;
    } else {
      // Centres the mark in the gap after the cell: a cell at 6 with width 11, gap 6 and segment
      // width 3 gives 6 + 11 + 3 - 1 = 19.
      x = left + cellWidth_ + p.InterDigitGap / 2 - p.SegmentWidth / 2;
      y = p.YOffset + cellHeight_ - p.SegmentWidth + 1 - (p.SegmentStyle == 2 ? 1 : 0);
    }
    const Snapshot before = snapshot(canvas_, markRect(x, y));
    if (separatorFlags_[size_t(i)]) paintSegment(false, 9, x, y, '1');
    else if (kind == 0) field.regions[9].copy_same_place(back_, canvas_, x, y);
    else copy_rect(back_, canvas_, x, y, p.SegmentWidth, p.SegmentWidth);
    if (changed(canvas_, before)) touch(before.rect);
  }
}

void MorphDisplay::updateDecimalPoint(std::string& w) {
  const MorphProperties& p = props_;
  // Where the new mark goes: after the cell of the character before the
  // first ".", once w is right-aligned without it; none when that cell lies
  // left of the first cell (the text does not fit).
  const size_t k = w.find('.');
  int x = -1, y = 0;
  if (k != std::string::npos) {
    // Gives the cell of the character before the point once the point is gone. For "12.5" in 10
    // cells, k is 2 and the size 4, so n is 8; "125" fills cells 7 to 9 and the 2 is in cell 8.
    const int n = p.NumDigits + int(k) + 1 - int(w.size()) - 1;
    if (n >= 0 && (p.DecimalSeparator == 0 || p.DecimalSeparator == 1)) {
      if (p.DecimalSeparator == 0) {
        x = cellLeft_[size_t(n)] + cellWidth_ - p.SegmentWidth;
        y = p.YOffset + cellHeight_ - p.SegmentWidth - 1;
      } else {
        x = cellLeft_[size_t(n)] + cellWidth_ + p.InterDigitGap / 2 - p.SegmentWidth / 2;
        y = p.YOffset + cellHeight_ - p.SegmentWidth + 1 - (p.SegmentStyle == 2 ? 1 : 0);
      }
    }
  }
  // Both places are copied before the erase and the redraw, so a mark that ends up looking the
  // same asks for no repaint. A decimalX_ below 0 means that no mark is on the canvas.
  const Snapshot old_place = decimalX_ >= 0 ? snapshot(canvas_, markRect(decimalX_, decimalY_)) : Snapshot{};
  const Snapshot new_place = x >= 0 ? snapshot(canvas_, markRect(x, y)) : Snapshot{};
  // Erase the old mark (the current DecimalSeparator decides its shape).
  if (decimalX_ >= 0) {
    if (p.DecimalSeparator == 0) fields_[0].regions[8].copy_same_place(back_, canvas_, decimalX_, decimalY_);
    else if (p.DecimalSeparator == 1) copy_rect(back_, canvas_, decimalX_, decimalY_, p.SegmentWidth, p.SegmentWidth);
  }
  decimalX_ = x;
  decimalY_ = y;
  if (x >= 0) paintSegment(false, 8, x, y, '1');
  // Only the first point is removed; a further one stays in the text and patternIndex shows it as
  // a zero.
  if (k != std::string::npos) remove_first(w, k);
  if (changed(canvas_, old_place)) touch(old_place.rect);
  if (changed(canvas_, new_place)) touch(new_place.rect);
}

void MorphDisplay::updateColon(std::string& w) {
  const MorphProperties& p = props_;
  const size_t k = w.find(':');
  int x = -1, y1 = 0, y2 = 0;
  if (k != std::string::npos) {
    // Counted as for the decimal point, which is already out of w by now. "12:30" in 10 cells
    // gives 10 + 2 + 1 - 5 - 1 = 7, the cell of the 2.
    const int n = p.NumDigits + int(k) + 1 - int(w.size()) - 1;
    if (n >= 0) {
      x = cellLeft_[size_t(n)] + cellWidth_ + p.InterDigitGap / 2 - p.SegmentWidth / 2 + 1;
      y1 = p.YOffset + p.SegmentHeight / 2 + p.SegmentWidth / 2;
      y2 = y1 + p.SegmentHeight;
    }
  }
  std::vector<Snapshot> places;
  if (colonX_ >= 0) places = {snapshot(canvas_, markRect(colonX_, colonY1_)), snapshot(canvas_, markRect(colonX_, colonY2_))};
  if (x >= 0) {
    places.push_back(snapshot(canvas_, markRect(x, y1)));
    places.push_back(snapshot(canvas_, markRect(x, y2)));
  }
  // The old dots are erased before the new ones are painted, since the places may overlap and the
  // erase would cut into a new dot.
  if (colonX_ >= 0) {
    copy_rect(back_, canvas_, colonX_, colonY1_, p.SegmentWidth, p.SegmentWidth);
    copy_rect(back_, canvas_, colonX_, colonY2_, p.SegmentWidth, p.SegmentWidth);
  }
  colonX_ = x;
  colonY1_ = y1;
  colonY2_ = y2;
  if (x >= 0) {
    paintSegment(false, 8, x, y1, '1');
    paintSegment(false, 8, x, y2, '1');
  }
  if (k != std::string::npos) remove_first(w, k);
  for (const Snapshot& s : places)
    if (changed(canvas_, s)) touch(s.rect);
}

int MorphDisplay::patternIndex(char c) const {
  // Pattern 10 has no lit segment, so a blank cell shows seven unlit ones; without burn-in, -1
  // leaves the cell just erased.
  if (c == ' ') return props_.ShowBurnIn ? 10 : -1;
  if (c == '-') return 11;
  // Maps to the letters' places in kPatterns: 'A' is 65 and gives 12, 'F' is 70 and gives 17.
  if (c >= 'A' && c <= 'F') return c - 53;
  if (c == 'P') return 18;
  if (c >= '0' && c <= '9') return c - '0';
  return 0;  // any other character shows as a zero
}

void MorphDisplay::drawCell(bool exponent, int cell, char c) {
  const MorphProperties& p = props_;
  const int style = exponent ? p.SegmentStyleExp : p.SegmentStyle;
  // Another style leaves the cell untouched, without even erasing it.
  if (style < 0 || style > 2) return;
  const int left = exponent ? cellLeftExp_[size_t(cell)] : cellLeft_[size_t(cell)];
  const int top = exponent ? p.YOffsetExp : p.YOffset;
  const int h = exponent ? p.SegmentHeightExp : p.SegmentHeight;
  const int w = exponent ? p.SegmentWidthExp : p.SegmentWidth;
  const int g = exponent ? p.InterSegmentGapExp : p.InterSegmentGap;
  const int cw = exponent ? cellWidthExp_ : cellWidth_;
  const int ch = exponent ? cellHeightExp_ : cellHeight_;
  // Erase: style 0 the whole column inside the border, the others the cell.
  QRect erased = style == 0 ? QRect(left, p.BorderWidth, cw, height() - 2 * p.BorderWidth) : QRect(left, top, cw, ch);
  copy_rect(back_, canvas_, erased.x(), erased.y(), erased.width(), erased.height());
  // Grows by the bounds of each painted segment, so the repaint also covers a shape that reaches
  // beyond the erased rectangle.
  QRect touched = erased;
  const int k = patternIndex(c);
  if (k >= 0) {
    // The seven places must come in the order a to g, because the index s also selects the
    // character in the pattern.
    const auto places = segment_places(style, left, top, h, w, g);
    for (int s = 0; s < 7; ++s)
      touched |= paintSegment(exponent, places[size_t(s)].region, places[size_t(s)].x, places[size_t(s)].y, kPatterns[k][s]);
  }
  touch(touched);
}

QRect MorphDisplay::paintSegment(bool exponent, int index, int x, int y, char state) {
  const MorphProperties& p = props_;
  Field& field = fields_[exponent ? 1 : 0];
  const Region& region = field.regions[size_t(index)];
  if (region.empty()) return {};
  const bool lit = state == '1';
  // An unlit segment is painted only with burn-in on. The empty rectangle returned otherwise adds
  // nothing to the area drawCell collects.
  if (!lit && !(state == '0' && p.ShowBurnIn)) return {};
  const QRgb colour = lit ? (negative_ ? litNeg_ : lit_) : (negative_ ? burnInNeg_ : burnIn_);
  switch (p.SegmentFillStyle) {
    case 0: {  // outline, one pixel
      auto& frame = field.frames[size_t(index)];
      if (!frame) frame = region.frame();
      frame->fill(canvas_, x, y, colour);
      break;
    }
    case 1:
      region.fill(canvas_, x, y, colour);
      break;
    case 2: {  // shaded: lit segments only
      if (!lit) return {};
      // The thousands mark has no shading surface and gets the flat colour. The lying shapes take
      // the horizontal surface, the decimal mark and colon dots take dot_, and the upright shapes
      // take the vertical surface.
      if (index > 8) {
        region.fill(canvas_, x, y, colour);
      } else if (index == 1 || index == 2 || index == 4 || index == 7) {
        if (drawingExponent_) region.blit(horzExp_, p.SegmentHeightExp, p.SegmentWidthExp, canvas_, x, y);
        else region.blit(horz_, p.SegmentHeight, p.SegmentWidth, canvas_, x, y);
      } else if (index == 8) {
        region.blit(dot_, p.SegmentWidth, p.SegmentWidth, canvas_, x, y);
      } else {
        if (drawingExponent_) region.blit(vertExp_, p.SegmentWidthExp, p.SegmentHeightExp, canvas_, x, y);
        else region.blit(vert_, p.SegmentWidth, p.SegmentHeight, canvas_, x, y);
      }
      break;
    }
    default: return {};
  }
  return field.bounds[size_t(index)].translated(x, y);
}

}  // namespace widgets
