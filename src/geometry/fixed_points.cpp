/*
 * Writes points of the current curve, between two parameters from the panel, to the thinned-points
 * file. puntos_fijos takes equal steps in the curve parameter and evaluates the stored segments
 * directly. puntos_fijos_new takes equal steps in length along the polyline in the dense-points
 * file, which must already be there, and projects each step onto the curve for its normal and
 * radius. Both empty the output file first, gather the lines in memory and write them in one go,
 * so a refusal leaves no points behind.
 */
#include "geometry/fixed_points.h"

#include <cmath>
#include <vector>

#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "geometry/evaluation.h"
#include "geometry/messages.h"
#include "geometry/model.h"
#include "geometry/nearest.h"
#include "geometry/numerics.h"
#include "geometry/registration.h"
#include "geometry/sampling.h"
#include "geometry/store.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace geometry {

namespace {

constexpr int kFixedFile = 56;
constexpr int kDenseFile = 57;

// The panel's range: Text15(4) and (5), or (9) and (8) while points are
// added between two parameters.
void panel_range(double& s0, double& e0) {
  // Neither bound is checked here; puntos_fijos tests them itself.
  const Numerics& nm = numerics();
  const bool adding = nm.point_add_mode >= 3 && nm.point_add_mode <= 5;
  s0 = panel_number(adding ? 9 : 4);
  e0 = panel_number(adding ? 8 : 5);
}

void open_fixed_file(rt::Trap& t) {
  rt::FileTable& f = rt::files();
  t([&] { f.close(kFixedFile); });
  t([&] { f.open_output(kFixedFile, kThinnedPointsPath); });
  frame::list_for_deletion(kThinnedPointsPath);
}

// The point of the curve at curve parameter t with its direction: the
// tangent vector at the ends while points are not being added.
rt::Bytes end_line(double t, bool tangent) {
  const frame::State& s = frame::state();
  double x = 0, y = 0, z = 0, d1 = 0, d2 = 0, d3 = 0;
  // punto_fijo also leaves the derivative and contour_point_r behind, so both must be read before
  // another evaluation replaces them. Vec3 counts its axes from 1, which is why slot 0 is filled
  // with 0.
  punto_fijo(t, s.int_settings[frame::kCurrentCurve], x, y, z, d1, d2, d3);
  if (tangent) {
    const Vec3 d = last_derivative();
    d1 = d[1], d2 = d[2], d3 = d[3];
  }
  return point_line(Vec3{0.0, x, y, z}, 0, d1, d2, d3, std::fabs(model().contour_point_r), t);
}

}  // namespace

// Returns true once the points have been handed to the file, false for every refusal and when the
// segments cannot be loaded.
bool puntos_fijos(PointSpacing spacing) {
  rt::Trap t("puntos_fijos ");
  rt::FileTable& f = rt::files();
  frame::State& s = frame::state();
  Model& g = model();
  Numerics& nm = numerics();
  const int c = std::abs(s.int_settings[frame::kCurrentCurve]);
  open_fixed_file(t);
  // Equal parameter steps know no spacing by distance: the file stays
  // empty rather than keep the points of an earlier run.
  if (spacing == PointSpacing::ByDistance) {
    t([&] { f.close(kFixedFile); });
    return false;
  }
  double s0 = 0, e0 = 1;
  panel_range(s0, e0);
  // Halves go to the even number: 4.5 gives 4 points, 5.5 gives 6.
  const int N = t.value([&] { return rt::round_half_even(panel_number(7)); });
  nm.fixed_point_count = N;
  // One point has no step, and a range outside the curve reaches segments
  // that do not exist.
  if (N < 2 || !(s0 >= 0 && e0 <= 1 && s0 < e0)) {
    t([&] { f.close(kFixedFile); });
    t([&] { frame::tell(N < 2 ? 322 : 319); });
    return false;
  }
  int n = 0;
  CoefficientArray blocks;
  std::vector<int> counts;
  // All segments load in one trapped statement, because the walk below indexes every one of them.
  // The count is checked before it sizes the arrays; slot 0 of counts is unused.
  if (!t([&] {
        const int base = g.curve_table.at(10, c);
        n = geo_int(int64_t(base) + s.geo_header_length);
        if (n < 1 || n > 100000) rt::raise(rt::kSubscriptOutOfRange, "segment count");
        blocks.redim(n, 30, 1, 3);
        counts.assign(size_t(n + 1), 0);
        for (int i = 1; i <= n; ++i) {
          const int r = geo_int(int64_t(base) + s.geo_header_length + i);
          int nv = 0;
          read_block(r, counts[size_t(i)], nv, blocks, i);
        }
      })) {
    t([&] { f.close(kFixedFile); });
    return false;
  }
  // The n segments share the curve parameter 0..1 equally. sp starts one step early because the
  // loop adds d before using it.
  const double w = 1.0 / n, d = (e0 - s0) / (N - 1);
  double sp = s0 - d;
  rt::Bytes out;
  for (int j = 1; j <= N; ++j) {
    t([&] {
      sp += d;
      // With 4 segments and 5 points over 0..1, w and d are both 0.25: the second point, at 0.25,
      // is segment 2 with u 0. The last, at 1, would give segment 5 and is moved to segment 4 with
      // u 1. The clamps also catch rounding in the summed steps.
      int i = int(std::floor(sp / w)) + 1;
      double u = (sp - w * (i - 1)) / w;
      if (i > n) i = n, u = 1.0;
      if (i < 1) i = 1, u = 0.0;
      Vec3 p{}, dir{};
      double speed = 0;
      PTosce_icoef(g.contour_point_r, u, 0.0, counts[size_t(i)], 1, p, blocks, i, dir, g.contour_point_u_signed,
                   speed);
      // The end points carry the derivative instead of the unit normal, so this must follow the
      // evaluation of the same point.
      if ((j == 1 || j == N) && nm.adding_between_parameters == 0) dir = last_derivative();
      // The last value is the normal component just evaluated; puntos_fijos_new puts the curve
      // parameter in that place.
      out += point_line(p, 0, dir[1], dir[2], dir[3], std::fabs(g.contour_point_r), g.contour_point_u_signed);
      out += "\r\n";
    });
  }
  t([&] { f.print_part(kFixedFile, out); });
  t([&] { f.close(kFixedFile); });
  return true;
}

// The dense polyline serves for measuring length and placing the inner points; the two ends are
// evaluated on the curve itself.
bool puntos_fijos_new(PointSpacing spacing) {
  rt::Trap t("puntos_fijos_new ");
  rt::FileTable& f = rt::files();
  frame::State& s = frame::state();
  Model& g = model();
  Numerics& nm = numerics();
  double s0 = 0, e0 = 1;
  panel_range(s0, e0);
  open_fixed_file(t);
  t([&] { f.close(kDenseFile); });
  t([&] { f.open_input(kDenseFile, kDensePointsPath); });
  std::vector<Vec3> dense;
  // A failed read ends the loop and keeps the points gathered so far.
  t([&] {
    while (!f.eof(kDenseFile)) {
      const rt::Bytes line = f.line_input(kDenseFile);
      Vec3 p{};
      size_t at = 0;
      // Only the first three values of a line are used. After a last comma-less value, at stands
      // at the line's end, where substr is still valid.
      for (int k = 1; k <= 3; ++k) {
        const size_t comma = line.find(',', at);
        p[size_t(k)] = rt::read_number(std::string_view(line).substr(at, comma == rt::Bytes::npos ? rt::Bytes::npos
                                                                                                   : comma - at));
        at = comma == rt::Bytes::npos ? line.size() : comma + 1;
      }
      dense.push_back(p);
    }
  });
  t([&] { f.close(kDenseFile); });
  double L = 0.0;
  for (size_t i = 1; i < dense.size(); ++i) L += point_distance(dense[i], dense[i - 1]);
  nm.polyline_length = L;

  auto refuse = [&](int text) {
    t([&] { f.close(kFixedFile); });
    t([&] { frame::tell(text); });
    return false;
  };
  int N = t.value([&] { return rt::round_half_even(panel_number(7)); });
  nm.fixed_point_count = N;
  if (nm.adding_between_parameters == 0 && spacing == PointSpacing::ByCount && N < 3) return refuse(322);
  // N points including both ends leave N - 1 steps: length 100 and 5 points give 25. A single
  // point goes to the middle, and two points are just the ends, without a step.
  double h = N >= 3 ? L / (N - 1) : N == 1 ? L / 2 : 0.0;
  if (spacing == PointSpacing::ByDistance) {
    h = panel_number(0);
    if (h < 0.1) return refuse(323);
    // The asked distance is adjusted to fit a whole number of steps: length 10 at distance 3
    // rounds to 3 steps, so 4 points 3.33 apart.
    N = t.value([&] { return rt::round_half_even(L / h); }) + 1;
    nm.fixed_point_count = N;
    if (N < 3) return refuse(324);
    h = L / (N - 1);
  }
  // No point at all, or a spacing that does not advance along the polyline,
  // would never end the walk below.
  if (N < 1) return refuse(322);

  rt::Bytes out;
  const bool tangent_ends = nm.adding_between_parameters == 0;
  if (N > 1) t([&] { out += end_line(s0, tangent_ends) + "\r\n"; });
  // a is the length walked up to the current dense point and target the length at which the next
  // inner point falls.
  if (N != 2 && !dense.empty()) {
    double a = 0.0, target = h;
    int k = 0;
    bool stop = false;
    Vec3 prev = dense.front();
    for (size_t i = 0; i < dense.size() && !stop; ++i) {
      const Vec3& P = dense[i];
      const double d = point_distance(P, prev), a_prev = a;
      a += d;
      // One chord can hold several points: with length 12 and 5 points, a single chord yields
      // those at 3, 6 and 9.
      while (a >= target && !stop) {
        t([&] {
          // The point is interpolated within the chord. A chord of almost no length gives its
          // start, which avoids dividing by zero.
          const double fr = d > 0.000001 ? (target - a_prev) / d : 0.0;
          const Vec3 Q{0.0, prev[1] + fr * (P[1] - prev[1]), prev[2] + fr * (P[2] - prev[2]),
                       prev[3] + fr * (P[3] - prev[3])};
          double parameter = 0, distance = 0, nx = 0, ny = 0, nz = 0;
          CoefficientArray work(1, 1, 1, 1);
          std::vector<int> orders(2, 0);
          // The line written below keeps Q, the point on the chord, while its normal, radius and
          // parameter come from the foot on the curve.
          pto_sobre_curv(Q[1], Q[2], Q[3], s.int_settings[frame::kCurrentCurve], parameter, distance, 0.1, work,
                         orders, 0, nx, ny, nz);
          // The radius at the foot.
          double x = 0, y = 0, z = 0, v1 = 0, v2 = 0, v3 = 0;
          punto_fijo(parameter, s.int_settings[frame::kCurrentCurve], x, y, z, v1, v2, v3);
          out += point_line(Q, 0, nx, ny, nz, std::fabs(g.contour_point_r), parameter) + "\r\n";
        });
        // Counted outside the trapped statement, so a point that fails still moves the walk on.
        ++k;
        // The walk stops after N - 2 inner points, which leaves the far end to end_line.
        if ((N == 1 && k == 1) || k >= N - 2) stop = true;
        target += h;
      }
      prev = P;
    }
  }
  if (N > 1) t([&] { out += end_line(e0, tangent_ends) + "\r\n"; });
  t([&] { f.print_part(kFixedFile, out); });
  t([&] { f.close(kFixedFile); });
  return true;
}

}  // namespace geometry
