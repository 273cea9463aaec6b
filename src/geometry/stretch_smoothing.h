#pragma once
// The smoothing of the stretch of a stored curve between two picked limits:
// the two segments that hold the limits are sampled, a straight line tangent
// to the first and touching the second (or a rounding arc of a given radius
// tangent to both) is searched, stored as a tentative curve in the row after
// the last curve, measured against the stretch, and either accepted as a new
// curve (head piece, replacement, tail piece) or discarded, which puts the
// store, the curve tables and curvas.par back exactly as they were.

#include <array>
#include <string>
#include <vector>

#include "frame/working_files.h"
#include "geometry/arrays.h"
#include "geometry/evaluation.h"
#include "geometry/smoothing.h"

namespace geometry {

inline constexpr frame::TempFile kZoneSamplesPath = kStretchSamplesPath;
inline constexpr frame::TempFile kSecondBlockPath{"coeficie_sec.dat"};
// The correction's own samples, kept over a smoothing's measuring.
inline constexpr frame::TempFile kKeptSamplesPath{"curvtemp.1mm"};
// The copies of the samples of the two end zones of a stretch (i 1 and 2).
inline rt::Bytes zone_copy_path(int i) { return frame::temp_path("numero" + std::to_string(i) + ".dat"); }

// One polynomial segment of a stored curve: n coefficients per axis (x(s) =
// sum c[i] s^(i-1), s in 0..1) and its range u0..u1 of the curve parameter.
struct StoredSegment {
  int n = 0;
  double u0 = 0.0, u1 = 1.0;
  std::vector<Vec3> c;  // 1..n
  Vec3 point(double s) const;
  Vec3 derivative(double s) const;
  // The coefficients in the layout of the pole conversions (i, 1, axis).
  PoleArray coefficient_array() const;
};
// Segment s (from 1) of curve c, and the curve's segment count. False when
// the curve or the segment does not exist or is not readable.
int stored_segment_count(int c);
bool read_stored_segment(int c, int s, StoredSegment& out);

// The samples of one zone segment, from 1: point, unit tangent and the
// segment's own parameter (0..1).
struct ZoneSamples {
  std::vector<Vec3> point{Vec3{}}, tangent{Vec3{}};
  std::vector<double> parameter{0.0};
  int count() const { return int(point.size()) - 1; }
};

// What one bracket of the touching-point search gives: the parameter u of
// the start segment, the parameter of the touching point on the end
// segment, r[1..3] the start point, r[4..6] the touching point, r[7..9] the
// unit start tangent, r[10..12] the curve's direction at the touching point,
// r[13..15] the circle's centre (kind 2), the deviation left and the status
// (0 found, -1 degenerate or empty bracket, -2 stalled with the best
// result).
struct Touch {
  double u = 0.0, end_parameter = 0.0;
  std::array<double, 16> r{};
  double deviation = 0.0;
  int status = -1;
};

struct TouchSearch {
  const StoredSegment* start = nullptr;
  const StoredSegment* end = nullptr;
  int kind = 1;        // 1 line, 2 arc
  double radius = 5.0;
  int arc_side = 1;    // 1: centre on the side of the in-plane normal
};

// The tangent line (or circle) of the start segment at some u between
// `from` and `to` that just touches the end-zone samples. side_state: the
// class of the end zone at `from` (3 runs the search from `to`), left at the
// class of the last accepted step; end_side: the class at `to`. Every walk
// is bounded. Texts 1941, 1942, 1943.
Touch busca_en_dos_zonas(const TouchSearch& search, double from, double to, int& side_state, int end_side,
                         const ZoneSamples& zone2);

enum class SmoothingOutcome { Converged, NotConverged, None, Ended };

// The inputs and results of one smoothing run.
struct SmoothingRun {
  int curve = 0;                       // operation curve (signed)
  int segment_start = 0, segment_end = 0;  // ordered by the run
  int kind = 1;
  double radius = 5.0;                 // replaced by 5 when below 0.01 (kind 2)
  // Results.
  double zone_parameter_start = -1.0, zone_parameter_end = -1.0;
  double t1 = 0.0, t2 = 0.0;
  // The line candidate and its end tangents (kind 1): start/end points.
  bool line_shown = false;
  std::array<Vec3, 3> line_from{}, line_to{};
  double largest = 0.0, mean = 0.0;
  bool measured = false;
};

// The replacement search on the loaded samples of both zones; writes the
// recorded candidate (coeficie_pri.dat for a line, coeficie_cua.dat for an
// arc) and keeps t1/t2 of that candidate. Texts 1931, 1933, 1934.
SmoothingOutcome search_replacement(SmoothingRun& run, const StoredSegment& s1, const StoredSegment& s2,
                                    const ZoneSamples& zone1, const ZoneSamples& zone2);

// The whole run: samples both zones (nothing cached), searches, stores the
// replacement tentatively (kDrawPendingCurve = 1, curve_count unchanged) and
// shows its deviations. Texts 1929, 1930 and the search's.
SmoothingOutcome suaviza_como_recta(SmoothingRun& run);

// True while a tentative replacement is held.
bool tentative_held();
// Puts the store, the curve tables and curvas.par back as they were before
// the tentative replacement; kDrawPendingCurve becomes 0.
void discard_tentative();

// Builds the new curve: the segments before s1, the head piece up to zs,
// the replacement (kind 1 a straight segment, kind 2 the blocks of
// coeficie_cua.dat), the tail piece from ze and the segments after s2;
// discards the tentative replacement, stores and registers the new curve
// and hides the source when hide_source is 1. False, with nothing stored,
// when s1/s2 are not segments of the curve with s1 < s2 or zs/ze lie
// outside them.
bool suaviza_como_recta_aceptar(int curve, int s1, int s2, double zs, double ze, int kind, int hide_source);

}  // namespace geometry
