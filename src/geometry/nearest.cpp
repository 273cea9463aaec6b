#include "geometry/nearest.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "frame/command_codes.h"
#include "frame/formatting.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/evaluation.h"
#include "geometry/model.h"
#include "frame/command_state.h"
#include "geometry/neighbours.h"
#include "geometry/store.h"
#include "geometry/vec3.h"
#include "frame/slots.h"
#include "runtime/errors.h"
#include "runtime/trap.h"

namespace cmd = frame::cmd;

namespace geometry {

namespace {

// The point of the block in `slot` at local parameter u, by Horner's rule.
Vec3 block_point(const CoefficientArray& c, int slot, int nu, double u) {
  Vec3 p{};
  for (int axis = 1; axis <= 3; ++axis) {
    double v = 0.0;
    for (int i = nu; i >= 1; --i) v = v * u + c(slot, i, 1, axis);
    p[size_t(axis)] = v;
  }
  return p;
}

// Distance from x to the chord a-c, its foot clamped to the chord.
double chord_distance(const Vec3& x, const Vec3& a, const Vec3& c) {
  const double len2 = dot(c - a, c - a);
  double f = len2 > 0 ? dot(x - a, c - a) / len2 : 0.0;
  f = std::clamp(f, 0.0, 1.0);
  const Vec3 foot{0.0, a[1] + f * (c[1] - a[1]), a[2] + f * (c[2] - a[2]), a[3] + f * (c[3] - a[3])};
  return point_distance(x, foot);
}

// A parameter interval of the search that may hold the nearest point.
struct Bracket {
  double lo, hi;
};

}  // namespace

void pto_sobre_curv(double x, double y, double z, int curve, double& parameter, double& distance, double tolerance,
                    CoefficientArray& coefficients, std::vector<int>& orders, int mode, double& nx, double& ny,
                    double& nz) {
  rt::Trap t("pto_sobre_curv ");
  Model& g = model();
  frame::State& s = frame::state();
  NeighbourState& nb = neighbours();
  const int c = std::abs(curve);
  const int h_len = s.geo_header_length;
  const Vec3 X{0.0, x, y, z};

  int base = 0, blocks = 0;
  t([&] { base = g.curve_table.at(10, c); });
  if (g.zone_search_active == 1) {
    blocks = 1;
  } else if (mode == 0) {
    t([&] { blocks = geo_int(int64_t(base) + h_len); });
  } else {
    blocks = int(orders.size()) - 2;
  }
  if (mode == 0) {
    t([&] {
      coefficients.redim(1, 100, 1, 3);
      orders.assign(2, 0);
    });
  }
  if (!t([&] {
        if (blocks <= 0) rt::raise(rt::kDivisionByZero, "curve without blocks");
      }))
    return;
  const double share = 1.0 / blocks;
  int loaded = 0;

  // The block and local parameter of a global search parameter.
  auto locate = [&](double T, int& k, double& u) {
    k = int(std::floor(T / share)) + 1;
    u = (T - (k - 1) * share) / share;
    if (k > blocks) k = blocks, u = 1.0;
    if (k < 1) k = 1;
  };
  auto slot_of = [&](int k) {
    if (mode != 0) return k;
    if (k != loaded) {
      t([&] {
        int nu = 0, nv = 0;
        coef_de_curv(geo_int(int64_t(base) + h_len + k), nu, nv, coefficients, 1);
        orders.at(1) = nu;
        loaded = k;
      });
    }
    return 1;
  };
  Vec3 P{};
  auto evaluate = [&](double T) {
    int k = 0;
    double u = 0;
    locate(T, k, u);
    const int slot = slot_of(k);
    const int nu = t.value([&] { return orders.at(size_t(slot)); });
    t([&] { PTosceb(u, 0.0, nu, 1, P, coefficients, slot, nx, ny, nz); });
    return point_distance(P, X);
  };

  auto mark = [&] {
    if (s.app_mode != 2) return;
    t([&] {
      const auto at = frame::project(P[1], P[2], P[3]);
      frame::surface_circle(rt::single(at.x), rt::single(at.y), 5.0f, 4);
    });
  };

  double Tbest = 0.0, Ta = 0.0, Tb = 1.0, dmin = 9999.0;
  int S = 2 * blocks + 1;
  bool fallback_done = false;
  Vec3 A{}, Q{};
  // Each search ends in one local minimum, which need not be the nearest:
  // the best of every candidate is kept, and each candidate's interval is
  // searched again on the curve itself at the end.
  double best_d = std::numeric_limits<double>::infinity(), best_T = 0.0;
  std::vector<Bracket> candidates;
  for (;;) {
    dmin = 9999.0;
    double h = (Tb - Ta) / (S - 1);
    double T = Ta - h;
    bool finished = false, ended = false;
    // One sample: true when it ends the search.
    auto sample = [&](double at, bool& improved) {
      A = P;
      const double d = evaluate(at);
      if (d < 0.01) {
        dmin = d, Tbest = at;
        return true;
      }
      if (d < dmin) {
        dmin = d, Tbest = at, improved = true;
        mark();
      }
      return false;
    };
    while (!finished && !ended) {
      bool improved = false;
      for (int i = 1; i <= S && !ended; ++i) {
        T += h;
        if (T < Ta || T > Tb) continue;
        if (sample(T, improved)) {
          ended = true;
          break;
        }
        if (i > 1) {
          double d = dot(Q - X, P - Q);
          const double L = point_distance(P, Q);
          if (L > 0.001) d /= L;
          if (std::fabs(d) < L) {
            const double mid = T - h / 2;
            if (mid >= Ta && mid <= Tb && sample(mid, improved)) ended = true;
            continue;
          }
        }
        Q = P;
      }
      if (ended) break;
      if (point_distance(A, P) > tolerance) improved = true;
      if (!improved) {
        finished = true;
      } else {
        S = 11;
        T = Tbest - h;
        h = h * 2 / 10;
      }
    }
    parameter = Tbest;
    distance = dmin;
    // The interval around the best sample that the last pass spanned.
    candidates.push_back({Tbest - 2 * std::fabs(h), Tbest + 2 * std::fabs(h)});
    if (dmin < best_d) best_d = dmin, best_T = Tbest;
    if (dmin < 0.02 || fallback_done) break;
    fallback_done = true;

    // The nearest chord of an adaptive walk along every block.
    double best_perp = 9999.0;
    // Every accepted chord's distance: the chords near the nearest one are
    // searched again at the end, whether or not a foot falls inside them.
    std::vector<std::pair<double, Bracket>> chords;
    for (int j = 1; j <= blocks; ++j) {
      double hh = std::min(0.1, 0.5 / blocks);
      double TT = double(j - 1) / blocks - hh;
      const double block_end = double(j) / blocks;
      int count = 0;
      bool block_done = false;
      Vec3 B{}, C{};
      while (!block_done) {
        TT += hh / 2;
        if (count == 0) TT += hh / 2;
        A = P;
        evaluate(TT);
        B = P;
        if (count > 0) {
          TT += hh / 2;
          B = P;
          evaluate(TT);
          C = P;
          double d = dot(B - A, C - A);
          const double AC = point_distance(C, A), AB = point_distance(B, A);
          if (AC > 0.001) d /= AC;
          const double dev = std::fabs(d) < AB ? std::sqrt(AB * AB - d * d) : 0.0;
          // The step is halved while the chord strays; a step this small
          // follows any curve the store can hold.
          if (dev > 0.01 && hh > 1e-9) {
            TT -= hh;
            hh /= 2;
            P = A;
          } else {
            chords.push_back({chord_distance(X, A, C), {TT - hh, TT}});
            double d2 = dot(X - A, C - A);
            const double AX = point_distance(X, A);
            if (AC > 0.0001) d2 /= AC;
            if (d2 > 0 && d2 < AC) {
              const double perp = std::fabs(d2) < AX ? std::sqrt(AX * AX - d2 * d2) : 0.0;
              if (perp < best_perp) best_perp = perp, Ta = TT - hh, Tb = TT;
            }
            if (std::fabs(TT - block_end) < 0.0001) block_done = true;
            hh *= 2;
            if (TT + hh > block_end) hh = block_end - TT;
          }
        }
        ++count;
      }
    }
    S = 5;
    // The chords deviate at most 0.01 from the curve: any chord farther than
    // the nearest by more than twice that cannot hold the nearest point. Of
    // the others, each local minimum of the chord distances along the curve
    // stands for its stretch, with the chords either side of it.
    double nearest_chord = std::numeric_limits<double>::infinity();
    for (const auto& c : chords) nearest_chord = std::min(nearest_chord, c.first);
    for (size_t i = 0; i < chords.size(); ++i) {
      const double d = chords[i].first;
      const bool low = (i == 0 || d <= chords[i - 1].first) && (i + 1 == chords.size() || d <= chords[i + 1].first);
      if (!low || d > nearest_chord + 0.03) continue;
      candidates.push_back({chords[i == 0 ? i : i - 1].second.lo, chords[i + 1 == chords.size() ? i : i + 1].second.hi});
    }
  }

  // The ends of the curve are candidates of their own.
  for (double T : {0.0, 1.0}) {
    const double d = evaluate(T);
    if (d < best_d) best_d = d, best_T = T;
  }
  // Each candidate interval is searched on the curve, block by block, by a
  // golden-section search that a Newton step then polishes; a result counts
  // only where it is nearer than the best so far.
  auto refine = [&](int k, double lo, double hi) {
    const int slot = slot_of(k);
    const int nu = t.value([&] { return orders.at(size_t(slot)); });
    if (nu < 1) return;
    auto dist = [&](double u) { return point_distance(block_point(coefficients, slot, nu, u), X); };
    constexpr double kGolden = 0.6180339887498949;
    double a = lo, b = hi;
    double u1 = b - kGolden * (b - a), u2 = a + kGolden * (b - a);
    double f1 = dist(u1), f2 = dist(u2);
    // Down to a millionth of the interval: Newton takes it from there.
    for (int i = 0; i < 30 && b - a > 1e-12; ++i) {
      if (f1 <= f2) {
        b = u2, u2 = u1, f2 = f1;
        u1 = b - kGolden * (b - a), f1 = dist(u1);
      } else {
        a = u1, u1 = u2, f1 = f2;
        u2 = a + kGolden * (b - a), f2 = dist(u2);
      }
    }
    double u = f1 <= f2 ? u1 : u2;
    // Near its minimum the distance changes too little to place the foot
    // finely: Newton on g(u) = (P(u) - X) . P'(u) = 0 does, kept inside the
    // interval and taken only while |g| falls.
    auto slope = [&](double at, double& gp) {
      Vec3 d1{}, d2{};
      for (int axis = 1; axis <= 3; ++axis)
        for (int j = nu; j >= 2; --j) {
          d1[size_t(axis)] = d1[size_t(axis)] * at + (j - 1) * coefficients(slot, j, 1, axis);
          if (j >= 3) d2[size_t(axis)] = d2[size_t(axis)] * at + (j - 1) * (j - 2) * coefficients(slot, j, 1, axis);
        }
      const Vec3 p = block_point(coefficients, slot, nu, at);
      double g = 0;
      gp = 0;
      for (int axis = 1; axis <= 3; ++axis) {
        const double r = p[size_t(axis)] - X[size_t(axis)];
        g += r * d1[size_t(axis)];
        gp += d1[size_t(axis)] * d1[size_t(axis)] + r * d2[size_t(axis)];
      }
      return g;
    };
    double gp = 0, g = slope(u, gp);
    for (int i = 0; i < 12 && gp > 0 && g != 0; ++i) {
      const double next = std::clamp(u - g / gp, lo, hi);
      double gp_next = 0;
      const double g_next = slope(next, gp_next);
      if (!(std::fabs(g_next) < std::fabs(g))) break;
      u = next, g = g_next, gp = gp_next;
    }
    // Newton's root stands unless it lies plainly farther than the golden
    // section's point (a maximum of the distance, say).
    double f = dist(u);
    const double f_golden = std::min(f1, f2);
    if (f > f_golden + 1e-12 * (1.0 + f_golden)) u = f1 <= f2 ? u1 : u2, f = f_golden;
    const double T = (k - 1 + u) * share;
    if (f < best_d) best_d = f, best_T = T;
  };
  // In curve order, so that a block read from the store serves every
  // interval on it in turn.
  std::sort(candidates.begin(), candidates.end(), [](const Bracket& a, const Bracket& b) {
    return a.lo < b.lo || (a.lo == b.lo && a.hi < b.hi);
  });
  candidates.erase(std::unique(candidates.begin(), candidates.end(),
                               [](const Bracket& a, const Bracket& b) { return a.lo == b.lo && a.hi == b.hi; }),
                   candidates.end());
  for (const Bracket& c : candidates) {
    const double lo = std::max(0.0, c.lo), hi = std::min(1.0, c.hi);
    if (!(lo <= hi)) continue;
    int k_lo = 0, k_hi = 0;
    double u_lo = 0, u_hi = 0;
    locate(lo, k_lo, u_lo);
    locate(hi, k_hi, u_hi);
    // An interval ending on a block start does not reach into that block.
    if (k_hi > k_lo && u_hi == 0.0) --k_hi, u_hi = 1.0;
    for (int k = k_lo; k <= k_hi; ++k) refine(k, k == k_lo ? u_lo : 0.0, k == k_hi ? u_hi : 1.0);
  }
  Tbest = best_T;
  dmin = best_d;
  distance = dmin;

  // The foot point.
  int k = 0;
  double u = 0.0;
  locate(Tbest, k, u);
  const int slot = slot_of(k);
  const int nu = t.value([&] { return orders.at(size_t(slot)); });
  if (frame::command_state().current_command == cmd::kCheckPoint) {
    t([&] {
      Array<double, 3> one(100, 1, 3);
      for (int i = 1; i <= nu; ++i)
        for (int axis = 1; axis <= 3; ++axis) one(i, 1, axis) = coefficients(slot, i, 1, axis);
      Vec3 point{}, direction{};
      double speed = 0;
      PTosce(g.contour_point_r, u, 0.0, nu, 1, point, one, direction, g.contour_point_u_signed, speed);
      s.real_settings[frame::kFootCurvatureRadius] = g.contour_point_r;
      s.real_settings[frame::kFootSideValue] = g.contour_point_u_signed;
    });
  }
  t([&] { PTosceb(u, 0.0, nu, 1, P, coefficients, slot, nx, ny, nz); });
  t([&] {
    auto& rs = s.real_settings;
    rs[frame::kFootPoint] = P[1], rs[frame::kFootPoint + 1] = P[2], rs[frame::kFootPoint + 2] = P[3];
    rs[frame::kFootNormal] = nx, rs[frame::kFootNormal + 1] = ny, rs[frame::kFootNormal + 2] = nz;
    s.real_settings[frame::kFootParameter] = u;
  });
  t([&] {
    // The caller's blocks (mode 1) map through the stored curve's ranges
    // only where they are that curve's blocks; otherwise the parameter is the
    // search's own, each block an equal share.
    if (mode != 0 && geo_int(int64_t(base) + h_len) != blocks) {
      parameter = Tbest;
      return;
    }
    const int r = geo_int(int64_t(base) + h_len + k);
    const double u0 = geo_get(int64_t(r) + 2), u1 = geo_get(int64_t(r) + 4);
    parameter = u0 + (u1 - u0) * u;
  });
  if (g.projection_readout_off != 1 && mode == 0)
    t([&] { frame::show_readout(frame::text(1553) + frame::formato(parameter, "##########0.0###")); });
  if (nb.smoothing_limit_pick == 1) {
    if (frame::command_state().current_command == cmd::kSmoothingFirstLimit) g.smoothing_limit_segments[1] = k;
    if (frame::command_state().current_command == cmd::kSmoothingSecondLimit) g.smoothing_limit_segments[2] = k;
  }
}

}  // namespace geometry
