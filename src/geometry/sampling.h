#pragma once
// Adaptive sampling of curves into point files: a curve text block into a
// point file with the point-line cache fiche1mm.dat (recoef, declared in
// geometry/fitting.h), and a parameter range of a stored curve into the
// dense and thinned files that curve correction reads (recoef_puntos).
//
// A point line is nine comma-separated values: x, y, z, a whole number, a
// direction, the absolute radius of curvature and a last value that depends
// on the writer.

#include <functional>
#include <string>
#include <vector>

#include "frame/working_files.h"
#include "geometry/evaluation.h"
#include "runtime/text.h"

namespace geometry {

inline constexpr frame::TempFile kDensePointsPath{"curv0.mm1"};
inline constexpr frame::TempFile kThinnedPointsPath{"curv0.1mm"};
inline constexpr int kCacheRecord = 202;

// Appends `count` records of the point-line cache (`block`, kCacheRecord
// bytes each) after the last one written, and returns the first one's
// number. A write that fails raises its error and the cache keeps its end.
int append_point_cache(const rt::Bytes& block, int count);

// One point line from its nine values.
rt::Bytes point_line(const Vec3& p, int whole, double d1, double d2, double d3, double radius, double last);

// The poles R(1..n) of the portion of the Bezier segment P(1..n) between
// the parameters a and b (R(1) = C(a), R(n) = C(b)), for any a and b.
void bezier_portion(int n, const std::vector<Vec3>& poles, double a, double b, std::vector<Vec3>& out);

// True when the last sampling of a curve text block (recoef) refused its
// curve as needing too many point lines: no line was written or filed, and
// one message named the curve.
bool sampling_refused();

// Samples the range of curve |int_settings[kCurrentCurve]| that the correction panel
// (or the association, or command -139) names into curv0.mm1 and, unless
// dense_points_only is 1, thins it into curv0.1mm. status is 0, or -1 when
// the range is refused (text 319; curv0.mm1 left empty). `stopped` is told
// the progress (done of total) as the sampling goes; when it answers true
// the sampling ends with status -2, curv0.mm1 empty and curv0.1mm
// untouched. Errors under "recoef_puntos ".
void recoef_puntos(int& status, const std::function<bool(double done, double total)>& stopped = {});

// Keeps the lines of `dense` needed to stay within `tol` of the polyline
// (first and last always kept); `points` are their x, y, z.
std::vector<size_t> thin_points(const std::vector<Vec3>& points, double tol);

}  // namespace geometry
