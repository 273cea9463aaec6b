#pragma once
// Every number the program writes goes through a fixed mask, always with "."
// as the decimal separator whatever the locale.

#include "runtime/text.h"

namespace frame {

using rt::Bytes;

Bytes formato(double value, const Bytes& mask);
// A value stored in single precision, written as the decimal it holds
// (0.1, not the 0.100000001490116 of its double).
Bytes formato_single(float value, const Bytes& mask);
// A text holding a number is read as that number first.
Bytes formato(const Bytes& value, const Bytes& mask);
// The mask of the seven-segment read-outs, from morph_decimals (0 to 5);
// any other count gives the empty text.
Bytes formatomorph(double value);

}  // namespace frame
