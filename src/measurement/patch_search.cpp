#include "measurement/patch_search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "runtime/errors.h"

namespace measurement {

using namespace geometry::vector_operators;
using geometry::dot;
using geometry::norm;

double StoreRecords::at(int64_t record) const {
  if (record < 1 || record > last()) rt::raise(rt::kBadRecordNumber, "geo.boe record " + std::to_string(record));
  return r_[size_t(record)];
}

int StoreRecords::whole(int64_t record) const {
  const double v = at(record);
  if (!std::isfinite(v) || std::fabs(v) > 2.0e9)
    rt::raise(rt::kBadRecordNumber, "geo.boe record " + std::to_string(record) + " holds no whole number");
  const double r = std::nearbyint(v);  // the default rounding mode: halves to even
  return int(r);
}

int64_t StoreRecords::record_number(int64_t record) const {
  const int n = whole(record);
  if (n < 1 || n > last())
    rt::raise(rt::kBadRecordNumber, "geo.boe record " + std::to_string(record) + " names no record");
  return n;
}

void read_block(const StoreRecords& s, int64_t g, BlockCoefficients& b) {
  const int nu = s.whole(g), nv = s.whole(g + 1);
  if (nu < 1 || nu > kMaxBlockOrder || nv < 1 || nv > kMaxBlockOrder)
    rt::raise(rt::kSubscriptOutOfRange, "block at record " + std::to_string(g) + ": " + std::to_string(nu) + " x " +
                                            std::to_string(nv) + " coefficients");
  // The whole run must lie in the store before any of it is read.
  s.at(g + 7 + 3 * int64_t(nu) * nv);
  b.nu = nu;
  b.nv = nv;
  int64_t r = g + 8;
  for (int axis = 1; axis <= 3; ++axis)
    for (int i = 1; i <= nu; ++i)
      for (int j = 1; j <= nv; ++j) {
        const double c = s.at(r++);
        if (!std::isfinite(c)) rt::raise(rt::kOverflow, "block at record " + std::to_string(g));
        b.at(i, j, axis) = c;
      }
}

namespace {

// The point and its first and second partial derivatives.
struct Eval {
  Vec3 s{}, su{}, sv{}, suu{}, suv{}, svv{};
};

// Horner's rule for a value and its first two derivatives.
inline void horner(const double* c, int n, double x, double& p, double& d1, double& d2) {
  p = c[n - 1];
  d1 = 0;
  d2 = 0;
  for (int k = n - 2; k >= 0; --k) {
    d2 = d2 * x + d1;
    d1 = d1 * x + p;
    p = p * x + c[k];
  }
  d2 *= 2;
}

Eval evaluate(const BlockCoefficients& b, double u, double v) {
  Eval e;
  std::array<double, kMaxBlockOrder> a{}, au{}, auu{};
  for (int axis = 1; axis <= 3; ++axis) {
    for (int j = 1; j <= b.nv; ++j)
      horner(&b.c[size_t(((axis - 1) * kMaxBlockOrder + (j - 1)) * kMaxBlockOrder)], b.nu, u, a[size_t(j - 1)],
             au[size_t(j - 1)], auu[size_t(j - 1)]);
    double s, sv, svv, su, suv, d2u, suu, d1, d2;
    horner(a.data(), b.nv, v, s, sv, svv);
    horner(au.data(), b.nv, v, su, suv, d2u);
    horner(auu.data(), b.nv, v, suu, d1, d2);
    e.s[size_t(axis)] = s;
    e.su[size_t(axis)] = su;
    e.sv[size_t(axis)] = sv;
    e.suu[size_t(axis)] = suu;
    e.suv[size_t(axis)] = suv;
    e.svv[size_t(axis)] = svv;
  }
  return e;
}

Vec3 point_at(const BlockCoefficients& b, double u, double v) {
  Vec3 out{};
  std::array<double, kMaxBlockOrder> a{};
  for (int axis = 1; axis <= 3; ++axis) {
    for (int j = 1; j <= b.nv; ++j) {
      const double* c = &b.c[size_t(((axis - 1) * kMaxBlockOrder + (j - 1)) * kMaxBlockOrder)];
      double p = c[b.nu - 1];
      for (int k = b.nu - 2; k >= 0; --k) p = p * u + c[k];
      a[size_t(j - 1)] = p;
    }
    double p = a[size_t(b.nv - 1)];
    for (int k = b.nv - 2; k >= 0; --k) p = p * v + a[size_t(k)];
    out[size_t(axis)] = p;
  }
  return out;
}

double squared(const Vec3& a) { return dot(a, a); }

}  // namespace

BlockPoint ptosbe(double u, double v, const BlockCoefficients& b) {
  const Eval e = evaluate(b, u, v);
  BlockPoint out;
  out.point = e.s;
  out.du = e.su;
  out.dv = e.sv;
  const Vec3 n = geometry::cross(e.su, e.sv);
  const double l = std::max(norm(n), 0.0001);
  out.normal = (1.0 / l) * n;
  return out;
}

namespace {

// Every parameter interval of [0, 1] that holds a root of the polynomial
// whose Bernstein coefficients are `b`: an interval whose coefficients
// change sign once holds exactly one; more sign changes split it in two.
// A derivative that rounding keeps near zero along a whole stretch (a
// point at the centre of an arc) is bounded by `budget` splits.
void root_intervals(const std::vector<double>& b, double lo, double hi, int depth, int& budget,
                    std::vector<std::pair<double, double>>& out) {
  int changes = 0;
  double last = 0;
  for (double c : b) {
    if (c == 0) continue;
    if (last != 0 && (c > 0) != (last > 0)) ++changes;
    last = c;
  }
  if (changes == 0 && b.front() != 0 && b.back() != 0) return;
  if (changes <= 1 || depth >= 48 || --budget <= 0) {
    out.push_back({lo, hi});
    return;
  }
  // De Casteljau at the middle: the left half's coefficients are the first
  // of each row, the right half's the last.
  std::vector<double> left(b.size()), right(b.size()), w = b;
  const size_t n = b.size() - 1;
  left[0] = w[0];
  right[n] = w[n];
  for (size_t r = 1; r <= n; ++r) {
    for (size_t k = 0; k + r <= n; ++k) w[k] = 0.5 * (w[k] + w[k + 1]);
    left[r] = w[0];
    right[n - r] = w[n - r];
  }
  const double mid = 0.5 * (lo + hi);
  root_intervals(left, lo, mid, depth + 1, budget, out);
  root_intervals(right, mid, hi, depth + 1, budget, out);
}

// The nearest point of p on a curve block: the distance along the block
// has its minima at the ends or where (C - p) . C' changes sign, and every
// such root is bracketed before it is refined, so no nearer stretch of a
// wavy curve is missed.
double nearest_on_curve(const BlockCoefficients& b, const Vec3& p) {
  const int n = b.nu;
  if (n < 2) return 0.0;
  // (C - p) . C' in the power basis: degree 2n - 3.
  std::vector<double> g(size_t(2 * n - 2), 0.0);
  for (int axis = 1; axis <= 3; ++axis)
    for (int i = 1; i <= n; ++i) {
      const double ci = b.at(i, 1, axis) - (i == 1 ? p[size_t(axis)] : 0.0);
      for (int k = 2; k <= n; ++k) g[size_t(i - 1 + k - 2)] += ci * (k - 1) * b.at(k, 1, axis);
    }
  const int degree = int(g.size()) - 1;
  // The Bernstein coefficients: b_k = sum over i <= k of C(k, i) / C(n, i) a_i.
  std::vector<double> bern(g.size(), 0.0);
  for (int k = 0; k <= degree; ++k) {
    double ratio = 1;
    for (int i = 0; i <= k; ++i) {
      if (i > 0) ratio *= double(k - i + 1) / double(degree - i + 1);
      bern[size_t(k)] += ratio * g[size_t(i)];
    }
  }
  std::vector<std::pair<double, double>> intervals;
  int budget = 512;
  root_intervals(bern, 0.0, 1.0, 0, budget, intervals);
  auto slope = [&](double u) {
    const Eval e = evaluate(b, u, 0.0);
    return dot(e.s - p, e.su);
  };
  auto f = [&](double u) { return squared(point_at(b, u, 0.0) - p); };
  double best_u = 0.0, best = f(0.0);
  auto consider = [&](double u) {
    const double d = f(u);
    if (d < best) best = d, best_u = u;
  };
  consider(1.0);
  for (auto [lo, hi] : intervals) {
    double glo = slope(lo), ghi = slope(hi);
    if (glo <= 0 && ghi >= 0 && glo != ghi) {
      // A minimum inside: bisection keeps the bracket to the last bit.
      for (int k = 0; k < 200 && hi - lo > 1e-16; ++k) {
        const double mid = 0.5 * (lo + hi), gm = slope(mid);
        if (gm == 0) {
          lo = hi = mid;
          break;
        }
        (gm < 0 ? lo : hi) = mid;
      }
      consider(0.5 * (lo + hi));
    } else {
      // A maximum, or a root the rounding hides: the stretch's own best.
      consider(lo);
      consider(0.5 * (lo + hi));
      consider(hi);
    }
  }
  return best_u;
}

// The block along one side of a patch as a curve block in the free
// parameter: side 0 u = 0, 1 u = 1 (curves in v); 2 v = 0, 3 v = 1 (in u).
BlockCoefficients patch_side(const BlockCoefficients& b, int side) {
  BlockCoefficients c;
  const bool in_v = side < 2;
  c.nu = in_v ? b.nv : b.nu;
  c.nv = 1;
  for (int axis = 1; axis <= 3; ++axis)
    for (int i = 1; i <= b.nu; ++i)
      for (int j = 1; j <= b.nv; ++j) {
        const double x = b.at(i, j, axis);
        if (side == 0 && i == 1) c.at(j, 1, axis) += x;
        if (side == 1) c.at(j, 1, axis) += x;
        if (side == 2 && j == 1) c.at(i, 1, axis) += x;
        if (side == 3) c.at(i, 1, axis) += x;
      }
  return c;
}

// Newton on f = |S - P|^2 / 2 from (u, v) inside the unit square: a
// parameter on its bound whose gradient points outward stays there; a step
// that does not lower f is halved, a bounded number of times.
void refine_on_patch(const BlockCoefficients& b, const Vec3& p, double& u, double& v, double& f) {
  for (int iteration = 0; iteration < 50; ++iteration) {
    const Eval e = evaluate(b, u, v);
    const Vec3 r = e.s - p;
    const double gu = dot(r, e.su), gv = dot(r, e.sv);
    const bool free_u = !((u <= 0 && gu > 0) || (u >= 1 && gu < 0));
    const bool free_v = !((v <= 0 && gv > 0) || (v >= 1 && gv < 0));
    if (!free_u && !free_v) break;
    double huu = dot(e.su, e.su) + dot(r, e.suu), huv = dot(e.su, e.sv) + dot(r, e.suv),
           hvv = dot(e.sv, e.sv) + dot(r, e.svv);
    double du = 0, dv = 0;
    auto solve = [&] {
      if (free_u && free_v) {
        const double det = huu * hvv - huv * huv;
        if (!(huu > 0 && det > 0)) return false;
        du = -(hvv * gu - huv * gv) / det;
        dv = -(huu * gv - huv * gu) / det;
      } else if (free_u) {
        if (!(huu > 0)) return false;
        du = -gu / huu;
      } else {
        if (!(hvv > 0)) return false;
        dv = -gv / hvv;
      }
      return true;
    };
    if (!solve()) {
      // Away from the minimum: the Gauss-Newton matrix, which is never indefinite.
      const double scale = 1e-12 * (dot(e.su, e.su) + dot(e.sv, e.sv) + 1e-30);
      huu = dot(e.su, e.su) + scale;
      hvv = dot(e.sv, e.sv) + scale;
      huv = dot(e.su, e.sv);
      if (!solve()) break;
    }
    double step = 1.0, nu_ = u, nv_ = v, fn = f;
    bool lowered = false;
    for (int halving = 0; halving < 30; ++halving, step /= 2) {
      nu_ = std::clamp(u + step * du, 0.0, 1.0);
      nv_ = std::clamp(v + step * dv, 0.0, 1.0);
      fn = squared(point_at(b, nu_, nv_) - p) / 2;
      if (fn <= f) {
        lowered = true;
        break;
      }
    }
    if (!lowered) break;
    const double moved = std::max(std::fabs(nu_ - u), std::fabs(nv_ - v));
    u = nu_, v = nv_, f = fn;
    if (moved < 1e-14) break;
  }
}

// The nearest point of p on a patch: Newton from every local minimum of a
// sampling grid, and the sides searched as curves, since the nearest point
// of a patch is either inside it or on one of its sides.
void nearest_on_patch(const BlockCoefficients& b, const Vec3& p, double& best_u, double& best_v) {
  const int nu_samples = std::clamp(2 * b.nu + 2, 6, 32), nv_samples = std::clamp(2 * b.nv + 2, 6, 32);
  std::vector<double> grid(size_t((nu_samples + 1) * (nv_samples + 1)));
  auto at = [&](int a, int c) -> double& { return grid[size_t(a * (nv_samples + 1) + c)]; };
  for (int a = 0; a <= nu_samples; ++a)
    for (int c = 0; c <= nv_samples; ++c)
      at(a, c) = squared(point_at(b, double(a) / nu_samples, double(c) / nv_samples) - p) / 2;
  struct Start {
    double f;
    int a, c;
  };
  std::vector<Start> starts;
  for (int a = 0; a <= nu_samples; ++a)
    for (int c = 0; c <= nv_samples; ++c) {
      bool lowest = true;
      for (int da = -1; da <= 1 && lowest; ++da)
        for (int dc = -1; dc <= 1 && lowest; ++dc) {
          const int x = a + da, y = c + dc;
          if ((da || dc) && x >= 0 && y >= 0 && x <= nu_samples && y <= nv_samples && at(x, y) < at(a, c)) lowest = false;
        }
      if (lowest) starts.push_back({at(a, c), a, c});
    }
  std::stable_sort(starts.begin(), starts.end(), [](const Start& x, const Start& y) { return x.f < y.f; });
  if (starts.size() > 12) starts.resize(12);
  double best = std::numeric_limits<double>::infinity();
  best_u = best_v = 0;
  auto consider = [&](double u, double v, double f) {
    if (f < best) best = f, best_u = u, best_v = v;
  };
  for (const Start& s : starts) {
    double u = double(s.a) / nu_samples, v = double(s.c) / nv_samples, f = s.f;
    refine_on_patch(b, p, u, v, f);
    consider(u, v, f);
  }
  for (int side = 0; side < 4; ++side) {
    const double t = nearest_on_curve(patch_side(b, side), p);
    const double u = side == 0 ? 0.0 : side == 1 ? 1.0 : t, v = side == 2 ? 0.0 : side == 3 ? 1.0 : t;
    double ru = u, rv = v, f = squared(point_at(b, u, v) - p) / 2;
    // From a side's nearest point the patch may still fall inward.
    refine_on_patch(b, p, ru, rv, f);
    consider(ru, rv, f);
  }
}

// Where a derivative vanishes at (u, v) (a collapsed corner, a curve that
// stops), the limit of the direction from inside the block stands for it.
template <typename Direction>
Vec3 limit_direction(const BlockCoefficients& b, double u, double v, Direction direction) {
  Vec3 d = direction(evaluate(b, u, v));
  const Eval middle = evaluate(b, 0.5, 0.5);
  const double scale = dot(middle.su, middle.su) + dot(middle.sv, middle.sv);
  // Relative to the block's own size, and never below what rounding leaves
  // of a block of zero length.
  const double wanted = std::max(1e-18 * scale * (b.nv == 1 ? 1.0 : scale), 1e-24);
  double l = dot(d, d);
  for (double t = 1e-7; l <= wanted && t <= 0.1; t *= 10) {
    d = direction(evaluate(b, u + t * (0.5 - u), b.nv == 1 ? 0.0 : v + t * (0.5 - v)));
    l = dot(d, d);
  }
  return l > wanted ? (1.0 / std::sqrt(l)) * d : Vec3{};
}

}  // namespace

BlockResult patch_nearest_point(const Vec3& p, const BlockCoefficients& b) {
  BlockResult out;
  if (b.nu < 1 || b.nv < 1) return out;
  const bool curve = b.nv == 1;
  double u = 0, v = 0;
  if (curve) u = nearest_on_curve(b, p);
  else nearest_on_patch(b, p, u, v);
  const Eval e = evaluate(b, u, v);
  out.u = u;
  out.v = v;
  out.foot = e.s;
  const Vec3 r = p - e.s;
  out.distance = norm(r);
  if (curve) {
    out.normal = limit_direction(b, u, v, [](const Eval& x) { return x.su; });
  } else {
    out.normal = limit_direction(b, u, v, [](const Eval& x) { return geometry::cross(x.su, x.sv); });
    if (dot(r, out.normal) < 0) out.distance = -out.distance;
  }
  return out;
}

namespace {

// Twice the vector area of a loop's blocks, sampled in order: its sense
// against the surface normal tells which way the loop runs.
void add_loop_area(const BlockCoefficients& b, Vec3& area, Vec3& last, bool& started) {
  const int samples = std::max(8, 2 * b.nu);
  for (int k = 0; k <= samples; ++k) {
    const Vec3 q = point_at(b, double(k) / samples, 0.0);
    if (started) area = area + geometry::cross(last, q);
    last = q;
    started = true;
  }
}

}  // namespace

void dista_a_restri_curv(const StoreRecords& s, Element el, const Vec3& p, Vec3& nominal, Vec3& edge, double& distance,
                         EdgeSearchNotes* notes) {
  distance = kNoDistance;
  const int64_t base = el.base;
  if (base == 0 || el.form == 0) return;
  const int loops = s.whole(base + 15);
  if (loops < 0 || loops > s.last()) rt::raise(rt::kSubscriptOutOfRange, "loops at record " + std::to_string(base + 15));
  BlockCoefficients block;
  std::vector<int64_t> blocks;
  // The vector area of every loop and the loop of the nearest block: the
  // largest loop bounds the face from outside, the others are holes.
  std::vector<Vec3> areas;
  int nearest_loop = -1;
  for (int k = 1; k <= loops; ++k) {
    int64_t r = s.record_number(base + 15 + k);
    Vec3 area{}, first{}, last{};
    bool started = false;
    for (;;) {
      const int v = s.whole(r);
      const int64_t count_record = std::abs(int64_t(v));
      if (count_record < 1 || count_record > s.last())
        rt::raise(rt::kBadRecordNumber, "loop reference at record " + std::to_string(r));
      const int c = s.whole(count_record);
      if (c < 0 || c > s.last()) rt::raise(rt::kSubscriptOutOfRange, "block count at record " + std::to_string(count_record));
      // Every block of the trimming curve is read before the first is searched.
      blocks.clear();
      for (int e = 1; e <= c; ++e) blocks.push_back(s.record_number(count_record + e));
      for (int64_t g : blocks) {
        read_block(s, g, block);
        if (!started) first = point_at(block, 0.0, 0.0);
        add_loop_area(block, area, last, started);
        const BlockResult b = patch_nearest_point(p, block);
        // A block without a direction (of zero length) bounds nothing: the
        // blocks on either side of it meet at its point.
        if (b.normal == Vec3{}) {
          if (notes) ++notes->degenerate_blocks;
          continue;
        }
        if (std::fabs(distance) > std::fabs(b.distance)) {
          distance = b.distance;
          nominal = b.foot;
          edge = b.normal;
          nearest_loop = k - 1;
        }
      }
      if (v >= 0) break;
      ++r;
    }
    if (started) area = area + geometry::cross(last, first);
    areas.push_back(area);
  }
  if (notes && nearest_loop >= 0) {
    size_t outer = 0;
    for (size_t k = 1; k < areas.size(); ++k)
      if (norm(areas[k]) > norm(areas[outer])) outer = k;
    const Vec3& a = areas[size_t(nearest_loop)];
    notes->face_side = size_t(nearest_loop) == outer ? a : -1.0 * a;
  }
}

void dista_a_cons(const StoreRecords& s, Element e, const Vec3& p, double& distance, Vec3& nominal, Vec3& edge,
                  EdgeSearchNotes* notes) {
  Vec3 found{};
  dista_a_restri_curv(s, e, p, found, edge, distance, notes);
  nominal = found;
}

bool mesure_pto(const StoreRecords& s, Element e, const Vec3& p, Vec3& foot, Vec3& normal) {
  const int64_t base = e.base;
  if (base == 0) return false;
  const int form = s.whole(base + 2);
  const int m = s.whole(base + 15);
  int64_t list = base + 15;
  int count = m;
  if (form > 0) {
    if (m < 0 || m > s.last()) rt::raise(rt::kSubscriptOutOfRange, "loops at record " + std::to_string(base + 15));
    list = s.record_number(base + 16 + m);
    count = s.whole(list);
  }
  if (count < 0 || count > s.last()) rt::raise(rt::kSubscriptOutOfRange, "blocks at record " + std::to_string(list));
  double best = kNoDistance;
  bool found = false;
  BlockCoefficients block;
  for (int b = 1; b <= count; ++b) {
    read_block(s, s.record_number(list + b), block);
    const BlockResult r = patch_nearest_point(p, block);
    if (std::fabs(best) > std::fabs(r.distance)) {
      best = r.distance;
      foot = r.foot;
      normal = r.normal;
      found = true;
    }
  }
  return found;
}

int64_t last_block_record(const StoreRecords& s, int64_t base) {
  int64_t last = 0;
  auto load = [&](int64_t count_record) {
    const int c = s.whole(count_record);
    if (c < 0 || c > s.last()) rt::raise(rt::kSubscriptOutOfRange, "block count at record " + std::to_string(count_record));
    for (int e = 1; e <= c; ++e) last = s.record_number(count_record + e);
  };
  if (s.whole(base + 2) > 0) {
    const int m = s.whole(base + 15);
    if (m < 0 || m > s.last()) rt::raise(rt::kSubscriptOutOfRange, "loops at record " + std::to_string(base + 15));
    for (int k = 1; k <= m; ++k)
      for (int64_t r = s.record_number(base + 15 + k);; ++r) {
        const int v = s.whole(r);
        const int64_t ref = std::abs(int64_t(v));
        if (ref < 1 || ref > s.last()) rt::raise(rt::kBadRecordNumber, "loop reference at record " + std::to_string(r));
        load(ref);
        if (v >= 0) break;
      }
  } else {
    load(base + 15);
  }
  return last;
}

}  // namespace measurement
