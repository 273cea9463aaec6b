// The checks of one move (veriseg, check_repass_path, verirect) and of one
// tool-path element (veritray, veriretro) against a contour split into
// segments and gridded as the job driver does, drawn on a recording canvas
// in a top view at scale 1.

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <cmath>
#include <vector>

#include "support/damaged_reals.h"
#include "../geometry/geo_fixture.h"
#include "../view/view_fixture.h"
#include "forms/forms.h"
#include "frame/command_state.h"
#include "frame/formatting.h"
#include "frame/numbered_settings.h"
#include "machining/arc_tracing.h"
#include "machining/contour_segments.h"
#include "machining/move_checks.h"
#include "machining/state.h"
#include "machining/trajectory_check.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "runtime/trap.h"

namespace {

using machining::ElementPoint;

class MoveChecks : public GeoTest, protected RecordingPicture {
 protected:
  MoveChecks() {
    machining::state() = {};
    top_view_at_scale_1();
    frame::state().real_settings[frame::kVanishingLength] = 0.001;
  }

  // The contour through the points, split and gridded.
  static void contour(const std::vector<std::array<double, 2>>& pts) {
    std::vector<machining::ListPoint> list;
    for (const auto& p : pts) list.push_back({p[0], p[1], 0, 1, 0, 1, 0, 0, 0});
    machining::split_contour(list);
    machining::cuadricula();
  }
  static void move(double x1, double y1, double x2, double y2) {
    auto& rs = frame::state().real_settings;
    rs[frame::kCheckedMoveStart] = x1, rs[frame::kCheckedMoveStart + 1] = y1;
    rs[frame::kCheckedMoveEnd] = x2, rs[frame::kCheckedMoveEnd + 1] = y2;
  }
  static double clearance() { return frame::state().real_settings[frame::kCheckedMoveClearance]; }

  // A point record of an element: code, x, y and the two states.
  struct Rec {
    int code;
    double x, y;
    int path_state = 1, check_state = 0;
    double dir_x = 0, dir_y = 0;
  };
  // Appends one element of these records; returns its number.
  static int element(const std::vector<Rec>& recs, double radius, int curve = 1, double allowance = 0) {
    auto& is = frame::state().int_settings;
    auto& f = rt::files();
    const int pt = f.free_number();
    f.open_random(pt, machining::kToolPathPointsFile, machining::kToolPathSlot);
    const int first = is[frame::kToolPathRecordCount] + 1;
    for (const Rec& r : recs) {
      machining::ToolPathRecord p;
      p.code = int16_t(r.code);
      // A coordinate that is no number stands as a damaged file holds it.
      p.x = testing_support::encodable(float(r.x)), p.y = testing_support::encodable(float(r.y));
      p.dir_x = float(r.dir_x), p.dir_y = float(r.dir_y);
      p.path_state = int16_t(r.path_state);
      p.check_state = int16_t(r.check_state);
      const float bad = std::isfinite(float(r.x)) ? float(r.y) : float(r.x);
      f.put(pt, ++is[frame::kToolPathRecordCount],
            testing_support::with_bad_real(machining::tool_path_point_layout.encode(p), bad));
    }
    f.close(pt);
    const int ix = f.free_number();
    f.open_random(ix, machining::kToolPathIndexFile, machining::kToolPathSlot);
    machining::ToolPathIndexRecord idx;
    idx.tool_radius = float(radius - allowance);
    idx.allowance_a = float(allowance);
    idx.first_record = first;
    idx.last_record = is[frame::kToolPathRecordCount];
    idx.contour_curve = curve;
    f.put(ix, ++is[frame::kToolPathElementCount], machining::tool_path_index_layout.encode(idx));
    f.close(ix);
    return is[frame::kToolPathElementCount];
  }
  std::vector<int> gouge_records(const machining::TrajectoryReport& r) {
    std::vector<int> out;
    for (const auto& g : r.gouges) out.push_back(g.record);
    return out;
  }
};

// One table of moves through the move checks. The contour runs from (0, 0)
// to (10, 0) to (10, 10); R = 2, tolerance 0.5, so the box margin is 3.
TEST_F(MoveChecks, OneTableOfMovesThroughTheMoveChecks) {
  ASSERT_TRUE(started);
  auto& m = machining::state();
  geometry::model().current_radius = 2;
  frame::state().real_settings[frame::kGougeTolerance] = 0.5;
  frame::state().int_settings[frame::kCurrentCurve] = 1;
  contour({{0, 0}, {10, 0}, {10, 10}});
  struct Case {
    const char* what;
    double x1, y1, x2, y2;
    double distance;  // veriseg and check_repass_path
    int verdict;
    bool warned;
    double t;  // verirect: 2 none
    int segment;
  };
  const Case cases[] = {
      {"crossing inside both", 5, -1, 5, 1, 0, 1, true, 0.5, 1},
      {"beside, clear", 2, 3, 7, 3, 3, 0, false, 2, 0},
      {"exactly at the tolerance", 2, 1.5, 7, 1.5, 1.5, 0, false, 2, 0},
      {"beyond the tolerance", 2, 1.4, 7, 1.4, 1.4, 1, true, 2, 0},
      {"ending on a segment end: no crossing, distance 0", -1, -1, 0, 0, 0, 1, true, 1, 1},
      {"through a free end at right angles: the feet give 1", 0, -1, 0, 1, 1, 1, true, 0.5, 1},
      {"starting on the contour is no crossing of the lead line", 5, 0, 5, 2, 0, 1, true, 2, 0},
      {"zero length", 9, 1, 9, 1, 1, 1, true, 2, 0},
      {"box within the margin", 2, -2.99, 7, -2.99, 2.99, 0, false, 2, 0},
      {"box beyond the margin and shrink", 2, -2.996, 7, -2.996, 9999, 0, false, 2, 0},
      {"far", 50, 50, 60, 50, 9999, 0, false, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t boxes = drive.boxes().count();
    move(c.x1, c.y1, c.x2, c.y2);
    machining::veriseg();
    EXPECT_NEAR(clearance(), c.distance, 1e-9);
    EXPECT_EQ(m.gouge_verdict, c.verdict);
    ASSERT_EQ(drive.boxes().count(), boxes + (c.warned ? 1 : 0));
    // The caller that reports itself silences the box, not the verdict.
    m.silent_check = 1;
    machining::veriseg();
    m.silent_check = 0;
    EXPECT_EQ(m.gouge_verdict, c.verdict);
    double d = -1;
    machining::check_repass_path(c.x1, c.y1, c.x2, c.y2, d);
    EXPECT_NEAR(d, c.distance, 1e-9);
    ASSERT_EQ(drive.boxes().count(), boxes + (c.warned ? 1 : 0));
    double t = 7;
    int segment = 0;
    machining::verirect(c.x1, c.y1, c.x2, c.y2, t, segment);
    EXPECT_NEAR(t, c.t, 1e-12);
    EXPECT_EQ(segment, c.segment);
    EXPECT_EQ(m.gouge_verdict, c.t <= 1 ? 1 : 0);
    if (c.t <= 1) {
      ASSERT_EQ(drive.boxes().count(), boxes + (c.warned ? 2 : 1));
      EXPECT_EQ(drive.boxes().asked(drive.boxes().count() - 1).text(), frame::text(1059));
    }
  }
  // The verdict is the checks' own: the error reporter's switch stays off.
  EXPECT_EQ(rt::trap_globals().suppress_next_error, 0);
  // verirect passes over the bounds of the active range, and reports the
  // first crossing in step order, not the nearest.
  m.active_range_first_segment = 1;
  double t = 7;
  int segment = 0;
  machining::verirect(5, -1, 5, 1, t, segment);
  EXPECT_EQ(t, 2);
  EXPECT_EQ(segment, 0);
  m.active_range_first_segment = 0;
  machining::verirect(12, 5, 5, -1, t, segment);
  EXPECT_EQ(segment, 1);
  EXPECT_NEAR(t, 5.0 / 6, 1e-12);  // segment 2 lies nearer the start
  EXPECT_TRUE(error_reports().empty());
}

// veriseg stops at the first contour step that fails; check_repass_path
// measures every candidate. With no contour curve the link distance is 0.
TEST_F(MoveChecks, RepassPathMeasuresEveryCandidateAndNoCurveGivesZero) {
  ASSERT_TRUE(started);
  auto& m = machining::state();
  geometry::model().current_radius = 2;
  frame::state().real_settings[frame::kGougeTolerance] = 0.1;
  frame::state().int_settings[frame::kCurrentCurve] = 1;
  std::vector<std::array<double, 2>> pts;
  for (int k = 0; k <= 60; ++k) pts.push_back({double(k), k >= 50 ? 0.9 : 0.0});
  contour(pts);
  ASSERT_GE(m.segment_count, 3);
  // A move along y = 1.5 from x = 2 to x = 58: 1.5 off the first steps,
  // 0.6 off the last.
  m.silent_check = 1;
  move(2, 1.5, 58, 1.5);
  machining::veriseg();
  EXPECT_NEAR(clearance(), 1.5, 1e-9);
  EXPECT_EQ(m.gouge_verdict, 1);
  double d = -1;
  machining::check_repass_path(2, 1.5, 58, 1.5, d);
  EXPECT_NEAR(d, 0.6, 1e-9);
  // No contour curve: text 1078, and 0 so that no direct link is made.
  frame::state().int_settings[frame::kCurrentCurve] = 0;
  d = 55;
  machining::check_repass_path(2, 1.5, 58, 1.5, d);
  EXPECT_EQ(d, 0);
  ASSERT_EQ(drive.boxes().count(), 1u);
  EXPECT_EQ(drive.boxes().asked(0).text(), frame::text(1078));
  // An empty contour measures nothing.
  frame::state().int_settings[frame::kCurrentCurve] = 1;
  contour({});
  machining::check_repass_path(2, 1.5, 58, 1.5, d);
  EXPECT_EQ(d, 9999);
  EXPECT_TRUE(error_reports().empty());
}

// The trajectory check on hand-made elements against a square outline of
// side 20 with the tool (R = 2) outside it.
TEST_F(MoveChecks, TrajectoryCheckMeasuresEveryFeedStep) {
  ASSERT_TRUE(started);
  auto& m = machining::state();
  auto& f = frame::state();
  geometry::model().current_radius = 2;
  contour({{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}});
  struct Case {
    const char* what;
    std::vector<Rec> recs;
    double min;
    std::vector<int> gouges;  // records, counted from the element's first
  };
  const Case cases[] = {
      // The first step crosses the contour: measured from the first point.
      {"first feed step", {{1, 5, -2}, {1, 5, 2}, {1, 8, -2}}, 0, {2, 3}},
      // A rapid across the contour is not measured; the step after it is,
      // from the rapid's point.
      {"rapid then feed", {{1, 5, -2}, {0, 5, 5}, {1, 6, 5}, {1, 6, -2}}, 0, {4}},
      {"clear path", {{1, -2, -2}, {1, 10, -2}, {1, 22, -2}, {1, 22, 10}}, 2, {}},
      {"a removed record is passed over", {{1, 5, -2}, {1, 5, 3, 1, -2}, {1, 9, -2}}, 2, {}},
      {"a program line is passed over", {{1, 5, -2}, {-1, 0, 0}, {1, 9, -1.5}}, 1.5, {3}},
      {"code 29 measured at the tool centre", {{29, 5, 0, 1, 0, 0, -1000}, {29, 9, 0, 1, 0, 0, -1000}}, 2, {}},
      {"just at the tolerance", {{1, 5, -1.98}, {1, 9, -1.98}}, 1.98, {}},
      {"just beyond the tolerance", {{1, 5, -1.979}, {1, 9, -1.979}}, 1.979, {1, 2}},
      {"one record", {{1, 5, -1}}, 1, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int e = element(c.recs, 2);
    const int first = f.int_settings[frame::kToolPathRecordCount] - int(c.recs.size()) + 1;
    m.show_check_progress = 1;  // a one-record element divides by nothing
    const machining::TrajectoryReport r = machining::veritray(e);
    m.show_check_progress = 0;
    EXPECT_NEAR(r.min, c.min, 1e-5);
    std::vector<int> want;
    for (int g : c.gouges) want.push_back(first + g - 1);
    EXPECT_EQ(gouge_records(r), want);
    EXPECT_EQ(m.element_first_record, first);
    EXPECT_EQ(m.gouge_verdict, c.min < 1.98 - 1e-9 ? 1 : 0);
  }
  EXPECT_EQ(rt::trap_globals().suppress_next_error, 0);
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(MoveChecks, TrajectoryCheckReportsDrawsAndShowsItsResult) {
  ASSERT_TRUE(started);
  auto& m = machining::state();
  auto& f = frame::state();
  contour({{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}});
  // The job driver judges the steps by current_radius; the final message
  // gives the distance from the element's radius.
  geometry::model().current_radius = 2.5;
  f.int_settings[frame::kCurrentCurve] = 7;
  // Files of the caller on the numbers the old check closed stay open.
  auto& files = rt::files();
  files.open_random(11, machining::kCoordinateListFile, 10);
  const int e = element({{1, 5, -3}, {1, 9, -2.1}, {1, 13, -3}}, 3);
  const size_t boxes = drive.boxes().count();
  std::vector<int> shown;
  QObject watching;
  QObject::connect(forms::Vorlan().ProgressBar1, &QProgressBar::valueChanged, &watching, [&](int v) {
    if (v >= 70) shown.push_back(v);
  });
  m.show_check_progress = 1;
  const auto r = machining::veritray(e);
  m.show_check_progress = 0;
  EXPECT_NEAR(r.min, 2.1, 1e-5);
  ASSERT_EQ(r.gouges.size(), 2u);  // both steps come within 2.48
  EXPECT_EQ(r.gouges[0].segment, 1);
  // Two gouges, then the final one: three boxes at the corner.
  ASSERT_EQ(drive.boxes().count(), boxes + 3);
  EXPECT_EQ(drive.boxes().asked(boxes).text().rfind(frame::text(1068), 0), 0u);
  EXPECT_EQ(drive.boxes().asked(boxes).input.x_twips, 0);
  EXPECT_EQ(drive.boxes().asked(boxes + 2).text(),
            frame::text(1073) + frame::formato(std::fabs(2.1 - 3.0), "#######0.####"));
  EXPECT_EQ(m.gouge_verdict, 1);
  EXPECT_TRUE(forms::Vorlan().lastmensaje->text() == rt::to_qstring(frame::text(1075) + "2.1"));
  EXPECT_FALSE(forms::Vorlan().lastmensaje->isHidden());
  EXPECT_EQ(f.int_settings[frame::kCurrentCurve], 7);
  EXPECT_TRUE(files.is_open(11));
  // Progress from 70 in steps of at least 5: records 2 and 3 of 3.
  EXPECT_EQ(shown, (std::vector<int>{85, 100}));
  // The percentage beside the bar says the same.
  EXPECT_EQ(forms::Vorlan().Text5->text().toStdString(), "100 %");
  // The gouging steps went light red, then back; command 169 adds the
  // contour segment and its offset line.
  EXPECT_EQ(in_colour(12, {view::Primitive::kLine}).size(), 2u);
  EXPECT_TRUE(in_colour(10).empty());
  canvas.ops.clear();
  frame::command_state().current_command = 169;
  machining::state().prepared_contour_curve = 1;
  const auto r169 = machining::veritray(element({{1, 5, -2.5}, {1, 9, -1}}, 2, 1));
  frame::command_state().current_command = 0;
  ASSERT_EQ(r169.gouges.size(), 1u);
  const auto segment = in_colour(10, {view::Primitive::kLine});
  ASSERT_EQ(segment.size(), 1u);
  EXPECT_NEAR(segment[0].y1, 0, 1e-6);
  const auto offset = in_colour(11, {view::Primitive::kLine});
  ASSERT_EQ(offset.size(), 1u);
  EXPECT_NEAR(offset[0].y1, 2, 1e-6);  // turned to the path: below the contour, y up
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(MoveChecks, MalformedElementsAreRefusedOnceNamingFileAndRecord) {
  ASSERT_TRUE(started);
  auto& f = frame::state();
  contour({{0, 0}, {20, 0}});
  geometry::model().current_radius = 2;
  struct Case {
    const char* what;
    std::vector<Rec> recs;
    int last_shift;  // added to the index's last record
    const char* file;
    int record;  // counted from the element's first (0: the element)
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {"range beyond reg44.dat", {{1, 1, 1}}, 5, "regs44.dat", 0},
      {"range out of order", {{1, 1, 1}, {1, 2, 2}}, -2, "regs44.dat", 0},
      {"not a number", {{1, 1, 1}, {1, nan, 2}}, 0, "reg44.dat", 2},
      {"absurd code-29 direction", {{29, 1, 1, 1, 0, 3e6, 0}}, 0, "reg44.dat", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int e = element(c.recs, 2);
    const int first = f.int_settings[frame::kToolPathRecordCount] - int(c.recs.size()) + 1;
    if (c.last_shift != 0) {
      auto& files = rt::files();
      files.open_random(90, machining::kToolPathIndexFile, machining::kToolPathSlot);
      auto idx = machining::tool_path_index_layout.decode(files.get(90, e));
      idx.last_record += c.last_shift;
      files.put(90, e, machining::tool_path_index_layout.encode(idx));
      files.close(90);
    }
    for (int check = 0; check < 2; ++check) {
      const size_t boxes = drive.boxes().count();
      if (check == 0) machining::veritray(e);
      else machining::veriretro(e);
      ASSERT_EQ(drive.boxes().count(), boxes + 1);
      const std::string text = drive.boxes().asked(boxes).text();
      EXPECT_NE(text.find(c.file), std::string::npos) << text;
      const std::string number = frame::formato(double(c.record ? first + c.record - 1 : e), "");
      EXPECT_EQ(text.substr(text.size() - number.size()), number) << text;
    }
  }
  // An element beyond the index, and element 0.
  const size_t boxes = drive.boxes().count();
  machining::veritray(99);
  machining::veritray(0);
  machining::veriretro(0);
  ASSERT_EQ(drive.boxes().count(), boxes + 3);
  EXPECT_EQ(drive.boxes().asked(boxes + 1).text(), frame::text(1064));
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(MoveChecks, RetractCheckMarksEachTurnWithOneMessage) {
  ASSERT_TRUE(started);
  struct Case {
    const char* what;
    std::vector<Rec> recs;
    std::vector<int> turns;  // counted from the element's first record
  };
  const Case cases[] = {
      {"two points", {{1, 0, 0}, {1, 5, 0}}, {}},
      {"a right angle is no turn", {{1, 0, 0}, {1, 5, 0}, {1, 5, 5}}, {}},
      {"sharper than a right angle", {{1, 0, 0}, {1, 5, 0}, {1, 4, 5}}, {2}},
      {"a repeated point hides the reversal", {{1, 0, 0}, {1, 5, 0}, {1, 5, 0}, {1, 0, 0}}, {}},
      {"unchecked records do not break the window",
       {{1, 0, 0}, {1, 5, 0}, {0, 9, 9}, {1, 7, 7, 0, -2}, {1, 4, 1}, {1, 0, 0}},
       {2}},
      {"zigzag: every inner point", {{1, 0, 0}, {1, 5, 0}, {1, 0, 1}, {1, 5, 1}}, {2, 3}},
  };
  auto& f = frame::state();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int e = element(c.recs, 2);
    const int first = f.int_settings[frame::kToolPathRecordCount] - int(c.recs.size()) + 1;
    const size_t boxes = drive.boxes().count();
    canvas.ops.clear();
    const auto turns = machining::veriretro(e);
    std::vector<int> got;
    for (const auto& p : turns) got.push_back(p.record - first + 1);
    EXPECT_EQ(got, c.turns);
    ASSERT_EQ(drive.boxes().count(), boxes + (c.turns.empty() ? 0 : 1));
    if (!c.turns.empty()) {
      EXPECT_EQ(drive.boxes().asked(boxes).text(), frame::text(1080));
    }
    // Each turn: a cross (two lines) and the step after it in light red.
    EXPECT_EQ(in_colour(12).size(), 3 * c.turns.size());
  }
  // Setting 85 crosses every checked point as well.
  f.int_settings[frame::kMarkRetractPoints] = 1;
  canvas.ops.clear();
  machining::veriretro(element({{1, 0, 0}, {1, 5, 0}, {1, 4, 5}}, 2));
  EXPECT_EQ(in_colour(12).size(), 2 * 3 + 3u);
  EXPECT_TRUE(error_reports().empty());
}

}  // namespace
