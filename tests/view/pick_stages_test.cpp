// The stages of a pick after its searches: the segment pick of the segment
// stepper and its read-out, the offset read-out of a path pick, the axis
// points of a user coordinate system, the mouse points of the curve
// correction and the parameter picks with their markers.

#include <QFontMetrics>
#include <QLineEdit>
#include <tuple>

#include "correction/asociar.h"
#include "correction/corr_curv.h"
#include "frame/slots.h"
#include "geometry/numerics.h"
#include "geometry/sampling.h"
#include "machining/state.h"
#include "pick_fixture.h"
#include "view/pick_stages.h"

namespace {

class PickStages : public PickView {
 protected:
  // A segment of tramos.dat: world start and end, and the whole number after
  // them whose sign gives the colour.
  static std::string segment(double x1, double z1, double x2, double z2, int32_t link = 1) {
    PackedRecord r(122);
    r.at(0, x1).at(8, 0.0).at(16, z1).at(24, x2).at(32, 0.0).at(40, z2).at(48, link);
    return r.bytes;
  }
  void write(const char* path, int length, const std::vector<std::string>& records) {
    rt::FileTable& f = rt::files();
    f.close(90);
    f.open_random(90, path, length);
    for (size_t i = 0; i < records.size(); ++i) f.put(90, int64_t(i + 1), records[i]);
    f.close(90);
  }
  // The pointer moves to (x, y): the hover commands pick there.
  void hover(double x, double y) { view::Picture1_MouseMove(0, 0, float(x), float(y)); }
  // Correction points along curve 2 (z = 200) at the given x.
  void correction_points(std::initializer_list<float> xs) {
    std::vector<std::string> recs;
    for (float x : xs) recs.push_back(PackedRecord(100).at(0, x).at(4, 0.0f).at(8, 200.0f).bytes);
    write("c:\\K_T_R\\temp\\filepuun.dat", 100, recs);
    correction::state().correction_point_count = int(xs.size());
  }
};

// Segment 1 lies on the surface at y = 0, segment 2 (drawn in colour 6) at
// y = 20, both from x = 0 to 100.
TEST_F(PickStages, SegmentPickTakesTheNearestSegmentWhoseFootLiesOnIt) {
  write("c:\\K_T_R\\temp\\tramos.dat", 122, {segment(0, 0, 100, 0), segment(0, -20, 100, -20, -3)});
  view::state().path_segment_count = 2;
  cmd().current_command = 178;
  rt::FileTable& f = rt::files();
  // Files another routine holds under numbers 3 and 5 stay open.
  f.open_random(3, "c:\\K_T_R\\temp\\other3.dat", 10);
  f.open_random(5, "c:\\K_T_R\\temp\\other5.dat", 10);
  auto& c = cmd();
  struct Case {
    double x, y;
    int segment;
  };
  // On the prolongation 5 units past the end: nothing; on the perpendicular
  // through the end: taken; 10 units from both: the lower number.
  for (const Case k : {Case{105, 0, 0}, Case{100, 5, 1}, Case{50, 18, 2}, Case{50, 10, 1}}) {
    hover(k.x, k.y);
    EXPECT_EQ(c.segment_step_index, k.segment == 0 ? 0 : k.segment) << k.x << " " << k.y;
    EXPECT_EQ(pick().picked_element, 0);
    if (k.segment == 2) {
      // Drawn in the colour of the highlight before, listed with the number
      // of segments, marked as a link back, and kept for the stepper.
      EXPECT_EQ(frame::state().message_text,
                frame::text(502) + "2" + frame::text(503) + "2" + frame::text(504));
      const auto drawn = in_colour(11, {view::Primitive::kLine});
      ASSERT_FALSE(drawn.empty());
      EXPECT_EQ(drawn.back().y1, 20);
      EXPECT_EQ(c.segment_mark_colour, 6);
      EXPECT_EQ(c.segment_mark_line[1], 20);
    }
  }
  EXPECT_TRUE(f.is_open(3));
  EXPECT_TRUE(f.is_open(5));
  EXPECT_FALSE(f.is_open(2));

  // From the offset positions: segment 1 moved down to z = -40 at both ends.
  // The file is opened for the pick when nobody has it open, and closed again.
  PackedRecord offset(91);
  offset.at(2, 0.0f).at(6, 0.0f).at(10, -40.0f).at(14, 0.0f).at(18, 0.0f).at(83, 100.0f).at(87, 0.0f);
  write("c:\\K_T_R\\temp\\regs44prev.dat", 91, {offset.bytes, PackedRecord(91).bytes});
  frame::state().int_settings[frame::kSegmentsFromPreliminaryPath] = 1;
  hover(50, 40);
  EXPECT_EQ(c.segment_step_index, 1);
  EXPECT_FALSE(f.is_open(441));
  EXPECT_TRUE(error_reports().empty());
}

TEST(SegmentTest, ShortSegmentsMeasureFromTheirEnds) {
  frame::state().real_settings[frame::kVanishingLength] = 0.5;
  const auto foot = view::segment_test({0, 0}, {0.3, 0}, {0.15, 4});
  EXPECT_EQ(foot.hit, 1);
  EXPECT_NEAR(foot.distance, std::hypot(0.15, 4.0), 1e-12);
  frame::state().real_settings[frame::kVanishingLength] = 0;
  EXPECT_NEAR(view::segment_test({0, 0}, {0.3, 0}, {0.15, 4}).distance, 4.0, 1e-12);
}

TEST_F(PickStages, OffsetReadOutCutsItsLineAndListsByApplication) {
  auto& s = frame::state();
  geometry::numerics().tool_side_sign = -1;
  view::OffsetPick p;
  p.world = {0, 10, 0, 0};
  p.direction = {0, 1, 0, 0};
  p.value = 45000, p.second_value = 2, p.element = 7, p.point = 3;
  rt::Trap t("test ");
  view::offset_readout(t, p);
  EXPECT_NEAR(lines.at(1).X2 - lines.at(1).X1, -30000, 1e-6);
  EXPECT_EQ(view::state().marker_lines[1].end[1], 10 - 45000);
  EXPECT_NE(s.message_text.find(frame::text(498) + "7"), std::string::npos) << s.message_text;
  EXPECT_NE(s.message_text.find(frame::text(501) + "3"), std::string::npos);
  s.app_mode = 15;
  view::offset_readout(t, p);
  EXPECT_EQ(s.message_text, " X 10.0 Y 0.0 Z 0.0 I 1.0 J 0.0 K 0.0" + frame::text(499) + "45000.0");
  // The element history keeps the last two elements picked.
  s.int_settings[frame::kSegmentPickOption] = 1;
  view::element_history(4);
  view::element_history(9);
  view::element_history(9);
  EXPECT_EQ(s.int_settings[frame::kPreviousPickedElement], 4);
  EXPECT_EQ(s.int_settings[frame::kLastPickedElement], 9);
  EXPECT_EQ(s.int_settings[frame::kSegmentPickOption], 0);
}

TEST_F(PickStages, AxisPointsCycleAndMarkTheNextButton) {
  std::vector<std::pair<int, int>> faces;
  frame::upcalls().colour_panel_button = [&](int b, int colour) { faces.emplace_back(b, colour); };
  auto& g = geometry::model();
  g.axis_point_step = 1;
  frame::state().int_settings[frame::kCurrentCurve] = 2;
  cmd().current_command = 197;
  double x = 0, y = 0, z = 0;
  int found = 0;
  for (double at : {10.0, 20.0, 30.0}) view::ptoinicio(at, -200, x, y, z, found);
  EXPECT_EQ(g.axis_point_taken, (std::array<int, 4>{0, 1, 1, 1}));
  EXPECT_EQ(g.axis_point_step, 1);
  EXPECT_NEAR(g.axis_points[3][1], 30, 1e-6);
  EXPECT_NEAR(g.axis_points[3][3], 200, 1e-6);
  // The last pick marks button 13, then the other two plain.
  ASSERT_GE(faces.size(), 3u);
  EXPECT_EQ(std::vector(faces.end() - 3, faces.end()), (std::vector<std::pair<int, int>>{{13, 14}, {14, 7}, {15, 7}}));
  // A pivot pick takes no axis point.
  pick().view_drag_active = 1;
  view::ptoinicio(60, -200, x, y, z, found);
  EXPECT_NEAR(g.axis_points[1][1], 10, 1e-6);
  EXPECT_EQ(g.axis_point_step, 1);
  frame::upcalls().colour_panel_button = nullptr;
}

TEST_F(PickStages, MousePointsShowTheirNeighboursAndCollectClicks) {
  frame::state().int_settings[frame::kCurrentCurve] = 2;
  cmd().current_command = 119;
  correction_points({10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
  struct Case {
    double x;
    bool two;
    double first_end, second_end;
  };
  // On point 5: points 4 and 5. Between 6 and 7, nearer 7: 6 and 7. Before
  // the first point: the first alone.
  auto readouts = [] {
    const std::string& m = frame::state().message_text;
    size_t n = 0;
    for (size_t at = m.find("DXYZ"); at != std::string::npos; at = m.find("DXYZ", at + 1)) ++n;
    return n;
  };
  for (const Case k : {Case{50, true, 40, 50}, Case{68, true, 60, 70}, Case{5, false, 10, 0}}) {
    hover(k.x, -200);
    ASSERT_TRUE(lines.at(1).Visible) << k.x;
    EXPECT_NEAR(lines.at(1).X2, k.first_end, 1e-4) << k.x;
    if (k.two) {
      EXPECT_NEAR(lines.at(2).X2, k.second_end, 1e-4) << k.x;
    }
    EXPECT_EQ(readouts(), k.two ? 2u : 1u) << k.x;
  }
  // A list of one point has one neighbour.
  correction_points({10});
  lines.at(1).X2 = -1;
  hover(30, -200);
  EXPECT_NEAR(lines.at(1).X2, 10, 1e-4);
  EXPECT_EQ(readouts(), 1u);
  EXPECT_TRUE(error_reports().empty());

  // Clicks collect points with the tangent there, past the first hundred.
  for (int i = 1; i <= 101; ++i) click(i % 2 ? 20 : 80, -200);
  EXPECT_EQ(cmd().added_point_picks, 101);
  EXPECT_NEAR(cmd().added_point_table.at(1)[1], 20, 1e-6);
  EXPECT_NEAR(cmd().added_point_table.at(100)[1], 80, 1e-6);
  EXPECT_GT(cmd().added_point_table.at(101)[4], 0);
  EXPECT_EQ(in_colour(4, {view::Primitive::kCircle}).size(), 101u);
}

// A click well beside the selected curve (beyond the pick tolerance, within
// its extent) takes the curve's nearest point; nothing is reported missed.
TEST_F(PickStages, MousePointsBesideTheSelectedCurveTakeItsNearestPoint) {
  frame::state().int_settings[frame::kCurrentCurve] = 2;
  cmd().current_command = 119;
  correction_points({10, 50, 90});
  struct Case {
    double x, y;
  };
  const Case clicks[] = {{30, -240}, {70, -165}, {50, -245}};
  for (const Case k : clicks) click(k.x, k.y);
  ASSERT_EQ(cmd().added_point_picks, 3);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(cmd().added_point_table.at(size_t(i))[1], clicks[i - 1].x, 1e-4) << i;
    EXPECT_NEAR(cmd().added_point_table.at(size_t(i))[3], 200, 1e-4) << i;
  }
  EXPECT_EQ(frame::state().message_text.find(frame::text(480)), std::string::npos);
}

TEST_F(PickStages, ParameterPicksMoveTheirMarkersAndTakeTheParameters) {
  auto& s = frame::state();
  auto& cs = correction::state();
  s.app_mode = 17;
  s.int_settings[frame::kCurrentCurve] = 2;
  cs.correction_points_shown = 1;
  auto& box = *correction::Corr_Curv().Text15.at(4);
  const QString design = box.text();
  // Command 50 takes both ends: both old markers are redrawn plain and both
  // move, but neither parameter is taken.
  auto circles = [&](int colour, double x, double y) {
    int n = 0;
    for (const auto& p : in_colour(colour, {view::Primitive::kCircle})) n += p.x1 == x && p.y1 == y;
    return n;
  };
  cmd().current_command = 50;
  click(40, -200);
  EXPECT_EQ(circles(3, 0, 0), 2);  // where the markers start
  EXPECT_EQ(circles(4, 40, -200), 1);
  EXPECT_EQ(pick().range_start_marker.x, 40);
  EXPECT_EQ(pick().range_end_marker.x, 40);
  EXPECT_EQ(cs.range_start_parameter, 0);
  EXPECT_EQ(box.text(), design);
  // Command 38 takes the start.
  cmd().current_command = 38;
  click(60, -200);
  EXPECT_NEAR(cs.range_start_parameter, 0.6, 1e-6);
  EXPECT_EQ(box.text(), QStringLiteral("0.6"));
  // The start on another curve: the foot of the click on curve 3 is kept, the
  // box shows the parameter on the current curve.
  cs.start_on_other_curve = 1;
  canvas.ops.clear();
  click(25, -300);
  EXPECT_NEAR(s.real_settings[frame::kStartOnOtherCurve], 25, 1e-6);
  EXPECT_NEAR(s.real_settings[56], 300, 1e-6);
  EXPECT_NEAR(s.real_settings[62], 200, 1e-6);  // its foot on the current curve
  EXPECT_NEAR(cs.range_start_parameter, 0.6, 1e-6);
  EXPECT_EQ(box.text(), QStringLiteral("0.25"));
  EXPECT_EQ(circles(13, 25, -300), 1);
  EXPECT_EQ(circles(13, 25, -200), 1);
  cs.start_on_other_curve = 0;
  // Association: both flags take the parameter on the destination curve.
  cmd().pick_origin_start = cmd().pick_destination_start = 1;
  cs.destination_curve = 4;
  click(70, -400);
  EXPECT_NEAR(geometry::numerics().origin_start_parameter, 0.7, 1e-6);
  EXPECT_NEAR(geometry::numerics().destination_start_parameter, 0.7, 1e-6);
  // The flagged box of the association panel shows the parameter.
  EXPECT_EQ(correction::Asociar().Text15.at(9)->text(), QStringLiteral("0.7"));
  // Without a destination curve there is nothing to pick on.
  cs.destination_curve = 0;
  click(40, -400);
  click(40, -200);
  EXPECT_NEAR(geometry::numerics().destination_start_parameter, 0.7, 1e-6);
  EXPECT_TRUE(error_reports().empty());
}

// The association panel's parameters are picked on its own curves while the
// correction works on another: the current curve is theirs for the pick only.
TEST_F(PickStages, AnAssociationParameterIsPickedOnThePanelsCurveNotTheCurrentOne) {
  frame::state().app_mode = 17;
  frame::state().int_settings[frame::kCurrentCurve] = 2;
  auto& cs = correction::state();
  cs.origin_curve = 3, cs.destination_curve = 4;
  auto& a = correction::Asociar();
  struct Case {
    int command;
    int commands::State::*flag;
    double x, y;
    double geometry::Numerics::*parameter;
    int box;
  } cases[] = {{38, &commands::State::pick_origin_start, 56.25, -300, &geometry::Numerics::origin_start_parameter, 9},
               {44, &commands::State::pick_destination_end, 30, -400, &geometry::Numerics::destination_end_parameter, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    cmd().*c.flag = 1;
    cmd().current_command = c.command;
    click(c.x, c.y);
    EXPECT_NEAR(geometry::numerics().*c.parameter, c.x / 100, 1e-6);
    const QLineEdit& box = *a.Text15.at(c.box);
    EXPECT_EQ(box.text(), QString::number(c.x / 100));
    // Shown whole, from its start, in the narrow box.
    EXPECT_EQ(box.cursorPosition(), 0);
    EXPECT_LE(QFontMetrics(box.font()).horizontalAdvance(box.text()), box.width() - 8) << box.font().pointSizeF();
    EXPECT_EQ(frame::state().int_settings[frame::kCurrentCurve], 2);
    cmd().*c.flag = 0;
  }
  EXPECT_TRUE(error_reports().empty());
}

// The correction panel's parameter labels make the next pick take the start
// or the end of the stretch for added points, not the correction range.
TEST_F(PickStages, ParameterLabelsMakeTheNextPickTakeTheAddedStretch) {
  frame::state().app_mode = 17;
  frame::state().int_settings[frame::kCurrentCurve] = 2;
  auto& cs = correction::state();
  cs.correction_points_shown = 1;
  const double range_start = cs.range_start_parameter, range_end = cs.range_end_parameter;
  // "Parámetro inicio" then "Parámetro final", each followed by its pick.
  for (auto [label, command, x] : {std::tuple<int16_t, int, double>{9, 38, 30}, {8, 44, 80}}) {
    correction::corrcurvLabel10_Click(label);
    cmd().current_command = command;
    click(x, -200);
  }
  EXPECT_NEAR(cs.add_start_parameter, 0.3, 1e-6);
  EXPECT_NEAR(cs.add_end_parameter, 0.8, 1e-6);
  // The correction window's boxes show the stretch.
  EXPECT_EQ(correction::Corr_Curv().Text15.at(9)->text(), QStringLiteral("0.3"));
  EXPECT_EQ(correction::Corr_Curv().Text15.at(8)->text(), QStringLiteral("0.8"));
  EXPECT_EQ(cs.range_start_parameter, range_start);  // the range is left alone
  EXPECT_EQ(cs.range_end_parameter, range_end);
  EXPECT_TRUE(error_reports().empty());
  geometry::numerics().point_add_mode = 0;  // as the panel's end button leaves it
}

// The range picked on the current curve (curve 2, x from 0 to 100) is the
// range the correction samples into its point files.
TEST_F(PickStages, RangePickedOnTheCurveIsTheRangeSampled) {
  auto& s = frame::state();
  s.app_mode = 17;
  s.int_settings[frame::kCurrentCurve] = 2;
  s.real_settings[frame::kLongestPointStep] = 5.0;
  correction::state().correction_points_shown = 1;
  cmd().current_command = 38;
  click(20, -200);
  cmd().current_command = 44;
  click(70, -200);
  cmd().current_command = 0;
  int status = 1;
  geometry::recoef_puntos(status);
  ASSERT_EQ(status, 0);
  std::vector<double> xs;
  const std::string dense = drive.read(geometry::kDensePointsPath);
  for (size_t at = 0; at < dense.size();) {
    xs.push_back(rt::read_number(dense.substr(at, dense.find(',', at) - at)));
    const size_t end = dense.find('\n', at);
    at = end == std::string::npos ? dense.size() : end + 1;
  }
  ASSERT_GE(xs.size(), 2u);
  EXPECT_NEAR(xs.front(), 20, 1e-3);
  EXPECT_NEAR(xs.back(), 70, 1e-3);
  for (double x : xs) EXPECT_TRUE(x > 20 - 1e-3 && x < 70 + 1e-3) << x;
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(PickStages, PaintAsksTheTimerForARepaintExceptUnderCommand67) {
  auto& v = view::state();
  v.repaint_request = 0;
  cmd().current_command = 67;
  view::Picture1_Paint();
  EXPECT_EQ(v.repaint_request, 0);
  cmd().current_command = 0;
  view::Picture1_Paint();
  EXPECT_EQ(v.repaint_request, 2);
}

}  // namespace
