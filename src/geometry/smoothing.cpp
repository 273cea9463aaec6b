/*
 * Builds and cuts cubic and other Bezier segments for curve smoothing, handing them from step to
 * step as text blocks in working files. New geometry is set up as poles, turned into coefficients
 * by polos_a_coef and written to kTextBlockPath for storing, or to kSmoothingBlockPath for the
 * smoothing. Cutting goes the other way: write_stretch reads stored segments, splits them through
 * their poles and overwrites kTextBlockPath. The distance measurement therefore copies the
 * replacement curve aside before it cuts the stretch. The steps share the model's curve counts,
 * the numerics settings and the arc factor in SmoothingState, so their order matters.
 */
#include "geometry/smoothing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "frame/formatting.h"
#include "frame/scoped_value.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/arcs.h"
#include "geometry/conversions.h"
#include "geometry/messages.h"
#include "geometry/model.h"
#include "geometry/nearest.h"
#include "geometry/numerics.h"
#include "geometry/fitting.h"
#include "geometry/store.h"
#include "geometry/stretch_smoothing.h"
#include "geometry/transforms.h"
#include "geometry/vec3.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace geometry {

SmoothingState& smoothing() {
  static SmoothingState s;
  return s;
}

void write_file(const rt::Bytes& path, const rt::Bytes& text) {
  // A channel of its own, so that no other feature's open file is closed.
  rt::FileTable& f = rt::files();
  const int ch = f.free_number();
  f.open_output(ch, path);
  f.print_part(ch, text);
  f.close(ch);
}

std::vector<rt::Bytes> split(const rt::Bytes& line, char at) {
  // Starts with one empty field, so even an empty line gives one field, and "a,,b" gives three
  // with an empty middle one. Callers check the field count before they index.
  std::vector<rt::Bytes> out(1);
  for (char ch : line) {
    if (ch == at)
      out.emplace_back();
    else
      out.back() += ch;
  }
  return out;
}

// The store step refuses unless a command grants it through entry 20; a
// curve made here is granted explicitly, and only a stored curve is
// registered (store_and_register).
bool store_granted() {
  // curve_count + 1 is the number the new curve would get. It is nonzero even in an empty model,
  // and zero is what the store's may_store turns away.
  const frame::ScopedValue granted(frame::state().int_settings[frame::kRegisteredCurveCount], model().curve_count + 1);
  return store_and_register();
}

void linea_con_dos_ptos(const Vec3& P1, const Vec3& P2, int start_on, const Vec3& start_tangent, int end_on,
                        const Vec3& end_tangent) {
  rt::Trap t("linea_con_dos_ptos ");
  Numerics& nm = numerics();
  // Emptied first, so that a failed conversion below leaves an empty block there and not the
  // previous curve.
  t([&] { write_file(kTextBlockPath, ""); });
  const double rs = tangent_divisor(nm.start_tangent_scale), re = tangent_divisor(nm.end_tangent_scale);

  PoleArray poles(4, 1, 3), c(4, 1, 3);
  int n = 2;
  auto set = [&](int i, const Vec3& p) {
    for (int a = 1; a <= 3; ++a) poles(i, 1, a) = p[size_t(a)];
  };
  set(1, P1);
  // Without a tangent n stays 2 and the segment is the straight line P1 to P2. The arrays hold
  // four poles in every case; n tells how many count.
  if (start_on == 0 && end_on == 0) {
    set(2, P2);
  } else {
    // A third of the chord times 1.2 is 0.4 of the chord: for a chord of 30 and a divisor of 1 the
    // inner pole lies 12 from its end.
    const double d = point_distance(P1, P2) / 3.0, f = 1.2;
    const Vec3 u = unit(start_tangent, 1e-6), e = unit(end_tangent, 1e-6);
    Vec3 inner_start{}, inner_end{};
    for (size_t a = 1; a <= 3; ++a) {
      inner_start[a] = P1[a] + u[a] * f * d / rs;
      // Subtracted because the end tangent points in the direction of travel, so the inner pole
      // lies behind P2.
      inner_end[a] = P2[a] - e[a] * f * d / re;
    }
    if (start_on == 1 && end_on == 1) {
      n = 4;
      set(2, inner_start), set(3, inner_end), set(4, P2);
    } else {
      n = 3;
      set(2, start_on == 1 ? inner_start : inner_end), set(3, P2);
    }
  }
  if (!t([&] { polos_a_coef(n, poles, c); })) return;
  const rt::Bytes text = text_block_segment(n, c) + kTextBlockEnd;
  if (!t([&] { write_file(kTextBlockPath, text); })) return;
  if (smoothing().smoothing_line_mode == 1) {
    t([&] { write_file(kSmoothingBlockPath, text); });
    return;
  }
  t([&] { store_granted(); });
}

bool curva_por_polos() {
  rt::Trap t("curva_por_polos ");
  Model& g = model();
  numerics().saved_curve_count = g.curve_count;
  // The picked points count from 1, so n points need n + 1 elements: four poles need a size of at
  // least 5.
  const int n = g.picked_point_count;
  // The evaluators take at most kMaxPoles coefficients a segment.
  if (n < 2 || n > kMaxPoles || int(g.picked_points.size()) <= n) {
    t([&] { frame::tell(1976); });
    return false;
  }
  PoleArray poles(n, 1, 3), c(n, 1, 3);
  for (int i = 1; i <= n; ++i)
    for (int a = 1; a <= 3; ++a) poles(i, 1, a) = g.picked_points[size_t(i)][size_t(a)];
  if (!t([&] { polos_a_coef(n, poles, c); })) return false;
  if (!t([&] { write_file(kTextBlockPath, text_block_segment(n, c) + kTextBlockEnd); })) return false;
  const bool stored = t.value([&] { return store_granted(); });
  // Cleared after store_granted has put the earlier value back, so no grant is left for a later
  // store.
  frame::state().int_settings[frame::kRegisteredCurveCount] = 0;
  return stored;
}

void proplan(double& x, double& y, double& z, const std::array<double, 5>& plane) {
  const double a = plane[1], b = plane[2], c = plane[3], d = plane[4];
  // The plane equation's residue at the point, which is the signed distance only for a normal of
  // unit length. For z = 5 as (0, 0, 1, 5) and a point at z = 8 it is 3, and z becomes 5. The
  // caller must supply a unit normal for the result to lie on the plane.
  const double t = a * x + b * y + c * z - d;
  x -= t * a;
  y -= t * b;
  z -= t * c;
}

void arco_redondeo(const Vec3& P1, const Vec3& P2, const Vec3& C, double R) {
  rt::Trap t("arco_redondeo ");
  model().current_radius = R;
  double& f = smoothing().arc_factor;
  Vec3 u1{}, u2{}, nrm{}, w{};
  for (size_t a = 1; a <= 3; ++a) u1[a] = P1[a] - C[a], u2[a] = P2[a] - C[a];
  // Kept at full length, as u2 is normalised next and the angle is taken from this vector.
  const Vec3 r2 = u2;
  u1 = unit(u1, 1e-50);
  u2 = unit(u2, 1e-50);
  cross(u1, u2, nrm);
  // u1 and w span the arc's plane: u1 is the direction of angle 0 and w, perpendicular to it, the
  // side towards P2.
  cross(nrm, u1, w);
  double c = 0, s = 0;
  for (size_t a = 1; a <= 3; ++a) c += r2[a] * u1[a], s += r2[a] * w[a];
  double theta = 0;
  // atan covers only -90 to 90 degrees, so a negative c adds half a turn: c = -5, s = 5 gives -45,
  // then 135. A c near zero is kept out of the division.
  if (std::fabs(c) >= 0.001) {
    theta = std::atan(s / c) * 180.0 / kPi;
    if (c < 0) theta += 180.0;
  } else {
    theta = s >= 0 ? 90.0 : 270.0;
  }

  auto at = [&](double angle) {
    Vec3 p{};
    for (size_t a = 1; a <= 3; ++a) p[a] = C[a] + R * (u1[a] * std::cos(angle) + w[a] * std::sin(angle));
    return p;
  };
  auto tangent_at = [&](const Vec3& p) {
    Vec3 r{}, out{};
    for (size_t a = 1; a <= 3; ++a) r[a] = p[a] - C[a];
    cross(nrm, r, out);
    return out;
  };

  rt::Bytes text;
  double a0 = 0, a1 = theta;
  // Each piece spans at most 90 degrees; four bound the walk (a sweep is
  // below 360 degrees).
  for (int piece = 0; piece < 4; ++piece) {
    if (a1 < a0) t([&] { frame::tell(1935); });
    // The full end angle is kept while a1 is cut back. A sweep of 135 gives the pieces 0 to 90 and
    // 90 to 135; one of exactly 90 stays whole.
    double end = a1;
    const bool more = a1 - a0 > 90.0;
    if (more) a1 = a0 + 90.0;
    const double r0 = a0 * kPi / 180.0, r1 = a1 * kPi / 180.0;
    const Vec3 Ps = at(r0), Pe = at(r1), Pm = at((r0 + r1) / 2.0);
    Vec3 ts = tangent_at(Ps), te = tangent_at(Pe);
    double ds = 0, de = 0;
    // The signs against the chord show which way each tangent points. They are turned so that ts
    // leads from Ps towards Pe and te from Pe towards Ps, which makes both lines run to their
    // common apex.
    for (size_t a = 1; a <= 3; ++a) ds += (Pe[a] - Ps[a]) * ts[a], de += (Ps[a] - Pe[a]) * te[a];
    if (ds < 0)
      for (size_t a = 1; a <= 3; ++a) ts[a] = -ts[a];
    if (de < 0)
      for (size_t a = 1; a <= 3; ++a) te[a] = -te[a];
    // The axis where the tangents differ most gives the largest divisor for the intersection.
    size_t k = 1;
    for (size_t a = 2; a <= 3; ++a)
      if (std::fabs(ts[a] - te[a]) > std::fabs(ts[k] - te[k])) k = a;
    Vec3 T{};
    if (std::fabs(ts[k] - te[k]) > 0.001) {
      // By symmetry both tangents are equally long, so one lambda reaches the apex from either
      // end: Ps + lambda ts = Pe + lambda te.
      const double lambda = (Pe[k] - Ps[k]) / (ts[k] - te[k]);
      for (size_t a = 1; a <= 3; ++a) T[a] = Ps[a] + lambda * ts[a];
    } else {
      // Nearly equal tangents have no usable intersection, so the middle of the chord stands in
      // for the apex.
      for (size_t a = 1; a <= 3; ++a) T[a] = (Ps[a] + Pe[a]) * 0.5;
    }
    for (size_t j = 1; j <= 3; ++j) {
      // Comes from setting the cubic at parameter 1/2, (Ps + 3 P2 + 3 P3 + Pe) / 8, equal to Pm.
      // For a quarter circle of radius 1 from (1, 0) to (0, 1) the apex is (1, 1), den is 3 and f
      // about 0.5523. The first axis with a usable den decides; if none has one, f keeps its last
      // value.
      const double den = 6.0 * T[j] - 3.0 * Ps[j] - 3.0 * Pe[j];
      if (std::fabs(den) > 0.001) {
        f = (8.0 * Pm[j] - 4.0 * Ps[j] - 4.0 * Pe[j]) / den;
        break;
      }
    }
    PoleArray poles(4, 1, 3), coefficients(4, 1, 3);
    for (int a = 1; a <= 3; ++a) {
      const size_t q = size_t(a);
      poles(1, 1, a) = Ps[q];
      poles(2, 1, a) = Ps[q] + f * (T[q] - Ps[q]);
      poles(3, 1, a) = Pe[q] + f * (T[q] - Pe[q]);
      poles(4, 1, a) = Pe[q];
    }
    t([&] { polos_a_coef(4, poles, coefficients); });
    text += text_block_segment(4, coefficients);
    if (!more) break;
    a0 = a1;
    a1 = end;
  }
  t([&] { write_file(kSmoothingBlockPath, text + kTextBlockEnd); });
}

void split_segment(int n, const PoleArray& coefficients, double t, bool after, PoleArray& piece) {
  PoleArray poles(n, 1, 3), work(n, 1, 3);
  coef_a_polos(n, poles, coefficients);
  // de Casteljau: the piece after s of the poles in `work`.
  auto tail = [&](double s) {
    for (int a = 1; a <= 3; ++a)
      for (int l = 1; l <= n - 1; ++l)
        for (int k = 1; k <= n - l; ++k) work(k, 1, a) = (1.0 - s) * work(k, 1, a) + s * work(k + 1, 1, a);
  };
  // The piece before t is the piece after 1 - t of the reversed poles: for t = 0.25, the reversed
  // curve is cut at 0.75.
  for (int k = 1; k <= n; ++k)
    for (int a = 1; a <= 3; ++a) work(k, 1, a) = poles(after ? k : n - k + 1, 1, a);
  tail(after ? t : 1.0 - t);
  if (!after) {
    // Reversed back, or the piece would run against the curve's direction.
    for (int k = 1; k <= n; ++k)
      for (int a = 1; a <= 3; ++a) poles(n - k + 1, 1, a) = work(k, 1, a);
    work = poles;
  }
  piece.redim(n, 1, 3);
  polos_a_coef(n, work, piece);
}

bool write_stretch(int curve, double zs, double ze) {
  rt::Trap t("distancias_al_suavizar ");
  Model& g = model();
  const int c = std::abs(curve);
  // Written as !(zs < ze) so that a NaN limit is refused as well.
  if (c < 1 || c > g.curve_count || !(zs < ze) || zs < 0.0 || ze > 1.0) return false;
  const int m = stored_segment_count(c);
  rt::Bytes text;
  for (int i = 1; i <= m; ++i) {
    StoredSegment seg;
    if (!read_stored_segment(c, i, seg)) return false;
    const int n = seg.n;
    const double u0 = seg.u0, u1 = seg.u1;
    const PoleArray coefficients = seg.coefficient_array();
    // A segment of no length has no local parameter to split at.
    const double span = u1 - u0;
    if (!(span > 0)) continue;
    if (u0 < zs && zs < u1 && u0 < ze && ze < u1) {
      // Both ends in one segment: the piece between them.
      PoleArray after, piece;
      const double ts = (zs - u0) / span, te = (ze - u0) / span;
      split_segment(n, coefficients, ts, true, after);
      // The end is measured anew on the remainder ts..1: with ts = 0.2 and te = 0.8 the cut is at
      // 0.6 / 0.8 = 0.75.
      split_segment(n, after, (te - ts) / (1.0 - ts), false, piece);
      text += text_block_segment(n, piece);
      continue;
    }
    // From here at most one of the three tests holds for a segment. With four equal segments and
    // the stretch 0.3 to 0.75, the second is split at 0.2, the third copied whole, and the fourth,
    // only touched at 0.75, gives nothing.
    if (u0 < zs && zs < u1) {
      PoleArray piece;
      split_segment(n, coefficients, (zs - u0) / span, true, piece);
      text += text_block_segment(n, piece);
    }
    if (zs <= u0 && ze >= u1) text += text_block_segment(n, coefficients);
    if (u0 < ze && ze < u1) {
      PoleArray piece;
      split_segment(n, coefficients, (ze - u0) / span, false, piece);
      text += text_block_segment(n, piece);
    }
  }
  if (text.empty()) return false;
  return t([&] { write_file(kTextBlockPath, text + kTextBlockEnd); });
}

namespace {

// The curve text block at `path` as coefficient blocks for the projection:
// block k in slot k, its order in orders[k].
bool load_blocks(const rt::Bytes& path, CoefficientArray& blocks, std::vector<int>& orders) {
  rt::FileTable& f = rt::files();
  std::vector<std::vector<std::array<double, 3>>> segments;
  const int ch = f.free_number();
  f.open_input(ch, path);
  // Bounded by the lines of the file.
  while (!f.eof(ch)) {
    const rt::Bytes line = f.line_input(ch);
    if (line.find("CURVA VDA") != rt::Bytes::npos) {
      segments.emplace_back();
      continue;
    }
    const auto v = split(line, ',');
    if (v.size() != 4 || segments.empty()) continue;
    const int n = int(rt::read_number(v[0]));
    // An order below 1 ends the block. Segments at the end that got no coefficient lines are
    // dropped after the loop.
    if (n < 1) break;
    // 35 is the room per segment that blocks is given below.
    if (n > 35 || int(segments.back().size()) >= n) return false;
    segments.back().push_back({rt::read_number(v[1]), rt::read_number(v[2]), rt::read_number(v[3])});
  }
  f.close(ch);
  while (!segments.empty() && segments.back().empty()) segments.pop_back();
  if (segments.empty()) return false;
  const int k = int(segments.size());
  blocks.redim(k, 35, 1, 3);
  orders.assign(size_t(k + 2), 0);
  for (int b = 1; b <= k; ++b) {
    const auto& seg = segments[size_t(b - 1)];
    // The order is the number of coefficient lines found, not the n they state.
    orders[size_t(b)] = int(seg.size());
    for (size_t i = 0; i < seg.size(); ++i)
      for (int a = 1; a <= 3; ++a) blocks(b, int(i) + 1, 1, a) = seg[i][size_t(a - 1)];
  }
  return true;
}

}  // namespace

bool distancias_al_suavizar(int curve, double zs, double ze, double& largest, double& mean) {
  rt::Trap t("distancias_al_suavizar ");
  rt::FileTable& f = rt::files();
  frame::State& s = frame::state();
  Model& g = model();
  Numerics& nm = numerics();
  // Zeroed first, so every refusal below leaves zeros and no earlier result.
  largest = mean = 0.0;
  if (!t([&] { rt::file_copy(kTextBlockPath, kReplacementCopyPath); })) return false;
  if (!write_stretch(curve, zs, ze)) return false;

  // Sample the stretch as a tentative curve: nothing it stores or files stays.
  {
    const int curves = g.curve_count;
    // The guards put the counts back when this block ends, even if recoef raises them.
    const frame::ScopedValue kept_curves(g.curve_count), kept_store(g.store_curve_count), kept_points(g.point_count);
    const frame::ScopedValue current(s.int_settings[frame::kCurrentCurve], curves);
    const frame::ScopedValue untransformed(s.transform_active, 0);
    const frame::ScopedValue kind(nm.smoothing_kind, nm.smoothing_kind == 0 ? 1 : nm.smoothing_kind);
    // This and the next assignment have no guard: both values remain after the block.
    nm.saved_curve_count = curves;
    s.int_settings[frame::kRegisteredCurveCount] = curves;
    t([&] {
      f.close(kTextBlockFile);
      f.open_input(kTextBlockFile, kTextBlockPath);
      recoef(kStretchSamplesPath);
    });
  }

  CoefficientArray blocks;
  std::vector<int> orders;
  if (!t.value([&] { return load_blocks(kReplacementCopyPath, blocks, orders); })) return false;
  double sum = 0;
  int count = 0;
  const int h = kTextBlockFile;
  t([&] {
    f.close(h);
    f.open_input(h, kStretchSamplesPath);
    while (!f.eof(h)) {
      const auto v = split(f.line_input(h), ',');
      // Nine fields are required; the first three are the sample's point, and the eighth is set as
      // the current radius before the projection.
      if (v.size() < 9) continue;
      g.current_radius = rt::read_number(v[7]);
      double parameter = 0, distance = 0, nx = 0, ny = 0, nz = 0;
      pto_sobre_curv(rt::read_number(v[0]), rt::read_number(v[1]), rt::read_number(v[2]), std::abs(curve),
                     parameter, distance, 0.1, blocks, orders, 1, nx, ny, nz);
      ++count;
      largest = std::max(largest, distance);
      sum += distance;
    }
    f.close(h);
  });
  // No sample: nothing to show rather than a mean of 0/0.
  if (count == 0) return false;
  // Distances of 0.1, 0.2 and 0.6 give a largest of 0.6 and a mean of 0.3.
  mean = sum / count;
  s.message_text = frame::text(1938) + frame::formato(largest, "####0.0######") + frame::text(1939) +
                   frame::formato(mean, "####0.0######");
  t([&] { frame::show_readout(s.message_text); });
  return true;
}

}  // namespace geometry
