#pragma once
// The corrected-curve fit: the smoothing spline through the completed point
// list with its end points and, on request, its end tangents held, as the
// fitting library computes it; the last fit and how far each point lies from
// it, for the panel, the polyline and the test tool.

#include <array>
#include <vector>

#include "fitpack/fitpack.h"
#include "geometry/creation.h"

namespace correction {

struct CorrectedFitInputs {
  int tangent_at_start = 0, tangent_at_end = 0;
  std::array<double, 3> start_tangent{}, end_tangent{};  // unit vectors, or 0 for none
  double start_factor = 1.0, end_factor = 1.0;            // the tensions as factors
  double smoothing = 0.0;                                 // s
};

struct CorrectedFit {
  int ier = 10;
  int k = 0;
  double s = 0.0, fp = 0.0;
  std::vector<double> u, db, de;  // what went to the fit
  fitpack::SplineCurve curve;     // no knots after ier 10
};

// A tension the fit can take as the factor of its end tangent: a number
// above 0 and at most 10^6.
bool tension_usable(double tension);

// Whether the fitted curve stays near its points: no point of it (its
// control polygon first, then the curve sampled) leaves the points' box by
// more than the box's diagonal. A curve flung kilometres away by its end
// tangents still passes through every point, so its distances alone do not
// tell.
bool fit_stays_near_points(const fitpack::SplineCurve& curve, const std::vector<std::array<double, 3>>& points);

// The fit through the points (at least 2): chord-length parameters, a
// quintic from 6 points on and a cubic below, nest 2m doubled while the
// library asks for more (four calls at most), started at what interpolation
// needs when s is 0. An end whose tangent has no length is left free.
CorrectedFit fit_corrected_curve(const std::vector<std::array<double, 3>>& points, const CorrectedFitInputs& in);

// How far each point lies from the fitted curve (point i of the list, from
// 1, at distances[i]), its foot sought from the point's own parameter; the
// greatest (only a strictly greater one replaces it; point 0 when none
// exceeds 0) and the mean.
geometry::PointDistances distances_to_fit(const CorrectedFit& fit, const std::vector<std::array<double, 3>>& points);

// The last fit that curvas_corregidas made and the distances it measured
// (point i at distances[i]).
CorrectedFit& last_fit();
geometry::PointDistances& last_distances();

}  // namespace correction
