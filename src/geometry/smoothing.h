#pragma once
// The numerics of curve smoothing: the single-segment curve between two
// points with optional end tangents, the curve by poles, the projection of
// a point onto a plane, the rounding arc as cubic pieces, and the cut-out of
// a stretch of a stored curve with the split of a segment at a parameter.

#include <array>
#include <vector>

#include "frame/working_files.h"
#include "geometry/arrays.h"
#include "geometry/evaluation.h"
#include "runtime/text.h"

namespace geometry {

inline constexpr frame::TempFile kSmoothingBlockPath{"coeficie_cua.dat"};
inline constexpr int kMaxPoles = 30;

struct SmoothingState {
  // 1 while the curve between two points is built for a smoothing: it is
  // handed over in coeficie_cua.dat and not stored.
  int smoothing_line_mode = 0;
  double smoothing_radius = 5.0;
  // The apex factor of the rounding arc: carried from piece to piece and
  // from arc to arc within one smoothing run.
  double arc_factor = 0.0;
};
SmoothingState& smoothing();

// Writes a working text file anew on a free file channel.
void write_file(const rt::Bytes& path, const rt::Bytes& text);
// Stores coeficie_pri.dat as a new curve granted explicitly (entry 20 as
// before afterwards) and registers it when it was stored.
bool store_granted();
// The fields of a line between the separators `at`.
std::vector<rt::Bytes> split(const rt::Bytes& line, char at);

// One segment from picked point P1 to P2: a line, a quadratic with one end
// tangent or a cubic with both, its inner poles 0.4 x chord x scale from
// their ends. Stored and registered as a new curve, or, in smoothing line
// mode, copied to coeficie_cua.dat with nothing stored. The tangent scales
// are left at their effective values. Errors under "linea_con_dos_ptos ".
void linea_con_dos_ptos(const Vec3& P1, const Vec3& P2, int start_on, const Vec3& start_tangent, int end_on,
                        const Vec3& end_tangent);

// The picked points 1..picked_point_count as the poles of one Bezier
// segment, stored and registered as the newest curve. Fewer than 2 or more
// than kMaxPoles poles are refused with text 1976 and nothing written.
// True when a curve was stored. Errors under "curva_por_polos ".
bool curva_por_polos();

// (x, y, z) moved along the plane's normal: plane[1..4] = a, b, c, d of
// a x + b y + c z = d. The normal is not normalised. Errors under "proplan".
void proplan(double& x, double& y, double& z, const std::array<double, 5>& plane);

// The arc of radius R about C from the ray through P1 to the ray through
// P2, as cubic pieces of at most 90 degrees, each through its ends and its
// middle point, written to coeficie_cua.dat; current_radius becomes R. An
// end angle below the start angle shows text 1935 and is built all the same.
void arco_redondeo(const Vec3& P1, const Vec3& P2, const Vec3& C, double R);

// The n coefficients (k, 1, axis) of one segment split at its local
// parameter t: the piece after t (t..1) or before it (0..t), in the curve's
// own direction, as n coefficients again.
void split_segment(int n, const PoleArray& coefficients, double t, bool after, PoleArray& piece);

// Writes the stretch zs..ze (curve parameters, zs < ze) of stored curve
// |curve| to coeficie_pri.dat as a curve text block: partial segments split,
// whole segments copied unchanged. False, with nothing written, when the
// curve is not stored, zs or ze lies outside 0..1, zs >= ze, or no block
// falls in the stretch.
bool write_stretch(int curve, double zs, double ze);

inline constexpr frame::TempFile kReplacementCopyPath{"coeficie_tri.dat"};
inline constexpr frame::TempFile kStretchSamplesPath{"curv2.1mm"};

// How far the stretch zs..ze of curve |curve| runs from the replacement
// handed over in coeficie_pri.dat: the replacement is kept in
// coeficie_tri.dat, the stretch cut out and sampled (not cached, and with
// the curve counts as before), every sample projected onto the replacement,
// and the largest and mean distance shown on the read-out line. False, with
// nothing shown, when the stretch is refused or gives no sample.
bool distancias_al_suavizar(int curve, double zs, double ze, double& largest, double& mean);

}  // namespace geometry
