#pragma once
// The read-outs of the measuring forms (the results read-out, the measuring
// counter), made in one place. Until the seven-segment display takes its
// place, a read-out is a QLCDNumber that also takes the display's
// properties by name: "Value" (text shown), "NumDigits" (digit cells); the
// others ("SegmentHeight", "SegmentWidth", "SegmentStyle", "ShowExponent",
// "ShowBurnIn", "SegmentLitColor", "SegmentLitColorNeg") are kept for
// whoever reads them back.
//
//   forms::Readout* r = forms::make_readout(this);
//   r->setProperty("NumDigits", 4);
//   r->setProperty("Value", QStringLiteral("-0.05"));

#include <QLCDNumber>
#include <QString>

namespace forms {

using Readout = QLCDNumber;
Readout* make_readout(QWidget* parent);

// The text a read-out shows ("" before any).
QString readout_value(const QWidget* r);

}  // namespace forms
