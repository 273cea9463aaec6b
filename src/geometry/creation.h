#pragma once
// Curves through the chain of picked points (model().picked_points 1..
// picked_point_count): two points a straight line, three an arc, four or
// more a smoothing spline fitted with the fitting library, handed over as
// one IGES entity 126 in iges.dat, turned from there into a curve text block
// by the IGES entity converter (frame::convert_iges_entity), stored,
// registered and measured against the points.

#include <string>
#include <vector>

#include "fitpack/fitpack.h"
#include "frame/working_files.h"
#include "geometry/evaluation.h"

namespace geometry {

inline constexpr frame::TempFile kIgesHandOverPath{"iges.dat"};
inline constexpr int kIgesHandOverFile = 154;
inline constexpr frame::TempFile kIgesPolesPath{"polos.dat"};

// Creates the curve. `result` (preset to 1 by the caller) becomes -1 when
// nothing was created: too few or unusable points (text 1902), points
// without a circle (1915), an arc withdrawn (5028 to 5030), or input the fit
// refuses (1904, 1905); it is left alone when a curve was created.
// Consecutive repeated points are dropped first (text 1909). Errors under
// "crear_curvas ".
void crear_curvas(int& result);

// The lines of iges.dat for a fitted spline: 80 characters each (without
// the line end), the parameter data of one entity 126.
std::vector<std::string> iges_hand_over_lines(const fitpack::SplineCurve& curve);

}  // namespace geometry
