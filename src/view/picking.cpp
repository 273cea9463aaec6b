/*
 * Finds where a curve passes nearest to a pick on the drawing surface, or whether it touches the
 * selection window. A curve that can reach the surface is walked block by block, each segment
 * being split into chords that are projected and measured. The scan stops at the first chord that
 * is near enough; otherwise the nearest chord of the whole curve supplies the result. The window
 * comes from the shared neighbour state, so it must be set before the call.
 */
#include "view/picking.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "frame/state.h"
#include "geometry/evaluation.h"
#include "geometry/model.h"
#include "geometry/neighbours.h"
#include "geometry/store.h"
#include "runtime/trap.h"
#include "view/projection.h"
#include "view/state.h"

namespace view {

using namespace geometry;

namespace {

using Screen = SurfacePoint;

// Parameters of the intersection of chord a-b with edge c-d, both 0 unless
// the two segments meet.
void intersect(const Screen& a, const Screen& b, const Screen& c, const Screen& d, double& l1, double& l2) {
  l1 = l2 = 0.0;
  const double gx = d.x - c.x, gy = d.y - c.y, fx = b.x - a.x, fy = b.y - a.y;
  const double det = gx * fy - fx * gy;
  // Parallel or degenerate segments have no single crossing, so both parameters stay 0, which
  // callers read as no meeting.
  if (std::fabs(det) < 1e-10) return;
  l1 = (gx * (c.y - a.y) - (c.x - a.x) * gy) / det;
  const double px = a.x + l1 * fx, py = a.y + l1 * fy;
  if (std::fabs(gx) > 1e-10) {
    l2 = (px - c.x) / gx;
  } else if (std::fabs(gy) > 1e-10) {
    l2 = (py - c.y) / gy;
  }
  if (l1 < 0 || l1 > 1 || l2 < 0 || l2 > 1) l1 = l2 = 0.0;
}

// The distance of a chord from the pick (or 0 when it touches the window)
// and the fraction of its point nearest to the pick.
void measure(const Screen& a, const Screen& b, double pick_x, double pick_y, double& distance, double& f) {
  const NeighbourState& nb = neighbours();
  f = 0.0;
  distance = 9999.0;
  // With a window active the pick position is ignored: the distance is 0 for a touch and 9999
  // otherwise, and f stays 0, the chord's start.
  if (nb.select_window_active == 1) {
    const double x1 = nb.select_window[1], x2 = nb.select_window[2], y1 = nb.select_window[3],
                 y2 = nb.select_window[4];
    auto inside = [&](const Screen& p) { return x1 <= p.x && p.x <= x2 && y1 <= p.y && p.y <= y2; };
    if (inside(a) || inside(b)) distance = 0.0;
    if (distance > 9000) {
      const Screen edges[4][2] = {{{x1, y1}, {x2, y1}}, {{x1, y2}, {x2, y2}}, {{x1, y1}, {x1, y2}}, {{x2, y1}, {x2, y2}}};
      for (const auto& e : edges) {
        double l1 = 0, l2 = 0;
        intersect(a, b, e[0], e[1], l1, l2);
        // The strict limits matter because intersect reports a miss as 0, 0.
        if (l1 > 0 && l1 < 1 && l2 > 0 && l2 < 1) {
          distance = 0.0;
          break;
        }
      }
    }
    return;
  }
  const double d1 = std::hypot(a.x - pick_x, a.y - pick_y), d2 = std::hypot(b.x - pick_x, b.y - pick_y);
  if (d1 < distance) distance = d1, f = 0.0;
  if (d2 < distance) distance = d2, f = 1.0;
  const double bx = b.x - a.x, by = b.y - a.y;
  const double dot1 = (a.x - pick_x) * bx + (a.y - pick_y) * by;
  const double dot2 = (b.x - pick_x) * bx + (b.y - pick_y) * by;
  const double len = std::hypot(bx, by);
  // The foot lies on the chord only when the two dot products differ in sign or one is 0. For a
  // (0,0), b (10,0) and pick (4,3) they are -40 and 60, so f is 0.4 and the height is sqrt(25 -
  // 16) = 3.
  if (dot1 <= 0 && 0 <= dot2 && len > frame::state().real_settings[frame::kVanishingLength]) {
    f = std::fabs(dot1) / (len * len);
    const double r = d1 * d1 - (dot1 / len) * (dot1 / len);
    const double h = r > 0 ? std::sqrt(r) : 0.0;
    if (h < distance) distance = h;
  }
}

}  // namespace

// Test found before using the results: distance, t and segment are also filled in when the nearest
// chord is not below bound, and a curve off the surface leaves them untouched.
void busca_curva(int n, CoefficientArray& coefficients, int& found, double& distance, double bound, double pick_x,
                 double pick_y, int mode, int& segment, double& t, int& nu, int& nv) {
  (void)mode;
  rt::Trap tr("busca_curva");
  Model& g = model();
  frame::State& s = frame::state();
  const view::State& v = view::state();
  found = 0;

  bool visible = false;
  tr([&] {
    const Screen c = project(g.curve_real_table.at(1, n), g.curve_real_table.at(2, n), g.curve_real_table.at(3, n));
    const double r = g.curve_real_table.at(4, n);
    visible = c.x + r * v.view_scale_x >= -1000 && c.y + r * v.view_scale_y >= -1000 &&
              c.x - r * v.view_scale_x <= 1000 && c.y - r * v.view_scale_y <= 1000;
  });
  if (!visible) return;
  tr([&] { s.message_text += std::to_string(n) + "-"; });

  int base = 0;
  tr([&] { base = g.curve_table.at(10, n); });
  std::vector<int> lists;
  tr([&] { lists = block_lists(base); });

  // The nearest chord of the scan.
  double best_d = std::numeric_limits<double>::infinity(), best_t = 1.0;
  int best_segment = 0, best_block = 0;
  auto load = [&](int block_record) { read_block(block_record, nu, nv, coefficients, 1); };
  Vec3 point{};
  double nx = 0, ny = 0, nz = 0;
  for (int list : lists) {
    const int count = tr.value([&] { return geo_int(list); });
    for (int seg = 1; seg <= count; ++seg) {
      int block = 0;
      // A segment whose block fails to load is passed over and the scan goes on with the next.
      if (!tr([&] {
            block = geo_int(int64_t(list) + seg);
            load(block);
          }))
        continue;
      // At parameter 0 the polynomial equals its first coefficient and at 1 the sum of them all,
      // so both ends need no evaluation.
      Screen a{}, end{};
      tr([&] {
        double e[4] = {};
        for (int axis = 1; axis <= 3; ++axis)
          for (int i = 1; i <= nu; ++i) e[axis] += coefficients(1, i, 1, axis);
        a = project(coefficients(1, 1, 1, 1), coefficients(1, 1, 1, 2), coefficients(1, 1, 1, 3));
        end = project(e[1], e[2], e[3]);
      });
      double tt = 1.0, step = 1.0, tprev = 0.0;
      nv = 1;
      bool first = true, done = false;
      while (!done) {
        if (tt > 1) tt = 1;
        Screen b = end;
        if (!first) {
          tr([&] {
            PTosceb(tt, 0.0, nu, 1, point, coefficients, 1, nx, ny, nz);
            b = project(point[1], point[2], point[3]);
          });
        }
        first = false;
        const bool beyond = view::beyond_same_edge(a, b);
        // A chord is never cut finer than the evaluation can tell apart. Its
        // piece of curve counts by how far it can reach on the surface, not
        // by its ends: a bulge or a closed segment between near ends is cut.
        bool long_piece = false;
        if (!beyond && nu > 2 && tt - tprev > 1e-9)
          tr([&] {
            const Screen reach = view::segment_reach(coefficients, 1, nu, tprev, tt);
            long_piece = reach.x > 30 || reach.y > 30;
          });
        // Halving keeps the start point and retries. From 0 to 1 it gives tt 0.5 and step 0.25, so
        // once that piece is accepted the next ends at 0.5 + 2 * 0.25 = 1.
        if (long_piece) {
          tt = tprev + (tt - tprev) / 2;
          step = (tt - tprev) / 2;
          continue;
        }
        double d = 0.0, f = 0.0;
        tr([&] { measure(a, b, pick_x, pick_y, d, f); });
        if (d < best_d) {
          // The chord fraction is carried over linearly to the curve parameter: f 0.4 on the piece
          // 0.5 to 0.75 gives 0.6.
          best_d = d, best_t = tprev + (tt - tprev) * f, best_segment = seg, best_block = block;
          if (d < bound) {
            found = 1;
            // This returns the first chord close enough, not necessarily the nearest, while its
            // block's coefficients are still loaded.
            if (d < 15) {
              distance = d, t = best_t, segment = seg;
              return;
            }
          }
        }
        a = b;
        if (tt == 1.0) done = true;
        tprev = tt;
        tt = tt + 2 * step;
      }
    }
  }
  // No chord within 15 units: the nearest one speaks for the curve.
  t = best_t;
  if (best_segment == 0) return;
  distance = best_d;
  segment = best_segment;
  // The scan left the last block read in coefficients and nu, so the winning block is loaded again
  // to match segment and t.
  tr([&] { load(best_block); });
  nv = 1;
}

}  // namespace view
