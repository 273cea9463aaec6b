// The arc tracing on its four roads and the gouge check, drawn on a
// recording canvas in a top view at scale 1 (world X to the right, world Y
// up), the path segments written to tramos.dat on channel 5.

#include <algorithm>
#include <cmath>

#include "../geometry/geo_fixture.h"
#include "../view/view_fixture.h"
#include "frame/numbered_settings.h"
#include "machining/arc_tracing.h"
#include "machining/contour_index.h"
#include "machining/path_records.h"
#include "machining/state.h"
#include "runtime/files.h"
#include "view/canvas.h"
#include "view/state.h"

namespace {

using machining::ArcArgs;
using machining::SegmentRecord;

class ArcTracing : public GeoTest, protected RecordingPicture {
 protected:
  ArcTracing() {
    machining::state() = {};
    top_view_at_scale_1();
    auto& f = rt::files();
    f.close(5);
    if (rt::file_exists(machining::kSegmentsFile)) rt::kill(machining::kSegmentsFile);
    f.open_random(5, machining::kSegmentsFile, machining::kSegmentSlot);
  }
  ~ArcTracing() override { rt::files().close(5); }

  static int& setting(frame::IntSetting s) { return frame::state().int_settings[s]; }
  // An arc about the origin from (sx, sy) to (ex, ey).
  static ArcArgs arc(double sx, double sy, double ex, double ey, int mode = 1) {
    ArcArgs a;
    a.arc_mode = mode;
    a.start_x = sx, a.start_y = sy, a.end_x = ex, a.end_y = ey;
    return a;
  }
  // The points a drawing pass traced: a dot, then one line per point.
  size_t drawn_points() const { return in_colour(10, {view::Primitive::kLine}).size(); }
  SegmentRecord segment(int r) { return machining::segment_layout.decode(rt::files().get(5, r)); }
  void put_segment(int r, const SegmentRecord& s) { rt::files().put(5, r, machining::segment_layout.encode(s)); }

  // The contour as the segment building leaves it: one step over straight
  // segments through the given points.
  void contour(const std::vector<std::array<double, 2>>& points) {
    auto& f = rt::files();
    const int steps = 90, segments = 91;
    f.open_random(steps, machining::kContourStepsFile, machining::kContourStepSlot);
    f.open_random(segments, machining::kContourSegmentsFile, machining::kContourSegmentSlot);
    machining::ContourStepRecord step;
    step.x1 = step.y1 = 1e9f;
    step.x2 = step.y2 = -1e9f;
    step.first = 1;
    step.last = int(points.size()) - 1;
    for (size_t k = 1; k < points.size(); ++k) {
      machining::ContourSegmentRecord s;
      s.start_x = points[k - 1][0], s.start_y = points[k - 1][1];
      s.end_x = points[k][0], s.end_y = points[k][1];
      f.put(segments, int(k), machining::contour_segment_layout.encode(s));
    }
    for (const auto& p : points) {
      step.x1 = std::min(step.x1, float(p[0])), step.x2 = std::max(step.x2, float(p[0]));
      step.y1 = std::min(step.y1, float(p[1])), step.y2 = std::max(step.y2, float(p[1]));
    }
    f.put(steps, 1, machining::contour_step_layout.encode(step));
    f.close(steps);
    f.close(segments);
    machining::state().segment_count = 1;
    machining::contour_files_changed();
  }
};

TEST_F(ArcTracing, PointCountsFollowTheToleranceOfEachMode) {
  ASSERT_TRUE(started);
  struct Case {
    const char* what;
    int mode, four;
    double radius;
    bool whole;
    size_t points;
  };
  const Case cases[] = {
      {"quarter, standard", 0, 0, 10, false, 36},
      {"whole circle, coarse", 1, 0, 10, true, 64},
      {"radius below the tolerance, standard", 0, 0, 0.015, false, 3},
      {"the same with four points", 0, 1, 0.015, false, 4},
      {"the same, coarse", 1, 0, 0.015, false, 25},
      {"mode 5 is standard", 5, 0, 10, false, 36},
      // Three points would make half-turn steps.
      {"whole circle of a tiny radius, standard", 0, 0, 0.015, true, 4},
  };
  setting(frame::kArcDrawOnly) = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setting(frame::kArcTraceMode) = c.mode;
    setting(frame::kArcFourPoints) = c.four;
    canvas.ops.clear();
    ArcArgs a = c.whole ? arc(c.radius, 0, c.radius, 0) : arc(c.radius, 0, 0, c.radius);
    machining::circulo1(a);
    EXPECT_EQ(drawn_points(), c.points);
    EXPECT_EQ(a.arc_element, 1);
    if (c.mode == 5) {
      EXPECT_EQ(setting(frame::kArcTraceMode), 2);
    }
  }
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(ArcTracing, WholeCircleClosesOnItsStartAndCoarseModeSweepsAsAsked) {
  ASSERT_TRUE(started);
  setting(frame::kArcDrawOnly) = 1;
  setting(frame::kArcTraceMode) = 1;
  // The sense of the first chord about the surface centre (cx, cy):
  // counterclockwise in the world is clockwise on the surface (y down).
  auto turn = [&](double cx, double cy) {
    const auto l = in_colour(10, {view::Primitive::kLine}).at(1);
    return (l.x1 - cx) * (l.y2 - cy) - (l.y1 - cy) * (l.x2 - cx);
  };
  ArcArgs a = arc(3, 4, 3, 4);
  a.centre_x = -2, a.centre_y = 1;
  machining::circulo1(a);
  EXPECT_NEAR(a.end_x, 3, 1e-6);
  EXPECT_NEAR(a.end_y, 4, 1e-6);
  EXPECT_LT(turn(-2, -1), 0);
  // Clockwise from (10, 0) to (0, 10): three quarters, 48 points.
  canvas.ops.clear();
  ArcArgs c = arc(10, 0, 0, 10);
  c.clockwise = 1;
  machining::circulo1(c);
  EXPECT_EQ(drawn_points(), 48u);
  EXPECT_GT(turn(0, 0), 0);
  EXPECT_NEAR(c.end_y, 10, 1e-6);
}

TEST_F(ArcTracing, NcArcsGiveTheirPointsOrNothing) {
  ASSERT_TRUE(started);
  auto& m = machining::state();
  // Start on the end: nothing, and the reader learns of it.
  m.nc_arc_mode = 1;
  std::vector<machining::ArcPoint> points;
  ArcArgs same = arc(10, 0, 10.004, 0.004);
  machining::circulo1(same, &points);
  EXPECT_TRUE(points.empty());
  EXPECT_EQ(m.nc_arc_mode, -1);
  EXPECT_EQ(same.arc_element, 0);

  // A G2 quarter from (0, 10) to (10, 0), at 0.005: to delcir.dat, each
  // line x, y, z and the normal, read back exactly.
  m.nc_arc_mode = 1;
  rt::files().open_output(332, "c:\\K_T_R\\temp\\delcir.dat");
  ArcArgs q = arc(0, 10, 10, 0);
  q.arc_z = -2;
  machining::circulo1(q);
  rt::files().close(332);
  machining::circulo1(q, &points);
  ASSERT_EQ(points.size(), 51u);  // atan(sqrt(2 * 10 * 0.005) / 9.995) a step
  EXPECT_EQ(q.end_x, 10);          // the NC road leaves the end alone
  rt::files().open_input(332, "c:\\K_T_R\\temp\\delcir.dat");
  for (const auto& p : points) {
    for (double v : {p.x, p.y, p.z, p.nx, p.ny}) EXPECT_EQ(rt::files().input_number(332), v);
    EXPECT_NEAR(std::hypot(p.x, p.y), 10, 1e-9);
    EXPECT_LE(p.y, 10 + 1e-9);  // clockwise: the short way below (0, 10)
  }
  rt::files().close(332);
  const std::string lines = drive.read("c:\\K_T_R\\temp\\delcir.dat");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 51);
  EXPECT_NEAR(points.back().x, 10, 1e-6);
  EXPECT_NEAR(points.back().y, 0, 1e-6);
  // Each point is marked on the surface when it goes to the file.
  EXPECT_EQ(in_colour(4, {view::Primitive::kCircle}).size(), points.size());
}

TEST_F(ArcTracing, EveryStepWritesTwoSegmentsJoinedToThePathBefore) {
  ASSERT_TRUE(started);
  auto& m = machining::state();
  m.previous_element_w = 7;
  m.current_element_w = 9;
  geometry::model().current_radius = 4;
  SegmentRecord before;
  before.end = {10.0001, 0.0002, 0};
  before.end_r = 2.5f;
  put_segment(3, before);
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode == 0 ? "standard" : "coarse");
    setting(frame::kArcTraceMode) = mode;
    ArcArgs a = arc(10, 0, 0, 10);
    a.arc_z = 1.5;
    a.segment_record = 3;
    a.arc_element = 20000;
    a.segment_flag = 5;
    a.segment_extra = 33;
    m.path_box_min_x = m.path_box_min_y = 9999;
    m.path_box_max_x = m.path_box_max_y = -9999;
    machining::circulo1(a);
    const int points = mode == 0 ? 36 : 25, per_step = mode == 0 ? 2 : 1;
    ASSERT_EQ(a.segment_record, 3 + per_step * (points - 1));
    EXPECT_NEAR(a.end_x, 0, 1e-6);
    EXPECT_NEAR(a.end_y, 10, 1e-6);
    for (int r = 4; r <= a.segment_record; ++r) {
      const SegmentRecord s = segment(r), prev = segment(r - 1);
      SCOPED_TRACE(r);
      // A chain: each segment starts where the one before it ended.
      EXPECT_EQ(s.start[0], prev.end[0]);
      EXPECT_EQ(s.start[1], prev.end[1]);
      EXPECT_EQ(s.kind, -20001);
      EXPECT_EQ(s.start_normal, s.end_normal);
      const double out = std::hypot(s.end[0], s.end[1]);
      // Standard mode: the outer midpoints lie outside the circle by the
      // chord's sagitta, the points on it; the normals point out. Coarse
      // mode puts only the points, with normals reversed.
      const bool midpoint = mode == 0 && (r - 3) % 2 == 1;
      if (midpoint) {
        EXPECT_GT(out, 10 + 1e-6);
      } else {
        EXPECT_NEAR(out, 10, 1e-9);
      }
      EXPECT_NEAR(s.end_normal[0], (mode == 0 ? 1 : -1) * s.end[0] / out, 1e-9);
      EXPECT_EQ(s.end[2], 1.5);
      EXPECT_EQ(s.repass_run_mark, 1);
      EXPECT_EQ(s.fixed_mark, -1);
      EXPECT_EQ(s.pass_index, 1);
      EXPECT_EQ(s.element, 33);
      EXPECT_EQ(s.origin_number, -7);
      EXPECT_EQ(s.point_number, 9);
      EXPECT_EQ(s.start_r, 4.01f);
      EXPECT_EQ(s.end_r, 2.5f);  // not set: it carries the record before
    }
    if (mode == 0) {
      // The sagitta of a 36-point quarter: 10 (1 - cos(pi / 140)).
      const double sag = 10 * (1 - std::cos(3.14159265 / 4 / 35));
      EXPECT_NEAR(std::hypot(segment(4).end[0], segment(4).end[1]), 10 + sag, 1e-9);
    }
    // The first segment starts on the record before.
    EXPECT_EQ(segment(4).start[0], 10.0001);
    EXPECT_EQ(segment(4).start[1], 0.0002);
    // The box of each segment's start and end, the start taken before it
    // is joined to the record before: in standard mode the second segment
    // of the first step starts where the first was joined.
    EXPECT_NEAR(m.path_box_min_x, 0, 1e-6);
    EXPECT_EQ(m.path_box_min_y, 0);
    EXPECT_EQ(m.path_box_max_x, mode == 0 ? 10.0001 : 10);
    EXPECT_NEAR(m.path_box_max_y, 10, 1e-6);
  }
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(ArcTracing, FourPointsKeepAtMostThreeSegmentsAndAHalfTurnStepNeverComes) {
  ASSERT_TRUE(started);
  setting(frame::kArcFourPoints) = 1;
  ArcArgs a = arc(10, 0, 0, 10);
  machining::circulo1(a);
  EXPECT_EQ(a.segment_record, 3);
  // Ends on one ray at two radii make a whole circle; below the tolerance
  // it would have three points and half-turn steps, whose chords' middles
  // fall on the centre: it has four, three steps of two segments.
  setting(frame::kArcFourPoints) = 0;
  ArcArgs w = arc(0.014, 0, 0.0195, 0);
  machining::circulo1(w);
  EXPECT_EQ(w.segment_record, 6);
  for (int r = 1; r <= 6; ++r) {
    const SegmentRecord s = segment(r);
    for (double v : {s.end[0], s.end[1], s.end_normal[0], s.end_normal[1]}) EXPECT_TRUE(std::isfinite(v)) << r;
  }
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(ArcTracing, GougeVerdictByTheCheckSwitches) {
  ASSERT_TRUE(started);
  auto& m = machining::state();
  geometry::model().current_radius = 1;
  frame::state().real_settings[frame::kGougeTolerance] = 0.01;
  setting(frame::kArcTraceMode) = 1;  // one segment a step, 25 points
  setting(frame::kArcSegmentCheck) = 1;
  struct Case {
    const char* what;
    std::vector<std::array<double, 2>> contour;
    int first, last;
    int verdict;
    bool whole;  // traced to the end
  };
  const std::vector<std::array<double, 2>> middle{{7.6, 7.6}, {8.2, 8.2}}, end{{-0.5, 9}, {-0.5, 11}},
      start{{10.5, -1}, {10.5, 0.5}}, far{{30, 30}, {31, 31}};
  const Case cases[] = {
      {"no switch: the first gouge stops", middle, 0, 0, 1, false},
      {"last switch, last step clear", middle, 0, 1, 2, true},
      {"last switch, last step gouges", end, 0, 1, -2, true},
      {"first switch, first step clear", end, 1, 0, 2, true},
      {"first switch, first step gouges", start, 1, 0, -2, true},
      {"nothing near", far, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    contour(c.contour);
    m.arc_check_first = c.first;
    m.arc_check_last = c.last;
    rt::trap_globals().suppress_next_error = 0;
    ArcArgs a = arc(10, 0, 0, 10);
    machining::circulo1(a);
    EXPECT_EQ(m.gouge_verdict, c.verdict);
    EXPECT_EQ(rt::trap_globals().suppress_next_error, 0);  // the error switch is not the verdict
    EXPECT_EQ(std::hypot(a.end_x - 0, a.end_y - 10) < 1e-6, c.whole);
  }
  // The user is told of a gouge only when asked for, and the check itself
  // never asks while the tracing runs it.
  EXPECT_EQ(drive.boxes().count(), 0u);
  setting(frame::kArcAnnounceGouge) = 1;
  contour(middle);
  m.arc_check_first = m.arc_check_last = 0;
  ArcArgs a = arc(10, 0, 0, 10);
  machining::circulo1(a);
  ASSERT_EQ(drive.boxes().count(), 1u);
  EXPECT_EQ(drive.boxes().asked(0).text(), frame::text(833));
  EXPECT_EQ(frame::state().message_text, frame::text(834));
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(ArcTracing, SegmentCheckMeasuresTheMoveAgainstTheContour) {
  ASSERT_TRUE(started);
  auto& m = machining::state();
  auto& rs = frame::state().real_settings;
  geometry::model().current_radius = 2;
  rs[frame::kGougeTolerance] = 0.5;
  struct Case {
    const char* what;
    double x1, y1, x2, y2;
    double distance;
    int verdict;
    bool warned;
  };
  // The contour: from (0, 0) to (10, 0) to (10, 10).
  const Case cases[] = {
      {"a move crossing the contour", 5, -1, 5, 1, 0, 1, true},
      {"a move beside it, far enough", 2, 3, 7, 3, 3, 0, false},
      {"just inside the tolerance", 2, 1.5, 7, 1.5, 1.5, 0, false},
      {"beyond the tolerance", 2, 1.4, 7, 1.4, 1.4, 1, true},
      {"one point, near the corner", 9, 1, 9, 1, 1, 1, true},
      {"far from every step", 50, 50, 60, 50, 9999, 0, false},
  };
  contour({{0, 0}, {10, 0}, {10, 10}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t boxes = drive.boxes().count();
    rs[frame::kCheckedMoveStart] = c.x1, rs[frame::kCheckedMoveStart + 1] = c.y1;
    rs[frame::kCheckedMoveEnd] = c.x2, rs[frame::kCheckedMoveEnd + 1] = c.y2;
    machining::veriseg();
    EXPECT_NEAR(rs[frame::kCheckedMoveClearance], c.distance, 1e-9);
    EXPECT_EQ(m.gouge_verdict, c.verdict);
    ASSERT_EQ(drive.boxes().count(), boxes + (c.warned ? 1 : 0));
    if (c.warned) {
      EXPECT_EQ(drive.boxes().asked(boxes).text().rfind(frame::text(1051), 0), 0u);
    }
  }
  // No contour steps: nothing measured.
  m.segment_count = 0;
  machining::veriseg();
  EXPECT_EQ(rs[frame::kCheckedMoveClearance], 9999);
  EXPECT_EQ(m.gouge_verdict, 0);
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(ArcTracing, HugeRadiusIsCappedAndSaid) {
  ASSERT_TRUE(started);
  setting(frame::kArcDrawOnly) = 1;
  ArcArgs a = arc(1e7, 0, -1e7, 0);
  machining::circulo1(a);
  EXPECT_EQ(drawn_points(), size_t(machining::kMaxArcPoints));
  EXPECT_EQ(frame::state().message_text.rfind(frame::text(836), 0), 0u);
}

}  // namespace
