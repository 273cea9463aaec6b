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
// the line end), the parameter data of one entity 126: three knots a card,
// then the weights and control points three a card (the first card after
// the knots also takes the knots left over), no card's data past column
// kIgesDataColumns, which is all the reader takes. Curve creation ends it
// with the last knot and "0.,0.,1.;", the corrected fit with the card in
// hand (blank when empty) and "0.,1.;".
inline constexpr size_t kIgesDataColumns = 64;
enum class IgesTail { Creation, Corrected };
std::vector<std::string> iges_hand_over_lines(const fitpack::SplineCurve& curve, IgesTail tail = IgesTail::Creation);
// Writes them to iges.dat, each card ended by CR LF.
void write_iges_hand_over(const fitpack::SplineCurve& curve, IgesTail tail);

// How far the points P[1..] lie from the curve just stored (store_curve_count),
// measured by pto_sobre_curv as curve number `curve` with the search
// tolerance given: distances[i] for point i, the greatest (only a strictly
// greater one replaces it; point 0 when none exceeds 0) and the mean.
struct PointDistances {
  std::vector<double> distances;
  double greatest = 0.0;
  int greatest_point = 0;
  double mean = 0.0;
};
PointDistances measure_points(const std::vector<Vec3>& points, int curve, double tolerance);

}  // namespace geometry
