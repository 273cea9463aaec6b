#pragma once
// Evaluation of polynomial segments held as power-basis coefficients, the
// cubic Bezier piece of a circular arc and the portion of a Bezier segment.
// Vectors are arrays with the indexes 1..3 (x, y, z); index 0 is unused.

#include <array>
#include <string>

#include "geometry/arrays.h"

namespace geometry {

using Vec3 = std::array<double, 4>;

// The distance between two points.
double point_distance(const Vec3& a, const Vec3& b);

// Block `block` at (u, v): the point, real_settings(50..52) = dP/du and the
// unit normal in the XY plane (-dy, dx, 0)/L (L = real_settings(43) when the
// XY tangent vanishes). nu, nv <= 30. Honours suppress_next_error. Errors
// under "PTosceb ".
void PTosceb(double u, double v, int nu, int nv, Vec3& point, const CoefficientArray& coefficients, int block,
             double& nx, double& ny, double& nz);

// The full evaluation of the curve numerics: point, unit XY normal in
// `direction`, radius of curvature |P'|^3 / |P' x P''| (at most 3e7),
// the second derivative along the normal and the speed |P'|; leaves the unit
// tangent in evaluated_tangent and P' in real_settings(50..52).
// PTosce reads coefficients (i 0..100, j, axis) of one segment; PTosce_icoef
// block `block` of a block array. Errors under "PTosce " / "PTosce_icoef ".
void PTosce(double& radius, double u, double v, int nu, int nv, Vec3& point, const Array<double, 3>& coefficients,
            Vec3& direction, double& normal_component, double& speed);
void PTosce_icoef(double& radius, double u, double v, int nu, int nv, Vec3& point,
                  const CoefficientArray& coefficients, int block, Vec3& direction, double& normal_component,
                  double& speed);

// Completes rows 2 and 3 of the cubic Bezier poles (pole 1..4, axis 1..3) of
// an arc piece from its corner point and factor, samples it at 101
// parameters and, when it strays more than 0.05 from the circle, puts a
// report line for the piece into message_text. Errors under "pipi_c ".
void pipi_c(const std::string& label, double factor, Array<double, 2>& poles, double cx, double cy, double cz,
            double vx, double vy, double vz, double radius, double start_angle, double end_angle);

// The portion [a, b] (0 <= a <= b <= 1, b > 0) of the Bezier segment whose
// point_count poles stand in point_table, into portion_poles (1..n, 1..3).
// At most 30 poles. Errors under "porcion_cur ".
void porcion_cur(double a, double b);

}  // namespace geometry
