#pragma once
// Smoothing parametric spline curves with end constraints (concur) and their
// evaluation (curev), with the argument lists, array layouts and error codes
// of the classic FITPACK routines. Arrays are spans so that every length an
// argument claims can be checked against the memory really passed; indices
// in the comments below are 1-based as in the classic documentation.

#include <span>
#include <vector>

namespace fitpack {

// Fits a smoothing spline curve s(u) of odd degree k (1, 3 or 5) in idim
// dimensions to the m points x(idim*(i-1)+j) at strictly increasing u(i) with
// weights w(i) > 0, such that the derivatives 0..ib-1 at u(1) equal
// db(idim*l+j) and the derivatives 0..ie-1 at u(m) equal de(idim*l+j), and the
// weighted sum of squared distances fp is s (within 0.001 s).
//   iopt  -1: least squares on the interior knots the caller put in t(k+2..n-k-1)
//          0: knots chosen from scratch
//          1: continue from the knots, wrk and iwrk of the previous call
// On exit: n knots in t; the coefficients of coordinate j in c(n*(j-1)+i),
// i = 1..n-k-1; cp(2*(k+1)*(j-1)+i), i = 1..k+1, the polynomial curve that
// meets the constraints; xx the data minus that polynomial; fp; ier:
//   0 fp within tolerance of s, -1 interpolating curve, -2 least-squares
//   polynomial (fp is then the upper bound for s), 1 nest too small (the
//   least-squares spline on nest knots is returned), 2 and 3 the smoothing
//   iteration failed or did not converge (an approximation is returned),
//   10 invalid input (nothing but ier is written).
void concur(int iopt, int idim, int m, std::span<const double> u, int mx, std::span<const double> x,
            std::span<double> xx, std::span<const double> w, int ib, std::span<const double> db, int nb,
            int ie, std::span<const double> de, int ne, int k, double s, int nest, int& n,
            std::span<double> t, int nc, std::span<double> c, int np, std::span<double> cp, double& fp,
            std::span<double> wrk, int lwrk, std::span<int> iwrk, int& ier);

// Evaluates the spline curve (t, n, c, k) of concur's layout at the m
// non-decreasing parameters u into x(idim*(i-1)+j). Parameters outside
// [t(k+1), t(n-k)] are evaluated at the nearest end. ier = 0, or 10 on
// invalid input (x untouched).
void curev(int idim, std::span<const double> t, int n, std::span<const double> c, int nc, int k,
           std::span<const double> u, int m, std::span<double> x, int mx, int& ier);

// Minimum sizes of the arrays concur needs.
int concur_lwrk(int idim, int m, int k, int nest);
// Knots needed for interpolation (s = 0): always enough for nest.
int concur_nest_max(int m, int k, int ib, int ie);

// The same fit for the rest of the program, on owned arrays.
struct SplineCurve {
  int k = 0;
  int idim = 0;
  std::vector<double> t;  // n knots
  std::vector<double> c;  // coordinate j at c[j*n + i], i < n-k-1
  int n() const { return static_cast<int>(t.size()); }
  // Points at the parameters u, idim values each; empty when the input is invalid.
  std::vector<double> evaluate(std::span<const double> u) const;
  // The derivative curve, of degree k-1 on the inner n-2 knots (k >= 1).
  SplineCurve derivative() const;
};

// The distance from each of the points (idim values each) to the curve: the
// foot is sought by Newton's method on (C(s) - p) . C'(s) = 0, started from
// the nearest of the point's own parameter start[i] and the parameters
// halfway to its neighbours', within the curve's range. For a fit through
// the points, whose feet lie near their own parameters. Empty when the input
// is invalid or the curve has degree below 2.
std::vector<double> point_distances(const SplineCurve& curve, std::span<const double> points,
                                    std::span<const double> start);

struct CurveFitRequest {
  int idim = 3;
  std::span<const double> u;  // m parameters
  std::span<const double> x;  // idim*m coordinates, point after point
  std::span<const double> w;  // m weights; empty means all 1
  int ib = 0;
  std::span<const double> db;  // idim*ib
  int ie = 0;
  std::span<const double> de;  // idim*ie
  int k = 3;
  double s = 0.0;
  int nest = 0;  // 0: room for interpolation
};

struct CurveFitResult {
  int ier = 10;
  double fp = 0.0;
  SplineCurve curve;       // empty when ier = 10
  std::vector<double> xx;  // the data minus the constraint polynomial
};

CurveFitResult fit_constrained_curve(const CurveFitRequest& request);

}  // namespace fitpack
