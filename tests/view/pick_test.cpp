// The drawing surface under the mouse and the keys: view drags and window
// zooms, picks of curves and points, selections with their files, the
// two-button undo, the distance hover and the keys, driven with synthetic
// events through a recording canvas.

#include <QKeyEvent>
#include <algorithm>

#include "commands/auto_vectors.h"
#include "commands/selection.h"
#include "forms/side_forms.h"
#include "frame/texts.h"
#include "measurement/edge_point.h"
#include "measurement/manual_point.h"
#include "runtime/files.h"
#include "templates/list_dialogs.h"
#include "view/mouse.h"
#include "view/pick_dispatch.h"
#include "view/pick_state.h"
#include "pick_fixture.h"

namespace {

TEST(ViewMatrixTurn, StepsAboutTheViewsOwnAxes) {
  auto& v = view::state();
  v = {};
  v.view_angle_a = 0.3, v.view_angle_b = 1.1;
  view::calcwmat();
  v.view_matrix[4] = 7, v.view_matrix[8] = -3, v.view_matrix[12] = 2;
  const auto start = v.view_matrix;
  for (int axis : {1, 3}) {
    for (int i = 0; i < 72; ++i) view::calcwmat_bc(axis, 5.0);
    // The program's eight-decimal pi leaves a few 1e-9 after a full turn.
    for (size_t e = 1; e <= 12; ++e) EXPECT_NEAR(v.view_matrix[e], start[e], 1e-7) << axis << " " << e;
  }
  // Axis 1 keeps row 1, axis 3 keeps row 3; a quarter turn swaps two rows.
  auto before = v.view_matrix;
  view::calcwmat_bc(1, 90);
  for (size_t e = 1; e <= 4; ++e) EXPECT_EQ(v.view_matrix[e], before[e]);
  for (size_t e = 1; e <= 4; ++e) EXPECT_EQ(v.view_matrix[8 + e], before[4 + e]);
  before = v.view_matrix;
  view::calcwmat_bc(3, 37);
  for (size_t e = 9; e <= 12; ++e) EXPECT_EQ(v.view_matrix[e], before[e]);
}

TEST_F(PickView, DragStepsPanZoomAndTurnAboutThePivot) {
  auto& v = view::state();
  auto& m = pick();
  // A Ctrl right drag pans: the drawing follows the pointer.
  view::Picture1_MouseDown(2, 2, 0, 0);
  EXPECT_EQ(m.view_drag_active, 1);
  view::Picture1_MouseMove(2, 2, 100, 0);
  EXPECT_DOUBLE_EQ(v.view_origin_x, -100);
  EXPECT_EQ(v.repaint_request, 2);  // the timer repaints, the move does not
  view::Picture1_MouseMove(2, 2, 110, 0);  // under 35 units: no step
  EXPECT_DOUBLE_EQ(v.view_origin_x, -100);
  view::Picture1_MouseUp(2, 2, 110, 0);
  EXPECT_EQ(m.view_drag_active, 0);

  // Zoom steps end at the scale limit, brought back to the aspect so that
  // neither scale passes it.
  v.view_aspect_ratio = 1.5;
  m.drag_start = {0, 0};
  for (int i = 0; i < 80; ++i) view::zoom_step(0, 10);
  EXPECT_DOUBLE_EQ(v.view_scale_y, 4000);
  EXPECT_DOUBLE_EQ(v.view_scale_x, 4000 / 1.5);
  v.view_scale_x = 3000, v.view_scale_y = 3000;
  view::limit_scales();
  EXPECT_LE(v.view_scale_y, 4000);
  EXPECT_NEAR(v.view_scale_y / v.view_scale_x, 1.5, 1e-12);

  // A right press on curve 3 makes its point the pivot; turning keeps the
  // pivot on its screen point.
  v.view_aspect_ratio = 1, v.view_scale_x = v.view_scale_y = 1, v.view_origin_x = 0;
  view::Picture1_MouseDown(2, 0, 40, -300);
  ASSERT_EQ(m.view_drag_active, 1);
  EXPECT_NEAR(m.rotation_pivot[1], 40, 1e-6);
  EXPECT_NEAR(m.rotation_pivot[3], 300, 1e-6);
  view::Picture1_MouseMove(2, 0, 80, -300);
  const auto p = view::project(m.rotation_pivot[1], m.rotation_pivot[2], m.rotation_pivot[3]);
  EXPECT_NEAR(p.x, 40, 1e-9);
  EXPECT_NEAR(p.y, -300, 1e-9);
  EXPECT_EQ(v.view_kind, 4);
  EXPECT_EQ(frame::state().standard_view, 4);
  view::Picture1_MouseUp(2, 0, 80, -300);
}

TEST_F(PickView, AMoveDuringARepaintIsReplayedAsTheOperationItWas) {
  auto& v = view::state();
  auto& m = pick();
  view::Picture1_MouseDown(2, 0, 40, -300);  // pivot on curve 3
  ASSERT_EQ(m.view_drag_active, 1);
  const auto matrix = v.view_matrix;
  cmd().long_operation_state = 2;
  view::Picture1_MouseMove(2, 0, 90, -300);
  EXPECT_EQ(v.repaint_request, 1);
  EXPECT_EQ(v.deferred_view_op.button, view::kReplayPivotRotation);
  cmd().long_operation_state = 0;
  view::gestionpaint(v.deferred_view_op.x, v.deferred_view_op.y, v.deferred_view_op.button);
  // Turned, not panned: the origin moves only to keep the pivot in place.
  EXPECT_NE(v.view_matrix[1], matrix[1]);
  const auto p = view::project(m.rotation_pivot[1], m.rotation_pivot[2], m.rotation_pivot[3]);
  EXPECT_NEAR(p.x, 40, 1e-9);
  EXPECT_EQ(v.repaint_request, 2);
}

TEST_F(PickView, WindowZoomsByPanelCommandAndByKey) {
  auto& v = view::state();
  // A window one tenth of the surface wide and high: both scales times 10,
  // its centre the new centre, and the command armed again.
  cmd().current_command = 229;
  click(-100, -100);
  EXPECT_EQ(cmd().current_command, -229);
  click(100, 100);
  EXPECT_DOUBLE_EQ(v.view_scale_x, 10);
  EXPECT_DOUBLE_EQ(v.view_scale_y, 10);
  EXPECT_DOUBLE_EQ(v.view_origin_x, 0);
  EXPECT_EQ(cmd().current_command, 229);
  // Zoom out by the same window: the world extent ten times larger.
  cmd().current_command = 230;
  click(-100, -100);
  click(100, 100);
  EXPECT_DOUBLE_EQ(v.view_world_width, 2000);
  EXPECT_DOUBLE_EQ(v.view_scale_x, 1);

  // Key M arms the window; a window under 10 units is refused and the next
  // release is a new second corner.
  cmd().current_command = 0;
  view::Picture1_KeyDown(77, 0);
  EXPECT_EQ(pick().drag_mode, 229);
  click(20, 20);
  EXPECT_EQ(pick().drag_mode, -229);
  click(29, 300);
  EXPECT_DOUBLE_EQ(v.view_scale_x, 1);
  click(420, 420);
  EXPECT_DOUBLE_EQ(v.view_scale_x, 5);
  EXPECT_EQ(pick().drag_mode, 0);
}

// Shift and then 7 (of the main keyboard, as a layout gives it under Shift)
// opens the comparison of two result files in the general applications;
// a 7 after another key, or in a template application, does not.
TEST_F(PickView, ShiftThenSevenComparesResultFiles) {
  EXPECT_EQ(view::virtual_key(Qt::Key_Ampersand, false, true), 55);
  EXPECT_EQ(view::virtual_key(Qt::Key_Slash, false, true), 55);
  EXPECT_EQ(view::virtual_key(Qt::Key_Ampersand, false, false), 0);
  EXPECT_EQ(view::virtual_key(Qt::Key_7, false, true), 55);
  const auto comparisons = [&] {
    int n = 0;
    for (const auto& r : drive.boxes().records())
      n += r.kind == platform::ScriptedDialogs::Record::kFile && r.file.filter == frame::text(7286);
    return n;
  };
  struct Case {
    const char* name;
    int app_mode;
    std::vector<int> keys;
    int opened;
  } cases[] = {
      {"Shift 7", 2, {16, 55}, 1},
      {"7 alone", 2, {55}, 0},
      {"Shift, another key, 7", 2, {16, 65, 55}, 0},
      {"in a template application", 141, {16, 55}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame::state().app_mode = c.app_mode;
    pick().previous_key = 0;
    const int before = comparisons();
    // A dialog that comes is left unanswered: cancelled.
    for (int k : c.keys) view::Picture1_KeyDown(k, 1);
    EXPECT_EQ(comparisons() - before, c.opened);
  }
  // Both files chosen: their Y differences, element by element.
  frame::state().app_mode = 2;
  const std::string a = "c:\\K_T_R\\temp\\a.txt", b = "c:\\K_T_R\\temp\\b.txt";
  drive.write_text(a, "P;N1;DN;0;0;0;\nP;N1;X;1;0;0;\nP;N1;Y;2.5;0;0;\nP;N1;Z;3;0;0;\n");
  drive.write_text(b, "P;N1;DN;0;0;0;\nP;N1;X;1;0;0;\nP;N1;Y;2;0;0;\nP;N1;Z;3;0;0;\n");
  drive.boxes().queue(rt::Bytes(a));
  drive.boxes().queue(rt::Bytes(b));
  view::Picture1_KeyDown(16, 1);
  view::Picture1_KeyDown(55, 1);
  EXPECT_EQ(drive.read(templates::kComparisonFile.path()), "N1  0.5\r\n");
}

TEST_F(PickView, KeysMapRealKeysAndLeaveTheArmedCommand) {
  auto& m = pick();
  // The keypad minus and F3 are not M and R.
  for (int key : {109, 114, 122, 100}) {
    view::Picture1_KeyDown(key, 0);
    EXPECT_EQ(m.drag_mode, 0) << key;
  }
  // A standard view key leaves command 19 armed.
  cmd().current_command = 19;
  view::Picture1_KeyDown(49, 0);
  EXPECT_EQ(cmd().current_command, 19);
  EXPECT_EQ(frame::state().standard_view, 1);
  // Z stays armed for the next release, which re-centres.
  view::Picture1_KeyDown(90, 0);
  EXPECT_EQ(cmd().current_command, 231);
  view::state().view_scale_x = 2;
  const double origin = view::state().view_origin_x;  // the standard view centred it
  click(100, 0);
  EXPECT_DOUBLE_EQ(view::state().view_origin_x, origin + 50);
  // In a template mode digits and letters do nothing.
  frame::state().app_mode = 141;
  cmd().current_command = 5;
  view::Picture1_KeyDown(50, 0);
  view::Picture1_KeyDown(77, 0);
  EXPECT_EQ(cmd().current_command, 5);
  EXPECT_EQ(m.drag_mode, 0);
  // Esc during a long computation: No asks it to stop; with nothing running
  // it changes nothing.
  view::Picture1_KeyDown(27, 0);
  EXPECT_EQ(cmd().long_operation_state, 0);
  cmd().long_operation_state = 1;
  drive.boxes().queue(platform::kNo);
  view::Picture1_KeyDown(27, 0);
  EXPECT_EQ(cmd().long_operation_state, -1);
  // Releasing Ctrl ends a view drag.
  m.view_drag_active = 1;
  view::Picture1_KeyUp(17, 0);
  EXPECT_EQ(m.view_drag_active, 0);
}

TEST_F(PickView, SelectionPicksWriteOrderNumbersAndOnlyTheCurveMark) {
  auto& m = pick();
  cmd().current_command = -128;
  cmd().selection_mode = 1;
  // A path-element mark on record 3 that the curve toggle must keep. Curves
  // of the store come back from the selection as negative codes, so they go
  // to the second curve selection.
  rt::files().open_random(90, view::kBlankingPath, 6);
  rt::files().put(90, 3, std::string("\0\0\1\0\0\0", 6));
  rt::files().close(90);
  click(50, -300);
  click(50, -503);
  EXPECT_EQ(record(view::kSelectedCurvesBPath, 3), 1);
  EXPECT_EQ(record(view::kSelectedCurvesBPath, 5), 2);
  EXPECT_EQ(record(view::kSelectedCurvesBPath, 4), 0);
  EXPECT_EQ(geometry::model().curve_table.at(5, 3), 1);  // stored curves carry their mark in the table
  EXPECT_EQ(blanking(3, 1), 1);
  EXPECT_EQ(geometry::model().curve_table.at(5, 5), 1);
  EXPECT_FALSE(in_colour(7).empty());  // drawn selected
  // Picking a selected curve again in add mode changes nothing.
  click(50, -300);
  EXPECT_EQ(record(view::kSelectedCurvesBPath, 3), 1);
  EXPECT_EQ(cmd().selection_order_counter, 2);

  // Both buttons together take back the last pick.
  view::Picture1_MouseDown(1, 0, 50, -300);
  view::Picture1_MouseDown(2, 0, 50, -300);
  EXPECT_EQ(m.two_button_press, 1);
  view::Picture1_MouseUp(2, 0, 50, -300);
  view::Picture1_MouseUp(1, 0, 50, -300);
  EXPECT_EQ(record(view::kSelectedCurvesBPath, 3), 0);
  EXPECT_EQ(record(view::kSelectedCurvesBPath, 5), 2);

  // Remove mode: curve 5 leaves, the survivors of both curve selections
  // (curve 1 listed in selec.cur) are drawn again.
  rt::files().open_random(90, view::kSelectedCurvesPath, 4);
  rt::files().put(90, 1, rt::pack(int32_t(9)));
  rt::files().close(90);
  canvas.ops.clear();
  cmd().selection_mode = -1;
  click(50, -500);
  EXPECT_EQ(record(view::kSelectedCurvesBPath, 5), 0);
  EXPECT_EQ(geometry::model().curve_table.at(5, 5), 0);
  const auto again = in_colour(7);
  EXPECT_TRUE(std::any_of(again.begin(), again.end(), [](const view::Primitive& p) { return p.y1 == -100; }));
  // In remove mode a pick offers only selected curves: curve 3 was taken
  // back above, so the pick on it finds nothing.
  click(50, -300);
  EXPECT_EQ(frame::state().int_settings[frame::kPickedElement], 0);
}

TEST_F(PickView, WindowSelectionTakesEveryCurveItTouches) {
  auto& m = pick();
  cmd().current_command = -128;
  cmd().selection_mode = 1;
  view::Picture1_MouseMove(0, 0, -50, -450);
  view::Picture1_MouseDown(1, 0, -50, -450);
  view::Picture1_MouseMove(1, 0, 60, -250);
  EXPECT_EQ(geometry::neighbours().select_window_active, 1);
  view::Picture1_MouseUp(1, 0, 60, -250);
  for (int c = 1; c <= 5; ++c)
    EXPECT_EQ(record(view::kSelectedCurvesBPath, c) != 0, c == 3 || c == 4) << c;
  EXPECT_EQ(frame::state().message_text, frame::text(432) + "2" + frame::text(433));
  EXPECT_EQ(m.last_selection_kind, 2);
  // The undo after a window takes back the latest element.
  view::Picture1_MouseDown(1, 0, 0, 0);
  view::Picture1_MouseDown(2, 0, 0, 0);
  view::Picture1_MouseUp(1, 0, 0, 0);
  EXPECT_EQ(record(view::kSelectedCurvesBPath, 4), 0);
  EXPECT_NE(record(view::kSelectedCurvesBPath, 3), 0);
}

TEST_F(PickView, TheSystemStageOfTheCoordinateCopyPicksASystem) {
  auto& g = geometry::model();
  g.ucs_matrices_inverse.assign(3, {});
  g.ucs_count = 1;
  g.ucs_matrices_inverse[1] = {0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  cmd().current_command = 187;
  cmd().ucs_copy_stage = 1;
  g.ucs_source = 1, g.ucs_target = 0;
  click(50, 5);  // beside the base system's X axis
  EXPECT_EQ(g.ucs_source, -1);
  EXPECT_EQ(g.ucs_target, 1);  // the target is awaited next
  EXPECT_EQ(frame::state().message_text, frame::text(1924, 1924) + "1");
}

TEST_F(PickView, PointPicksFindCurvesStoredPointsAndThePlane) {
  auto& s = frame::state();
  double x = -1, y = -1, z = -1;
  int found = 0;
  // Nothing under the cursor: text 480, nothing written.
  cmd().current_command = 26;
  view::ptoinicio(500, 500, x, y, z, found);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(s.message_text, frame::text(480));
  // A curve point, published as the picked element.
  view::ptoinicio(30, -205, x, y, z, found);
  EXPECT_EQ(found, 1);
  EXPECT_NEAR(x, 30, 1e-6);
  EXPECT_NEAR(z, 200, 1e-6);
  EXPECT_EQ(pick().picked_element, 2);

  // The screen snap in the plan view: the point lands on Z = 0 exactly and
  // command 19 stores it with a grey cross.
  auto& v = view::state();
  v.view_angle_b = s.pi_value * 90 / 180;
  v.view_angle_b = 3.14159265 / 2;
  view::calcwmat();
  s.standard_view = 1;
  s.snap_screen = 1, s.snap_nearest = 0;
  cmd().current_command = 19;
  found = 7;
  view::ptoinicio(100, -50, x, y, z, found);
  EXPECT_EQ(z, 0.0);
  EXPECT_NEAR(x, 100, 1e-9);
  EXPECT_NEAR(y, 50, 1e-9);
  EXPECT_EQ(found, 7);
  EXPECT_EQ(s.int_settings[frame::kStoredPointCount], 1);
  EXPECT_EQ(in_colour(7, {view::Primitive::kLine}).size(), 2u);
  // The stored point now snaps: the first within 20 units, strictly.
  s.snap_screen = 0, s.snap_point = 1;
  cmd().current_command = 269;
  x = y = z = 0;
  view::ptoinicio(119.99, -50, x, y, z, found);
  EXPECT_EQ(found, 1);
  EXPECT_NEAR(x, 100, 1e-4);
  found = 0, x = 0;
  view::ptoinicio(120, -50, x, y, z, found);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(s.message_text, frame::text(472));
  EXPECT_EQ(s.snap_point, 1);
}

TEST_F(PickView, ASightLineAlongTheBasePlaneSaysSoInsteadOfDividingByZero) {
  auto& s = frame::state();
  s.standard_view = 1;  // Z = 0, but the front view looks along it
  s.snap_screen = 1;
  cmd().current_command = 19;
  double x = 0, y = 0, z = 0;
  int found = 0;
  view::ptoinicio(10, 10, x, y, z, found);
  EXPECT_EQ(s.int_settings[frame::kStoredPointCount], 0);
  ASSERT_FALSE(drive.boxes().records().empty());
  EXPECT_EQ(drive.boxes().records().back().message.text, frame::text(469));
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(PickView, HoverShowsTheDistanceToTheCurrentCurve) {
  auto& s = frame::state();
  s.int_settings[frame::kCurrentCurve] = 2;
  s.int_settings[frame::kRegisteredCurveCount] = 3;
  cmd().current_command = -133;
  cmd().check_from_menu = 1;  // the check started from the menu keeps its code
  view::Picture1_MouseMove(0, 0, 50, -301);
  ASSERT_TRUE(lines.at(1).Visible);
  EXPECT_NEAR(lines.at(1).Y1, -300, 1e-6);
  EXPECT_NEAR(lines.at(1).Y2, -200, 1e-6);
  EXPECT_EQ(s.message_text.substr(0, 14), "          DX: ");
  EXPECT_NE(s.message_text.find("DZ: -100.0"), std::string::npos) << s.message_text;
  EXPECT_EQ(cmd().current_command, -133);
  // A move of one unit or less does not search again.
  lines.at(1).Visible = false;
  view::Picture1_MouseMove(0, 0, 50.5, -301);
  EXPECT_FALSE(lines.at(1).Visible);
}

TEST_F(PickView, SingleCurvePickMakesTheCurrentCurve) {
  auto& s = frame::state();
  cmd().current_command = 51;
  click(50, -400);
  // The current curve keeps the pick's signed curve code.
  EXPECT_EQ(std::abs(s.int_settings[frame::kCurrentCurve]), 4);
  EXPECT_EQ(s.message_text, frame::text(401) + "4");
  // A pick on nothing leaves it.
  click(500, 500);
  EXPECT_EQ(std::abs(s.int_settings[frame::kCurrentCurve]), 4);
  EXPECT_EQ(drive.read(view::kPickListPath), "0\r\n");
}

}  // namespace

namespace {

TEST_F(PickView, PointReadOutNamesTheNearestStoredPointAndHighlightsIt) {
  auto& s = frame::state();
  measurement::edge_state() = {};
  s.select_points = 1;
  // Two stored points of the front view, 12 and 8 units from the click.
  s.snap_screen = 1, s.snap_nearest = 0;
  s.standard_view = 2;  // Y = 0: the front view's plane
  cmd().current_command = 19;
  double x = 0, y = 0, z = 0;
  int found = 0;
  view::ptoinicio(212, -100, x, y, z, found);
  view::ptoinicio(192, -100, x, y, z, found);
  ASSERT_EQ(s.int_settings[frame::kStoredPointCount], 2);
  s.snap_screen = 0;
  cmd().current_command = 0;
  canvas.ops.clear();
  // Key 0 arms the read-out and leaves it armed for the release.
  view::Picture1_KeyDown(48, 0);
  EXPECT_EQ(cmd().current_command, -125);
  click(200, -100);
  EXPECT_EQ(pick().picked_element, 2);
  EXPECT_EQ(pick().readout_highlight, 2);
  EXPECT_EQ(s.message_text, " x: 192.0 y: 0.0 z: 100.0");
  const auto crosses = in_colour(9, {view::Primitive::kLine});
  ASSERT_EQ(crosses.size(), 2u);
  EXPECT_EQ(crosses[0].x1, 186);  // the point's cross, not a curve
  // The point goes to the measurement: the read-out window comes forward,
  // later edge points are the caller's, the result file is only appended to.
  EXPECT_EQ(measurement::edge_state().picked_point_mode, 1);
  EXPECT_EQ(measurement::edge_state().highlighted_element, 2);
  EXPECT_TRUE(forms::resultados().isVisible());
  EXPECT_TRUE(drive.exists(measurement::kPointResultPath));
  EXPECT_FALSE(rt::files().is_open(measurement::kPointResultPath.channel));
  // With every entity filter off nothing is read out.
  s.select_points = s.select_measured_points = s.select_saved_points = 0;
  pick().picked_element = 0;
  click(212, -100);
  EXPECT_EQ(pick().picked_element, 0);
}

}  // namespace

namespace {

// The range of a curve moves to a picked point, found on the contour's
// point list by its nearest interval: here the list runs out along curve 3
// 0.8 mm above it and back along it, so the first interval within 1 mm is
// not the one the point lies on.
TEST_F(PickView, RangePickWritesTheNearestIntervalAndFractionIntoTheCurvesRecord) {
  drive.write_text(geometry::kSampledPath,
                   "0,0,300.8,1,0,0,0,0,0\n100,0,300.8,1,0,0,0,0,0\n100,0,300,1,0,0,0,0,0\n0,0,300,1,0,0,0,0,0\n");
  frame::state().int_settings[frame::kCurrentCurve] = 3;
  geometry::model().curve_state_table.at(8, 3) = 1;  // its fit checked already
  for (int code : {38, 44}) {
    cmd().current_command = code;
    click(60, -300);
  }
  rt::files().close(90);
  rt::files().open_random(90, geometry::kCurveParametersPath, geometry::kCurveParameterSlot);
  const auto rec = geometry::decode_curve_parameters(rt::files().get(90, 3));
  rt::files().close(90);
  EXPECT_EQ(rec.head.first_segment, 3);
  EXPECT_NEAR(rec.head.start_parameter, 0.4, 1e-6);
  EXPECT_EQ(rec.head.last_segment, 3);
  EXPECT_NEAR(rec.head.end_parameter, 0.4, 1e-6);
  EXPECT_EQ(pick().contour_start_segment, 3);
  const auto& g = geometry::model();
  EXPECT_NEAR(g.curve_end_table.at(9, 3), 60, 1e-6);
  EXPECT_NEAR(g.curve_end_table.at(17, 3), 300, 1e-6);
}

}  // namespace

namespace {

// Points taken on a tool path: the nearest piece of every element, its
// offset applied; a curve farther away loses to it.
TEST_F(PickView, PointTakingOnToolPathsKeepsTheNearestPieceOfAnyElement) {
  auto rec = [](int16_t code, float x, float z, int16_t type = 1) {
    PackedRecord r(83);
    r.at(0, code).at(2, x).at(6, 0.0f).at(10, z).at(14, 1000.0f).at(18, 0.0f).at(22, 0.0f).at(28, type);
    return r.bytes;
  };
  auto element = [](int32_t first, int32_t last, float a, float b, float c) {
    PackedRecord r(83);
    r.at(2, a).at(6, first).at(10, last).at(14, int16_t(1)).at(25, b).at(29, c);
    return r.bytes;
  };
  rt::FileTable& f = rt::files();
  f.open_random(90, machining::kToolPathPointsFile, 83);
  // Element 1 runs 12 units below curve 3, element 2 (code 29, offset 6.5 in
  // +x) 4 units below it.
  const std::string recs[] = {rec(1, 0, 288), rec(1, 100, 288), rec(29, -6.5f, 296), rec(29, 93.5f, 296)};
  for (int i = 0; i < 4; ++i) f.put(90, i + 1, recs[i]);
  f.close(90);
  f.open_random(90, machining::kToolPathIndexFile, 83);
  f.put(90, 1, element(1, 2, 0, 0, 0));
  f.put(90, 2, element(3, 4, 5, 1, 0.5f));
  f.close(90);
  auto& s = frame::state();
  s.int_settings[frame::kToolPathElementCount] = 2;
  s.select_tool_paths = 1;
  pick().take_on_tool_paths = 1;
  cmd().current_command = 26;
  double x = 0, y = 0, z = 0;
  int found = 0;
  view::ptoinicio(50, -297, x, y, z, found);
  EXPECT_EQ(found, 1);
  EXPECT_NEAR(x, 50, 1e-4);
  EXPECT_NEAR(z, 296, 1e-4);
  // Off, the curve point is taken.
  pick().take_on_tool_paths = 10;
  view::ptoinicio(50, -297, x, y, z, found);
  EXPECT_NEAR(z, 300, 1e-4);
}

}  // namespace

// The guide picks read the kind flag and the name where autovec.dat holds
// them, after the numeric part: 149 does not offer a vector of flag 0, 155
// none of flag 1. The point's Y lies where the flag was once read.
TEST_F(PickView, GuidePicksOfferVectorsByTheirKindFlagAndNameThem) {
  rt::files().open_random(90, commands::kAutoVectorsPath, commands::kAutoVectorSlot);
  for (int v = 1; v <= 3; ++v) {
    commands::AutoVectorRecord r;
    r.mark_kind = 2;
    r.x = 10.0f * float(v);
    r.y = 1.0f;
    r.kind_flag = int16_t(v == 2 ? 1 : 0);
    r.name.set("vector " + std::to_string(v));
    rt::files().put(90, v, commands::auto_vector_layout.encode(r));
  }
  rt::files().close(90);
  struct Case {
    int command;
    std::array<bool, 3> selected;
    const char* last_named;
  };
  for (const Case& c : {Case{149, {false, true, false}, "vector 2"}, Case{155, {true, false, true}, "vector 3"}}) {
    SCOPED_TRACE(c.command);
    drive.write_text(view::kSelectedGuidesPath, "");
    drive.write_text(view::kCandidateListPath, "1\r\n2\r\n3\r\n");
    cmd().current_command = c.command;
    cmd().selection_mode = 1;
    cmd().restore_selection_list = 1;
    int kind = 0, found = 0;
    double px = 0, py = 0, pz = 0;
    view::gestiona(kind, 0, 0, px, py, pz, found);
    for (int v = 1; v <= 3; ++v) EXPECT_EQ(record(view::kSelectedGuidesPath, v) != 0, c.selected[size_t(v - 1)]) << v;
    EXPECT_NE(frame::state().message_text.find(c.last_named), std::string::npos) << frame::state().message_text;
  }
}
