#pragma once
// The smoothing spline of data whose end constraints have been taken out:
// the first ib and last ie coefficients are held at zero, the others fitted.
// Indices are 0-based; coefficients hold dim values one after another.

#include <cstddef>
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

// The large arrays of a fit come from a pool each thread keeps: a fit of
// 20,000 points goes through some 3 MB of them, and fresh pages for them cost
// more than the fit itself. take_scratch gives n zeros, or with zeros false
// n values of no meaning for an array its user writes whole before reading;
// give_scratch puts an array back for the next fit to reuse.
std::vector<double> take_scratch(size_t n, bool zeros = true);
void give_scratch(std::vector<double>&& v);

// Whether the reduced least-squares problem on the knots t has a solution
// (a distinct data point inside the support of every free B-spline).
bool schoenberg_whitney(const FitData& data, const std::vector<double>& t);

// Least squares on the given knots (ier 0).
SmoothingResult least_squares(const FitData& data, std::vector<double> t);

// Smoothing with automatic knots. With resume, the knots t and the state of
// the previous call are the starting point; the state is updated for the next.
SmoothingResult smooth(const FitData& data, double s, int nest, bool resume, std::vector<double> t,
                       SmoothingState& state);

}  // namespace fitpack::detail
