// The geometry of the arc tracing: where the arc starts and ends in angle,
// which way it sweeps and how many points keep its chords within the
// tolerance. No globals and no files, so the NC readers and their fuzz
// target use it alone.

#include <algorithm>
#include <cmath>

#include "machining/arc_tracing.h"

namespace machining {

namespace {

// The program's value of pi, which its angles are measured with.
constexpr double kPiValue = 3.14159265;

// The angle of (dx, dy), between -pi/2 and 3pi/2.
double angle_of(double dx, double dy) {
  if (std::fabs(dx) > 1e-5) {
    double a = std::atan(dy / dx);
    if (dx < 0 && dy <= 0 && a >= 0) a += kPiValue;
    else if (dx < 0 && dy >= 0 && a <= 0) a += kPiValue;
    return a;
  }
  return dy >= 0 ? kPiValue / 2 : -kPiValue / 2;
}

bool near(double ax, double ay, double bx, double by, double d) {
  return std::fabs(ax - bx) < d && std::fabs(ay - by) < d;
}

}  // namespace

ArcPlan plan_arc(const ArcEnds& e, const ArcSwitches& s) {
  ArcPlan p;
  if (!s.draw_only && near(e.start_x, e.start_y, e.end_x, e.end_y, 0.005)) {
    p.outcome = ArcPlan::kSameEnds;
    return p;
  }
  if (near(e.start_x, e.start_y, e.centre_x, e.centre_y, 1e-6) || near(e.end_x, e.end_y, e.centre_x, e.centre_y, 1e-6)) {
    p.outcome = ArcPlan::kCentreOnEnd;
    return p;
  }
  const bool coarse = s.trace_mode == 1;
  const double two_pi = 2 * kPiValue;
  p.radius = std::hypot(e.end_x - e.centre_x, e.end_y - e.centre_y);
  double a0 = angle_of(e.start_x - e.centre_x, e.start_y - e.centre_y);
  double a1 = angle_of(e.end_x - e.centre_x, e.end_y - e.centre_y);
  // An NC arc keeps its programmed direction in coarse mode too, which only
  // asks for more points there.
  if (coarse && s.nc_arc_mode < 1) {
    if (s.clockwise == 1) {
      if (a1 > a0) a1 -= two_pi;
    } else if (a1 < a0) {
      a1 += two_pi;
    }
  } else if (s.nc_arc_mode != 0) {
    if (s.nc_arc_mode == 1 && a1 > a0) a0 += two_pi;
    else if (s.nc_arc_mode != 1 && a1 < a0) a1 += two_pi;
  } else if (s.arc_mode != 1) {
    // Both angles lie within about one turn: a step or two.
    if (s.tool_side_sign == 1) {
      while (a0 < a1) a0 += two_pi;
    } else if (s.tool_side_sign == -1) {
      while (a1 < a0) a1 += two_pi;
    }
  }
  if (s.arc_mode == 1 && std::fabs(a0 - a1) < 1e-6) a1 += two_pi;
  p.a0 = a0;
  p.a1 = a1;

  double t = coarse ? 0.05 : 0.01;
  if (s.nc_arc_mode >= 1) t = 0.005;
  p.tolerance = t;
  const double sweep = std::fabs(a1 - a0);
  int n = 0;
  if (std::isfinite(p.radius) && !(p.radius - t < 0.01)) {
    const double step = std::atan(std::sqrt(2 * p.radius * t) / (p.radius - t));
    const double wanted = sweep / step + 1;
    if (!(wanted <= kMaxArcPoints)) {
      n = kMaxArcPoints;
      p.capped = true;
    } else {
      n = int(std::nearbyint(wanted));  // halves to even
    }
  }
  n = std::max(n, 3);
  if (s.four_points) n = 4;
  if (coarse) n = std::max(n, 25);
  // A step of half a turn or more would put a chord's middle on or past the
  // centre, where the chain's outer midpoint has no direction: a whole
  // circle of three points becomes one of four.
  if (!coarse && s.nc_arc_mode < 1 && sweep / (n - 1) >= kPiValue) n = int(sweep / kPiValue) + 2;
  p.count = n;
  return p;
}

ArcPoint arc_point(const ArcPlan& p, const ArcEnds& e, int i) {
  const double a = p.a0 + (i - 1) * ((p.a1 - p.a0) / (p.count - 1));
  const double c = std::cos(a), s = std::sin(a);
  return {e.centre_x + p.radius * c, e.centre_y + p.radius * s, e.z, c, s};
}

ArcPlan nc_arc_points(const ArcEnds& e, const ArcSwitches& s, std::vector<ArcPoint>& out) {
  const ArcPlan p = plan_arc(e, s);
  if (p.outcome != ArcPlan::kTraced) return p;
  out.reserve(out.size() + size_t(p.count));
  for (int i = 1; i <= p.count; ++i) out.push_back(arc_point(p, e, i));
  return p;
}

}  // namespace machining
