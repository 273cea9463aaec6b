#include "fitpack/smoothing.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "fitpack/bspline.h"
#include "fitpack/fitpack.h"

namespace fitpack::detail {

namespace {
// Arrays smaller than this come cheaply from the heap anyway.
constexpr size_t kScratchFloor = 4096;
constexpr size_t kScratchKept = 16;
std::vector<std::vector<double>>& scratch_pool() {
  thread_local std::vector<std::vector<double>> pool;
  return pool;
}
}  // namespace

std::vector<double> take_scratch(size_t n, bool zeros) {
  std::vector<std::vector<double>>& pool = scratch_pool();
  // The smallest kept array that holds n, else the largest one.
  size_t best = pool.size();
  for (size_t i = 0; i < pool.size(); ++i) {
    const size_t cap = pool[i].capacity();
    const bool none = best == pool.size();
    const size_t have = none ? 0 : pool[best].capacity();
    if (cap >= n ? none || have < n || cap < have : none || (have < n && cap > have)) best = i;
  }
  std::vector<double> v;
  if (n >= kScratchFloor && best < pool.size()) {
    v = std::move(pool[best]);
    pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(best));
  }
  if (zeros)
    v.assign(n, 0.0);
  else
    v.resize(n);
  return v;
}

void give_scratch(std::vector<double>&& v) {
  std::vector<std::vector<double>>& pool = scratch_pool();
  if (v.capacity() < kScratchFloor || pool.size() >= kScratchKept) return;
  pool.push_back(std::move(v));
}

namespace {

constexpr double kTolerance = 0.001;  // relative tolerance on fp = s
constexpr int kMaxIterations = 20;    // for the smoothing parameter
constexpr int kMaxBand = kMaxDegree + 2;

// Upper-triangular band factor R and right-hand sides Z of a least-squares
// system, built row by row with Givens rotations.
class BandedSystem {
 public:
  BandedSystem(int size, int band, int dim)
      : size_(size), band_(band), dim_(dim), r_(take_scratch(static_cast<size_t>(size) * band)),
        z_(take_scratch(static_cast<size_t>(size) * dim)) {}
  BandedSystem(const BandedSystem& o)
      : size_(o.size_), band_(o.band_), dim_(o.dim_), width_(o.width_), r_(take_scratch(o.r_.size(), false)),
        z_(take_scratch(o.z_.size(), false)) {
    std::copy(o.r_.begin(), o.r_.end(), r_.begin());
    std::copy(o.z_.begin(), o.z_.end(), z_.begin());
  }
  BandedSystem& operator=(const BandedSystem&) = delete;
  ~BandedSystem() {
    give_scratch(std::move(r_));
    give_scratch(std::move(z_));
  }

  // Rotates the row of len values from column first (len <= band), with the
  // right-hand side y, into the factor; y is consumed. Rotating against a row
  // of the factor fills the new row in further right, so the row is carried
  // along until nothing of it is left. No row of the factor, and so no fill-in,
  // reaches further right than the widest row added yet: the rotations stop
  // there, which spares the data rows of a smoothing fit the column the
  // smoothing rows need.
  void add_row(int first, const double* values, int len, double* y) {
    width_ = std::max(width_, len);
    switch (width_) {
      case 2: return rotate_in<2>(first, values, len, y);
      case 3: return rotate_in<3>(first, values, len, y);
      case 4: return rotate_in<4>(first, values, len, y);
      case 5: return rotate_in<5>(first, values, len, y);
      case 6: return rotate_in<6>(first, values, len, y);
      case 7: return rotate_in<7>(first, values, len, y);
      default: return rotate_in<0>(first, values, len, y);
    }
  }

  std::vector<double> solve() const {
    std::vector<double> out = take_scratch(static_cast<size_t>(size_) * dim_, false);
    for (int row = size_ - 1; row >= 0; --row) {
      const double* rr = &r_[static_cast<size_t>(row) * band_];
      for (int d = 0; d < dim_; ++d) {
        double v = z_[static_cast<size_t>(row) * dim_ + d];
        // Nothing of the factor lies beyond the widest row added.
        for (int j = 1; j < width_ && row + j < size_; ++j) v -= rr[j] * out[static_cast<size_t>(row + j) * dim_ + d];
        // A zero pivot only arises from a rank-deficient system; leave that
        // coefficient at zero rather than spread infinities.
        out[static_cast<size_t>(row) * dim_ + d] = rr[0] != 0.0 ? v / rr[0] : 0.0;
      }
    }
    return out;
  }

  double diagonal_sum() const {
    double sum = 0.0;
    for (int row = 0; row < size_; ++row) sum += r_[static_cast<size_t>(row) * band_];
    return sum;
  }

  int size() const { return size_; }

 private:
  // add_row for rows of the factor W wide (0: width_ at run time), so that
  // the loops of the common degrees unroll.
  template <int W>
  void rotate_in(int first, const double* values, int len, double* y) {
    const int width = W > 0 ? W : width_;
    double h[kMaxBand] = {};
    std::copy_n(values, len, h);
    for (int col = first; col < size_; ++col) {
      if (h[0] != 0.0) {
        double* rr = &r_[static_cast<size_t>(col) * band_];
        // The rotation's length as FITPACK's fpgivs takes it: scaled by the
        // larger side, safe from overflow and several times cheaper than
        // std::hypot, which this loop spends most of the fit in.
        const double a0 = std::fabs(rr[0]), b0 = std::fabs(h[0]);
        const double big = std::max(a0, b0), ratio = std::min(a0, b0) / big;
        const double norm = big * std::sqrt(1.0 + ratio * ratio);
        const double cs = rr[0] / norm;
        const double sn = h[0] / norm;
        rr[0] = norm;
        for (int j = 1; j < width; ++j) {
          const double a = rr[j];
          const double b = h[j];
          rr[j] = cs * a + sn * b;
          h[j] = cs * b - sn * a;
        }
        double* zz = &z_[static_cast<size_t>(col) * dim_];
        for (int d = 0; d < dim_; ++d) {
          const double a = zz[d];
          const double b = y[d];
          zz[d] = cs * a + sn * b;
          y[d] = cs * b - sn * a;
        }
      }
      bool left = false;
      for (int j = 0; j + 1 < width; ++j) {
        h[j] = h[j + 1];
        left = left || h[j] != 0.0;
      }
      h[width - 1] = 0.0;
      if (!left) break;
    }
  }

  int size_;
  int band_;
  int dim_;
  int width_ = 0;  // the widest row added so far
  std::vector<double> r_;
  std::vector<double> z_;
};

int knot_count(const std::vector<double>& t) { return static_cast<int>(t.size()); }

// Free coefficients are those not held at zero by the constraints.
struct FreeRange {
  int first;  // full index of the first free coefficient
  int last;   // full index of the last free coefficient
  int count() const { return std::max(0, last - first + 1); }
};

FreeRange free_range(const FitData& d, int n) { return {d.ib, n - d.k - 2 - d.ie}; }

// Everything of one knot set that the smoothing iterations reuse.
class KnotSetFit {
 public:
  KnotSetFit(const FitData& d, const std::vector<double>& t)
      : d_(d), t_(t), n_(knot_count(t)), free_(free_range(d, n_)), interval_(d.m),
        basis_(take_scratch(static_cast<size_t>(d.m) * (d.k + 1), false)), data_(free_.count(), d.k + 2, d.dim) {
    std::vector<double> h(d.k + 2);
    std::vector<double> y(d.dim);
    int l = d.k;
    for (int i = 0; i < d.m; ++i) {
      l = find_interval(t.data(), n_, d.k, d.u[i], l);
      interval_[i] = l;
      double* b = &basis_[static_cast<size_t>(i) * (d.k + 1)];
      basis_values(t.data(), d.k, l, d.u[i], b);
      const int lo = std::max(l - d.k, free_.first);
      const int hi = std::min(l, free_.last);
      if (lo > hi) continue;
      for (int j = lo; j <= hi; ++j) h[j - lo] = d.w[i] * b[j - (l - d.k)];
      for (int c = 0; c < d.dim; ++c) y[c] = d.w[i] * d.z[static_cast<size_t>(i) * d.dim + c];
      data_.add_row(lo - free_.first, h.data(), hi - lo + 1, y.data());
    }
  }

  KnotSetFit(const KnotSetFit&) = delete;
  KnotSetFit& operator=(const KnotSetFit&) = delete;
  ~KnotSetFit() { give_scratch(std::move(basis_)); }

  // Least-squares coefficients (all n-k-1, constrained ones zero).
  std::vector<double> least_squares() const { return expand(data_.solve()); }

  // Smoothing coefficients for the parameter p (jumps of the k-th derivative
  // weighted by 1/p against the data).
  std::vector<double> smoothing(double p) {
    if (jumps_.empty()) make_jump_rows();
    BandedSystem sys = data_;
    const int k2 = d_.k + 2;
    std::vector<double> h(k2);
    std::vector<double> y(d_.dim);
    const int rows = n_ - 2 * d_.k - 2;
    for (int r = 0; r < rows; ++r) {
      const int l = d_.k + 1 + r;  // the interior knot
      const int j0 = l - d_.k - 1;
      const int lo = std::max(j0, free_.first);
      const int hi = std::min(l, free_.last);
      if (lo > hi) continue;
      for (int j = lo; j <= hi; ++j) h[j - lo] = jumps_[static_cast<size_t>(r) * k2 + (j - j0)] / p;
      std::fill(y.begin(), y.end(), 0.0);
      sys.add_row(lo - free_.first, h.data(), hi - lo + 1, y.data());
    }
    return expand(sys.solve());
  }

  // Weighted sum of squared residuals; with fpint, also its share per knot
  // interval (a point on an interior knot counts half to either side).
  double residual(const std::vector<double>& coef, std::vector<double>* fpint) const {
    switch (d_.k) {
      case 3: return residual_of<3>(coef, fpint);
      case 5: return residual_of<5>(coef, fpint);
      default: return residual_of<-1>(coef, fpint);
    }
  }

  // Initial guess for p: it balances the size of the data rows.
  double initial_p() const {
    const double sum = data_.diagonal_sum();
    return sum > 0.0 ? data_.size() / sum : 1.0;
  }

 private:
  // residual for degree K (-1: d_.k at run time), so that the sums over the
  // B-splines of the common degrees unroll.
  template <int K>
  double residual_of(const std::vector<double>& coef, std::vector<double>* fpint) const {
    const int k = K < 0 ? d_.k : K;
    if (fpint) fpint->assign(n_ - 2 * k - 1, 0.0);
    double fp = 0.0;
    for (int i = 0; i < d_.m; ++i) {
      const int l = interval_[i];
      const double* b = &basis_[static_cast<size_t>(i) * (k + 1)];
      double term = 0.0;
      for (int c = 0; c < d_.dim; ++c) {
        double g = 0.0;
        for (int j = 0; j <= k; ++j) g += b[j] * coef[static_cast<size_t>(l - k + j) * d_.dim + c];
        const double r = d_.w[i] * (d_.z[static_cast<size_t>(i) * d_.dim + c] - g);
        term += r * r;
      }
      fp += term;
      if (fpint) {
        const int slot = l - k;
        if (slot > 0 && d_.u[i] == t_[l]) {
          (*fpint)[slot - 1] += 0.5 * term;
          (*fpint)[slot] += 0.5 * term;
        } else {
          (*fpint)[slot] += term;
        }
      }
    }
    return fp;
  }

  std::vector<double> expand(std::vector<double> free) const {
    const int nk1 = n_ - d_.k - 1;
    // The held coefficients are zero, the free ones follow them.
    std::vector<double> coef = take_scratch(static_cast<size_t>(nk1) * d_.dim, false);
    const auto head = coef.begin() + static_cast<std::ptrdiff_t>(free_.first) * d_.dim;
    std::fill(coef.begin(), head, 0.0);
    std::fill(std::copy(free.begin(), free.end(), head), coef.end(), 0.0);
    give_scratch(std::move(free));
    return coef;
  }

  // Jumps of the k-th derivative of the k+2 B-splines around each interior
  // knot, all scaled by the same power of the mean knot distance.
  void make_jump_rows() {
    const int k = d_.k;
    const int k2 = k + 2;
    const int rows = n_ - 2 * k - 2;
    jumps_.assign(static_cast<size_t>(std::max(rows, 0)) * k2, 0.0);
    const double mean = (t_[n_ - k - 1] - t_[k]) / (n_ - 2 * k - 1);
    const double scale = std::pow(mean, k);
    for (int r = 0; r < rows; ++r) {
      const int l = k + 1 + r;
      for (int q = 0; q < k2; ++q) {
        const int j = l - k - 1 + q;
        double prod = 1.0;
        for (int i = j; i <= j + k + 1; ++i)
          if (i != l) prod *= t_[l] - t_[i];
        jumps_[static_cast<size_t>(r) * k2 + q] = (t_[j + k + 1] - t_[j]) / prod * scale;
      }
    }
  }

  const FitData& d_;
  const std::vector<double>& t_;
  int n_;
  FreeRange free_;
  std::vector<int> interval_;
  std::vector<double> basis_;
  BandedSystem data_;
  std::vector<double> jumps_;
};

std::vector<double> end_knots(const FitData& d) { return detail::end_knots(d.k, d.u[0], d.u[d.m - 1]); }

std::vector<double> interpolation_knots(const FitData& d) {
  // Interior knots at the data points, leaving out as many next to each end
  // as the degree needs, fewer where derivative constraints add conditions.
  const int half = d.k / 2;
  const int ib1 = std::max(0, d.ib - 1);
  const int ie1 = std::max(0, d.ie - 1);
  const int first = half + 1 - ib1, last = d.m - half - 2 + ie1;
  std::vector<double> t = detail::end_knots(d.k, d.u[0], d.u[d.m - 1], 2 * (d.k + 1) + std::max(0, last - first + 1));
  std::copy(d.u + first, d.u + std::max(first, last + 1), t.begin() + d.k + 1);
  return t;
}

// Data points strictly inside each knot interval, first index and count.
struct IntervalData {
  std::vector<int> first;
  std::vector<int> count;
};

// Next to an end whose derivative is held, a knot at a data point that the
// interpolating spline leaves without one (the second point of a quintic)
// leaves the first free B-splines almost no data of their own: the
// least-squares system turns nearly singular and the curve loops between the
// first two points. Knots there keep to the interpolation's data points;
// ends without a held derivative take any interior point.
IntervalData interval_data(const FitData& d, const std::vector<double>& t) {
  const int n = knot_count(t);
  const int half = d.k / 2;
  const int first_usable = d.ib >= 2 ? half + 2 - d.ib : 1;
  const int last_usable = d.ie >= 2 ? d.m - half - 3 + d.ie : d.m - 2;
  IntervalData out;
  for (int l = d.k; l <= n - d.k - 2; ++l) {
    const int lo = std::max(first_usable, static_cast<int>(std::upper_bound(d.u, d.u + d.m, t[l]) - d.u));
    const int hi = std::min(last_usable + 1, static_cast<int>(std::lower_bound(d.u, d.u + d.m, t[l + 1]) - d.u));
    out.first.push_back(lo);
    out.count.push_back(std::max(0, hi - lo));
  }
  return out;
}

// Adds one knot in the interval with the largest residual share that still
// has data points inside, at its middle data point; the share is split by
// the number of points either side. False when no interval can be split.
bool add_knot(const FitData& d, std::vector<double>& t, std::vector<double>& fpint, IntervalData& data) {
  int best = -1;
  double fpmax = 0.0;
  for (size_t r = 0; r < fpint.size(); ++r) {
    if (data.count[r] == 0 || fpint[r] <= fpmax) continue;
    fpmax = fpint[r];
    best = static_cast<int>(r);
  }
  if (best < 0) {
    // Every residual is zero: take the first interval with data.
    for (size_t r = 0; r < fpint.size() && best < 0; ++r)
      if (data.count[r] > 0) best = static_cast<int>(r);
    if (best < 0) return false;
  }
  const int count = data.count[best];
  const int left = count / 2;
  const int right = count - left - 1;
  const int at = data.first[best] + left;
  t.insert(t.begin() + d.k + 1 + best, d.u[at]);
  const double share = fpint[best];
  fpint[best] = share * left / count;
  fpint.insert(fpint.begin() + best + 1, share * right / count);
  data.count[best] = left;
  data.count.insert(data.count.begin() + best + 1, right);
  data.first.insert(data.first.begin() + best + 1, at + 1);
  return true;
}

// Root of the rational function (u p + v) / (p + w) through the three
// points; p3 <= 0 stands for infinity. The bracket is narrowed to the side
// of the middle point that has the same sign.
double rational_root(double& p1, double& f1, double p2, double f2, double& p3, double& f3) {
  double p;
  if (p3 > 0.0) {
    const double h1 = f1 * (f2 - f3);
    const double h2 = f2 * (f3 - f1);
    const double h3 = f3 * (f1 - f2);
    p = -(p1 * p2 * h3 + p2 * p3 * h1 + p3 * p1 * h2) / (p1 * h1 + p2 * h2 + p3 * h3);
  } else {
    p = (p1 * (f1 - f3) * f2 - p2 * (f2 - f3) * f1) / ((f1 - f2) * f3);
  }
  if (f2 < 0.0) {
    p3 = p2;
    f3 = f2;
  } else {
    p1 = p2;
    f1 = f2;
  }
  return p;
}

SmoothingResult finish(int ier, double fp, std::vector<double> t, std::vector<double> coef) {
  SmoothingResult r;
  r.ier = ier;
  r.fp = fp;
  r.t = std::move(t);
  r.coef = std::move(coef);
  return r;
}

}  // namespace

bool schoenberg_whitney(const FitData& d, const std::vector<double>& t) {
  const int n = knot_count(t);
  const int k = d.k;
  const int nk1 = n - k - 1;
  const FreeRange range = free_range(d, n);
  int p = 0;
  for (int j = range.first; j <= range.last; ++j) {
    const double lo = t[j];
    const double hi = t[j + k + 1];
    auto inside = [&](double x) {
      return (lo < x && x < hi) || (j == 0 && x == lo) || (j == nk1 - 1 && x == hi);
    };
    while (p < d.m && !inside(d.u[p])) {
      if (d.u[p] >= hi) return false;
      ++p;
    }
    if (p == d.m) return false;
    ++p;
  }
  return true;
}

SmoothingResult least_squares(const FitData& d, std::vector<double> t) {
  KnotSetFit fit(d, t);
  std::vector<double> coef = fit.least_squares();
  const double fp = fit.residual(coef, nullptr);
  return finish(0, fp, std::move(t), std::move(coef));
}

SmoothingResult smooth(const FitData& d, double s, int nest, bool resume, std::vector<double> t,
                       SmoothingState& state) {
  const int nmin = 2 * (d.k + 1);
  const int nmax = concur_nest_max(d.m, d.k, d.ib, d.ie);

  if (s == 0.0) {
    SmoothingResult r = least_squares(d, interpolation_knots(d));
    r.ier = -1;
    state = SmoothingState{};
    return r;
  }

  const double acc = kTolerance * s;
  double fp0 = 0.0;
  double fpold = 0.0;
  int nplus = 0;
  bool first_round = true;
  // A call that ended on the polynomial (the fewest knots) left nothing to
  // go on from: it starts afresh, as a call with iopt = 0 would.
  if (resume && knot_count(t) > nmin && state.fp0 > s) {
    fp0 = state.fp0;
    fpold = state.fpold;
    nplus = state.nplus;
    first_round = false;
  } else {
    t = end_knots(d);
  }

  // Knots are added until the least-squares spline is within s; then the
  // smoothing parameter brings fp to s.
  std::vector<double> coef;
  double fp = 0.0;
  double fpms = 0.0;
  // The fit of the last knot set, which the smoothing parameter then uses.
  std::optional<KnotSetFit> fit;
  for (;;) {
    const int n = knot_count(t);
    fit.emplace(d, t);
    give_scratch(std::move(coef));
    coef = fit->least_squares();
    std::vector<double> fpint;
    fp = fit->residual(coef, &fpint);
    if (first_round && n == nmin) fp0 = fp;
    fpms = fp - s;
    state = SmoothingState{fp0, fpold, nplus};
    if (std::abs(fpms) < acc) return finish(n == nmin ? -2 : 0, fp, std::move(t), std::move(coef));
    if (fpms < 0.0) {
      if (n == nmin) return finish(-2, fp, std::move(t), std::move(coef));
      break;
    }
    if (n == nmax) return finish(-1, fp, std::move(t), std::move(coef));
    if (n >= nest) return finish(1, fp, std::move(t), std::move(coef));

    // How many knots to add: one at first, then as many as the last round's
    // reduction of fp suggests, at most twice as many as last time.
    if (first_round) {
      nplus = 1;
      first_round = false;
    } else {
      int guess = 2 * nplus;
      if (fpold - fp > acc) guess = static_cast<int>(nplus * fpms / (fpold - fp));
      // At least one knot per round, whatever count a caller's state held.
      nplus = std::max(1, std::min(2 * nplus, std::max({guess, nplus / 2, 1})));
    }
    fpold = fp;
    IntervalData data = interval_data(d, t);
    for (int added = 0; added < nplus; ++added) {
      if (!add_knot(d, t, fpint, data)) {
        // No data point left for a knot: only interpolation is closer.
        if (added == 0) t = interpolation_knots(d);
        break;
      }
      if (knot_count(t) == nmax) {
        t = interpolation_knots(d);
        break;
      }
      if (knot_count(t) == nest) break;
    }
  }

  // Find p with fp(p) = s: fp falls from fp0 at p = 0 to the least-squares
  // value at p = infinity.
  double p1 = 0.0;
  double f1 = fp0 - s;
  double p3 = -1.0;
  double f3 = fpms;
  double p = fit->initial_p();
  bool have_low = false;   // f1 > 0 found by iteration
  bool have_high = false;  // f3 < 0 found by iteration
  for (int iter = 1;; ++iter) {
    give_scratch(std::move(coef));
    coef = fit->smoothing(p);
    fp = fit->residual(coef, nullptr);
    const double p2 = p;
    const double f2 = fp - s;
    if (std::abs(f2) < acc) return finish(0, fp, std::move(t), std::move(coef));
    if (iter == kMaxIterations) return finish(3, fp, std::move(t), std::move(coef));
    if (!have_high) {
      if (f2 - f3 <= acc) {
        // p is too large: fp is no bigger than at infinity.
        p3 = p2;
        f3 = f2;
        p *= 0.04;
        if (p <= p1) p = 0.9 * p1 + 0.1 * p2;
        continue;
      }
      if (f2 < 0.0) have_high = true;
    }
    if (!have_low) {
      if (f1 - f2 <= acc) {
        // p is too small: fp is no smaller than at zero.
        p1 = p2;
        f1 = f2;
        p /= 0.04;
        if (p3 > 0.0 && p >= p3) p = 0.1 * p2 + 0.9 * p3;
        continue;
      }
      if (f2 > 0.0) have_low = true;
    }
    if (f2 >= f1 || f2 <= f3) return finish(2, fp, std::move(t), std::move(coef));
    p = rational_root(p1, f1, p2, f2, p3, f3);
  }
}

}  // namespace fitpack::detail
