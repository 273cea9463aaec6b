#pragma once
// Arcs through three picked points: the circle through three points written
// as a VDA-FS CIRCLE statement (cir3pts), and that statement turned into
// cubic segments of at most 90 degrees and stored as a curve, or replaced by
// two tangent-continuous cubics when an end tangent is imposed
// (circle_con_tres_ptos).

#include <array>

#include "frame/working_files.h"
#include "geometry/evaluation.h"
#include "geometry/segments.h"
#include "runtime/text.h"
#include "geometry/transforms.h"

namespace geometry {

inline constexpr int kPointListingFile = 235;
inline constexpr int kArcFile = 334;
inline constexpr frame::TempFile kPointListingPath{"curv1.pts"};
inline constexpr frame::TempFile kArcPath{"curv1.vda"};
inline constexpr frame::TempFile kReplacementPath{"coeficie.dat"};

// The lines of one segment of a curve text block from its n power-basis
// coefficients (j, 1, axis).
rt::Bytes text_block_segment(int n, const PoleArray& coefficients);

// Circle record: 1..3 the centre, 4 the radius, 5..7 the unit normal of the
// plane of the points, 8 its constant (n . x = d).
using CircleRecord = std::array<double, 9>;
// Three planes (a, b, c, d) of a x + b y + c z = d: planes[coefficient][plane].
using PlaneTable = std::array<std::array<double, 4>, 5>;

// The common point of three planes by Cramer's rule into point(1..3). A
// system without a single solution (|det| < 1e-30) shows text 1915 and
// returns false. Errors under "apt075 ".
bool apt075(CircleRecord& point, const PlaneTable& planes);

// The circle through P1, P2, P3 into `circle`; while circle_output_mode is 1
// the point listing (file 235) gets three lines and the arc file (file 334)
// the arc from P1 through P2 to P3 named " ARC" and the arc counter. Points
// that coincide or lie on one line have no circle: text 1915, nothing
// written, false. Errors under "cir3pts ".
bool cir3pts(const Vec3& P1, const Vec3& P2, const Vec3& P3, CircleRecord& circle);

// The imposed derivative's divisor from a tangent length factor: 1 / factor
// raised to 1e-6, the factor set to its reciprocal (so above 1e6, or
// negative, it becomes 1e6). A factor of 0 counts as no factor (1).
double tangent_divisor(double& scale);

// What circle_con_tres_ptos left: the arc stored, a two-segment replacement
// stored (also in coeficie.dat), or nothing (a picked point strayed from the
// arc: texts 5028 to 5030, the arc withdrawn).
enum class ArcResult { Arc, Replacement, Withdrawn };

// Reads the CIRCLE statement from file 334 (left open), stores the arc as
// cubic segments (coeficie_pri.dat, the store step, nuevacurva) and, when a
// tangent is imposed, checks the picked points against it and replaces it.
// The tangent arrays may receive the arc's derivatives at free ends. Errors
// under "circle_con_tres_ptos ".
ArcResult circle_con_tres_ptos(int start_on, Vec3& start_tangent, int end_on, Vec3& end_tangent);

// Takes the curve stored last out of the curve model again: the curve counts
// go down by one and its cache entry and table marks are cleared, so the next
// stored curve, which takes its number, shares nothing with it.
void withdraw_last_curve();

// Stores coeficie_pri.dat as a new curve and registers it, keeping
// kCurrentCurve and kRegisteredCurveCount as they were. True when a curve was stored.
bool store_and_register();

}  // namespace geometry
