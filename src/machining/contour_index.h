#pragma once
// The contour as the tool-path checks search it: the segments of trms1.dat,
// the steps of curv1.trm and the two grid levels of regs44prev.rrr/.sss, held
// in memory and read again only after tramossolo or cuadricula rewrote the
// files. Beside it the one box test, crossing test, move-to-segment distance
// and grid walk that every check and the path generation use.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "machining/path_records.h"

namespace machining {

struct PlanePoint {
  double x = 0, y = 0;
};

// The length of a plane vector. The library's hypot guards against overflow
// at a cost of several square roots; the checks call this per segment and
// move, with coordinates far from that range.
inline double plane_length(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

// Whether std::hypot(dx, dy) > bound, for a bound above 1e-150 (its square
// a normal number): the sum of squares settles it unless it lies within
// rounding of the bound's square or is no number, where the length itself
// is taken. A sum beyond every number still means a length beyond any
// bound whose square is a number.
inline bool longer_than(double dx, double dy, double bound) {
  const double q = dx * dx + dy * dy, b2 = bound * bound;
  if (q > b2 * (1 + 1e-9)) return true;
  if (q < b2 * (1 - 1e-9)) return false;
  return std::hypot(dx, dy) > bound;
}

struct PlaneBox {
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  // The box of a move (or of one point when both ends coincide).
  static PlaneBox of_move(PlanePoint a, PlanePoint b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
};

// A stored box passes when, shrunk by 0.005 on every side, it comes within
// `margin` of the query box along both axes (equality passes).
// The four comparisons are all made, without a branch between them: the
// grid walk makes some forty of these a move, and which one fails is
// anybody's guess.
inline bool box_passes(double min_x, double min_y, double max_x, double max_y, const PlaneBox& q, double margin) {
  return (min_x + 0.005 - q.max_x <= margin) & (q.min_x - (max_x - 0.005) <= margin) &
         (min_y + 0.005 - q.max_y <= margin) & (q.min_y - (max_y - 0.005) <= margin);
}
inline bool box_passes(const ContourStepRecord& s, const PlaneBox& q, double margin) {
#ifdef __SSE2__
  // The same sums and comparisons, X and Y side by side: a step's four
  // bounds lie next to each other, and the checks of a move test every step.
  static_assert(offsetof(ContourStepRecord, y2) - offsetof(ContourStepRecord, x1) == 3 * sizeof(float));
  const __m128 corners = _mm_loadu_ps(&s.x1);
  const __m128d low = _mm_cvtps_pd(corners), high = _mm_cvtps_pd(_mm_movehl_ps(corners, corners));
  const __m128d room = _mm_set1_pd(0.005), reach = _mm_set1_pd(margin);
  const __m128d below = _mm_sub_pd(_mm_add_pd(low, room), _mm_set_pd(q.max_y, q.max_x));
  const __m128d above = _mm_sub_pd(_mm_set_pd(q.min_y, q.min_x), _mm_sub_pd(high, room));
  return _mm_movemask_pd(_mm_and_pd(_mm_cmple_pd(below, reach), _mm_cmple_pd(above, reach))) == 3;
#else
  return box_passes(s.x1, s.y1, s.x2, s.y2, q, margin);
#endif
}
inline bool box_passes(const PathSampleRecord& b, const PlaneBox& q, double margin) {
  return box_passes(b.min_x, b.min_y, b.max_x, b.max_y, q, margin);
}

// Where the line through p1 p2 meets the line through a b: t along the
// move, u along the segment; both 2 when the lines are parallel
// (|det| < 1e-10) or the segment has no extent (u only).
struct LineMeeting {
  double t = 2, u = 2;
  PlanePoint at{};  // the meeting point, when t is not 2
};
LineMeeting meet_lines(PlanePoint p1, PlanePoint p2, PlanePoint a, PlanePoint b);

// kStrict: inside both (0 < t < 1, 0 < u < 1), the interference checks'
// rule; kLine: 0 < t <= 1 and 0 <= u <= 1, the straight-segment check's.
enum class CrossingRule { kStrict, kLine };
bool crosses(const LineMeeting& m, CrossingRule rule);
inline bool crosses(PlanePoint p1, PlanePoint p2, PlanePoint a, PlanePoint b, CrossingRule rule) {
  return crosses(meet_lines(p1, p2, a, b), rule);
}

// Lowers d to the plane distance between the move p1 p2 and the segment a b
// as the checks measure it: the four end-point distances, the feet of the
// move's ends on the segment and, unless both lie beside it, the feet of the
// segment's ends on the move. A segment or move no longer than `min_length`
// gives no perpendicular of its own.
void lower_move_distance(PlanePoint p1, PlanePoint p2, PlanePoint a, PlanePoint b, double min_length, double& d);

// Whether the segment a b lies further than `reach` from every point of the
// move whose box is `move`, told by the gap between the two boxes alone:
// such a segment neither crosses the move nor lowers a distance of `reach`
// in lower_move_distance. The room left for the rounding of the measured
// distances grows with the extent of the two boxes.
bool boxes_farther_than(const PlaneBox& move, PlanePoint a, PlanePoint b, double reach);

// The first record that makes the contour files unusable: a count beyond
// its file, a range out of order, leaving a gap or beyond the level below, a
// coordinate that is no finite number. `record` counts from 1; `file` is the
// name in the temp folder.
struct ContourFileFault {
  std::string_view file;
  int64_t record = 0;
};
// The steps as read (up to `step_count`, fewer when curv1.trm is shorter),
// their ranges checked against `segment_records` records of trms1.dat.
std::optional<ContourFileFault> contour_steps_fault(const std::vector<ContourStepRecord>& steps, int64_t step_count,
                                                    int64_t segment_records);
// The whole contour as read: steps as above, the segments the steps name
// (all of them read), the two grid levels (up to their counts).
std::optional<ContourFileFault> contour_files_fault(const std::vector<ContourStepRecord>& steps, int64_t step_count,
                                                    const std::vector<ContourSegmentRecord>& segments,
                                                    const std::vector<PathSampleRecord>& level1, int64_t level1_count,
                                                    const std::vector<PathSampleRecord>& level2, int64_t level2_count);
// Tells the user once that a contour file was refused (texts 6909, 6911).
void report_contour_fault(const ContourFileFault& fault);

// A contour segment's reach along each axis: the least and greatest of its
// two ends (the other end where one is no number), so that a test of both
// ends against a bound is one comparison.
struct SegmentExtent {
  double lo_x = 0, lo_y = 0, hi_x = 0, hi_y = 0;
};
// What the new-segment check's "apart" test needs of a contour segment A-B
// alone: B - A, its length squared and the largest size of the four
// coordinates that is a number (0 when none is), each worked out as the
// test itself would.
struct SegmentSpan {
  double dx = 0, dy = 0, length2 = 0, scale = 0;
};
inline SegmentSpan span_of(double ax, double ay, double bx, double by) {
  SegmentSpan g;
  g.dx = bx - ax, g.dy = by - ay;
  g.length2 = g.dx * g.dx + g.dy * g.dy;
  for (const double v : {std::fabs(ax), std::fabs(ay), std::fabs(bx), std::fabs(by)})
    if (g.scale < v) g.scale = v;
  return g;
}

// Segments 1-8, 9-16, ... share one extent (of those ends that are numbers),
// so a run of them out of reach is passed over by one test.
constexpr int kExtentGroup = 8;

// The contour files in memory. Steps, grid records and segments are held as
// the files store them (4-byte reals stay 4-byte reals); ranges that leave
// what is held are clamped by segment_range.
class ContourIndex {
 public:
  // Records of trms1.dat held (every record a step names, at most the file).
  int segment_records() const { return int(segments_.size()); }
  // Segment n, counted from 1; n must lie in 1..segment_records().
  const ContourSegmentRecord& segment(int n) const { return segments_[size_t(n - 1)]; }
  const std::vector<ContourSegmentRecord>& segments() const { return segments_; }
  // The extents of the segments, in the same order: the checks that pass
  // over the segments out of reach look at these before the records.
  const std::vector<SegmentExtent>& extents() const { return extents_; }
  // Segment n's span (n from 1), as span_of gives it.
  const SegmentSpan& span(int n) const { return spans_[size_t(n - 1)]; }
  // The extent of segments kExtentGroup * g + 1 onwards (g from 0): no
  // member reaches beyond it (a member with no number for a bound is never
  // near anything).
  const std::vector<SegmentExtent>& group_extents() const { return group_extents_; }
  // The segment_count steps, the grid_rrr_count level-1 and the
  // grid_sss_count level-2 records.
  const std::vector<ContourStepRecord>& steps() const { return steps_; }
  const std::vector<PathSampleRecord>& level1() const { return level1_; }
  const std::vector<PathSampleRecord>& level2() const { return level2_; }
  // A step's first and last segment within what is held (last < first when
  // it names none of them).
  std::pair<int, int> segment_range(const ContourStepRecord& s) const;

  // The steps whose boxes pass, through the grid (level 2, level 1, step,
  // each box-tested, a failing box not descended into), in file order.
  // `visit(const ContourStepRecord&)` returns false to end the walk; the
  // walk returns false when it was ended so.
  template <class Visit>
  bool walk_grid(const PlaneBox& q, double margin, Visit&& visit) const {
    const int n1 = int(level1_.size()), ns = int(steps_.size());
    for (const PathSampleRecord& top : level2_) {
      if (!box_passes(top, q, margin)) continue;
      const int last_box = std::min(top.last_record, n1);
      for (int b = std::max(top.first_record, 1); b <= last_box; ++b) {
        // A run whose common box fails holds no box that passes.
        if ((b - 1) % kBoxRun == 0 && b + kBoxRun - 1 <= last_box &&
            !box_passes(box_runs_[size_t(b - 1) / kBoxRun], q, margin)) {
          b += kBoxRun - 1;
          continue;
        }
        const PathSampleRecord& box = level1_[size_t(b - 1)];
        if (!box_passes(box, q, margin)) continue;
        for (int k = std::max(box.first_record, 1); k <= std::min(box.last_record, ns); ++k) {
          const ContourStepRecord& s = steps_[size_t(k - 1)];
          if (box_passes(s, q, margin) && !visit(s)) return false;
        }
      }
    }
    return true;
  }
  // Whether the grid walk, with every box passing, visits the segments held
  // in the order of their numbers, each once or (the end segment two
  // neighbouring steps share) twice in a row, and every box it passes
  // through holds its segments' extents with room to spare: then a segment
  // near a query (within `reach` of it along both axes, as SegmentExtent
  // bounds tell) is always visited as often, whatever the reach, and the
  // walk's visits of such segments are those of visit_near below, in the
  // same order. Only for coordinates and queries under kOrderedWalkLimit.
  bool ordered_walk() const { return ordered_walk_; }
  // How often the walk visits segment n when ordered_walk() holds (1 or 2).
  int visits(int n) const { return visits_[size_t(n - 1)].count; }
  // Whether visit v (0 or 1) of segment n, near the query q, is made: always,
  // unless one of the boxes on its way does not hold the segment's extent
  // as ordered_walk() says, when they are tested as the walk tests them.
  bool visited(int n, int v, const PlaneBox& q, double margin) const {
    const WalkChain& w = visits_[size_t(n - 1)].chain[v];
    return w.step == 0 || chain_passes(w, q, margin);
  }
  static constexpr double kOrderedWalkLimit = 1e9;
  // A coordinate under that limit (no NaN either).
  static bool within_ordered_limit(double v) { return std::fabs(v) < kOrderedWalkLimit; }
  // The segments near the limits q (hi_x >= q.min_x, lo_x <= q.max_x and the
  // same along y, a bound that is no number never near), in the order of
  // their numbers, found through nested groups of kExtentGroup extents (a
  // group's bounds are the least and greatest of its members' that are
  // numbers, so a group that is not near holds no member that is):
  // `visit(int n)` returns false to end the search.
  template <class Visit>
  bool visit_near(const PlaneBox& q, Visit&& visit) const {
    if (columns_.empty()) return true;
    return descend(columns_.size() - 1, 0, q, visit);
  }
  // visit_near through the groups of kExtentGroup segments that were near a
  // box somewhat wider than an earlier query: while the queries stay inside
  // that box, as the moves of a pass do one after another, only those groups
  // are tested, with the visits and their order of visit_near (a group or
  // segment not near the wider box is near no query inside it). The box
  // and its groups are found again for a query that leaves it.
  template <class Visit>
  bool visit_near_nearby(const PlaneBox& q, Visit&& visit) const {
    if (columns_.empty()) return true;
    if (!inside(q, wide_)) {
      remember_near(q);
      if (!inside(q, wide_)) {
        // A copy goes the long way, so that the visitor itself never has its
        // address taken and its captures can stay in registers.
        std::decay_t<Visit> copy = visit;
        return visit_near(q, copy);
      }
    }
    // A group not near the query itself holds no member that is: its own
    // bounds, kept beside it, are tested before its members'.
    const bool grouped = columns_.size() > 1;
#ifdef __SSE2__
    const __m128d q_min = _mm_set_pd(q.min_y, q.min_x), q_max = _mm_set_pd(q.max_y, q.max_x);
#endif
    for (const NearGroup& n : near_groups_) {
#ifdef __SSE2__
      if (grouped && _mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(_mm_loadu_pd(&n.hi_x), q_min),
                                                _mm_cmple_pd(_mm_loadu_pd(&n.lo_x), q_max))) != 3)
        continue;
#else
      if (grouped && !((n.hi_x >= q.min_x) & (n.lo_x <= q.max_x) & (n.hi_y >= q.min_y) & (n.lo_y <= q.max_y)))
        continue;
#endif
      const size_t first = n.group * kExtentGroup;
      for (unsigned mask = near_mask(columns_[0], first, q); mask != 0; mask &= mask - 1)
        if (!visit(int(first + size_t(__builtin_ctz(mask))) + 1)) return false;
    }
    return true;
  }
  // The same over every step in order, without the grid.
  template <class Visit>
  bool walk_steps(const PlaneBox& q, double margin, Visit&& visit) const {
    for (const ContourStepRecord& s : steps_)
      if (box_passes(s, q, margin) && !visit(s)) return false;
    return true;
  }

  // Fills the index from the files under the counts in force; false (and
  // an empty index) when a file cannot be read or is malformed (fault()
  // then names the file and record).
  bool load();
  void clear();
  const std::optional<ContourFileFault>& fault() const { return fault_; }
  // Takes the records as the files would hold them, for a contour built
  // without files (the fuzz target of the element checks).
  void assign(std::vector<ContourSegmentRecord> segments, std::vector<ContourStepRecord> steps,
              std::vector<PathSampleRecord> level1, std::vector<PathSampleRecord> level2);

 private:
  void index_extents();
  bool order_visits();
  // The extents of one level of groups (0: the segments themselves) in
  // columns, padded to whole groups with bounds near nothing.
  struct ExtentColumns {
    std::vector<double> lo_x, lo_y, hi_x, hi_y;
  };
  // Bit j set when member `first + j` of a level is near q.
  // Made in line wherever it is used: it runs several times a move.
  __attribute__((always_inline)) static unsigned near_mask(const ExtentColumns& c, size_t first,
                                                           const PlaneBox& q) {
    unsigned mask = 0;
#ifdef __SSE2__
    static_assert(kExtentGroup == 8);
    const __m128d min_x = _mm_set1_pd(q.min_x), max_x = _mm_set1_pd(q.max_x);
    const __m128d min_y = _mm_set1_pd(q.min_y), max_y = _mm_set1_pd(q.max_y);
    const double *hx = c.hi_x.data() + first, *lx = c.lo_x.data() + first;
    const double *hy = c.hi_y.data() + first, *ly = c.lo_y.data() + first;
    auto pair = [&](size_t j) {
      const __m128d x = _mm_and_pd(_mm_cmpge_pd(_mm_loadu_pd(hx + j), min_x), _mm_cmple_pd(_mm_loadu_pd(lx + j), max_x));
      const __m128d y = _mm_and_pd(_mm_cmpge_pd(_mm_loadu_pd(hy + j), min_y), _mm_cmple_pd(_mm_loadu_pd(ly + j), max_y));
      return unsigned(_mm_movemask_pd(_mm_and_pd(x, y))) << j;
    };
    mask = pair(0) | pair(2) | pair(4) | pair(6);
#else
    for (size_t j = 0; j < size_t(kExtentGroup); ++j) {
      const size_t at = first + j;
      mask |= unsigned((c.hi_x[at] >= q.min_x) & (c.lo_x[at] <= q.max_x) & (c.hi_y[at] >= q.min_y) &
                       (c.lo_y[at] <= q.max_y))
              << j;
    }
#endif
    return mask;
  }
  // The near members of group g of level `level` (the top level is one group).
  template <class Visit>
  bool descend(size_t level, size_t g, const PlaneBox& q, Visit& visit) const {
    const size_t first = g * kExtentGroup;
    for (unsigned mask = near_mask(columns_[level], first, q); mask != 0; mask &= mask - 1) {
      const size_t member = first + size_t(__builtin_ctz(mask));
      if (level == 0 ? !visit(int(member) + 1) : !descend(level - 1, member, q, visit)) return false;
    }
    return true;
  }

  static bool inside(const PlaneBox& q, const PlaneBox& w) {
    return (q.min_x >= w.min_x) & (q.max_x <= w.max_x) & (q.min_y >= w.min_y) & (q.max_y <= w.max_y);
  }
  // The box around q that visit_near_nearby remembers, with its groups.
  void remember_near(const PlaneBox& q) const;
  void collect_near_groups(size_t level, size_t g) const;
  void forget_near() const;

  std::vector<ContourSegmentRecord> segments_;
  std::vector<SegmentExtent> extents_, group_extents_;
  std::vector<SegmentSpan> spans_;
  // What visit_near_nearby remembers: a box (none at first) and the groups
  // of segments near it, in order.
  mutable PlaneBox wide_{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  // A remembered group and its bounds (lo_x, lo_y, hi_x, hi_y in that
  // order, as the test of them loads them in pairs).
  struct NearGroup {
    double lo_x = 0, lo_y = 0, hi_x = 0, hi_y = 0;
    size_t group = 0;
  };
  mutable std::vector<NearGroup> near_groups_;
  // The segments, their groups, groups of groups and so on up to a level of
  // no more than kExtentGroup, which is the top.
  std::vector<ExtentColumns> columns_;
  bool ordered_walk_ = false;
  // The step, level-1 and level-2 record (from 1) a visit goes through,
  // step 0 when its boxes hold the segment's extent.
  struct WalkChain {
    int step = 0, box = 0, top = 0;
  };
  struct SegmentVisits {
    int count = 0;
    WalkChain chain[2];
  };
  // The rare visit whose boxes are tested as the walk tests them, kept out
  // of line so that the usual one stays a single comparison.
  bool chain_passes(const WalkChain& w, const PlaneBox& q, double margin) const;
  std::vector<SegmentVisits> visits_;
  std::vector<ContourStepRecord> steps_;
  std::vector<PathSampleRecord> level1_, level2_;
  // The box common to level-1 boxes kBoxRun * r + 1 onwards (r from 0), of
  // their bounds that are numbers: the box test only grows easier to pass
  // as a box grows, its rounding included, so a run whose common box fails
  // is passed over whole.
  static constexpr int kBoxRun = 5;
  std::vector<PathSampleRecord> box_runs_;
  std::optional<ContourFileFault> fault_;
};

// The contour as last written. Read from the files on first use after
// contour_files_changed() or when the counts in force differ from those it
// was read under. Malformed files are reported once, naming the file and
// record (texts 6909, 6911), and give an empty contour.
const ContourIndex& contour_index();
// Whoever rewrites trms1.dat, curv1.trm or the grid files says so here.
void contour_files_changed();

}  // namespace machining
