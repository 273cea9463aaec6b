#include "toolkit/curve_dump.h"

#include <algorithm>
#include <cmath>

#include "geometry/store.h"
#include "toolkit/json_lines.h"

namespace toolkit {

std::array<double, 3> Block::at(double s) const {
  std::array<double, 3> p{};
  for (int a = 0; a < 3; ++a)
    for (int i = n; i-- > 0;) p[size_t(a)] = p[size_t(a)] * s + c[a][size_t(i)];
  return p;
}

double Block::speed(double s) const {
  double d2 = 0;
  for (int a = 0; a < 3; ++a) {
    double d = 0;
    for (int i = n; i-- > 1;) d = d * s + i * c[a][size_t(i)];
    d2 += d * d;
  }
  return std::sqrt(d2);
}

namespace {

double gauss(const Block& b, double x0, double x1) {
  static const double x[5] = {0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640, 0.9061798459386640};
  static const double w[5] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665, 0.2369268850561891,
                              0.2369268850561891};
  const double h = (x1 - x0) / 2, m = (x0 + x1) / 2;
  double s = 0;
  for (int k = 0; k < 5; ++k) s += w[k] * b.speed(m + h * x[k]);
  return s * h;
}

// Halves until two halves agree with the whole to `tolerance`. A high order
// evaluated with rounding never agrees to the last digits: the halving
// stops at 2^5 pieces of a 64th, whose five-point rule is then exact far
// below that rounding, and which bounds the work of one length whatever
// the curve.
double length(const Block& b, double x0, double x1, double whole, double tolerance, int depth = 0) {
  const double mid = (x0 + x1) / 2;
  const double left = gauss(b, x0, mid), right = gauss(b, mid, x1);
  const double two = left + right;
  if (depth >= 5 || std::fabs(two - whole) <= tolerance) return two;
  return length(b, x0, mid, left, tolerance, depth + 1) + length(b, mid, x1, right, tolerance, depth + 1);
}

// The length of a block from its start, taken from the lengths of 64 equal
// pieces worked out once and the part of one piece: the search for a point
// at a given length asks for many.
class BlockLength {
 public:
  explicit BlockLength(const Block& b) : b_(b) {
    const double whole = gauss(b, 0, 1);
    tolerance_ = 1e-15 * std::max(1.0, std::fabs(whole));
    cumulative_.push_back(0);
    for (int j = 0; j < kPieces; ++j)
      cumulative_.push_back(cumulative_.back() + piece(double(j) / kPieces, double(j + 1) / kPieces));
  }
  double total() const { return cumulative_.back(); }
  double at(double s) const {
    if (s <= 0) return 0;
    if (s >= 1) return total();
    const int j = std::min(kPieces - 1, int(s * kPieces));
    return cumulative_[size_t(j)] + piece(double(j) / kPieces, s);
  }

 private:
  static constexpr int kPieces = 64;
  double piece(double x0, double x1) const { return length(b_, x0, x1, gauss(b_, x0, x1), tolerance_); }
  const Block& b_;
  double tolerance_ = 0;
  std::vector<double> cumulative_;
};

}  // namespace

std::vector<Block> blocks_of(int list) {
  std::vector<Block> out;
  const int m = geometry::geo_int(list);
  for (int k = 1; k <= m; ++k) {
    const int64_t r = geometry::geo_int(int64_t(list) + k);
    Block b;
    b.n = geometry::geo_int(r);
    const int nv = geometry::geo_int(r + 1);
    b.u0 = geometry::geo_get(r + 2);
    b.u1 = geometry::geo_get(r + 4);
    for (int a = 0; a < 3; ++a)
      for (int i = 0; i < b.n; ++i) b.c[a].push_back(geometry::geo_get(r + 8 + int64_t(a) * b.n * nv + int64_t(i) * nv));
    out.push_back(std::move(b));
  }
  return out;
}

void dump_curve(const std::string& name, const std::vector<Block>& bs) {
  std::vector<std::string> segments, at_parameter, at_length;
  std::vector<double> lengths;
  std::vector<BlockLength> measures;
  double total = 0;
  for (const Block& b : bs) {
    segments.push_back("{\"order\":" + std::to_string(b.n) + ",\"u\":[" + json_number(b.u0) + "," + json_number(b.u1) +
                       "]}");
    measures.emplace_back(b);
    lengths.push_back(measures.back().total());
    total += lengths.back();
  }
  for (int k = 0; k <= 10 && !bs.empty(); ++k) {
    const double t = k / 10.0;
    size_t b = 0;
    while (b + 1 < bs.size() && t > bs[b].u1) ++b;
    const double span = bs[b].u1 - bs[b].u0;
    at_parameter.push_back(json_point(bs[b].at(span != 0 ? (t - bs[b].u0) / span : 0)));
  }
  for (int k = 0; k <= 10 && !bs.empty(); ++k) {
    double want = total * k / 10.0;
    size_t b = 0;
    while (b + 1 < bs.size() && want > lengths[b]) want -= lengths[b++];
    // The local parameter whose length from the block's start is `want`.
    double lo = 0, hi = 1, s = lengths[b] > 0 ? std::min(1.0, want / lengths[b]) : 0;
    for (int it = 0; it < 100 && lengths[b] > 0; ++it) {
      const double f = measures[b].at(s) - want;
      if (std::fabs(f) <= 1e-13 * std::max(1.0, total)) break;
      if (f > 0) hi = s;
      else lo = s;
      if (hi - lo <= 1e-15) break;  // rounding keeps f from reaching 0
      const double v = bs[b].speed(s);
      double next = v > 0 ? s - f / v : (lo + hi) / 2;
      if (!(next > lo && next < hi)) next = (lo + hi) / 2;
      s = next;
    }
    if (k == 10) s = 1;
    at_length.push_back(json_point(bs[b].at(s)));
  }
  toolkit::Line("curve")
      .text("name", name)
      .raw("segments", toolkit::json_array(segments))
      .number("length", total)
      .raw("at_parameter", toolkit::json_array(at_parameter))
      .raw("at_length", toolkit::json_array(at_length))
      .print();
}


}  // namespace toolkit
