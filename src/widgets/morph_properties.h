#pragma once
// The 45 properties of the seven-segment display: one member each with its
// default (a fresh MorphProperties is a new instance), the table that names
// them (the key each is stored under, its type, its default, what an
// assignment sets off), the limits that keep the drawing inside its cell
// tables, and the property bags an instance is stored in and restored from.
//
//   MapPropertyBag bag;
//   display.writeProperties(bag);   // writes only what differs from the defaults
//   other.readProperties(bag);

#include <QImage>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <map>

namespace widgets {

// In the order the display declares them (alphabetical).
enum class MorphProperty {
  BackAngle, BackColor1, BackColor2, BackMiddleOut, BorderColor, BorderWidth, BurnInColor, BurnInColorNeg,
  CurveBottomLeft, CurveBottomRight, CurveTopLeft, CurveTopRight, DecimalSeparator, InterDigitGap,
  InterDigitGapExp, InterSegmentGap, InterSegmentGapExp, NumDigits, NumDigitsExp, Picture, PictureMode,
  Seg3DAngle, Seg3DColor1, Seg3DColor2, Seg3DMiddleOut, SegmentFillStyle, SegmentHeight, SegmentHeightExp,
  SegmentLitColor, SegmentLitColorNeg, SegmentStyle, SegmentStyleExp, SegmentWidth, SegmentWidthExp,
  ShowBurnIn, ShowExponent, ShowThousandsSeparator, Theme, ThousandsGrouping, ThousandsSeparator, Value,
  XOffset, XOffsetExp, YOffset, YOffsetExp,
};
constexpr int kMorphPropertyCount = 45;

// Colours are OLE colours: 0x00BBGGRR, or a system colour code (top bit set).
struct MorphProperties {
  float BackAngle = 90.0f;
  int32_t BackColor1 = 0x000000;
  int32_t BackColor2 = 0x000000;
  bool BackMiddleOut = true;
  int32_t BorderColor = 0xFF0000;
  int16_t BorderWidth = 1;
  int32_t BurnInColor = 0x505000;
  int32_t BurnInColorNeg = 0x505000;
  int32_t CurveBottomLeft = 0;
  int32_t CurveBottomRight = 0;
  int32_t CurveTopLeft = 0;
  int32_t CurveTopRight = 0;
  int32_t DecimalSeparator = 1;
  int32_t InterDigitGap = 6;
  int32_t InterDigitGapExp = 2;
  int32_t InterSegmentGap = 0;
  int32_t InterSegmentGapExp = 0;
  int32_t NumDigits = 20;
  int32_t NumDigitsExp = 4;
  QImage Picture;  // null: no picture
  int32_t PictureMode = 0;
  float Seg3DAngle = 90.0f;
  int32_t Seg3DColor1 = 0x000000;
  int32_t Seg3DColor2 = 0xC0C0C0;
  bool Seg3DMiddleOut = true;
  int32_t SegmentFillStyle = 1;
  int32_t SegmentHeight = 8;
  int32_t SegmentHeightExp = 6;
  int32_t SegmentLitColor = 0xFFFF00;
  int32_t SegmentLitColorNeg = 0xFFFF00;
  int32_t SegmentStyle = 2;
  int32_t SegmentStyleExp = 2;
  int32_t SegmentWidth = 3;
  int32_t SegmentWidthExp = 3;
  bool ShowBurnIn = true;
  bool ShowExponent = true;
  bool ShowThousandsSeparator = false;
  int32_t Theme = 5;
  int32_t ThousandsGrouping = 3;
  int32_t ThousandsSeparator = 0;
  QString Value = QStringLiteral("1234567890");
  int32_t XOffset = 5;
  int32_t XOffsetExp = 355;
  int32_t YOffset = 5;
  int32_t YOffsetExp = 5;
};

enum class MorphType { Float, Colour, Int16, Int32, Bool, Text, Picture };

// What an assignment sets off, in order:
//   Back: notify, background gradient, full redraw.   Frame: notify, full redraw.
//   Layout: notify, rebuild, value redrawn.           Shading: notify, rebuild, full redraw.
//   None: notify.                                     PictureSet: notify, rebuild, value redrawn.
//   Grouping: notify, value redrawn.                  SeparatorKind: rebuild, value redrawn, notify.
//   ValueText: changed cells redrawn, notify.         ThemeSet: the preset (see MorphDisplay).
enum class MorphReaction { Back, Frame, Layout, Shading, None, PictureSet, Grouping, SeparatorKind, ValueText, ThemeSet };

struct MorphPropertyInfo {
  MorphProperty id;
  const char* name;  // also the key it is stored under
  MorphType type;
  MorphReaction reaction;
};
const std::array<MorphPropertyInfo, kMorphPropertyCount>& morph_property_table();
const MorphPropertyInfo& morph_property_info(MorphProperty p);
// -1 for a name that is no property.
int morph_property_index(const QString& name);

// A member as a QVariant of its type, and a QVariant stored into a member
// (converted to the member's type and clamped to the limits). A value that
// does not convert leaves the member as it was and gives false.
QVariant get_property(const MorphProperties& props, MorphProperty p);
bool put_property(MorphProperties& props, MorphProperty p, const QVariant& value);

// The limits the drawing needs: NumDigits 1 to 50, NumDigitsExp 1 to 5,
// ThousandsGrouping 1 to 50, sizes, gaps, offsets and radii within a few
// thousand pixels, so that no formula overflows and no surface is huge.
void clamp_properties(MorphProperties& props);

// The host's store of an instance: a value under a key, read with a default
// when the key is absent; a value equal to its default is not written.
class PropertyBag {
 public:
  virtual ~PropertyBag() = default;
  virtual QVariant read(const QString& key, const QVariant& fallback) const = 0;
  virtual void write(const QString& key, const QVariant& value, const QVariant& fallback) = 0;
};

class MapPropertyBag : public PropertyBag {
 public:
  MapPropertyBag() = default;
  explicit MapPropertyBag(std::map<QString, QVariant> values) : values_(std::move(values)) {}
  QVariant read(const QString& key, const QVariant& fallback) const override;
  void write(const QString& key, const QVariant& value, const QVariant& fallback) override;
  const std::map<QString, QVariant>& values() const { return values_; }

 private:
  std::map<QString, QVariant> values_;
};

// The keys of one instance in a group of a QSettings file.
class SettingsPropertyBag : public PropertyBag {
 public:
  SettingsPropertyBag(QSettings& settings, QString group) : settings_(settings), group_(std::move(group)) {}
  QVariant read(const QString& key, const QVariant& fallback) const override;
  void write(const QString& key, const QVariant& value, const QVariant& fallback) override;

 private:
  QSettings& settings_;
  QString group_;
};

}  // namespace widgets
