/*
 * Finds the circle through three points and turns an arc statement into a stored curve of cubic
 * pieces. cir3pts gets the centre as the meeting point of three planes, solved by apt075, and in
 * one output mode writes the arc as text. circle_con_tres_ptos reads such text back through
 * StatementReader, builds a text block and stores it with store_and_register. With an imposed
 * tangent, the stored arc only serves to check the picked points; it is then withdrawn and two
 * cubics take its place. These steps share the model's curve count, the tangent scales in
 * numerics() and the numbered files.
 */
#include "geometry/arcs.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "frame/formatting.h"
#include "frame/scoped_value.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/conversions.h"
#include "geometry/messages.h"
#include "geometry/model.h"
#include "geometry/nearest.h"
#include "geometry/numerics.h"
#include "geometry/registration.h"
#include "geometry/store.h"
#include "geometry/vec3.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace geometry {

namespace {

constexpr const char* kArcNumberMask = "########0.00000000##";

// unit() whose result must be finite.
Vec3 finite_unit(const Vec3& a, double floor = 0.0) {
  const Vec3 u = unit(a, floor);
  // Axes run from 1 to 3 in a Vec3 here, so element 0 only fills its place.
  return {0.0, rt::finite(u[1]), rt::finite(u[2]), rt::finite(u[3])};
}

// The lines of one cubic block of a curve text block from its four poles.
rt::Bytes cubic_block(const std::array<Vec3, 4>& poles) {
  // The sizes are upper bounds, so rows 1 to 4 hold the poles and row 0 stays unused; poles[0]
  // goes to row 1.
  PoleArray p(4, 1, 3), c(4, 1, 3);
  for (int i = 1; i <= 4; ++i)
    for (int a = 1; a <= 3; ++a) p(i, 1, a) = poles[size_t(i - 1)][size_t(a)];
  polos_a_coef(4, p, c);
  return text_block_segment(4, c);
}

constexpr const char* kClosingLines = kTextBlockEnd;

// Reads the values of the CIRCLE statement from the arc file: everything
// after the first "/", values separated by commas and spread over lines.
class StatementReader {
 public:
  explicit StatementReader(rt::FileTable& f) : f_(f) {
    rest_ = f_.line_input(kArcFile);
    const size_t slash = rest_.find('/');
    // A first line without a slash is dropped whole, and next() starts on the line after it.
    rest_ = slash == rt::Bytes::npos ? rt::Bytes() : rest_.substr(slash + 1);
  }
  double next() {
    rest_ = rt::trim(rest_);
    // A line ending in a comma leaves nothing behind it, so the next value comes from the
    // following line. Blank lines are passed over the same way.
    while (rest_.empty()) {
      if (f_.eof(kArcFile)) rt::raise(rt::kInputPastEnd, "CIRCLE statement ends early");
      rest_ = rt::trim(rt::upper(f_.line_input(kArcFile).substr(0, 72)));
    }
    const size_t comma = rest_.find(',');
    const rt::Bytes item = comma == rt::Bytes::npos ? rest_ : rest_.substr(0, comma);
    rest_ = comma == rt::Bytes::npos ? rt::Bytes() : rest_.substr(comma + 1);
    return rt::finite(rt::read_number(item));
  }

 private:
  rt::FileTable& f_;
  rt::Bytes rest_;
};

}  // namespace

rt::Bytes text_block_segment(int n, const PoleArray& c) {
  // A negative n would turn into a huge size_t, so it is held at 0 and gives an empty segment.
  SegmentCoefficients segment(size_t(std::max(n, 0)));
  for (int j = 1; j <= n; ++j) segment[size_t(j - 1)] = {c(j, 1, 1), c(j, 1, 2), c(j, 1, 3)};
  return text_block_segment(segment);
}

bool apt075(CircleRecord& point, const PlaneTable& planes) {
  rt::Trap t("apt075 ");
  Vec3 A{}, B{}, C{}, D{};
  for (int i = 1; i <= 3; ++i) {
    // Each vector is a column of the system, not a plane: A, B and C collect the x, y and z
    // coefficients of the three planes, D their constants.
    A[size_t(i)] = planes[1][size_t(i)], B[size_t(i)] = planes[2][size_t(i)];
    C[size_t(i)] = planes[3][size_t(i)], D[size_t(i)] = planes[4][size_t(i)];
  }
  const Vec3 q = cross(B, C);
  const double det = dot(A, q);
  // Written as a negation so that a NaN determinant is refused too.
  if (!(std::fabs(det) >= 1e-30)) {
    t([&] { frame::tell(1915); });
    return false;
  }
  Vec3 w{};
  point[1] = dot(D, q) / det;
  // D takes the column of the unknown being solved: B's place for y, C's place for z. The planes x
  // = 2, y = 3, z = 4 have determinant 1 and give (2, 3, 4).
  w = cross(D, C);
  point[2] = dot(A, w) / det;
  w = cross(B, D);
  point[3] = dot(A, w) / det;
  return true;
}

bool cir3pts(const Vec3& P1, const Vec3& P2, const Vec3& P3, CircleRecord& circle) {
  rt::Trap t("cir3pts ");
  rt::FileTable& f = rt::files();
  Numerics& nm = numerics();
  PlaneTable planes{};
  // Points that coincide or lie on one line span no plane: no circle.
  const Vec3 a = P1 - P2, b = P1 - P3, c = P2 - P3;
  const Vec3 raw = cross(a, b);
  const bool finite_points = std::isfinite(norm(a)) && std::isfinite(norm(b));
  // The length of a x b is |a| |b| times the sine of the angle between them, so sines up to 1e-12
  // are refused whatever the size of the triangle.
  if (!finite_points || norm(a) == 0 || norm(b) == 0 || norm(c) == 0 ||
      !(norm(raw) > 1e-12 * norm(a) * norm(b))) {
    t([&] { frame::tell(1915); });
    return false;
  }
  Vec3 n{};
  if (!t([&] {
        cross(a, b, n);
        n = finite_unit(n);
      }))
    return false;
  const double d = dot(n, P1);
  // Plane 1 is the plane of the points. circle[5..8] is filled before the centre is known, so the
  // record is complete only when the function returns true.
  for (int i = 1; i <= 3; ++i) planes[size_t(i)][1] = n[size_t(i)], circle[size_t(4 + i)] = n[size_t(i)];
  planes[4][1] = d, circle[8] = d;
  // Planes 2 and 3 cut P1P2 and P1P3 squarely at their midpoints. Their points are equally far
  // from both ends, so the common point of all three planes is the centre and its distance to P1
  // is the radius.
  int plane = 2;
  for (const Vec3* P : {&P2, &P3}) {
    const Vec3 w = *P - P1;
    const Vec3 M = P1 + 0.5 * w;
    const Vec3 u = finite_unit(w);
    for (int i = 1; i <= 3; ++i) planes[size_t(i)][size_t(plane)] = u[size_t(i)];
    planes[4][size_t(plane)] = dot(u, M);
    ++plane;
  }
  if (!apt075(circle, planes)) return false;
  const Vec3 C{0.0, circle[1], circle[2], circle[3]};
  circle[4] = norm(C - P1);
  if (nm.circle_output_mode != 1) return true;

  t([&] {
    const int texts[3] = {1910, 1911, 1912};
    const Vec3* pts[3] = {&P1, &P2, &P3};
    for (int i = 0; i < 3; ++i)
      f.print(kPointListingFile, frame::text(texts[i]) + listing_number((*pts[i])[1]) +
                                     listing_number((*pts[i])[2]) + listing_number((*pts[i])[3]));
  });
  ++nm.circle_counter;
  // V1 points from the centre to P1, which puts P1 at angle 0; that is why the start angle is
  // written as 0.0 below.
  const Vec3 V1 = finite_unit(P1 - C);
  Vec3 V2{};
  t([&] {
    cross(n, V1, V2);
    V2 = finite_unit(V2);
  });
  if (dot(P2 - C, V2) < 0)
    for (int i = 1; i <= 3; ++i) V2[size_t(i)] = -V2[size_t(i)];
  // P3 in the V1, V2 frame. atan only covers -90 to 90 degrees, so the left half gets 180 added
  // and negative angles on the right get 360: (1, -1) gives 315, (-1, 1) gives 135. On the V2 axis
  // the quotient is undefined and the sign of yc decides.
  const double xc = dot(P3 - C, V1), yc = dot(P3 - C, V2);
  double beta = 0.0;
  if (xc > 0) {
    double th = std::atan(yc / xc);
    if (th < 0) th += 2 * kPi;
    beta = th * 180 / kPi;
  } else if (xc < 0) {
    beta = (std::atan(yc / xc) + kPi) * 180 / kPi;
  } else {
    beta = yc > 0 ? 90 : 270;
  }
  t([&] {
    auto num = [](double v) { return frame::formato(v, kArcNumberMask); };
    rt::Bytes line = " ARC" + std::to_string(nm.circle_counter) + frame::text(1913) + num(C[1]) + ",";
    // circle_con_tres_ptos reads the values in this same order: centre, radius, V1, V2, start and
    // end angle in degrees. Change both together.
    const double items[] = {C[2], C[3], circle[4], V1[1], V1[2], V1[3], V2[1], V2[2], V2[3], 0.0, beta};
    for (size_t i = 0; i < std::size(items); ++i) {
      const rt::Bytes item = num(items[i]) + (i + 1 < std::size(items) ? "," : "");
      // Lines break between values, never inside one, and continuation lines stay within the 72
      // characters that StatementReader keeps.
      if (line.size() + item.size() > 70) {
        f.print(kArcFile, line);
        line.clear();
      }
      line += item;
    }
    f.print(kArcFile, line);
  });
  return true;
}

double tangent_divisor(double& scale) {
  // NaN and infinity count as no factor, like 0. A scale of 4 gives 0.25 and stays 4; -2 gives
  // -0.5, which is raised to 1e-6, and the scale becomes 1e6.
  if (scale == 0.0 || !std::isfinite(scale)) scale = 1.0;
  double r = 1.0 / scale;
  if (r < 1e-6) r = 1e-6;
  scale = 1.0 / r;
  return r;
}

void withdraw_last_curve() {
  Model& g = model();
  const int c = g.curve_count;
  if (c < 1) return;
  // The entries are cleared while c still names the last curve, before the counts go down. A table
  // too short or too narrow for them is left alone.
  if (c <= g.curve_state_table.last_curve() && g.curve_state_table.width() >= 8) g.curve_state_table.at(8, c) = 0;
  if (c <= g.curve_table.last_curve() && g.curve_table.width() >= 13)
    g.curve_table.at(12, c) = g.curve_table.at(13, c) = 0;
  lower_curve_counts();
  g.stored_entity_counter -= 6;
}

bool store_and_register() {
  Model& g = model();
  auto& is = frame::state().int_settings;
  const frame::ScopedValue s19(is[frame::kCurrentCurve]), s20(is[frame::kRegisteredCurveCount]);
  const bool stored = store_text_block();
  // The count is read after the store step, so it names the curve just stored.
  if (stored) nuevacurva(-g.curve_count);
  return stored;
}

ArcResult circle_con_tres_ptos(int start_on, Vec3& start_tangent, int end_on, Vec3& end_tangent) {
  rt::Trap t("circle_con_tres_ptos ");
  rt::FileTable& f = rt::files();
  Model& g = model();
  Numerics& nm = numerics();

  Vec3 C{}, V1{}, V2{};
  double r = 0, alpha = 0, beta = 0;
  // A missing or non-finite value ends the call here, before the text block file or the model is
  // touched.
  if (!t([&] {
        StatementReader in(f);
        for (int i = 1; i <= 3; ++i) C[size_t(i)] = in.next();
        r = in.next();
        for (int i = 1; i <= 3; ++i) V1[size_t(i)] = in.next();
        for (int i = 1; i <= 3; ++i) V2[size_t(i)] = in.next();
        alpha = in.next();
        beta = in.next();
      }))
    return ArcResult::Withdrawn;
  g.current_radius = r;
  // Point of the arc at phi in radians; alpha and beta are in degrees and are converted first.
  auto at = [&](double phi) {
    return Vec3{0.0, C[1] + r * std::cos(phi) * V1[1] + r * std::sin(phi) * V2[1],
                C[2] + r * std::cos(phi) * V1[2] + r * std::sin(phi) * V2[2],
                C[3] + r * std::cos(phi) * V1[3] + r * std::sin(phi) * V2[3]};
  };
  if (beta < alpha) {
    t([&] { frame::tell(1917); });
    t([&] {
      if (f.is_open(frame::kMessageLogFile)) f.print(frame::kMessageLogFile, frame::text(1918));
    });
  }
  Vec3 W{};
  t([&] { cross(V1, V2, W); });
  rt::Bytes block;
  double factor = 0.0;
  double a = alpha;
  // Pieces of 90 degrees, the last one 90 degrees or less.
  for (int piece = 0; piece < 5; ++piece) {
    // 0 to 200 degrees gives 0-90, 90-180 and 180-200. The last piece takes beta itself, so the
    // exact comparison that ends the loop holds.
    const double b = beta - a > 90 ? a + 90 : beta;
    t([&] {
      const double ra = a * kPi / 180, rb = b * kPi / 180;
      const Vec3 P0 = at(ra), P2 = at(rb), Pm = at((ra + rb) / 2);
      Vec3 T0{}, T2{};
      // W is normal to the arc's plane, so these products are the tangents at the two ends, turned
      // to point towards each other.
      cross(W, P0 - C, T0);
      cross(W, P2 - C, T2);
      if (dot(P2 - P0, T0) < 0) T0 = Vec3{} - T0;
      if (dot(P0 - P2, T2) < 0) T2 = Vec3{} - T2;
      int s = 1;
      for (int i = 2; i <= 3; ++i)
        if (std::fabs(T0[size_t(i)] - T2[size_t(i)]) > std::fabs(T0[size_t(s)] - T2[size_t(s)])) s = i;
      Vec3 Q{};
      // Q is where the end tangents meet, found on the axis where they differ most to keep the
      // divisor large. A piece of no length has equal tangents and takes the midpoint.
      const double diff = T0[size_t(s)] - T2[size_t(s)];
      if (std::fabs(diff) > 0.001)
        Q = P0 + (P2[size_t(s)] - P0[size_t(s)]) / diff * T0;
      else
        Q = P0 + 0.5 * (P2 - P0);
      for (int i = 1; i <= 3; ++i) {
        // The factor makes the cubic pass through Pm at its middle, where it equals (P0 + 3 B1 + 3
        // B2 + P2) / 8 with B1 and B2 the inner poles. A unit quarter circle gives 1.65685 / 3 =
        // 0.5523. If no axis has a usable divisor, the factor of the piece before stays.
        const double den = 6 * Q[size_t(i)] - 3 * P0[size_t(i)] - 3 * P2[size_t(i)];
        if (std::fabs(den) > 0.001) {
          factor = (8 * Pm[size_t(i)] - 4 * P0[size_t(i)] - 4 * P2[size_t(i)]) / den;
          break;
        }
      }
      block += cubic_block({P0, P0 + factor * (Q - P0), P2 + factor * (Q - P2), P2});
    });
    if (b == beta) break;
    a = b;
  }
  block += kClosingLines;
  t([&] { f.close(kTextBlockFile); });
  t([&] { f.open_output(kTextBlockFile, kTextBlockPath); });
  t([&] { f.print_part(kTextBlockFile, block); });
  t([&] { f.close(kTextBlockFile); });
  if (!store_and_register()) return ArcResult::Withdrawn;
  if (start_on != 1 && end_on != 1) return ArcResult::Arc;

  // An imposed tangent: the picked points must lie on the arc.
  auto project = [&](const Vec3& p, Vec3& tangent) {
    double parameter = 0, distance = 0, nx = 0, ny = 0, nz = 0;
    CoefficientArray work(1, 1, 1, 1);
    std::vector<int> orders(2, 0);
    // Measures against the curve stored last, so it must run before the arc is withdrawn.
    t([&] { pto_sobre_curv(p[1], p[2], p[3], g.curve_count, parameter, distance, 0.1, work, orders, 0, nx, ny, nz); });
    tangent = last_derivative();
    return distance;
  };
  auto refuse = [&](int text) {
    t([&] { frame::tell(text); });
    withdraw_last_curve();
    return ArcResult::Withdrawn;
  };
  const auto& pp = g.picked_points;
  const Vec3 P1 = pp.at(1), P2 = pp.at(2), P3 = pp.at(3);
  Vec3 Tm{};
  if (project(P2, Tm) > 0.3) return refuse(5028);
  // A free end must lie near the arc and takes its tangent from it; an end set to 1 keeps the
  // caller's tangent and is not measured.
  if (start_on == 0 && project(P1, start_tangent) > 0.3) return refuse(5029);
  if (end_on == 0 && project(P3, end_tangent) > 0.3) return refuse(5030);
  withdraw_last_curve();

  Tm = finite_unit(Tm, 1e-6);
  const double rs_ = tangent_divisor(nm.start_tangent_scale), re_ = tangent_divisor(nm.end_tangent_scale);
  const Vec3 Ts = finite_unit(start_tangent, 1e-6), Te = finite_unit(end_tangent, 1e-6);
  // An inner pole of a cubic lies a third of the end derivative away from its end. With P1P2 30
  // long and a start scale of 2, the first one lies 1.2 * 10 / 0.5 = 24 along Ts.
  const double d1 = norm(P2 - P1) / 3, d2 = norm(P3 - P2) / 3;
  rt::Bytes replacement;
  t([&] {
    // Both cubics use Tm at P2, so the direction carries over there, though the two pole distances
    // may differ.
    replacement = cubic_block({P1, P1 + 1.2 * d1 / rs_ * Ts, P2 - 1.2 * d1 / re_ * Tm, P2}) +
                  cubic_block({P2, P2 + 1.2 * d2 / rs_ * Tm, P3 - 1.2 * d2 / re_ * Te, P3}) +
                  kClosingLines;
  });
  for (const frame::TempFile& path : {kTextBlockPath, kReplacementPath}) {
    t([&] { f.open_output(kTextBlockFile, path); });
    t([&] { f.print_part(kTextBlockFile, replacement); });
    t([&] { f.close(kTextBlockFile); });
  }
  return store_and_register() ? ArcResult::Replacement : ArcResult::Withdrawn;
}

}  // namespace geometry
