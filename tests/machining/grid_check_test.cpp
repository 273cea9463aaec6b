// The grid check on a contour split and gridded by the program's own
// routines: one table of moves (crossings, segment ends, zero length, far
// moves, the tolerance limits), the curve box, and the warning.

#include "frame/texts.h"
#include "machining/grid_check.h"
#include "path_assembly_fixture.h"

namespace {

class GridCheck : public PathAssemblyTest {
 protected:
  // The move's clearance and verdict through the check's hand-over.
  std::pair<double, int> check(double x1, double y1, double x2, double y2) {
    auto& rs = frame::state().real_settings;
    rs[frame::kCheckedMoveStart] = x1, rs[frame::kCheckedMoveStart + 1] = y1;
    rs[frame::kCheckedMoveEnd] = x2, rs[frame::kCheckedMoveEnd + 1] = y2;
    machining::verisegu();
    return {rs[frame::kCheckedMoveClearance], machining::state().gouge_verdict};
  }
};

TEST_F(GridCheck, MovesAgainstTheContour) {
  ASSERT_TRUE(started);
  geometry::model().current_radius = 2;
  frame::state().real_settings[frame::kGougeTolerance] = 0.5;
  machining::state().silent_check = 1;
  // From (0, 0) to (10, 0) to (10, 10), in segments of 1.
  std::vector<std::array<double, 2>> points;
  for (int k = 0; k <= 10; ++k) points.push_back({double(k), 0});
  for (int k = 1; k <= 10; ++k) points.push_back({10, double(k)});
  contour(points);
  struct Case {
    const char* what;
    double x1, y1, x2, y2;
    double distance;
    int verdict;
  };
  const Case cases[] = {
      // Every end and foot lies at least 0.5 from the crossing.
      {"crossing mid-segment, far from ends and feet", 5.5, -40, 5.5, 40, 0, 1},
      {"crossing at a slant", 3.2, -1, 6.6, 1, 0, 1},
      {"beside, clear", 2, 3, 7, 3, 3, 0},
      {"just inside the tolerance", 2, 1.5, 7, 1.5, 1.5, 0},
      {"beyond the tolerance", 2, 1.4, 7, 1.4, 1.4, 1},
      {"ending on a segment's end", 12, -3, 10, 0, 0, 1},
      {"at right angles through the contour's first point", 0, -1, 0, 1, 1, 1},
      {"one point near the corner", 9, 1, 9, 1, 1, 1},
      {"one point, nothing near", 50, 50, 50, 50, 9999, 0},
      {"a far move", 20, 20, 30, 20, 9999, 0},
      // The reach of a search is R + 1 - 0.005 beyond the move's box.
      {"a step just within the reach", 12.9949, 3, 14, 20, 2.9949, 0},
      {"a step just beyond it", 12.9951, 3, 14, 20, 9999, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [d, verdict] = check(c.x1, c.y1, c.x2, c.y2);
    EXPECT_NEAR(d, c.distance, 1e-9);
    EXPECT_EQ(verdict, c.verdict);
  }
}

// Segments whose ends both lie beyond one side of the contour curve's box
// are not measured; a curve that is not in the table leaves nothing out.
TEST_F(GridCheck, TheCurveBoxLeavesOutSegmentsBeyondIt) {
  ASSERT_TRUE(started);
  geometry::model().current_radius = 1;
  contour({{0, 0}, {10, 0}});
  auto& table = geometry::model().curve_real_table;
  table.resize(4, 1);
  frame::state().real_settings[frame::kCurveBoxMargin] = 5;
  struct Case {
    const char* what;
    int curve;
    double centre_x, half;
    double distance;
  };
  // The move crosses the contour at (5, 0); m2 = 2 * 5 + 50 = 60.
  const Case cases[] = {
      {"the box holds the contour", 1, 5, 7, 0},
      {"the box ends short of it", 1, -115.5, 1, 9999},
      {"no such curve", 2, -1000, 1, 0},
      {"no contour curve", 0, -1000, 1, 0},
  };
  machining::state().silent_check = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame::state().int_settings[frame::kCurrentCurve] = -c.curve;
    table.at(1, 1) = c.centre_x, table.at(2, 1) = 0, table.at(4, 1) = c.half;
    EXPECT_EQ(check(5, -0.5, 5, 0.5).first, c.distance);
  }
}

// An interfering move leaves its warning in message_text; it is asked only
// while no check switch is on, and logged.
TEST_F(GridCheck, AnInterferingMoveWarnsUnlessACheckSwitchIsOn) {
  ASSERT_TRUE(started);
  geometry::model().current_radius = 2;
  contour({{0, 0}, {10, 0}});
  auto& m = machining::state();
  struct Case {
    int silent, lead_in, lead_out;
    bool asked;
  };
  for (const Case c : {Case{0, 0, 0, true}, Case{1, 0, 0, false}, Case{0, 1, 0, false}, Case{0, 0, 1, false}}) {
    m.silent_check = c.silent, m.lead_in_check = c.lead_in, m.lead_out_check = c.lead_out;
    const size_t boxes = drive.boxes().count();
    frame::state().message_text.clear();
    check(2, 1, 7, 1);
    EXPECT_EQ(m.gouge_verdict, 1);
    ASSERT_EQ(drive.boxes().count(), boxes + (c.asked ? 1 : 0));
    const rt::Bytes text = c.asked ? drive.boxes().asked(boxes).text() : frame::state().message_text;
    EXPECT_EQ(text.rfind(frame::text(1055), 0), 0u) << text;
  }
  if (rt::files().is_open(frame::kMessageLog.channel)) {
    rt::files().flush(frame::kMessageLog.channel);
    EXPECT_NE(drive.read(frame::kMessageLog.path()).find(frame::text(993)), std::string::npos);
  }
  // A clear move changes neither.
  m.silent_check = 0;
  const size_t boxes = drive.boxes().count();
  check(2, 3, 7, 3);
  EXPECT_EQ(m.gouge_verdict, 0);
  EXPECT_EQ(drive.boxes().count(), boxes);
}

}  // namespace
