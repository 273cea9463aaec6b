#include "geometry/nearest.h"

#include <cmath>

#include "frame/formatting.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/evaluation.h"
#include "geometry/model.h"
#include "frame/command_state.h"
#include "geometry/neighbours.h"
#include "geometry/store.h"
#include "frame/slots.h"
#include "runtime/errors.h"
#include "runtime/trap.h"

namespace geometry {

namespace {

double dot(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1) {
  return (a1[1] - a0[1]) * (b1[1] - b0[1]) + (a1[2] - a0[2]) * (b1[2] - b0[2]) + (a1[3] - a0[3]) * (b1[3] - b0[3]);
}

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
          double d = dot(X, Q, Q, P);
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
    if (dmin < 0.02 || fallback_done) break;
    fallback_done = true;

    // The nearest chord of an adaptive walk along every block.
    double best_perp = 9999.0;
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
          double d = dot(A, B, A, C);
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
            double d2 = dot(A, X, A, C);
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
  }

  // The foot point.
  int k = 0;
  double u = 0.0;
  locate(Tbest, k, u);
  const int slot = slot_of(k);
  const int nu = t.value([&] { return orders.at(size_t(slot)); });
  if (frame::command_state().current_command == 173) {
    t([&] {
      Array<double, 3> one(100, 1, 3);
      for (int i = 1; i <= nu; ++i)
        for (int axis = 1; axis <= 3; ++axis) one(i, 1, axis) = coefficients(slot, i, 1, axis);
      Vec3 point{}, direction{};
      double speed = 0;
      PTosce(g.contour_point_r, u, 0.0, nu, 1, point, one, direction, g.contour_point_u_signed, speed);
      s.real_settings[88] = g.contour_point_r;
      s.real_settings[89] = g.contour_point_u_signed;
    });
  }
  t([&] { PTosceb(u, 0.0, nu, 1, P, coefficients, slot, nx, ny, nz); });
  t([&] {
    s.real_settings[78] = P[1], s.real_settings[79] = P[2], s.real_settings[80] = P[3];
    s.real_settings[81] = nx, s.real_settings[82] = ny, s.real_settings[83] = nz;
    s.real_settings[84] = u;
  });
  t([&] {
    const int r = geo_int(int64_t(base) + h_len + k);
    const double u0 = geo_get(int64_t(r) + 2), u1 = geo_get(int64_t(r) + 4);
    parameter = u0 + (u1 - u0) * u;
  });
  if (g.projection_readout_off != 1 && mode == 0)
    t([&] { frame::show_readout(frame::text(1553) + frame::formato(parameter, "##########0.0###")); });
  if (nb.smoothing_limit_pick == 1) {
    if (frame::command_state().current_command == -149) g.smoothing_limit_segments[1] = k;
    if (frame::command_state().current_command == -150) g.smoothing_limit_segments[2] = k;
  }
}

}  // namespace geometry
