#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>

#include "fitpack/bspline.h"
#include "fitpack/fitpack.h"
#include "fitpack/smoothing.h"

namespace fitpack {
namespace {

using detail::FitData;
using detail::SmoothingState;

constexpr int kInvalid = 10;
// Marks iwrk as holding the state of a previous call, for iopt = 1.
constexpr int kStateMark = 0x46505331;

bool all_finite(std::span<const double> v, std::int64_t count) {
  // A value is not finite when all its exponent bits are set; looked at as
  // integers and without an early exit, the loop runs several values at a time.
  constexpr std::uint64_t kExponent = 0x7ff0000000000000ull;
  std::uint64_t bad = 0;
  for (std::int64_t i = 0; i < count; ++i)
    bad |= (std::bit_cast<std::uint64_t>(v[static_cast<size_t>(i)]) & kExponent) == kExponent;
  return bad == 0;
}

bool long_enough(std::size_t size, std::int64_t claimed) {
  return claimed >= 0 && static_cast<std::uint64_t>(claimed) <= size;
}

std::int64_t required_lwrk(int idim, int m, int k, int nest) {
  return static_cast<std::int64_t>(k + 1) * m + static_cast<std::int64_t>(nest) * (6 + idim + 3 * k);
}

double binomial(int n, int r) {
  double b = 1.0;
  for (int i = 1; i <= r; ++i) b = b * (n - r + i) / i;
  return b;
}

// Bezier control points (k+1 points of idim values) of a polynomial curve of
// degree k on [ub, ue] whose derivatives 0..ib-1 at ub are db and 0..ie-1 at
// ue are de; the control points no constraint fixes are zero.
std::vector<double> constraint_polynomial(int k, int idim, double ub, double ue, int ib,
                                          std::span<const double> db, int ie,
                                          std::span<const double> de) {
  std::vector<double> b(static_cast<size_t>(k + 1) * idim, 0.0);
  const double h = ue - ub;
  // The l-th derivative at an end is k!/(k-l)!/h^l times the l-th difference
  // of the control points next to it.
  auto factor = [&](int l) {
    double f = std::pow(h, l);
    for (int i = k - l + 1; i <= k; ++i) f /= i;
    return f;
  };
  for (int l = 0; l < ib; ++l) {
    for (int j = 0; j < idim; ++j) {
      double v = db[static_cast<size_t>(l) * idim + j] * factor(l);
      for (int r = 0; r < l; ++r) v -= ((l - r) % 2 ? -1.0 : 1.0) * binomial(l, r) * b[static_cast<size_t>(r) * idim + j];
      b[static_cast<size_t>(l) * idim + j] = v;
    }
  }
  for (int l = 0; l < ie; ++l) {
    for (int j = 0; j < idim; ++j) {
      double v = de[static_cast<size_t>(l) * idim + j] * factor(l);
      for (int r = 1; r <= l; ++r)
        v -= ((l - r) % 2 ? -1.0 : 1.0) * binomial(l, r) * b[static_cast<size_t>(k - l + r) * idim + j];
      b[static_cast<size_t>(k - l) * idim + j] = (l % 2 ? -1.0 : 1.0) * v;
    }
  }
  return b;
}

// Value at x of the spline (t, coef) whose coefficients hold dim values each;
// returns the knot interval used, the hint for the next point in order.
int evaluate_point(const double* t, int n, int k, const double* coef, std::size_t stride, int dim, double x,
                   double* out, int hint = -1) {
  const double lo = t[k];
  const double hi = t[n - k - 1];
  const double arg = std::clamp(x, lo, hi);
  const int l = hint < 0 ? detail::find_interval(t, n, k, arg) : detail::find_interval(t, n, k, arg, hint);
  double b[detail::kMaxDegree + 1];
  detail::basis_values(t, k, l, arg, b);
  for (int j = 0; j < dim; ++j) {
    double v = 0.0;
    for (int i = 0; i <= k; ++i) v += b[i] * coef[static_cast<std::size_t>(j) * stride + (l - k + i)];
    out[j] = v;
  }
  return l;
}

// The B-spline coefficients on the knots t of the polynomial curve with
// Bezier control points b on [ub, ue], all in one pass: coefficient i is the
// polynomial's blossom at the knots t(i+1) .. t(i+k), which de Casteljau's
// scheme gives with one knot per level.
std::vector<double> polynomial_on_knots(const std::vector<double>& b, int k, int idim, double ub, double ue,
                                        const std::vector<double>& t) {
  const int nk = static_cast<int>(t.size());
  std::vector<double> out(static_cast<size_t>(nk) * idim, 0.0);
  std::vector<double> work(b.size());
  for (int i = 0; i < nk - k - 1; ++i) {
    std::copy(b.begin(), b.end(), work.begin());
    for (int r = 1; r <= k; ++r) {
      const double a = (t[static_cast<size_t>(i + r)] - ub) / (ue - ub);
      for (int j = 0; j <= k - r; ++j)
        for (int d = 0; d < idim; ++d) {
          double& w = work[static_cast<size_t>(j) * idim + d];
          w = (1.0 - a) * w + a * work[static_cast<size_t>(j + 1) * idim + d];
        }
    }
    std::copy_n(work.begin(), idim, out.begin() + static_cast<std::ptrdiff_t>(i) * idim);
  }
  return out;
}

bool valid_knots(std::span<const double> t, int n, int k) {
  if (!all_finite(t, n)) return false;
  for (int i = 1; i < n; ++i)
    if (t[i] < t[i - 1]) return false;
  return t[k] < t[n - k - 1];
}

// Interior knots given by the caller (iopt -1 and 1): strictly increasing
// inside (ub, ue); the end knots are set here.
bool take_interior_knots(std::span<const double> t, int n, int k, double ub, double ue, std::vector<double>& out) {
  out = detail::end_knots(k, ub, ue, n);
  double previous = ub;
  for (int i = k + 1; i < n - k - 1; ++i) {
    if (!std::isfinite(t[i]) || !(t[i] > previous) || !(t[i] < ue)) return false;
    out[i] = previous = t[i];
  }
  return true;
}

}  // namespace

int concur_lwrk(int idim, int m, int k, int nest) { return static_cast<int>(required_lwrk(idim, m, k, nest)); }

int concur_nest_max(int m, int k, int ib, int ie) { return m + k + 1 + std::max(0, ib - 1) + std::max(0, ie - 1); }

void concur(int iopt, int idim, int m, std::span<const double> u, int mx, std::span<const double> x,
            std::span<double> xx, std::span<const double> w, int ib, std::span<const double> db, int nb,
            int ie, std::span<const double> de, int ne, int k, double s, int nest, int& n,
            std::span<double> t, int nc, std::span<double> c, int np, std::span<double> cp, double& fp,
            std::span<double> wrk, int lwrk, std::span<int> iwrk, int& ier) {
  ier = kInvalid;
  // The arguments among themselves.
  if (iopt < -1 || iopt > 1) return;
  if (k != 1 && k != 3 && k != 5) return;
  if (idim < 1 || idim > 10) return;
  const int kk = (k + 1) / 2;
  if (ib < 0 || ib > kk || ie < 0 || ie > kk) return;
  const int ib1 = std::max(0, ib - 1);
  const int ie1 = std::max(0, ie - 1);
  if (m <= k - ib1 - ie1) return;
  if (nest < 2 * k + 2) return;
  if (lwrk < required_lwrk(idim, m, k, nest)) return;
  if (nc < static_cast<std::int64_t>(nest) * idim) return;
  if (mx < static_cast<std::int64_t>(idim) * m) return;
  if (nb < std::max(1, idim * ib) || ne < std::max(1, idim * ie)) return;
  if (np < 2 * (k + 1) * idim) return;
  // The arrays really passed must hold what the arguments claim.
  if (!long_enough(u.size(), m) || !long_enough(w.size(), m) || !long_enough(x.size(), mx) ||
      !long_enough(xx.size(), mx) || !long_enough(db.size(), nb) || !long_enough(de.size(), ne) ||
      !long_enough(t.size(), nest) || !long_enough(c.size(), nc) || !long_enough(cp.size(), np) ||
      !long_enough(wrk.size(), lwrk) || !long_enough(iwrk.size(), nest))
    return;
  // The data.
  if (!all_finite(u, m) || !all_finite(w, m) || !all_finite(x, static_cast<std::int64_t>(idim) * m)) return;
  if (!all_finite(db, static_cast<std::int64_t>(idim) * ib) || !all_finite(de, static_cast<std::int64_t>(idim) * ie))
    return;
  for (int i = 0; i < m; ++i)
    if (!(w[i] > 0.0)) return;
  for (int i = 1; i < m; ++i)
    if (!(u[i] > u[i - 1])) return;

  const double ub = u[0];
  const double ue = u[m - 1];
  const int nmax = concur_nest_max(m, k, ib, ie);
  std::vector<double> given_knots;
  SmoothingState state;
  if (iopt >= 0) {
    if (!std::isfinite(s) || s < 0.0) return;
    if (s == 0.0 && nest < nmax) return;
  }
  if (iopt != 0) {
    if (n < 2 * k + 2 || n > std::min(nest, nmax)) return;
    if (!take_interior_knots(t, n, k, ub, ue, given_knots)) return;
  }
  if (iopt == 1) {
    if (iwrk[1] != kStateMark || !std::isfinite(wrk[0]) || !std::isfinite(wrk[1]) || iwrk[0] < 0) return;
    state.fp0 = wrk[0];
    state.fpold = wrk[1];
    state.nplus = iwrk[0];
  }

  // The data minus the polynomial that meets the constraints is fitted by a
  // spline whose constrained end derivatives are zero. The knots are checked
  // first: from here on xx is written, and it holds that difference.
  const std::vector<double> poly = constraint_polynomial(k, idim, ub, ue, ib, db, ie, de);
  FitData data{idim, m, k, ib, ie, u.data(), xx.data(), w.data()};
  if (iopt != 0 && !detail::schoenberg_whitney(data, given_knots)) return;
  const bool no_polynomial = std::all_of(poly.begin(), poly.end(), [](double v) { return v == 0.0; });
  if (no_polynomial) {
    // Without constraints the polynomial is zero: the data are fitted as they are.
    std::copy_n(x.begin(), static_cast<size_t>(idim) * m, xx.begin());
  } else {
    const std::vector<double> poly_knots = detail::end_knots(k, ub, ue);
    std::vector<double> at(idim);
    // Control points are stored point after point: stride 1 between
    // coordinates needs the transposed view, so evaluate per coordinate.
    std::vector<double> by_coord(static_cast<size_t>(k + 1) * idim);
    for (int i = 0; i <= k; ++i)
      for (int j = 0; j < idim; ++j) by_coord[static_cast<size_t>(j) * (k + 1) + i] = poly[static_cast<size_t>(i) * idim + j];
    for (int i = 0; i < m; ++i) {
      evaluate_point(poly_knots.data(), 2 * (k + 1), k, by_coord.data(), k + 1, idim, u[i], at.data());
      for (int j = 0; j < idim; ++j)
        xx[static_cast<size_t>(i) * idim + j] = x[static_cast<size_t>(i) * idim + j] - at[j];
    }
  }

  detail::SmoothingResult fit = iopt == -1 ? detail::least_squares(data, std::move(given_knots))
                                           : detail::smooth(data, s, nest, iopt == 1, std::move(given_knots), state);

  // Add the polynomial back, on the knots of the fit; without constraints
  // the coefficients are the fit's own.
  const int nk = static_cast<int>(fit.t.size());
  const std::vector<double> pc = no_polynomial ? std::vector<double>() : polynomial_on_knots(poly, k, idim, ub, ue, fit.t);
  n = nk;
  std::copy(fit.t.begin(), fit.t.end(), t.begin());
  for (int i = 0; i < nk - k - 1; ++i)
    for (int j = 0; j < idim; ++j) {
      const size_t at = static_cast<size_t>(i) * idim + j;
      c[static_cast<size_t>(j) * nk + i] = no_polynomial ? fit.coef[at] : fit.coef[at] + pc[at];
    }
  for (int i = 0; i <= k; ++i)
    for (int j = 0; j < idim; ++j) cp[static_cast<size_t>(j) * 2 * (k + 1) + i] = poly[static_cast<size_t>(i) * idim + j];
  detail::give_scratch(std::move(fit.coef));
  fp = fit.fp;
  wrk[0] = state.fp0;
  wrk[1] = state.fpold;
  iwrk[0] = state.nplus;
  iwrk[1] = kStateMark;
  ier = fit.ier;
}

void curev(int idim, std::span<const double> t, int n, std::span<const double> c, int nc, int k,
           std::span<const double> u, int m, std::span<double> x, int mx, int& ier) {
  ier = kInvalid;
  if (idim < 1 || k < 0 || k > detail::kMaxDegree || m < 1 || n < 2 * k + 2) return;
  if (mx < static_cast<std::int64_t>(m) * idim || nc < static_cast<std::int64_t>(n) * idim) return;
  if (!long_enough(t.size(), n) || !long_enough(c.size(), nc) || !long_enough(u.size(), m) ||
      !long_enough(x.size(), mx))
    return;
  if (!valid_knots(t, n, k) || !all_finite(u, m)) return;
  for (int i = 1; i < m; ++i)
    if (u[i] < u[i - 1]) return;
  for (int i = 0, l = k; i < m; ++i)
    l = evaluate_point(t.data(), n, k, c.data(), n, idim, u[i], &x[static_cast<size_t>(i) * idim], l);
  ier = 0;
}

std::vector<double> SplineCurve::evaluate(std::span<const double> u) const {
  const int nk = n();
  if (idim < 1 || k < 0 || k > detail::kMaxDegree || nk < 2 * k + 2 ||
      c.size() < static_cast<size_t>(nk) * idim || !valid_knots(t, nk, k) || !all_finite(u, static_cast<std::int64_t>(u.size())))
    return {};
  std::vector<double> out(u.size() * idim);
  int l = k;
  for (size_t i = 0; i < u.size(); ++i) l = evaluate_point(t.data(), nk, k, c.data(), nk, idim, u[i], &out[i * idim], l);
  return out;
}

SplineCurve SplineCurve::derivative() const {
  SplineCurve d;
  const int nk = n(), poles = nk - k - 1;
  if (k < 1 || idim < 1 || poles < 2 || c.size() < static_cast<size_t>(nk) * idim) return d;
  d.k = k - 1;
  d.idim = idim;
  d.t.assign(t.begin() + 1, t.end() - 1);
  const int dn = nk - 2;
  d.c.assign(static_cast<size_t>(dn) * idim, 0.0);
  for (int j = 0; j < idim; ++j)
    for (int i = 0; i + 1 < poles; ++i) {
      const double span = t[static_cast<size_t>(i + k + 1)] - t[static_cast<size_t>(i + 1)];
      const double* cj = c.data() + static_cast<size_t>(j) * nk;
      d.c[static_cast<size_t>(j) * dn + i] = span > 0 ? k * (cj[i + 1] - cj[i]) / span : 0.0;
    }
  return d;
}

std::vector<double> point_distances(const SplineCurve& curve, std::span<const double> points,
                                    std::span<const double> start) {
  const int dim = curve.idim, nk = curve.n();
  if (curve.k < 2 || dim < 1 || dim > 3 || nk < 2 * curve.k + 2 || !valid_knots(curve.t, nk, curve.k) ||
      curve.c.size() < static_cast<size_t>(nk) * dim || points.size() != start.size() * dim)
    return {};
  const SplineCurve d1 = curve.derivative(), d2 = d1.derivative();
  const double lo = curve.t[static_cast<size_t>(curve.k)], hi = curve.t[static_cast<size_t>(nk - curve.k - 1)];
  auto at = [dim](const SplineCurve& s, double x, double* out) {
    evaluate_point(s.t.data(), s.n(), s.k, s.c.data(), static_cast<size_t>(s.n()), dim, x, out);
  };
  auto squared = [&](const double* p, double x) {
    double c[3], sum = 0.0;
    at(curve, x, c);
    for (int j = 0; j < dim; ++j) sum += (c[j] - p[j]) * (c[j] - p[j]);
    return sum;
  };
  const size_t m = start.size();
  std::vector<double> out(m, 0.0);
  for (size_t i = 0; i < m; ++i) {
    const double* p = points.data() + i * dim;
    // The start: the point's own parameter or halfway to a neighbour's.
    double s = std::clamp(start[i], lo, hi), best = squared(p, s);
    for (size_t other : {i - 1, i + 1}) {
      if (other >= m) continue;  // i - 1 wraps for the first point
      const double x = std::clamp(0.5 * (start[i] + start[other]), lo, hi), q = squared(p, x);
      if (q < best) best = q, s = x;
    }
    for (int iteration = 0; iteration < 30; ++iteration) {
      double c[3], c1[3], c2[3], f = 0.0, df = 0.0;
      at(curve, s, c), at(d1, s, c1), at(d2, s, c2);
      for (int j = 0; j < dim; ++j) {
        const double r = c[j] - p[j];
        f += r * c1[j];
        df += c1[j] * c1[j] + r * c2[j];
      }
      if (!(df > 0)) break;
      // A step that does not bring the curve nearer is halved.
      double step = f / df, next = std::clamp(s - step, lo, hi), q = squared(p, next);
      for (int halving = 0; q > best && halving < 20; ++halving)
        step *= 0.5, next = std::clamp(s - step, lo, hi), q = squared(p, next);
      if (q > best) break;
      const bool settled = std::fabs(next - s) <= 1e-14 * std::max(1.0, std::fabs(hi - lo));
      s = next, best = q;
      if (settled) break;
    }
    out[i] = std::sqrt(best);
  }
  return out;
}

namespace {

// The arrays of one fit, kept from call to call on each thread: for a fit of
// 20,000 points they hold some 2 MB, and fresh zeroed pages for them cost
// more than the fit itself. concur writes every entry it reads, so what
// a previous fit left in them does not matter.
struct Workspace {
  std::vector<double> ones, xx, t, c, cp, db, de;
  std::vector<int> iwrk;
};

Workspace& workspace() {
  thread_local Workspace w;
  return w;
}

// Sizes v to n entries without touching the ones it already holds.
template <class T>
std::span<T> sized(std::vector<T>& v, size_t n) {
  if (v.size() < n) v.resize(n);
  return std::span<T>(v.data(), n);
}

}  // namespace

CurveFitResult fit_constrained_curve(const CurveFitRequest& r) {
  CurveFitResult result;
  const int m = static_cast<int>(r.u.size());
  if (r.idim < 1 || r.k < 0 || r.x.size() != static_cast<size_t>(m) * r.idim) return result;
  Workspace& ws = workspace();
  std::span<const double> w = r.w;
  if (w.empty()) {
    const std::span<double> ones = sized(ws.ones, m);
    std::fill(ones.begin(), ones.end(), 1.0);
    w = ones;
  }
  const int nest = r.nest > 0 ? r.nest : concur_nest_max(m, r.k, r.ib, r.ie);
  const int idim = r.idim;
  const std::span<double> xx = sized(ws.xx, static_cast<size_t>(idim) * m);
  const std::span<double> t = sized(ws.t, std::max(nest, 0));
  const std::span<double> c = sized(ws.c, static_cast<size_t>(std::max(nest, 0)) * idim);
  const std::span<double> cp = sized(ws.cp, static_cast<size_t>(2 * (r.k + 1)) * idim);
  const int lwrk = concur_lwrk(idim, m, r.k, nest);
  // concur wants lwrk entries of wrk (some 3.5 MB for 20,000 points) and
  // writes only the first two: the array is taken fresh each call and never
  // filled, so its pages are never touched. Given back after each fit, a
  // block of that size also makes the allocator keep the megabyte of the
  // result's arrays for the next fit instead of handing it back to the
  // system, which made every fit fault in some 250 fresh pages.
  const std::unique_ptr<double[]> fresh_wrk(new double[static_cast<size_t>(std::max(lwrk, 1))]);
  const std::span<double> wrk(fresh_wrk.get(), static_cast<size_t>(std::max(lwrk, 0)));
  const std::span<int> iwrk = sized(ws.iwrk, std::max(nest, 0));
  // The routine wants at least one entry in each constraint array.
  const std::span<double> db = sized(ws.db, std::max<size_t>(r.db.size(), 1));
  const std::span<double> de = sized(ws.de, std::max<size_t>(r.de.size(), 1));
  std::fill(db.begin(), db.end(), 0.0);
  std::fill(de.begin(), de.end(), 0.0);
  std::copy(r.db.begin(), r.db.end(), db.begin());
  std::copy(r.de.begin(), r.de.end(), de.begin());
  int n = 0;
  double fp = 0.0;
  int ier = kInvalid;
  concur(0, idim, m, r.u, idim * m, r.x, xx, w, r.ib, db, static_cast<int>(db.size()), r.ie, de,
         static_cast<int>(de.size()), r.k, r.s, nest, n, t, static_cast<int>(c.size()), c,
         static_cast<int>(cp.size()), cp, fp, wrk, lwrk, iwrk, ier);
  result.ier = ier;
  if (ier == kInvalid) return result;
  result.fp = fp;
  result.curve.k = r.k;
  result.curve.idim = idim;
  result.curve.t.assign(t.begin(), t.begin() + n);
  // Both lay coordinate after coordinate, n apart; the last k+1 of each are
  // no coefficients and concur leaves them as it found them.
  result.curve.c.assign(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(n) * idim);
  for (int j = 1; j <= idim; ++j)
    std::fill_n(result.curve.c.begin() + static_cast<std::ptrdiff_t>(j) * n - (r.k + 1), r.k + 1, 0.0);
  result.xx.assign(xx.begin(), xx.end());
  return result;
}

}  // namespace fitpack
