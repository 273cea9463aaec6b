/*
 * Gives access to the display's properties by name or identity, with one macro list expanded into
 * the table, the reader and the writer so that the three stay in step. An incoming QVariant goes
 * through the from_variant overload for the member's type, then clamp_properties brings the whole
 * struct back within its limits. The two bags at the end store values by key and drop a key whose
 * value equals its default.
 */
#include "widgets/morph_properties.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <limits>

namespace widgets {

// name, type, reaction: one line a property, in table order.
#define MORPH_PROPERTIES(X)                                                                          \
  X(BackAngle, Float, Back) X(BackColor1, Colour, Back) X(BackColor2, Colour, Back)                  \
  X(BackMiddleOut, Bool, Back) X(BorderColor, Colour, Frame) X(BorderWidth, Int16, Frame)           \
  X(BurnInColor, Colour, Layout) X(BurnInColorNeg, Colour, Layout) X(CurveBottomLeft, Int32, Frame) \
  X(CurveBottomRight, Int32, Frame) X(CurveTopLeft, Int32, Frame) X(CurveTopRight, Int32, Frame)    \
  X(DecimalSeparator, Int32, Layout) X(InterDigitGap, Int32, Layout)                                \
  X(InterDigitGapExp, Int32, Layout) X(InterSegmentGap, Int32, Layout)                              \
  X(InterSegmentGapExp, Int32, Layout) X(NumDigits, Int32, Layout) X(NumDigitsExp, Int32, Layout)   \
  X(Picture, Picture, PictureSet) X(PictureMode, Int32, Layout) X(Seg3DAngle, Float, None)          \
  X(Seg3DColor1, Colour, Shading) X(Seg3DColor2, Colour, Shading) X(Seg3DMiddleOut, Bool, None)     \
  X(SegmentFillStyle, Int32, Layout) X(SegmentHeight, Int32, Layout)                                \
  X(SegmentHeightExp, Int32, Layout) X(SegmentLitColor, Colour, Layout)                             \
  X(SegmentLitColorNeg, Colour, Layout) X(SegmentStyle, Int32, Layout)                              \
  X(SegmentStyleExp, Int32, Layout) X(SegmentWidth, Int32, Layout) X(SegmentWidthExp, Int32, Layout) \
  X(ShowBurnIn, Bool, Layout) X(ShowExponent, Bool, Layout) X(ShowThousandsSeparator, Bool, Layout) \
  X(Theme, Int32, ThemeSet) X(ThousandsGrouping, Int32, Grouping)                                    \
  X(ThousandsSeparator, Int32, SeparatorKind) X(Value, Text, ValueText) X(XOffset, Int32, Layout)   \
  X(XOffsetExp, Int32, Layout) X(YOffset, Int32, Layout) X(YOffsetExp, Int32, Layout)

// morph_property_info indexes this by enum value, so the macro list must keep the order of
// MorphProperty. A list shorter than kMorphPropertyCount still compiles and leaves rows with a
// null name at the end; a longer one does not compile.
const std::array<MorphPropertyInfo, kMorphPropertyCount>& morph_property_table() {
#define MORPH_ROW(n, t, r) MorphPropertyInfo{MorphProperty::n, #n, MorphType::t, MorphReaction::r},
  static const std::array<MorphPropertyInfo, kMorphPropertyCount> table = {{MORPH_PROPERTIES(MORPH_ROW)}};
#undef MORPH_ROW
  return table;
}

const MorphPropertyInfo& morph_property_info(MorphProperty p) { return morph_property_table()[size_t(p)]; }

int morph_property_index(const QString& name) {
  const auto& t = morph_property_table();
  for (size_t i = 0; i < t.size(); ++i)
    if (name == QLatin1String(t[i].name)) return int(i);
  return -1;
}

namespace {

QVariant as_variant(float v) { return QVariant(v); }
QVariant as_variant(int32_t v) { return QVariant(int(v)); }
QVariant as_variant(int16_t v) { return QVariant(int(v)); }
QVariant as_variant(bool v) { return QVariant(v); }
QVariant as_variant(const QString& v) { return QVariant(v); }
QVariant as_variant(const QImage& v) { return v.isNull() ? QVariant() : QVariant(v); }

bool from_variant(const QVariant& v, float& out) {
  bool ok = false;
  const float f = v.toFloat(&ok);
  if (!ok || !std::isfinite(f)) return false;
  out = f;
  return true;
}
bool from_variant(const QVariant& v, int32_t& out) {
  bool ok = false;
  const qlonglong n = v.toLongLong(&ok);
  if (!ok) {
    const double d = v.toDouble(&ok);  // "20.0"
    // The bound keeps the cast to int64_t defined. Halves round to even, so the text "20.5" gives
    // 20.
    if (!ok || !std::isfinite(d) || std::abs(d) > 4.3e9) return false;
    out = int32_t(uint32_t(int64_t(std::nearbyint(d))));
    return true;
  }
  // Signed and unsigned 32-bit spellings both pass: 2147483663 and -2147483633 store the same
  // bits.
  if (n < std::numeric_limits<int32_t>::min() || n > qlonglong(std::numeric_limits<uint32_t>::max())) return false;
  out = int32_t(uint32_t(n));  // colours may come as 0x8000000F written unsigned
  return true;
}
bool from_variant(const QVariant& v, int16_t& out) {
  int32_t n = 0;
  if (!from_variant(v, n)) return false;
  // Saturates where a plain cast would wrap: 40000 becomes 32767, not -25536, and clamp_properties
  // then cuts BorderWidth to 1000.
  out = int16_t(std::clamp<int32_t>(n, INT16_MIN, INT16_MAX));
  return true;
}
bool from_variant(const QVariant& v, bool& out) {
  // QVariant's own toBool takes nearly any text as true, "off" included, so text is matched here
  // and unknown words are refused.
  if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
    const QString s = v.toString().trimmed().toLower();
    if (s == QLatin1String("true") || s == QLatin1String("-1") || s == QLatin1String("1")) out = true;
    else if (s == QLatin1String("false") || s == QLatin1String("0")) out = false;
    else return false;
    return true;
  }
  if (!v.canConvert<bool>()) return false;
  out = v.toBool();
  return true;
}
bool from_variant(const QVariant& v, QString& out) {
  if (!v.canConvert<QString>()) return false;
  out = v.toString();
  return true;
}
bool from_variant(const QVariant& v, QImage& out) {
  if (!v.isValid() || v.isNull()) {
    out = QImage();
    return true;
  }
  if (v.typeId() == QMetaType::QImage) {
    out = v.value<QImage>();
    return true;
  }
  if (v.typeId() == QMetaType::QByteArray) {
    // Bytes that do not decode yield a null image and still count as success, so the picture is
    // cleared.
    out = QImage::fromData(v.toByteArray());
    return true;
  }
  return false;
}

}  // namespace

QVariant get_property(const MorphProperties& props, MorphProperty p) {
  switch (p) {
#define MORPH_GET(n, t, r) \
  case MorphProperty::n: return as_variant(props.n);
    MORPH_PROPERTIES(MORPH_GET)
#undef MORPH_GET
  }
  return {};
}

bool put_property(MorphProperties& props, MorphProperty p, const QVariant& value) {
  bool ok = false;
  switch (p) {
#define MORPH_PUT(n, t, r)                  \
  case MorphProperty::n:                    \
    ok = from_variant(value, props.n);      \
    break;
    MORPH_PROPERTIES(MORPH_PUT)
#undef MORPH_PUT
  }
  // Runs over the whole struct, even after a failed conversion. A true result means the value
  // converted, not that it was kept: NumDigits set to 80 returns true and holds 50.
  clamp_properties(props);
  return ok;
}

// Members not named here, among them Theme, SegmentStyle and PictureMode, can still hold any int
// afterwards.
void clamp_properties(MorphProperties& p) {
  // Clamps in the member's own type, so the limits given for BorderWidth must fit int16_t.
  auto within = [](auto& v, int lo, int hi) { v = std::clamp<std::decay_t<decltype(v)>>(v, lo, hi); };
  // This limit and the next match the sizes of cellLeft_ and cellLeftExp_ in MorphDisplay and have
  // to change with them.
  within(p.NumDigits, 1, 50);
  within(p.NumDigitsExp, 1, 5);
  within(p.ThousandsGrouping, 1, 50);
  for (int32_t* size : {&p.SegmentHeight, &p.SegmentHeightExp, &p.SegmentWidth, &p.SegmentWidthExp}) within(*size, 0, 1000);
  for (int32_t* gap : {&p.InterDigitGap, &p.InterDigitGapExp, &p.InterSegmentGap, &p.InterSegmentGapExp}) within(*gap, -1000, 1000);
  for (int32_t* off : {&p.XOffset, &p.XOffsetExp, &p.YOffset, &p.YOffsetExp}) within(*off, -10000, 10000);
  for (int32_t* r : {&p.CurveBottomLeft, &p.CurveBottomRight, &p.CurveTopLeft, &p.CurveTopRight}) within(*r, -10000, 10000);
  within(p.BorderWidth, -1000, 1000);
}

QVariant MapPropertyBag::read(const QString& key, const QVariant& fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

void MapPropertyBag::write(const QString& key, const QVariant& value, const QVariant& fallback) {
  // Erasing matters when a value returns to its default: the old entry would otherwise be read
  // back.
  if (value == fallback) {
    values_.erase(key);
    return;
  }
  values_[key] = value;
}

// The group prefix lets several instances share one QSettings, which is held by reference and must
// outlive the bag. INI storage can hand numbers back as text, which the from_variant overloads
// parse.
QVariant SettingsPropertyBag::read(const QString& key, const QVariant& fallback) const {
  return settings_.value(group_ + QLatin1Char('/') + key, fallback);
}

void SettingsPropertyBag::write(const QString& key, const QVariant& value, const QVariant& fallback) {
  const QString k = group_ + QLatin1Char('/') + key;
  if (value == fallback) settings_.remove(k);
  else settings_.setValue(k, value);
}

}  // namespace widgets
