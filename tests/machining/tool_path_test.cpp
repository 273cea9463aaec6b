// The tool path of one operation: the pass placement along point lines, the
// zone test of the new-segment check, the look-back along the path, the
// decoded kinds and box groups, and whole operations on small contours
// (their path checked against the contour by distance).

#include <QFontMetrics>
#include <QLineEdit>
#include <QProgressBar>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "commands/state.h"
#include "forms/afectados.h"
#include "forms/forms.h"
#include "frame/texts.h"
#include "geometry/contour_points.h"
#include "geometry/fitting.h"
#include "geometry/numerics.h"
#include "machining/jobs.h"
#include "machining/path_assembly.h"
#include "machining/path_writers.h"
#include "machining/tool_path.h"
#include "path_assembly_fixture.h"
#include "support/error_of.h"

namespace {

using machining::OperationOutcome;
using machining::SegmentRecord;

// A point of a test contour: position, element, normal towards the tool, U.
struct Pt {
  double x, y;
  int c;
  double i, j;
  double u = 1, r = 0;
};

class ToolPathTest : public PathAssemblyTest {
 protected:
  ToolPathTest() {
    auto& f = frame::state();
    f.real_settings[frame::kCornerJoinTolerance] = 0.5;
    f.real_settings[frame::kWorkingBoxCell] = 1;
    f.real_settings[frame::kCurveBoxMargin] = 5;
    f.active_param_9 = 2;
    f.active_param_10 = 5;
    f.active_param_14 = 0;
    machining::state().tool_side = 1;
    geometry::numerics().tool_side_sign = 1;
    machining::operation_path().clear();
  }

  static geometry::ContourPoint point(const Pt& p, int w) {
    geometry::ContourPoint q;
    q.x = p.x, q.y = p.y, q.c = p.c, q.i = p.i, q.j = p.j, q.u = p.u, q.r = p.r, q.w = w, q.s = p.c;
    return q;
  }
  // The contour split and gridded, and its point lines in paradib.num.
  static void prepare(const std::vector<Pt>& pts) {
    std::vector<machining::ListPoint> list;
    std::vector<geometry::ContourPoint> lines;
    int w = 0;
    for (const Pt& p : pts) {
      list.push_back({p.x, p.y, 0, p.c, p.i, p.j, 0, p.r, p.u});
      lines.push_back(point(p, ++w));
    }
    machining::split_contour(list);
    machining::cuadricula();
    geometry::write_contour_points(lines);
  }
  static std::vector<rt::Bytes> point_lines(const std::vector<Pt>& pts) {
    std::vector<rt::Bytes> out;
    int w = 0;
    for (const Pt& p : pts) out.push_back(*geometry::contour_point_line(point(p, ++w)));
    return out;
  }
  // A pass placement from the first point, after one record ending at the
  // tool position there.
  static machining::PassPlacement start_at(const Pt& p, double gap = 0) {
    SegmentRecord lead;
    lead.end = {p.x + radius() * p.i, p.y + radius() * p.j + gap, 0};
    machining::operation_path().put_segment(1, lead);
    machining::PassPlacement a;
    a.record_count = 1;
    a.prev_x = p.x, a.prev_y = p.y;
    a.element_c = a.prev_element_c = p.c;
    a.prev_normal_i = p.i, a.prev_normal_j = p.j;
    geometry::numerics().previous_point_u_signed = p.u;
    return a;
  }
  static SegmentRecord seg(int n) { return machining::operation_path().segment(n); }

  // The least plane distance from (x, y) to the contour's segments.
  static double distance_to_contour(double x, double y) {
    const machining::ContourIndex& c = machining::contour_index();
    double d = 1e300;
    for (int k = 1; k <= c.segment_records(); ++k) {
      const auto& s = c.segment(k);
      const double ax = s.start_x, ay = s.start_y, bx = s.end_x, by = s.end_y;
      const double l2 = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
      double t = l2 > 0 ? ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / l2 : 0;
      t = std::clamp(t, 0.0, 1.0);
      d = std::min(d, std::hypot(x - ax - t * (bx - ax), y - ay - t * (by - ay)));
    }
    return d;
  }
  // The least distance of the steps between consecutive valid records of
  // reg44.dat (sampled every 0.01).
  double least_path_distance() const {
    const auto recs = output();
    double d = 1e300;
    bool have = false;
    std::array<double, 3> prev{};
    for (const auto& r : recs) {
      if (machining::removed_point(r) || r.code != 29) continue;
      const auto c = centre(r);
      if (have) {
        const double l = std::hypot(c[0] - prev[0], c[1] - prev[1]);
        const int n = std::max(1, int(l / 0.01));
        for (int k = 0; k <= n; ++k)
          d = std::min(d, distance_to_contour(prev[0] + (c[0] - prev[0]) * k / n, prev[1] + (c[1] - prev[1]) * k / n));
      }
      prev = c;
      have = true;
    }
    return d;
  }
  OperationOutcome run(double lead = 2) {
    double in = lead, out = lead;
    int zones = machining::state().repass_count;
    const OperationOutcome o = machining::mecaniza(in, out, 0, 1, zones, 0);
    machining::state().repass_count = zones;
    return o;
  }
};

// ---------------------------------------------------------------- pass placement

TEST_F(ToolPathTest, PassPlacementOfStraightLines) {
  geometry::model().current_radius = 2;
  struct Case {
    const char* name;
    std::vector<Pt> pts;
    double gap;           // of the record before the pass from the first tool position
    int records;          // written after the first record
    double second_start;  // Y where record 2 starts
    int second_point;     // its point_number
  };
  const std::vector<Case> cases = {
      {"parallel normals: one record, no arc, no join", {{0, 0, 1, 0, 1}, {10, 0, 1, 0, 1}}, 0, 1, 2, 2},
      {"a repeated point is dropped", {{0, 0, 1, 0, 1}, {10, 0, 1, 0, 1}, {10, 0, 1, 0, 1}}, 0, 1, 2, 2},
      // The first line's record runs from the moved start to its own place.
      {"a gap below 0.001 moves the start", {{0, 0, 1, 0, 1}, {10, 0, 1, 0, 1}}, 0.0005, 2, 2.0005, 1},
      {"a gap of 0.001 or more is joined", {{0, 0, 1, 0, 1}, {10, 0, 1, 0, 1}}, 0.01, 2, 2.01, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machining::operation_path().clear();
    machining::PassPlacement a = start_at(c.pts[0], c.gap);
    ASSERT_TRUE(machining::mecaniza_1(a, point_lines(c.pts)));
    EXPECT_EQ(a.record_count, 1 + c.records);
    EXPECT_NEAR(seg(2).start[1], c.second_start, 1e-12);
    EXPECT_EQ(seg(2).point_number, c.second_point);
    const SegmentRecord last = seg(a.record_count);
    EXPECT_NEAR(last.start[1], 2, 1e-12);
    EXPECT_DOUBLE_EQ(last.end[0], 10);
    EXPECT_DOUBLE_EQ(last.end[1], 2);
    EXPECT_EQ(last.kind, 1);
    EXPECT_EQ(last.element, 1);
    EXPECT_EQ(last.point_number, 2);
    EXPECT_FLOAT_EQ(last.end_u, 1.0f);
  }
}

TEST_F(ToolPathTest, LineWithoutUReadsOne) {
  const geometry::ContourPoint p = geometry::parse_contour_line("G01 X 1 Y 2 Z 0 C 3 I 0 J 1 K 0 S 3 R 0 W 4");
  EXPECT_DOUBLE_EQ(p.u, 1.0);
  EXPECT_DOUBLE_EQ(geometry::parse_contour_line("G01 X 1 U -0.5").u, -0.5);
}

TEST_F(ToolPathTest, G07StretchLeavesAndReentersWithArcs) {
  // The mark anywhere in the line: at its end, or after blanks and followed
  // by more (the G at a place modulo 16, then blanks to a length); texts
  // near it are no mark.
  struct Case {
    const char* what;
    int g_at;       // -1: " G07" appended as it stands
    size_t length;  // the marked line padded with blanks to this length
    const char* decoy;
  };
  const Case cases[] = {
      {"appended", -1, 0, " G7"},
      {"after blanks", 15, 0, " G0"},
      {"among blanks", 3, 80, " G70 G 07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    machining::operation_path().clear();
    geometry::model().current_radius = 1;
    std::vector<rt::Bytes> lines = point_lines({{0, 0, 1, 0, 1}, {10, 0, 1, 0, 1}, {20, 0, 1, 0, 1}, {30, 0, 1, 0, 1}});
    for (const int k : {1, 2}) {
      if (c.g_at >= 0)
        while (int(lines[size_t(k)].size() % 16) != (c.g_at + 15) % 16) lines[size_t(k)] += ' ';
      lines[size_t(k)] += " G07";
      if (lines[size_t(k)].size() < c.length) lines[size_t(k)].resize(c.length, ' ');
    }
    lines[0] += c.decoy;
    lines[3] += c.decoy;
    machining::PassPlacement a = start_at({0, 0, 1, 0, 1});
    a.lead_out_distance = 2;
    ASSERT_TRUE(machining::mecaniza_1(a, lines));
    // In record order: the lead-out arc at the first point, the two segments
    // ending at the G07 points (negative, with the join back from the arc),
    // the lead-in arc at the last G07 point, the segment beyond it (positive).
    std::vector<int> kinds;
    for (int k = 2; k <= a.record_count; ++k) {
      const int kind = seg(k).kind;
      if (kinds.empty() || kinds.back() != kind) kinds.push_back(kind);
    }
    ASSERT_EQ(kinds.size(), 4u);
    EXPECT_EQ(kinds[0], -80001);
    EXPECT_EQ(kinds[1], -1);
    EXPECT_EQ(kinds[2], -80002);
    EXPECT_EQ(kinds[3], 1);
    EXPECT_EQ(seg(a.record_count).point_number, 4);
    // The same lines handed over as an earlier reader read them place the
    // same segments.
    std::vector<SegmentRecord> read_here;
    for (int k = 1; k <= a.record_count; ++k) read_here.push_back(seg(k));
    std::vector<geometry::ReadPointLine> read;
    for (const rt::Bytes& line : lines) {
      uint32_t letters = 0;
      bool g07 = false;
      const geometry::ContourPoint p = geometry::parse_contour_line(line, &letters, &g07);
      read.push_back({0, line.size(), p, letters, g07});
    }
    std::vector<const geometry::ReadPointLine*> handed;
    for (const geometry::ReadPointLine& r : read) handed.push_back(&r);
    machining::operation_path().clear();
    machining::PassPlacement b = start_at({0, 0, 1, 0, 1});
    b.lead_out_distance = 2;
    b.read_lines = &handed;
    ASSERT_TRUE(machining::mecaniza_1(b, lines));
    ASSERT_EQ(b.record_count, a.record_count);
    for (int k = 1; k <= b.record_count; ++k) {
      EXPECT_EQ(seg(k).kind, read_here[size_t(k - 1)].kind) << k;
      EXPECT_EQ(seg(k).start, read_here[size_t(k - 1)].start) << k;
      EXPECT_EQ(seg(k).end, read_here[size_t(k - 1)].end) << k;
    }
  }
}

TEST_F(ToolPathTest, FailedLeadOutBeforeG07IsReported) {
  // A wall across the lead-out arc that leaves the contour before the G07 line.
  prepare({{0, 0, 1, 0, 1}, {10, 0, 1, 0, 1}, {1, 0.5, 2, 1, 0}, {1, 10, 2, 1, 0}});
  geometry::model().current_radius = 1;
  std::vector<rt::Bytes> lines = point_lines({{0, 0, 1, 0, 1}, {10, 0, 1, 0, 1}});
  lines[1] += " G07";
  machining::PassPlacement a = start_at({0, 0, 1, 0, 1});
  a.lead_out_distance = 2;
  frame::state().int_settings[frame::kMachiningFailed] = 0;
  if (!rt::files().is_open(frame::kMessageLog.channel))
    rt::files().open_output(frame::kMessageLog.channel, frame::kMessageLog);
  EXPECT_FALSE(machining::mecaniza_1(a, lines));
  rt::files().flush(frame::kMessageLog.channel);
  EXPECT_EQ(frame::state().int_settings[frame::kMachiningFailed], 1);
  ASSERT_GE(drive.boxes().count(), 1u);
  EXPECT_EQ(drive.boxes().asked(drive.boxes().count() - 1).text(), frame::text(891));
  EXPECT_NE(drive.read(frame::kMessageLog.path()).find(frame::text(892)), std::string::npos);
}

TEST_F(ToolPathTest, FirstLineLinksNothingAndLinksOverlap) {
  geometry::model().current_radius = 1;
  machining::PassPlacement a = start_at({0, 0, 7, 0, 1});
  machining::state().current_element_w = 0;
  ASSERT_TRUE(machining::mecaniza_1(a, point_lines({{0, 0, 7, 0, 1}, {5, 0, 7, 0, 1}, {9, 0, 7, 0, 1}})));
  const auto& p = machining::operation_path();
  // Line 1 is linked when line 2 is read (it wrote nothing), line 2 when
  // line 3 is, line 3 at the end; each earlier link ends where the next does.
  ASSERT_EQ(p.links.size(), 3u);
  EXPECT_EQ(p.link(1).first_record, 2);
  EXPECT_EQ(p.link(2).first_record, 2);
  EXPECT_EQ(p.link(3).first_record, 3);
  EXPECT_EQ(p.link(1).last_record, 2);
  EXPECT_EQ(p.link(2).last_record, 3);
  EXPECT_EQ(p.link(3).last_record, 3);
  EXPECT_EQ(p.link(3).element, 7);
}

// ---------------------------------------------------------------- zone test

TEST_F(ToolPathTest, ZoneEntriesOfOneContourSegment) {
  // Contour segment (0,0)-(10,0), tool side +y, radius 1, tolerance 0.01.
  struct Case {
    const char* name;
    double sx, sy, ex, ey;
    double t;  // expected entry (1.1 none, -1 a start it never leaves)
    int entry;
    bool moved, swapped;
  };
  const std::vector<Case> cases = {
      {"entry through the band line", 2, 3, 8, 0.5, (0.9975 - 3) / (0.5 - 3), 2, false, false},
      {"an end on the band (within rounding): no entry", 2, 3, 8, 0.9975 + 1e-12, 1.1, 0, false, false},
      {"a start in the band leaving through the far line is moved, not hit", 2, 0.9, 8, -2,
       (-0.9975 - 0.9) / (-2 - 0.9), 3, true, false},
      {"parallel beyond the tolerance: clear", 2, 1.005, 8, 1.005, 1.1, 0, false, false},
      {"parallel within it: a start in the zone it never leaves", 2, 0.5, 8, 0.5, -1, 0, false, false},
      {"against the segment: swapped, entering round its second end", 12, 0.5, 5, 0.5, 0, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machining::ZonePoint s{c.sx, c.sy, 0}, e{c.ex, c.ey, 0};
    const machining::ZoneEntry z = machining::zone_entry(s, e, 0, 0, 10, 0, 0, 1, 1, 0.01);
    if (c.entry == 1) {
      EXPECT_GT(z.t, 0);
      EXPECT_LT(z.t, 1);
      EXPECT_NEAR(std::hypot(e.x - 10, e.y), 0.9975, 1e-9);  // cut where it enters the circle round B
    } else {
      EXPECT_NEAR(z.t, c.t, 1e-9);
    }
    EXPECT_EQ(z.entry, c.entry);
    EXPECT_EQ(z.start_moved, c.moved);
    EXPECT_EQ(z.swapped, c.swapped);
  }
}

// The pass-over test as measuring all four end distances decides it.
bool measured_apart(const machining::ZonePoint& s, const machining::ZonePoint& e, double ax, double ay, double bx,
                    double by, double reach) {
  auto sq = [](double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
    const double t = std::clamp(l2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / l2 : 0, 0.0, 1.0);
    return (ax + t * dx - px) * (ax + t * dx - px) + (ay + t * dy - py) * (ay + t * dy - py);
  };
  auto cross = [](double ox, double oy, double ux, double uy, double px, double py) {
    return ux * (py - oy) - uy * (px - ox);
  };
  const double d1 = cross(ax, ay, bx - ax, by - ay, s.x, s.y), d2 = cross(ax, ay, bx - ax, by - ay, e.x, e.y);
  const double d3 = cross(s.x, s.y, e.x - s.x, e.y - s.y, ax, ay), d4 = cross(s.x, s.y, e.x - s.x, e.y - s.y, bx, by);
  if (!(d1 * d2 > 0 || d3 * d4 > 0)) return false;
  const double scale = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(e.x), std::fabs(e.y), std::fabs(ax),
                                 std::fabs(ay), std::fabs(bx), std::fabs(by)});
  const double limit = std::fabs(reach) + 1e-3 + 1e-9 * scale;
  return std::min({sq(s.x, s.y, ax, ay, bx, by), sq(e.x, e.y, ax, ay, bx, by), sq(ax, ay, s.x, s.y, e.x, e.y),
                   sq(bx, by, s.x, s.y, e.x, e.y)}) > limit * limit;
}

// Random pairs decided by the pass-over test, counted against measuring.
struct ApartTally {
  int differ = 0, apart = 0, near = 0;
  void add(const machining::ZonePoint& s, const machining::ZonePoint& e, double ax, double ay, double bx, double by,
           double reach) {
    const bool got = machining::segments_apart(s, e, ax, ay, bx, by, reach);
    if (got != measured_apart(s, e, ax, ay, bx, by, reach)) ++differ;
    (got ? apart : near)++;
  }
  // No pair decided otherwise, and more than `each` pairs apart and near.
  void expect_agreed(int each, double origin) const {
    EXPECT_EQ(differ, 0) << origin;
    EXPECT_GT(apart, each) << origin;
    EXPECT_GT(near, each) << origin;
  }
};

// The pass-over test decides exactly as measuring all four end distances
// does, also for ends within rounding of its limit and far from the origin.
TEST(SegmentsApart, DecidesAsTheFourEndDistancesDo) {
  std::mt19937_64 g(25);
  auto u = [&] { return double(g() % 1000001) / 1e6; };
  for (const double origin : {0.0, 1591.0, 1e7}) {
    ApartTally tally;
    for (int n = 0; n < 100000; ++n) {
      const double reach = 4.9975, limit = reach + 1e-3 + 1e-9 * (origin + 200);
      const double length = n % 3 == 0 ? 0.01 : n % 3 == 1 ? 1 : 100, a = 2 * M_PI * u(), b = a + (u() - 0.5) * 0.2;
      const double ax = origin + (u() - 0.5) * 40, ay = origin + (u() - 0.5) * 40;
      const double bx = ax + length * std::cos(a), by = ay + length * std::sin(a);
      // The move's start off the segment's line by the limit give or take
      // from 1e-13 to 1e-3 of it (or anywhere within 10), along it anywhere
      // from before A to beyond B.
      const double off = n % 4 == 3 ? 10 * u() : limit * (1 + (u() < 0.5 ? -1 : 1) * std::pow(10, -13 + 10 * u()));
      const double along = (u() * 1.4 - 0.2) * length;
      const machining::ZonePoint s{ax + along * std::cos(a) - off * std::sin(a),
                                   ay + along * std::sin(a) + off * std::cos(a), 0};
      const double move = n % 2 ? 1 : 0.05;
      const machining::ZonePoint e{s.x + move * std::cos(b), s.y + move * std::sin(b), 0};
      tally.add(s, e, ax, ay, bx, by, reach);
    }
    tally.expect_agreed(20000, origin);
  }
}

// A segment whose two ends lie on one side of the move's line, beyond the
// limit from it by more than the room left for rounding, is passed over
// without measuring the move's ends: pairs at the edge of that room, or
// beside the move's ends, or of no length, decide as the measured
// distances do. Offsets from the move's line are in units of the limit
// (within the room) or of the limit and the room (beyond it).
TEST(SegmentsApart, EndsBeyondTheMovesLineDecideAsMeasured) {
  struct Case {
    const char* name;
    double origin, angle, reach, move;     // the move from (origin, origin), of that length
    double a_along, a_off, b_along, b_off;  // the segment's ends along and off the move's line
    bool room;                              // offsets in units of the limit and its room
    bool apart;
  };
  constexpr double kIn = 1 - 1e-12, kOut = 1 + 1e-12;
  const std::vector<Case> cases = {
      {"parallel, just beyond the room", 0, 0.3, 4.9975, 1, 0, kOut, 1, kOut, true, true},
      {"parallel, just within the room", 0, 0.3, 4.9975, 1, 0, kIn, 1, kIn, true, true},
      {"parallel, just beyond the limit", 0, 0.3, 4.9975, 1, 0, kOut, 1, kOut, false, true},
      {"parallel, just within the limit", 0, 0.3, 4.9975, 1, 0, kIn, 1, kIn, false, false},
      {"tangent at A, the rest further off", 0, 0.3, 4.9975, 1, 0.5, kOut, 3, 1.4, true, true},
      {"tangent at A within the limit", 0, 0.3, 4.9975, 1, 0.5, kIn, 3, 1.4, false, false},
      {"beyond the move's end, its nearest end at the move's end", 0, 0.3, 4.9975, 1, 1, kOut, 4, 1.4, true, true},
      {"behind the move's start", 0, 0.3, 4.9975, 1, -2, kOut, -0.5, kOut, true, true},
      {"of no length, beside the move", 0, 0.3, 4.9975, 1, 0.5, kOut, 0.5, kOut, true, true},
      {"of no length, at the move's end", 0, 0.3, 4.9975, 1, 1, kOut, 1, kOut, true, true},
      {"of no length, within the limit", 0, 0.3, 4.9975, 1, 0.5, kIn, 0.5, kIn, false, false},
      {"far", 0, 0.3, 4.9975, 1, -3, 20, 4, 25, true, true},
      {"on the other side", 0, 0.3, 4.9975, 1, 0, -kOut, 1, -kOut, true, true},
      {"touching the move", 0, 0.3, 4.9975, 1, 0.5, 0, 2, 1.4, true, false},
      {"crossing the move", 0, 0.3, 4.9975, 1, 0.5, -1.4, 0.6, 1.4, true, false},
      {"A beyond the room, B within the limit", 0, 0.3, 4.9975, 1, 0, 1.4, 1, 0.9, true, false},
      {"across the move's line beyond its end", 0, 0.3, 4.9975, 1, 30, -kOut, 31, kOut, true, true},
      {"in line, far beyond the end", 0, 0, 4.9975, 1, 20, 0, 30, 0, true, false},
      {"a move of a hair", 0, 0.3, 4.9975, 1e-7, -1, kOut, 1, kOut, true, true},
      {"a move of no length", 0, 0.3, 4.9975, 0, -1, kOut, 1, kOut, true, true},
      {"far from the origin, just beyond the room", 1e8, 0.3, 4.9975, 1, 0, kOut, 1, kOut, true, true},
      {"far from the origin, just within the limit", 1e8, 0.3, 4.9975, 1, 0, 1 - 1e-9, 1, 1 - 1e-9, false, false},
      {"where the squares may overflow", 1e61, 0.3, 4.9975, 1e52, 0, 1.4, 1e52, 1.4, true, true},
      {"just short of that", 1e59, 0.3, 4.9975, 1e50, 0, 1.4, 1e50, 1.4, true, true},
      {"a long reach, just beyond the room", 0, 0.3, 1e6, 1, 0, kOut, 1, kOut, true, true},
      {"a long reach, just within the limit", 0, 0.3, 1e6, 1, 0, kIn, 1, kIn, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double ux = std::cos(c.angle), uy = std::sin(c.angle);
    const machining::ZonePoint s{c.origin, c.origin, 0}, e{c.origin + c.move * ux, c.origin + c.move * uy, 0};
    std::array<double, 2> a{}, b{};
    // The offsets grow with the largest coordinate, which they move: found
    // again until it stays.
    double scale = std::max(std::fabs(s.x), std::fabs(e.x));
    for (int round = 0; round < 4; ++round) {
      const double limit = std::fabs(c.reach) + 1e-3 + 1e-9 * scale;
      const double unit = c.room ? limit + 1e-9 * (1 + scale) : limit;
      auto at = [&](double along, double off) {
        return std::array<double, 2>{s.x + along * ux - off * unit * uy, s.y + along * uy + off * unit * ux};
      };
      a = at(c.a_along, c.a_off), b = at(c.b_along, c.b_off);
      scale = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(e.x), std::fabs(e.y), std::fabs(a[0]),
                        std::fabs(a[1]), std::fabs(b[0]), std::fabs(b[1])});
    }
    const bool measured = measured_apart(s, e, a[0], a[1], b[0], b[1], c.reach);
    EXPECT_EQ(machining::segments_apart(s, e, a[0], a[1], b[0], b[1], c.reach), measured);
    EXPECT_EQ(measured, c.apart);
  }
  // Segments at about the limit or the edge of its room from the line of a
  // move turned a little against them, beside it or beyond its ends.
  std::mt19937_64 g(7);
  auto u = [&] { return double(g() % 1000001) / 1e6; };
  for (const double origin : {0.0, 1591.0, 1e7}) {
    ApartTally tally;
    for (int n = 0; n < 50000; ++n) {
      const double reach = 0.5 + 10 * u(), a = 2 * M_PI * u(), b = a + (u() - 0.5) * 0.02;
      const double limit = reach + 1e-3 + 1e-9 * (origin + 40), room = 1e-9 * (1 + origin + 40);
      auto off = [&] { return limit + room * (double(g() % 2) + (u() - 0.5) * std::pow(10, -6 * u())); };
      const double move = n % 2 ? 1 : 0.05;
      const machining::ZonePoint s{origin + (u() - 0.5) * 40, origin + (u() - 0.5) * 40, 0};
      const machining::ZonePoint e{s.x + move * std::cos(a), s.y + move * std::sin(a), 0};
      const double a_along = (u() * 3 - 1) * move, a_off = off();
      const double b_along = a_along + (u() * 4 - 2) * move, b_off = n % 3 ? off() : a_off;
      const double ax = s.x + a_along * std::cos(b) - a_off * std::sin(b);
      const double ay = s.y + a_along * std::sin(b) + a_off * std::cos(b);
      const double bx = s.x + b_along * std::cos(b) - b_off * std::sin(b);
      const double by = s.y + b_along * std::sin(b) + b_off * std::cos(b);
      tally.add(s, e, ax, ay, bx, by, reach);
    }
    tally.expect_agreed(5000, origin);
  }
}

// The check meets the same segments, in the same order, whether it finds
// them through the groups of segment extents or walks the grid (as it does
// when every segment met is listed): random moves, radii and preceding
// segments against a closed star of concave and convex corners whose long
// points reach past their steps' boxes; the move as cut, the segment hit,
// the records appended and how the check ended must agree.
TEST_F(ToolPathTest, NewSegmentCheckMeetsWhatTheGridWalkMeets) {
  std::vector<Pt> pts;
  constexpr int kCorners = 90;
  for (int k = 0; k <= kCorners; ++k) {
    const double a = 2 * 3.14159265358979 * (k % kCorners) / kCorners, r = k % 2 ? 30 : 42;
    pts.push_back({r * std::cos(a), r * std::sin(a), k / 10 + 1, std::cos(a), std::sin(a)});
  }
  prepare(pts);
  ASSERT_TRUE(machining::contour_index().ordered_walk());
  const int segments = machining::contour_index().segment_records();
  auto& rs = frame::state().real_settings;
  auto& is = frame::state().int_settings;
  rs[frame::kGougeTolerance] = 0.01;
  rt::FileTable& files = rt::files();
  std::mt19937_64 g(41);
  auto u = [&] { return double(g() % 1000001) / 1e6; };
  struct Outcome {
    std::array<double, 6> move;
    int hit, aborted, at_end, degenerate, appended;
    std::vector<std::array<double, 4>> records;
    bool operator==(const Outcome&) const = default;
  };
  auto check = [&](const std::array<double, 4>& m, int preceding, bool listed) {
    rs[frame::kCheckedMoveStart] = m[0], rs[frame::kCheckedMoveStart + 1] = m[1];
    rs[frame::kCheckedMoveEnd] = m[2], rs[frame::kCheckedMoveEnd + 1] = m[3];
    rs[frame::kCheckedMoveStartZ] = 0, rs[frame::kCheckedMoveEndZ] = 1;
    machining::state().preceding_contour_segment = preceding;
    is[frame::kListCheckedSegments] = listed ? 1 : 0;
    if (listed) files.open_output(machining::kCheckedListFile.channel, machining::kCheckedListFile);
    machining::operation_path().clear();
    machining::NewSegmentCheck c;
    c.end_z = 1;
    machining::veriseg_new(c);
    files.close(machining::kCheckedListFile.channel);
    Outcome o{{rs[frame::kCheckedMoveStart], rs[frame::kCheckedMoveStart + 1], rs[frame::kCheckedMoveEnd],
               rs[frame::kCheckedMoveEnd + 1], rs[frame::kCheckedMoveStartZ], rs[frame::kCheckedMoveEndZ]},
              c.hit_segment, machining::state().interference_aborted,
              machining::state().interference_at_segment_end, c.degenerate, c.record_count, {}};
    for (const SegmentRecord& r : machining::operation_path().segments)
      o.records.push_back({r.start[0], r.start[1], r.end[0], r.end[1]});
    return o;
  };
  int cut = 0, hit = 0, appended = 0, aborted = 0, degenerate = 0;
  for (int n = 0; n < 3000; ++n) {
    geometry::model().current_radius = 0.5 + 6 * u();
    // From about a radius off the contour, towards it or along it; every
    // fourth from a hair outside a segment's zone straight into it, cut
    // there to nothing.
    const double a = 6.2832 * u(), d = 28 + 18 * u(), l = n % 3 ? 2 * u() : 12 * u(), b = 6.2832 * u();
    std::array<double, 4> m{d * std::cos(a), d * std::sin(a), d * std::cos(a) + l * std::cos(b),
                            d * std::sin(a) + l * std::sin(b)};
    if (n % 4 == 0) {
      const machining::ContourSegmentRecord& sg = machining::contour_index().segment(1 + int(g() % unsigned(segments)));
      const double t = 0.2 + 0.6 * u(), px = sg.start_x + t * (sg.end_x - sg.start_x);
      const double py = sg.start_y + t * (sg.end_y - sg.start_y);
      const double len = std::hypot(sg.end_x - sg.start_x, sg.end_y - sg.start_y);
      const double nx = -(sg.end_y - sg.start_y) / len, ny = (sg.end_x - sg.start_x) / len;
      const double off = geometry::model().current_radius - 0.0025 + 1e-7 * u();
      m = {px + off * nx, py + off * ny, px + (off - 1) * nx, py + (off - 1) * ny};
    }
    const int preceding = int(g() % 4) == 0 ? 0 : int(g() % unsigned(segments)) * (g() % 2 ? 1 : -1);
    const Outcome found = check(m, preceding, false), walked = check(m, preceding, true);
    ASSERT_EQ(found, walked) << n;
    cut += found.move[2] != m[2] || found.move[0] != m[0] ? 1 : 0;
    hit += found.hit > 0 ? 1 : 0;
    appended += found.appended > 0 ? 1 : 0;
    aborted += found.aborted;
    degenerate += found.degenerate;
  }
  EXPECT_GT(cut, 300);
  EXPECT_GT(hit, 100);
  EXPECT_GT(appended, 20);
  EXPECT_GT(aborted, 20);
  EXPECT_GT(degenerate, 50);
}

// The check asks with the form afectados and waits for one of its buttons;
// the form stays shown after the answer, and its close box answers No.
TEST_F(ToolPathTest, AffectedSegmentsAreAskedWithTheirFormAndClosingMeansNo) {
  prepare({{0, 0, 1, 0, 1}, {10, 0, 1, 0, 1}});
  geometry::model().current_radius = 1;
  frame::state().int_settings[frame::kAskAffectedSegments] = 1;
  auto& rs = frame::state().real_settings;
  rs[frame::kCheckedMoveStart] = 2, rs[frame::kCheckedMoveStart + 1] = 3;
  rs[frame::kCheckedMoveEnd] = 8, rs[frame::kCheckedMoveEnd + 1] = 3;
  forms::AfectadosForm& form = forms::afectados();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Afectados"));
  EXPECT_EQ(form.Command1->text(), QStringLiteral("Ver Afectados"));
  EXPECT_EQ(form.Command2->text(), QStringLiteral("No ver afectados"));
  struct Case {
    const char* what;
    std::function<void()> answer;
    int shown;
    bool stays;
  };
  const Case cases[] = {
      {"Ver Afectados", [&] { form.Command1->click(); }, 1, true},
      {"No ver afectados", [&] { form.Command2->click(); }, 0, true},
      {"the close box", [&] { form.close(); }, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    machining::state().show_affected_segments = 1 - c.shown;
    bool asked_while_shown = false;
    QTimer::singleShot(0, [&] {
      asked_while_shown = form.isVisible() && machining::state().affected_answered == 0;
      c.answer();
    });
    machining::NewSegmentCheck check;
    machining::veriseg_new(check);
    EXPECT_TRUE(asked_while_shown);
    EXPECT_EQ(machining::state().show_affected_segments, c.shown);
    EXPECT_EQ(machining::state().affected_answered, 1);
    EXPECT_EQ(form.isVisible(), c.stays);
  }
  EXPECT_EQ(drive.boxes().count(), 0u);
  form.hide();
}

// ---------------------------------------------------------------- look-back, kinds, boxes

TEST_F(ToolPathTest, DecodedKinds) {
  for (auto [raw, decoded] : std::vector<std::pair<int, int>>{
           {-1000012345, -12345}, {-200012345, -12345}, {-12345, -12345}, {-80001, -80001}, {12, 12}})
    EXPECT_EQ(machining::decoded_kind(raw), decoded) << raw;
}

TEST_F(ToolPathTest, FortyFiveGroupBoxesMakeThreeTopBoxes) {
  std::vector<machining::PathSampleRecord> tad(45);
  for (int k = 0; k < 45; ++k) tad[size_t(k)] = {float(k), 0, float(k + 1), 1, k * 10 + 1, k * 10 + 10};
  const auto top = machining::group_boxes(tad);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0].first_record, 1);
  EXPECT_EQ(top[0].last_record, 20);
  EXPECT_EQ(top[2].first_record, 41);
  EXPECT_EQ(top[2].last_record, 45);
  EXPECT_FLOAT_EQ(top[2].min_x, 40);
  EXPECT_FLOAT_EQ(top[2].max_x, 45);
}

TEST_F(ToolPathTest, LookBackBelowTheLimitAndOnARecordOfNoLength) {
  prepare({{0, 0, 1, 0, 1}, {10, 0, 1, 0, 1}, {20, 0, 1, 0, 1}});
  geometry::model().current_radius = 1;
  auto& p = machining::operation_path();
  SegmentRecord arc;
  arc.kind = -80001;
  arc.start = {0, 1, 0}, arc.end = {1, 1, 0};
  SegmentRecord flat;
  flat.kind = 1;
  flat.start = flat.end = {5, 1, 0};
  flat.start_normal = flat.end_normal = {0, 1};
  flat.point_number = 2;
  p.put_segment(1, arc), p.put_checked(1, arc, 1);
  p.put_segment(2, flat), p.put_checked(2, flat, 1);
  machining::state().lookback_first_record = 1;
  int found = 0;
  // Only arcs below: the walk runs out.
  frame::state().active_param_9 = 3;
  EXPECT_EQ(machining::tramoprev(1, 0, 0, found).found, -1);
  EXPECT_EQ(found, 0);
  // No length and no look-back length: the point is the record's start.
  frame::state().active_param_9 = 0;
  const machining::LookbackResult r = machining::tramoprev(2, 5, 0, found);
  EXPECT_EQ(r.found, 1);
  EXPECT_EQ(found, 1);
  EXPECT_TRUE(std::isfinite(r.parameter));
  EXPECT_NEAR(r.parameter, 0.5, 1e-12);
}

// The operation's records go to their files whole, over the start of what
// the files held; the checked copy takes each checked record's first 102
// bytes and its mark, the bytes of its slot past 104 and the slots never
// checked keeping what the file held. A second, shorter operation writes as
// much again over the same files.
// The same bytes whether the table writes the files at the operation's end
// or a helper writes them while the assembly runs.
TEST_F(ToolPathTest, OperationFilesHoldTheRecordsAndTheCheckedCopyKeepsWhatItDoesNotWrite) {
  using machining::kSegmentSlot;
  const std::string checked_path = machining::kCheckedSegmentsFile.path();
  std::string held(size_t(4 * kSegmentSlot), '\0');
  for (size_t k = 0; k < held.size(); ++k) held[k] = char(k * 7 + 3);
  std::vector<SegmentRecord> recs(3);
  for (int k = 0; k < 3; ++k) {
    SegmentRecord& r = recs[size_t(k)];
    r.start = {k + 0.5, -k - 0.25, 1e-3 * k}, r.end = {k + 1.5, 2.0 * k, 0};
    r.kind = 7 - k, r.element = k + 1, r.point_number = -k;
    r.start_normal = {0.6, 0.8}, r.end_normal = {-0.8, 0.6};
    r.start_r = 1.5f, r.end_u = -2.25f, r.corner_mark = int16_t(k);
  }
  auto segments = [](const std::vector<SegmentRecord>& rs) {
    std::string out;
    for (const SegmentRecord& r : rs) out += machining::segment_layout.encode(r);
    return out;
  };
  // Slot n of `into` as the checked copy of r with its mark.
  auto checked_slot = [](std::string& into, int n, const SegmentRecord& r, int16_t mark) {
    const size_t at = size_t(n - 1) * kSegmentSlot;
    into.replace(at, 102, machining::segment_layout.encode(r).substr(0, 102));
    into[at + 102] = char(uint16_t(mark) & 0xff), into[at + 103] = char(uint16_t(mark) >> 8);
  };
  auto& p = machining::operation_path();
  for (const bool meanwhile : {false, true}) {
    SCOPED_TRACE(meanwhile ? "written meanwhile" : "written at the end");
    auto write = [&] {
      if (meanwhile) machining::start_operation_files();
      machining::write_operation_files();
    };
    p.clear();
    for (const auto* file : {&machining::kSegmentsFile, &machining::kPointLinksFile})
      drive.remove(file->path());
    std::ofstream(drive.host(checked_path), std::ios::binary | std::ios::trunc) << held;
    for (int k = 0; k < 3; ++k) p.put_segment(k + 1, recs[size_t(k)]);
    p.put_checked(1, recs[0], 1);
    p.put_checked(3, recs[2], -1);  // 2 is never checked
    p.put_link(1, {1, 2, 3}), p.put_link(2, {3, 3, 1});
    write();
    const std::string first_segments = segments(recs);
    EXPECT_EQ(drive.read(machining::kSegmentsFile.path()), first_segments);
    std::string want = held;
    checked_slot(want, 1, recs[0], 1);
    checked_slot(want, 3, recs[2], -1);
    EXPECT_EQ(drive.read(checked_path), want);
    const std::string links =
        machining::point_link_layout.encode({1, 2, 3}) + machining::point_link_layout.encode({3, 3, 1});
    EXPECT_EQ(drive.read(machining::kPointLinksFile.path()), links);

    // Two records now: the third of each file stays as the first operation
    // left it.
    p.clear();
    std::vector<SegmentRecord> two = {recs[2], recs[0]};
    two[0].end[1] = -4.75, two[1].kind = -80001;
    for (int k = 0; k < 2; ++k) p.put_segment(k + 1, two[size_t(k)]);
    p.put_checked(2, two[1], 1);
    p.put_link(1, {2, 2, 2});
    write();
    EXPECT_EQ(drive.read(machining::kSegmentsFile.path()), segments(two) + first_segments.substr(2 * kSegmentSlot));
    checked_slot(want, 2, two[1], 1);
    EXPECT_EQ(drive.read(checked_path), want);
    EXPECT_EQ(drive.read(machining::kPointLinksFile.path()),
              machining::point_link_layout.encode({2, 2, 2}) + links.substr(machining::kPointLinkSlot));
  }
}

// A file the helper cannot write is left to the table, which reports it as
// it always did; nothing of the operation is lost for the next write.
TEST_F(ToolPathTest, AnOperationFileThatCannotBeWrittenMeanwhileIsReportedAtTheEnd) {
  auto& p = machining::operation_path();
  const std::string segments_path = machining::kSegmentsFile.path();
  auto both_ways = [] {
    const int at_end = error_of([] { machining::write_operation_files(); });
    const int meanwhile = error_of([] {
      machining::start_operation_files();
      machining::write_operation_files();
    });
    EXPECT_EQ(meanwhile, at_end);
    return at_end;
  };
  SegmentRecord r;
  r.end = {1, 2, 0};
  // A record that is no number: no file takes it.
  SegmentRecord wrong = r;
  wrong.start[1] = std::nan("");
  p.clear();
  p.put_segment(1, wrong);
  drive.remove(segments_path);
  EXPECT_EQ(both_ways(), rt::kOverflow);
  EXPECT_FALSE(std::filesystem::exists(drive.host(segments_path)));
  // A folder where the file goes.
  p.clear();
  p.put_segment(1, r);
  p.put_checked(1, r, 1);
  std::filesystem::create_directory(drive.host(segments_path));
  EXPECT_NE(both_ways(), 0);
  std::filesystem::remove(drive.host(segments_path));
  machining::start_operation_files();
  machining::write_operation_files();
  EXPECT_EQ(drive.read(segments_path), machining::segment_layout.encode(r));
}

// ---------------------------------------------------------------- whole operations

// An open outline over the tool: a step up with a convex and a concave
// corner, each straight piece its own element.
std::vector<Pt> stepped_outline() {
  return {{0, 0, 1, 0, 1},   {10, 0, 1, 0, 1},  {10, 0, 2, -1, 0}, {10, 10, 2, -1, 0},
          {10, 10, 3, 0, 1}, {20, 10, 3, 0, 1}, {20, 10, 4, 1, 0}, {20, 0, 4, 1, 0},
          {20, 0, 5, 0, 1},  {30, 0, 5, 0, 1}};
}

TEST_F(ToolPathTest, OperationKeepsTheToolOffTheContour) {
  prepare(stepped_outline());
  geometry::model().current_radius = 2;
  forms::Vorlan().resize(1200, 800);
  ASSERT_EQ(run(), OperationOutcome::kDone);
  EXPECT_EQ(frame::state().int_settings[frame::kMachiningFailed], 0);
  ASSERT_GT(frame::state().int_settings[frame::kToolPathRecordCount], 0);
  EXPECT_GE(least_path_distance(), 2 - 0.03);
  EXPECT_GT(view::state().path_segment_count, 0);
  // The percentage stands beside the bar.
  EXPECT_FALSE(forms::Vorlan().Text5->isHidden());
  EXPECT_TRUE(forms::Vorlan().Text5->text().endsWith(" %"));
  // The bar, its percentage and the step name stand in front of the drawing
  // surface they lie over, the longest step name whole beside the bar.
  forms::VorlanForm& v = forms::Vorlan();
  const QWidget* surface = v.findChild<QWidget*>(QStringLiteral("Picture1"));
  ASSERT_NE(surface, nullptr);
  const QObjectList& stack = surface->parentWidget()->children();
  for (const QWidget* w : {static_cast<QWidget*>(v.ProgressBar1), static_cast<QWidget*>(v.Text5),
                           static_cast<QWidget*>(v.Text4)}) {
    EXPECT_EQ(w->parentWidget(), surface->parentWidget()) << w->objectName().toStdString();
    EXPECT_GT(stack.indexOf(w), stack.indexOf(surface)) << w->objectName().toStdString();
    EXPECT_TRUE(surface->geometry().intersects(w->geometry())) << w->objectName().toStdString();
  }
  EXPECT_FALSE(v.Text4->isHidden());
  EXPECT_FALSE(v.Text4->geometry().intersects(v.ProgressBar1->geometry()));
  EXPECT_LT(QFontMetrics(v.Text4->font()).horizontalAdvance(rt::to_qstring(frame::text(1067))), v.Text4->width());
  // The percentage's box holds "100 %" with its frame and margins.
  const int frame = v.Text5->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, v.Text5);
  EXPECT_GE(v.Text5->width(), QFontMetrics(v.Text5->font()).horizontalAdvance(QStringLiteral("100 %")) + 2 * frame + 4);
  EXPECT_LT(v.Text5->geometry().right(), v.ProgressBar1->geometry().right());
  // The hand-over files as the view and the stepper read them.
  EXPECT_EQ(drive.read(machining::kSegmentsFile.path()).size() % machining::kSegmentSlot, 0u);
  EXPECT_GE(drive.read(machining::kSegmentsFile.path()).size(),
            size_t(view::state().path_segment_count) * machining::kSegmentSlot);
  EXPECT_TRUE(rt::file_exists(machining::kIntersectionsFile.path()));
  EXPECT_EQ(drive.read(machining::kIntersectionsFile.path()), "");
}

TEST_F(ToolPathTest, FirstPointOnATightConcaveArcFailsWithNothingWritten) {
  struct Case {
    double r, u;
    bool fails;
  };
  for (const Case& c : std::vector<Case>{{1, 1, true}, {1, -1, false}, {0.0000005, 1, false}}) {
    SCOPED_TRACE(c.r);
    std::vector<Pt> pts = {{0, 0, 1, 0, 1, c.u, c.r}, {10, 0, 1, 0, 1}};
    prepare(pts);
    geometry::model().current_radius = 2;
    frame::state().int_settings[frame::kMachiningFailed] = 0;
    frame::state().int_settings[frame::kToolPathRecordCount] = 0;
    const size_t asked = drive.boxes().count();
    const OperationOutcome o = run();
    EXPECT_EQ(o == OperationOutcome::kFailed, c.fails);
    if (c.fails) {
      EXPECT_EQ(frame::state().int_settings[frame::kMachiningFailed], 1);
      EXPECT_EQ(frame::state().int_settings[frame::kToolPathRecordCount], 0);
      ASSERT_GT(drive.boxes().count(), asked);
      EXPECT_EQ(drive.boxes().asked(asked).text(), frame::text(854, 855));
    }
  }
}

// The boxes that end an operation name the curve it was made for.
TEST_F(ToolPathTest, FailureBoxesNameTheCurve) {
  struct Case {
    const char* what;
    std::vector<Pt> pts;
    double radius;
    rt::Bytes box;
  };
  const std::vector<Case> cases = {
      {"first point on a tight concave arc", {{0, 0, 1, 0, 1, 1, 1}, {10, 0, 1, 0, 1}}, 2, frame::text(854, 855)},
      // A wall left of the start, across the lead-in arc.
      {"lead-in gouges",
       {{0, 0, 1, 0, 1}, {10, 0, 1, 0, 1}, {-1, 0.5, 2, -1, 0}, {-1, 10, 2, -1, 0}},
       1,
       frame::text(859)},
  };
  frame::state().int_settings[frame::kCurrentCurve] = -7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prepare(c.pts);
    geometry::model().current_radius = c.radius;
    const size_t asked = drive.boxes().count();
    EXPECT_EQ(run(), OperationOutcome::kFailed);
    // The line check's own prompt may come first; the operation's box ends it.
    ASSERT_GT(drive.boxes().count(), asked);
    EXPECT_EQ(drive.boxes().asked(drive.boxes().count() - 1).text(), frame::text(6900) + "7: " + c.box);
  }
  // A placement that gives up says so of the curve too.
  prepare({{0, 0, 1, 0, 1}, {10, 0, 1, 0, 1}, {1, 0.5, 2, 1, 0}, {1, 10, 2, 1, 0}});
  geometry::model().current_radius = 1;
  std::vector<rt::Bytes> lines = point_lines({{0, 0, 1, 0, 1}, {10, 0, 1, 0, 1}});
  lines[1] += " G07";
  machining::operation_path().clear();
  machining::PassPlacement a = start_at({0, 0, 1, 0, 1});
  a.lead_out_distance = 2;
  EXPECT_FALSE(machining::mecaniza_1(a, lines));
  ASSERT_GE(drive.boxes().count(), 1u);
  EXPECT_EQ(drive.boxes().asked(drive.boxes().count() - 1).text(), frame::text(6900) + "7: " + frame::text(891));
  frame::state().int_settings[frame::kCurrentCurve] = 0;
}

// A lead arc is judged by its step away from the contour: gouging there it
// cannot be placed; clear there, it gouges where it meets the contour,
// which the critical icon and the log tell apart.
TEST_F(ToolPathTest, LeadArcsThatGougeAtTheContourAreToldApart) {
  // Radius 1, lead 2 from (0, 0) along +X: the lead-in runs about (0, 3)
  // from (-2, 3) to (0, 1). A wall of its own beside (-2, 3), or the
  // contour coming back down at x 0.6 beside (0, 1).
  // The lead-out about (10, 3) runs from (10, 1) to (12, 3); its walls are
  // only in the contour's segments, so the pass runs along the line alone.
  struct Case {
    const char* what;
    std::vector<Pt> wall;
    bool lead_out;
    int box, log, icon;
  };
  const Case cases[] = {
      {"lead-in gouges beside its start", {{-2.5, 2.5, 2, 1, 0}, {-2.5, 3.5, 2, 1, 0}}, false, 859, 864, platform::kNoIcon},
      {"lead-in gouges where it meets the contour",
       {{10, 6, 1, 0, -1}, {0.6, 6, 1, 1, 0}, {0.6, 1, 1, 1, 0}, {0.6, 0.8, 1, 1, 0}},
       false, 859, 867, platform::kCritical},
      {"lead-out gouges beside its end", {{12.5, 2.5, 2, -1, 0}, {12.5, 3.5, 2, -1, 0}}, true, 869, 874,
       platform::kNoIcon},
      {"lead-out gouges where it leaves the contour", {{11.2, 0.2, 2, -1, 0}, {11.2, 1.0, 2, -1, 0}}, true, 869, 877,
       platform::kCritical},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Pt> line = {{0, 0, 1, 0, 1}, {10, 0, 1, 0, 1}};
    std::vector<Pt> pts = line;
    pts.insert(pts.end(), c.wall.begin(), c.wall.end());
    prepare(pts);
    if (c.lead_out) {
      std::vector<geometry::ContourPoint> lines;
      int w = 0;
      for (const Pt& p : line) lines.push_back(point(p, ++w));
      geometry::write_contour_points(lines);
    }
    geometry::model().current_radius = 1;
    rt::files().close(frame::kMessageLog.channel);
    rt::files().open_output(frame::kMessageLog.channel, frame::kMessageLog);
    const size_t asked = drive.boxes().count();
    EXPECT_EQ(run(), OperationOutcome::kFailed);
    ASSERT_GT(drive.boxes().count(), asked);
    const auto& box = drive.boxes().asked(drive.boxes().count() - 1).message;
    EXPECT_EQ(box.text, frame::text(c.box));
    EXPECT_EQ(box.icon, c.icon);
    rt::files().flush(frame::kMessageLog.channel);
    const std::string log = drive.read(frame::kMessageLog.path());
    EXPECT_NE(log.find(std::string(frame::text(c.box) + frame::text(c.log))), std::string::npos) << log;
  }
}

TEST_F(ToolPathTest, LeadsStartAndEndOnOppositeSidesOfTheirNormals) {
  prepare({{0, 0, 1, 0, 1}, {10, 0, 1, 0, 1}});
  geometry::model().current_radius = 1;
  ASSERT_EQ(run(3), OperationOutcome::kDone);
  const auto& p = machining::operation_path();
  // Lead-in: a quarter circle of radius 3 about (0, 4) from (-3, 4) (side
  // sign +1: A - d u, u = (1, 0)) to (0, 1).
  const SegmentRecord first = p.segment(1);
  EXPECT_NEAR(std::hypot(first.start[0] - 0, first.start[1] - 4), 3, 0.1);
  EXPECT_LT(first.start[0], -2);
  // Lead-out about (10, 4) ends at (13, 4).
  const SegmentRecord last = p.segment(view::state().path_segment_count);
  EXPECT_NEAR(last.end[0], 13, 1e-6);
  EXPECT_NEAR(last.end[1], 4, 1e-6);
}

// Each zone file the operation leaves holds its four values; a zone dropped
// as too shallow is closed with it and leaves none.
TEST_F(ToolPathTest, ZonesHoldFourValuesAndDroppedZonesClose) {
  for (double depth : {0.0, 1e6}) {
    SCOPED_TRACE(depth);
    prepare(stepped_outline());
    geometry::model().current_radius = 2;
    frame::state().active_param_14 = depth;
    frame::state().int_settings[frame::kToolPathRecordCount] = 0;
    machining::state().repass_count = 0;
    ASSERT_EQ(run(), OperationOutcome::kDone);
    EXPECT_EQ(machining::state().repass_zone_open, 0);
    const int zones = machining::state().repass_count;
    if (depth > 0) {
      EXPECT_EQ(zones, 0);
    }
    for (int n = 1; n <= zones; ++n) {
      const std::string text = drive.read(machining::repass_path(n));
      int values = 0;
      for (size_t at = 0; at < text.size();) {
        const size_t end = text.find_first_of("\r\n", at);
        if (end != at && rt::trim(text.substr(at, end - at)) != "") ++values;
        if (end == std::string::npos) break;
        at = end + 1;
      }
      EXPECT_EQ(values, 4) << n << ": " << text;
    }
  }
}

// A stopped run leaves its own files as it left them on a fresh drive, after
// a whole run too: nothing of the whole run's files passes for its own.
TEST_F(ToolPathTest, EscStopsTheOperationWithNothingAssembled) {
  prepare(stepped_outline());
  geometry::model().current_radius = 2;
  const auto stop = [&] {
    frame::state().int_settings[frame::kToolPathRecordCount] = 0;
    machining::state().repass_count = 0;
    QTimer::singleShot(0, [] { commands::state().long_operation_state = -1; });
    EXPECT_EQ(run(), OperationOutcome::kCancelled);
    EXPECT_EQ(frame::state().int_settings[frame::kToolPathRecordCount], 0);
    EXPECT_EQ(frame::state().int_settings[frame::kMachiningFailed], 0);
    EXPECT_FALSE(rt::files().is_open(machining::kRepassEntryChannel));
    EXPECT_FALSE(rt::files().is_open(machining::kPrevMovesFile.channel));
  };
  const auto run_files = [&] {
    return std::vector<std::string>{drive.read(machining::repass_entry_path(0)),
                                    drive.read(machining::kPrevMovesFile.path()),
                                    drive.read(machining::kPrevGroupsFile.path())};
  };
  stop();
  const std::vector<std::string> stopped = run_files();
  frame::state().int_settings[frame::kToolPathRecordCount] = 0;
  machining::state().repass_count = 0;
  ASSERT_EQ(run(), OperationOutcome::kDone);
  const std::vector<std::string> whole = run_files();
  for (size_t k = 0; k < whole.size(); ++k) EXPECT_GT(whole[k].size(), stopped[k].size()) << k;
  stop();
  EXPECT_EQ(run_files(), stopped);
}

}  // namespace

// The job driver's check reads the point lines just before the generation
// does; what it read is taken again only for the very bytes it read.
TEST_F(ToolPathTest, PointLinesReadByTheJobCheckAreHandedOverForTheSameBytesOnly) {
  std::vector<Pt> pts = stepped_outline();
  prepare(pts);
  ASSERT_EQ(machining::contour_refusal(2), 0);
  const rt::Bytes text = rt::file_bytes(geometry::kContourDumpPath);
  const auto* kept = geometry::kept_point_lines(text);
  ASSERT_NE(kept, nullptr);
  ASSERT_EQ(kept->size(), pts.size());
  for (const geometry::ReadPointLine& l : *kept) {
    uint32_t letters = 0;
    const geometry::ContourPoint p = geometry::parse_contour_line(std::string_view(text).substr(l.offset, l.length),
                                                                  &letters);
    EXPECT_EQ(l.letters, letters);
    EXPECT_EQ(l.point.x, p.x);
    EXPECT_EQ(l.point.j, p.j);
    EXPECT_EQ(l.point.w, p.w);
  }
  // The file itself, compared block by block: the kept text while it holds
  // the same bytes, none once a byte is added, taken away or changed.
  const std::filesystem::path host = drive.host(geometry::kContourDumpPath.path());
  std::string_view same;
  EXPECT_EQ(geometry::kept_point_lines_of_file(host, same), kept);
  EXPECT_EQ(same, text);
  for (const rt::Bytes& other : {text + " ", text.substr(0, text.size() - 1), "X" + text.substr(1)}) {
    std::ofstream(host, std::ios::binary | std::ios::trunc) << other;
    std::string_view read;
    EXPECT_EQ(geometry::kept_point_lines_of_file(host, read), nullptr) << other.size();
  }
  EXPECT_EQ(geometry::kept_point_lines_of_file(host.string() + ".none", same), nullptr);
  // A file written since (one value changed, or none at all) reads afresh.
  pts.back().x += 0.5;
  prepare(pts);
  EXPECT_EQ(geometry::kept_point_lines(rt::file_bytes(geometry::kContourDumpPath)), nullptr);
  EXPECT_EQ(geometry::kept_point_lines(""), nullptr);
  // A generation after the check runs on the lines it handed over.
  geometry::model().current_radius = 2;
  ASSERT_EQ(machining::contour_refusal(2), 0);
  ASSERT_EQ(run(), OperationOutcome::kDone);
  EXPECT_GE(least_path_distance(), 2 - 0.03);
}

// The assembly of an operation takes its preliminary points as the run
// wrote them; from the files the same records come out, and a record
// count beyond them is refused before anything is written.
TEST_F(ToolPathTest, TheAssemblyWritesTheSameFromThePointsHandedOverAsFromTheFiles) {
  prepare(stepped_outline());
  geometry::model().current_radius = 2;
  ASSERT_EQ(run(), OperationOutcome::kDone);
  const std::string handed = drive.read(machining::kToolPathPointsFile.path());
  ASSERT_GT(handed.size(), 10 * size_t(machining::kToolPathSlot));
  const int count = machining::state().prev_path_record_count;
  auto assemble = [&](const std::vector<machining::PreliminaryPoint>* points) {
    frame::state().int_settings[frame::kToolPathRecordCount] = 0;
    frame::state().int_settings[frame::kMachiningFailed] = 0;
    drive.remove(machining::kToolPathPointsFile.path());
    machining::ToolPathRecord rec;
    double x = 0, y = 0;
    machining::ponereg44_tri(rec, 29, x, y, points);
    return drive.read(machining::kToolPathPointsFile.path());
  };
  EXPECT_EQ(assemble(nullptr), handed);
  const std::vector<machining::PreliminaryPoint>* points = machining::written_preliminary_points();
  ASSERT_NE(points, nullptr);
  ASSERT_EQ(points->size(), size_t(count));
  EXPECT_EQ(assemble(points), handed);
  const std::vector<machining::PreliminaryPoint> short_of_one(points->begin(), points->end() - 1);
  EXPECT_EQ(assemble(&short_of_one), "");
  EXPECT_EQ(frame::state().int_settings[frame::kMachiningFailed], 1);
}

// The lines handed over by the job check give the operation the lines and
// values it reads on its own, whatever ends the lines (CR LF, LF, CR, none
// at the end) and with lines the check does not keep (blank, with commas)
// among them.
TEST_F(ToolPathTest, HandedOverPointLinesGiveTheOperationItsOwnReading) {
  const std::vector<Pt> pts = stepped_outline();
  prepare(pts);
  std::vector<rt::Bytes> lines = point_lines(pts);
  ASSERT_GE(lines.size(), 6u);
  std::replace(lines[2].begin(), lines[2].end(), '.', ',');
  const char* const ends[] = {"\r\n", "\n", "\r", "\r\n   \r\n", "\n\n"};
  rt::Bytes text;
  for (size_t k = 0; k < lines.size(); ++k) text += lines[k] + (k + 1 < lines.size() ? ends[k % 5] : "");
  auto written = [&](bool handed) {
    {
      std::ofstream out(drive.host(geometry::kContourDumpPath.path()), std::ios::binary | std::ios::trunc);
      out << text;
    }
    if (handed) {
      EXPECT_EQ(machining::contour_refusal(2), 0);
      EXPECT_NE(geometry::kept_point_lines(text), nullptr);
    } else {
      geometry::keep_read_point_lines("", {});
    }
    machining::operation_path().clear();
    frame::state().int_settings[frame::kToolPathRecordCount] = 0;
    frame::state().int_settings[frame::kToolPathElementCount] = 0;
    drive.remove(machining::kToolPathPointsFile.path());
    EXPECT_EQ(run(), OperationOutcome::kDone);
    return std::make_pair(machining::operation_path().segments.size(), drive.read(machining::kToolPathPointsFile.path()));
  };
  geometry::model().current_radius = 2;
  const auto own = written(false);
  ASSERT_GT(own.first, lines.size());
  EXPECT_EQ(written(true), own);
}

// The check loop shows its share of the records (5 to 40) whenever it has
// grown by 5 since it was last shown, as a look at every record would find.
TEST_F(ToolPathTest, CheckLoopShowsItsShareWhenItHasGrownByFive) {
  std::vector<Pt> pts;
  for (int k = 0; k <= 240; ++k) pts.push_back({double(k), 0, 1, 0, 1});
  prepare(pts);
  geometry::model().current_radius = 2;
  std::vector<double> shown;
  forms::VorlanForm& v = forms::Vorlan();
  const auto watch = QObject::connect(v.ProgressBar1, &QProgressBar::valueChanged, [&](int value) {
    shown.push_back(value);
  });
  ASSERT_EQ(run(), OperationOutcome::kDone);
  QObject::disconnect(watch);
  const int n = view::state().path_segment_count;
  ASSERT_GT(n, 100);
  std::vector<double> expected;
  double last = 5;
  for (int k = 1; k <= n; ++k) {
    const double share = double(k - 1) / double(n - 1) * 35 + 5;
    if (share - last >= 5) expected.push_back(int(float(share))), last = share;
  }
  std::vector<double> in_loop;
  for (double value : shown)
    if (value > 5 && value < 40) in_loop.push_back(value);
  expected.erase(std::remove_if(expected.begin(), expected.end(), [](double x) { return !(x > 5 && x < 40); }),
                 expected.end());
  ASSERT_EQ(expected.size(), 6u);
  EXPECT_EQ(in_loop, expected);
}
