#pragma once
// A concur call with every array sized exactly as its arguments claim, so
// AddressSanitizer sees any write past an end; tests tweak the fields.

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "fitpack/fitpack.h"

namespace fitpack_test {

struct ConcurCall {
  int iopt = 0, idim = 3, m = 0, mx = 0, ib = 0, nb = 1, ie = 0, ne = 1, k = 3, nest = 0, n = 0, nc = 0, np = 0,
      lwrk = 0, ier = -99;
  double s = 0.0, fp = -1.0;
  std::vector<double> u, x, xx, w, db, de, t, c, cp, wrk;
  std::vector<int> iwrk;

  // Sizes every array for the given data; nest 0 means room for interpolation.
  ConcurCall(int dim, std::vector<double> params, std::vector<double> points, int degree, double smoothing,
             int nest_ = 0)
      : idim(dim), m(static_cast<int>(params.size())), k(degree), s(smoothing), u(std::move(params)),
        x(std::move(points)) {
    mx = idim * m;
    xx.assign(mx, 0.0);
    w.assign(m, 1.0);
    db.assign(1, 0.0);
    de.assign(1, 0.0);
    set_nest(nest_ > 0 ? nest_ : fitpack::concur_nest_max(m, k, 3, 3));
  }

  void set_nest(int value) {
    nest = value;
    nc = nest * idim;
    np = 2 * (k + 1) * idim;
    lwrk = fitpack::concur_lwrk(idim, m, k, nest);
    t.assign(nest, 0.0);
    c.assign(nc, 0.0);
    cp.assign(np, 0.0);
    wrk.assign(lwrk, 0.0);
    iwrk.assign(nest, 0);
  }

  // Constraints from the first ib (ie) derivatives of a reference curve.
  void constrain(int at_start, std::vector<double> start, int at_end, std::vector<double> end) {
    ib = at_start;
    ie = at_end;
    db = start.empty() ? std::vector<double>(1, 0.0) : std::move(start);
    de = end.empty() ? std::vector<double>(1, 0.0) : std::move(end);
    nb = static_cast<int>(db.size());
    ne = static_cast<int>(de.size());
  }

  void run() {
    fitpack::concur(iopt, idim, m, u, mx, x, xx, w, ib, db, nb, ie, de, ne, k, s, nest, n, t, nc, c, np, cp, fp,
                    wrk, lwrk, iwrk, ier);
  }

  std::vector<double> at(const std::vector<double>& params) const {
    std::vector<double> out(params.size() * idim);
    int e = -1;
    fitpack::curev(idim, t, n, c, nc, k, params, static_cast<int>(params.size()), out, static_cast<int>(out.size()), e);
    return e == 0 ? out : std::vector<double>{};
  }

  // The polynomial curve returned in cp, at the parameters.
  std::vector<double> polynomial_at(const std::vector<double>& params) const {
    std::vector<double> knots(2 * (k + 1));
    std::fill(knots.begin(), knots.begin() + k + 1, u.front());
    std::fill(knots.begin() + k + 1, knots.end(), u.back());
    std::vector<double> out(params.size() * idim);
    int e = -1;
    fitpack::curev(idim, knots, 2 * (k + 1), cp, np, k, params, static_cast<int>(params.size()), out,
                   static_cast<int>(out.size()), e);
    return e == 0 ? out : std::vector<double>{};
  }

  // Derivative of the given order at the first (or last) parameter, from the
  // differentiated B-spline coefficients.
  std::vector<double> end_derivative(int order, bool at_start) const {
    std::vector<double> out(idim);
    for (int j = 0; j < idim; ++j) {
      std::vector<double> coef(c.begin() + j * n, c.begin() + j * n + (n - k - 1));
      std::vector<double> knots(t.begin(), t.begin() + n);
      int degree = k;
      for (int r = 0; r < order; ++r) {
        std::vector<double> next(coef.size() - 1);
        for (size_t i = 0; i + 1 < coef.size(); ++i)
          next[i] = degree * (coef[i + 1] - coef[i]) / (knots[i + degree + 1] - knots[i + 1]);
        coef.swap(next);
        knots = std::vector<double>(knots.begin() + 1, knots.end() - 1);
        --degree;
      }
      out[j] = at_start ? coef.front() : coef.back();
    }
    return out;
  }

  // Weighted sum of squared distances of the data from the fitted curve.
  double residual() const {
    const std::vector<double> fit = at(u);
    double sum = 0.0;
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < idim; ++j) {
        const double r = w[i] * (x[i * idim + j] - fit[i * idim + j]);
        sum += r * r;
      }
    return sum;
  }
};

// Chord-length parameters from 0, as the program's callers build them.
inline std::vector<double> chord_parameters(const std::vector<double>& x, int idim) {
  const size_t m = x.size() / idim;
  std::vector<double> u(m, 0.0);
  for (size_t i = 1; i < m; ++i) {
    double d = 0.0;
    for (int j = 0; j < idim; ++j) d += std::pow(x[i * idim + j] - x[(i - 1) * idim + j], 2);
    u[i] = u[i - 1] + std::sqrt(d);
  }
  return u;
}

// m points of a 3-D curve with Gaussian noise of the given deviation.
inline std::vector<double> noisy_curve(int m, double sigma, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> noise(0.0, sigma);
  std::vector<double> x;
  for (int i = 0; i < m; ++i) {
    const double a = 3.0 * i / (m - 1);
    x.push_back(40.0 * std::cos(a) + noise(gen));
    x.push_back(25.0 * std::sin(1.3 * a) + noise(gen));
    x.push_back(4.0 * a + noise(gen));
  }
  return x;
}

inline double scale_of(const std::vector<double>& x) {
  double s = 0.0;
  for (double v : x) s = std::max(s, std::abs(v));
  return std::max(s, 1.0);
}

}  // namespace fitpack_test
