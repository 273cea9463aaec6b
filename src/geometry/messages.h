#pragma once
// What the curve routines write as text: a number at the full precision of
// an 8-byte real for the text files they hand over.

#include "runtime/text.h"

namespace geometry {

rt::Bytes number_text(double value);
// A number as the listings and the platform's plain number text show it: a
// blank before a value that is not negative, no zero before the decimal
// point below 1 (0.02 gives " .02").
rt::Bytes listing_number(double value);

}  // namespace geometry
