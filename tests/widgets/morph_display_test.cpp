// MorphDisplay as a control: what the cells show for a value, the pixels of
// lit and unlit segments, which rectangles a Value change repaints, the
// property bag round trip and restore rules, and the themes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLCDNumber>
#include <QPaintEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <vector>

#include "widgets/morph_display.h"
#include "widgets/morph_gradient.h"

namespace {

using widgets::MorphDisplay;
using widgets::MorphProperty;

// Colours in these tests are written blue first, so 0x0000FF is red, 0xFFFF00 is cyan and 0xFF0000
// is blue. Pixel checks go through this conversion because QImage::pixel returns red first.
QRgb rgb_of(uint32_t bgr) { return widgets::bgr_to_qrgb(bgr); }

// The rectangles of the paint events a display receives while it runs.
class PaintLog : public QObject {
 public:
  // The log watches the widget without owning it. Declare it after the display, so that it is
  // destroyed first; QObject then takes the filter off by itself.
  explicit PaintLog(QWidget* w) : widget_(w) { w->installEventFilter(this); }
  std::vector<QRect> rects;
  // One paint event can cover several separate rectangles, and each is stored on its own, so the
  // size of rects counts rectangles and not events. Returning false lets the event go on to the
  // widget, which must still paint itself.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == widget_ && e->type() == QEvent::Paint)
      for (const QRect& r : static_cast<QPaintEvent*>(e)->region()) rects.push_back(r);
    return false;
  }
  // Update requests are queued, so rects stays behind the display until the event loop runs.
  // Several passes are made because handling one event can post another. Call this before reading
  // rects, and before clearing it, or late paints of an earlier value are counted with the next
  // one.
  void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }

 private:
  QWidget* widget_;
};

// Each row gives a value, the cell counts and the three texts expected back: the normalised value,
// the mantissa cells and the exponent cells. A fresh display for each row keeps one row from
// affecting the next.
TEST(MorphDisplayValue, CellsOfTheMantissaAndExponent) {
  struct Case {
    const char* value;
    int digits, digits_exp;
    const char* normalised;
    const char* cells;
    const char* exponent;
  };
  // Both texts are right-aligned and padded to their cell counts. A decimal point or colon takes
  // no cell, so "1.5E-3" puts "  15" in four cells. Only an E followed by a sign starts an
  // exponent here: "7E5" stays whole in the mantissa, since E is also a drawable digit. The first
  // exponent cell holds the sign, blank for plus, and the rest hold the last digits padded with
  // zeros: -3 gives "-003" and +12345 gives " 345".
  const Case cases[] = {
      {".5", 4, 4, "0.5", "  05", "    "},
      {"abc", 4, 4, "ABC", " ABC", "    "},
      {"1.5E-3", 4, 4, "1.5E-3", "  15", "-003"},
      {"2E+12345", 4, 4, "2E+12345", "   2", " 345"},
      {"7E5", 4, 4, "7E5", " 7E5", "    "},
      {"123456789", 4, 4, "123456789", "6789", "    "},  // only the last cells
      {"", 3, 4, "", "   ", "    "},
      {"1.2.3", 5, 4, "1.2.3", " 12.3", "    "},  // the second "." shows as a zero
      {"12:34.5", 8, 4, "12:34.5", "   12345", "    "},
      {"1E+5:", 4, 3, "1E+5:", "   1", "05:"},  // a colon pushes the exponent's sign out
      {"P-F", 4, 2, "P-F", " P-F", "  "},
  };
  for (const Case& c : cases) {
    MorphDisplay d;
    d.set(MorphProperty::NumDigits, c.digits);
    d.set(MorphProperty::NumDigitsExp, c.digits_exp);
    d.display(QString::fromLatin1(c.value));
    // The source text is streamed into the failure message, because the line number alone does not
    // tell which row failed.
    EXPECT_EQ(d.value(), QString::fromLatin1(c.normalised)) << c.value;
    EXPECT_EQ(d.cellText(), QString::fromLatin1(c.cells)) << c.value;
    EXPECT_EQ(d.exponentText(), QString::fromLatin1(c.exponent)) << c.value;
  }
}

TEST(MorphDisplayValue, ThousandsMarksAndClampedLimits) {
  MorphDisplay d;
  d.set(MorphProperty::NumDigits, 10);
  d.set(MorphProperty::ShowThousandsSeparator, true);
  d.display(QStringLiteral("1234567.5"));
  std::vector<int> marked;
  for (size_t i = 0; i < d.separatorFlags().size(); ++i)
    if (d.separatorFlags()[i]) marked.push_back(int(i));
  // The eight digits of 1234567.5 fill cells 2 to 9 of the ten. Groups of three are counted
  // leftwards from the decimal point, not from the last cell: 567 is in cells 6 to 8 and 234 in
  // cells 3 to 5, so the marks belong to cells 5 and 2.
  EXPECT_EQ(marked, (std::vector<int>{2, 5}));  // after the 1 and after the 4
  d.display(QStringLiteral("-123456"));
  marked.clear();
  for (size_t i = 0; i < d.separatorFlags().size(); ++i)
    if (d.separatorFlags()[i]) marked.push_back(int(i));
  // The minus sign is in cell 3 and the digits in cells 4 to 9. The 3 in cell 6 is marked;
  // counting three more to the left reaches the sign, which gets no mark.
  EXPECT_EQ(marked, (std::vector<int>{6}));  // none after the minus sign

  // Too long for the cells and the marks: what fits is drawn.
  d.display(QStringLiteral("123456789012345.25"));
  // The point takes no cell, so there are 17 digits for ten cells and the leftmost seven are
  // dropped.
  EXPECT_EQ(d.cellText(), QStringLiteral("8901234525"));
  d.display(QStringLiteral("1.234567890123"));  // its mark falls left of the first cell
  // Thirteen digits in ten cells would put the leading 1, and the point after it, three places
  // before cell 0. The mark must be skipped there rather than used as an index.
  EXPECT_EQ(d.cellText(), QStringLiteral("4567890123"));

  // Cell tables of 50 and 5.
  d.set(MorphProperty::NumDigits, 80);
  // Both counts are cut to the table sizes when they are assigned, so the getters return the limit
  // and not the number asked for.
  d.set(MorphProperty::NumDigitsExp, 9);
  EXPECT_EQ(d.digitCount(), 50);
  EXPECT_EQ(d.get(MorphProperty::NumDigitsExp).toInt(), 5);
  d.display(QStringLiteral("1E+123456"));
  EXPECT_EQ(d.cellText().size(), 50);
  // Of the five exponent cells one is kept for the sign, blank for plus, which leaves room for the
  // last four of the six digits.
  EXPECT_EQ(d.exponentText(), QStringLiteral(" 3456"));
  d.set(MorphProperty::ThousandsGrouping, 0);
  EXPECT_EQ(d.get(MorphProperty::ThousandsGrouping).toInt(), 1);
}

// A display of two cells in the look of the defaults (style 2 rectangles,
// H 8, W 3, G 0, solid fill): segment a of a cell covers x L+2..L+8 and
// y T..T+1, segment g the same columns at y T+9..T+10.
struct TwoCells {
  MorphDisplay d;
  TwoCells() {
    d.resize(60, 40);
    // The sampling points below depend on these settings and on the default segment sizes. A test
    // that changes the segment width needs its own points.
    d.set(MorphProperty::NumDigits, 2);
    d.set(MorphProperty::ShowExponent, false);
    d.set(MorphProperty::SegmentLitColorNeg, 0x0000FF);  // red
  }
  // The offset (4, 1) lands inside the top segment, on its second row. The cell rectangle is asked
  // for on each call, so the sample follows the layout if it moves.
  QRgb a(int cell) const { return d.image().pixel(d.cellRect(cell).topLeft() + QPoint(4, 1)); }
  // Row 10 is the second row of the middle segment, the one that tells an 8 from a 0 and draws the
  // minus sign.
  QRgb g(int cell) const { return d.image().pixel(d.cellRect(cell).topLeft() + QPoint(4, 10)); }
};

TEST(MorphDisplayRendering, LitUnlitAndNegativeSegments) {
  TwoCells c;
  const QRgb cyan = rgb_of(0xFFFF00), burn = rgb_of(0x505000), red = rgb_of(0x0000FF), black = rgb_of(0);
  c.d.display(QStringLiteral("8"));
  EXPECT_EQ(c.a(1), cyan);
  EXPECT_EQ(c.g(1), cyan);
  EXPECT_EQ(c.g(0), burn);  // a blank cell with burn-in: every segment unlit
  c.d.display(QStringLiteral("0"));
  EXPECT_EQ(c.a(1), cyan);
  EXPECT_EQ(c.g(1), burn);
  c.d.display(QStringLiteral("-8"));  // the negative colour, minus sign included
  EXPECT_EQ(c.a(1), red);
  EXPECT_EQ(c.g(0), red);
  c.d.display(QStringLiteral("-0"));  // not negative: the minus in the lit colour
  EXPECT_EQ(c.g(0), cyan);
  EXPECT_EQ(c.a(1), cyan);
  // With burn-in off a 1 lights only the right-hand segments, so both the top of cell 1 and the
  // whole blank cell 0 must show the bare background.
  c.d.setShowBurnIn(false);
  c.d.display(QStringLiteral("1"));
  EXPECT_EQ(c.a(1), black);  // unlit segments leave the background
  EXPECT_EQ(c.g(0), black);

  // Outline: a 5-pixel-thick segment a (rectangle 7 x 4) keeps its inside.
  c.d.set(MorphProperty::SegmentWidth, 5);
  c.d.set(MorphProperty::SegmentFillStyle, 0);
  c.d.display(QStringLiteral("8"));
  // The thicker segment moves the shape, so the helper's offsets no longer apply. This point is on
  // the outline's top edge, and one pixel lower is inside it.
  const QPoint top = c.d.cellRect(1).topLeft() + QPoint(6, 0);
  EXPECT_EQ(c.d.image().pixel(top), cyan);
  EXPECT_EQ(c.d.image().pixel(top + QPoint(0, 1)), black);
  // Shaded: the segment takes the grey of the shade, not the lit colour.
  c.d.set(MorphProperty::SegmentFillStyle, 2);
  // The value is not displayed again after the change of fill style: setting the property alone
  // has to bring the image up to date.
  const QRgb shaded = c.d.image().pixel(top + QPoint(0, 1));
  EXPECT_NE(shaded, cyan);
  EXPECT_NE(shaded, black);
  // Equal red and green tells a grey from the lit cyan, whose red is 0 and green is 255.
  EXPECT_EQ(qRed(shaded), qGreen(shaded));
}

// The 19 drawable characters light the segments Qt's own seven-segment
// display lights, each sampled at the segments' middles.
TEST(MorphDisplayRendering, EveryCharacterLightsWhatQLCDNumberLights) {
  // The reference is drawn flat in black on white, so one grey threshold of 128 separates lit
  // segments from background.
  QLCDNumber lcd(1);
  lcd.setFrameShape(QFrame::NoFrame);
  lcd.setSegmentStyle(QLCDNumber::Flat);
  lcd.resize(60, 100);
  QPalette pal = lcd.palette();
  pal.setColor(QPalette::WindowText, Qt::black);
  pal.setColor(QPalette::Window, Qt::white);
  lcd.setPalette(pal);
  lcd.setAutoFillBackground(true);
  auto lcd_image = [&](QChar c) {
    lcd.display(QString(c));
    QImage img(60, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    lcd.render(&img);
    return img;
  };
  // Qt's segment middles, from the box of a lit 8.
  const QImage eight = lcd_image(QLatin1Char('8'));
  // The box starts out null, and uniting a null rectangle with a pixel gives just that pixel, so
  // it grows to the exact bounds of the dark pixels.
  QRect box;
  for (int y = 0; y < eight.height(); ++y)
    for (int x = 0; x < eight.width(); ++x)
      if (qGray(eight.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
  // Stops here if the 8 came out missing or tiny, since every sample point below is derived from
  // this box.
  ASSERT_GT(box.height(), 40);
  // QRect's bottom is the last row inside the box, so the distance from top to bottom is one less
  // than the height.
  const int mx = box.center().x(), h = box.height() - 1;
  // The order is top, upper right, lower right, bottom, lower left, upper left, middle. It has to
  // match the order of segment_places, because both are read with the same index. Points on the
  // sides are one pixel in from the edge of the box.
  const QPoint qt_middles[7] = {{mx, box.top() + 1},           {box.right() - 1, box.top() + h / 4},
                                {box.right() - 1, box.top() + 3 * h / 4}, {mx, box.bottom() - 1},
                                {box.left() + 1, box.top() + 3 * h / 4},  {box.left() + 1, box.top() + h / 4},
                                {mx, box.center().y()}};

  MorphDisplay d;
  d.resize(60, 60);
  d.set(MorphProperty::NumDigits, 1);
  d.set(MorphProperty::ShowBurnIn, false);
  d.set(MorphProperty::ShowExponent, false);
  d.set(MorphProperty::SegmentHeight, 12);
  d.set(MorphProperty::SegmentWidth, 4);
  const QRect cell = d.cellRect(0);
  // The arguments repeat the display's style, height, width and gap. Change them together with the
  // properties set above, or the samples miss the segments.
  const auto places = widgets::segment_places(2, cell.left(), cell.top(), 12, 4, 0);
  const QString chars = QStringLiteral("0123456789 -ABCDEFP");
  for (const QChar c : chars) {
    const QImage qt = lcd_image(c);
    d.display(QString(c));
    QString qt_lit, lit;
    for (int s = 0; s < 7; ++s) {
      const auto& p = places[size_t(s)];
      // The long direction differs between segments: region 7 is sampled 5 pixels across and 1
      // down, the others 1 across and 5 down.
      const QPoint middle = p.region == 7 ? QPoint(p.x + 5, p.y + 1) : QPoint(p.x + 1, p.y + 5);
      // Each character becomes seven ones and zeros, so a failure shows which segment differs. A
      // 1, for example, reads 0110000.
      lit += d.image().pixel(middle) == rgb_of(0xFFFF00) ? QLatin1Char('1') : QLatin1Char('0');
      qt_lit += qGray(qt.pixel(qt_middles[s])) < 128 ? QLatin1Char('1') : QLatin1Char('0');
    }
    EXPECT_EQ(lit, qt_lit) << "character '" << c.toLatin1() << "'";
  }
}

TEST(MorphDisplayRendering, BorderAndRoundedCorner) {
  MorphDisplay d;
  d.resize(80, 30);
  d.set(MorphProperty::BorderWidth, 2);
  EXPECT_EQ(d.image().pixel(0, 0), rgb_of(0xFF0000));
  EXPECT_EQ(d.image().pixel(1, 15), rgb_of(0xFF0000));
  EXPECT_EQ(d.image().pixel(79, 29), rgb_of(0xFF0000));
  // Qt returns an empty region when no mask is set, which means the whole rectangle shows, not
  // that nothing does.
  EXPECT_TRUE(d.mask().isEmpty());
  d.set(MorphProperty::CurveTopLeft, 10);
  // Rounding one corner cuts away its outermost pixel and must leave the opposite top corner and
  // the inside visible.
  EXPECT_FALSE(d.mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(d.mask().contains(QPoint(79, 0)));
  EXPECT_TRUE(d.mask().contains(QPoint(10, 10)));
}

TEST(MorphDisplayRendering, ResizeRebuildsTheBackgroundCellsAreErasedWith) {
  MorphDisplay d;
  d.resize(120, 40);
  d.set(MorphProperty::BackColor2, 0x00FF00);  // green towards the middle
  d.set(MorphProperty::NumDigits, 3);
  d.set(MorphProperty::ShowBurnIn, false);
  d.display(QStringLiteral("888"));
  d.resize(120, 80);
  // Handles any resize event still queued for the display before the next value is drawn.
  QApplication::sendPostedEvents(&d, QEvent::Resize);
  d.display(QStringLiteral("881"));  // cell 2 erased, segment a no longer lit
  QImage expected;
  // The expected background is built apart from the display, at the new height of 80. The colours,
  // angle and middle-out flag must equal the display's settings. A background left from the height
  // of 40 would have another shade at the sampled row.
  widgets::make_gradient(120, 80, 0, 0x00FF00, 90, true, expected);
  const QPoint a = d.cellRect(2).topLeft() + QPoint(4, 1);
  EXPECT_EQ(d.image().pixel(a), expected.pixel(a));
}

TEST(MorphDisplayRepaint, AValueChangeRepaintsOnlyTheChangedCells) {
  MorphDisplay d;
  d.resize(400, 40);
  d.show();
  // The log is attached after show, and the first settle and clear below discard the initial full
  // paint, so only later changes are counted.
  PaintLog log(&d);
  d.display(QStringLiteral("1234567890"));
  log.settle();
  log.rects.clear();

  d.display(QStringLiteral("1234567891"));  // the last mantissa cell
  log.settle();
  // Exactly one rectangle is required before rects[0] is read. The default is 20 mantissa cells,
  // so the last one is cell 19.
  ASSERT_EQ(log.rects.size(), 1u);
  EXPECT_TRUE(log.rects[0].contains(d.cellRect(19)));
  // The two extra pixels allow a small margin around the cell but not a repaint that reaches
  // across a neighbouring one.
  EXPECT_LE(log.rects[0].width(), d.cellRect(19).width() + 2);

  log.rects.clear();
  d.display(QStringLiteral("1234567891"));  // the same again: nothing
  log.settle();
  EXPECT_TRUE(log.rects.empty());

  d.display(QStringLiteral("5"));
  log.settle();
  log.rects.clear();
  d.display(QStringLiteral("-5"));  // a change of sign: every cell, new colours
  log.settle();
  // A full repaint may arrive as one rectangle or as many, so they are joined before each cell is
  // looked up.
  QRegion painted;
  for (const QRect& r : log.rects) painted += r;
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(painted.contains(d.cellRect(i))) << i;
  log.rects.clear();
  // The sign and its colours stay as they were, so only the digit's cell may be painted.
  d.display(QStringLiteral("-6"));  // one cell
  log.settle();
  ASSERT_EQ(log.rects.size(), 1u);
  EXPECT_TRUE(log.rects[0].contains(d.cellRect(19)));

  // A decimal mark that stays put is not repainted.
  d.display(QStringLiteral("12.5"));
  log.settle();
  log.rects.clear();
  d.display(QStringLiteral("12.6"));
  log.settle();
  ASSERT_EQ(log.rects.size(), 1u);
  EXPECT_TRUE(log.rects[0].contains(d.cellRect(19)));
}

TEST(MorphDisplayProperties, StoredUnderTheirNamesAndRestored) {
  MorphDisplay fresh;
  widgets::MapPropertyBag empty_bag;
  fresh.writeProperties(empty_bag);
  // This pins the rule that a property equal to its default is left out of the bag, which the key
  // count further down relies on.
  EXPECT_TRUE(empty_bag.values().empty());  // defaults write no key

  MorphDisplay d;
  QImage picture(4, 3, QImage::Format_RGB32);
  picture.fill(Qt::magenta);
  d.set(MorphProperty::BackAngle, 33.5f);
  // The top bit is set, so this is negative as an int. It has to survive being stored as text and
  // read back.
  d.set(MorphProperty::BackColor1, int(0x8000000F));
  d.set(MorphProperty::BackMiddleOut, false);
  d.set(MorphProperty::BorderWidth, 3);
  d.set(MorphProperty::CurveBottomRight, 6);
  d.set(MorphProperty::NumDigits, 8);
  d.set(MorphProperty::Picture, picture);
  d.set(MorphProperty::PictureMode, 2);
  d.set(MorphProperty::Seg3DAngle, 10.0f);
  d.set(MorphProperty::SegmentStyle, 2);
  d.set(MorphProperty::SegmentWidth, 5);
  d.set(MorphProperty::ShowExponent, false);
  d.set(MorphProperty::ThousandsSeparator, 1);
  d.set(MorphProperty::Value, QStringLiteral("-12.5"));
  d.set(MorphProperty::YOffsetExp, 9);

  QTemporaryDir dir;
  {
    QSettings ini(dir.filePath(QStringLiteral("display.ini")), QSettings::IniFormat);
    widgets::SettingsPropertyBag bag(ini, QStringLiteral("MorphDisplay1"));
    d.writeProperties(bag);
    ini.sync();
  }
  widgets::MapPropertyBag map;
  d.writeProperties(map);
  // Fifteen properties are assigned but only fourteen keys are written, because a SegmentStyle of
  // 2 is already the default.
  EXPECT_EQ(map.values().size(), 14u);
  EXPECT_EQ(map.values().count(QStringLiteral("Seg3DAngle")), 1u);

  // The first QSettings is synced and destroyed before this one opens the same file. The group
  // name must be the one used for writing, or the bag would look empty and defaults would come
  // back.
  QSettings ini(dir.filePath(QStringLiteral("display.ini")), QSettings::IniFormat);
  const widgets::SettingsPropertyBag bag(ini, QStringLiteral("MorphDisplay1"));
  for (const widgets::PropertyBag* from : {static_cast<const widgets::PropertyBag*>(&map), static_cast<const widgets::PropertyBag*>(&bag)}) {
    MorphDisplay back;
    back.readProperties(*from);
    // Walking the property table also checks the properties that were not assigned, and takes in
    // new ones added to it.
    for (const widgets::MorphPropertyInfo& info : widgets::morph_property_table()) {
      // A QVariant holding an image converts to an empty string, so comparing text would pass for
      // any two pictures. A pixel is compared instead.
      if (info.type == widgets::MorphType::Picture)
        EXPECT_EQ(back.properties().Picture.pixel(1, 1), picture.pixel(1, 1));
      else
        EXPECT_EQ(back.get(info.id).toString(), d.get(info.id).toString()) << info.name;
    }
  }
}

TEST(MorphDisplayProperties, RestoreRules) {
  struct Case {
    int style, width, height, width_exp;
    int want_width, want_height;
  };
  // Styles 0 and 1 round an odd width or height up to even on restore: 3 by 9 becomes 4 by 10.
  // Style 2 keeps odd sizes, and a negative width becomes 0. The exponent width stays 3 in every
  // row, so the rounding does not apply to it.
  const Case cases[] = {{1, 3, 9, 3, 4, 10}, {0, 5, 7, 3, 6, 8}, {2, 3, 9, 3, 3, 9}, {1, -3, 8, 3, 0, 8}};
  for (const Case& c : cases) {
    MorphDisplay d;
    d.readProperties(widgets::MapPropertyBag({{QStringLiteral("SegmentStyle"), c.style},
                                              {QStringLiteral("SegmentWidth"), c.width},
                                              {QStringLiteral("SegmentHeight"), c.height},
                                              {QStringLiteral("SegmentWidthExp"), c.width_exp}}));
    EXPECT_EQ(d.properties().SegmentWidth, c.want_width) << c.style;
    EXPECT_EQ(d.properties().SegmentHeight, c.want_height) << c.style;
    EXPECT_EQ(d.properties().SegmentWidthExp, 3);
  }
  // An assignment keeps an odd width.
  MorphDisplay d;
  d.set(MorphProperty::SegmentStyle, 0);
  d.set(MorphProperty::SegmentWidth, 3);
  EXPECT_EQ(d.properties().SegmentWidth, 3);
  // Stored values out of range or of the wrong kind: clamped, or the default.
  d.readProperties(widgets::MapPropertyBag({{QStringLiteral("NumDigits"), QStringLiteral("many")},
                                            {QStringLiteral("NumDigitsExp"), 400},
                                            {QStringLiteral("ShowBurnIn"), QStringLiteral("False")},
                                            {QStringLiteral("BackAngle"), QStringLiteral("nan")},
                                            {QStringLiteral("SegmentHeight"), 1e12}}));
  // Text that is no number gives the default of 20, while 400 is a number and is cut to the limit
  // of 5. The height of 1e12 does not fit an int and falls back to the default of 8 instead of
  // being clamped.
  EXPECT_EQ(d.digitCount(), 20);
  EXPECT_EQ(d.properties().NumDigitsExp, 5);
  EXPECT_FALSE(d.properties().ShowBurnIn);
  EXPECT_EQ(d.properties().BackAngle, 90.0f);
  EXPECT_EQ(d.properties().SegmentHeight, 8);
  // Restoring from an empty bag gives every default, Picture none.
  d.readProperties(widgets::MapPropertyBag());
  widgets::MapPropertyBag again;
  d.writeProperties(again);
  // The display held restored values just before, so an empty result shows that reading resets
  // properties whose keys are absent.
  EXPECT_TRUE(again.values().empty());
}

TEST(MorphDisplayProperties, ThemesAndNotices) {
  MorphDisplay d;
  std::vector<QString> notices;
  QObject::connect(&d, &MorphDisplay::propertyChanged, [&](const QString& n) { notices.push_back(n); });
  QImage picture(2, 2, QImage::Format_RGB32);
  picture.fill(Qt::white);
  d.set(MorphProperty::NumDigits, 8);
  d.set(MorphProperty::Picture, picture);
  d.set(MorphProperty::Seg3DColor1, 0x123456);
  d.display(QStringLiteral("42"));
  // Drops the notices sent by the set-up, so that the next comparison sees those of the theme
  // alone.
  notices.clear();

  d.setTheme(3);
  // A theme changes many properties but reports itself once, not each property it touches.
  EXPECT_EQ(notices, (std::vector<QString>{QStringLiteral("Theme")}));
  // The theme puts back the digit count and removes the picture, yet the value and Seg3DColor1 set
  // above come through unchanged.
  EXPECT_EQ(d.digitCount(), 20);
  EXPECT_TRUE(d.properties().Picture.isNull());
  EXPECT_EQ(d.properties().SegmentStyle, 1);
  EXPECT_EQ(d.properties().SegmentLitColor, 0x000000);
  EXPECT_EQ(d.properties().BackColor1, 0xE0E0E0);
  // The division gives 435 by 38 pixels, so a theme also resizes the widget.
  EXPECT_EQ(d.size(), QSize(6525 / 15, 570 / 15));
  EXPECT_EQ(d.value(), QStringLiteral("42"));
  EXPECT_EQ(d.properties().Seg3DColor1, 0x123456);
  EXPECT_EQ(d.image().pixel(200, 2), rgb_of(0xE0E0E0));  // light grey inside the border

  notices.clear();
  d.setTheme(5);
  // This theme sends a second notice for PictureMode, after its own. The order is part of the
  // check.
  EXPECT_EQ(notices, (std::vector<QString>{QStringLiteral("Theme"), QStringLiteral("PictureMode")}));
  notices.clear();
  d.setTheme(7);
  EXPECT_EQ(notices, (std::vector<QString>{QStringLiteral("Theme")}));
  EXPECT_EQ(d.properties().Theme, 7);
  EXPECT_EQ(d.properties().SegmentStyle, 2);

  // Value notifies last, every time; the same Value twice redraws nothing.
  notices.clear();
  d.display(QStringLiteral("42"));
  d.set(MorphProperty::ThousandsSeparator, 1);
  // The Value notice is sent even though 42 was already the value, so a listener cannot take it as
  // a sign of change.
  EXPECT_EQ(notices, (std::vector<QString>{QStringLiteral("Value"), QStringLiteral("ThousandsSeparator")}));
}

TEST(MorphDisplayPlainFace, NumbersAndDigitCount) {
  MorphDisplay d;
  d.setDigitCount(6);
  d.display(12.5);
  EXPECT_EQ(d.value(), QStringLiteral("12.5"));
  // The point takes no cell, so 12.5 fills three of the six and the rest are blank.
  EXPECT_EQ(d.cellText(), QStringLiteral("   125"));
  d.display(0.25);
  EXPECT_EQ(d.value(), QStringLiteral("0.25"));
  d.display(-3.0);
  EXPECT_EQ(d.intValue(), -3);
  d.display(1e20);
  EXPECT_EQ(d.value(), QStringLiteral("1E+20"));
  // The exponent of +20 is padded to three digits behind a blank sign cell.
  EXPECT_EQ(d.exponentText(), QStringLiteral(" 020"));
  d.display(QStringLiteral("7"));
  EXPECT_EQ(d.intValue(), 7);
  EXPECT_EQ(d.digitCount(), 6);
}

}  // namespace
