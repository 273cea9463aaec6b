// The contour as segments and boxed steps (trms1.dat, curv1.trm) and the
// two-level grid over the steps (regs44prev.rrr, regs44prev.sss).

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/damaged_reals.h"
#include "../geometry/geo_fixture.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "machining/contour_index.h"
#include "machining/contour_segments.h"
#include "machining/path_records.h"
#include "machining/state.h"
#include "runtime/files.h"
#include "runtime/record.h"
#include "view/state.h"

namespace {

using machining::ListPoint;

class ContourSegments : public GeoTest {
 protected:
  ContourSegments() { machining::state() = {}; }

  template <class Record, class Layout>
  std::vector<Record> read(const char* path, const Layout& layout, int slot, int count) {
    const std::string bytes = drive.read(path);
    std::vector<Record> out;
    for (int k = 0; k < count; ++k) out.push_back(layout.decode(bytes.substr(size_t(k) * slot, size_t(slot))));
    return out;
  }
  std::vector<std::pair<int, int>> step_ranges() {
    std::vector<std::pair<int, int>> out;
    for (const auto& s : read<machining::ContourStepRecord>("c:\\K_T_R\\temp\\curv1.trm", machining::contour_step_layout,
                                                            26, machining::state().segment_count))
      out.emplace_back(s.first, s.last);
    return out;
  }
  // `n` zero-length segments at the origin, so that step ranges up to n
  // name records that exist.
  void write_segments(int n) {
    rt::files().close(55);
    rt::files().open_binary(7, "c:\\K_T_R\\temp\\trms1.dat");
    rt::files().put_bytes(7, 1, std::string(size_t(n) * 104, '\0'));
    rt::files().close(7);
  }
  // Overwrites bytes of a working file at a 0-based offset.
  void patch(const char* path, size_t offset, const std::string& bytes) {
    rt::files().close(55);
    rt::files().open_binary(7, path);
    rt::files().put_bytes(7, int64_t(offset) + 1, bytes);
    rt::files().close(7);
  }
  static std::vector<ListPoint> along_x(int n) {
    std::vector<ListPoint> p;
    for (int k = 0; k < n; ++k) p.push_back({double(k), 0, 0, 1, 0, 1, 0, 2, 3});
    return p;
  }
};

TEST_F(ContourSegments, StepsOfTwentySegmentsShareTheirEnds) {
  struct Case {
    int points;
    std::vector<std::pair<int, int>> steps;
  } cases[] = {{20, {{1, 19}}}, {22, {{1, 19}, {19, 21}}}, {1, {}}, {0, {}}, {42, {{1, 19}, {19, 39}, {39, 41}}},
               // A multiple of twenty segments: the last step takes the last one in.
               {21, {{1, 20}}}, {41, {{1, 19}, {19, 40}}}};
  for (const auto& c : cases) {
    machining::split_contour(along_x(c.points));
    EXPECT_EQ(step_ranges(), c.steps) << c.points;
  }
  // Records carry both ends, normals, R and U, the end's element.
  machining::split_contour(along_x(3));
  const auto seg = read<machining::ContourSegmentRecord>("c:\\K_T_R\\temp\\trms1.dat", machining::contour_segment_layout,
                                                         104, 2);
  EXPECT_EQ(seg[1].start_x, 1);
  EXPECT_EQ(seg[1].end_x, 2);
  EXPECT_EQ(seg[1].end_j, 1);
  EXPECT_EQ(seg[1].start_r, 2);
  EXPECT_EQ(seg[1].end_u, 3);
  EXPECT_EQ(seg[1].element_change, 0);
  EXPECT_TRUE(rt::files().is_open(55));
}

TEST_F(ContourSegments, ElementsJoinOrTheGapIsShown) {
  struct Case {
    double gap;
    size_t boxes;
    double joined_x;
  } cases[] = {{0.005, 0, 1.0}, {0.02, 1, 1.02}};
  for (const auto& c : cases) {
    const size_t before = drive.boxes().count();
    machining::split_contour({{0, 0, 0, 1, 0, 1, 0, 0, 0}, {1, 0, 0, 1, 0, 1, 0, 0, 0}, {1 + c.gap, 0, 0, 2, 0, 1, 0, 0, 0},
                              {5, 0, 0, 2, 0, 1, 0, 0, 0}});
    EXPECT_EQ(drive.boxes().count(), before + c.boxes) << c.gap;
    if (c.boxes) {
      EXPECT_EQ(drive.boxes().records().back().text(), frame::text(1046));
    }
    const auto seg = read<machining::ContourSegmentRecord>("c:\\K_T_R\\temp\\trms1.dat",
                                                           machining::contour_segment_layout, 104, 3);
    EXPECT_DOUBLE_EQ(seg[2].start_x, c.joined_x) << c.gap;
    EXPECT_EQ(seg[1].element_change, 1);
  }
}

TEST_F(ContourSegments, WholeCurveSplitDropsRepeatedPoints) {
  auto p = along_x(5);
  p.insert(p.begin() + 2, p[2]);
  for (int whole : {0, 1}) {
    machining::state().whole_curve_split = whole;
    machining::split_contour(p);
    EXPECT_EQ(step_ranges(), (std::vector<std::pair<int, int>>{{1, whole ? 4 : 5}})) << whole;
  }
}

TEST_F(ContourSegments, GridBoxesThreeStepsAndFifteenBoxes) {
  struct Case {
    int steps;
    std::vector<std::pair<int, int>> level1, level2;
  } cases[] = {{1, {{1, 1}}, {{1, 1}}},
               {3, {{1, 3}}, {{1, 1}}},
               {4, {{1, 3}, {4, 4}}, {{1, 2}}},
               {45, {}, {{1, 15}}},
               {46, {}, {{1, 15}, {16, 16}}},
               {0, {}, {}}};
  write_segments(20 * 46);
  for (const auto& c : cases) {
    rt::Bytes block;
    for (int k = 1; k <= c.steps; ++k)
      block += machining::contour_step_layout.encode({0, 10.0f * (k - 1), 0, 10.0f * k, 1, 20 * k - 19, 20 * k});
    drive.write_text("c:\\K_T_R\\temp\\curv1.trm", "");
    rt::files().open_binary(7, "c:\\K_T_R\\temp\\curv1.trm");
    if (!block.empty()) rt::files().put_bytes(7, 1, block);
    rt::files().close(7);
    machining::state().segment_count = c.steps;
    machining::cuadricula();
    const int n1 = view::state().grid_rrr_count, n2 = frame::state().grid_sss_count;
    EXPECT_EQ(n1, (c.steps + 2) / 3) << c.steps;
    EXPECT_EQ(machining::state().last_contour_segment, 20 * c.steps) << c.steps;
    const auto r1 = read<machining::PathSampleRecord>("c:\\K_T_R\\temp\\regs44prev.rrr", machining::path_sample_layout,
                                                      24, n1);
    const auto r2 = read<machining::PathSampleRecord>("c:\\K_T_R\\temp\\regs44prev.sss", machining::path_sample_layout,
                                                      24, n2);
    std::vector<std::pair<int, int>> got1, got2;
    for (const auto& r : r1) got1.emplace_back(r.first_record, r.last_record);
    for (const auto& r : r2) got2.emplace_back(r.first_record, r.last_record);
    if (!c.level1.empty()) {
      EXPECT_EQ(got1, c.level1) << c.steps;
    }
    EXPECT_EQ(got2, c.level2) << c.steps;
    // Each box is the hull of what it covers.
    for (const auto& r : r1) {
      EXPECT_EQ(r.min_x, 10.0f * (r.first_record - 1)) << c.steps;
      EXPECT_EQ(r.max_x, 10.0f * r.last_record) << c.steps;
    }
  }
  // The readers look through the grid with their margin: only steps near.
  std::vector<int> near;
  for (const auto& s : machining::steps_near(205, 0.5, 205, 0.5, 1)) near.push_back(s.last / 20);
  EXPECT_EQ(near, std::vector<int>{});  // no steps left after the empty contour
  rt::Bytes block;
  for (int k = 1; k <= 46; ++k)
    block += machining::contour_step_layout.encode({0, 10.0f * (k - 1), 0, 10.0f * k, 1, 20 * k - 19, 20 * k});
  rt::files().open_binary(7, "c:\\K_T_R\\temp\\curv1.trm");
  rt::files().put_bytes(7, 1, block);
  rt::files().close(7);
  machining::state().segment_count = 46;
  machining::cuadricula();
  for (const auto& [margin, expected] :
       std::vector<std::pair<double, std::vector<int>>>{{1, {21}}, {6, {20, 21, 22}}, {-20, {}}}) {
    near.clear();
    for (const auto& s : machining::steps_near(205, 0.5, 205, 0.5, margin)) near.push_back(s.last / 20);
    EXPECT_EQ(near, expected) << margin;
  }
  EXPECT_TRUE(error_reports().empty());
}

// A contour wholly beyond +/-9999 (and +/-99999) on either side of the
// origin: each step and grid box is the hull of its own segments, not a box
// reaching back to where the running box started.
TEST_F(ContourSegments, BoxesFarFromTheOriginHoldOnlyTheirOwnSegments) {
  for (double at : {2e5, -2e5}) {
    SCOPED_TRACE(at);
    std::vector<ListPoint> p;
    for (int k = 0; k < 100; ++k) p.push_back({at + k, at + 2 * k, 0, 1, 0, 1, 0, 2, 3});
    machining::split_contour(p);
    machining::cuadricula();
    const int steps = machining::state().segment_count;
    ASSERT_EQ(steps, 5);
    const auto st = read<machining::ContourStepRecord>("c:\\K_T_R\\temp\\curv1.trm", machining::contour_step_layout, 26,
                                                       steps);
    // A step's box lies within a segment of its range's ends.
    for (const auto& s : st) {
      EXPECT_GE(s.x1, float(at + s.first - 1)) << s.first;
      EXPECT_LE(s.x1, float(at + s.first)) << s.first;
      EXPECT_GE(s.y1, float(at + 2 * (s.first - 1))) << s.first;
      EXPECT_LE(s.y1, float(at + 2 * s.first)) << s.first;
      EXPECT_GE(s.x2, float(at + s.last)) << s.first;
      EXPECT_LE(s.x2, float(at + s.last + 1)) << s.first;
    }
    const int n1 = view::state().grid_rrr_count, n2 = frame::state().grid_sss_count;
    const auto r1 = read<machining::PathSampleRecord>("c:\\K_T_R\\temp\\regs44prev.rrr", machining::path_sample_layout,
                                                      24, n1);
    const auto r2 = read<machining::PathSampleRecord>("c:\\K_T_R\\temp\\regs44prev.sss", machining::path_sample_layout,
                                                      24, n2);
    ASSERT_EQ(r1.size(), 2u);
    EXPECT_EQ(r1[0].min_x, st[0].x1);
    EXPECT_EQ(r1[0].max_x, st[2].x2);
    EXPECT_EQ(r1[1].min_x, st[3].x1);
    ASSERT_EQ(r2.size(), 1u);
    EXPECT_EQ(r2[0].min_x, st[0].x1);
    EXPECT_EQ(r2[0].max_y, st[4].y2);
  }
  EXPECT_TRUE(error_reports().empty());
}

// The two files as their readers expect them, field by field at the stated
// offsets: a joined element (the 0.004 gap closed) written as a zero-length
// segment with its element change.
TEST_F(ContourSegments, RecordsByteForByte) {
  machining::split_contour({{0, 0, 1, 1, 0, 1, 0, 2, 3},
                            {1, 0.5, 1.5, 1, 0.6, 0.8, 0, 4, -5},
                            {1.004, 0.5, 1.5, 2, 0.6, 0.8, 0, 6, 7},
                            {3, 1, 2, 2, 1, 0, 0, 8, -9}});
  auto segment = [](double sx, double sy, double sz, double ex, double ey, double ez, int32_t c, double si, double sj,
                    double ei, double ej, float sr, float er, float su, float eu, int16_t change) {
    return rt::pack(sx) + rt::pack(sy) + rt::pack(sz) + rt::pack(ex) + rt::pack(ey) + rt::pack(ez) + rt::pack(c) +
           rt::pack(si) + rt::pack(sj) + rt::pack(ei) + rt::pack(ej) + rt::pack(int16_t(0)) + rt::pack(sr) +
           rt::pack(er) + rt::pack(su) + rt::pack(eu) + rt::pack(change);
  };
  const std::string expected = segment(0, 0, 1, 1, 0.5, 1.5, 1, 0, 1, 0.6, 0.8, 2, 4, 3, -5, 0) +
                               segment(1, 0.5, 1.5, 1, 0.5, 1.5, 2, 0.6, 0.8, 0.6, 0.8, 4, 6, -5, 7, 1) +
                               segment(1, 0.5, 1.5, 3, 1, 2, 2, 0.6, 0.8, 1, 0, 6, 8, 7, -9, 0);
  ASSERT_EQ(expected.size(), 3u * 104);
  EXPECT_EQ(drive.read("c:\\K_T_R\\temp\\trms1.dat").substr(0, expected.size()), expected);
  const std::string step =
      rt::pack(int16_t(0)) + rt::pack(0.0f) + rt::pack(0.0f) + rt::pack(3.0f) + rt::pack(1.0f) + rt::pack(int32_t(1)) +
      rt::pack(int32_t(3));
  EXPECT_EQ(drive.read("c:\\K_T_R\\temp\\curv1.trm").substr(0, 26), step);
  EXPECT_EQ(machining::state().segment_count, 1);
  EXPECT_EQ(drive.boxes().count(), 0u);
}

// An empty contour (or one point) gives zero counts everywhere, no report.
TEST_F(ContourSegments, EmptyContourHasNoStepsAndNoReport) {
  for (int points : {0, 1}) {
    machining::split_contour(along_x(points));
    machining::cuadricula();
    EXPECT_EQ(machining::state().segment_count, 0);
    EXPECT_EQ(view::state().grid_rrr_count, 0);
    EXPECT_EQ(frame::state().grid_sss_count, 0);
    EXPECT_EQ(machining::state().last_contour_segment, 0);
    EXPECT_TRUE(machining::contour_index().steps().empty());
    EXPECT_FALSE(machining::contour_index().fault());
  }
  EXPECT_EQ(drive.boxes().count(), 0u);
  EXPECT_TRUE(error_reports().empty());
}

// A stored box reaches M - 0.005 beyond its edge: exactly there it passes
// (equality), M beyond it does not; on each side of each axis, for a step's
// box as for any other (a bound that is no number never passes), and
// through the grid.
TEST_F(ContourSegments, BoxExactlyAtTheMarginPasses) {
  using machining::PlaneBox;
  const double m = 1;
  // Coordinates where adding or taking 1 rounds to nothing, so that the
  // limit is met exactly.
  const double x1 = 210, y1 = 130, x2 = 220, y2 = 140;
  struct Case {
    PlaneBox q;
    bool passes;
  } cases[] = {
      {{0, 135, (x1 + 0.005) - m, 135}, true},   {{0, 135, x1 - m, 135}, false},
      {{(x2 - 0.005) + m, 135, 300, 135}, true}, {{x2 + m, 135, 300, 135}, false},
      {{215, 0, 215, (y1 + 0.005) - m}, true},   {{215, 0, 215, y1 - m}, false},
      {{215, (y2 - 0.005) + m, 215, 300}, true}, {{215, y2 + m, 215, 300}, false},
      {{std::nan(""), 135, 215, 135}, false},    {{215, 135, 215, std::nan("")}, false},
  };
  const machining::ContourStepRecord step{0, float(x1), float(y1), float(x2), float(y2), 1, 20};
  for (const auto& c : cases) {
    EXPECT_EQ(machining::box_passes(x1, y1, x2, y2, c.q, m), c.passes) << c.q.min_x << " " << c.q.max_x;
    EXPECT_EQ(machining::box_passes(step, c.q, m), c.passes) << c.q.min_x << " " << c.q.max_x;
  }
  for (float machining::ContourStepRecord::*bound : {&machining::ContourStepRecord::x1, &machining::ContourStepRecord::y1,
                                                     &machining::ContourStepRecord::x2, &machining::ContourStepRecord::y2}) {
    machining::ContourStepRecord odd = step;
    odd.*bound = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(machining::box_passes(odd, {215, 135, 215, 135}, m));
  }
  EXPECT_TRUE(machining::box_passes(step, {215, 135, 215, 135}, m));
  // The same limit through the grid: 46 steps of ten units along X.
  write_segments(20 * 46);
  rt::Bytes block;
  for (int k = 1; k <= 46; ++k)
    block += machining::contour_step_layout.encode({0, 10.0f * (k - 1), 0, 10.0f * k, 1, 20 * k - 19, 20 * k});
  patch("c:\\K_T_R\\temp\\curv1.trm", 0, block);
  machining::state().segment_count = 46;
  machining::cuadricula();
  auto lasts = [&](double qx) {
    std::vector<int> out;
    for (const auto& s : machining::steps_near(qx, 0.5, qx, 0.5, m)) out.push_back(s.last / 20);
    return out;
  };
  // Step 22 starts at 210, step 21 ends there.
  EXPECT_EQ(lasts((210 + 0.005) - m), (std::vector<int>{21, 22}));
  EXPECT_EQ(lasts(210 - m), (std::vector<int>{21}));
  EXPECT_EQ(drive.boxes().count(), 0u);
}

// A segment passed over by its box is one the distance measure would not
// have lowered and that does not cross the move, near the origin and ten
// kilometres from it, with moves of every length; and the boxes alone do
// pass over most of the far segments.
TEST_F(ContourSegments, SegmentsPassedOverByTheirBoxesLowerNoDistance) {
  using machining::PlanePoint;
  std::mt19937_64 g(11);
  for (const double origin : {0.0, 1e7}) {
    int passed = 0, lowered = 0;
    for (int n = 0; n < 200000; ++n) {
      auto u = [&](double span) { return (double(g() % 1000001) / 1e6 - 0.5) * span; };
      const double span = n % 3 == 0 ? 0.01 : n % 3 == 1 ? 1 : 100;
      const PlanePoint p1{origin + u(40), origin + u(40)}, p2{p1.x + u(span), p1.y + u(span)};
      const PlanePoint a{origin + u(40), origin + u(40)}, b{a.x + u(span), a.y + u(span)};
      const double reach = 0.001 + double(g() % 1000) / 100;
      if (!machining::boxes_farther_than(machining::PlaneBox::of_move(p1, p2), a, b, reach)) continue;
      ++passed;
      double d = reach;
      machining::lower_move_distance(p1, p2, a, b, 0.001, d);
      if (d != reach || machining::crosses(p1, p2, a, b, machining::CrossingRule::kStrict)) ++lowered;
    }
    EXPECT_EQ(lowered, 0) << origin;
    EXPECT_GT(passed, 50000) << origin;
  }
  // Touching and crossing segments are never passed over.
  const machining::PlaneBox move = machining::PlaneBox::of_move({0, 0}, {10, 0});
  EXPECT_FALSE(machining::boxes_farther_than(move, {5, -1}, {5, 1}, 0));
  EXPECT_FALSE(machining::boxes_farther_than(move, {10, 0}, {12, 3}, 0));
  EXPECT_TRUE(machining::boxes_farther_than(move, {5, 6}, {9, 8}, 5));
  EXPECT_FALSE(machining::boxes_farther_than(move, {5, 6}, {9, 8}, 6));
}

// The length test without the length decides as the length does: lengths
// from 1e-17 to 1e-3 of the bound either side of it, in every direction, at
// the bounds the pass placement uses and far from them; zero, no number,
// infinite and huge vectors.
TEST(PlaneLength, LongerThanDecidesAsTheLengthDoes) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  std::mt19937_64 g(17);
  auto u = [&] { return double(g() % 1000001) / 1e6; };
  int differ = 0, longer = 0, shorter = 0;
  for (const double bound : {1e-4, 1e-3, 0.01, 1.0, 12345.678, 1e150}) {
    for (int n = 0; n < 40000; ++n) {
      const double off = (u() < 0.5 ? -1 : 1) * std::pow(10, -17 + 14 * u());
      const double a = 2 * M_PI * u(), l = bound * (1 + off);
      const double dx = l * std::cos(a), dy = n % 7 == 0 ? 0 : l * std::sin(a);
      const bool want = std::hypot(dx, dy) > bound;
      if (machining::longer_than(dx, dy, bound) != want) ++differ;
      (want ? longer : shorter)++;
    }
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(longer, 90000);
  EXPECT_GT(shorter, 90000);
  const struct {
    double dx, dy, bound;
  } edges[] = {{0, 0, 1e-4},   {-0.0, 0, 1e-4},  {nan, 0, 1},      {0, nan, 1},     {nan, inf, 1},  {inf, 0, 1},
               {-inf, nan, 1}, {1e200, 0, 1e-3}, {1e200, 1e200, 1}, {1e-200, 0, 1e-4}, {3e-5, 4e-5, 5e-5}};
  for (const auto& e : edges)
    EXPECT_EQ(machining::longer_than(e.dx, e.dy, e.bound), std::hypot(e.dx, e.dy) > e.bound)
        << e.dx << " " << e.dy << " " << e.bound;
}

// Each run of segments shares one extent that bounds every member end that
// is a number: an end with no number neither widens it nor spoils it, and a
// run without numbers reaches nothing.
TEST_F(ContourSegments, GroupExtentsBoundEveryMemberEndThatIsANumber) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::mt19937_64 g(5);
  auto u = [&] { return double(g() % 2001) / 10 - 100; };
  std::vector<machining::ContourSegmentRecord> segs(2 * machining::kExtentGroup + 3);
  for (auto& r : segs) r.start_x = u(), r.start_y = u(), r.end_x = u(), r.end_y = u();
  segs[2].start_x = nan;                      // one end without a number
  segs[11].start_y = segs[11].end_y = nan;    // neither end in y
  for (size_t k = 2 * machining::kExtentGroup; k < segs.size(); ++k)
    segs[k].start_x = segs[k].end_x = nan;    // the short last run: no x at all
  machining::ContourIndex index;
  index.assign(segs, {}, {}, {});
  const auto& groups = index.group_extents();
  ASSERT_EQ(groups.size(), 3u);
  for (size_t k = 0; k < segs.size(); ++k) {
    const auto& x = index.extents()[k];
    const auto& grp = groups[k / machining::kExtentGroup];
    for (const auto& [lo, glo, hi, ghi] : {std::array{x.lo_x, grp.lo_x, x.hi_x, grp.hi_x},
                                           std::array{x.lo_y, grp.lo_y, x.hi_y, grp.hi_y}}) {
      if (!std::isnan(lo)) {
        EXPECT_GE(lo, glo) << k;
      }
      if (!std::isnan(hi)) {
        EXPECT_LE(hi, ghi) << k;
      }
    }
  }
  for (const auto& grp : groups)
    for (double v : {grp.lo_x, grp.hi_x, grp.lo_y, grp.hi_y}) EXPECT_FALSE(std::isnan(v));
  EXPECT_GT(groups[2].lo_x, groups[2].hi_x);  // empty along x: no move is near it
}

// The grid walk visits the steps whose step, level-1 and level-2 boxes all
// pass, in file order, whatever runs of boxes it passes over at once: over
// random grids with boxes of every size, level-2 ranges of uneven lengths,
// and boxes with no numbers, against every box tested in turn.
TEST_F(ContourSegments, GridWalkVisitsWhatTestingEveryBoxVisits) {
  using machining::PathSampleRecord;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::mt19937_64 g(17);
  auto u = [&](double span) { return float((double(g() % 1000001) / 1e6 - 0.5) * span); };
  int visited = 0;
  for (int grid = 0; grid < 40; ++grid) {
    std::vector<machining::ContourStepRecord> steps(200 + g() % 100);
    // Along a random walk, so that neighbouring boxes lie near each other.
    float x = 0, y = 0;
    for (size_t k = 0; k < steps.size(); ++k) {
      x = std::clamp(x + u(60), -250.0f, 250.0f), y = std::clamp(y + u(60), -250.0f, 250.0f);
      const float w = u(20) + 10, h = u(20) + 10;
      steps[k] = {1, x, y, x + w, y + h, int(k) + 1, int(k) + 1};
    }
    std::vector<PathSampleRecord> level1, level2;
    for (size_t k = 0; k < steps.size(); k += 3) {
      PathSampleRecord b{1e30f, 1e30f, -1e30f, -1e30f, int(k) + 1, int(std::min(k + 3, steps.size()))};
      for (size_t j = k; j < std::min(k + 3, steps.size()); ++j)
        b.min_x = std::min(b.min_x, steps[j].x1), b.min_y = std::min(b.min_y, steps[j].y1),
        b.max_x = std::max(b.max_x, steps[j].x2), b.max_y = std::max(b.max_y, steps[j].y2);
      if (g() % 25 == 0) b.min_x = nan;  // a box with no number passes nothing
      level1.push_back(b);
    }
    for (int first = 1; first <= int(level1.size());) {
      const int last = std::min(first + int(g() % 15), int(level1.size()));  // 1 to 15 boxes
      PathSampleRecord top{-1e30f, -1e30f, 1e30f, 1e30f, first, last};
      if (g() % 4 == 0) top = {u(400), u(400), 0, 0, first, last}, top.max_x = top.min_x + 200, top.max_y = top.min_y + 200;
      level2.push_back(top);
      first = last + 1;
    }
    machining::ContourIndex index;
    index.assign({}, steps, level1, level2);
    for (int n = 0; n < 50; ++n) {
      const double x = u(500), y = u(500);
      const machining::PlaneBox q{x, y, x + u(20) + 10, y + u(20) + 10};
      const double margin = u(20) + 10;
      std::vector<int> walked, expected;
      index.walk_grid(q, margin, [&](const machining::ContourStepRecord& s) {
        walked.push_back(s.first);
        return true;
      });
      for (const PathSampleRecord& top : level2) {
        if (!machining::box_passes(top, q, margin)) continue;
        for (int b = top.first_record; b <= top.last_record; ++b) {
          if (!machining::box_passes(level1[size_t(b - 1)], q, margin)) continue;
          for (int k = level1[size_t(b - 1)].first_record; k <= level1[size_t(b - 1)].last_record; ++k)
            if (machining::box_passes(steps[size_t(k - 1)], q, margin)) expected.push_back(k);
        }
      }
      ASSERT_EQ(walked, expected) << grid << " " << n;
      visited += int(walked.size());
    }
  }
  EXPECT_GT(visited, 1000);
}

// With nothing listed or drawn the new-segment check meets only segments
// near the move: found through the nested groups they must be the very
// visits the grid walk makes of them, repeats and order included. Random
// contours of short and long segments (some without numbers) whose steps
// share their end segment, step and grid boxes that hold their segments,
// fall short of them (their visits then hang on the box tests) or have no
// number, against the walk over random queries and reaches; a grid whose
// walk does not go through the segments in order is not searched so.
TEST_F(ContourSegments, NearSegmentsAreFoundAsTheGridWalkVisitsThem) {
  using machining::PathSampleRecord;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::mt19937_64 g(23);
  auto u = [&](double span) { return (double(g() % 1000001) / 1e6 - 0.5) * span; };
  int met = 0, repeated = 0;
  for (int grid = 0; grid < 30; ++grid) {
    // A random walk of segments, every few a long one.
    std::vector<machining::ContourSegmentRecord> segs(300 + g() % 400);
    double x = 0, y = 0;
    for (auto& r : segs) {
      const double step = g() % 10 == 0 ? 12 : 1.5;
      r.start_x = x, r.start_y = y;
      x = std::clamp(x + u(step), -80.0, 80.0), y = std::clamp(y + u(step), -80.0, 80.0);
      r.end_x = x, r.end_y = y;
      if (g() % 60 == 0) r.start_x = r.end_x = nan;
    }
    // Steps of 1 to 20 segments, each starting on the last one's end segment.
    std::vector<machining::ContourStepRecord> steps;
    for (int first = 1; first <= int(segs.size());) {
      const int last = std::min(first + int(g() % 20), int(segs.size()));
      float x1 = 1e30f, y1 = 1e30f, x2 = -1e30f, y2 = -1e30f;
      for (int k = first; k <= last; ++k)
        for (const auto& [px, py] : {std::pair{segs[size_t(k - 1)].start_x, segs[size_t(k - 1)].start_y},
                                     std::pair{segs[size_t(k - 1)].end_x, segs[size_t(k - 1)].end_y}})
          if (!std::isnan(px)) x1 = std::min(x1, float(px)), y1 = std::min(y1, float(py)),
                               x2 = std::max(x2, float(px)), y2 = std::max(y2, float(py));
      // Now and then a box that leaves out part of its segments or has no number.
      if (g() % 5 == 0) x1 += 3, y2 -= 2;
      if (g() % 40 == 0) y1 = float(nan);
      steps.push_back({1, x1, y1, x2, y2, first, last});
      first = last == first || g() % 3 == 0 ? last + 1 : last;
      if (last == int(segs.size())) break;
    }
    std::vector<PathSampleRecord> level1, level2;
    for (size_t k = 0; k < steps.size(); k += 3) {
      PathSampleRecord b{1e30f, 1e30f, -1e30f, -1e30f, int(k) + 1, int(std::min(k + 3, steps.size()))};
      for (size_t j = k; j < std::min(k + 3, steps.size()); ++j)
        if (!std::isnan(steps[j].y1))
          b.min_x = std::min(b.min_x, steps[j].x1), b.min_y = std::min(b.min_y, steps[j].y1),
          b.max_x = std::max(b.max_x, steps[j].x2), b.max_y = std::max(b.max_y, steps[j].y2);
      if (g() % 8 == 0) b.max_x -= 4;
      level1.push_back(b);
    }
    for (int first = 1; first <= int(level1.size());) {
      const int last = std::min(first + int(g() % 6), int(level1.size()));
      level2.push_back({-100, -100, 100, 100, first, last});
      first = last + 1;
    }
    if (g() % 3 == 0) level2.back().min_x = 50;  // a top box short of its segments
    machining::ContourIndex index;
    index.assign(segs, steps, level1, level2);
    ASSERT_TRUE(index.ordered_walk()) << grid;
    for (int n = 0; n < 200; ++n) {
      const double qx = u(180), qy = u(180);
      const machining::PlaneBox q{qx, qy, qx + std::fabs(u(6)), qy + std::fabs(u(6))};
      const double reach = std::fabs(u(16));
      const double margin = reach + 1;
      auto near = [&](const machining::SegmentExtent& e) {
        return (e.hi_x >= q.min_x - reach) & (e.lo_x <= q.max_x + reach) & (e.hi_y >= q.min_y - reach) &
               (e.lo_y <= q.max_y + reach);
      };
      std::vector<int> walked, found;
      index.walk_grid(q, margin, [&](const machining::ContourStepRecord& s) {
        const auto [first, last] = index.segment_range(s);
        for (int k = first; k <= last; ++k)
          if (near(index.extents()[size_t(k - 1)])) walked.push_back(k);
        return true;
      });
      index.visit_near({q.min_x - reach, q.min_y - reach, q.max_x + reach, q.max_y + reach}, [&](int k) {
        for (int v = 0; v < index.visits(k); ++v)
          if (index.visited(k, v, q, margin)) found.push_back(k);
        return true;
      });
      ASSERT_EQ(found, walked) << grid << " " << n;
      met += int(walked.size());
      for (size_t k = 1; k < walked.size(); ++k) repeated += walked[k] == walked[k - 1] ? 1 : 0;
    }
  }
  EXPECT_GT(met, 10000);
  EXPECT_GT(repeated, 500);

  // Walks that go back, skip a segment or take one three times.
  std::vector<machining::ContourSegmentRecord> segs(6);
  for (size_t k = 0; k < segs.size(); ++k) segs[k].start_x = double(k), segs[k].end_x = double(k + 1);
  const std::vector<PathSampleRecord> level1{{-1, -1, 8, 8, 1, 3}}, level2{{-1, -1, 8, 8, 1, 1}};
  using Ranges = std::array<std::pair<int, int>, 3>;
  for (const Ranges& ranges : {Ranges{{{1, 3}, {2, 4}, {5, 6}}}, Ranges{{{1, 2}, {4, 6}, {6, 6}}},
                               Ranges{{{1, 3}, {3, 3}, {3, 6}}}, Ranges{{{1, 2}, {3, 4}, {5, 5}}}}) {
    std::vector<machining::ContourStepRecord> steps;
    for (const auto& [first, last] : ranges) steps.push_back({1, -1, -1, 8, 8, first, last});
    machining::ContourIndex index;
    index.assign(segs, steps, level1, level2);
    EXPECT_FALSE(index.ordered_walk()) << ranges[0].second << " " << ranges[1].first;
  }
}

// The search through the groups remembered from an earlier query visits
// what the search from the top visits, in the same order, stopping where it
// stops: queries that march along the contour a little at a time (mostly
// inside the remembered box), that jump or shrink and grow, on contours of
// one to five levels of groups with ends that are no numbers; the index
// loaded again forgets what it remembered.
TEST(ContourIndexSearch, RememberedGroupsVisitWhatTheSearchFromTheTopVisits) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::mt19937_64 g(29);
  auto u = [&](double span) { return (double(g() % 1000001) / 1e6 - 0.5) * span; };
  int visited = 0, stopped = 0;
  auto contour = [&](size_t count) {
    std::vector<machining::ContourSegmentRecord> segs(count);
    double x = 0, y = 0;
    for (auto& r : segs) {
      r.start_x = x, r.start_y = y;
      x = std::clamp(x + u(3), -60.0, 60.0), y = std::clamp(y + u(3), -60.0, 60.0);
      r.end_x = x, r.end_y = y;
      if (g() % 50 == 0) (g() % 2 ? r.start_y : r.end_x) = nan;
    }
    return segs;
  };
  for (const size_t count : {1, 5, 8, 9, 64, 65, 700, 5000}) {
    machining::ContourIndex index;
    const std::vector<machining::ContourSegmentRecord> segs = contour(count);
    index.assign(segs, {}, {}, {});
    double x = segs[0].end_x, y = segs[0].end_y;
    for (int n = 0; n < 3000; ++n) {
      const size_t along = std::min(size_t(n) * count / 3000, count - 1);
      if (n % 97 == 0) {
        x = u(140), y = u(140);  // a jump
      } else if (!std::isnan(segs[along].end_x) && !std::isnan(segs[along].end_y)) {
        x = segs[along].end_x + u(0.2), y = segs[along].end_y + u(0.2);
      }
      const double reach = n % 50 == 0 ? std::fabs(u(30)) : 5 + u(0.01);
      const double w = n % 13 == 0 ? 0 : std::fabs(u(2));
      const machining::PlaneBox q{x - reach, y - reach, x + w + reach, y + w + reach};
      // Now and then the visit ends the search after a few segments.
      const int stop_after = n % 7 == 0 ? int(g() % 4) : 1 << 30;
      std::vector<int> top, nearby;
      auto collect = [&](std::vector<int>& into) {
        return [&into, stop_after](int k) {
          into.push_back(k);
          return int(into.size()) < stop_after;
        };
      };
      const bool top_done = index.visit_near(q, collect(top));
      const bool nearby_done = index.visit_near_nearby(q, collect(nearby));
      ASSERT_EQ(nearby, top) << count << " " << n;
      ASSERT_EQ(nearby_done, top_done) << count << " " << n;
      visited += int(top.size());
      stopped += top_done ? 0 : 1;
    }
    // Loaded again with other segments after a query about their middle:
    // that query's groups are forgotten.
    std::vector<machining::ContourSegmentRecord> other = contour(count);
    for (auto& r : other) r.start_x += 200, r.end_x += 200;
    const machining::ContourSegmentRecord& mid = other[count / 2];
    const double cx = std::isnan(mid.start_x) ? 200 : mid.start_x, cy = std::isnan(mid.start_y) ? 0 : mid.start_y;
    const machining::PlaneBox q{cx - 5, cy - 5, cx + 5, cy + 5};
    index.visit_near_nearby(q, [](int) { return true; });
    index.assign(other, {}, {}, {});
    std::vector<int> top, nearby;
    index.visit_near(q, [&](int k) { return top.push_back(k), true; });
    index.visit_near_nearby(q, [&](int k) { return nearby.push_back(k), true; });
    EXPECT_FALSE(top.empty()) << count;
    EXPECT_EQ(nearby, top) << count;
  }
  EXPECT_GT(visited, 50000);
  EXPECT_GT(stopped, 1000);
}

// Malformed contour files are refused once, naming the file and the record;
// the checks then find no contour.
TEST_F(ContourSegments, MalformedFilesAreRefusedOnceNamingFileAndRecord) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    std::function<void()> spoil;
    const char* file;
    int record;
  } cases[] = {
      {"count beyond curv1.trm", [] { machining::state().segment_count = 4; }, "curv1.trm", 4},
      {"gap between steps", [&] { patch("c:\\K_T_R\\temp\\curv1.trm", 26 + 18, rt::pack(int32_t(25))); }, "curv1.trm", 2},
      {"range out of order", [&] { patch("c:\\K_T_R\\temp\\curv1.trm", 26 + 22, rt::pack(int32_t(10))); }, "curv1.trm", 2},
      {"range beyond trms1.dat", [&] { patch("c:\\K_T_R\\temp\\curv1.trm", 52 + 22, rt::pack(int32_t(60))); }, "curv1.trm", 3},
      {"step box not a number", [&] { patch("c:\\K_T_R\\temp\\curv1.trm", 2, testing_support::raw_bytes(float(nan))); }, "curv1.trm", 1},
      {"segment not a number", [&] { patch("c:\\K_T_R\\temp\\trms1.dat", 6 * 104, testing_support::raw_bytes(nan)); }, "trms1.dat", 7},
      {"infinite level-1 box", [&] { patch("c:\\K_T_R\\temp\\regs44prev.rrr", 8, testing_support::raw_bytes(inf)); }, "regs44prev.rrr", 1},
      {"level-1 count beyond its file", [] { view::state().grid_rrr_count = 2; }, "regs44prev.rrr", 2},
      {"level-2 range beyond level 1", [&] { patch("c:\\K_T_R\\temp\\regs44prev.sss", 20, rt::pack(int32_t(2))); }, "regs44prev.sss", 1},
  };
  for (const auto& c : cases) {
    machining::split_contour(along_x(45));  // steps 1-19, 19-39, 39-44
    machining::cuadricula();
    ASSERT_EQ(machining::contour_index().steps().size(), 3u) << c.what;
    const size_t before = drive.boxes().count();
    c.spoil();
    machining::contour_files_changed();
    EXPECT_TRUE(machining::contour_index().steps().empty()) << c.what;
    EXPECT_TRUE(machining::contour_index().segments().empty()) << c.what;
    EXPECT_TRUE(machining::steps_near(0, 0, 50, 0, 1).empty()) << c.what;
    ASSERT_EQ(drive.boxes().count(), before + 1) << c.what;
    EXPECT_EQ(drive.boxes().records().back().text(), frame::text(6909) + "c:\\K_T_R\\temp\\" + c.file +
                                                         frame::text(6911) + std::to_string(c.record))
        << c.what;
    machining::state() = {};
    view::state().grid_rrr_count = frame::state().grid_sss_count = 0;
  }
  // The grid build refuses a step file shorter than its count: no grid.
  machining::split_contour(along_x(45));
  machining::state().segment_count = 5;
  const size_t before = drive.boxes().count();
  machining::cuadricula();
  EXPECT_EQ(drive.boxes().count(), before + 1);
  EXPECT_EQ(drive.boxes().records().back().text(),
            frame::text(6909) + "c:\\K_T_R\\temp\\curv1.trm" + frame::text(6911) + "4");
  EXPECT_EQ(view::state().grid_rrr_count, 0);
  EXPECT_EQ(frame::state().grid_sss_count, 0);
  EXPECT_TRUE(error_reports().empty());
}

}  // namespace
