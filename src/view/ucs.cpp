/*
 * Finds the coordinate system whose axis lies under a click and draws the axes of a system. Both
 * jobs start from axes_of, which takes a system's inverse matrix through project() to surface
 * points, so a click is tested against the same segments that dibuucs draws. busca_ucs leaves its
 * result in the geometry model and the message text.
 */
#include "frame/message_list.h"
#include "view/ucs.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/model.h"
#include "geometry/neighbours.h"
#include "runtime/trap.h"
#include "view/painting.h"
#include "view/projection.h"
#include "view/state.h"

namespace view {

namespace {

struct Axes {
  SurfacePoint origin;
  SurfacePoint end[3];  // X, Y, Z
};

// The axes as drawn: their directions follow the system, their length on the
// surface is always 100; an axis seen end-on shrinks to the origin.
Axes axes_of(int system) {
  const auto& w = geometry::model().ucs_matrices_inverse.at(size_t(system));
  auto on_surface = [&](double x, double y, double z) {
    const auto p = apply(w, x, y, z);
    return project(p[1], p[2], p[3]);
  };
  Axes a;
  a.origin = on_surface(0, 0, 0);
  const SurfacePoint ends[3] = {on_surface(100, 0, 0), on_surface(0, 100, 0), on_surface(0, 0, 100)};
  for (int k = 0; k < 3; ++k) {
    // Projection shortens an axis, so its surface vector is stretched to 100: (30, 40) has length
    // 50 and becomes (60, 80).
    const double dx = ends[k].x - a.origin.x, dy = ends[k].y - a.origin.y, d = std::hypot(dx, dy);
    a.end[k] = d > 0.001 ? SurfacePoint{a.origin.x + dx * 100 / d, a.origin.y + dy * 100 / d} : a.origin;
  }
  return a;
}

double distance_to_segment(const SurfacePoint& a, const SurfacePoint& b, const SurfacePoint& p) {
  double d = 99999;
  const double da = std::hypot(a.x - p.x, a.y - p.y), db = std::hypot(b.x - p.x, b.y - p.y);
  d = std::min({d, da, db});
  const double g1 = (a.x - p.x) * (b.x - a.x) + (a.y - p.y) * (b.y - a.y);
  const double g2 = (b.x - p.x) * (b.x - a.x) + (b.y - p.y) * (b.y - a.y);
  // Equal signs mean that the foot of the perpendicular falls outside the segment, and the nearer
  // end decides. From (0, 0) to (100, 0), a click at (50, 5) gives -5000 and 5000, so the
  // perpendicular distance 5 counts.
  const bool beside = (g1 > 0 && g2 > 0) || (g1 < 0 && g2 < 0);
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  if (!beside && len > frame::state().real_settings[frame::kVanishingLength]) {
    const double proj = g1 / len;
    const double h = std::fabs(proj) > da ? 0.0 : std::sqrt(da * da - proj * proj);
    d = std::min(d, h);
  }
  return d;
}

}  // namespace

void dibuucs(int system, int colour) {
  rt::Trap t("dibuucs");
  Axes a;
  if (!t([&] { a = axes_of(system); })) return;
  Canvas& c = *picture().canvas;
  for (const auto& e : a.end) t([&] { c.line(a.origin.x, a.origin.y, e.x, e.y, colour); });
}

void busca_ucs(double x, double y) {
  rt::Trap t("busca_ucs");
  auto& g = geometry::model();
  auto& msg = frame::state().message_text;
  const SurfacePoint click{x, y};
  for (int k = 1; k <= geometry::model().ucs_count; ++k) {
    Axes a;
    if (!t([&] { a = axes_of(k); })) continue;
    for (int axis = 0; axis < 3; ++axis) {
      if (distance_to_segment(a.origin, a.end[axis], click) >= 10) continue;
      // A source or target equal to 1 takes the negated system number; another value stays, and
      // one click can fill both.
      if (g.ucs_source == 1) g.ucs_source = -k;
      if (g.ucs_target == 1) g.ucs_target = -k;
      dibuucs(k, 7);
      // texts: 1924 1925 1926
      t([&] { msg = frame::text(1924 + axis, 1924 + axis) + std::to_string(k); });
      t([&] { frame::ges_masinfo(1); });
      return;
    }
    t([&] { msg = frame::text(1927, 1927); });
    t([&] { frame::ges_masinfo(1); });
  }
}

}  // namespace view
