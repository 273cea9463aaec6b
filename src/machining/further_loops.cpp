#include "machining/further_loops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "forms/forms.h"
#include "frame/formatting.h"
#include "frame/numbered_settings.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "geometry/sampling.h"
#include "geometry/vec3.h"
#include "machining/contour_segments.h"
#include "machining/state.h"
#include "platform/dialogs.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/canvas.h"
#include "view/painting.h"
#include "view/projection.h"
#include "view/state.h"

namespace machining {

namespace {

// No crossing on a segment.
constexpr double kNone = 2;
// Pieces shorter than this in XY are neither drawn nor searched; the least
// determinant and coordinate difference of the crossing computation.
constexpr double kTiny = 1e-10;
// The step past a crossing, the shortest crossed segment, the snap onto a
// segment end and the duplicate tolerance of X, Y and Z.
constexpr double kStep = 0.001;
// The duplicate tolerance of I and J; a crossing at or below it on the
// crossed segment lies at that segment's start.
constexpr double kAtStart = 1e-6;
constexpr double kNearEnd = 0.99999;
constexpr double kShortAim = 0.01;
constexpr double kGridMargin = 1;
constexpr double kPointR = 30000;
constexpr int kWalkColour = 11, kCrossingColour = 12;
constexpr double kMarkRadius = 5;

struct Point {
  double x = 0, y = 0, z = 0;
};
struct Normal {
  double i = 0, j = 0;
};

double point_distance(const Point& a, const Point& b) { return std::hypot(b.x - a.x, b.y - a.y); }
bool finite(const Point& p, const Normal& n) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(n.i) && std::isfinite(n.j);
}

// Where A->B crosses C->D, both parameters in 0..1 after snapping ends
// closer than 0.001; both 2 when they do not cross.
std::pair<double, double> crossing(const Point& a, const Point& b, const Point& c, const Point& d) {
  const LineMeeting m = meet_lines({a.x, a.y}, {b.x, b.y}, {c.x, c.y}, {d.x, d.y});
  double t = m.t, s = m.u;
  if (t == kNone) return {kNone, kNone};
  const PlanePoint p = m.at;
  auto near = [&](const Point& q) { return std::hypot(p.x - q.x, p.y - q.y) < kStep; };
  if (t < 0 && near(a)) t = 0;
  if (t > 1 && near(b)) t = 1;
  if (s < 0 && near(c)) s = 0;
  if (s > 1 && near(d)) s = 1;
  if (!(t >= 0 && t <= 1 && s >= 0 && s <= 1)) return {kNone, kNone};
  return {t, s};
}

// The crossings a walk has taken. The walk after a crossing depends only on
// the walked segment, the crossed one and the direction taken on it, so
// taking one such crossing twice would go round for ever. A crossing at the
// shared end of neighbouring segments is the same point seen from the
// neighbour: another pair one segment apart at that point counts as taken.
class TakenCrossings {
 public:
  bool taken(int k, int q, int dq, double x, double y) const {
    if (exact_.count({k, q, dq})) return true;
    for (int dk = -1; dk <= 1; ++dk)
      for (int dn = -1; dn <= 1; ++dn) {
        if (dk == 0 && dn == 0) continue;
        const auto it = at_.find(pair(k + dk, q + dn));
        if (it != at_.end() && pair(k + dk, q + dn) != pair(k, q) &&
            std::hypot(it->second.x - x, it->second.y - y) <= 2 * kStep)
          return true;
      }
    return false;
  }
  void take(int k, int q, int dq, double x, double y) {
    exact_.insert({k, q, dq});
    at_[pair(k, q)] = {x, y};
  }

 private:
  static std::pair<int, int> pair(int a, int b) { return {std::min(a, b), std::max(a, b)}; }
  std::set<std::tuple<int, int, int>> exact_;
  std::map<std::pair<int, int>, PlanePoint> at_;
};

class Walk {
 public:
  Walk(const ContourIndex& contour, const LoopWalkRules& rules, const LoopWalkDrawing& draw)
      : c_(contour), rules_(rules), draw_(draw) {
    if (!c_.steps().empty()) n_ = std::min(c_.steps().back().last, c_.segment_records());
    n_ = std::max(n_, 0);
  }

  LoopWalk run() {
    int k = 0, d = 1, came_from = 0, element_counter = 0, previous_element = 0;
    bool first = true;
    struct Pending {
      bool on = false;
      double t = 0, s = 0;
    } pending;
    Point a, b;
    Normal na, nb;
    double end_u = 0;
    for (;;) {
      if (pending.on) {
        b.x = a.x + pending.t * (b.x - a.x), b.y = a.y + pending.t * (b.y - a.y);
        nb.i = na.i + pending.t * (nb.i - na.i), nb.j = na.j + pending.t * (nb.j - na.j);
      }
      k += d;
      if (k > n_ || k < 1) {
        if (!put_point(b, nb, element_counter, end_u)) return std::move(out_);
        break;
      }
      const ContourSegmentRecord& seg = c_.segment(k);
      const double sign = rules_.side_sign * d;
      a = {seg.start_x, seg.start_y, seg.start_z};
      na = {sign * seg.start_i, sign * seg.start_j};
      if (!first && !put_point(b, nb, element_counter, end_u)) return std::move(out_);
      first = false;
      b = {seg.end_x, seg.end_y, seg.end_z};
      nb = {sign * seg.end_i, sign * seg.end_j};
      end_u = seg.end_u;
      if (pending.on) enter(d, pending.s, a, na, b, nb);
      if (d == -1) {
        // Walking backwards: A is the record's end, with its own normal, so
        // that every point carries its normal negated; Z and U stay where
        // the record has them.
        std::swap(a.x, b.x), std::swap(a.y, b.y);
        std::swap(na, nb);
      }
      if (!pending.on && seg.element != previous_element) ++element_counter;
      if (!put_point(a, na, element_counter, seg.start_u)) return std::move(out_);
      pending.on = false;
      Best best;
      if (point_distance(a, b) >= kTiny) {
        if (draw_.segment) draw_.segment(a.x, a.y, a.z, b.x, b.y, b.z);
        best = search(k, came_from, a, na, b);
      }
      if (best.q != 0) {
        const Point at{a.x + best.t * (b.x - a.x), a.y + best.t * (b.y - a.y), 0};
        taken_.take(k, best.q, best.dq, at.x, at.y);
        d = best.dq;
        came_from = k;
        k = best.s < kAtStart ? best.q : best.q - d;
        pending = {true, best.t, best.s};
        // Every crossing taken is a distinct pair of segments; a walk that
        // needs as many as the contour has segments is going round.
        if (++out_.crossings >= std::max(n_, 1)) {
          out_.stop = LoopWalk::kTooManyCrossings;
          return std::move(out_);
        }
      } else {
        came_from = 0;
      }
      if (k >= 1 && k <= n_) previous_element = c_.segment(k).element;
    }
    return std::move(out_);
  }

 private:
  struct Best {
    double t = kNone, s = kNone;
    int q = 0, dq = 0;
    double wx = 0, wy = 0;
  };

  // Enters the record's piece at the crossing (parameter s in record order)
  // and moves on past it by 0.001, or to the middle of a shorter piece.
  static void enter(int d, double s, Point& a, Normal& na, Point& b, Normal& nb) {
    Point& moved = d == 1 ? a : b;
    Normal& turned = d == 1 ? na : nb;
    const Point from = a;
    const Normal from_n = na;
    moved.x = from.x + s * (b.x - from.x), moved.y = from.y + s * (b.y - from.y);
    turned.i = from_n.i + s * (nb.i - from_n.i), turned.j = from_n.j + s * (nb.j - from_n.j);
    const Point& toward = d == 1 ? b : a;
    const double l = point_distance(a, b);
    if (l >= kStep) {
      moved.x += (toward.x - moved.x) / l * kStep, moved.y += (toward.y - moved.y) / l * kStep;
    } else {
      moved.x = (a.x + b.x) / 2, moved.y = (a.y + b.y) / 2;
    }
  }

  Best search(int k, int came_from, const Point& a, const Normal& na, const Point& b) {
    Best best;
    const PlaneBox q = PlaneBox::of_move({a.x, a.y}, {b.x, b.y});
    const double r = rules_.radius;
    c_.walk_grid(q, kGridMargin, [&](const ContourStepRecord& step) {
      const auto [first, last] = c_.segment_range(step);
      for (int n = first; n <= last; ++n) consider(n, k, came_from, a, na, b, q, r, best);
      return true;
    });
    return best;
  }

  void consider(int n, int k, int came_from, const Point& a, const Normal& na, const Point& b, const PlaneBox& q,
                double r, Best& best) {
    if (n == k || n == k + 1 || n == k - 1 || n == came_from) return;
    const ContourSegmentRecord& s = c_.segment(n);
    const Point c{s.start_x, s.start_y, 0}, d{s.end_x, s.end_y, 0};
    if (!(point_distance(c, d) >= kStep)) return;
    if (std::max(c.x, d.x) < q.min_x - r || std::min(c.x, d.x) > q.max_x + r || std::max(c.y, d.y) < q.min_y - r ||
        std::min(c.y, d.y) > q.max_y + r)
      return;
    // The first and the last segment of a closed contour are neighbours.
    if (rules_.closed && ((k == 1 && n == rules_.last_segment) || (n == 1 && k == rules_.last_segment))) return;
    const auto [t, u] = crossing(a, b, c, d);
    if (t == kNone) return;
    const Point p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
    if (draw_.crossing) draw_.crossing(p.x, p.y, p.z);
    if (t > best.t) return;
    const Point* aim = nullptr;
    int dq = 0;
    if (u > kAtStart) {
      if ((c.x - a.x) * na.i + (c.y - a.y) * na.j > 0) aim = &c, dq = -1;
      else if (t <= kNearEnd) aim = &d, dq = 1;
    } else if ((d.x - a.x) * na.i + (d.y - a.y) * na.j > 0) {
      aim = &d, dq = 1;
    }
    if (!aim) return;
    if (taken_.taken(k, n, dq, p.x, p.y)) return;
    const double vx = aim->x - p.x, vy = aim->y - p.y;
    if (t < best.t) {
      best = {t, u, n, dq, vx, vy};
      return;
    }
    // The same t (a crossing through a vertex): the candidate that turns
    // further towards the tool side wins.
    const double z = vx * best.wy - vy * best.wx;
    if (std::hypot(best.wx, best.wy) < kShortAim || (z > 0 && rules_.side_sign == 1) ||
        (z < 0 && rules_.side_sign == -1))
      best = {t, u, n, dq, vx, vy};
  }

  // Writes a point unless it repeats the last one written; its U takes the
  // sign of the turn from the last written normal to its own.
  bool put_point(const Point& p, const Normal& n, int element, double u) {
    if (!finite(p, n)) {
      out_.stop = LoopWalk::kOverflow;
      return false;
    }
    const bool fresh = std::fabs(p.x - last_.x) > kStep || std::fabs(p.y - last_.y) > kStep ||
                       std::fabs(p.z - last_.z) > kStep || std::fabs(n.i - last_n_.i) > kAtStart ||
                       std::fabs(n.j - last_n_.j) > kAtStart || element != last_c_;
    if (fresh) {
      const double turn = last_n_.i * n.j - last_n_.j * n.i;
      const double signed_u = turn > 0 ? std::fabs(u) : -std::fabs(u);
      out_.points.push_back({p.x, p.y, p.z, element, n.i, n.j, 0, kPointR, signed_u});
      last_c_ = element;
    }
    last_ = p, last_n_ = n;
    return true;
  }

  const ContourIndex& c_;
  const LoopWalkRules& rules_;
  const LoopWalkDrawing& draw_;
  int n_ = 0;
  LoopWalk out_;
  TakenCrossings taken_;
  Point last_;
  Normal last_n_;
  int last_c_ = 0;
};

// A point line as fiche1mm.dat stores it: trailing blanks removed, then cut
// or padded with blanks to 202 characters.
void append_record(rt::Bytes& block, std::string_view line) {
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  const size_t kept = std::min(line.size(), size_t(geometry::kCacheRecord));
  block.append(line.substr(0, kept));
  block.append(size_t(geometry::kCacheRecord) - kept, ' ');
}

void write_loop_text(rt::Trap& t, const rt::Bytes& path, const rt::Bytes& text) {
  rt::FileTable& f = rt::files();
  const int ch = t.value([&] { return f.free_number(); });
  if (!t([&] { f.open_output(ch, path); })) return;
  t([&] { f.print_part(ch, text); });
  t([&] { f.close(ch); });
}

}  // namespace

LoopWalk walk_further_loops(const ContourIndex& contour, const LoopWalkRules& rules, const LoopWalkDrawing& draw) {
  return Walk(contour, rules, draw).run();
}

void otros_lazos() {
  rt::Trap t("otros_lazos ");
  State& m = state();
  frame::State& s = frame::state();
  set_tool_side(m.tool_side);
  m.further_loop_found = 0;
  const int curve = std::abs(s.int_settings[frame::kCurrentCurve]);
  auto& st = geometry::model().curve_state_table;
  const int field = tool_side_sign() == 1 ? 11 : 12;
  const bool listed = curve >= 1 && curve <= st.last_curve() && st.width() >= 17;

  LoopWalkRules rules;
  rules.side_sign = tool_side_sign();
  rules.closed = s.int_settings[frame::kCurrentCurveClosed] == 1;
  rules.last_segment = m.last_contour_segment;
  rules.radius = geometry::model().current_radius;
  LoopWalkDrawing draw;
  if (view::Canvas* canvas = view::picture().canvas) {
    const auto& vm = view::state().view_matrix;
    draw.segment = [canvas, &vm](double x1, double y1, double z1, double x2, double y2, double z2) {
      const auto p = view::project_through(vm, x1, y1, z1), q = view::project_through(vm, x2, y2, z2);
      canvas->line(p.x, p.y, q.x, q.y, kWalkColour);
    };
    draw.crossing = [canvas, &vm](double x, double y, double z) {
      const auto p = view::project_through(vm, x, y, z);
      canvas->circle(p.x, p.y, kMarkRadius, kCrossingColour);
    };
  }
  LoopWalk walk;
  if (!t([&] { walk = walk_further_loops(contour_index(), rules, draw); })) return;

  rt::Bytes text;
  text.reserve(walk.points.size() * 100);
  for (const ListPoint& p : walk.points) {
    text += geometry::point_line({0, p.x, p.y, p.z}, p.c, p.i, p.j, p.k, p.r, p.u);
    text += "\r\n";
  }
  write_loop_text(t, kLoopFreePath, text);

  if (walk.stop != LoopWalk::kEnded) {
    // texts: 6895-6897
    const int why = walk.stop == LoopWalk::kTooManyCrossings ? 6896 : 6897;
    t([&] {
      frame::show_message(frame::text(6895) + frame::formato(double(curve), "") + frame::text(why),
                          platform::kOkOnly | platform::kExclamation);
    });
    if (listed) st.at(field, curve) = -1;
    return;
  }
  if (walk.crossings == 0) {
    if (listed) st.at(field, curve) = -1;
    return;
  }
  m.further_loop_found = 1;
  // The walk's normals and U signs point to the tool; the job's point list
  // and the stored path hold them in the curve's own sense, as every other
  // list does, since the extraction turns them to the tool side itself: kept
  // as walked, the other side would take them back to the side the walk
  // turned away from and run the tool inside the outline.
  const double sign = tool_side_sign();
  text.clear();
  for (const ListPoint& p : walk.points) {
    text += geometry::point_line({0, p.x, p.y, p.z}, p.c, p.i * sign, p.j * sign, p.k, p.r, p.u * sign);
    text += "\r\n";
  }
  write_loop_text(t, geometry::kSampledPath, text);
  if (!listed) return;
  rt::Bytes block;
  block.reserve(walk.points.size() * size_t(geometry::kCacheRecord));
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    append_record(block, std::string_view(text).substr(at, end - at));
    at = end + 2;
  }
  const int count = int(walk.points.size());
  int first = 0;
  if (!t([&] { first = geometry::append_point_cache(block, count); })) return;
  st.at(field, curve) = 1;
  st.at(field == 11 ? 13 : 15, curve) = first;
  st.at(field == 11 ? 14 : 16, curve) = first + count - 1;
}

bool search_further_loops(int curve) {
  rt::Trap t("opciones_mecanizado ");
  State& m = state();
  curve = std::abs(curve);
  const auto& st = geometry::model().curve_state_table;
  const int field = m.tool_side == 2 ? 12 : 11;
  if (curve < 1 || curve > st.last_curve() || st.width() < 17 || st.at(field, curve) != 0) return false;
  // Without sampled points of its own the curve has nothing to search yet.
  if (st.at(8, curve) != 1) return false;
  // The side searched decides which list the copy takes: with its own field
  // at 0 that is the curve's own points, whatever the other side stored.
  set_tool_side(m.tool_side);
  bool copied = false;
  if (!t([&] { copied = copy_cached_points(curve); }) || !copied) return false;
  // A list the split refuses leaves no steps: the segment files of an
  // earlier contour are never searched for this curve.
  m.segment_count = 0;
  m.whole_curve_split = 1;
  const bool split = t([] { tramossolo(); });
  m.whole_curve_split = 0;
  if (!split || m.segment_count == 0 || !t([] { cuadricula(); })) return false;
  t([] { otros_lazos(); });
  if (m.further_loop_found != 1) return false;
  // texts: 922
  t([&] { frame::tell(922, platform::kOkOnly | platform::kInformation); });
  return true;
}

}  // namespace machining
