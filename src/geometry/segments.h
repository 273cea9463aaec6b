#pragma once
// A curve as the segments of its store element, in the power basis: for
// each segment the coefficients k = 0.. of x, y and z (x(s) = sum x_k s^k,
// s in [0, 1]). The output passes, the copy into another coordinate system,
// the explosion and the curve through poles read and store curves this way.

#include <array>
#include <vector>

namespace geometry {

using SegmentCoefficients = std::vector<std::array<double, 3>>;
using CurveSegments = std::vector<SegmentCoefficients>;

// The segments of the store element at base record `base`, the members of a
// composite element one after the other; with `ranges`, also each segment's
// u range.
CurveSegments read_segments(int base, std::vector<std::array<double, 2>>* ranges = nullptr);
// Writes the curve as a curve text block to coeficie_pri.dat, stores and
// registers it; int_settings 19 and 20 keep their values. False when the
// store step refused it.
bool store_segments(const CurveSegments& curve);

}  // namespace geometry
