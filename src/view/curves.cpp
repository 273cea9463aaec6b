#include "commands/state.h"
#include "frame/command_codes.h"
#include "frame/message_list.h"
#include "view/curves.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>

#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/chaining.h"
#include "geometry/evaluation.h"
#include "geometry/messages.h"
#include "geometry/model.h"
#include "geometry/neighbours.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "view/view_calls.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/painting.h"
#include "view/projection.h"
#include "view/state.h"

namespace cmd = frame::cmd;

namespace view {

CurveScratch curve_scratch() { return CurveScratch(1, 100, 1, 3); }

namespace {

using geometry::Vec3;

// The window of the drawing surface in its user units, for the cull and the
// chords that lie wholly beyond one edge.
constexpr double kWindow = 1000;
// Chords of a curve on the surface: short enough at 10 units while the
// curve is cached, at 20 otherwise; a cached curve is replayed while its
// longest cached chord stays within 50 units.
constexpr double kCacheTolerance = 10, kDrawTolerance = 20, kReplayLimit = 50;
// A chord whose parameter interval halved below this is taken as it is: the
// evaluation cannot come any closer (only a broken segment gets there).
constexpr double kSmallestStep = 1e-9;
// A curve measured for a fit is followed to this width on the surface.
constexpr double kMeasureResolution = 1e-3;
// The evaluation's table of powers holds exponents up to 30.
constexpr int kMostCoefficients = 30;

// The store blocks already reported as not drawable.
std::set<int>& unusable_blocks() {
  static std::set<int> blocks;
  return blocks;
}

// The coefficients (x, then y, then z) of a block of one or two
// coefficients and one v row, in the store's own memory, with its orders, as
// read_block would read them; null for any other block or one that does not
// lie whole in the store.
const double* straight_block(const std::vector<double>& records, int block, int& nu, int& nv) {
  if (block < 1 || size_t(block) + 1 >= records.size()) return nullptr;
  const double u = records[size_t(block)], v = records[size_t(block) + 1];
  // 1 and 2 have one form each: told by their bits, without comparing reals.
  const auto bits = [](double d) { return std::bit_cast<std::uint64_t>(d); };
  if ((bits(u) != bits(1.0) && bits(u) != bits(2.0)) || bits(v) != bits(1.0)) return nullptr;
  if (size_t(block) + 7 + 3 * size_t(u) >= records.size()) return nullptr;
  nu = int(u), nv = 1;
  return records.data() + size_t(block) + 8;
}

class CurveDrawing {
 public:
  [[gnu::always_inline]] CurveDrawing(int curve, const CurveRun::Setup& setup, int& colour)
      : s_(setup), k_(curve), colour_(colour) {
    // Checked once for the curve's fields (12 of the curve table, 5 of the
    // real one): a repaint asks for them of a million curves.
    const auto& table = s_.model.curve_table;
    if (k_ >= 0 && k_ <= table.last_curve() && table.width() >= 13)
      fields_ = &s_.model.curve_table.at(0, k_), field_step_ = table.field_step();
    const auto& reals = s_.model.curve_real_table;
    if (k_ >= 0 && k_ <= reals.last_curve() && reals.width() >= 5)
      reals_ = &s_.model.curve_real_table.at(0, k_), real_step_ = reals.field_step();
  }
  void run() {
    if (fields_ && reals_) [[likely]]
      run_as<true>();
    else
      run_as<false>();
  }

 private:
  // kRows: both of the curve's rows are held (fields_ and reals_).
  template <bool kRows>
  void run_as();
  template <bool kRows>
  bool culled();
  template <bool kRows>
  bool replayed();
  // Field f of the curve in the curve table and in the real one, as at()
  // reads it (a curve outside the table or a field beyond it fails).
  template <bool kRows>
  int& field(int f) {
    if constexpr (kRows) return fields_[size_t(f) * field_step_];
    return fields_ ? fields_[size_t(f) * field_step_] : s_.model.curve_table.at(f, k_);
  }
  template <bool kRows>
  double& real(int f) {
    if constexpr (kRows) return reals_[size_t(f) * real_step_];
    return reals_ ? reals_[size_t(f) * real_step_] : s_.model.curve_real_table.at(f, k_);
  }
  // The store's records as geometry::geo_records() hands them over.
  const std::vector<double>& records();
  void block_list(const std::vector<double>& records, int list_record);
  void segment(int nu, const Vec3& start, const Vec3& end);
  // A segment of one or two coefficients: the one chord between its ends.
  void straight_segment(int nu, const Vec3& start, const Vec3& end);
  // The chords of one segment; `derivative_due` whether the last chord end
  // evaluated inside it was summed here, its derivative in `derivative_`.
  void cut(int nu, const Vec3& start, const Vec3& end, bool& derivative_due);
  [[gnu::always_inline]] void cache(const Vec3& p, int pen, int nu);
  [[gnu::always_inline]] SurfacePoint on_surface(const Vec3& p) {
    const SurfacePoint s = s_.projection(p[1], p[2], p[3]);
    rt::finite(s.x);
    rt::finite(s.y);
    widen_extents(extents_, s);
    return s;
  }

  // One trap for every curve, set up once: a repaint draws a million.
  static rt::Trap& curve_trap() {
    static int overflow = 1;
    static rt::Trap t = [] {
      rt::Trap made("dibunew");
      // Overflows (also non-finite values) are passed over: the step is
      // left out and the drawing goes on.
      made.pass_over(overflow, {rt::kOverflow}, 1, 1);
      return made;
    }();
    return t;
  }
  rt::Trap& t_ = curve_trap();
  // What every drawing of the run reads: the model, the view, the canvas.
  const CurveRun::Setup& s_;
  int k_;
  int& colour_;
  bool caching_ = false;
  // The curve's row in the curve table and in the real one, when they hold
  // the fields the drawing reads: the first field and the step to the next.
  int* fields_ = nullptr;
  size_t field_step_ = 0;
  double* reals_ = nullptr;
  size_t real_step_ = 0;
  std::array<double, 4>& extents_ = s_.model.drawn_extents;
  // The derivative the evaluation would leave at the last chord end summed
  // here, once there is one in the segment being cut (read only then).
  Vec3 derivative_;
  // The point cached last by this drawing, once there is one (read only then).
  Vec3 last_cached_;
  bool cached_any_ = false;
  // The curve's longest cached chord (curve_real_table field 5) while it is
  // cached, when the table holds it.
  double* longest_ = nullptr;
  // The parameter interval of the chord drawn last, 0 before the first: the
  // next chord is most likely about as long.
  double last_piece_ = 0;
};

const std::vector<double>& CurveDrawing::records() {
  // What geometry::geo_records() hands over while the image is current,
  // without the call; otherwise it looks again (and may fail).
  const geometry::GeoStoreMirror& m = s_.model.geo_store;
  if (m.current(s_.files.generation())) [[likely]]
    return m.records;
  return geometry::geo_records();
}

template <bool kRows>
void CurveDrawing::run_as() {
  if (culled<kRows>() || replayed<kRows>()) return;
  // A drawing of one smoothing limit's segment leaves the cache alone, so
  // that the cache always holds the whole curve.
  caching_ = !s_.measuring && t_.value([&] { return field<kRows>(13) == 0; }) && s_.view.smoothing_segment_only == 0;
  if (caching_) {
    t_([&] { field<kRows>(12) = s_.view.curve_cache_count + 1; });
    // Found once for every chord cached: nothing the drawing does moves it.
    if (reals_) longest_ = &real<kRows>(5);
  }
  // A composite element's lists keep their memory from one curve to the
  // next (a repaint draws a million); a drawing nested inside this one takes
  // fresh memory.
  static std::vector<int> kept;
  std::vector<int> lists;
  // The store's records, held for the curve (nothing here writes to it).
  const std::vector<double>* records = nullptr;
  // A simple element's one list, taken without filling the lists.
  int only_list = 0;
  if (!t_([&] {
        records = &this->records();
        const int base = field<kRows>(10);
        only_list = geometry::simple_block_list(*records, base, s_.app.geo_header_length);
        if (!only_list) {
          lists = std::move(kept);
          lists.clear();
          geometry::block_lists(*records, base, lists);
        }
      }))
    lists.clear();
  if (only_list) block_list(*records, only_list);
  for (int list : lists) block_list(*records, list);
  if (!only_list) kept = std::move(lists);
  if (caching_) t_([&] { field<kRows>(13) = s_.view.curve_cache_count; });
}

template <bool kRows>
bool CurveDrawing::culled() {
  const State& v = s_.view;
  bool off = false;
  t_([&] {
    const Vec3 centre{0.0, real<kRows>(1), real<kRows>(2), real<kRows>(3)};
    const double r = real<kRows>(4);
    const SurfacePoint s = on_surface(centre);
    const double rx = r * v.view_scale_x, ry = r * v.view_scale_y;
    if (s.x + rx < -kWindow || s.y + ry < -kWindow) {
      widen_extents(extents_, {s.x + rx, s.y + ry});
      off = true;
    } else if (s.x - rx > kWindow || s.y - ry > kWindow) {
      widen_extents(extents_, {s.x - rx, s.y - ry});
      off = true;
    }
  });
  return off;
}

template <bool kRows>
bool CurveDrawing::replayed() {
  const geometry::Model& g = s_.model;
  int first = 0, last = 0;
  double longest = 0;
  t_([&] {
    first = field<kRows>(12);
    last = field<kRows>(13);
    longest = real<kRows>(5);
  });
  if (first <= 0 || last == 0) return false;
  bool small = false;
  t_([&] {
    const SurfacePoint o = s_.projection(0, 0, 0), d = s_.projection(longest, longest, longest);
    small = std::fabs(d.x - o.x) <= kReplayLimit && std::fabs(d.y - o.y) <= kReplayLimit;
  });
  if (!small) return false;
  const int c = s_.app.app_mode == 3 ? 13 : colour_;
  for (int e = first; e <= last; ++e) {
    t_([&] {
      const SurfacePoint s = on_surface(g.drawn_curve_points.point(size_t(e)));
      if (g.drawn_curve_points.pen(size_t(e)) == 1)
        s_.canvas.dot(s.x, s.y, c);
      else
        s_.canvas.line_to(s.x, s.y, c);
    });
  }
  return true;
}

void CurveDrawing::block_list(const std::vector<double>& records, int list_record) {
  const geometry::Model& g = s_.model;
  const int mode = s_.view.smoothing_segment_only;
  int n = 0;
  t_([&] { n = geometry::geo_int(records, list_record); });
  bool first = true;
  for (int b = 1; b <= n; ++b) {
    if (mode == 1 && b != g.smoothing_limit_segments[1]) continue;
    if (mode == 2 && b != g.smoothing_limit_segments[2]) continue;
    int nu = 0, nv = 0, block = 0;
    // A straight block is read where the store holds it: only longer
    // segments are evaluated or measured piece by piece from the scratch,
    // which is left as it was.
    const double* straight = nullptr;
    if (!t_([&] {
          block = geometry::geo_int(records, int64_t(list_record) + b);
          straight = straight_block(records, block, nu, nv);
          if (!straight) geometry::read_block(records, block, nu, nv, s_.scratch, 1);
        }))
      continue;
    // A block the drawing cannot evaluate (a surface patch, or more
    // coefficients than the evaluation takes) is left out; it is reported
    // the first time only, not at every repaint.
    if (nv > 1 || nu > kMostCoefficients) {
      if (unusable_blocks().insert(block).second)
        t_([&] { rt::raise(rt::kSubscriptOutOfRange, "block " + std::to_string(block)); });
      continue;
    }
    if (s_.measuring && t_.value([&] {
          return straight ? widen_by_straight_segment(s_.projection, straight, nu, s_.model.drawn_extents)
                          : widen_by_segment(s_.scratch, 1, nu, kMeasureResolution, s_.model.drawn_extents);
        }))
      continue;
    Vec3 start{}, end{};
    if (straight) {
      for (size_t a = 1; a <= 3; ++a) {
        const double* c = straight + (a - 1) * size_t(nu);
        start[a] = c[0];
        end[a] += c[0];
        if (nu == 2) end[a] += c[1];
      }
    } else if (geometry::block_inside(s_.scratch, 1, std::max(nu, 1), 1)) {
      // The ends read without a range check per coefficient, the next
      // coefficient a v row further.
      const size_t step = size_t(s_.scratch.upper(2) + 1) * size_t(s_.scratch.upper(3) + 1);
      const double* first = s_.scratch.data() + s_.scratch.offset_unchecked(1, 1, 1, 0);
      for (size_t a = 1; a <= 3; ++a) {
        start[a] = first[a];
        const double* c = first;
        for (int i = 1; i <= nu; ++i, c += step) end[a] += c[a];
      }
    } else {
      for (int a = 1; a <= 3; ++a) {
        start[size_t(a)] = s_.scratch(1, 1, 1, a);
        for (int i = 1; i <= nu; ++i) end[size_t(a)] += s_.scratch(1, i, 1, a);
      }
    }
    if (caching_) t_([&] { cache(start, first ? 1 : 0, nu); });
    first = false;
    if (nu <= 2 && s_.straight_in_one)
      straight_segment(nu, start, end);
    else
      segment(nu, start, end);
  }
  colour_ = colour_ == 10 ? 4 : 10;
}

inline void CurveDrawing::cache(const Vec3& p, int pen, int nu) {
  geometry::Model& g = s_.model;
  int& count = s_.view.curve_cache_count;
  if (pen == 0 && count >= 1 && nu > 2) {
    // The entry before is the point this drawing cached last, unless it has
    // cached none yet.
    const double d =
        geometry::point_distance(p, cached_any_ ? last_cached_ : g.drawn_curve_points.point(size_t(count)));
    double& longest = longest_ ? *longest_ : g.curve_real_table.at(5, k_);
    if (d > longest) longest = d;
  }
  // The pool grows by 1000 entries whenever the next one would not fit.
  if (size_t(count + 1) >= g.drawn_curve_points.size()) g.drawn_curve_points.resize(g.drawn_curve_points.size() + 1000);
  ++count;
  g.drawn_curve_points.set(size_t(count), p, pen);
  last_cached_ = p;
  cached_any_ = true;
}

// How a chord end summed here stands against the evaluation's own.
enum class ChordEnd {
  kSummed,        // the evaluation's very point, and its normal would be finite
  kNotFinite,     // the evaluation fails on the point itself
  kNormalInDoubt  // the XY tangent vanishes or overflows: the evaluation decides
};

// The first of a segment's coefficients in block 1 of the scratch (axis 0),
// and how far apart two coefficients lie.
struct SegmentCoefficients {
  explicit SegmentCoefficients(const CurveScratch& c)
      : first(c.data() + c.offset_unchecked(1, 1, 1, 0)), step(size_t(c.upper(2) + 1) * size_t(c.upper(3) + 1)) {}
  const double* first;
  size_t step;
};

// The point at t of the segment of nu coefficients, summed term by term in
// the order the evaluation sums it, so that it is the very same point, and
// its first derivative as the evaluation sums it (what it leaves behind for
// whoever reads it next), without the second one the drawing has no use for;
// the XY tangent also tells whether the evaluation's normal there could fail
// (with a wide margin: in doubt the evaluation is asked). The derivative is
// written only for kSummed.
template <int N>
ChordEnd chord_point(const SegmentCoefficients& c, int nu, double t, Vec3& at, Vec3& derivative) {
  if constexpr (N != 0) nu = N;
  double powers[kMostCoefficients + 1];
  powers[1] = 1.0;
#pragma GCC unroll 8
  for (int k = 2; k <= nu; ++k) powers[k] = powers[k - 1] * t;
  const size_t step = c.step;
  const double* coefficient = c.first;
  // The three axes side by side, each summed in its own order.
  double x = 0.0, y = 0.0, z = 0.0, dx = 0.0, dy = 0.0, dz = 0.0;
#pragma GCC unroll 8
  for (int i = 1; i <= nu; ++i, coefficient += step) {
    x += coefficient[1] * powers[i];
    y += coefficient[2] * powers[i];
    z += coefficient[3] * powers[i];
    if (i >= 2) {
      dx += (i - 1) * coefficient[1] * powers[i - 1];
      dy += (i - 1) * coefficient[2] * powers[i - 1];
      dz += (i - 1) * coefficient[3] * powers[i - 1];
    }
  }
  double p[3] = {0.0, 0.0, 0.0};
  p[0] += x * 1.0, p[1] += y * 1.0, p[2] += z * 1.0;
  if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return ChordEnd::kNotFinite;
  at[1] = p[0], at[2] = p[1], at[3] = p[2];
  const double ax = std::fabs(dx), ay = std::fabs(dy);
  if (!(ax <= 1e300 && ay <= 1e300) || (ax < 1e-40 && ay < 1e-40)) return ChordEnd::kNormalInDoubt;
  double d[3] = {0.0, 0.0, 0.0};
  d[0] += dx * 1.0, d[1] += dy * 1.0, d[2] += dz * 1.0;
  derivative[1] = d[0], derivative[2] = d[1], derivative[3] = d[2];
  return ChordEnd::kSummed;
}

// The same for a cubic, x and y side by side: each lane sums as its axis
// does above, so the point and derivative are the same to the last bit.
[[gnu::always_inline]] inline ChordEnd cubic_chord_point(const SegmentCoefficients& c, double t, Vec3& at,
                                                         Vec3& derivative) {
  using detail::Pair;
  const double powers[5] = {0.0, 1.0, t, t * t, t * t * t};
  const double* coefficient = c.first;
  Pair xy = {0.0, 0.0}, dxy = {0.0, 0.0};
  double z = 0.0, dz = 0.0;
#pragma GCC unroll 4
  for (int i = 1; i <= 4; ++i, coefficient += c.step) {
    Pair cxy;
    std::memcpy(&cxy, coefficient + 1, sizeof cxy);
    xy += cxy * powers[i];
    z += coefficient[3] * powers[i];
    if (i >= 2) {
      dxy += (double(i - 1) * cxy) * powers[i - 1];
      dz += (i - 1) * coefficient[3] * powers[i - 1];
    }
  }
  const Pair pxy = Pair{0.0, 0.0} + xy * 1.0;
  const double pz = 0.0 + z * 1.0;
  if (!std::isfinite(pxy[0]) || !std::isfinite(pxy[1]) || !std::isfinite(pz)) return ChordEnd::kNotFinite;
  at[1] = pxy[0], at[2] = pxy[1], at[3] = pz;
  const double ax = std::fabs(dxy[0]), ay = std::fabs(dxy[1]);
  if (!(ax <= 1e300 && ay <= 1e300) || (ax < 1e-40 && ay < 1e-40)) return ChordEnd::kNormalInDoubt;
  const Pair d = Pair{0.0, 0.0} + dxy * 1.0;
  derivative[1] = d[0], derivative[2] = d[1], derivative[3] = 0.0 + dz * 1.0;
  return ChordEnd::kSummed;
}

ChordEnd chord_point(const SegmentCoefficients& c, int nu, double t, Vec3& at, Vec3& derivative) {
  return nu == 4 ? cubic_chord_point(c, t, at, derivative) : chord_point<0>(c, nu, t, at, derivative);
}

bool outside_window(const SurfacePoint& p) {
  return p.x > kWindow || p.x < -kWindow || p.y > kWindow || p.y < -kWindow;
}

void CurveDrawing::segment(int nu, const Vec3& start, const Vec3& end) {
  bool derivative_due = false;
  cut(nu, start, end, derivative_due);
  // The evaluation leaves its last derivative behind for whoever reads it
  // next: the segment's last chord end inside it leaves it as the evaluation
  // there would have.
  if (derivative_due) t_([&] { geometry::set_last_derivative(derivative_); });
}

// What cut() does with a segment of one or two coefficients: a dot at its
// start and the chord to its end, which is cached. When both ends are finite
// and the start fits a 4-byte real, the dot cannot fail and the two go to the
// canvas together; otherwise step by step, each failure where cut() meets it.
void CurveDrawing::straight_segment(int nu, const Vec3& start, const Vec3& end) {
  SurfacePoint p = s_.projection(start[1], start[2], start[3]), q = s_.projection(end[1], end[2], end[3]);
  const auto fits = [](double v) { return std::fabs(v) <= std::numeric_limits<float>::max(); };
  if (std::isfinite(q.x) && std::isfinite(q.y) && fits(p.x) && fits(p.y)) [[likely]] {
    widen_extents(extents_, p);
    widen_extents(extents_, q);
    // Only the chord's end can fail to fit, once the dot is drawn.
    t_([&] { s_.canvas.dot_and_line(p.x, p.y, q.x, q.y, colour_); });
  } else {
    if (!t_([&] {
          p = on_surface(start);
          s_.canvas.dot(p.x, p.y, colour_);
        }))
      return;
    if (!t_([&] { q = on_surface(end); })) return;
    t_([&] { s_.canvas.line(p.x, p.y, q.x, q.y, colour_); });
  }
  if (caching_) t_([&] { cache(end, 0, nu); });
  last_piece_ = 1;
}

// The largest order whose pieces are told long by their ends alone: the
// rounding of a Taylor shift grows with the binomials of the order.
constexpr int kMostForEndsTest = 6;
// Far above the rounding of the surface points and reaches of those orders
// (a few hundred units in the last place of the numbers they are made of).
constexpr double kRoundingMargin = 1e-9;

// The size of the numbers a surface point of the segment in block 1 of the
// scratch and the reach of a piece of it are made of, in x and in y: its
// coefficients carried through the magnitudes of the view's numbers.
// Infinite where nothing is known.
struct Sizes {
  double x = std::numeric_limits<double>::infinity(), y = std::numeric_limits<double>::infinity();
};

Sizes segment_sizes(const CurveScratch& c, int nu) {
  if (!geometry::block_inside(c, 1, nu, 1)) return {};
  const State& v = state();
  const auto& m = v.view_matrix;
  const size_t step = size_t(c.upper(2) + 1) * size_t(c.upper(3) + 1);
  const double* coefficient = c.data() + c.offset_unchecked(1, 1, 1, 0);
  double sx = 0.0, sy = 0.0;
  for (int i = 1; i <= nu; ++i, coefficient += step) {
    const double x = std::fabs(coefficient[1]), y = std::fabs(coefficient[2]), z = std::fabs(coefficient[3]);
    sx += std::fabs(m[1]) * x + std::fabs(m[2]) * y + std::fabs(m[3]) * z;
    sy += std::fabs(m[9]) * x + std::fabs(m[10]) * y + std::fabs(m[11]) * z;
  }
  return {std::fabs(v.view_scale_x) * (sx + std::fabs(m[4]) + std::fabs(v.view_origin_x)) +
              std::fabs(v.view_screen_centre_x),
          std::fabs(v.view_scale_y) * (sy + std::fabs(m[12]) + std::fabs(v.view_origin_y)) +
              std::fabs(v.view_screen_centre_y)};
}

// Halves the parameter step from the end of the segment until the chord is
// short on the surface (or runs beyond one window edge), draws it, and aims
// at the end again.
void CurveDrawing::cut(int nu, const Vec3& start, const Vec3& end, bool& derivative_due) {
  const double tol = caching_ ? kCacheTolerance : kDrawTolerance;
  // Carried onto the surface once for all the pieces measured below.
  const ProjectedSegment piece(s_.scratch, 1, nu);
  const SegmentCoefficients coefficients(s_.scratch);
  SurfacePoint p;
  if (!t_([&] {
        p = on_surface(start);
        s_.canvas.dot(p.x, p.y, colour_);
      }))
    return;
  // A piece whose ends lie further apart on the surface than the tolerance
  // is not short: its reach is at least that far. For the low orders the
  // rounding in those ends and in the reach stays far inside the margin
  // (kRoundingMargin times the size of the numbers they are made of), so the
  // outcome of the reach is known without working it out; for other orders
  // or numbers that are not finite the reach is always worked out.
  const Sizes sizes = nu >= 3 && nu <= kMostForEndsTest ? segment_sizes(s_.scratch, nu) : Sizes{};
  const auto surely_long = [&](const SurfacePoint& a, const SurfacePoint& b) {
    return std::fabs(b.x - a.x) > tol + kRoundingMargin * (sizes.x + std::fabs(a.x) + std::fabs(b.x)) ||
           std::fabs(b.y - a.y) > tol + kRoundingMargin * (sizes.y + std::fabs(a.y) + std::fabs(b.y));
  };
  SurfacePoint end_point;  // the segment's end on the surface, once evaluated
  bool end_known = false;
  // Whether the chord's start lies outside the window, told once a chord.
  bool p_outside = outside_window(p);
  // A piece that reaches this much further than the tolerance is too long
  // however its reach is rounded, and so is every longer piece from the same
  // start (a piece's hull holds the hull of every piece inside it): twice the
  // rounding, once for each of the two reaches compared.
  const double sure_x = tol + 2 * kRoundingMargin * sizes.x, sure_y = tol + 2 * kRoundingMargin * sizes.y;
  const auto surely_too_far = [&](const SurfacePoint& reach) { return reach.x > sure_x || reach.y > sure_y; };
  double t0 = 0, t = 1, step = 1;
  bool first_trial = true;
  // Whether the halvings towards the next chord end are still to begin.
  bool fresh = false;
  for (;;) {
    if (t > 1) t = 1;
    const auto short_on_surface = [&] {
      return t_.value([&] {
        const SurfacePoint reach = piece.reach(t0, t);
        return reach.x <= tol && reach.y <= tol;
      });
    };
    // From a point inside the window no chord lies wholly beyond one edge:
    // a piece that reaches too far is halved before its end is evaluated.
    const bool measured_first = !first_trial && nu > 2 && !p_outside;
    // The halvings whose pieces are sure to reach too far are taken without
    // measuring each: a piece about as long as the last chord is measured
    // first, and what it tells decides where the halving goes on (the same
    // pieces are then measured, and the same one taken, as one by one).
    bool known_short = false;
    if (measured_first && fresh && last_piece_ >= kSmallestStep && std::isfinite(sure_x + sure_y)) {
      fresh = false;
      constexpr int kMostLevels = 64;
      double ends[kMostLevels];
      ends[0] = t;
      int deepest = 0;
      while (deepest + 1 < kMostLevels) {
        const double next = t0 + (ends[deepest] - t0) / 2;
        if (next - t0 < last_piece_) break;
        ends[++deepest] = next;
      }
      if (deepest >= 1) {
        const SurfacePoint reach = piece.reach(t0, ends[deepest]);
        if (surely_too_far(reach)) {
          t = t0 + (ends[deepest] - t0) / 2;
          step = (t - t0) / 2;
          continue;
        }
        if (reach.x <= tol && reach.y <= tol && surely_too_far(piece.reach(t0, ends[deepest - 1]))) {
          t = ends[deepest];
          step = (t - t0) / 2;
          known_short = true;
        }
      }
    }
    const bool short_piece =
        measured_first &&
        (known_short || (!(t == 1 && end_known && surely_long(p, end_point)) && short_on_surface()));
    if (measured_first && !short_piece && t - t0 >= kSmallestStep) {
      t = t0 + (t - t0) / 2;
      step = (t - t0) / 2;
      continue;
    }
    Vec3 at{};
    SurfacePoint q;
    const bool evaluated = t_([&] {
      if (first_trial) {
        at = end;
      } else if (const ChordEnd e = chord_point(coefficients, nu, t, at, derivative_); e == ChordEnd::kSummed) {
        derivative_due = true;
      } else {
        // The evaluation itself, with its report: on a finite point it also
        // leaves its derivative, so nothing is left to evaluate again.
        if (e == ChordEnd::kNormalInDoubt) derivative_due = false;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        at = {0.0, nan, nan, nan};
        double nx, ny, nz;
        geometry::PTosceb(t, 0, nu, 1, at, s_.scratch, 1, nx, ny, nz);
      }
      q = on_surface(at);
    });
    // A point that cannot be evaluated ends the segment.
    if (!evaluated) return;
    if (first_trial) end_point = q, end_known = true;
    first_trial = false;
    // A straight segment is the one chord between its ends: its
    // coefficients, which block_list leaves in the store, are not read here.
    bool accept = beyond_same_edge(p, q) || nu <= 2;
    // The piece is short when all of it is, not only its ends: a closed
    // segment's ends coincide.
    if (!accept && (measured_first ? short_piece : !surely_long(p, q) && short_on_surface())) {
      accept = true;
      step = 1;
    }
    if (!accept && t - t0 < kSmallestStep) {
      accept = true;
      step = 1;
    }
    if (!accept) {
      t = t0 + (t - t0) / 2;
      step = (t - t0) / 2;
      fresh = true;
      continue;
    }
    t_([&] { s_.canvas.line(p.x, p.y, q.x, q.y, colour_); });
    if (caching_) t_([&] { cache(at, 0, nu); });
    p = q;
    last_piece_ = t - t0;
    if (t == 1) return;
    p_outside = outside_window(p);
    t0 = t;
    t = t + 2 * step;
    fresh = true;
  }
}

}  // namespace

void dibunew(int curve, CurveScratch& scratch, int& colour) { dibunew(curve, scratch, colour, *picture().canvas); }

void dibunew(int curve, CurveScratch& scratch, int& colour, Canvas& canvas) {
  CurveDrawing(curve, CurveRun::setup(scratch, canvas, false), colour).run();
}

CurveRun::Setup CurveRun::setup(CurveScratch& scratch, Canvas& canvas, bool straight_in_one) {
  State& v = state();
  return {scratch,
          canvas,
          canvas.measures_only(),
          straight_in_one,
          geometry::model(),
          v,
          frame::state(),
          rt::files(),
          SurfaceProjection(v.view_matrix, v.view_origin_x, v.view_origin_y, v.view_scale_x, v.view_scale_y,
                            v.view_screen_centre_x, v.view_screen_centre_y)};
}

CurveRun::CurveRun(CurveScratch& scratch, Canvas& canvas) : setup_(setup(scratch, canvas, true)) {}

void CurveRun::draw(int curve, int& colour) { CurveDrawing(curve, setup_, colour).run(); }

void reset_curve_cache() {
  geometry::Model& g = geometry::model();
  const int last = std::min(std::abs(g.curve_count), g.curve_table.last_curve());
  for (int n = 1; n <= last; ++n) {
    g.curve_table.at(12, n) = 0;
    g.curve_table.at(13, n) = 0;
    g.curve_real_table.at(5, n) = 0.0;
  }
  state().curve_cache_count = 0;
  // The pool goes back to its start size, so that a large scene shown once
  // does not keep its memory for the rest of the run.
  g.drawn_curve_points.assign(1001);
}

void dibunacurv(int curve, int colour) {
  rt::Trap t("dibunacurv ");
  int overflow = 1;
  t.pass_over(overflow, {rt::kOverflow}, 1, 1);
  rt::trap_globals().error_number = 0;
  const geometry::Model& g = geometry::model();
  const int k = std::abs(curve);
  // Curve 0 and numbers outside the table name no curve.
  if (k == 0 || k > g.curve_table.last_curve() || g.curve_table.width() < 13) return;
  if (g.curve_table.at(4, k) == 0 && commands::state().current_command != cmd::kShow) return;
  // A positive number (a registered curve) names the same row of the curve
  // table as a negative one: both are highlighted.
  CurveScratch scratch = curve_scratch();
  t([&] { dibunew(k, scratch, colour); });
}

// ---------------------------------------------------------------------------
// The chain review.

void dibuintermed() {
  rt::Trap t("dibuintermed ");
  geometry::Model& g = geometry::model();
  frame::State& s = frame::state();
  rt::FileTable& f = rt::files();
  constexpr int kParametersFile = 33, kChainFile = 38, kMessageLog = 97;
  using geometry::chain_layout;
  auto read = [&](int r) { return chain_layout.decode(f.get(kChainFile, r)); };
  auto write = [&](int r, const geometry::ChainRecord& c) { f.put(kChainFile, r, chain_layout.encode(c)); };
  auto close_both = [&] {
    t([&] { f.close(kParametersFile); });
    t([&] { f.close(kChainFile); });
  };

  t([&] { g.chain_text = frame::text(373, 373); });
  t([&] { f.close(kParametersFile); });
  t([&] { f.open_random(kParametersFile, geometry::kCurveParametersPath, geometry::kCurveParameterSlot); });
  t([&] { f.close(kChainFile); });
  t([&] { geometry::open_chain(kChainFile); });
  geometry::ChainRecord header;
  t([&] { header = read(1); });
  if (header.curve_number == 0) {
    close_both();
    return;
  }

  double dS = 0, dE = 0;
  Vec3 free_end{}, first_other_end{};
  int handled = 0, first_slot = 0;
  for (int i = 2; i <= header.order_number + 1; ++i) {
    geometry::ChainRecord e;
    if (!t([&] { e = read(i); })) continue;
    if (e.order_number == 0) continue;
    const int k = e.curve_number;
    // A whole number in its general form, with its sign when negative.
    t([&] { g.chain_text += "-" + std::to_string(k); });
    Vec3 start{}, end{};
    t([&] {
      start = geometry::chain_start(k);
      end = geometry::chain_end(k);
    });
    if (handled >= 1) {
      dS = geometry::point_distance(free_end, start);
      dE = geometry::point_distance(free_end, end);
      if (handled == 1) {
        // The second curve may show that the first one runs the other way.
        const double dS2 = geometry::point_distance(first_other_end, start);
        const double dE2 = geometry::point_distance(first_other_end, end);
        if ((dS2 < dS && dS2 < dE) || (dE2 < dS && dE2 < dE)) {
          dS = dS2, dE = dE2;
          t([&] {
            geometry::ChainRecord first = read(first_slot);
            first.direction = -1;
            write(first_slot, first);
          });
          free_end = first_other_end;
        }
      }
      if (!(dS < geometry::kChainTouch) && !(dE < geometry::kChainTouch)) {
        const Vec3 nearer = dE < dS ? end : start;
        t([&] { frame::show_message(frame::text(374, 374)); });
        t([&] { s.message_text = frame::text(375, 375); });
        // The message log is open while the main window runs.
        if (f.is_open(kMessageLog)) t([&] { f.print(kMessageLog, s.message_text + frame::text(376, 376)); });
        t([&] {
          const SurfacePoint a = project(free_end[1], free_end[2], free_end[3]);
          const SurfacePoint b = project(nearer[1], nearer[2], nearer[3]);
          picture().canvas->line(a.x, a.y, b.x, b.y, 4);
        });
      }
    }
    ++handled;
    if (handled > 1) e.direction = dS <= dE ? 1 : -1;
    t([&] { write(i, e); });
    free_end = e.direction > 0 ? end : start;
    if (handled == 1) {
      first_slot = i;
      first_other_end = e.direction > 0 ? start : end;
    }
  }
  t([&] { s.message_text = g.chain_text; });
  t([&] { frame::ges_masinfo(1); });
  close_both();
}

}  // namespace view
