/*
 * Turns IGES curve and surface entities into polynomial blocks in the power basis, each over a
 * local 0..1 parameter and tagged with the stretch of the whole curve or surface it covers. The
 * public calls look up a directory entry, gather its matrix chain, read its parameters and branch
 * on the type number. B-splines are split into Bezier pieces in homogeneous coordinates; pieces
 * with equal weights convert directly, the others are fitted by polynomials and measured against
 * the tolerance. Malformed data ends in IgesFormatError, an entity that is understood but cannot
 * be converted in IgesRefused with a text number, and lesser matters go to the note callback.
 */
#include "cad_io/iges_convert.h"

#include <algorithm>
#include <cmath>

#include "geometry/segments.h"
#include "geometry/vec3.h"

namespace cad_io {

namespace {

using geometry::SegmentCoefficients;
using geometry::Vec3;
using namespace geometry::vector_operators;
using P4 = std::array<double, 4>;  // homogeneous: w x, w y, w z, w

constexpr double kPi = 3.14159265;  // the arc pieces use this value, as stored arcs always have
constexpr int kMaxOrder = 30;       // coefficients per direction a block can hold
// Both users count from 0 and test for more than this, so a chain of 17 matrices still passes and
// the 18th is taken for a loop.
constexpr int kMaxDepth = 16;
// Breakpoints of two ruled-surface rails closer than this are one.
constexpr double kSameBreak = 1e-9;       // composites and matrices nest no deeper
// Halvings of a rational segment before it is refused: 64 polynomial pieces
// hold any conic far inside the tolerance.
constexpr int kRationalDepth = 6;

// After step i the running value is itself a binomial coefficient, so each division comes out
// whole: binom(4, 2) goes 1, 3, 6. A k outside 0..n gives 0.
double binom(int n, int k) {
  if (k < 0 || k > n) return 0.0;
  double r = 1.0;
  for (int i = 1; i <= k; ++i) r = r * double(n - k + i) / double(i);
  return r;
}

// Points keep x, y, z in slots 1 to 3 and leave slot 0 at zero. The matrix counts from 1 as well:
// three rows of four, with the translation in slots 4, 8 and 12.
Vec3 apply_point(const IgesMatrix& m, const Vec3& p) {
  return {0.0, m[1] * p[1] + m[2] * p[2] + m[3] * p[3] + m[4], m[5] * p[1] + m[6] * p[2] + m[7] * p[3] + m[8],
          m[9] * p[1] + m[10] * p[2] + m[11] * p[3] + m[12]};
}
// Leaves the translation out, as differences and higher power coefficients need: only the constant
// term carries a position.
Vec3 apply_direction(const IgesMatrix& m, const Vec3& p) {
  return {0.0, m[1] * p[1] + m[2] * p[2] + m[3] * p[3], m[5] * p[1] + m[6] * p[2] + m[7] * p[3],
          m[9] * p[1] + m[10] * p[2] + m[11] * p[3]};
}

// Transforms a block: the constant term as a point, the others as directions.
void transform_block(PolyBlock& b, const IgesMatrix& m) {
  // An identity matrix returns early, so untransformed coefficients keep their exact bits.
  if (is_identity(m)) return;
  for (int i = 1; i <= b.nu; ++i)
    for (int j = 1; j <= b.nv; ++j) {
      const Vec3 v{0.0, b.at(1, i, j), b.at(2, i, j), b.at(3, i, j)};
      const Vec3 w = (i == 1 && j == 1) ? apply_point(m, v) : apply_direction(m, v);
      for (int a = 1; a <= 3; ++a) b.at(a, i, j) = w[size_t(a)];
    }
}

// Wraps 0-based coefficient triples into a block with 1-based indices, one coefficient per power
// of the local parameter. A curve is a block of order 1 in v; its v range 0..1 is a formality. u0
// and u1 place the piece in the whole curve and do not rescale the coefficients.
PolyBlock curve_block(const SegmentCoefficients& coefficients, double u0, double u1) {
  PolyBlock b(int(coefficients.size()), 1);
  for (int i = 1; i <= b.nu; ++i)
    for (int a = 0; a < 3; ++a) b.at(a + 1, i) = coefficients[size_t(i - 1)][size_t(a)];
  b.u0 = u0;
  b.v0 = 0.0;
  b.u1 = u1;
  b.v1 = 1.0;
  return b;
}

std::string de(int sequence) { return std::to_string(sequence); }

// ---- B-spline splitting in double precision, in homogeneous coordinates ----

struct BezierPiece {
  // The knot values where the piece begins and ends; the poles themselves run over a local 0..1.
  double t0 = 0, t1 = 0;
  std::vector<P4> poles;
};

// Inserts the knot value u once (u within the curve's range).
void insert_knot(int p, std::vector<double>& U, std::vector<P4>& P, double u) {
  const int n = int(P.size()) - 1;
  // Settles on the last non-empty span that starts at or before u. For u at the very end of the
  // range this is the span before it, so the new knot still lands at the right place.
  int k = p;
  for (int i = p; i <= n; ++i)
    if (U[size_t(i)] <= u && U[size_t(i)] < U[size_t(i + 1)]) k = i;
  P.insert(P.begin() + k, P[size_t(k)]);
  // P[k - p + 1 .. k] are the new poles; P[k + 1 ..] the old P[k ..].
  for (int i = k; i >= k - p + 1; --i) {
    // The loop runs downwards because each new pole needs the old value of the one before it,
    // which an upward pass would already have overwritten.
    const double den = U[size_t(i + p)] - U[size_t(i)];
    const double al = den > 0 ? (u - U[size_t(i)]) / den : 0.0;
    for (int c = 0; c < 4; ++c) P[size_t(i)][size_t(c)] = al * P[size_t(i)][size_t(c)] + (1 - al) * P[size_t(i - 1)][size_t(c)];
  }
  // Knots are inserted last, since the ratios above are taken from the old vector.
  U.insert(U.begin() + k + 1, u);
}

// Counts exact matches in a sorted vector; knots that differ by rounding count as different.
int multiplicity(const std::vector<double>& U, double u) {
  const auto r = std::equal_range(U.begin(), U.end(), u);
  return int(r.second - r.first);
}

// Makes the knot vector clamped at both ends of the curve's range, keeping
// the curve: p + 1 equal knots at each end. Costs a few insertions at most,
// for the rare unclamped file.
void clamp(int p, std::vector<double>& U, std::vector<P4>& P) {
  // The curve's range starts at knot p, not at the first knot. Example with p = 2, three poles and
  // knots 0 1 2 3 4 5: the range is 2..3, and the result is 2 2 2 3 3 3 with three poles again.
  const double a = U[size_t(p)];
  while (multiplicity(U, a) < p) insert_knot(p, U, P, a);
  // The last span index that starts at a; its p + 1 poles open the curve.
  const int last_a = int(std::upper_bound(U.begin(), U.end(), a) - U.begin()) - 1;
  // Knots and poles in front of the opening span have no influence inside the range; the same
  // number goes from both, which keeps knots = poles + p + 1.
  const int drop = last_a - p;
  if (drop > 0) {
    U.erase(U.begin(), U.begin() + drop);
    P.erase(P.begin(), P.begin() + drop);
  }
  // Only p copies of a are certain after the insertions, so the outermost knot is overwritten to
  // make p + 1. It does not affect the curve within its range.
  U[0] = a;
  // Read after the front was trimmed: both lists lost the same number, so the index P.size() still
  // finds the end of the range.
  const double b = U[P.size()];
  while (multiplicity(U, b) < p) insert_knot(p, U, P, b);
  const int first_b = int(std::lower_bound(U.begin(), U.end(), b) - U.begin());
  // The pole count equals the index of the first end knot, so p + 1 knots from there on complete
  // the vector. The last one may still hold a larger value and is set to b below.
  U.resize(size_t(first_b + p + 1));
  U.back() = b;
  P.resize(size_t(first_b));
}

// The Bezier segments of a B-spline, one per non-empty knot span, by the
// standard decomposition: each interior knot raised to multiplicity p.
std::vector<BezierPiece> split_bspline(int p, std::vector<double> U, std::vector<P4> P) {
  // Clamping comes first because the loop takes the first p + 1 poles as the opening segment.
  // Example with p = 2 and knots 0 0 0 1 2 2 2: the first piece is P0, P1, (P1 + P2)/2 over 0..1,
  // the second (P1 + P2)/2, P2, P3 over 1..2.
  clamp(p, U, P);
  const int m = int(U.size()) - 1;
  std::vector<BezierPiece> out;
  std::vector<P4> Q(P.begin(), P.begin() + p + 1), next(size_t(p + 1));
  std::vector<double> alphas(size_t(p + 1));
  // a is the last index of the knot that opens the current span; b moves to the last index of the
  // one that closes it.
  int a = p, b = p + 1;
  while (b < m) {
    const int i = b;
    while (b < m && U[size_t(b + 1)] == U[size_t(b)]) ++b;
    const int mult = b - i + 1;
    // A knot already repeated p times or more needs no insertion. Otherwise the missing p - mult
    // copies are worked into Q, and next collects the poles that the following segment shares with
    // this one.
    if (mult < p) {
      const double numer = U[size_t(b)] - U[size_t(a)];
      for (int j = p; j > mult; --j) alphas[size_t(j - mult - 1)] = numer / (U[size_t(a + j)] - U[size_t(a)]);
      const int r = p - mult;
      for (int j = 1; j <= r; ++j) {
        const int save = r - j, s = mult + j;
        for (int k = p; k >= s; --k) {
          const double al = alphas[size_t(k - s)];
          for (int c = 0; c < 4; ++c) Q[size_t(k)][size_t(c)] = al * Q[size_t(k)][size_t(c)] + (1 - al) * Q[size_t(k - 1)][size_t(c)];
        }
        if (b < m) next[size_t(save)] = Q[size_t(p)];
      }
    }
    BezierPiece piece;
    piece.t0 = U[size_t(a)];
    piece.t1 = U[size_t(b)];
    piece.poles = Q;
    if (piece.t1 > piece.t0) out.push_back(std::move(piece));
    if (b < m) {
      // The remaining poles of the next segment come straight from the input. A knot repeated more
      // than p times shares nothing with the segment before, and the max with 0 then takes all p +
      // 1 from P.
      for (int k = std::max(p - mult, 0); k <= p; ++k) next[size_t(k)] = P[size_t(b - p + k)];
      Q = next;
      a = b;
      ++b;
    }
  }
  return out;
}

// De Casteljau on homogeneous poles: the rational point at t.
Vec3 rational_point(const std::vector<P4>& poles, double t) {
  std::vector<P4> w = poles;
  for (size_t r = 1; r < w.size(); ++r)
    for (size_t i = 0; i + r < w.size(); ++i)
      for (int c = 0; c < 4; ++c) w[i][size_t(c)] = (1 - t) * w[i][size_t(c)] + t * w[i + 1][size_t(c)];
  // The weights read from the file must be above 0, and for t in 0..1 the steps above are weighted
  // means, so the divisor stays above 0.
  const double h = w[0][3];
  return {0.0, w[0][0] / h, w[0][1] / h, w[0][2] / h};
}

// The sub-segment [t0, t1] of a Bezier segment (both in [0, 1]).
std::vector<P4> bezier_portion(std::vector<P4> poles, double t0, double t1) {
  // Works in place upwards: after each round one more pole at the far end is final and the rest
  // still wait for their next round.
  auto split_right = [](std::vector<P4>& q, double t) {  // keeps [t, 1]
    for (size_t r = 1; r < q.size(); ++r)
      for (size_t i = 0; i + r < q.size(); ++i)
        for (int c = 0; c < 4; ++c) q[i][size_t(c)] = (1 - t) * q[i][size_t(c)] + t * q[i + 1][size_t(c)];
  };
  // The mirror image, running downwards so that q[i - 1] is still the old value. The index is
  // unsigned, but it stops at r, which is at least 1, so it never passes below 0.
  auto split_left = [](std::vector<P4>& q, double t) {  // keeps [0, t]
    for (size_t r = 1; r < q.size(); ++r)
      for (size_t i = q.size() - 1; i >= r; --i)
        for (int c = 0; c < 4; ++c) q[i][size_t(c)] = (1 - t) * q[i - 1][size_t(c)] + t * q[i][size_t(c)];
  };
  if (t1 < 1.0) split_left(poles, t1);
  // The left cut has already shortened the segment to 0..t1, so t0 must be restated in that new
  // range. For the portion 0.25..0.5 the first cut is at 0.5 and the second at 0.25 / 0.5 = 0.5.
  if (t0 > 0.0) split_right(poles, t1 > 0 ? t0 / t1 : 0.0);
  return poles;
}

// Interpolation at Chebyshev-Lobatto nodes on [0, 1]: the power-basis
// coefficients of the polynomial of degree d through values at the nodes.
struct Interpolator {
  int d;
  std::vector<double> nodes;
  std::vector<double> inverse;  // (d+1)^2, row-major: coefficients = inverse * values

  explicit Interpolator(int degree) : d(degree) {
    const int n = d + 1;
    // The nodes include both 0 and 1, so neighbouring fitted pieces take the same rational point
    // at their joint and meet there up to rounding. The degree must be at least 1, as it is
    // divided by here.
    for (int k = 0; k < n; ++k) nodes.push_back(0.5 * (1.0 - std::cos(M_PI * double(k) / double(d))));
    // Invert the Vandermonde matrix by Gauss-Jordan with partial pivoting.
    std::vector<long double> a(static_cast<size_t>(n * 2 * n), 0.0L);
    // Row r holds the powers of node r on the left and the unit matrix on the right; once the left
    // half is reduced to the unit matrix, the right half is the inverse. The work is done in long
    // double because high powers of nearby nodes lie close together and cost digits.
    for (int r = 0; r < n; ++r) {
      long double x = 1.0L;
      for (int c = 0; c < n; ++c) {
        a[size_t(r * 2 * n + c)] = x;
        x *= nodes[size_t(r)];
      }
      a[size_t(r * 2 * n + n + r)] = 1.0L;
    }
    for (int c = 0; c < n; ++c) {
      int piv = c;
      for (int r = c + 1; r < n; ++r)
        if (std::fabs(a[size_t(r * 2 * n + c)]) > std::fabs(a[size_t(piv * 2 * n + c)])) piv = r;
      for (int k = 0; k < 2 * n; ++k) std::swap(a[size_t(c * 2 * n + k)], a[size_t(piv * 2 * n + k)]);
      const long double d0 = a[size_t(c * 2 * n + c)];
      for (int k = 0; k < 2 * n; ++k) a[size_t(c * 2 * n + k)] /= d0;
      for (int r = 0; r < n; ++r) {
        if (r == c) continue;
        const long double f = a[size_t(r * 2 * n + c)];
        if (f == 0.0L) continue;
        for (int k = 0; k < 2 * n; ++k) a[size_t(r * 2 * n + k)] -= f * a[size_t(c * 2 * n + k)];
      }
    }
    // Coefficient i (power i) from the values: row i of the inverse.
    inverse.resize(size_t(n * n));
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) inverse[size_t(r * n + c)] = double(a[size_t(r * 2 * n + n + c)]);
  }
  // Expects one value per node, in node order. Values keep x, y, z in slots 1 to 3, the
  // coefficients in 0 to 2, hence the shift by one.
  SegmentCoefficients fit(const std::vector<Vec3>& values) const {
    const int n = d + 1;
    SegmentCoefficients c(static_cast<size_t>(n), {0, 0, 0});
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < n; ++k)
        for (int a = 0; a < 3; ++a)
          c[size_t(i)][size_t(a)] += inverse[size_t(i * n + k)] * values[size_t(k)][size_t(a + 1)];
    return c;
  }
};

// Degree 9, so ten nodes and fitted blocks of order 10. The inverse depends on the degree alone
// and is built once, on first use, for curves and surfaces alike.
const Interpolator& interpolator() {
  static const Interpolator it(9);
  return it;
}

// Horner's rule from the highest power down; the unsigned index is tested before it is
// decremented, so the loop ends cleanly at 0.
Vec3 eval_power(const SegmentCoefficients& c, double s) {
  Vec3 r{0, 0, 0, 0};
  for (size_t i = c.size(); i-- > 0;)
    for (int a = 0; a < 3; ++a) r[size_t(a + 1)] = r[size_t(a + 1)] * s + c[i][size_t(a)];
  return r;
}

// Polynomial pieces within `tol` of a rational Bezier segment, as
// (local start, local end, coefficients); false when depth runs out.
bool approximate_rational(const std::vector<P4>& poles, double s0, double s1, double tol, int depth,
                          std::vector<std::pair<std::pair<double, double>, SegmentCoefficients>>& out) {
  // The original poles are kept through the recursion and only the interval s0..s1 shrinks, so
  // halving adds no error to the curve itself. On false, out may still hold pieces accepted
  // earlier, and the caller has to clear it before trying again.
  const Interpolator& it = interpolator();
  std::vector<Vec3> values;
  for (double x : it.nodes) values.push_back(rational_point(poles, s0 + (s1 - s0) * x));
  SegmentCoefficients c = it.fit(values);
  double worst = 0.0;
  // The fit agrees with the curve at its own nodes, so the deviation is measured on a separate
  // even grid of 41 points.
  for (int k = 0; k <= 40; ++k) {
    const double x = double(k) / 40.0;
    worst = std::max(worst, geometry::point_distance(eval_power(c, x), rational_point(poles, s0 + (s1 - s0) * x)));
  }
  if (worst <= tol) {
    out.push_back({{s0, s1}, std::move(c)});
    return true;
  }
  if (depth == 0) return false;
  const double mid = 0.5 * (s0 + s1);
  // The left half goes first, which keeps the pieces in parameter order.
  return approximate_rational(poles, s0, mid, tol, depth - 1, out) &&
         approximate_rational(poles, mid, s1, tol, depth - 1, out);
}

// The diagonal of the box around homogeneous poles: the size against which
// a rational entity's deviation is judged.
double diagonal(const std::vector<P4>& poles) {
  // Uses the poles after division by their weights; with weights above 0 the curve stays inside
  // this box.
  Vec3 mn{0.0, 1e300, 1e300, 1e300}, mx{0.0, -1e300, -1e300, -1e300};
  for (const P4& q : poles)
    for (int c = 0; c < 3; ++c) {
      mn[size_t(c + 1)] = std::min(mn[size_t(c + 1)], q[size_t(c)] / q[3]);
      mx[size_t(c + 1)] = std::max(mx[size_t(c + 1)], q[size_t(c)] / q[3]);
    }
  return geometry::point_distance(mn, mx);
}

// Compares each weight with the first, so a common factor does not count: weights 2, 2, 2 are a
// plain polynomial curve.
bool weights_vary(const std::vector<double>& w) {
  for (double x : w)
    if (std::fabs(x / w[0] - 1.0) > 1e-9) return true;
  return false;
}

}  // namespace

// ---- shared helpers ----

IgesMatrix identity_matrix() {
  // Slot 0 is unused but stays zero, since the comparison in is_identity takes in the whole array.
  IgesMatrix m{};
  m[1] = m[6] = m[11] = 1.0;
  return m;
}

// The result applies b first and then a: the rotation parts multiply, and b's translation is
// turned by a before a's own is added. Swapping the arguments changes the placement.
IgesMatrix compose(const IgesMatrix& a, const IgesMatrix& b) {
  IgesMatrix r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += a[size_t(1 + 4 * i + k)] * b[size_t(1 + 4 * k + j)];
      r[size_t(1 + 4 * i + j)] = s;
    }
    double t = a[size_t(4 + 4 * i)];
    for (int k = 0; k < 3; ++k) t += a[size_t(1 + 4 * i + k)] * b[size_t(4 + 4 * k)];
    r[size_t(4 + 4 * i)] = t;
  }
  return r;
}

// An exact comparison; a matrix that is off by rounding is simply applied like any other.
bool is_identity(const IgesMatrix& m) { return m == identity_matrix(); }

// Takes local parameters in 0..1, not values between u0 and u1. Horner's rule runs in t inside
// each row and in s across the rows.
std::array<double, 3> PolyBlock::point(double s, double t) const {
  std::array<double, 3> r{0, 0, 0};
  for (int a = 1; a <= 3; ++a) {
    double acc = 0;
    for (int i = nu; i >= 1; --i) {
      double row = 0;
      for (int j = nv; j >= 1; --j) row = row * t + at(a, i, j);
      acc = acc * s + row;
    }
    r[size_t(a - 1)] = acc;
  }
  return r;
}

// The target is a number of poles, not a degree, and a list already that long comes back
// unchanged. Each round adds one pole without changing the curve: 0, 6 becomes 0, 3, 6 and then 0,
// 2, 4, 6.
std::vector<std::array<double, 3>> raise_degree(std::vector<std::array<double, 3>> poles, int target) {
  while (int(poles.size()) < target) {
    const int k = int(poles.size());
    SegmentCoefficients q(static_cast<size_t>(k + 1));
    q[0] = poles[0];
    q[size_t(k)] = poles[size_t(k - 1)];
    for (int i = 1; i < k; ++i) {
      const double u = double(i) / double(k);
      for (int a = 0; a < 3; ++a) q[size_t(i)][size_t(a)] = u * poles[size_t(i - 1)][size_t(a)] + (1 - u) * poles[size_t(i)][size_t(a)];
    }
    poles = std::move(q);
  }
  return poles;
}

// Re-expresses the stretch s0..s1 over a new 0..1. For s squared on 0.5..1 the result is 0.25,
// 0.5, 0.25, which is (0.5 + 0.5 t) squared. The full range returns at once so that its
// coefficients stay exact.
std::vector<std::array<double, 3>> power_portion(const std::vector<std::array<double, 3>>& c, double s0, double s1) {
  if (s0 == 0.0 && s1 == 1.0) return c;
  // p(s0 + h t): Taylor shift to s0, then scale by h.
  const int n = int(c.size());
  const double h = s1 - s0;
  SegmentCoefficients r(static_cast<size_t>(n), {0, 0, 0});
  for (int k = 0; k < n; ++k) {
    double hk = 1.0;
    for (int i = 0; i < k; ++i) hk *= h;
    for (int i = k; i < n; ++i) {
      double f = binom(i, k) * hk;
      for (int e = 0; e < i - k; ++e) f *= s0;
      for (int a = 0; a < 3; ++a) r[size_t(k)][size_t(a)] += f * c[size_t(i)][size_t(a)];
    }
  }
  return r;
}

// Expands p(1 - t), so the same curve is run from its end to its start: 2 + 3t becomes 5 - 3t.
std::vector<std::array<double, 3>> reverse_power(const std::vector<std::array<double, 3>>& c) {
  const int n = int(c.size());
  SegmentCoefficients r(static_cast<size_t>(n), {0, 0, 0});
  for (int m = 0; m < n; ++m)
    for (int k = m; k < n; ++k) {
      const double f = binom(k, m) * ((m % 2) ? -1.0 : 1.0);
      for (int a = 0; a < 3; ++a) r[size_t(m)][size_t(a)] += f * c[size_t(k)][size_t(a)];
    }
  return r;
}

// ---- the converter ----

IgesConverter::IgesConverter(const IgesFile& file, double tolerance, std::function<void(const IgesNote&)> note)
    : file_(file), tolerance_(tolerance > 0 ? tolerance : 0.01), note_(std::move(note)) {
  // Calling an empty std::function throws, so a missing callback becomes one that does nothing and
  // the converter can report without asking.
  if (!note_) note_ = [](const IgesNote&) {};
}

// Turns a failed parameter read into an exception, so the callers below never go on with a
// half-read list.
IgesParams IgesConverter::params_of(int sequence) const {
  IgesParams p;
  if (!file_.parameters(sequence, p)) throw IgesFormatError{p.error};
  return p;
}

// Follows the pointers from matrix to matrix until one is 0. A sequence of 0 gives the identity,
// so an entity without a matrix needs no special case.
IgesMatrix IgesConverter::matrix_of(int sequence) const {
  IgesMatrix m = identity_matrix();
  int pointer = sequence;
  for (int depth = 0; pointer != 0; ++depth) {
    if (depth > kMaxDepth) throw IgesFormatError{"matrices refer to one another in a loop"};
    const IgesDirectoryEntry* e = file_.entry(pointer);
    if (!e || e->type != 124) throw IgesFormatError{"matrix pointer " + de(pointer) + " names no matrix"};
    const IgesParams p = params_of(pointer);
    IgesMatrix own{};
    for (size_t i = 1; i <= 12; ++i) own[i] = p.at(i);
    m = compose(own, m);  // this matrix applies after the ones gathered so far
    pointer = e->matrix;
  }
  return m;
}

// The cut flag matters to B-splines alone: true keeps the range the entity states for itself,
// false gives the whole knot range.
PolyCurve IgesConverter::curve(int sequence, const IgesMatrix& outer, bool cut) const {
  return curve_depth(sequence, outer, cut, 0);
}

PolyCurve IgesConverter::curve_depth(int sequence, const IgesMatrix& outer, bool cut, int depth) const {
  const IgesDirectoryEntry* e = file_.entry(sequence);
  if (!e) throw IgesFormatError{"pointer " + de(sequence) + " names no entity"};
  // The entity's own matrix applies first, then the one handed down from the composite or surface
  // that refers to it.
  const IgesMatrix m = e->matrix ? compose(outer, matrix_of(e->matrix)) : outer;
  const IgesParams p = params_of(sequence);
  switch (e->type) {
    case 100: {
      double r = 0;
      PolyCurve c = arc(p, m, &r);
      // Set only after the arc has been converted, so a refused arc leaves the earlier radius. The
      // other curve types do not touch it; after a composite it is the radius of its last
      // converted arc.
      last_radius_ = r;
      return c;
    }
    case 110: return line(p, m);
    case 112: return spline(p, m);
    case 126: return bspline(p, m, cut);
    case 102: {
      if (depth > kMaxDepth) throw IgesFormatError{"composite curves nested too deep"};
      // The count is checked against the parameter list before it drives the loop.
      const int n = p.floor_of(1);
      if (n < 0 || size_t(n) > p.count()) throw IgesFormatError{"member count " + std::to_string(n)};
      PolyCurve out;
      // The members' notes wait: a composite left without any member is
      // refused with one note of its own instead.
      std::vector<IgesNote> notes;
      // Each member kept, by where its blocks begin in `out`: the kept ones
      // share the parameter range, so a lost member leaves no stretch of it
      // that the evaluation would run past the kept ones' ends to fill.
      std::vector<size_t> kept;
      for (int i = 1; i <= n; ++i) {
        const int member = p.whole(size_t(1 + i));
        const IgesDirectoryEntry* me = file_.entry(member);
        // Only these four types may be members; a composite inside a composite is noted and
        // skipped as well. A pointer that names nothing is noted as type 0.
        if (!me || (me->type != 100 && me->type != 110 && me->type != 112 && me->type != 126)) {
          notes.push_back({1399, std::to_string(me ? me->type : 0)});
          continue;
        }
        PolyCurve mc;
        try {
          mc = curve_depth(member, m, true, depth + 1);
        } catch (const IgesRefused& r) {
          // Anything but a degenerate arc goes on up and takes the whole composite with it, as a
          // rational member that cannot be fitted does.
          if (r.text != 1377) throw;
          notes.push_back({1377, de(member)});  // a degenerate arc leaves a gap, not a lost composite
          continue;
        }
        if (mc.blocks.empty()) continue;
        kept.push_back(out.blocks.size());
        for (PolyBlock& b : mc.blocks) out.blocks.push_back(std::move(b));
      }
      if (out.blocks.empty()) throw IgesRefused{kEmptyComposite, ""};
      // Each kept member gets an equal share of 0..1, whatever its length. With two kept, a member
      // cut at 0, 0.5 and 1 in second place ends up at 0.5, 0.75 and 1. The extra entry pushed
      // next marks the end of the last member's blocks.
      const double members = double(kept.size());
      kept.push_back(out.blocks.size());
      for (size_t k = 0; k + 1 < kept.size(); ++k)
        for (size_t j = kept[k]; j < kept[k + 1]; ++j) {
          PolyBlock& b = out.blocks[j];
          b.u0 = (double(k) + b.u0) / members;
          b.u1 = (double(k) + b.u1) / members;
        }
      for (const IgesNote& x : notes) note_(x);
      return out;
    }
    default:
      throw IgesRefused{1373, std::to_string(e->type)};
  }
}

Vec3 IgesConverter::point(int sequence) const {
  const IgesDirectoryEntry* e = file_.entry(sequence);
  if (!e) throw IgesFormatError{"pointer " + de(sequence) + " names no entity"};
  const IgesParams p = params_of(sequence);
  const IgesMatrix m = matrix_of(e->matrix);
  return apply_point(m, {0.0, p.at(1), p.at(2), p.at(3)});
}

// Both ends are transformed before the difference is taken, so the translation cancels in the
// second coefficient. The block is a + (b - a) s.
PolyCurve IgesConverter::line(const IgesParams& p, const IgesMatrix& m) const {
  const Vec3 a = apply_point(m, {0.0, p.at(1), p.at(2), p.at(3)});
  const Vec3 b = apply_point(m, {0.0, p.at(4), p.at(5), p.at(6)});
  PolyBlock blk(2, 1);
  for (int c = 1; c <= 3; ++c) {
    blk.at(c, 1) = a[size_t(c)];
    blk.at(c, 2) = b[size_t(c)] - a[size_t(c)];
  }
  blk.u0 = 0;
  blk.v0 = 0;
  blk.u1 = 1;
  blk.v1 = 1;
  return {{blk}};
}

namespace {

// The sweep of an arc in degrees and the frame, as the stored arcs have
// always been cut; false for a degenerate arc.
struct ArcFrame {
  // The centre and two perpendicular unit vectors: a points to the arc's start, b lies a quarter
  // turn counter-clockwise from it. The sweep is kept in radians and in degrees, since the cutting
  // is decided in degrees.
  Vec3 c, a, b;
  double r = 0, theta = 0, theta_deg = 0;
};

bool arc_frame(const IgesParams& p, ArcFrame& f) {
  const double zt = p.at(1);
  f.c = {0.0, p.at(2), p.at(3), zt};
  const Vec3 s{0.0, p.at(4), p.at(5), zt}, e{0.0, p.at(6), p.at(7), zt};
  const double dx = s[1] - f.c[1], dy = s[2] - f.c[2];
  f.r = std::sqrt(dx * dx + dy * dy);
  // Written as a negated test so that a radius that is not a number fails too.
  if (!(f.r > 0) || !std::isfinite(f.r)) return false;
  f.a = {0.0, dx / f.r, dy / f.r, 0};
  f.b = {0.0, -f.a[2], f.a[1], 0};
  // In the arc's plane: z stays out, whatever value it holds.
  const double xe = (e[1] - f.c[1]) * f.a[1] + (e[2] - f.c[2]) * f.a[2];
  const double ye = (e[1] - f.c[1]) * f.b[1] + (e[2] - f.c[2]) * f.b[2];
  bool right = false;
  // An end point on the centre has no direction; the negative sweep marks it for refusal below,
  // unless start and end nearly coincide.
  if (xe == 0 && ye == 0) {
    f.theta = -1;
  } else if (xe == 0) {
    f.theta = ye > 0 ? kPi / 2 : 3 * kPi / 2;
    f.theta_deg = ye > 0 ? 90 : 270;
    // Quarter and three-quarter sweeps set their degrees directly, so that rounding cannot lift 90
    // slightly above the limit and split off a sliver.
    right = true;
  } else {
    // The arc tangent of the ratio gives the acute angle only, and the signs then choose the
    // quadrant: xe = -1, ye = 1 gives 45 degrees and so a sweep of 135.
    const double t0 = std::fabs(std::atan(ye / xe));
    if (xe > 0 && ye >= 0) f.theta = t0;
    else if (xe < 0 && ye >= 0) f.theta = kPi - t0;
    else if (xe < 0) f.theta = kPi + t0;
    else f.theta = 2 * kPi - t0;
  }
  // Start and end closer than 0.01 mean a full circle. This overrides the sweep found above,
  // including the zero sweep of an end that equals the start and the -1 mark. Clearing the flag
  // makes the degrees follow the new sweep.
  if (geometry::point_distance(s, e) < 0.01) {
    f.theta = kPi + kPi;
    right = false;
  }
  if (f.theta < 0) return false;
  if (!right) f.theta_deg = f.theta * 180.0 / kPi;
  return f.theta_deg > 0 && std::isfinite(f.theta_deg);
}

// u x v at unit length; a product of length 0 stays as it is.
Vec3 unit_cross(const Vec3& u, const Vec3& v) {
  const Vec3 w = geometry::cross(u, v);
  return geometry::norm(w) > 0 ? geometry::unit(w) : w;
}

}  // namespace

// Cuts the sweep into pieces of at most 90 degrees and gives each a cubic that has the arc's end
// points and end tangents and, through alpha, its midpoint. The stated parameter range of a piece
// is its share of the total angle.
PolyCurve IgesConverter::arc(const IgesParams& p, const IgesMatrix& m, double* radius) const {
  ArcFrame f;
  if (!arc_frame(p, f)) throw IgesRefused{1377, ""};
  if (radius) *radius = f.r;
  const Vec3 w = unit_cross(f.a, f.b);
  auto at_angle = [&](double phi) { return f.c + f.r * std::cos(phi) * f.a + f.r * std::sin(phi) * f.b; };
  PolyCurve out;
  double start_deg = 0, start = 0, t0 = 0, alpha = 0;
  for (;;) {
    double end_deg, end, t1;
    bool last = false;
    if (f.theta_deg - start_deg > 90) {
      // Takes 45 degrees instead of 90 when a full quarter would leave less than 5 over. A sweep
      // of 182 is cut into 90, 45 and 47 rather than 90, 90 and 2.
      const double sweep = (f.theta_deg - (start_deg + 90) < 5) ? 45.0 : 90.0;
      end_deg = start_deg + sweep;
      end = sweep * kPi / 180.0 + start;
      t1 = end_deg / f.theta_deg;
    } else {
      end_deg = f.theta_deg;
      end = f.theta;
      t1 = 1.0;
      last = true;
    }
    const Vec3 p0 = at_angle(start), p3 = at_angle(end), pm = at_angle(0.5 * (start + end));
    Vec3 T0 = unit_cross(w, p0 - f.c), T1 = unit_cross(w, p3 - f.c);
    // Both tangents point into the piece.
    if (geometry::dot(p3 - p0, T0) < 0)
      for (int c = 1; c <= 3; ++c) T0[size_t(c)] = -T0[size_t(c)];
    if (geometry::dot(p0 - p3, T1) < 0)
      for (int c = 1; c <= 3; ++c) T1[size_t(c)] = -T1[size_t(c)];
    int k = -1;
    double big = 0;
    for (int c = 1; c <= 3; ++c)
      if (std::fabs(T0[size_t(c)] - T1[size_t(c)]) > big) {
        big = std::fabs(T0[size_t(c)] - T1[size_t(c)]);
        k = c;
      }
    Vec3 q;
    if (big > 0.001) {
      // q is where the two end tangents meet. By symmetry both ends lie equally far from it, so
      // one coordinate settles the distance; the one where the tangents differ most keeps the
      // division well away from 0.
      const double lam = (p3[size_t(k)] - p0[size_t(k)]) / (T0[size_t(k)] - T1[size_t(k)]);
      q = p0 + lam * T0;
    } else {
      q = 0.5 * (p0 + p3);
    }
    for (int c = 1; c <= 3; ++c) {
      const double den = 6 * q[size_t(c)] - 3 * p0[size_t(c)] - 3 * p3[size_t(c)];
      if (std::fabs(den) > 0.001) {
        // Solves for the alpha that makes the cubic at 0.5 equal the arc's midpoint. For a unit
        // quarter circle from (1, 0) to (0, 1), q is (1, 1), the midpoint is 0.7071 in x, and
        // alpha = (5.6569 - 4) / 3 = 0.5523. A coordinate whose divisor nearly vanishes says
        // nothing about alpha and is passed over.
        alpha = (8 * pm[size_t(c)] - 4 * p0[size_t(c)] - 4 * p3[size_t(c)]) / den;
        break;
      }
    }
    // The matrix is applied to the finished poles only: a Bezier curve moves with its poles, so
    // the whole construction can stay in the arc's plane.
    const SegmentCoefficients poles{
        geometry::triple_of(apply_point(m, p0)), geometry::triple_of(apply_point(m, p0 + alpha * (q - p0))),
        geometry::triple_of(apply_point(m, p3 + alpha * (q - p3))), geometry::triple_of(apply_point(m, p3))};
    out.blocks.push_back(curve_block(bezier_to_power(poles), t0, t1));
    if (last) break;
    start_deg = end_deg;
    start = end;
    t0 = t1;
  }
  return out;
}

PolyCurve IgesConverter::spline(const IgesParams& p, const IgesMatrix& m) const {
  const int ctype = p.floor_of(1);
  // Another spline type is only noted; the coefficients are read as cubics all the same.
  if (ctype != 3) note_({1432, ""});
  const int n = p.floor_of(4);
  // Four leading values, n + 1 breakpoints and 12 coefficients per segment make 13 n + 5. Testing
  // this first keeps a wild count from sizing the vector below.
  if (n < 0 || size_t(n) * 13 + 5 > p.count() + 12) throw IgesFormatError{"segment count " + std::to_string(n)};
  std::vector<double> t(static_cast<size_t>(n + 1));
  size_t k = 4;
  for (int i = 0; i <= n; ++i) t[size_t(i)] = p.at(++k);
  PolyCurve out;
  for (int i = 1; i <= n; ++i) {
    const double d = t[size_t(i)] - t[size_t(i - 1)];
    PolyBlock b(4, 1);
    for (int a = 1; a <= 3; ++a) {
      // The file's powers are of the distance from the segment's start, the block's of a local
      // 0..1, so the coefficient of power q is multiplied by the segment length to the q. With
      // length 2 a quadratic coefficient of 3 becomes 12.
      double scale = 1.0;
      for (int q = 1; q <= 4; ++q) {
        b.at(a, q) = p.at(++k) * scale;
        scale *= d;
      }
    }
    transform_block(b, m);
    // Segments share 0..1 equally by number; the breakpoint spacing shows up only in the scaled
    // coefficients.
    b.u0 = double(i - 1) / n;
    b.u1 = double(i) / n;
    b.v0 = 0;
    b.v1 = 1;
    out.blocks.push_back(std::move(b));
  }
  return out;
}

// The first two parameters are the upper pole index and the degree, so there are K + 1 poles and K
// + M + 2 knots. Everything the splitting relies on is tested here: a degree of at least 1, enough
// poles, ordered knots, positive weights and a non-empty range.
PolyCurve IgesConverter::bspline(const IgesParams& p, const IgesMatrix& m, bool cut) const {
  const int K = p.floor_of(1), M = p.floor_of(2);
  // A degree above 20 is only noted; refusal starts where the order exceeds what a block can hold,
  // at degree 30.
  if (M > 20) note_({1412, ""});
  if (M < 1 || K < M) throw IgesFormatError{"upper index " + std::to_string(K) + " and degree " + std::to_string(M)};
  if (M + 1 > kMaxOrder) throw IgesRefused{1381, std::to_string(M + 1)};
  const int64_t A = int64_t(K) + M + 1;
  // Six leading values, the knots, one weight and three coordinates per pole, and the two range
  // limits. The sum is 64-bit so that huge counts cannot wrap round and pass.
  const int64_t needed = 6 + (A + 1) + 4 * (int64_t(K) + 1) + 2;
  if (needed > int64_t(p.count())) throw IgesFormatError{"parameter list shorter than its counts"};
  size_t k = 6;
  std::vector<double> U(static_cast<size_t>(A + 1));
  for (auto& u : U) u = p.at(++k);
  for (size_t i = 1; i < U.size(); ++i)
    if (!(U[i] >= U[i - 1])) throw IgesFormatError{"knots out of order"};
  std::vector<double> W(static_cast<size_t>(K + 1));
  for (auto& w : W) {
    w = p.at(++k);
    if (!(w > 0)) throw IgesFormatError{"weight not above 0"};
  }
  std::vector<P4> P(static_cast<size_t>(K + 1));
  for (int i = 0; i <= K; ++i) {
    // Transformed before weighting, since the translation in the matrix has to be scaled by the
    // weight together with the coordinates.
    const Vec3 x = apply_point(m, {0.0, p.at(k + 1), p.at(k + 2), p.at(k + 3)});
    k += 3;
    const double w = W[size_t(i)];
    P[size_t(i)] = {x[1] * w, x[2] * w, x[3] * w, w};
  }
  double v0 = p.at(++k), v1 = p.at(++k);
  if (!(U[size_t(M)] < U[size_t(K + 1)])) throw IgesFormatError{"empty knot range"};
  const bool rational = weights_vary(W);
  std::vector<BezierPiece> pieces = split_bspline(M, U, P);

  // The curve's own range: V(0)..V(1) within the knots, or all of it.
  const double lo = U[size_t(M)], hi = U[size_t(K + 1)];
  if (!cut) {
    v0 = lo;
    v1 = hi;
  }
  v0 = std::max(v0, lo);
  v1 = std::min(v1, hi);
  // A stated range that is empty or lies outside the knots falls back to the whole curve.
  if (!(v1 > v0)) {
    v0 = lo;
    v1 = hi;
  }
  const double span = v1 - v0;
  const double diag = diagonal(P);

  PolyCurve out;
  double cursor = 0;
  for (const BezierPiece& s : pieces) {
    const double b0 = s.t0, b1 = s.t1;
    if (v0 >= b1 || v1 <= b0) continue;  // outside the range, or touching it only
    const double a = std::max(v0, b0), b = std::min(v1, b1);
    // The part of this span inside the range, as local 0..1 values. With spans 0..2 and 2..4 and a
    // range of 1..3, the first piece keeps 0.5..1 and covers u 0..0.5, the second keeps 0..0.5 and
    // covers 0.5..1.
    const double ts = (a - b0) / (b1 - b0), te = (b - b0) / (b1 - b0);
    // Piece ends are carried on from the one before, so neighbours share exactly the same value;
    // the min stops rounding from passing 1.
    const double u0 = cursor, u1 = std::min(1.0, cursor + (b - a) / span);
    cursor = u1;
    std::vector<P4> seg = (ts > 0 || te < 1) ? bezier_portion(s.poles, ts, te) : s.poles;
    if (!rational) {
      SegmentCoefficients poles(seg.size());
      for (size_t i = 0; i < seg.size(); ++i)
        for (int c = 0; c < 3; ++c) poles[i][size_t(c)] = seg[i][size_t(c)] / seg[i][3];
      out.blocks.push_back(curve_block(bezier_to_power(poles), u0, u1));
      continue;
    }
    std::vector<std::pair<std::pair<double, double>, SegmentCoefficients>> parts;
    // Aim well inside the tolerance; accept the tolerance itself before refusing.
    const double aim = std::min(tolerance_, std::max(1e-7 * diag, 1e-12));
    if (!approximate_rational(seg, 0.0, 1.0, aim, kRationalDepth, parts)) {
      // The failed attempt may have left pieces behind, which would otherwise double the new ones.
      parts.clear();
      if (!approximate_rational(seg, 0.0, 1.0, tolerance_, kRationalDepth, parts)) throw IgesRefused{1375, ""};
    }
    for (auto& [range, c] : parts)
      out.blocks.push_back(curve_block(c, u0 + (u1 - u0) * range.first, u0 + (u1 - u0) * range.second));
  }
  return out;
}

// ---- surfaces ----

namespace {

// A tensor patch from its Bezier net (u index fastest): power basis in u
// and v.
PolyBlock patch_from_net(const std::vector<SegmentCoefficients>& net /* [v][u] */) {
  // Converts along u first, row by row, then treats each power of u as a curve in v and converts
  // that. The net is indexed by v and then by u.
  const int nv = int(net.size()), nu = int(net[0].size());
  std::vector<SegmentCoefficients> rows(static_cast<size_t>(nv));
  for (int j = 0; j < nv; ++j) rows[size_t(j)] = bezier_to_power(net[size_t(j)]);
  PolyBlock b(nu, nv);
  for (int i = 0; i < nu; ++i) {
    SegmentCoefficients col(static_cast<size_t>(nv));
    for (int j = 0; j < nv; ++j) col[size_t(j)] = rows[size_t(j)][size_t(i)];
    const SegmentCoefficients c = bezier_to_power(col);
    for (int j = 0; j < nv; ++j)
      for (int a = 0; a < 3; ++a) b.at(a + 1, i + 1, j + 1) = c[size_t(j)][size_t(a)];
  }
  return b;
}

}  // namespace

PolySurface IgesConverter::spline_surface(const IgesParams& p, const IgesMatrix& m) const {
  const int M = p.floor_of(3), N = p.floor_of(4);
  if (M < 0 || N < 0 || int64_t(M) * N * 48 > int64_t(p.count())) throw IgesFormatError{"patch counts"};
  size_t k = 4;
  std::vector<double> tu(static_cast<size_t>(M + 1)), tv(size_t(N + 1));
  for (auto& x : tu) x = p.at(++k);
  for (auto& x : tv) x = p.at(++k);
  PolySurface s;
  s.patches_u = M;
  s.patches_v = N;
  // The coefficient sets run along u within each v segment, each followed
  // by one set that closes the u row.
  for (int j = 1; j <= N; ++j) {
    for (int i = 1; i <= M; ++i) {
      // The segment lengths rescale the coefficients to a local 0..1 in both directions: with du =
      // 2 and dv = 3 the coefficient of u squared times v is multiplied by 4 * 3 = 12.
      const double du = tu[size_t(i)] - tu[size_t(i - 1)], dv = tv[size_t(j)] - tv[size_t(j - 1)];
      PolyBlock b(4, 4);
      for (int a = 1; a <= 3; ++a)
        for (int q = 0; q < 4; ++q)
          for (int pp = 0; pp < 4; ++pp) b.at(a, pp + 1, q + 1) = p.at(++k) * std::pow(du, pp) * std::pow(dv, q);
      k += 48;
      transform_block(b, m);
      // These patches keep the file's own breakpoints as their range, unlike the curves, which are
      // spread over 0..1.
      b.u0 = tu[size_t(i - 1)];
      b.v0 = tv[size_t(j - 1)];
      b.u1 = tu[size_t(i)];
      b.v1 = tv[size_t(j)];
      s.patches.push_back(std::move(b));
    }
  }
  return s;
}

// Splits the pole net in both directions into Bezier patches, still in homogeneous coordinates,
// and converts each patch directly or by interpolation. The patches come out with u running
// fastest.
PolySurface IgesConverter::bspline_surface(const IgesParams& p, const IgesMatrix& m) const {
  const int K1 = p.floor_of(1), K2 = p.floor_of(2), M1 = p.floor_of(3), M2 = p.floor_of(4);
  if (M1 > 20 || M2 > 20) note_({1473, ""});
  if (M1 < 1 || M2 < 1 || K1 < M1 || K2 < M2) throw IgesFormatError{"surface indices and degrees"};
  if (M1 + 1 > kMaxOrder || M2 + 1 > kMaxOrder) throw IgesRefused{1381, std::to_string(std::max(M1, M2) + 1)};
  const int64_t A = int64_t(K1) + M1 + 1, B = int64_t(K2) + M2 + 1;
  const int64_t np = (int64_t(K1) + 1) * (int64_t(K2) + 1);
  // Nine leading values, both knot vectors, a weight and three coordinates per pole and four range
  // limits, tested before the vectors are sized.
  if (9 + (A + 1) + (B + 1) + 4 * np + 4 > int64_t(p.count())) throw IgesFormatError{"parameter list shorter than its counts"};
  size_t k = 9;
  std::vector<double> S(static_cast<size_t>(A + 1)), T(size_t(B + 1));
  for (auto& x : S) x = p.at(++k);
  for (auto& x : T) x = p.at(++k);
  for (size_t i = 1; i < S.size(); ++i)
    if (!(S[i] >= S[i - 1])) throw IgesFormatError{"u knots out of order"};
  for (size_t i = 1; i < T.size(); ++i)
    if (!(T[i] >= T[i - 1])) throw IgesFormatError{"v knots out of order"};
  if (!(S[size_t(M1)] < S[size_t(K1 + 1)]) || !(T[size_t(M2)] < T[size_t(K2 + 1)])) throw IgesFormatError{"empty knot range"};
  std::vector<double> W(static_cast<size_t>(np));
  for (auto& w : W) {
    w = p.at(++k);
    if (!(w > 0)) throw IgesFormatError{"weight not above 0"};
  }
  std::vector<P4> net(static_cast<size_t>(np));
  for (int64_t i = 0; i < np; ++i) {
    const Vec3 x = apply_point(m, {0.0, p.at(k + 1), p.at(k + 2), p.at(k + 3)});
    k += 3;
    const double w = W[size_t(i)];
    net[size_t(i)] = {x[1] * w, x[2] * w, x[3] * w, w};
  }
  const bool rational = weights_vary(W);

  // Rows along u, then the columns of the result along v.
  std::vector<std::vector<BezierPiece>> rows;
  for (int j = 0; j <= K2; ++j) {
    // The poles run fastest along u, so a row is K1 + 1 neighbours in the net.
    std::vector<P4> row(net.begin() + int64_t(j) * (K1 + 1), net.begin() + int64_t(j + 1) * (K1 + 1));
    rows.push_back(split_bspline(M1, S, row));
  }
  // Every row is split with the same u knots and so yields the same spans; the first row can speak
  // for them all. The same holds for the columns and the v knots.
  const int pu = int(rows[0].size());
  const int ou = M1 + 1, ov = M2 + 1;
  // For each u span and u pole: the column along v, split.
  std::vector<std::vector<std::vector<BezierPiece>>> cols(static_cast<size_t>(pu));
  for (int us = 0; us < pu; ++us)
    for (int a = 0; a < ou; ++a) {
      std::vector<P4> col(static_cast<size_t>(K2 + 1));
      // The poles stay weighted between the two passes; dividing here would give a different
      // surface whenever the weights vary.
      for (int j = 0; j <= K2; ++j) col[size_t(j)] = rows[size_t(j)][size_t(us)].poles[size_t(a)];
      cols[size_t(us)].push_back(split_bspline(M2, T, col));
    }
  const int pv = int(cols[0][0].size());
  PolySurface s;
  s.patches_u = pu;
  s.patches_v = pv;
  const double diag = diagonal(net);
  for (int vs = 0; vs < pv; ++vs)
    for (int us = 0; us < pu; ++us) {
      std::vector<std::vector<P4>> hnet(static_cast<size_t>(ov), std::vector<P4>(size_t(ou)));
      for (int a = 0; a < ou; ++a)
        for (int b = 0; b < ov; ++b) hnet[size_t(b)][size_t(a)] = cols[size_t(us)][size_t(a)][size_t(vs)].poles[size_t(b)];
      PolyBlock blk;
      if (!rational) {
        std::vector<SegmentCoefficients> cnet(static_cast<size_t>(ov), SegmentCoefficients(size_t(ou)));
        for (int a = 0; a < ou; ++a)
          for (int b = 0; b < ov; ++b)
            for (int c = 0; c < 3; ++c) cnet[size_t(b)][size_t(a)][size_t(c)] = hnet[size_t(b)][size_t(a)][size_t(c)] / hnet[size_t(b)][size_t(a)][3];
        blk = patch_from_net(cnet);
      } else {
        // Tensor interpolation of the rational patch; refused when it
        // cannot be held within the tolerance.
        const Interpolator& it = interpolator();
        const int n = it.d + 1;
        // The exact rational point for comparison: each row is reduced in u with its weights kept,
        // and the single division happens at the end of the v step.
        auto rpoint = [&](double su, double sv) {
          std::vector<P4> col(static_cast<size_t>(ov));
          for (int b = 0; b < ov; ++b) {
            std::vector<P4> r = hnet[size_t(b)];
            for (size_t rr = 1; rr < r.size(); ++rr)
              for (size_t i = 0; i + rr < r.size(); ++i)
                for (int c = 0; c < 4; ++c) r[i][size_t(c)] = (1 - su) * r[i][size_t(c)] + su * r[i + 1][size_t(c)];
            col[size_t(b)] = r[0];
          }
          return rational_point(col, sv);
        };
        std::vector<SegmentCoefficients> byv(static_cast<size_t>(n));  // coefficients in u for each v node
        for (int q = 0; q < n; ++q) {
          std::vector<Vec3> vals;
          for (double x : it.nodes) vals.push_back(rpoint(x, it.nodes[size_t(q)]));
          byv[size_t(q)] = it.fit(vals);
        }
        blk = PolyBlock(n, n);
        // Each u coefficient, known at the ten v nodes, is interpolated in v in its turn. This
        // gives a block of ten by ten coefficients.
        for (int i = 0; i < n; ++i) {
          std::vector<Vec3> vals(static_cast<size_t>(n));
          for (int q = 0; q < n; ++q) vals[size_t(q)] = geometry::vec3_of(byv[size_t(q)][size_t(i)]);
          const SegmentCoefficients c = it.fit(vals);
          for (int j = 0; j < n; ++j)
            for (int a = 0; a < 3; ++a) blk.at(a + 1, i + 1, j + 1) = c[size_t(j)][size_t(a)];
        }
        double worst = 0;
        for (int x = 0; x <= 12; ++x)
          for (int y = 0; y <= 12; ++y)
            worst = std::max(worst, geometry::point_distance(geometry::vec3_of(blk.point(x / 12.0, y / 12.0)),
                                                             rpoint(x / 12.0, y / 12.0)));
        // A rational patch is not subdivided as a curve is, so this one fit must do. It is refused
        // only when it misses both limits: with a tolerance of 0.01 and a net 200000 across, a
        // deviation of up to 0.02 still passes.
        if (worst > tolerance_ && worst > 1e-7 * diag) throw IgesRefused{1375, ""};
      }
      const BezierPiece& ru = rows[0][size_t(us)];
      const BezierPiece& rv = cols[size_t(us)][0][size_t(vs)];
      // Ranges are shifted so that the surface starts at 0 in both directions, but keep the knot
      // spacing: knots 2..5 become 0..3.
      blk.u0 = ru.t0 - S[size_t(M1)];
      blk.u1 = ru.t1 - S[size_t(M1)];
      blk.v0 = rv.t0 - T[size_t(M2)];
      blk.v1 = rv.t1 - T[size_t(M2)];
      s.patches.push_back(std::move(blk));
    }
  return s;
}

// Joins two rails by straight lines. Each rail is converted like any curve, with its own matrix
// applied before the surface's, and B-spline rails keep their stated range.
PolySurface IgesConverter::ruled_surface(const IgesParams& p, const IgesMatrix& m) const {
  const int de1 = p.floor_of(1), de2 = p.floor_of(2);
  // A missing direction flag counts as 0, meaning both rails run the same way.
  const int dirflg = p.has(3) ? p.floor_of(3) : 0;
  PolyCurve c1 = curve(de1, m, true), c2 = curve(de2, m, true);
  if (dirflg == 1) {
    // The second rail runs backwards: reverse its blocks and their order.
    std::reverse(c2.blocks.begin(), c2.blocks.end());
    for (PolyBlock& b : c2.blocks) {
      SegmentCoefficients c(static_cast<size_t>(b.nu));
      for (int i = 0; i < b.nu; ++i)
        for (int a = 0; a < 3; ++a) c[size_t(i)][size_t(a)] = b.at(a + 1, i + 1);
      c = reverse_power(c);
      for (int i = 0; i < b.nu; ++i)
        for (int a = 0; a < 3; ++a) b.at(a + 1, i + 1) = c[size_t(i)][size_t(a)];
      // The range is mirrored along with the polynomial: a block over 0.25..1 becomes 0..0.75.
      // Both old ends are needed for this, hence the two temporaries.
      const double u0 = 1.0 - b.u1, u1 = 1.0 - b.u0;
      b.u0 = u0;
      b.u1 = u1;
    }
  }
  if (c1.blocks.empty() || c2.blocks.empty()) throw IgesRefused{1379, ""};
  // Rails cut differently (an arc in quarters against a line) are cut again
  // at every breakpoint of either, so that patch m joins piece m of one
  // with piece m of the other over the same stretch of the parameter.
  std::vector<double> cuts;
  // An arc cut at 0, 0.5 and 1 against an undivided line gives the breaks 0, 0.5 and 1, hence two
  // patches, the line being halved to match.
  for (const PolyCurve* c : {&c1, &c2})
    for (const PolyBlock& b : c->blocks) {
      cuts.push_back(b.u0);
      cuts.push_back(b.u1);
    }
  std::sort(cuts.begin(), cuts.end());
  std::vector<double> breaks;
  for (double u : cuts)
    if (breaks.empty() || u - breaks.back() > kSameBreak) breaks.push_back(u);
  // The piece of a rail over [a, b], in its own power basis over [0, 1].
  auto piece = [](const PolyCurve& c, double a, double b) -> SegmentCoefficients {
    for (const PolyBlock& x : c.blocks) {
      // The stretch lies between neighbouring breaks, so a block that covers it does so whole, up
      // to the breakpoint tolerance. That tolerance can push the local limits just outside 0..1,
      // which the clamping below undoes.
      if (!(x.u0 <= a + kSameBreak && x.u1 >= b - kSameBreak && x.u1 > x.u0)) continue;
      SegmentCoefficients co(static_cast<size_t>(x.nu));
      for (int i = 0; i < x.nu; ++i)
        for (int q = 0; q < 3; ++q) co[size_t(i)][size_t(q)] = x.at(q + 1, i + 1);
      const double s0 = std::max(0.0, (a - x.u0) / (x.u1 - x.u0)), s1 = std::min(1.0, (b - x.u0) / (x.u1 - x.u0));
      return power_portion(co, s0, s1);
    }
    return {};
  };
  PolySurface s;
  s.patches_v = 1;
  for (size_t k = 0; k + 1 < breaks.size(); ++k) {
    const double u0 = breaks[k], u1 = breaks[k + 1];
    SegmentCoefficients ca = piece(c1, u0, u1), cb = piece(c2, u0, u1);
    // A stretch that one rail does not cover (a gap in a composite).
    if (ca.empty() || cb.empty()) throw IgesRefused{1379, ""};
    // Both rails at the common degree.
    const int n = int(std::max(ca.size(), cb.size()));
    // Degree raising works on poles, so the coefficients go to Bezier form and back. A line
    // against an arc piece is lifted from two coefficients to four.
    ca = bezier_to_power(raise_degree(power_to_bezier(ca), n));
    cb = bezier_to_power(raise_degree(power_to_bezier(cb), n));
    PolyBlock blk(n, 2);
    for (int i = 0; i < n; ++i)
      for (int q = 0; q < 3; ++q) {
        // The patch is ca + v (cb - ca): v = 0 gives the first rail and v = 1 the second.
        blk.at(q + 1, i + 1, 1) = ca[size_t(i)][size_t(q)];
        blk.at(q + 1, i + 1, 2) = cb[size_t(i)][size_t(q)] - ca[size_t(i)][size_t(q)];
      }
    blk.u0 = u0;
    blk.u1 = u1;
    blk.v0 = 0;
    blk.v1 = 1;
    s.patches.push_back(std::move(blk));
  }
  if (s.patches.empty()) throw IgesRefused{1379, ""};
  s.patches_u = int(s.patches.size());
  return s;
}

// Unlike curve, this takes no outer matrix: the entity's own chain is the whole placement. A type
// other than these three is refused with the same text as an unknown curve type.
PolySurface IgesConverter::surface(int sequence) const {
  const IgesDirectoryEntry* e = file_.entry(sequence);
  if (!e) throw IgesFormatError{"pointer " + de(sequence) + " names no entity"};
  const IgesMatrix m = matrix_of(e->matrix);
  const IgesParams p = params_of(sequence);
  switch (e->type) {
    case 114: return spline_surface(p, m);
    case 118: return ruled_surface(p, m);
    case 128: return bspline_surface(p, m);
    default: throw IgesRefused{1373, std::to_string(e->type)};
  }
}

}  // namespace cad_io
