#pragma once
// The read-outs of the measuring forms (the results read-out, the measuring
// counter), made in one place: seven-segment displays that also take their
// properties by name as dynamic properties ("Value", "NumDigits",
// "SegmentHeight", "SegmentLitColor" as a QColor or an OLE colour...), as the
// measuring code sets them.
//
//   forms::Readout* r = forms::make_readout(this);
//   r->setProperty("NumDigits", 4);
//   r->setProperty("Value", QStringLiteral("-0.05"));

#include <QString>

#include "widgets/morph_display.h"

namespace forms {

using Readout = widgets::MorphDisplay;
Readout* make_readout(QWidget* parent);

// The text a read-out shows ("" before any).
QString readout_value(const QWidget* r);

}  // namespace forms
