#pragma once
// Evaluation of polynomial segments held as power-basis coefficients, the
// cubic Bezier piece of a circular arc and the portion of a Bezier segment.

#include <array>
#include <string>
#include <vector>

#include "geometry/arrays.h"
#include "geometry/vec3.h"

namespace geometry {

// Block `block` at (u, v): the point, dP/du in the kLastDerivative entries
// of real_settings and the unit normal in the XY plane (-dy, dx, 0)/L
// (L = real_settings[kVanishingLength] when the XY tangent vanishes). nu, nv <= 30. Honours suppress_next_error. Errors
// under "PTosceb ".
void PTosceb(double u, double v, int nu, int nv, Vec3& point, const CoefficientArray& coefficients, int block,
             double& nx, double& ny, double& nz);

// The full evaluation of the curve numerics: point, unit XY normal in
// `direction`, radius of curvature |P'|^3 / |P' x P''| (at most 3e7),
// the second derivative along the normal and the speed |P'|; leaves the unit
// tangent in evaluated_tangent and P' in real_settings[kLastDerivative].
// PTosce reads coefficients (i 0..100, j, axis) of one segment; PTosce_icoef
// block `block` of a block array. While numerics().bspline_mode is 1 both
// evaluate the shared B-spline instead (u 0..1 over all of it, derivatives
// with respect to the knot parameter). Errors under "PTosce " /
// "PTosce_icoef ".
void PTosce(double& radius, double u, double v, int nu, int nv, Vec3& point, const Array<double, 3>& coefficients,
            Vec3& direction, double& normal_component, double& speed);
void PTosce_icoef(double& radius, double u, double v, int nu, int nv, Vec3& point,
                  const CoefficientArray& coefficients, int block, Vec3& direction, double& normal_component,
                  double& speed);

// The point and the unit XY normal PTosce_icoef gives at u (v 0) for one
// curve segment whose nu coefficients per axis lie at `c` in store order (x,
// then y, then z), to the last bit, but without the radius, the tangent and
// the derivative it leaves behind: for a caller that evaluates many ends and
// asks PTosce_icoef again for the last. False, with nothing to use, wherever
// PTosce_icoef itself must answer: the shared B-spline is in use, nu is
// outside 1..30, the point is not finite or the XY tangent vanishes.
bool segment_point_and_normal(double u, int nu, const double* c, Vec3& point, Vec3& normal);
// The same at two parameters of one segment, both answered or neither.
bool segment_ends_and_normals(double ua, double ub, int nu, const double* c, Vec3& pa, Vec3& na, Vec3& pb,
                              Vec3& nb);

// dP/du of the last evaluation, as the evaluations above leave it in
// real_settings.
Vec3 last_derivative();
// Leaves d1 there as an evaluation would: for a caller that summed the
// evaluation's very point and derivative itself.
void set_last_derivative(const Vec3& d1);

// Cox-de Boor values of the shared B-spline (numerics().bspline_knots) at
// the knot parameter t: N0 the basis values, N1 = N + N', N2 = N + 2N' + N''
// at positions 1..K+c+1 (position i belongs to pole i - 1). The arrays need
// K + c + 2 entries. At the last knot the last span is taken. Errors under
// the name of text 357.
void bspline_basis(int K, int c, double t, std::vector<double>& N0, std::vector<double>& N1,
                   std::vector<double>& N2);

// Completes rows 2 and 3 of the cubic Bezier poles (pole 1..4, axis 1..3) of
// an arc piece from its corner point and factor, samples it at 101
// parameters and, when it strays more than 0.05 from the circle, puts a
// report line for the piece into message_text. Errors under "pipi_c ".
void pipi_c(const std::string& label, double factor, Array<double, 2>& poles, double cx, double cy, double cz,
            double vx, double vy, double vz, double radius, double start_angle, double end_angle);

// The same check for the VDA-FS reader's circle pieces, under "piPI ".
void piPI(const std::string& label, double factor, Array<double, 2>& poles, double cx, double cy, double cz,
          double vx, double vy, double vz, double radius, double start_angle, double end_angle);

// The portion [a, b] of the Bezier segment whose point_count poles stand in
// point_table, into portion_poles (1..n, 1..3): R(1) = C(a), R(n) = C(b),
// any finite a and b (b = 0 and a > b included). At most 30 poles. With
// draw = 1 the portion's control polygon (circles at the poles) and the
// portion itself are drawn on the drawing surface. Errors under
// "porcion_cur ".
void porcion_cur(double a, double b, int draw = 0);

// A polyline of world points on the drawing surface in a palette colour,
// with a circle of `mark` surface units around each point when mark > 0.
void draw_world_polyline(const std::vector<Vec3>& points, int colour, double mark);

}  // namespace geometry
