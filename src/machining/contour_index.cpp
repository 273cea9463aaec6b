#include "machining/contour_index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "frame/formatting.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "machining/state.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "view/state.h"

namespace machining {

LineMeeting meet_lines(PlanePoint p1, PlanePoint p2, PlanePoint a, PlanePoint b) {
  LineMeeting m;
  const double dpx = p2.x - p1.x, dpy = p2.y - p1.y;
  const double dqx = b.x - a.x, dqy = b.y - a.y;
  const double det = dqx * dpy - dpx * dqy;
  if (!(std::fabs(det) >= 1e-10)) return m;
  m.t = (-(a.x - p1.x) * dqy + dqx * (a.y - p1.y)) / det;
  m.at = {p1.x + m.t * dpx, p1.y + m.t * dpy};
  if (std::fabs(dqx) > 1e-10)
    m.u = (m.at.x - a.x) / dqx;
  else if (std::fabs(dqy) > 1e-10)
    m.u = (m.at.y - a.y) / dqy;
  return m;
}

bool crosses(const LineMeeting& m, CrossingRule rule) {
  if (rule == CrossingRule::kStrict) return m.t > 0 && m.t < 1 && m.u > 0 && m.u < 1;
  return m.t > 0 && m.t <= 1 && m.u >= 0 && m.u <= 1;
}

namespace {

double dist(PlanePoint a, PlanePoint b) { return plane_length(a.x - b.x, a.y - b.y); }
double dot(double ax, double ay, double bx, double by) { return ax * bx + ay * by; }

}  // namespace

void lower_move_distance(PlanePoint p1, PlanePoint p2, PlanePoint a, PlanePoint b, double min_length, double& d) {
  for (double e : {dist(a, p1), dist(b, p1), dist(b, p2), dist(a, p2)}) d = std::min(d, e);
  // The perpendicular from q onto the line of u v, when its foot lies
  // between them; true when it does.
  auto foot = [&](PlanePoint q, PlanePoint u, PlanePoint v) {
    const double s1 = dot(u.x - q.x, u.y - q.y, v.x - u.x, v.y - u.y);
    const double s2 = dot(v.x - q.x, v.y - q.y, v.x - u.x, v.y - u.y);
    if ((s1 > 0 && s2 > 0) || (s1 < 0 && s2 < 0)) return false;
    const double l = dist(u, v);
    if (l > min_length) {
      const double along = s1 / l;
      const double h2 = dot(u.x - q.x, u.y - q.y, u.x - q.x, u.y - q.y) - along * along;
      d = std::min(d, h2 > 0 ? std::sqrt(h2) : 0.0);
    }
    return true;
  };
  int beside = 0;
  for (PlanePoint q : {p1, p2}) beside += foot(q, a, b) ? 1 : 0;
  if (beside == 2) return;
  for (PlanePoint q : {a, b}) foot(q, p2, p1);
}

bool boxes_farther_than(const PlaneBox& move, PlanePoint a, PlanePoint b, double reach) {
  const double lo_x = std::min(a.x, b.x), hi_x = std::max(a.x, b.x);
  const double lo_y = std::min(a.y, b.y), hi_y = std::max(a.y, b.y);
  const double gx = std::max({0.0, lo_x - move.max_x, move.min_x - hi_x});
  const double gy = std::max({0.0, lo_y - move.max_y, move.min_y - hi_y});
  if (gx == 0 && gy == 0) return false;
  // A foot's distance h comes from a difference of squares of lengths up to
  // the span, so its rounding is of the order of span^2 / h times the
  // precision.
  const double span = std::max(std::max(hi_x, move.max_x) - std::min(lo_x, move.min_x),
                               std::max(hi_y, move.max_y) - std::min(lo_y, move.min_y));
  const double room = 1e-6 + 1e-14 * span * span / std::max(reach, 1e-3);
  const double limit = reach + room;
  return gx * gx + gy * gy > limit * limit;
}

std::pair<int, int> ContourIndex::segment_range(const ContourStepRecord& s) const {
  return {std::max(s.first, 1), std::min(s.last, segment_records())};
}

void ContourIndex::index_extents() {
  extents_.clear();
  extents_.reserve(segments_.size());
  auto lo = [](double a, double b) { return std::isnan(a) || b < a ? b : a; };
  auto hi = [](double a, double b) { return std::isnan(a) || b > a ? b : a; };
  for (const ContourSegmentRecord& s : segments_)
    extents_.push_back({lo(s.start_x, s.end_x), lo(s.start_y, s.end_y), hi(s.start_x, s.end_x), hi(s.start_y, s.end_y)});
  spans_.clear();
  spans_.reserve(segments_.size());
  for (const ContourSegmentRecord& s : segments_) spans_.push_back(span_of(s.start_x, s.start_y, s.end_x, s.end_y));
  // A group or run starts empty (no test passes it) and takes its members'
  // bounds that are numbers.
  auto widen = [](auto& lo_x, auto& lo_y, auto& hi_x, auto& hi_y, auto x0, auto y0, auto x1, auto y1) {
    if (x0 < lo_x) lo_x = x0;
    if (y0 < lo_y) lo_y = y0;
    if (x1 > hi_x) hi_x = x1;
    if (y1 > hi_y) hi_y = y1;
  };
  constexpr double inf = std::numeric_limits<double>::infinity();
  // The extents of a level's groups of kExtentGroup members.
  auto groups_of = [&](const std::vector<SegmentExtent>& level) {
    std::vector<SegmentExtent> up((level.size() + kExtentGroup - 1) / kExtentGroup, {inf, inf, -inf, -inf});
    for (size_t k = 0; k < level.size(); ++k) {
      const SegmentExtent& x = level[k];
      SegmentExtent& g = up[k / kExtentGroup];
      widen(g.lo_x, g.lo_y, g.hi_x, g.hi_y, x.lo_x, x.lo_y, x.hi_x, x.hi_y);
    }
    return up;
  };
  group_extents_ = groups_of(extents_);
  // Groups of groups, up to one group of them, all in columns.
  columns_.clear();
  auto add_level = [&](const std::vector<SegmentExtent>& level) {
    ExtentColumns c;
    const size_t padded = (level.size() + kExtentGroup - 1) / kExtentGroup * kExtentGroup;
    c.lo_x.assign(padded, inf), c.lo_y.assign(padded, inf), c.hi_x.assign(padded, -inf), c.hi_y.assign(padded, -inf);
    for (size_t k = 0; k < level.size(); ++k)
      c.lo_x[k] = level[k].lo_x, c.lo_y[k] = level[k].lo_y, c.hi_x[k] = level[k].hi_x, c.hi_y[k] = level[k].hi_y;
    columns_.push_back(std::move(c));
  };
  if (!extents_.empty()) {
    add_level(extents_);
    add_level(group_extents_);
    std::vector<SegmentExtent> below = group_extents_;
    while (below.size() > size_t(kExtentGroup)) {
      below = groups_of(below);
      add_level(below);
    }
  }
  constexpr float finf = std::numeric_limits<float>::infinity();
  box_runs_.assign((level1_.size() + kBoxRun - 1) / kBoxRun, {finf, finf, -finf, -finf, 0, 0});
  for (size_t k = 0; k < level1_.size(); ++k) {
    const PathSampleRecord& b = level1_[k];
    PathSampleRecord& r = box_runs_[k / kBoxRun];
    widen(r.min_x, r.min_y, r.max_x, r.max_y, b.min_x, b.min_y, b.max_x, b.max_y);
  }
  ordered_walk_ = order_visits();
  if (!ordered_walk_) visits_.clear();
  forget_near();
}

bool ContourIndex::order_visits() {
  const auto small = within_ordered_limit;
  // A box whose bounds reach to within 0.9 of the extent's: shrunk by 0.005
  // it still comes within a margin of reach + 1 of any query the extent
  // comes within reach of, with room for the rounding of numbers this small.
  auto holds = [&](double min_x, double min_y, double max_x, double max_y, const SegmentExtent& x) {
    return small(min_x) && small(min_y) && small(max_x) && small(max_y) && small(x.lo_x) && small(x.lo_y) &&
           small(x.hi_x) && small(x.hi_y) && min_x <= x.lo_x + 0.9 && min_y <= x.lo_y + 0.9 &&
           max_x >= x.hi_x - 0.9 && max_y >= x.hi_y - 0.9;
  };
  const int n1 = int(level1_.size()), ns = int(steps_.size());
  visits_.assign(segments_.size(), {});
  int last_seen = 0;
  for (size_t t = 0; t < level2_.size(); ++t) {
    const PathSampleRecord& top = level2_[t];
    for (int b = std::max(top.first_record, 1); b <= std::min(top.last_record, n1); ++b) {
      const PathSampleRecord& box = level1_[size_t(b - 1)];
      for (int k = std::max(box.first_record, 1); k <= std::min(box.last_record, ns); ++k) {
        const ContourStepRecord& s = steps_[size_t(k - 1)];
        const auto [first, last] = segment_range(s);
        for (int n = first; n <= last; ++n) {
          // Neighbouring steps share their end segment: it comes twice in a row.
          SegmentVisits& v = visits_[size_t(n - 1)];
          if (n == last_seen && v.count == 1) {
            v.count = 2;
          } else if (n == last_seen + 1) {
            v.count = 1;
            last_seen = n;
          } else {
            return false;
          }
          const SegmentExtent& x = extents_[size_t(n - 1)];
          if (!holds(s.x1, s.y1, s.x2, s.y2, x) || !holds(box.min_x, box.min_y, box.max_x, box.max_y, x) ||
              !holds(top.min_x, top.min_y, top.max_x, top.max_y, x))
            v.chain[v.count - 1] = {k, b, int(t) + 1};
        }
      }
    }
  }
  return last_seen == segment_records();
}

void ContourIndex::forget_near() const {
  constexpr double inf = std::numeric_limits<double>::infinity();
  wide_ = {inf, inf, -inf, -inf};
  near_groups_.clear();
}

void ContourIndex::remember_near(const PlaneBox& q) const {
  // The query's larger side on every side: a move of a pass about as long
  // as the query is wide stays inside for a dozen moves, and the groups
  // near the wider box but not near a query cost one box test each, less
  // than finding the box and its groups again twice as often.
  const double grow = std::max(q.max_x - q.min_x, q.max_y - q.min_y);
  wide_ = {q.min_x - grow, q.min_y - grow, q.max_x + grow, q.max_y + grow};
  near_groups_.clear();
  if (columns_.size() == 1) {
    near_groups_.push_back({});
  } else {
    collect_near_groups(columns_.size() - 1, 0);
  }
}

// The groups of segments (members of level 1) near the remembered box.
void ContourIndex::collect_near_groups(size_t level, size_t g) const {
  const size_t first = g * kExtentGroup;
  for (unsigned mask = near_mask(columns_[level], first, wide_); mask != 0; mask &= mask - 1) {
    const size_t member = first + size_t(__builtin_ctz(mask));
    if (level == 1) {
      const ExtentColumns& c = columns_[1];
      near_groups_.push_back({c.lo_x[member], c.lo_y[member], c.hi_x[member], c.hi_y[member], member});
    } else {
      collect_near_groups(level - 1, member);
    }
  }
}

bool ContourIndex::chain_passes(const WalkChain& w, const PlaneBox& q, double margin) const {
  return box_passes(level2_[size_t(w.top - 1)], q, margin) && box_passes(level1_[size_t(w.box - 1)], q, margin) &&
         box_passes(steps_[size_t(w.step - 1)], q, margin);
}

void ContourIndex::assign(std::vector<ContourSegmentRecord> segments, std::vector<ContourStepRecord> steps,
                          std::vector<PathSampleRecord> level1, std::vector<PathSampleRecord> level2) {
  segments_ = std::move(segments);
  steps_ = std::move(steps);
  level1_ = std::move(level1);
  level2_ = std::move(level2);
  index_extents();
}

void ContourIndex::clear() {
  fault_.reset();
  segments_.clear();
  extents_.clear();
  group_extents_.clear();
  spans_.clear();
  box_runs_.clear();
  columns_.clear();
  visits_.clear();
  ordered_walk_ = false;
  forget_near();
  steps_.clear();
  level1_.clear();
  level2_.clear();
}

namespace {

// Up to `count` records of a file from record 1 (fewer when the file is
// shorter), decoded.
template <class Record, class Layout>
std::vector<Record> read_records(const std::string& path, int slot, int64_t count, const Layout& layout) {
  std::vector<Record> out;
  if (count <= 0) return out;
  rt::FileTable& f = rt::files();
  const int ch = f.free_number();
  f.open_random(ch, path, slot);
  try {
    count = std::min(count, f.record_count(ch));
    const rt::Bytes block = count > 0 ? f.get_block(ch, 1, count) : rt::Bytes();
    out.reserve(size_t(count));
    for (int64_t k = 0; k < count; ++k)
      out.push_back(layout.decode(std::string_view(block).substr(size_t(k) * size_t(slot), size_t(slot))));
  } catch (...) {
    f.close(ch);
    throw;
  }
  f.close(ch);
  return out;
}

}  // namespace

bool ContourIndex::load() {
  clear();
  const int steps = std::max(state().segment_count, 0);
  const int n1 = std::max(view::state().grid_rrr_count, 0);
  const int n2 = std::max(frame::state().grid_sss_count, 0);
  try {
    steps_ = read_records<ContourStepRecord>(kContourStepsFile, kContourStepSlot, steps, contour_step_layout);
    int last = 0;
    for (const ContourStepRecord& s : steps_) last = std::max(last, s.last);
    segments_ = read_records<ContourSegmentRecord>(kContourSegmentsFile, kContourSegmentSlot, last, contour_segment_layout);
    level1_ = read_records<PathSampleRecord>(kBoxesFile, kPathSampleSlot, n1, path_sample_layout);
    level2_ = read_records<PathSampleRecord>(kTopBoxesFile, kPathSampleSlot, n2, path_sample_layout);
  } catch (const rt::Error&) {
    clear();
    return false;
  }
  if (auto fault = contour_files_fault(steps_, steps, segments_, level1_, n1, level2_, n2)) {
    clear();
    fault_ = fault;
    return false;
  }
  index_extents();
  return true;
}

namespace {

struct Held {
  ContourIndex index;
  bool stale = true;
  int steps = -1, n1 = -1, n2 = -1;
};

Held& held() {
  static Held h;
  return h;
}

}  // namespace

const ContourIndex& contour_index() {
  // The checks ask for the index once per move: the counts it was read under
  // are looked up where they live without asking for each state again.
  struct Counts {
    Held& h;
    const int &steps, &n1, &n2;
  };
  static const Counts now{held(), state().segment_count, view::state().grid_rrr_count, frame::state().grid_sss_count};
  Held& h = now.h;
  const int steps = now.steps, n1 = now.n1, n2 = now.n2;
  if (h.stale || steps != h.steps || n1 != h.n1 || n2 != h.n2) {
    h.index.load();
    h.stale = false;
    h.steps = steps, h.n1 = n1, h.n2 = n2;
    if (const auto& fault = h.index.fault()) report_contour_fault(*fault);
  }
  return h.index;
}

void contour_files_changed() { held().stale = true; }

void report_contour_fault(const ContourFileFault& fault) {
  // texts: 6909 6911
  frame::show_message(frame::text(6909) + frame::temp_path(fault.file) + frame::text(6911) +
                      frame::formato(double(fault.record), ""));
}

}  // namespace machining
