#include <tuple>
#include <QCoreApplication>
#include <cmath>
#include <functional>
#include <vector>

#include "forms/forms.h"
#include "commands/state.h"
#include "correction/corr_curv.h"
#include "correction/measured_points.h"
#include "correction/points.h"
#include "correction/state.h"
#include "frame/numbered_settings.h"
#include "frame/texts.h"
#include "geometry/numerics.h"
#include "machining/contour_segments.h"
#include "machining/state.h"
#include "view/elements.h"
#include "view/ucs.h"
#include "view_fixture.h"

namespace {

using view::Primitive;

class Repaint : public ViewTest {
 protected:
  Repaint() {
    auto& g = geometry::model();
    g.ucs_count = 1;
    g.ucs_matrices_inverse[1] = {0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  }
  // The lines of one colour that end at a surface point.
  int ending_at(int colour, double x, double y) const {
    int n = 0;
    for (const auto& p : canvas.ops)
      if (p.colour == colour && p.x2 == x && p.y2 == y && p.kind != Primitive::kCircle) ++n;
    return n;
  }
  bool has_circle(double x, double y, double r, int colour) const {
    for (const auto& p : of(Primitive::kCircle))
      if (std::fabs(p.x1 - x) < 1e-4 && std::fabs(p.y1 - y) < 1e-4 && p.radius == r && p.colour == colour)
        return true;
    return false;
  }
  // Stored points 1 (kind 1), 2 (kind 2, selected) and 3 (hidden).
  void three_stored_points() {
    write_records("c:\\K_T_R\\temp\\puntos.par", 90,
                  {stored_point(10, 0, 20), stored_point(-30, 0, 40), stored_point(50, 0, 60)});
    auto& st = geometry::model().point_state_table;
    st[1] = {0, 1, 0, 1};
    st[2] = {0, 2, 1, 1};
    st[3] = {0, 1, 0, 0};
    frame::state().int_settings[frame::kStoredPointCount] = 3;
  }
};

TEST_F(Repaint, DrawsSystemsPointsToolPathsAndPartLimits) {
  auto& a = frame::state();
  a.app_mode = 4;
  three_stored_points();
  // Element 1 is shown: a point moved 3 along x by its offsets (code 29), a
  // point of validity -2 left out, and a point of type 3. Element 2 is hidden.
  write_records("c:\\K_T_R\\temp\\regs44.dat", 83, {path_element(1, 3, 1, 1, 2, 0), path_element(4, 4, 0)});
  write_records("c:\\K_T_R\\temp\\reg44.dat", 83,
                {path_point(29, 100, 0, 100, 1, 0, 1000, 0, 0), path_point(1, 500, 0, 500, 1, -2),
                 path_point(1, 200, 0, 150, 3, -1), path_point(1, 900, 0, 900)});
  a.int_settings[frame::kToolPathElementCount] = 2;
  std::filesystem::create_directories(drive.root() / "piezas");
  drive.write_text("c:\\piezas\\limites.lim", "x10,5 y2 z-3\n\n  X5 Y6  \n");

  view::painting();

  EXPECT_TRUE(error_reports().empty());
  // The base system: red axes 100 units long with green letters.
  EXPECT_EQ(ending_at(4, 100, 0), 1);   // X axis
  EXPECT_EQ(ending_at(4, 0, -100), 1);  // Z axis (up)
  EXPECT_EQ(of(Primitive::kLine).size() >= 8, true);
  EXPECT_EQ(in_colour(10).size(), 8u);  // X 2 strokes, Y 3, Z 3
  // Stored points: crosses in the colour of their kind, the selected one
  // light grey, the hidden one not at all.
  EXPECT_EQ(ending_at(11, 16, -20), 1);
  EXPECT_EQ(ending_at(7, -24, -40), 1);
  EXPECT_EQ(ending_at(11, 56, -60) + ending_at(10, 56, -60) + ending_at(7, 56, -60), 0);
  // The tool path: a square at the first point (moved to x 103), then on to
  // the type-3 point in green; the hidden element draws nothing.
  int square = 0, on_to_third = 0, hidden = 0;
  for (const auto& p : canvas.ops) {
    if (p.colour == 5 && p.kind == Primitive::kLine && p.x1 == 108 && p.y1 == -95 && p.y2 == -105) ++square;
    if (p.colour == 2 && p.kind == Primitive::kLineTo && p.x1 == 108 && p.y1 == -95 && p.x2 == 200 && p.y2 == -150)
      ++on_to_third;
    if (p.x2 == 900 || p.x2 == 500) ++hidden;
  }
  EXPECT_EQ(square, 1);
  EXPECT_EQ(on_to_third, 1);
  EXPECT_EQ(hidden, 0);
  // The limits: a light-blue open polyline; a missing letter keeps its value.
  const auto blue = in_colour(9);
  ASSERT_GE(blue.size(), 3u);  // the view-centre mark, the dot, the line on
  EXPECT_EQ(blue[blue.size() - 2].x2, 10.5f);
  EXPECT_EQ(blue[blue.size() - 2].y2, 3);
  EXPECT_EQ(blue.back().kind, Primitive::kLineTo);
  EXPECT_EQ(blue.back().x2, 5);
  EXPECT_EQ(blue.back().y2, 3);
  // Extents cover the tool path and the stored points, not the systems.
  const auto& e = geometry::model().drawn_extents;
  EXPECT_DOUBLE_EQ(e[0], -30);
  EXPECT_DOUBLE_EQ(e[1], 200);
  EXPECT_DOUBLE_EQ(e[2], -150);
  EXPECT_DOUBLE_EQ(e[3], -20);
  EXPECT_EQ(view::state().scale_readout, "1.0 : 1");
}

TEST_F(Repaint, MissingOptionalFilesAreLeftOutWithoutABox) {
  auto& a = frame::state();
  a.app_mode = 4;
  a.int_settings[frame::kLaserPoints] = 1;  // laser points
  a.int_settings[frame::kDrawDrawingPoints] = 1;  // drawing points
  a.int_settings[frame::kDrawContourPoints] = 1;  // contour points
  three_stored_points();
  view::painting();
  EXPECT_TRUE(drive.boxes().records().empty());
  EXPECT_EQ(ending_at(11, 16, -20), 1);  // the layers after them still ran
  EXPECT_EQ(rt::trap_globals().error_number, 0);
  EXPECT_EQ(canvas.draw_width(), 1);
}

TEST_F(Repaint, AShortOrMissingFileIsReportedOnceNotAtEveryRepaint) {
  auto& a = frame::state();
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"laser file announcing six pairs with two",
       [&] {
         a.int_settings[frame::kLaserPoints] = 1;
         drive.write_text("c:\\K_T_R\\temp\\laslind.dat", "points (6)\n1,2\n3,4\n");
       },
       [&] {
         EXPECT_TRUE(has_circle(100, 0, 5, 10));  // what is there is drawn
         EXPECT_TRUE(has_circle(300, 0, 5, 10));
       }},
      {"sampled points missing under the normals command",
       [&] {
         a.int_settings[frame::kLaserPoints] = 0;
         commands::state().pending_command = 167;
         drive.remove("c:\\K_T_R\\temp\\laslind.dat");
       },
       [] {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.setup();
    const size_t before = error_reports().size();
    for (int repaint = 0; repaint < 3; ++repaint) {
      canvas.ops.clear();
      view::painting();
      c.check();
    }
    EXPECT_EQ(error_reports().size(), before + 1);
  }
}

TEST_F(Repaint, LaserDrawingAndContourPointsFromTheirTextFiles) {
  auto& a = frame::state();
  a.int_settings[frame::kLaserPoints] = 1;
  a.int_settings[frame::kDrawDrawingPoints] = 1;
  a.int_settings[frame::kDrawContourPoints] = 1;
  geometry::model().current_radius = 2;
  drive.write_text("c:\\K_T_R\\temp\\laslind.dat", "header\nno brackets 7\npoints (2)\n1.5,2\n3,4\n");
  drive.write_text("c:\\K_T_R\\temp\\puntos.dib", "1,2,3,0\n4,5,6,16\n7,8,9,15\n");
  drive.write_text("c:\\K_T_R\\temp\\paradib.num", " G01 X10,5 Y2 Z0 C1 I1 J0 K0\n G01 X20 Y0 Z5 C1 I0 J1 K0\n");
  view::painting();
  EXPECT_TRUE(error_reports().empty());
  // Laser points scaled by 100, radius 5; lasline.dat is missing.
  EXPECT_TRUE(has_circle(150, 0, 5, 10));
  EXPECT_TRUE(has_circle(300, 0, 5, 10));
  EXPECT_EQ(of(Primitive::kCircle).size(), 5u);
  // Drawing points: colours outside 1..15 become light green.
  EXPECT_TRUE(has_circle(1, -3, 15, 10));
  EXPECT_TRUE(has_circle(4, -6, 15, 10));
  EXPECT_TRUE(has_circle(7, -9, 15, 15));
  // Contour points: the thin offset line, then the thick tool-centre polyline.
  bool offset = false, centre = false;
  for (const auto& p : canvas.ops) {
    if (p.colour == 10 && p.kind == Primitive::kLine && p.x1 == 10.5f && p.x2 == 12.5f && p.width == 1) offset = true;
    if (p.colour == 12 && p.x1 == 12.5f && p.y1 == 0 && p.x2 == 20 && p.y2 == -5 && p.width == 4) centre = true;
  }
  EXPECT_TRUE(offset);
  EXPECT_TRUE(centre);
  EXPECT_EQ(a.message_text, frame::text(445, 445) + "2");
  // With the tool on the other side the centres stand across the contour.
  machining::set_tool_side(2);
  canvas.ops.clear();
  view::painting();
  machining::set_tool_side(1);
  bool across = false;
  for (const auto& p : canvas.ops)
    if (p.colour == 12 && p.x1 == 8.5f && p.y1 == 0 && p.x2 == 20 && p.width == 4) across = true;
  EXPECT_TRUE(across);
}

TEST_F(Repaint, HiddenElementsViewShowsOnlyWhatIsHidden) {
  three_stored_points();
  auto& v = view::state();
  commands::state().current_command = 151;
  v.view_scale_y = 3;
  view::painting();
  // The surface is cleared after the common layers.
  size_t cleared = canvas.ops.size();
  for (size_t i = 0; i < canvas.ops.size(); ++i)
    if (canvas.ops[i].kind == Primitive::kClear) cleared = i;
  ASSERT_LT(cleared, canvas.ops.size());
  std::vector<Primitive> after(canvas.ops.begin() + long(cleared) + 1, canvas.ops.end());
  ASSERT_EQ(after.size(), 2u);  // one cross: the hidden point, arm 6 either way
  EXPECT_EQ(after[0].colour, 10);
  EXPECT_EQ(after[1].y1, -180 - 6);
  EXPECT_EQ(after[1].y2, -180 + 6);
}

TEST_F(Repaint, CrossArmFollowsTheScaleRatio) {
  three_stored_points();
  auto& v = view::state();
  v.view_scale_x = 2, v.view_scale_y = 3;
  view::painting();
  EXPECT_EQ(ending_at(11, 20, -60 + 9), 1);  // vertical arm 9 = 6 * 3 / 2
}

TEST_F(Repaint, WaitingViewOperationIsReplayedAtTheEnd) {
  auto& v = view::state();
  struct Case {
    int request_on_entry, after;
  };
  for (const Case c : {Case{2, 0}, Case{1, 2}}) {
    v.repaint_request = c.request_on_entry;
    geometry::model().geometry_loaded = 1;
    geometry::model().curve_count = 2;
    view::painting();
    EXPECT_EQ(v.repaint_request, c.after);
    EXPECT_FALSE(rt::files().is_open(345));
  }
}

// While a view drag lasts, the curve layer lets window events run between
// curves; the command panel must see that time as state 2 and idle after it.
TEST_F(Repaint, CurveLayerMarksTheTimeItLetsEventsRunForThePanel) {
  view::state().view_drag_held = 1.0;
  geometry::model().geometry_loaded = 1;
  geometry::model().curve_count = 2;
  commands::state().long_operation_state = 0;
  std::vector<int> seen;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&] { seen.push_back(commands::state().long_operation_state); },
      Qt::QueuedConnection);
  view::painting();
  EXPECT_EQ(seen, std::vector<int>{2});
  EXPECT_EQ(commands::state().long_operation_state, 0);
}

TEST_F(Repaint, PlanViewLeavesOutTheEndOnArmOfTheIndicator) {
  auto& v = view::state();
  v.view_angle_b = 90 * view::kPi / 180;
  view::calcwmat();
  v.view_screen_width = 2000, v.view_screen_height = 1636;
  view::painting();
  const auto arms = of(Primitive::kLineBy);
  ASSERT_EQ(arms.size(), 2u);
  EXPECT_FLOAT_EQ(arms[0].x2 - arms[0].x1, 90);   // X to the right
  EXPECT_FLOAT_EQ(arms[1].y2 - arms[1].y1, -60);  // Y up
  EXPECT_TRUE(error_reports().empty());
  EXPECT_EQ(rt::trap_globals().error_number, 0);
}

TEST_F(Repaint, MarkerLineIsCutAndTangentsMoveTheLineControls) {
  auto& v = view::state();
  v.marker_lines[1].shown = 1;
  v.marker_lines[1].end = {0, 60000, 0, 0};
  commands::state().current_command = 31;
  geometry::numerics().end_tangent_on = 1;
  geometry::numerics().end_tangent = {0, 0, 0, 1};
  geometry::model().picked_point_count = 2;
  geometry::model().picked_points[2] = {0, 5, 0, 0};
  view::painting();
  EXPECT_FLOAT_EQ(lines[1].X2, 30000);
  EXPECT_FALSE(lines[1].Visible);
  EXPECT_TRUE(lines[2].Visible);
  EXPECT_DOUBLE_EQ(lines[2].Y2, -200);
}

// Points clicked for the correction list come back with every repaint while
// the correction points are shown, and only then.
TEST_F(Repaint, ClickedCorrectionPointsAreDrawnAgainWhileShown) {
  auto& c = commands::state();
  c.added_point_picks = 2;
  c.added_point_table.assign(101, {});
  c.added_point_table[1] = {0, 10, 0, 20, 1, 0, 0, 0};
  c.added_point_table[2] = {0, 30, 0, 40, 1, 0, 0, 0};
  c.added_point_table[3] = {0, 50, 0, 60, 1, 0, 0, 0};  // beyond the count
  for (int shown : {1, 0}) {
    correction::state().correction_points_shown = shown;
    canvas.ops.clear();
    view::painting();
    EXPECT_EQ(has_circle(10, -20, 5, 4), shown == 1);
    EXPECT_EQ(has_circle(30, -40, 5, 4), shown == 1);
    EXPECT_FALSE(has_circle(50, -60, 5, 4));
  }
  EXPECT_TRUE(error_reports().empty());
}

// Points added to the correction list are drawn by the next repaint: the
// nominal point, and the point moved by the deviation times the point's own
// factor when it is fixed. The ends move across the curve in XY.
TEST_F(Repaint, AddedCorrectionPointsAreDrawnWithTheirOwnFactor) {
  // The correction state and panel outlive a test: a fresh list, no "Magnificar".
  correction::state() = {};
  correction::Corr_Curv().Check1.at(1)->setChecked(false);
  frame::state().int_settings[frame::kCurrentCurve] = 1;
  // Three points, each with its deviation along its direction.
  std::vector<correction::MeasuredPointRecord> list;
  for (const auto& [p, d, dev] : {std::tuple<std::array<float, 3>, std::array<float, 3>, float>{{0, 0, 0}, {0, 1, 0}, 1},
                                  {{10, 0, 20}, {0, 0, 1}, 2},
                                  {{30, 0, 20}, {0, 1, 0}, 1}}) {
    correction::MeasuredPointRecord r;
    r.nominal_x = p[0], r.nominal_y = p[1], r.nominal_z = p[2];
    r.current_x = p[0] + dev * d[0], r.current_y = p[1] + dev * d[1], r.current_z = p[2] + dev * d[2];
    r.deviation = dev;
    r.direction_i = d[0], r.direction_j = d[1], r.direction_k = d[2];
    list.push_back(r);
  }
  correction::write_both_point_files(1, list);
  correction::state().correction_point_count = 3;
  correction::state().correction_points_created = 1;
  ASSERT_EQ(correction::state().correction_point_count, 3);
  // The last point is fixed with a factor of its own, in both files.
  for (const frame::TempFile& file : {correction::kEnteredPointsFile, correction::kCompletedPointsFile}) {
    auto& f = rt::files();
    f.close(90);
    f.open_random(90, file, correction::kMeasuredPointSlot);
    auto r = correction::measured_point_layout.decode(f.get(90, 3));
    r.fix_state = 1;
    r.deviation_factor = 3;
    f.put(90, 3, correction::measured_point_layout.encode(r));
    f.close(90);
  }
  canvas.ops.clear();
  view::painting();
  EXPECT_TRUE(error_reports().empty());
  EXPECT_TRUE(has_circle(0, 0, 3, 4));
  EXPECT_TRUE(has_circle(-1, 0, 3, 10));   // across (0, 1, 0): along -x
  EXPECT_TRUE(has_circle(10, -20, 3, 4));
  EXPECT_TRUE(has_circle(10, -22, 3, 10));  // 2 along z
  EXPECT_TRUE(has_circle(30, -20, 3, 4));
  EXPECT_TRUE(has_circle(27, -20, 3, 10));  // 1 times its factor 3 along -x
  EXPECT_FALSE(has_circle(29, -20, 3, 10));
}

class PickSystem : public ViewTest {
 protected:
  PickSystem() {
    // The message list lives in the main window, which is loaded before any
    // pick; its start-up sets a view of its own, so the test view comes after.
    forms::Vorlan();
    auto& v = view::state();
    v.view_origin_x = v.view_origin_y = v.view_screen_centre_x = v.view_screen_centre_y = 0;
    v.view_angle_a = v.view_angle_b = 0;
    v.view_scale_x = v.view_scale_y = 1.0;
    view::calcwmat();
    auto& g = geometry::model();
    g.ucs_matrices_inverse.assign(11, {});
    g.ucs_count = 2;
    g.ucs_matrices_inverse[1] = {0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    g.ucs_matrices_inverse[2] = {0, 1, 0, 0, 500, 0, 1, 0, 0, 0, 0, 1, 0};  // moved 500 along x
  }
};

TEST_F(PickSystem, ChoosesTheFirstSystemWithAnAxisNearTheClick) {
  struct Case {
    double x, y;
    int source_before, source_after;
    rt::Bytes message;
  };
  const Case cases[] = {
      {50, 5, 1, -1, frame::text(1924, 1924) + "1"},    // beside system 1's X axis
      {505, -50, 1, -2, frame::text(1926, 1926) + "2"},  // beside system 2's Z axis
      {550, 4, 0, 0, frame::text(1924, 1924) + "2"},    // chosen, but no pick pending
      {300, -300, 1, 1, frame::text(1927, 1927)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    geometry::model().ucs_source = c.source_before;
    canvas.ops.clear();
    view::busca_ucs(c.x, c.y);
    EXPECT_EQ(geometry::model().ucs_source, c.source_after);
    EXPECT_EQ(frame::state().message_text, c.message);
    EXPECT_EQ(canvas.ops.size(), c.message == frame::text(1927, 1927) ? 0u : 3u);
  }
}

}  // namespace

namespace {

TEST_F(Repaint, AxisAnglePreviewShowsTheTypedAxisWithoutPuttingItInForce) {
  auto& v = view::state();
  auto& g = geometry::model();
  v.axis_angle_mode = 1;
  v.axis_angle_texts = {"90", "abc"};
  const auto axis = g.axis_matrix;
  const size_t listed = g.axis_matrix_list.size();
  const int count = g.axis_matrix_count;
  view::painting();
  EXPECT_EQ(g.axis_matrix, axis);
  EXPECT_EQ(g.axis_matrix_list.size(), listed);
  EXPECT_EQ(g.axis_matrix_count, count);
  EXPECT_TRUE(lines[0].Visible);
  EXPECT_EQ(lines[0].BorderColor, 7);
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(Repaint, AutomaticVectorMarksByKind) {
  std::vector<Rec> recs;
  for (int16_t kind : {1, 2, 3, 0}) recs.push_back(Rec(84).at(0, kind).at(18, 10.0f).at(26, 20.0f));
  write_records("c:\\K_T_R\\temp\\autovec.dat", 84, recs);
  rt::files().open_random(4, "c:\\K_T_R\\temp\\autovec.dat", 84);
  for (int r = 1; r <= 4; ++r) view::dibunpto(r, 5);
  rt::files().close(4);
  ASSERT_EQ(canvas.ops.size(), 4u);  // a cross of two lines, two circles, nothing
  EXPECT_EQ(canvas.ops[0].y1, -26);
  EXPECT_EQ(canvas.ops[1].x1, 4);
  EXPECT_EQ(canvas.ops[2].radius, 3);
  EXPECT_EQ(canvas.ops[3].radius, 5);
  EXPECT_EQ(canvas.ops[3].x1, 10);
  EXPECT_EQ(canvas.ops[3].y1, -20);
}

}  // namespace

// Start-up makes the blanking file afresh: no mark of an earlier run
// survives, even past the records it clears.
TEST_F(ViewTest, StartUpMakesTheBlankingFileAfresh) {
  std::vector<Rec> marked(1200, Rec(6));
  marked[4].at(0, int16_t(1));
  marked[1099].at(2, int16_t(1));
  write_records("c:\\K_T_R\\temp\\enblanco.dat", 6, marked);
  view::module1_1();
  EXPECT_EQ(drive.read("c:\\K_T_R\\temp\\enblanco.dat"), std::string(6000, '\0'));
}

// Under setting 84 the level-1 boxes of the segment grid, from the contour
// the checks search; a malformed grid is reported once and draws nothing.
TEST_F(Repaint, GridBoxesOfTheContourUnderTheirSetting) {
  auto& a = frame::state();
  a.app_mode = 4;
  machining::state() = {};
  std::vector<machining::ListPoint> points;
  for (int k = 0; k < 200; ++k) points.push_back({double(k), double(k % 7), 0, 1, 0, 1, 0, 0, 0});
  machining::split_contour(points);  // 199 segments: ten steps
  machining::cuadricula();
  ASSERT_EQ(view::state().grid_rrr_count, 4);
  auto grid_boxes = [&] {
    size_t n = 0;
    for (const auto& p : of(Primitive::kBox)) n += p.colour == 7 && p.x1 != p.x2 ? 1 : 0;
    return n;
  };
  for (int on : {0, 1}) {
    a.int_settings[frame::kDrawGridCells] = on;
    canvas.ops.clear();
    view::painting();
    EXPECT_EQ(grid_boxes(), on ? 4u : 0u);
  }
  const size_t before = drive.boxes().count();
  view::state().grid_rrr_count = 5;  // one more than the file holds
  for (int repaint = 0; repaint < 3; ++repaint) {
    canvas.ops.clear();
    view::painting();
    EXPECT_EQ(grid_boxes(), 0u);
  }
  EXPECT_EQ(drive.boxes().count(), before + 1);
}
