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

BlockResult patch_nearest_point(const Vec3& p, const BlockCoefficients& b) {
  BlockResult out;
  if (b.nu < 1 || b.nv < 1) return out;
  const bool curve = b.nv == 1;
  // Coarse start: the nearest of a grid of samples, finer for higher orders.
  const int nu_samples = std::clamp(2 * b.nu + 2, 6, 32);
  const int nv_samples = curve ? 0 : std::clamp(2 * b.nv + 2, 6, 32);
  double u = 0, v = 0, best = std::numeric_limits<double>::infinity();
  for (int a = 0; a <= nu_samples; ++a)
    for (int c = 0; c <= nv_samples; ++c) {
      const double su = double(a) / nu_samples, sv = nv_samples ? double(c) / nv_samples : 0.0;
      const double d = squared(point_at(b, su, sv) - p);
      if (d < best) best = d, u = su, v = sv;
    }
  // Newton on f = |S - P|^2 / 2 inside the unit square: a parameter on its
  // bound whose gradient points outward stays there; a step that does not
  // lower f is halved, a bounded number of times.
  double f = best / 2;
  for (int iteration = 0; iteration < 50; ++iteration) {
    const Eval e = evaluate(b, u, v);
    const Vec3 r = e.s - p;
    const double gu = dot(r, e.su), gv = curve ? 0.0 : dot(r, e.sv);
    const bool free_u = !((u <= 0 && gu > 0) || (u >= 1 && gu < 0));
    const bool free_v = !curve && !((v <= 0 && gv > 0) || (v >= 1 && gv < 0));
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
      nv_ = curve ? 0.0 : std::clamp(v + step * dv, 0.0, 1.0);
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
  const Eval e = evaluate(b, u, v);
  out.u = u;
  out.v = v;
  out.foot = e.s;
  const Vec3 r = p - e.s;
  out.distance = norm(r);
  if (curve) {
    const double l = norm(e.su);
    out.normal = l > 1e-300 ? (1.0 / l) * e.su : Vec3{};
  } else {
    const Vec3 n = geometry::cross(e.su, e.sv);
    const double l = norm(n);
    out.normal = l > 1e-300 ? (1.0 / l) * n : Vec3{};
    if (dot(r, out.normal) < 0) out.distance = -out.distance;
  }
  return out;
}

void dista_a_restri_curv(const StoreRecords& s, Element el, const Vec3& p, Vec3& nominal, Vec3& edge, double& distance) {
  distance = kNoDistance;
  const int64_t base = el.base;
  if (base == 0 || el.form == 0) return;
  const int loops = s.whole(base + 15);
  if (loops < 0 || loops > s.last()) rt::raise(rt::kSubscriptOutOfRange, "loops at record " + std::to_string(base + 15));
  BlockCoefficients block;
  std::vector<int64_t> blocks;
  for (int k = 1; k <= loops; ++k) {
    int64_t r = s.record_number(base + 15 + k);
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
        const BlockResult b = patch_nearest_point(p, block);
        if (std::fabs(distance) > std::fabs(b.distance)) {
          distance = b.distance;
          nominal = b.foot;
          edge = b.normal;
        }
      }
      if (v >= 0) break;
      ++r;
    }
  }
}

void dista_a_cons(const StoreRecords& s, Element e, const Vec3& p, double& distance, Vec3& nominal, Vec3& edge) {
  Vec3 found{};
  dista_a_restri_curv(s, e, p, found, edge, distance);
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
