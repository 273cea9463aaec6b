#pragma once
// A curve as the segments of its store element, in the power basis: for
// each segment the coefficients k = 0.. of x, y and z (x(s) = sum x_k s^k,
// s in [0, 1]). The output passes, the copy into another coordinate system,
// the explosion and the curve through poles read and store curves this way.

#include <array>
#include <vector>

#include "runtime/text.h"

namespace geometry {

using SegmentCoefficients = std::vector<std::array<double, 3>>;
using CurveSegments = std::vector<SegmentCoefficients>;

// A curve text block, the form in which every new curve reaches the store
// step: per segment a line "CURVA VDA" and its n coefficient lines
// "n,x,y,z"; then the closing group kTextBlockEnd.
inline constexpr const char* kTextBlockEnd = "CURVA VDA\r\n -1    3.45   3.45   3.45  \r\nfin de curva\r\n";
rt::Bytes text_block_segment(const SegmentCoefficients& segment);
// The whole block of a curve, closing group included.
rt::Bytes curve_text_block(const CurveSegments& curve);

// The segments of the store element at base record `base`, the members of a
// composite element one after the other; with `ranges`, also each segment's
// u range.
CurveSegments read_segments(int base, std::vector<std::array<double, 2>>* ranges = nullptr);
// Writes the curve as a curve text block to coeficie_pri.dat, stores and
// registers it; kCurrentCurve and kRegisteredCurveCount keep their values. False when the
// store step refused it.
bool store_segments(const CurveSegments& curve);

}  // namespace geometry
