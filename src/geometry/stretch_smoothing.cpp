/*
 * Replaces the stretch between two segments of a stored curve by a straight line (kind 1) or an
 * arc of a given radius (kind 2). Both segments are sampled, a coarse scan over the first one's
 * samples finds where the line or circle touching it changes sides against the second, and a
 * halving walk narrows that interval to a touching point. The result passes through the text block
 * file into the store as a tentative curve just past the curve count, with the old tables, counts
 * and file tails kept aside. Accepting takes the tentative curve back first, then stores a new
 * curve made of the outer segments, the two cut pieces and the replacement.
 */
#include "geometry/stretch_smoothing.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include "frame/command_state.h"
#include "frame/scoped_value.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "geometry/arcs.h"
#include "geometry/conversions.h"
#include "geometry/fitting.h"
#include "geometry/messages.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "geometry/records.h"
#include "geometry/registration.h"
#include "geometry/sampling.h"
#include "geometry/smoothing.h"
#include "geometry/store.h"
#include "geometry/transforms.h"
#include "geometry/vec3.h"
#include "platform/drive.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace geometry {

namespace {

// The second line of a text block's closing group. The group's \"CURVA VDA\" line stands directly
// above it, so cutting the group off means cutting one line before the match.
constexpr const char* kSentinelLine = " -1    3.45   3.45   3.45  ";
// A touching-point search halves its step on every pass; far fewer passes
// reach the stall test, so this only bounds a pathological walk.
constexpr int kMaxPasses = 400;
// The pole conversions of the segment split hold at most 35 coefficients.
constexpr int kMaxSegmentOrder = 35;

// The working plane z = 0.
Vec3 flat(const Vec3& a) {
  Vec3 p = a;
  proplan(p[1], p[2], p[3], {0.0, 0.0, 0.0, 1.0, 0.0});
  return p;
}
// The unit normal in the plane z = 0 a quarter turn clockwise from d (seen
// from +z); nullopt when d has no part in the plane.
std::optional<Vec3> in_plane_normal(const Vec3& d) {
  // For d = (1, 0, 0) this gives (0, -1, 0). The z part of d is dropped, so a direction along z
  // has length 0 here and yields nullopt instead of a division by zero.
  const Vec3 n{0.0, d[2], -d[1], 0.0};
  const double l = norm(n);
  if (l < 0.0001) return std::nullopt;
  return n * (1.0 / l);
}
// The angle in degrees between two unit directions as the smoothing measures
// it; cos is clamped so that rounding never takes the root of a negative.
double tangent_angle(double cosine) {
  // The result lies in -90..90 and takes the sign of the cosine: 0.5 gives 60 and -0.5 gives -60,
  // not 120. Callers therefore compare its absolute value. The test near zero keeps the division
  // below from blowing up.
  const double c = std::clamp(cosine, -1.0, 1.0);
  if (std::fabs(c) < 0.001) return 90.0;
  return std::atan(std::sqrt(1.0 - c * c) / c) * 180.0 / kPi;
}

// The result array of a touching search holds five triples from slot 1 on: 1 the point on the
// first segment, 4 the point on the second, 7 and 10 the tangents there, 13 the arc's centre. Slot
// 0 is unused.
Vec3 from_r(const std::array<double, 16>& r, int first) { return {0.0, r[size_t(first)], r[size_t(first + 1)], r[size_t(first + 2)]}; }
void to_r(std::array<double, 16>& r, int first, const Vec3& v) {
  for (int a = 0; a < 3; ++a) r[size_t(first + a)] = v[size_t(a + 1)];
}

rt::Bytes block_text(const StoredSegment& s) { return text_block_segment(s.n, s.coefficient_array()); }

// The piece before (after = false) or after t of a segment.
StoredSegment piece(const StoredSegment& s, double t, bool after) {
  PoleArray out;
  split_segment(s.n, s.coefficient_array(), t, after, out);
  // The copy keeps the order and the parameter limits of the whole segment; only the coefficients
  // change. The piece runs over its own 0..1, so the cut lies at 1 of the piece before t and at 0
  // of the piece after it.
  StoredSegment p = s;
  for (int i = 1; i <= s.n; ++i)
    for (int a = 1; a <= 3; ++a) p.c[size_t(i)][size_t(a)] = out(i, 1, a);
  return p;
}

// The bytes of a file from `from` to its end, to be put back later.
struct FileTail {
  std::filesystem::path path;
  std::uintmax_t length = 0;
  std::uintmax_t from = 0;
  std::string bytes;
  bool existed = false;
};

FileTail keep_tail(const rt::Bytes& drive_path, std::uintmax_t from) {
  FileTail k;
  k.path = platform::map_path(drive_path);
  std::error_code ec;
  k.existed = std::filesystem::exists(k.path, ec);
  if (!k.existed) return k;
  k.length = std::filesystem::file_size(k.path, ec);
  // A file shorter than the wanted start gives an empty tail, and put_back then only cuts it to
  // its old length.
  k.from = std::min(from, k.length);
  std::ifstream in(k.path, std::ios::binary);
  in.seekg(std::streamoff(k.from));
  k.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return k;
}

void put_back(const FileTail& k) {
  std::error_code ec;
  // A file that did not exist when the tail was kept is removed again, whatever has been written
  // to it since.
  if (!k.existed) {
    std::filesystem::remove(k.path, ec);
    return;
  }
  {
    // Opening for both reading and writing keeps the bytes ahead of the tail, where plain output
    // would empty the file. The stream closes at the end of this block, so the kept bytes are
    // written out before the file is cut to its old length.
    std::fstream io(k.path, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(std::streamoff(k.from));
    io.write(k.bytes.data(), std::streamsize(k.bytes.size()));
  }
  std::filesystem::resize_file(k.path, k.length, ec);
}

// What a tentative replacement changes, kept to be put back.
struct Tentative {
  CurveTable<int> curve_table, curve_state_table;
  CurveTable<double> curve_real_table, curve_end_table;
  int curve_count = 0, store_curve_count = 0, geo_last_record = 0, geo_block_list_base = 0;
  FileTail store, parameters;
};
// At most one tentative replacement is held at a time; an empty optional means none.
std::optional<Tentative>& tentative() {
  static std::optional<Tentative> t;
  return t;
}

void keep_tentative() {
  const Model& g = model();
  Tentative k;
  k.curve_table = g.curve_table, k.curve_state_table = g.curve_state_table;
  k.curve_real_table = g.curve_real_table, k.curve_end_table = g.curve_end_table;
  k.curve_count = g.curve_count, k.store_curve_count = g.store_curve_count;
  k.geo_last_record = g.geo_last_record, k.geo_block_list_base = g.geo_block_list_base;
  // Records 1..n fill the first n * 8 bytes, so the tail starts at the first record behind the
  // end: with 100 records it starts at offset 800, where record 101 begins. The parameters file is
  // kept from curve_count slots on in the same way.
  k.store = keep_tail(frame::kGeoStore, std::uintmax_t(g.geo_last_record) * 8);
  k.parameters = keep_tail(kCurveParametersPath, std::uintmax_t(g.curve_count) * kCurveParameterSlot);
  tentative() = std::move(k);
}

// Samples one segment into curv2.1mm as a tentative curve: the
// curve counts and the settings the sampling reads are put back, and the
// samples are neither read from nor filed in the point cache.
bool sample_zone(const StoredSegment& seg, ZoneSamples& zone) {
  rt::Trap t("suaviza_como_recta ");
  rt::FileTable& f = rt::files();
  frame::State& s = frame::state();
  Model& g = model();
  Numerics& nm = numerics();
  if (!t([&] { write_file(kTextBlockPath, block_text(seg) + kTextBlockEnd); })) return false;
  bool ran = false;
  {
    const int curves = g.curve_count;
    // These values return when the block ends, also after a failed sampling, so the sampled
    // segment leaves no trace in the curve counts or the current curve.
    const frame::ScopedValue kept_curves(g.curve_count), kept_store(g.store_curve_count), kept_points(g.point_count);
    const frame::ScopedValue current(s.int_settings[frame::kCurrentCurve], curves);
    const frame::ScopedValue untransformed(s.transform_active, 0);
    nm.saved_curve_count = curves;
    s.int_settings[frame::kRegisteredCurveCount] = curves;
    nm.smoothing_recoef = 1;
    ran = t([&] {
      // The number may still be open from an earlier step, so it is closed before the block just
      // written is opened under it.
      f.close(kTextBlockFile);
      f.open_input(kTextBlockFile, kTextBlockPath);
      recoef(kZoneSamplesPath);
    });
    nm.smoothing_recoef = 0;
  }
  t([&] { f.close(kTextBlockFile); });
  if (!ran) return false;
  // The samples stay in memory for the search; the file is read once.
  return t([&] {
    const int ch = f.free_number();
    f.open_input(ch, kZoneSamplesPath);
    while (!f.eof(ch)) {
      const auto v = split(f.line_input(ch), ',');
      // Lines with fewer than nine fields are skipped. The point, tangent and parameter are
      // appended together, so one index addresses the same sample in all three lists.
      // current_radius is left at the value of the last line read.
      if (v.size() < 9) continue;
      zone.point.push_back({0.0, rt::read_number(v[0]), rt::read_number(v[1]), rt::read_number(v[2])});
      zone.tangent.push_back({0.0, rt::read_number(v[4]), rt::read_number(v[5]), rt::read_number(v[6])});
      g.current_radius = rt::read_number(v[7]);
      zone.parameter.push_back(rt::read_number(v[8]));
    }
    f.close(ch);
  });
}

}  // namespace

Vec3 StoredSegment::point(double s) const {
  Vec3 p{};
  for (int a = 1; a <= 3; ++a) {
    double v = 0.0;
    // Horner's scheme from the highest coefficient down: 1, 2, 3 at s = 2 gives 3, then 3 * 2 + 2
    // = 8, then 8 * 2 + 1 = 17.
    for (int i = n; i >= 1; --i) v = v * s + c[size_t(i)][size_t(a)];
    p[size_t(a)] = v;
  }
  return p;
}

Vec3 StoredSegment::derivative(double s) const {
  Vec3 d{};
  for (int a = 1; a <= 3; ++a) {
    double v = 0.0;
    // The same scheme with each coefficient times its power: 1, 2, 3 at s = 2 gives 6, then 6 * 2
    // + 2 = 14. A segment of one coefficient yields zero.
    for (int i = n; i >= 2; --i) v = v * s + (i - 1) * c[size_t(i)][size_t(a)];
    d[size_t(a)] = v;
  }
  return d;
}

PoleArray StoredSegment::coefficient_array() const {
  PoleArray a(n, 1, 3);
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= 3; ++k) a(i, 1, k) = c[size_t(i)][size_t(k)];
  return a;
}

// The sign of c is ignored. The count is 0 for a curve out of range, a composite element or a
// failed store read, so callers need only compare a segment number with it.
int stored_segment_count(int c) {
  const Model& g = model();
  c = std::abs(c);
  if (c < 1 || c > g.curve_count || c > g.curve_table.last_curve()) return 0;
  try {
    const int base = g.curve_table.at(10, c);
    if (base < 1 || geo_int(int64_t(base) + 2) > 0) return 0;  // composite elements are not smoothed
    return geo_int(int64_t(base) + frame::state().geo_header_length);
  } catch (...) {
    return 0;
  }
}

bool read_stored_segment(int c, int s, StoredSegment& out) {
  const int m = stored_segment_count(c);
  if (s < 1 || s > m) return false;
  try {
    const int base = model().curve_table.at(10, std::abs(c));
    const int r = geo_int(int64_t(base) + frame::state().geo_header_length + s);
    const int n = geo_int(r), nv = geo_int(int64_t(r) + 1);
    if (n < 1 || n > kMaxSegmentOrder || nv < 1 || nv > 30) return false;
    out.n = n;
    out.u0 = geo_get(int64_t(r) + 2);
    out.u1 = geo_get(int64_t(r) + 4);
    out.c.assign(size_t(n + 1), Vec3{});
    // The loop advances the record before it reads, so the first value comes from r + 8. Each
    // value is read even though only j = 1 is kept, because skipping the others would shift the
    // axes that follow. With n = 4 and nv = 1, x takes r + 8..r + 11 and y starts at r + 12.
    int64_t rec = int64_t(r) + 7;
    for (int a = 1; a <= 3; ++a)
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= nv; ++j) {
          const double v = geo_get(++rec);
          if (j == 1) out.c[size_t(i)][size_t(a)] = v;
        }
    return true;
  } catch (...) {
    return false;
  }
}

// Walks along the start segment between two parameters that bracket a change of side, halving the
// step, until the tangent line or circle at the foot just touches the end segment. Sides are 1 for
// all samples positive, 2 for all negative and 3 for both. Status 0 means touched, -2 stalled with
// the best match filled in, and -1 no usable direction or input.
Touch busca_en_dos_zonas(const TouchSearch& k, double from, double to, int& side_state, int end_side,
                         const ZoneSamples& zone2) {
  rt::Trap t("busca_en_dos_zonas ");
  Touch out;
  out.r.fill(0.0);
  // Equal parameters give no bracket to walk, and no samples nothing to touch.
  if (!(from != to) || zone2.count() < 1 || k.start == nullptr || k.end == nullptr) return out;
  std::vector<Vec3> P = zone2.point, D = zone2.tangent;
  std::vector<double> U = zone2.parameter;
  int n = zone2.count();
  const double R = k.radius;

  double u = from, last = to;
  // A start that already crosses is no place to walk from, so the walk then begins at the other
  // end of the interval.
  if (side_state == 3) std::swap(u, last);
  double first = u, du = last - first;
  // One step is taken off because each pass begins by adding one; the first pass thus lands on the
  // start itself.
  u -= du;
  const Vec3 far{0.0, 9999.0, 9999.0, 9999.0};
  Vec3 previous = far, F{}, Q{}, T{}, C{};
  bool positive = false, negative = false, refined = false;
  int classification = end_side, best = 0;
  double best_deviation = 9999.0;
  side_state = -1;
  // Below the first tolerance a match is accepted at once; below the second only when the foot has
  // practically stopped moving. For a line both are 0.01, while an arc asks for 0.00001 or, once
  // at rest, 0.001.
  const double tol1 = k.kind == 1 ? 0.01 : 0.00001, tol2 = k.kind == 1 ? 0.01 : 0.001;

  auto message = [&](int text) { t([&] { frame::tell(text); }); };
  auto stalled_results = [&] {
    const size_t i = size_t(std::max(1, std::abs(best)));
    out.deviation = best_deviation;
    out.u = u;
    out.end_parameter = U[i];
    to_r(out.r, 1, Q), to_r(out.r, 4, P[i]), to_r(out.r, 7, T), to_r(out.r, 10, D[i]), to_r(out.r, 13, C);
  };

  for (int pass = 0; pass < kMaxPasses; ++pass) {
    const bool kept_positive = positive, kept_negative = negative;
    const int kept_state = side_state;
    u += du;
    // Dividing by the signed length makes the test work in both directions: from 0.5 to 0.25, u =
    // 0.2 gives 1.2 and is set back to 0.25.
    if ((u - first) / (last - first) > 1.0) u = last;
    Q = k.start->point(u);
    to_r(out.r, 1, Q);
    Vec3 d = k.start->derivative(u);
    if (norm(d) < 0.0001) {
      message(1941);
      out.status = -1;
      return out;
    }
    T = d * (1.0 / norm(d));
    Vec3 B = flat(Q + 100.0 * T) - Q;
    if (norm(B) < 0.0001) {
      message(1942);
      out.status = -1;
      return out;
    }
    B = B * (1.0 / norm(B));
    const auto A = in_plane_normal(B);
    if (!A) {
      out.status = -1;
      return out;
    }
    C = Vec3{};
    // The centre lies one radius from the foot along the in-plane normal, so the circle touches
    // the start segment there. With the foot at the origin, tangent +x and R = 5, side 1 puts it
    // at (0, -5, 0) and side 2 at (0, 5, 0).
    if (k.kind == 2) C = Q + (k.arc_side == 1 ? R : -R) * (*A);

    best_deviation = 9999.0;
    bool crossed = false;
    for (int i = 1; i <= n && !crossed; ++i) {
      const Vec3 X = flat(P[size_t(i)]);
      if (k.kind == 1) {
        const double s = dot(X - Q, *A);
        if (std::fabs(s) < best_deviation) best_deviation = std::fabs(s), best = i;
        if (s < 0) negative = true;
        if (s > 0) positive = true;
      } else {
        double dist = norm(X - C);
        bool on_piece = false;
        double s = 0, L = 0;
        Vec3 Y{};
        if (i >= 2) {
          Y = flat(P[size_t(i - 1)]);
          L = norm(X - Y);
          if (L > 0.001) {
            // Looks for the foot of the perpendicular from the centre onto the chord between two
            // samples, so a touch between them is not missed. With X = (0, 0), Y = (4, 0) and C =
            // (1, 3), s is 4 and L is 4; s / L = 1 lies within the chord, the distance becomes
            // sqrt(10 - 1) = 3 and F is (1, 0).
            s = dot(C - X, Y - X);
            if (s > 0 && s / L < L) {
              s /= L;
              dist = std::sqrt(std::max(dist * dist - s * s, 0.0));
              on_piece = true;
            }
          }
        }
        const double e = dist - R;
        if (std::fabs(e) < best_deviation) {
          best_deviation = std::fabs(e);
          // A negative index marks a match between samples i - 1 and i. Since this needs i >= 2,
          // both neighbours exist when the match is refined below.
          best = on_piece ? -i : i;
          if (on_piece) F = X + s / L * (Y - X);
        }
        if (dist == R) positive = negative = true;
        else if (dist < R) negative = true;
        else positive = true;
      }
      // The flags carry over from accepted passes, so a sample on the other side than before also
      // counts as a crossing, not only a mix within one pass.
      crossed = positive && negative;
    }
    bool step_back = crossed;
    if (!crossed) {
      if (positive && !negative) classification = 1;
      if (negative && !positive) classification = 2;
      step_back = side_state >= 0 && side_state != classification;
    }
    if (step_back) {
      // The step went too far: the flags and side of the last accepted pass return, and half the
      // step is tried. Setting the previous foot far away keeps the stall test from firing on the
      // next pass.
      positive = kept_positive, negative = kept_negative, side_state = kept_state;
      previous = far;
      u -= du;
      du /= 2.0;
      continue;
    }
    const double moved = norm(previous - Q);
    if (best_deviation < tol1 || (best_deviation < tol2 && moved < 0.00001)) {
      out.deviation = best_deviation;
      out.u = u;
      to_r(out.r, 1, Q), to_r(out.r, 7, T), to_r(out.r, 13, C);
      if (best > 0) {
        out.end_parameter = U[size_t(best)];
        to_r(out.r, 4, P[size_t(best)]);
        to_r(out.r, 10, D[size_t(best)]);
      } else {
        // The match lies between two samples: the nearest point of the end
        // segment to the foot, searched between those two samples.
        double lo = U[size_t(-best - 1)], hi = U[size_t(-best)];
        if (lo > hi) std::swap(lo, hi);
        auto gap = [&](double w) { return norm(k.end->point(w) - F); };
        // Golden section search: each round keeps about 0.618 of the interval, so a width of 1
        // falls below 1e-12 after 58 rounds, well inside the limit of 80.
        const double g = (std::sqrt(5.0) - 1.0) / 2.0;
        double a = lo, b = hi;
        for (int i = 0; i < 80 && b - a > 1e-12; ++i) {
          const double x1 = b - g * (b - a), x2 = a + g * (b - a);
          if (gap(x1) < gap(x2)) b = x2;
          else a = x1;
        }
        const double w = (a + b) / 2.0;
        out.end_parameter = w;
        to_r(out.r, 4, k.end->point(w));
        // This is the raw derivative, not a unit vector, so whoever measures an angle with it must
        // scale it first.
        to_r(out.r, 10, k.end->derivative(w));
        out.deviation = gap(w);
      }
      out.status = 0;
      return out;
    }
    // Once within 0.1, the samples are replaced a single time by 21 finer ones between the
    // neighbours of the best: neighbours at 0.4 and 0.6 give a spacing of 0.01. Flags and side
    // described the old samples and are reset, and the step is taken off so that the same foot is
    // tried again.
    if (best_deviation < 0.1 && !refined) {
      const int b = std::abs(best);
      const double lower = U[size_t(b == 1 ? 1 : b - 1)], upper = U[size_t(b == n ? n : b + 1)];
      P.assign(22, Vec3{}), D.assign(22, Vec3{}), U.assign(22, 0.0);
      const double h = (upper - lower) / 20.0;
      for (int i = 1; i <= 21; ++i) {
        const double w = lower + (i - 1) * h;
        P[size_t(i)] = k.end->point(w);
        D[size_t(i)] = k.end->derivative(w);
        U[size_t(i)] = w;
      }
      n = 21;
      positive = negative = false;
      side_state = -1;
      refined = true;
      previous = far;
      du = (last - first) / 2.0;
      u -= du;
      continue;
    }
    // The foot no longer moves and neither tolerance was met, so further halving cannot help.
    if (moved < 0.00001) break;
    previous = Q;
    du /= 2.0;
    side_state = classification;
  }
  message(1943);
  stalled_results();
  out.status = -2;
  return out;
}

SmoothingOutcome search_replacement(SmoothingRun& run, const StoredSegment& s1, const StoredSegment& s2,
                                    const ZoneSamples& zone1, const ZoneSamples& zone2) {
  rt::Trap t("suaviza_como_recta ");
  Model& g = model();
  Numerics& nm = numerics();
  // This must come before the search input is built below, which copies the radius.
  if (run.kind == 2 && run.radius < 0.01) run.radius = 5.0;
  const int passes = run.kind == 1 ? 1 : 2;
  double best_residual = 9999.0;
  bool found = false;
  int cls = 0, previous_cls = 0;
  TouchSearch search{&s1, &s2, run.kind, run.radius, 1};
  auto message = [&](int text) { t([&] { frame::tell(text); }); };

  // Records a candidate; true when it converged.
  auto record = [&](const Touch& c) {
    const Vec3 P1 = from_r(c.r, 1), P2 = from_r(c.r, 4);
    run.t1 = c.u, run.t2 = c.end_parameter;
    best_residual = c.deviation;
    if (run.kind == 1) {
      const Vec3 d1 = from_r(c.r, 7) * (1.0 / std::max(norm(from_r(c.r, 7)), 1e-50));
      const Vec3 d2 = from_r(c.r, 10) * (1.0 / std::max(norm(from_r(c.r, 10)), 1e-50));
      const double angle = tangent_angle(dot(d1, d2));
      PoleArray line(2, 1, 3);
      // In power-basis form the first coefficient is the start and the second the whole
      // difference, so s = 0 gives P1 and s = 1 gives P2.
      for (int a = 1; a <= 3; ++a) line(1, 1, a) = P1[size_t(a)], line(2, 1, a) = P2[size_t(a)] - P1[size_t(a)];
      t([&] { write_file(kTextBlockPath, text_block_segment(2, line) + kTextBlockEnd); });
      run.line_shown = true;
      run.line_from = {P1, P1, P2};
      run.line_to = {P2, P1 + 100.0 * d1, P2 + 100.0 * d2};
      return std::fabs(angle) <= 1.0 && c.deviation < 0.01;
    }
    const Vec3 C = from_r(c.r, 13);
    // With both touching points in one place there is no arc to judge, so the candidate is
    // recorded but not taken as converged.
    if (norm(P1 - P2) < 0.001) {
      arco_redondeo(P1, P2, C, run.radius);
      return false;
    }
    const Vec3 d2 = from_r(c.r, 10) * (1.0 / std::max(norm(from_r(c.r, 10)), 1e-50));
    const Vec3 v = (P2 - C) * (1.0 / std::max(norm(P2 - C), 1e-50));
    // An arc in the plane cannot join points of different height, so a cubic with the end tangents
    // connects them. If the deviation is still too large, the arc below is made after all.
    if (std::fabs(P2[3] - P1[3]) > 0.01) {
      // The connecting cubic is built through the picked points and the end
      // tangents of curve creation; the user's own are put back afterwards.
      {
        auto through = g.picked_points;
        if (through.size() < 3) through.resize(3);
        through[1] = P1, through[2] = P2;
        const frame::ScopedValue picked(g.picked_points, std::move(through));
        const frame::ScopedValue start_on(nm.start_tangent_on, 1), end_on(nm.end_tangent_on, 1);
        const frame::ScopedValue start_scale(nm.start_tangent_scale, 1.0), end_scale(nm.end_tangent_scale, 1.0);
        smoothing().smoothing_line_mode = 1;
        linea_con_dos_ptos(P1, P2, 1, from_r(c.r, 7), 1, d2);
        smoothing().smoothing_line_mode = 0;
      }
      if (c.deviation < 0.01) return true;
    }
    const double angle = tangent_angle(dot(v, d2));
    arco_redondeo(P1, P2, C, run.radius);
    // A circle that truly touches has its radius square to the tangent, so the angle between them
    // must be within one degree of 90.
    return std::fabs(std::fabs(angle) - 90.0) <= 1.0 && c.deviation < 0.01;
  };

  // The flags are cleared once per arc side, not per sample. After both have been set, each later
  // sample of that side is class 3, so the change of class marks the first sample whose line or
  // circle crosses the second zone.
  for (int side = 1; side <= passes; ++side) {
    search.arc_side = side;
    bool positive = false, negative = false;
    for (int n = 1; n <= zone1.count(); ++n) {
      const Vec3& Q1 = zone1.point[size_t(n)];
      const Vec3 d = flat(Q1 + 100.0 * zone1.tangent[size_t(n)]) - Q1;
      if (norm(d) < 0.0001) {
        message(1931);
        return SmoothingOutcome::Ended;
      }
      const auto N = in_plane_normal(d * (1.0 / norm(d)));
      if (!N) {
        message(1931);
        return SmoothingOutcome::Ended;
      }
      const Vec3 K = Q1 + (side == 1 ? run.radius : -run.radius) * (*N);
      bool crossed = false;
      for (int m = 1; m <= zone2.count(); ++m) {
        const Vec3 X = flat(zone2.point[size_t(m)]);
        if (run.kind == 1) {
          const double s = dot(X - Q1, *N);
          if (s < 0) negative = true;
          if (s > 0) positive = true;
        } else {
          const double e = norm(X - K);
          if (e == run.radius) positive = negative = true;
          else if (e < run.radius) negative = true;
          else positive = true;
        }
        if (positive && negative) {
          cls = 3;
          crossed = true;
          break;
        }
      }
      if (!crossed) {
        if (positive && !negative) cls = 1;
        if (negative && !positive) cls = 2;
      }
      if (n > 1 && cls != previous_cls) {
        const Touch c = busca_en_dos_zonas(search, zone1.parameter[size_t(n - 1)], zone1.parameter[size_t(n)],
                                           previous_cls, cls, zone2);
        // A stalled search still counts as a candidate, and only one with a smaller deviation than
        // the best so far is recorded. The first converged candidate ends the search.
        if (c.status == 0 || c.status == -2) {
          found = true;
          if (c.deviation < best_residual && record(c)) return SmoothingOutcome::Converged;
        }
      }
      previous_cls = cls;
    }
  }
  if (found) {
    message(1934);
    return SmoothingOutcome::NotConverged;
  }
  message(1933);
  run.line_shown = false;
  return SmoothingOutcome::None;
}

SmoothingOutcome suaviza_como_recta(SmoothingRun& run) {
  rt::Trap t("suaviza_como_recta ");
  frame::State& s = frame::state();
  Model& g = model();
  s.int_settings[frame::kDrawPendingCurve] = 0;
  // An earlier tentative replacement goes first, so that the counts and file tails kept below
  // describe the store without it.
  if (tentative_held()) discard_tentative();
  smoothing().arc_factor = 0.0;
  if (run.segment_end < run.segment_start) std::swap(run.segment_start, run.segment_end);
  const int c = std::abs(run.curve);
  const int s19 = s.int_settings[frame::kCurrentCurve];

  StoredSegment seg[3];
  ZoneSamples zone[3];
  for (int i = 1; i <= 2; ++i) {
    if (!read_stored_segment(c, i == 1 ? run.segment_start : run.segment_end, seg[i])) return SmoothingOutcome::Ended;
    if (!sample_zone(seg[i], zone[i])) return SmoothingOutcome::Ended;
    t([&] { rt::file_copy(kZoneSamplesPath, zone_copy_path(i)); });
  }
  s.int_settings[frame::kCurrentCurve] = s19;
  for (int i = 1; i <= 2; ++i)
    for (int k = 1; k <= zone[i].count(); ++k) {
      Vec3& d = zone[i].tangent[size_t(k)];
      const double l = norm(d);
      if (l < 0.0001) {
        t([&] { frame::tell(i == 1 ? 1929 : 1930); });
        return SmoothingOutcome::Ended;
      }
      // The search projects points 100 units along the tangent and compares directions, so both
      // need unit length.
      d = d * (1.0 / l);
    }

  const SmoothingOutcome outcome = search_replacement(run, seg[1], seg[2], zone[1], zone[2]);
  if (outcome == SmoothingOutcome::None) {
    run.zone_parameter_start = run.zone_parameter_end = -1.0;
    return outcome;
  }
  if (outcome == SmoothingOutcome::Ended) return outcome;
  // The search works in each segment's own 0..1; this maps to the curve's parameter. With limits 2
  // and 3, t1 = 0.25 gives 2.25.
  run.zone_parameter_start = seg[1].u0 + (seg[1].u1 - seg[1].u0) * run.t1;
  run.zone_parameter_end = seg[2].u0 + (seg[2].u1 - seg[2].u0) * run.t2;
  if (run.kind == 2) t([&] { rt::file_copy(kSmoothingBlockPath, kTextBlockPath); });

  // The replacement is stored in the row after the last curve and drawn
  // from there; the curve count does not count it.
  keep_tentative();
  const bool stored = t.value([&] { return store_granted(); });
  if (stored) {
    // Only the curve counts go back. geo_last_record stays advanced, so the tentative curve's
    // records remain readable while the next stored curve would take its row.
    g.curve_count = tentative()->curve_count;
    g.store_curve_count = tentative()->store_curve_count;
    s.int_settings[frame::kDrawPendingCurve] = 1;
  } else {
    discard_tentative();
  }
  s.int_settings[frame::kCurrentCurve] = s19;
  s.int_settings[frame::kRegisteredCurveCount] = g.curve_count;

  // The correction's own samples survive the measuring, when there are any.
  auto keep_correction_samples = [&](const rt::Bytes& from, const rt::Bytes& to) {
    t([&] { frame::list_for_deletion(kKeptSamplesPath); });
    if (rt::file_exists(from)) t([&] { rt::file_copy(from, to); });
  };
  keep_correction_samples(kThinnedPointsPath, kKeptSamplesPath);
  run.measured = distancias_al_suavizar(run.curve, run.zone_parameter_start, run.zone_parameter_end, run.largest,
                                        run.mean);
  keep_correction_samples(kKeptSamplesPath, kThinnedPointsPath);
  return outcome;
}

bool tentative_held() { return tentative().has_value(); }

void discard_tentative() {
  Model& g = model();
  frame::state().int_settings[frame::kDrawPendingCurve] = 0;
  if (!tentative()) return;
  Tentative& k = *tentative();
  // Only what the tentative replacement added is taken back: a store that
  // has been replaced or grown since is left alone.
  if (g.store_curve_count != k.store_curve_count || g.geo_last_record < k.geo_last_record) {
    tentative().reset();
    return;
  }
  // Moving the tables out is fine because the held copy is dropped at the end. The files are put
  // back before geo_reload(), since the memory image still holds the tentative records until then.
  g.curve_table = std::move(k.curve_table), g.curve_state_table = std::move(k.curve_state_table);
  g.curve_real_table = std::move(k.curve_real_table), g.curve_end_table = std::move(k.curve_end_table);
  g.curve_count = k.curve_count, g.store_curve_count = k.store_curve_count;
  g.geo_last_record = k.geo_last_record, g.geo_block_list_base = k.geo_block_list_base;
  put_back(k.store);
  put_back(k.parameters);
  geo_reload();
  tentative().reset();
}

bool suaviza_como_recta_aceptar(int curve, int s1, int s2, double zs, double ze, int kind, int hide_source) {
  rt::Trap t("suaviza_como_recta_aceptar ");
  Model& g = model();
  auto& is = frame::state().int_settings;
  const int c = std::abs(curve);
  const int m = stored_segment_count(c);
  StoredSegment head, tail;
  // Besides the range, this demands a positive parameter length, which the division to a local
  // parameter below depends on.
  auto inside = [](const StoredSegment& s, double z) { return s.u0 <= z && z <= s.u1 && s.u1 > s.u0; };
  if (!(s1 >= 1 && s1 < s2 && s2 <= m) || !read_stored_segment(c, s1, head) || !read_stored_segment(c, s2, tail) ||
      !inside(head, zs) || !inside(tail, ze))
    return false;

  rt::Bytes before, after;
  for (int i = 1; i <= m; ++i) {
    // Only segments outside the stretch are copied whole: with six segments, s1 = 2 and s2 = 4,
    // segment 1 goes before, 5 and 6 after, and 3 is dropped.
    if (i == s1 || i == s2 || (i > s1 && i < s2)) continue;
    StoredSegment seg;
    if (!read_stored_segment(c, i, seg)) return false;
    (i < s1 ? before : after) += block_text(seg);
  }
  const StoredSegment head_piece = piece(head, (zs - head.u0) / (head.u1 - head.u0), false);
  const StoredSegment tail_piece = piece(tail, (ze - tail.u0) / (tail.u1 - tail.u0), true);
  const Vec3 P = head_piece.point(1.0), Q = tail_piece.point(0.0);
  rt::Bytes replacement;
  if (kind == 1) {
    PoleArray line(2, 1, 3);
    for (int a = 1; a <= 3; ++a) line(1, 1, a) = P[size_t(a)], line(2, 1, a) = Q[size_t(a)] - P[size_t(a)];
    replacement = text_block_segment(2, line);
  } else if (kind == 2) {
    // The arc's blocks as they stand: every line before the closing group.
    std::vector<rt::Bytes> lines;
    t([&] {
      rt::FileTable& f = rt::files();
      const int ch = f.free_number();
      f.open_input(ch, kSmoothingBlockPath);
      while (!f.eof(ch)) lines.push_back(f.line_input(ch));
      f.close(ch);
    });
    size_t count = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(kSentinelLine) != rt::Bytes::npos) {
        count = i == 0 ? 0 : i - 1;
        break;
      }
    for (size_t i = 0; i < count; ++i) replacement += lines[i] + "\r\n";
  }
  const rt::Bytes head_text = before + block_text(head_piece);
  const rt::Bytes text = head_text + replacement + block_text(tail_piece) + after + kTextBlockEnd;
  if (!t([&] {
        write_file(kSecondBlockPath, text);
        write_file(kTextBlockPath, text);
      }))
    return false;

  // The new text is complete and written by now, so a failure up to here leaves the tentative
  // curve in place. Taking it back before storing lets the final curve use the same row and
  // records.
  discard_tentative();
  bool stored = false;
  {
    const frame::ScopedValue s19(is[frame::kCurrentCurve]);
    stored = t.value([&] { return store_granted(); });
  }
  if (!stored) return false;
  // The source curve's records stay in the store; only its table entries are cleared, and it stops
  // being the current curve if it was.
  if (hide_source == 1) {
    g.curve_table.at(4, c) = 0;
    g.curve_table.at(5, c) = 0;
    if (std::abs(is[frame::kCurrentCurve]) == c) is[frame::kCurrentCurve] = 0;
  }
  return true;
}

}  // namespace geometry
