#include "geometry/sampling.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "frame/command_codes.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/command_state.h"
#include "frame/formatting.h"
#include "frame/working_files.h"
#include "geometry/conversions.h"
#include "geometry/fitting.h"
#include "geometry/messages.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "geometry/store.h"
#include "geometry/vec3.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace cmd = frame::cmd;

namespace geometry {

namespace {

constexpr int kSampledPointFile = 55;
constexpr int kThinnedFile = 56;
// A step never falls below this many parameter units: a trial that a check
// would shrink further is taken as it stands, so every walk ends; and a walk
// makes at most this many trials.
constexpr double kMinStep = 1e-7;
constexpr long kMaxTrials = 1'000'000;
// What one curve may cost: a curve that would need more point lines than
// this (some hundreds of metres at the installed 5 mm spacing), or more
// trials all told, is refused whole with one message rather than walked
// for minutes into a cache of gigabytes.
constexpr size_t kMaxCurveLines = 200'000;
constexpr long kMaxCurveTrials = 4'000'000;

// The budget of the curve being sampled, shared by the walks of its
// segments; `spent` once a walk ran over it.
struct Budget {
  long trials_left = kMaxCurveTrials;
  bool spent = false;
};
bool last_refused = false;

// An evaluation that gave no number ends the walk of its segment.
void check_finite(const Vec3& p, double speed) {
  if (!std::isfinite(p[1]) || !std::isfinite(p[2]) || !std::isfinite(p[3]) || !std::isfinite(speed))
    rt::raise(rt::kOverflow, "curve point is not a number");
}
// A window of the thinning is closed after this many buffered points, so the
// work stays linear in the number of dense points.
constexpr size_t kThinningWindow = 256;


// The distance of q from the chord a-b (from a when the chord has no length).
double chord_distance_to(const Vec3& q, const Vec3& a, const Vec3& b) {
  const double ab[3] = {b[1] - a[1], b[2] - a[2], b[3] - a[3]}, aq[3] = {q[1] - a[1], q[2] - a[2], q[3] - a[3]};
  const double len2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
  double f = len2 > 0 ? (aq[0] * ab[0] + aq[1] * ab[1] + aq[2] * ab[2]) / len2 : 0.0;
  f = std::clamp(f, 0.0, 1.0);
  return std::hypot(aq[0] - f * ab[0], aq[1] - f * ab[1], aq[2] - f * ab[2]);
}

// One evaluation's results.
struct Sample {
  Vec3 p{}, dir{}, tangent{}, derivative{};
  double radius = 0.0, normal = 0.0, speed = 0.0;
};

// The cache record of a point line: trailing blanks removed, cut or padded
// to 202 characters.
rt::Bytes cache_record(rt::Bytes line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  line.resize(kCacheRecord, ' ');
  return line;
}

// The lines as one text, each ended by CR LF.
rt::Bytes joined(const std::vector<rt::Bytes>& lines) {
  size_t size = 0;
  for (const auto& l : lines) size += l.size() + 2;
  rt::Bytes out;
  out.reserve(size);
  for (const auto& l : lines) out += l, out += "\r\n";
  return out;
}

bool cache_holds(int c, int& first, int& last) {
  const Model& g = model();
  const Numerics& n = numerics();
  const auto& st = g.curve_state_table;
  if (c < 1 || c > st.last_curve() || st.width() < 16) return false;
  if (st.at(8, c) != 1) return false;
  first = st.at(9, c), last = st.at(10, c);
  if (st.at(11, c) == 1 && n.tool_side_sign == 1) first = st.at(13, c), last = st.at(14, c);
  if (st.at(12, c) == 1 && n.tool_side_sign == -1) first = st.at(15, c), last = st.at(16, c);
  return first >= 1 && last >= first && last <= n.sampled_line_count;
}

// The walk of one segment of a curve text block over t in [0, 1].
class SegmentWalk {
 public:
  SegmentWalk(const PoleArray& coefficients, int n, bool bspline, int& piece, std::vector<rt::Bytes>& lines,
              Budget& budget)
      : c_(coefficients), n_(n), bspline_(bspline), piece_(piece), lines_(lines), budget_(budget) {
    const frame::State& s = frame::state();
    eps_ = s.real_settings[frame::kVanishingLength];
    // A limit of 1 mm or less would make the step factor of the distance
    // check zero or negative.
    limit_ = std::max(s.real_settings[frame::kLongestPointStep], 0.01);
    target_ = std::max(limit_ - 1.0, 0.5 * limit_);
    smoothing_ = numerics().smoothing_recoef == 1;
    if (!bspline_ && n_ >= 3) {
      PoleArray poles(100, 1, 3);
      coef_a_polos(n_, poles, c_);
      poles_.assign(size_t(n_ + 1), Vec3{});
      for (int i = 1; i <= n_; ++i)
        for (int a = 1; a <= 3; ++a) poles_[size_t(i)][size_t(a)] = poles(i, 1, a);
    }
  }

  // Point lines the walk writes at least: no step is longer than the
  // spacing, so the chord of a power-basis segment over the spacing.
  double fewest_lines() const {
    if (bspline_ || n_ < 1) return 0.0;
    double d = 0.0;
    for (int a = 1; a <= 3; ++a) {
      double chord = 0.0;
      for (int i = 2; i <= n_; ++i) chord += c_(i, 1, a);
      d += chord * chord;
    }
    return std::sqrt(d) / limit_;
  }

  void run() {
    Numerics& nm = numerics();
    if (!(double(lines_.size()) + fewest_lines() <= double(kMaxCurveLines))) {
      budget_.spent = true;
      return;
    }
    double t = 0.0, tp = 0.0;
    Sample cur = eval(0.0);
    double h = step_for(cur);
    write(cur, 0.0, false);
    Sample prev = cur;
    nm.previous_point_u_signed = cur.normal;
    int k = 0;
    bool clamp = true;
    // Every trial either accepts a point or shrinks the step, and a step of
    // kMinStep is taken as it stands.
    for (long trials = 0; trials < kMaxTrials; ++trials) {
      if (--budget_.trials_left < 0 || lines_.size() > kMaxCurveLines) {
        budget_.spent = true;
        return;
      }
      if (clamp && h > 1.0) h = 1.0;
      clamp = false;
      ++k;
      const bool normal = h < 1.0 || k == 1;
      tp = t;
      t = std::min(t + h, 1.0);
      cur = eval(t);
      double next = 1.0;
      if (normal) {
        next = step_for(cur);
        if (!(t + next <= 1.0 && 1.0 - t >= 0.000001)) next = 1.0;
      }
      double shrunk = h;
      if (h > kMinStep && !checks(prev, cur, tp, t, h, shrunk)) {
        t = tp;
        --k;
        h = std::max(shrunk, kMinStep);
        continue;
      }
      inflection(cur, tp, t);
      prev = cur;
      nm.previous_point_u_signed = cur.normal;
      if (!repeats(cur)) write(cur, t, false);
      last_written_ = cur;
      last_piece_ = piece_;
      if (!normal) return;
      h = next;
      tp = t;
      clamp = true;
    }
  }

 private:
  Sample eval(double u) {
    Model& g = model();
    Sample s;
    s.p[1] = NAN;
    PTosce(g.contour_point_r, u, 0.0, n_, 1, s.p, c_, s.dir, g.contour_point_u_signed, s.speed);
    check_finite(s.p, s.speed);
    s.radius = g.contour_point_r;
    s.normal = g.contour_point_u_signed;
    s.tangent = g.evaluated_tangent;
    s.derivative = last_derivative();
    return s;
  }

  // The chord whose sagitta on the circle of the point's radius is 0.005 mm,
  // in parameter units.
  static double step_for(const Sample& s) {
    const double h = std::fabs(2.0 * std::sqrt(2.0 * s.radius * 0.005) / s.speed);
    return std::isfinite(h) ? h : 1.0;
  }

  void write(const Sample& s, double t, bool inflection) {
    const double last = smoothing_ ? t : (inflection ? 0.0 : s.normal);
    const Vec3& d = smoothing_ ? s.derivative : s.dir;
    lines_.push_back(point_line(s.p, piece_, d[1], d[2], d[3], std::fabs(s.radius), last));
    last_written_ = s;
    last_piece_ = piece_;
  }

  bool repeats(const Sample& s) const {
    const Vec3& d = smoothing_ ? s.derivative : s.dir;
    const Vec3& w = smoothing_ ? last_written_.derivative : last_written_.dir;
    return s.p[1] == last_written_.p[1] && s.p[2] == last_written_.p[2] && s.p[3] == last_written_.p[3] &&
           piece_ == last_piece_ && d[1] == w[1] && d[2] == w[2];
  }

  // Checks a to e of the trial at t after the accepted point at tp; false
  // with the shrunk step when the trial is rejected (tp may move to a cusp).
  bool checks(Sample& prev, const Sample& cur, double& tp, double t, double h, double& shrunk) {
    auto reject = [&](double f) {
      shrunk = h * f;
      if (1.0 - tp < shrunk) shrunk = 1.0 - tp;
      return false;
    };
    const double J = dot(prev.tangent, cur.tangent);
    // a. The curve turns back; at (almost) the same point a new piece starts.
    if (J < 0) {
      if (point_distance(cur.p, prev.p) < 0.001) {
        ++piece_;
        prev = cur;
        numerics().previous_point_u_signed = cur.normal;
        write(cur, t, false);
        tp = t;
      }
      return reject(0.9);
    }
    // b. The turn since the last accepted point.
    const bool no_direction =
        std::fabs(cur.dir[1]) < eps_ && std::fabs(cur.dir[2]) < eps_ && std::fabs(cur.dir[3]) < eps_;
    if (!no_direction && std::fabs(J) < 0.9) return reject(0.9);
    // c. The radius of curvature changed by more than a factor of 2.3.
    const double dr = std::fabs(prev.radius - cur.radius);
    if (dr / prev.radius > 1.3 || dr / cur.radius > 1.3) return reject(0.9);
    // d. The distance from the last accepted point.
    const double d = point_distance(cur.p, prev.p);
    if (d > limit_) return reject(target_ / d);
    // e. The control polygon of the stretch must be nearly straight. A
    // B-spline segment has no polygon of one piece; checks a to d hold it.
    if (!poles_.empty() && !straight(tp, t)) return reject(0.9);
    return true;
  }

  bool straight(double a, double b) {
    bezier_portion(n_, poles_, a, b, portion_);
    const Vec3 chord = portion_[size_t(n_)] - portion_[1];
    const double lc = std::sqrt(dot(chord, chord));
    if (lc < 0.01) return true;
    for (int i = 2; i <= n_ - 1; ++i) {
      const Vec3 leg = portion_[size_t(i)] - portion_[size_t(i - 1)];
      const double ll = std::sqrt(dot(leg, leg));
      // Coincident poles make no bend.
      if (ll < 1e-12) continue;
      if (std::fabs(dot(leg, chord) / (ll * lc)) < 0.95) return false;
    }
    return true;
  }

  // f. The normal component changed sign: the inflection point between tp
  // and t is written with the last value 0; t is evaluated again after it.
  void inflection(Sample& cur, double tp, double t) {
    const double uprev = numerics().previous_point_u_signed;
    if (!(cur.normal * uprev < 0)) return;
    double delta = (t - tp) / 3.0, q = tp;
    Sample at;
    // Bounded: where the normal flips without passing through zero (a
    // tangent along Z) the search stops near the last sign change it found.
    for (int i = 0; i < 200; ++i) {
      q += delta;
      double r = 0.0, u = 0.0;
      PTosce(r, q, 0.0, n_, 1, at.p, c_, at.dir, u, at.speed);
      at.radius = r;
      at.normal = u;
      at.derivative = last_derivative();
      if (std::fabs(u) <= 0.00001) break;
      if (u * uprev < 0) {
        q -= delta;
        delta /= 2.0;
      }
    }
    if (!repeats(at)) write(at, q, true);
    cur = eval(t);
  }

  const PoleArray& c_;
  int n_;
  bool bspline_;
  int& piece_;
  std::vector<rt::Bytes>& lines_;
  Budget& budget_;
  double eps_ = 0.0, limit_ = 0.0, target_ = 0.0;
  bool smoothing_ = false;
  std::vector<Vec3> poles_, portion_;
  Sample last_written_;
  int last_piece_ = 0;
};

}  // namespace

rt::Bytes point_line(const Vec3& p, int whole, double d1, double d2, double d3, double radius, double last) {
  // Written straight into one buffer: the same digits as number_text
  // (15 significant, shortest form), without a string per number.
  char buf[320];
  char* at = buf;
  auto put = [&](double v) {
    rt::finite(v);
    if (v == 0) v = 0;  // no "-0"
    at = std::to_chars(at, buf + sizeof buf, v, std::chars_format::general, 15).ptr;
    *at++ = ',';
  };
  put(p[1]), put(p[2]), put(p[3]);
  at = std::to_chars(at, buf + sizeof buf, whole).ptr;
  *at++ = ',';
  put(d1), put(d2), put(d3), put(radius), put(last);
  return rt::Bytes(buf, size_t(at - buf - 1));
}

void bezier_portion(int n, const std::vector<Vec3>& poles, double a, double b, std::vector<Vec3>& out) {
  out.assign(size_t(n + 1), Vec3{});
  std::vector<Vec3> w(size_t(n + 1));
  // Pole i of the portion is the blossom of the segment at n - i copies of a
  // and i - 1 copies of b: no division, so any a and b are allowed.
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) w[size_t(j)] = poles[size_t(j)];
    for (int level = 1; level <= n - 1; ++level) {
      const double tau = level <= n - i ? a : b;
      for (int j = 1; j <= n - level; ++j)
        for (int k = 1; k <= 3; ++k)
          w[size_t(j)][size_t(k)] = (1.0 - tau) * w[size_t(j)][size_t(k)] + tau * w[size_t(j + 1)][size_t(k)];
    }
    out[size_t(i)] = w[1];
  }
}

bool sampling_refused() { return last_refused; }

void recoef(const std::string& path) {
  rt::Trap t("recoef ");
  rt::FileTable& f = rt::files();
  frame::State& s = frame::state();
  Model& g = model();
  Numerics& nm = numerics();
  const int c = std::abs(s.int_settings[frame::kCurrentCurve]);
  // Samples of a tentative curve (the smoothing's) are neither read from nor
  // filed in the cache: they would stand for a real curve of that number.
  const bool tentative = nm.smoothing_recoef == 1 || nm.smoothing_kind != 0;
  const bool cache_open = f.is_open(frame::kFicheFile);

  int first = 0, last = 0;
  if (!tentative && cache_open && cache_holds(c, first, last)) {
    t([&] { f.close(kSampledPointFile); });
    t([&] { f.open_output(kSampledPointFile, path); });
    t([&] {
      const rt::Bytes block = f.get_block(frame::kFicheFile, first, last - first + 1);
      rt::Bytes out;
      out.reserve(block.size() + 2 * size_t(last - first + 1));
      for (size_t at = 0; at + kCacheRecord <= block.size(); at += kCacheRecord) {
        out.append(block, at, kCacheRecord);
        out += "\r\n";
      }
      f.print_part(kSampledPointFile, out);
    });
    t([&] { f.close(kSampledPointFile); });
    return;
  }

  const int saved_mode = nm.bspline_mode;
  std::vector<rt::Bytes> lines;
  t([&] { f.close(kSampledPointFile); });
  t([&] { f.open_output(kSampledPointFile, path); });
  int piece = 0;
  PoleArray coefficients(100, 1, 3);
  Budget budget;
  last_refused = false;
  while (!budget.spent && t.value([&] { return f.is_open(kTextBlockFile) && !f.eof(kTextBlockFile); })) {
    rt::Bytes header;
    if (!t([&] { header = f.line_input(kTextBlockFile); })) break;
    if (rt::trim(header).empty() && t.value([&] { return f.eof(kTextBlockFile); })) break;
    const bool bspline = header.find("CODE IGES 126") != rt::Bytes::npos;
    int n = 0;
    bool ok = true;
    if (bspline) {
      ok = t([&] {
        const int K = rt::round_half_even(f.input_number(kTextBlockFile));
        const int order = rt::round_half_even(f.input_number(kTextBlockFile));
        const int A = rt::round_half_even(f.input_number(kTextBlockFile));
        if (K < 1 || order < 2 || order > 30 || A != K + order || K > 100000)
          rt::raise(rt::kInvalidCall, "B-spline counts");
        nm.bspline_last_index = K;
        nm.bspline_order = order;
        nm.bspline_knots.assign(size_t(A + 7), 0);
        for (int i = 1; i <= A + 1; ++i) {
          const double v = f.input_number(kTextBlockFile);
          rt::finite(v);
          if (std::fabs(v) > 1e9) rt::raise(rt::kOverflow, "knot");
          nm.bspline_knots[size_t(i)] = int(std::lround(v));
        }
        bool weighted = false;
        for (int i = 0; i <= K; ++i)
          if (std::fabs(f.input_number(kTextBlockFile) - 1.0) > 0.000001) weighted = true;
        if (int(nm.bspline_poles.size()) < K + 1) nm.bspline_poles.resize(size_t(K + 1));
        for (int i = 0; i <= K; ++i)
          for (int a = 1; a <= 3; ++a) nm.bspline_poles[size_t(i)][size_t(a)] = f.input_number(kTextBlockFile);
        if (weighted) frame::tell(316);
        n = K;
      });
      if (!ok) break;
      nm.bspline_mode = 1;
    } else {
      nm.bspline_mode = 0;
      ok = t([&] {
        n = rt::round_half_even(f.input_number(kTextBlockFile));
        if (n > 30) rt::raise(rt::kSubscriptOutOfRange, "more than 30 coefficients");
        if (n < 0) {
          for (int a = 1; a <= 3; ++a) f.input_number(kTextBlockFile);
          return;
        }
        for (int i = 1; i <= n; ++i) {
          if (i > 1) f.input_number(kTextBlockFile);
          for (int a = 1; a <= 3; ++a) coefficients(i, 1, a) = f.input_number(kTextBlockFile);
        }
      });
      if (!ok) break;
      if (n < 0) {
        // The end of a curve: its end line. A further curve starts afresh.
        t([&] {
          if (!f.eof(kTextBlockFile)) f.line_input(kTextBlockFile);
        });
        piece = 0;
        budget = Budget{};
        continue;
      }
      if (n == 0) continue;
    }
    ++piece;
    t([&] {
      SegmentWalk walk(coefficients, n, bspline, piece, lines, budget);
      walk.run();
    });
  }
  t([&] { f.close(kTextBlockFile); });
  nm.bspline_mode = saved_mode;
  if (budget.spent) {
    // Nothing of the curve is kept; the check after the sampling stays
    // quiet about the empty point file (this message says why).
    lines.clear();
    last_refused = true;
    t([&] {
      frame::show_message(frame::text(6898) + rt::trim(frame::formato(double(c), "")) + frame::text(6899));
    });
  }
  t([&] { f.print_part(kSampledPointFile, joined(lines)); });
  t([&] { f.close(kSampledPointFile); });

  if (tentative || !cache_open || lines.empty()) return;
  auto& st = g.curve_state_table;
  if (c < 1 || c > st.last_curve() || st.width() < 16) return;
  t([&] {
    const int start = nm.sampled_line_count + 1;
    // The lines go into the cache as one run of records: a record a write
    // is a system call and a seek for each of tens of thousands of lines.
    const size_t slot = size_t(f.record_length(frame::kFicheFile));
    if (slot < size_t(kCacheRecord)) rt::raise(rt::kBadRecordLength);
    rt::Bytes block;
    block.reserve(lines.size() * slot);
    for (const auto& l : lines) {
      block += cache_record(l);
      block.resize(block.size() + slot - size_t(kCacheRecord), '\0');
    }
    f.put_block(frame::kFicheFile, start, block);
    nm.sampled_line_count += int(lines.size());
    st.at(9, c) = start;
    st.at(10, c) = nm.sampled_line_count;
    st.at(8, c) = 1;
  });
}

int append_point_cache(const rt::Bytes& block, int count) {
  Numerics& nm = numerics();
  const int first = nm.sampled_line_count + 1;
  rt::files().put_block(frame::kFicheFile, first, block);
  nm.sampled_line_count += count;
  return first;
}

std::vector<size_t> thin_points(const std::vector<Vec3>& points, double tol) {
  std::vector<size_t> kept;
  if (points.empty()) return kept;
  kept.push_back(0);
  size_t anchor = 0;
  std::vector<size_t> buffer;
  buffer.reserve(kThinningWindow + 1);
  long candidate = -1;
  auto take = [&](size_t line) {
    kept.push_back(line);
    anchor = line;
    buffer.clear();
    candidate = -1;
  };
  for (size_t L = 1; L < points.size(); ++L) {
    const Vec3& p = points[L];
    buffer.push_back(L);
    const Vec3& Q = points[anchor];
    const Vec3 chord = p - Q;
    const double d = std::sqrt(dot(chord, chord));
    if (!(d > 0.01)) continue;
    double deviation = 0.0;
    for (size_t m = 0; m + 1 < buffer.size() && deviation <= tol; ++m) {
      const Vec3 w = points[buffer[m]] - Q;
      const double e = dot(w, chord) / d, ww = dot(w, w);
      if (e * e < ww) deviation = std::max(deviation, std::sqrt(ww - e * e));
    }
    if (deviation > tol || buffer.size() > kThinningWindow) {
      // The last line that stayed within the tolerance, or, when none did
      // since the anchor, the line read just before this one.
      const size_t line = candidate >= 0 ? size_t(candidate) : L - 1;
      if (line == anchor) {
        candidate = long(L);
        continue;
      }
      take(line);
      // This line starts the next window unless it is the one just kept.
      if (line != L) buffer.push_back(L);
      continue;
    }
    candidate = long(L);
  }
  if (points.size() > 1 && kept.back() != points.size() - 1) kept.push_back(points.size() - 1);
  return kept;
}

void recoef_puntos(int& status, const std::function<bool(double done, double total)>& stopped) {
  rt::Trap t("recoef_puntos ");
  rt::FileTable& f = rt::files();
  frame::State& s = frame::state();
  Model& g = model();
  Numerics& nm = numerics();
  status = 0;
  t([&] { f.close(kSampledPointFile); });
  t([&] { f.open_output(kSampledPointFile, kDensePointsPath); });
  frame::list_for_deletion(kDensePointsPath);

  // A tolerance below 0.001 would make the step vanish.
  double tol = nm.association_sampling_mode != 0 ? 0.05 : nm.point_step_value;
  if (!(tol >= 0.001)) tol = 0.001;
  double s0 = 0.0, e0 = 1.0;
  if (frame::command_state().current_command != cmd::kZeroLine) {
    s0 = panel_number(4), e0 = panel_number(5);
    if (nm.point_add_mode >= 3 && nm.point_add_mode <= 5) s0 = panel_number(9), e0 = panel_number(8);
    if (nm.association_sampling_mode == 1) s0 = nm.origin_start_parameter, e0 = nm.origin_end_parameter;
    if (nm.association_sampling_mode == 2) s0 = nm.destination_start_parameter, e0 = nm.destination_end_parameter;
  }
  const int c = std::abs(s.int_settings[frame::kCurrentCurve]);

  // The curve's segments with their parameter intervals.
  int n = 0;
  CoefficientArray blocks;
  std::vector<int> counts;
  std::vector<double> u0, u1;
  bool loaded = s0 >= 0 && e0 <= 1 && s0 < e0;
  if (loaded) {
    loaded = t([&] {
      const int base = g.curve_table.at(10, c);
      n = geo_int(int64_t(base) + s.geo_header_length);
      if (n < 1 || n > 100000) rt::raise(rt::kSubscriptOutOfRange, "segment count");
      blocks.redim(n, 30, 1, 3);
      counts.assign(size_t(n + 1), 0);
      u0.assign(size_t(n + 1), 0.0);
      u1.assign(size_t(n + 1), 0.0);
      for (int i = 1; i <= n; ++i) {
        const int r = geo_int(int64_t(base) + s.geo_header_length + i);
        const int nu = geo_int(r), nv = geo_int(int64_t(r) + 1);
        if (nu < 1 || nu > 30 || nv != 1) rt::raise(rt::kSubscriptOutOfRange, "segment order");
        counts[size_t(i)] = nu;
        u0[size_t(i)] = geo_get(int64_t(r) + 2);
        u1[size_t(i)] = geo_get(int64_t(r) + 4);
        int64_t rec = int64_t(r) + 7;
        for (int a = 1; a <= 3; ++a)
          for (int k = 1; k <= nu; ++k) blocks(i, k, 1, a) = geo_get(++rec);
      }
    });
  }
  int first = 0, last = 0;
  if (loaded) {
    for (int i = 1; i <= n && first == 0; ++i)
      if ((std::fabs(s0 - u0[size_t(i)]) < 0.00001 && s0 < u0[size_t(i)]) ||
          (u0[size_t(i)] <= s0 && s0 <= u1[size_t(i)]))
        first = i;
    for (int i = 1; i <= n && last == 0; ++i)
      if ((std::fabs(e0 - u1[size_t(i)]) < 0.00001 && e0 > u1[size_t(i)]) ||
          (u0[size_t(i)] <= e0 && e0 <= u1[size_t(i)]))
        last = i;
  }
  // A range outside 0..1, an empty one, or one that no stored interval of
  // the curve holds is refused.
  if (!loaded || first == 0 || last == 0 || last < first) {
    t([&] { f.close(kSampledPointFile); });
    t([&] { frame::tell(319); });
    status = -1;
    return;
  }

  std::vector<rt::Bytes> lines;
  std::vector<Vec3> points;
  Vec3 prev_tangent{};
  const int adding = nm.adding_between_parameters;
  bool stop = false;
  t([&] {
    for (int j = first; j <= last && !stop; ++j) {
      const double w0 = u1[size_t(first)] - u0[size_t(first)], w1 = u1[size_t(last)] - u0[size_t(last)];
      const double a = j == first && w0 != 0 ? (s0 - u0[size_t(first)]) / w0 : 0.0;
      const double b = j == last && w1 != 0 ? (e0 - u0[size_t(last)]) / w1 : 1.0;
      const int nu = counts[size_t(j)];
      Vec3 p{}, dir{}, last_written{}, last_dir{}, accepted{};
      double speed = 0.0, scratch = 0.0;
      auto eval = [&](double u, double& radius) {
        p[1] = NAN;
        PTosce_icoef(radius, u, 0.0, nu, 1, p, blocks, j, dir, g.contour_point_u_signed, speed);
        check_finite(p, speed);
      };
      auto step = [&](double radius) {
        const double h = 0.1 * std::fabs(2.0 * std::sqrt(2.0 * radius * tol) / speed);
        // A point where the curve stands still gives no step of its own.
        return std::isfinite(h) && h > 0 ? h : b - a;
      };
      auto put_line = [&](bool tangent_direction) {
        const Vec3 d = tangent_direction ? last_derivative() : dir;
        lines.push_back(point_line(p, 0, d[1], d[2], d[3], std::fabs(g.contour_point_r), s0));
        points.push_back(p);
        last_written = p;
        last_dir = d;
      };
      eval(a, g.contour_point_r);
      double h = step(g.contour_point_r);
      put_line(j == first && adding == 0);
      accepted = p;
      prev_tangent = g.evaluated_tangent;
      nm.previous_point_u_signed = g.contour_point_u_signed;
      double sp = a;
      bool done = false;
      for (long guard = 0; !done && !stop && guard < kMaxTrials; ++guard) {
        if (stopped && b > a) stop = stopped(double(j - first) + (sp - a) / (b - a), double(last - first + 1));
        if (stop) break;
        if (h > b) h = b;
        for (; guard < kMaxTrials; ++guard) {
          double s1 = sp + h;
          if (s1 > b) s1 = b;
          const bool is_short = h < b;
          // The probes at a third, two thirds and the end of the step; any
          // one failing drops the trial, so the end is probed last and its
          // evaluation is the accepted point's.
          bool fail = false;
          std::array<Vec3, 2> inner{};
          int probes = 0;
          for (double probe : {sp + (s1 - sp) / 3.0, sp + 2.0 * (s1 - sp) / 3.0, s1}) {
            if (h <= kMinStep && probe != s1) continue;
            eval(probe, probe == s1 ? g.contour_point_r : scratch);
            if (probe != s1) inner[size_t(probes++)] = p;
            if (h > kMinStep && std::fabs(dot(prev_tangent, g.evaluated_tangent)) < 0.99 &&
                point_distance(p, accepted) >= 0.01) {
              fail = true;
              break;
            }
          }
          // The radius alone cannot bound a step that starts where the
          // curve is straight and bends further on: the chord itself must
          // stay near the curve, measured at the inner probes. Half the
          // tolerance there leaves room for what lies between them.
          double off = 0.0;
          for (int k = 0; k < probes && !fail; ++k) off = std::max(off, chord_distance_to(inner[size_t(k)], accepted, p));
          if (!fail && h > kMinStep && off > 0.5 * tol) {
            // The chord's distance grows with the square of the step.
            h *= std::clamp(0.9 * std::sqrt(0.5 * tol / off), 0.1, 0.9);
            if (b - sp < h) h = b - sp;
            continue;
          }
          if (fail) {
            h *= 0.9;
            if (b - sp < h) h = b - sp;
            continue;
          }
          sp = s1;
          const bool at_end = j == last && std::fabs(sp - b) < 0.000001;
          const bool tangent_direction = at_end && adding == 0;
          const Vec3 d = tangent_direction ? last_derivative() : dir;
          const bool same = p[1] == last_written[1] && p[2] == last_written[2] && p[3] == last_written[3] &&
                            d[1] == last_dir[1] && d[2] == last_dir[2];
          if (!(is_short && same)) put_line(tangent_direction);
          if (is_short) {
            accepted = p;
            prev_tangent = g.evaluated_tangent;
            nm.previous_point_u_signed = g.contour_point_u_signed;
            h = step(g.contour_point_r);
          }
          done = std::fabs(sp - b) < 0.000001 || !is_short;
          break;
        }
      }
    }
  });
  if (stop) {
    t([&] { f.close(kSampledPointFile); });
    status = -2;
    return;
  }
  t([&] { f.print_part(kSampledPointFile, joined(lines)); });
  t([&] { f.close(kSampledPointFile); });
  if (nm.dense_points_only == 1) return;

  t([&] { f.close(kThinnedFile); });
  t([&] { f.open_output(kThinnedFile, kThinnedPointsPath); });
  frame::list_for_deletion(kThinnedPointsPath);
  t([&] {
    std::vector<rt::Bytes> kept;
    for (size_t i : thin_points(points, tol)) kept.push_back(std::move(lines[i]));
    f.print_part(kThinnedFile, joined(kept));
  });
  t([&] { f.close(kThinnedFile); });
}

}  // namespace geometry
