#pragma once
// The smoothing spline of data whose end constraints have been taken out:
// the first ib and last ie coefficients are held at zero, the others fitted.
// Indices are 0-based; coefficients hold dim values one after another.

#include <vector>

namespace fitpack::detail {

struct FitData {
  int dim = 0;
  int m = 0;
  int k = 0;
  int ib = 0;
  int ie = 0;
  const double* u = nullptr;
  const double* z = nullptr;  // dim values per point
  const double* w = nullptr;
};

// Continuation state kept between calls (the caller's wrk and iwrk).
struct SmoothingState {
  double fp0 = -1.0;  // residual of the polynomial; negative when unknown
  double fpold = 0.0;
  int nplus = 0;
};

struct SmoothingResult {
  int ier = 0;
  double fp = 0.0;
  std::vector<double> t;     // n knots
  std::vector<double> coef;  // (n-k-1) * dim
};

// Whether the reduced least-squares problem on the knots t has a solution
// (a distinct data point inside the support of every free B-spline).
bool schoenberg_whitney(const FitData& data, const std::vector<double>& t);

// Least squares on the given knots (ier 0).
SmoothingResult least_squares(const FitData& data, const std::vector<double>& t);

// Smoothing with automatic knots. With resume, the knots t and the state of
// the previous call are the starting point; the state is updated for the next.
SmoothingResult smooth(const FitData& data, double s, int nest, bool resume, std::vector<double> t,
                       SmoothingState& state);

}  // namespace fitpack::detail
