// The list panel misco and the displacement dialog: point edits reach both
// point files before the grid, the dialog's three modes and their guard,
// the template element list and the film sequence list with its file.

#include <QLineEdit>
#include <QListWidget>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <set>
#include <unistd.h>

#include "correction/measured_points.h"
#include "correction/state.h"
#include "forms/desplazamientos.h"
#include "forms/forms.h"
#include "frame/command_state.h"
#include "frame/formatting.h"
#include "frame/typed_fields.h"
#include "measurement/displacement.h"
#include "measurement/list_files.h"
#include "measurement/misco_panel.h"
#include "measurement/points_state.h"
#include "measurement/sequence_panel.h"
#include "frame/kept_files.h"
#include "support/write_fault.h"
#include "measurement/template_list.h"
#include "templates/assignments.h"
#include "templates/grid_state.h"
#include "templates/report_state.h"
#include "templates/template_commands.h"
#include "commands/options.h"
#include "cad_io/file_menu.h"
#include "cad_io/iges_menu.h"
#include "../geometry/geo_fixture.h"
#include "measurement_fixture.h"

namespace {

using correction::MeasuredPointRecord;

struct PointSpec {
  std::array<float, 3> at;
  std::array<float, 3> direction;
  int16_t fix = 0;
  float deviation = 0;
};

class PointPanelTest : public MeasurementTest {
 protected:
  PointPanelTest() { started = start_correction(); }

  // The list in both files and the grid, as the correction creates it; a
  // point with a deviation is moved along its direction.
  void lay_out(const std::vector<PointSpec>& points) {
    std::vector<MeasuredPointRecord> records;
    forms::FlexGrid& g = grid();
    g.set_rows(1);
    g.set_cols(10);
    for (size_t i = 0; i < points.size(); ++i) {
      const PointSpec& p = points[i];
      MeasuredPointRecord r;
      r.nominal_x = p.at[0], r.nominal_y = p.at[1], r.nominal_z = p.at[2];
      r.direction_i = p.direction[0], r.direction_j = p.direction[1], r.direction_k = p.direction[2];
      r.fix_state = p.fix;
      r.deviation = p.deviation;
      r.current_x = r.nominal_x + p.deviation * r.direction_i;
      r.current_y = r.nominal_y + p.deviation * r.direction_j;
      r.current_z = r.nominal_z + p.deviation * r.direction_k;
      records.push_back(r);
      const std::string n = std::to_string(i + 1);
      g.add_item(n + "\tP" + n + "\t" + (p.fix == 1 ? frame::formato(p.deviation, "####0.0###") : "   0.0   ") +
                 "\t1\t" + (p.fix == 1 ? "SI" : "NO") + "\tSI");
    }
    correction::write_both_point_files(1, records);
    correction::state().correction_point_count = int(points.size());
  }
  MeasuredPointRecord entered(int n) {
    return correction::read_point_file(correction::kEnteredPointsFile, n)->back();
  }
  bool same_in_both(int n) {
    const auto a = correction::read_point_file(correction::kEnteredPointsFile, n);
    const auto b = correction::read_point_file(correction::kCompletedPointsFile, n);
    return correction::measured_point_layout.encode(a->back()) == correction::measured_point_layout.encode(b->back());
  }
  forms::FlexGrid& grid() { return *forms::misco().flex1; }
  forms::DesplazamientosForm& dialog() { return forms::Desplazamientos(); }
  void type(int field, const char* text) { dialog().Text1.at(field)->setText(QString::fromUtf8(text)); }
  std::string field(int k) { return rt::trim(rt::from_qstring(dialog().Text1.at(k)->text())); }
  void double_click(int row, int col) {
    grid().set_current(row, col);
    measurement::flex1_DblClick();
  }
  void mode(int m) {
    correction::state().deviation_mode_3d = m == 2 ? 1 : 0;
    correction::state().deviation_mode_2d_xy = m == 1 ? 1 : 0;
  }

  bool started = false;
};

TEST_F(PointPanelTest, TheDialogMovesAPointByItsModeAndWritesBothFilesBeforeTheGrid) {
  ASSERT_TRUE(started);
  struct Case {
    const char* name;
    int mode;
    std::array<float, 3> direction;
    int row;
    std::vector<std::pair<int, const char*>> typed;
    std::array<double, 3> moved;
    double deviation;
  };
  const std::vector<Case> cases = {
      // The stored direction is used as it is: half a unit along Y.
      {"2D_NORM interior", 0, {0, 0.5f, 0}, 2, {{3, "2"}}, {0, 1, 0}, 2},
      // The ends move along the in-plane normal of their tangent.
      {"2D_NORM first along X", 0, {1, 0, 0}, 1, {{3, "3"}}, {0, 3, 0}, 3},
      {"2D_NORM first along Z", 0, {0, 0, 1}, 1, {{3, "3"}}, {0, 0, 0}, 3},
      {"2D_NORM negative", 0, {0, 1, 0}, 2, {{3, "-1.5"}}, {0, -1.5, 0}, -1.5},
      // The total scales the offset typed before it.
      {"3D total over X and Y", 2, {0, 1, 0}, 2, {{0, "3"}, {1, "4"}, {3, "10"}}, {6, 8, 0}, 10},
      {"2D-XY keeps Z", 1, {0, 1, 0}, 2, {{2, "12"}, {0, "3"}, {1, "4"}, {3, "10"}}, {6, 8, 12}, 10},
      {"3D comma as the grid reads it", 2, {0, 1, 0}, 2, {{0, "1,5"}}, {1.5, 0, 0}, 1.5},
  };
  commands::options().edit_end_points = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mode(c.mode);
    lay_out({{{0, 0, 0}, c.direction}, {{10, 0, 0}, c.direction}, {{20, 0, 0}, c.direction}});
    // Another file content first: Accept must leave both files equal.
    correction::write_point_file(correction::kCompletedPointsFile, c.row, {MeasuredPointRecord{}});
    grid().set_text(c.row, 4, "NO");
    double_click(c.row, 2);
    ASSERT_TRUE(dialog().isVisible());
    EXPECT_EQ(frame::command_state().command_panel_active, 1);
    for (const auto& [k, text] : c.typed) type(k, text);
    measurement::desplazamientos_command_Click(0);
    const MeasuredPointRecord r = entered(c.row);
    const double x0 = (c.row - 1) * 10.0;
    EXPECT_NEAR(r.current_x - x0, c.moved[0], 1e-5);
    EXPECT_NEAR(r.current_y, c.moved[1], 1e-5);
    EXPECT_NEAR(r.current_z, c.moved[2], 1e-5);
    EXPECT_NEAR(r.deviation, c.deviation, 1e-5);
    EXPECT_EQ(r.fix_state, 1);
    EXPECT_TRUE(same_in_both(c.row));
    EXPECT_EQ(grid().text(c.row, 0), std::to_string(c.row));
    EXPECT_EQ(grid().text(c.row, 1), "P" + std::to_string(c.row));
    EXPECT_EQ(grid().text(c.row, 2), frame::formato(c.deviation, "#####0.0##"));
    EXPECT_EQ(grid().text(c.row, 4), "SI");
    EXPECT_EQ(grid().text(c.row, 5), "SI");
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_EQ(frame::command_state().command_panel_active, 0);
  }
}

TEST_F(PointPanelTest, TheCouplingFollowsTheModeAndAFieldReadsAsTyped) {
  ASSERT_TRUE(started);
  struct Reading {
    const char* text;
    double value;
  };
  for (const Reading& r : std::vector<Reading>{{"1 2", 12}, {"1,5", 1.5}, {"", 0}, {" -2.5e1", -25}, {"abc", 0}})
    EXPECT_EQ(measurement::field_number(r.text), r.value) << r.text;

  commands::options().edit_end_points = 1;
  lay_out({{{0, 0, 0}, {0, 1, 0}}, {{10, 0, 0}, {0, 1, 0}}});
  mode(2);
  double_click(2, 2);
  type(0, "3");
  type(1, "4");
  EXPECT_EQ(field(3), "5.0");
  type(3, "10");
  EXPECT_EQ(field(0), "6.0");
  EXPECT_EQ(field(1), "8.0");
  EXPECT_EQ(field(2), "0.0");
  // A total over no offset goes back to 0.
  type(0, "0"), type(1, "0"), type(2, "0");
  type(3, "7");
  EXPECT_EQ(field(3), "0");
  // 2D_NORM couples nothing.
  mode(0);
  type(0, "3");
  EXPECT_EQ(field(3), "0");
  // The close box leaves as Cancel does: the panel takes menu clicks again.
  measurement::desplazamientos_close_box();
  EXPECT_EQ(frame::command_state().command_panel_active, 0);
  EXPECT_FALSE(dialog().isVisible());
}

TEST_F(PointPanelTest, OnlyAnotherPointsAppliedDeviationBlocksAModeSwitch) {
  ASSERT_TRUE(started);
  struct Case {
    const char* name;
    int16_t other_fix;
    bool refused;
  };
  for (const Case& c : std::vector<Case>{{"applied", 1, true}, {"none entered", 0, false}, {"parked", 2, false}}) {
    SCOPED_TRACE(c.name);
    mode(0);
    lay_out({{{0, 0, 0}, {0, 1, 0}, 1, 0.5f}, {{10, 0, 0}, {0, 1, 0}, c.other_fix, 0.4f}, {{20, 0, 0}, {0, 1, 0}}});
    measurement::displacement_edit_point() = 1;  // the dialog's own point never blocks
    const size_t before = messages().size();
    dialog().Option1_MouseDown(2);
    EXPECT_EQ(correction::state().deviation_mode_3d, c.refused ? 0 : 1);
    EXPECT_EQ(messages().size(), before + (c.refused ? 1 : 0));
    EXPECT_TRUE(forms::Vorlan().verdosu.at(c.refused ? 0 : 2)->isChecked());
    // The menu is guarded as the dialog is.
    commands::verdosu_Click(1);
    EXPECT_EQ(correction::state().deviation_mode_2d_xy, c.refused ? 0 : 1);
  }
  // From 2D-XY to 3D: the mode is 3D.
  mode(1);
  lay_out({{{0, 0, 0}, {0, 1, 0}}});
  dialog().Option1_MouseDown(2);
  EXPECT_EQ(measurement::deviation_mode(), 2);
}

TEST_F(PointPanelTest, GridEditsParkAndApplyADeviationAndSetFactors) {
  ASSERT_TRUE(started);
  lay_out({{{0, 0, 0}, {1, 0, 0}}, {{10, 0, 0}, {0, 1, 0}, 1, 0.4f}, {{20, 0, 0}, {0, 1, 0}}, {{30, 0, 0}, {1, 0, 0}}});
  double_click(2, 4);
  MeasuredPointRecord r = entered(2);
  EXPECT_EQ(grid().text(2, 4), "NO");
  EXPECT_EQ(grid().text(2, 2), "0");
  EXPECT_EQ(r.fix_state, 2);
  EXPECT_FLOAT_EQ(r.stored_deviation, 0.4f);
  EXPECT_EQ(r.deviation, 0);
  EXPECT_EQ(r.current_y, 0);
  double_click(2, 4);
  r = entered(2);
  EXPECT_EQ(grid().text(2, 4), "SI");
  EXPECT_EQ(grid().text(2, 2), "0.4");
  EXPECT_EQ(r.fix_state, 1);
  EXPECT_FLOAT_EQ(r.deviation, 0.4f);
  EXPECT_FLOAT_EQ(r.current_y, 0.4f);
  EXPECT_TRUE(same_in_both(2));
  // A point moved off its direction (as 3D and 2D-XY move it) goes back to
  // its moved position, not along the direction.
  r = entered(4);
  r.fix_state = 1, r.deviation = 5;
  r.current_x = 33, r.current_y = 4, r.current_z = 0;
  correction::write_both_point_files(4, {r});
  grid().set_text(4, 4, "SI");
  double_click(4, 4);
  EXPECT_FLOAT_EQ(entered(4).current_x, 30.0f);
  double_click(4, 4);
  r = entered(4);
  EXPECT_FLOAT_EQ(r.deviation, 5.0f);
  EXPECT_FLOAT_EQ(r.current_x, 33.0f);
  EXPECT_FLOAT_EQ(r.current_y, 4.0f);
  EXPECT_TRUE(same_in_both(4));

  // A factor is asked again until it is a number; "1,25" stores 1.25.
  drive.boxes().queue(rt::Bytes("abc"));
  drive.boxes().queue(rt::Bytes("1,25"));
  double_click(2, 3);
  EXPECT_FLOAT_EQ(entered(2).deviation_factor, 1.25f);
  EXPECT_EQ(grid().text(2, 3), "1.25");
  EXPECT_TRUE(same_in_both(2));
  // A point without an applied deviation keeps its factor cell closed.
  double_click(3, 3);
  EXPECT_EQ(grid().col(), 4);
  // The factor of all points reaches only the applied ones; a cancel
  // changes nothing.
  drive.boxes().queue(rt::Bytes("x"));
  drive.boxes().queue(rt::Bytes(""));
  double_click(0, 3);
  EXPECT_FLOAT_EQ(entered(2).deviation_factor, 1.25f);
  drive.boxes().queue(rt::Bytes("2"));
  double_click(0, 3);
  EXPECT_FLOAT_EQ(entered(2).deviation_factor, 2.0f);
  EXPECT_FLOAT_EQ(entered(3).deviation_factor, 1.0f);
  // In use: "SI" to "NO" and back, both files.
  double_click(3, 5);
  EXPECT_EQ(grid().text(3, 5), "NO");
  EXPECT_EQ(entered(3).in_fit, 0);
  EXPECT_TRUE(same_in_both(3));
  // The ends are refused while they may not move.
  const size_t before = messages().size();
  double_click(4, 2);
  EXPECT_EQ(messages().size(), before + 1);
  EXPECT_FALSE(dialog().isVisible());
}

TEST_F(PointPanelTest, ARowClickMarksThePointWhereTheRepaintDrawsIt) {
  ASSERT_TRUE(started);
  view::RecordingCanvas canvas;
  view::PictureRedirect redirect({&canvas, nullptr, nullptr});
  front_view_at_scale_1();
  // 3D: the marker follows the current position, not (I, J) times the text.
  mode(2);
  lay_out({{{0, 0, 0}, {0, 1, 0}}, {{10, 0, 0}, {0, 0, 1}, 1, 2.5f}, {{20, 0, 0}, {0, 1, 0}}});
  grid().set_current(2, 1);
  measurement::flex1_Click();
  std::vector<view::Primitive> circles;
  for (const auto& p : canvas.ops)
    if (p.kind == view::Primitive::kCircle) circles.push_back(p);
  ASSERT_EQ(circles.size(), 2u);
  const auto nominal = view::project(10, 0, 0), moved = view::project(10, 0, 2.5);
  EXPECT_NEAR(circles[0].x1, nominal.x, 1e-4);
  EXPECT_NEAR(circles[1].x1, moved.x, 1e-4);
  EXPECT_NEAR(circles[1].y1, moved.y, 1e-4);
  // A second click removes both before drawing again.
  measurement::flex1_Click();
  EXPECT_EQ(std::count_if(canvas.ops.begin(), canvas.ops.end(),
                          [](const view::Primitive& p) { return p.kind == view::Primitive::kCircle; }),
            6);
}

// The pointer over a cell (one pixel inside it), or past the grid's edge
// for -1.
void hover_at(forms::FlexGrid& g, int row, int col) {
  const int x = col < 0 ? g.col_pos(g.cols() - 1) + g.col_width_twips(g.cols() - 1) + 3000 : g.col_pos(col) + 15;
  const int y = row < 0 ? g.row_pos(g.rows() - 1) + g.row_height_twips(g.rows() - 1) + 3000 : g.row_pos(row) + 15;
  measurement::Flex1_MouseMove(0, 0, x, y);
}

std::vector<view::Primitive> circles_of(const view::RecordingCanvas& canvas) {
  std::vector<view::Primitive> out;
  for (const auto& p : canvas.ops)
    if (p.kind == view::Primitive::kCircle) out.push_back(p);
  return out;
}

// The correction applications: the point of the row under the pointer is
// marked as a click marks it, the markers of the row before removed.
TEST_F(PointPanelTest, HoveringARowMarksItsPointAndRemovesTheMarksBefore) {
  ASSERT_TRUE(started);
  view::RecordingCanvas canvas;
  view::PictureRedirect redirect({&canvas, nullptr, nullptr});
  front_view_at_scale_1();
  mode(2);
  lay_out({{{0, 0, 0}, {0, 1, 0}}, {{10, 0, 0}, {0, 1, 0}}, {{20, 0, 0}, {0, 1, 0}}, {{30, 0, 0}, {0, 0, 1}, 1, 2.5f}});
  forms::FlexGrid& g = grid();
  auto& ps = measurement::points_state();
  const auto at = [](double x, double z) { return view::project(x, 0, z); };
  // Row 4 shows a deviation: both markers, drawn inverting.
  hover_at(g, 4, 1);
  EXPECT_EQ(g.row(), 4);
  EXPECT_EQ(g.col(), 1);
  auto drawn = circles_of(canvas);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_NEAR(drawn[0].x1, at(30, 0).x, 1e-4);
  EXPECT_NEAR(drawn[1].y1, at(30, 2.5).y, 1e-4);
  EXPECT_EQ(drawn[0].mode, 6);
  EXPECT_EQ(ps.point_marker_2_shown, 1);
  // Row 3 shows 0: the two circles of row 4 again (which removes them),
  // then one circle at row 3's point.
  canvas.ops.clear();
  hover_at(g, 3, 2);
  drawn = circles_of(canvas);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_NEAR(drawn[0].x1, at(30, 0).x, 1e-4);
  EXPECT_NEAR(drawn[1].y1, at(30, 2.5).y, 1e-4);
  EXPECT_NEAR(drawn[2].x1, at(20, 0).x, 1e-4);
  EXPECT_EQ(ps.point_marker_1_shown, 1);
  EXPECT_EQ(ps.point_marker_2_shown, 0);
  // The header row takes the current cell and changes no marker.
  canvas.ops.clear();
  hover_at(g, 0, 1);
  EXPECT_EQ(g.row(), 0);
  EXPECT_TRUE(circles_of(canvas).empty());
  // Past the last column and row: the last cell.
  hover_at(g, -1, -1);
  EXPECT_EQ(g.col(), g.cols() - 1);
  EXPECT_EQ(g.row(), 4);
  // While the left button is held on the grid nothing follows the pointer.
  canvas.ops.clear();
  ps.misco_mouse_down = 1;
  hover_at(g, 2, 1);
  EXPECT_EQ(g.row(), 4);
  EXPECT_TRUE(canvas.ops.empty());
}

// Elsewhere an "SFR" cell has its curve drawn light grey, the curve before
// drawn back in red; nothing happens in the templates application or while
// an imported file's element list waits.
class HoverCurves : public GeoTest, protected RecordingPicture {
 protected:
  HoverCurves() {
    measurement::points_state() = {};
    front_view_at_scale_1();
  }
  forms::FlexGrid& grid() { return *forms::misco().flex1; }
};

TEST_F(HoverCurves, HoveringACurveCellMarksThatCurveAndRestoresTheOneBefore) {
  ASSERT_TRUE(started);
  // Curves along X at z = 0 and z = 50.
  ASSERT_EQ(add_curve({{{0, 0, 0}, {100, 0, 0}}}), 1);
  ASSERT_EQ(add_curve({{{0, 0, 50}, {100, 0, 0}}}), 2);
  forms::FlexGrid& g = grid();
  g.set_rows(1);
  g.set_cols(3);
  g.add_item("1\tSFR1\tSFR2");
  g.add_item("2\tabc\t");
  // Which colours curve 1 (on the surface at y = 0) and curve 2 (y = -50) are drawn in.
  const auto colours_at = [&](double y) {
    std::set<int> out;
    for (const auto& p : canvas.ops)
      if (p.kind == view::Primitive::kLine && std::fabs(p.y1 - y) < 1e-6 && std::fabs(p.y2 - y) < 1e-6)
        out.insert(p.colour);
    return out;
  };
  auto& ps = measurement::points_state();
  for (int mode : {2, 19}) {
    SCOPED_TRACE(mode);
    frame::state().app_mode = mode;
    ps.hover_curve = 0;
    canvas.ops.clear();
    hover_at(g, 1, 1);
    EXPECT_EQ(colours_at(0), std::set<int>{7});
    EXPECT_TRUE(colours_at(-50).empty());
    EXPECT_EQ(ps.hover_curve, 1);
    canvas.ops.clear();
    hover_at(g, 1, 2);
    EXPECT_EQ(colours_at(0), std::set<int>{4});
    EXPECT_EQ(colours_at(-50), std::set<int>{7});
    EXPECT_EQ(ps.hover_curve, 2);
    // A cell without "SFR" takes the current cell and draws nothing.
    canvas.ops.clear();
    hover_at(g, 2, 1);
    EXPECT_EQ(g.row(), 2);
    EXPECT_TRUE(canvas.ops.empty());
    EXPECT_EQ(ps.hover_curve, 2);
  }
  struct Still {
    const char* name;
    int mode;
    int iges, vda;
  };
  for (const Still& c : {Still{"templates", 145, 0, 0}, Still{"IGES list", 2, 1, 0}, Still{"VDA-FS list", 2, 0, 1}}) {
    SCOPED_TRACE(c.name);
    frame::state().app_mode = c.mode;
    cad_io::iges_session().iges_file_loaded = c.iges;
    cad_io::state().vda_file_loaded = c.vda;
    g.set_current(2, 0);
    canvas.ops.clear();
    hover_at(g, 1, 1);
    EXPECT_EQ(g.row(), 2);
    EXPECT_EQ(g.col(), 0);
    EXPECT_TRUE(canvas.ops.empty());
  }
  cad_io::iges_session().iges_file_loaded = 0;
  cad_io::state().vda_file_loaded = 0;
}

TEST_F(PointPanelTest, CharacteristicCodesAndAssignmentLines) {
  struct Kind {
    const char* code;
    int kind;
  };
  for (const Kind& k : std::vector<Kind>{{"XOY", 11}, {"xoy", 11}, {" X", 1}, {"TP", 16}, {"T", 15}, {"DN", 4},
                                         {"D.N.", 4}, {"V.G", 4}, {"LARGO", 6}, {"RAY", 8}, {"DIST", 10},
                                         {"DIM", 9}, {"PLANO", 0}, {"", 0}})
    EXPECT_EQ(measurement::characteristic_kind(k.code), k.kind) << k.code;
  EXPECT_EQ(measurement::assignment_line(5, 12, 3, 40), "   5-  12" + frame::text(1238) + "   3-  40");
  // Five digits widen their field instead of failing.
  EXPECT_EQ(measurement::assignment_line(12345, 1, 2, 3), "12345-   1" + frame::text(1238) + "   2-   3");
}

TEST_F(PointPanelTest, ADroppedBlockFillsTheListBelowTheHeadings) {
  ASSERT_TRUE(started);
  frame::state().app_mode = 145;
  auto& ps = measurement::points_state();
  grid().set_rows(4);
  grid().set_cols(5);
  grid().set_text(0, 1, "heading");
  put(measurement::kSheetDragFile.path(), "12;3\r\n;CIR1;X;9\r\n13;3\r\n;CIR2;Y\r\n14;3\r\n;PL3;Z\r\n");
  struct Drop {
    const char* name;
    int row;
    bool writes;
  };
  for (const Drop& d : std::vector<Drop>{{"heading row", 0, false}, {"row 3", 3, true}}) {
    SCOPED_TRACE(d.name);
    ps.sheet_drag_pending = 1;
    measurement::drop_sheet_cells(d.row, 1);
    EXPECT_EQ(ps.sheet_drag_pending, 0);
    EXPECT_EQ(grid().text(0, 1), "heading");
    EXPECT_EQ(grid().rows(), d.writes ? 6 : 4);
  }
  EXPECT_EQ(grid().text(3, 1), "CIR1");
  EXPECT_EQ(grid().text(3, 2), "X");
  EXPECT_EQ(grid().text(5, 1), "PL3");
  EXPECT_EQ(grid().text(5, 3), "DESV");
  EXPECT_EQ(ps.misco_sheet_rows[4], 13);
  // An empty block drops nothing; the reset forgets the sheet rows.
  put(measurement::kSheetDragFile.path(), "");
  ps.sheet_drag_pending = 1;
  measurement::drop_sheet_cells(1, 1);
  EXPECT_EQ(grid().text(1, 1), "");
  measurement::template_button(3);
  EXPECT_EQ(ps.misco_sheet_rows[4], 0);
  EXPECT_EQ(grid().text(3, 1), "");
  // No popup context: the shared menu's own owner answers.
  EXPECT_FALSE(measurement::misco_popup_Click(0));
}

// The automatic assignment fills the workspace's one table under the
// workspace's sign option: what it makes is what the template save writes and
// what a hand delete removes, line for line with the list.
TEST_F(PointPanelTest, AutomaticAssignmentMakesEachAssignmentOnceAndStopsAtAFullTable) {
  ASSERT_TRUE(started);
  frame::state().app_mode = 145;
  auto& ps = measurement::points_state();
  templates::template_state() = {};
  templates::grid_state().assignment_count = 0;
  templates::report_state() = {};
  // A Metrolog grid: element, axis, values.
  templates::grid_state().metrolog_report_loaded = 1;
  commands::options().assign_inverted_sign = 1;
  forms::FlexGrid& results = *forms::Vorlan().flex1;
  forms::FlexGrid& sheet = *forms::Vorlan().Flex2;
  forms::Vorlan().relacplant->clear();
  results.set_rows(3), results.set_cols(4);
  results.set_text(0, 2, "DESV");
  results.set_text(1, 0, "CIR1"), results.set_text(1, 1, "X"), results.set_text(1, 2, "0.05");
  sheet.set_rows(10), sheet.set_cols(6);
  grid().set_rows(3), grid().set_cols(5);
  grid().set_text(1, 1, "CIR1"), grid().set_text(1, 2, "X"), grid().set_text(1, 3, "DESV");
  ps.misco_sheet_rows[1] = 4;
  ps.assign_target_col = 3;
  for (int press = 0; press < 2; ++press) {
    measurement::template_button(1);
    ASSERT_EQ(templates::assignment_count(), 1) << press;
    EXPECT_EQ(forms::Vorlan().relacplant->count(), 1) << press;
  }
  const templates::TemplateAssignment& made = templates::assignment(1);
  EXPECT_EQ((std::vector<int>{made.result_col, made.result_row, made.sheet_col, made.sheet_row, made.sign_mode}),
            (std::vector<int>{2, 1, 3, 4, 2}));
  EXPECT_EQ(made.label, "CIR1");
  EXPECT_EQ(made.value_text, "X");
  EXPECT_EQ(made.column_header, "DESV");
  EXPECT_EQ(templates::report_state().assignments_changed, 1);
  EXPECT_EQ(sheet.text(4, 3), "-0.05 si");
  // "Guardar plantilla" writes it like a hand assignment.
  const std::string saved = "c:\\K_T_R\\temp\\auto.plt";
  drive.boxes().queue(rt::Bytes(saved));
  templates::guardaplant_Click();
  EXPECT_EQ(drive.read(saved), templates::template_text(frame::text(4564), {made}));
  EXPECT_EQ(templates::report_state().assignments_changed, 0);
  // A full table takes no more and says so.
  commands::options().assign_inverted_sign = 0;
  templates::grid_state().assignment_count = templates::kMaxAssignments;
  ps.assign_target_col = 5;
  const size_t before = messages().size();
  measurement::template_button(1);
  EXPECT_EQ(templates::assignment_count(), templates::kMaxAssignments);
  ASSERT_EQ(messages().size(), before + 1);
  EXPECT_EQ(messages().back(), frame::text(5033));
  EXPECT_TRUE(sheet.text(4, 5).empty());
  templates::template_state() = {};
  templates::grid_state().assignment_count = 0;
  templates::grid_state().metrolog_report_loaded = 0;
  commands::options() = {};
  ps = {};
}

// The titles and marker of the program's own tables.
measurement::SequenceWords words() { return measurement::sequence_words_written(); }
std::string file_of(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

TEST_F(PointPanelTest, SequenceListFilesWriteAndReadRowsAndGroups) {
  ASSERT_TRUE(started);
  using measurement::SequenceCells;
  struct Case {
    const char* name;
    std::vector<SequenceCells> rows;
    std::vector<std::vector<SequenceCells>> members;
    size_t lines;
  };
  const std::string marker = words().marker;
  const std::vector<Case> cases = {
      {"three plain rows", {{"1", "2", "a.mp4", "x"}, {"3", "4", "a.mp4", "y"}, {"5", "6", "b.mp4", "z"}}, {}, 5 + 12},
      {"combined and plain",
       {{marker + "1", "2", "a.mp4", "c"}, {"7", "8", "a.mp4", "p"}},
       {{{"1", "2", "a.mp4", "m1"}, {"3", "4", "a.mp4", "m2"}}, {}},
       5 + 4 + 8 + 4},
      // A count above the members held (a member was deleted): as many
      // blocks as the count, so the plain row after them stays a row.
      {"count above the members held",
       {{marker + "1", "3", "a.mp4", "c"}, {"7", "8", "a.mp4", "p"}},
       {{{"1", "2", "a.mp4", "m1"}}, {}},
       5 + 4 + 12 + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = measurement::write_sequence_file(c.rows, c.members, words());
    EXPECT_EQ(size_t(std::count(text.begin(), text.end(), '\n')), c.lines);
    const measurement::SequenceFile back = measurement::read_sequence_file(text, measurement::sequence_words_read());
    EXPECT_EQ(back.error_text, 0);
    EXPECT_EQ(back.rows, c.rows);
    EXPECT_EQ(back.groups.size(), c.members.empty() ? 0u : 1u);
  }

  struct Bad {
    const char* name;
    std::vector<std::string> lines;
    int text, line;
  };
  const auto w = words();
  const std::vector<Bad> bad = {
      {"first title", {"nothing", "", w.heading}, 1258, 1},
      {"second title", {w.title, "", "other"}, 1260, 3},
      {"cut in a member block", {w.title, "", w.heading, "", "", marker + "1", "2", "f", "t", "1", "2"},
       measurement::kSequenceCutText, 12},
      {"members beyond the table", {w.title, "", w.heading, "", "", marker + "1", "5000", "f", "t"},
       measurement::kSequenceTooManyText, 7},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    const auto f = measurement::read_sequence_file(file_of(b.lines), measurement::sequence_words_read());
    EXPECT_EQ(f.error_text, b.text);
    EXPECT_EQ(f.error_line, b.line);
    EXPECT_TRUE(f.rows.empty());
  }
}

TEST_F(PointPanelTest, TheSequenceListLoadsWithoutAnExtraRowAndKeepsItsHeadingsOnDelete) {
  ASSERT_TRUE(started);
  frame::state().app_mode = 19;
  auto& ps = measurement::points_state();
  forms::FlexGrid& g = grid();
  g.set_rows(8);
  g.set_cols(5);
  g.set_text(0, 1, "start");
  // A delete on an empty list keeps the headings and the count at 0.
  ps.misco_current_row = 1;
  measurement::sequence_button(4);
  EXPECT_EQ(g.text(0, 1), "start");
  EXPECT_EQ(ps.sequence_last_row, 0);

  const auto w = words();
  const std::string path = "c:\\K_T_R\\temp\\list.sec";
  put(path, file_of({w.title, "", w.heading, "", "", "1", "2", "a.mp4", "x", "3", "4", "a.mp4", "y", "5", "6",
                     "a.mp4", "z"}));
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(measurement::load_sequence_file(path));
    EXPECT_EQ(ps.sequence_last_row, 3);
    EXPECT_EQ(g.text(3, 4), "z");
    // Saved again, the list has the same three rows.
    put(path, measurement::sequence_file_text());
  }
  // A refused file leaves the list as it was.
  put(path, "junk\r\n");
  const size_t before = messages().size();
  EXPECT_FALSE(measurement::load_sequence_file(path));
  EXPECT_EQ(messages().size(), before + 1);
  EXPECT_EQ(ps.sequence_last_row, 3);
  EXPECT_EQ(g.text(1, 1), "1");

  // Saved over the file on a full disk: the file stays as it was, told once
  // after the question that allowed it.
  const auto shown = testing_support::messages_of_refused_write(
      drive.boxes(), {rt::Bytes(path), platform::kYes}, drive.host(path), ENOSPC,
      [] { measurement::sequence_button(5); });
  EXPECT_EQ(drive.read(path), "junk\r\n");
  EXPECT_FALSE(testing_support::anything_beside(drive.host(path)));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1], frame::write_failure_text(path, rt::kDiskFull));
}

TEST(ListFileReplay, KeptInputsReadWithoutACrash) {
  const measurement::SequenceWords w{"Video sequence list", "Start, end, film and name", "Lista"};
  int files = 0;
  for (const char* reader : {"sequence_list", "alias_list"}) {
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(MEASUREMENT_FIXTURES) / "fuzz" / reader)) {
      std::ifstream in(e.path(), std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), {});
      ++files;
      if (std::string(reader) == "alias_list") {
        for (const auto& [name, alternative] : measurement::read_alias_list(text))
          EXPECT_EQ(alternative.find(' '), rt::Bytes::npos);
        continue;
      }
      const auto f = measurement::read_sequence_file(text, w);
      EXPECT_TRUE(f.error_text == 0 || f.rows.empty()) << e.path();
    }
  }
  EXPECT_GE(files, 3);
  // An exponent beyond a double's range is no member count.
  const auto huge = measurement::read_sequence_file(
      "Video sequence list\r\n\r\nStart, end, film and name\r\n\r\n\r\nLista1\r\n1e999\r\nf\r\nt\r\n", w);
  EXPECT_EQ(huge.error_text, measurement::kSequenceTooManyText);
}

TEST_F(PointPanelTest, AliasListsSkipLinesWithoutOneSeparator) {
  const auto pairs = measurement::read_alias_list("CIR1 C1\r\nPL2\tP2\r\nbad  two\r\nnone\r\n\r\n  CIR3 C3  \n");
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[1], std::make_pair(rt::Bytes("PL2"), rt::Bytes("P2")));
  EXPECT_EQ(pairs[2], std::make_pair(rt::Bytes("CIR3"), rt::Bytes("C3")));
}

// The alias list saved over an earlier one on a full disk or in a folder
// that refuses writing: the earlier list stays byte for byte, nothing is
// left beside it, and the failure is told once after the question that
// allowed it; with room again the list is written.
TEST_F(PointPanelTest, AnAliasListThatCannotBeWrittenKeepsTheEarlierOne) {
  forms::FlexGrid& g = grid();
  g.set_rows(3);
  g.set_cols(5);
  g.set_text(1, 1, "CIR1");
  g.set_text(1, 4, "C1");
  g.set_text(2, 1, "PL2");
  g.set_text(2, 4, "P2");
  const std::string path = "c:\\K_T_R\\temp\\alias.txt";
  for (const auto& [err, cause] : {std::pair(ENOSPC, rt::kDiskFull), std::pair(EROFS, rt::kPermissionDenied)}) {
    SCOPED_TRACE(err);
    put(path, "OLD O\r\n");
    const auto shown = testing_support::messages_of_refused_write(
        drive.boxes(), {rt::Bytes(path), platform::kYes}, drive.host(path), err,
        [] { measurement::template_button(5); });
    EXPECT_EQ(drive.read(path), "OLD O\r\n");
    EXPECT_FALSE(testing_support::anything_beside(drive.host(path)));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], frame::write_failure_text(path, cause));
  }
  drive.boxes().queue(rt::Bytes(path));
  drive.boxes().queue(platform::kYes);
  measurement::template_button(5);
  EXPECT_EQ(drive.read(path), "CIR1 C1\r\nPL2 P2\r\n");
}

std::vector<std::string> tool_lines(const std::string& command) {
  std::vector<std::string> out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  char buffer[4096];
  std::string line;
  while (pipe && fgets(buffer, sizeof buffer, pipe.get())) {
    line += buffer;
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      out.push_back(line);
      line.clear();
    }
  }
  return out;
}

TEST(MeasureDumpTool, DisplacesTogglesAndRefusesAsThePanelDoes) {
  const auto dir = std::filesystem::temp_directory_path() / ("measure-dump-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "points.txt") << "0 0 0 1 0 0\n10 0 0 0 0.5 0\n20 0 0 1 0 0\n";
  std::ofstream(dir / "edits.txt") << "open 2\ntype total 2\naccept\nopen 1\ntoggle 2\nmode 3D\nopen 2\n"
                                      "type x 3\ntype y 4\ntype total 10\naccept\n";
  const auto lines = tool_lines(std::string(MEASURE_DUMP) + " displace " + (dir / "points.txt").string() + " " +
                                (dir / "edits.txt").string());
  std::filesystem::remove_all(dir);
  const std::vector<std::string> expected = {
      R"({"kind":"fields","texts":["0.0","0.0","0.0","2"]})",
      R"({"kind":"record","row":2,"nominal":[10,0,0],"current":[10,1,0],"deviation":2,"applied":1,"parked":0,)"
      R"("factor":1,"in_use":1,"same_in_both":true,"grid":["2","P2","2.0","1","SI","SI","","0.0","1.0","0.0"]})",
      R"({"kind":"refused","text":1288})",
      R"({"kind":"record","row":2,"nominal":[10,0,0],"current":[10,0,0],"deviation":0,"applied":2,"parked":2,)"
      R"("factor":1,"in_use":1,"same_in_both":true,"grid":["2","P2","0","1","NO","SI","","0.0","1.0","0.0"]})",
  };
  ASSERT_GE(lines.size(), expected.size() + 4);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;
  // 3D: the total scales the typed offset and becomes the deviation.
  EXPECT_EQ(lines[expected.size() + 2], R"({"kind":"fields","texts":[" 6.0 "," 8.0 "," 0.0 ","10"]})");
  EXPECT_NE(lines.back().find(R"("current":[16,8,0],"deviation":10,"applied":1)"), std::string::npos) << lines.back();
}

// A typed point no coordinate can be is told, as the program tells it, and
// the run goes on with the next line and ends as usual.
TEST(MeasureDumpTool, AnEdgePointNoCoordinateCanBeIsToldAndTheRunGoesOn) {
  const auto dir = std::filesystem::temp_directory_path() / ("measure-dump-edge-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "points.txt") << "1e400 10 3 0 1 0\n5 5 0 0 0 1\n";
  const auto lines = tool_lines(std::string(MEASURE_DUMP) + " edge " + MEASUREMENT_FIXTURES +
                                "/../../tools/fixtures/wave.vda " + (dir / "points.txt").string() + " 2>/dev/null; echo rc=$?");
  std::filesystem::remove_all(dir);
  ASSERT_GE(lines.size(), 3u);
  // The field and the range of the 4-byte real it is kept in.
  EXPECT_EQ(lines[0].rfind(R"({"kind":"message")", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(R"(\"X\": )"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("3.402823e+38"), std::string::npos) << lines[0];
  const auto next = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find(R"("kind":"edge","point":1,"p":[5,5,0])") != std::string::npos;
  });
  EXPECT_NE(next, lines.end());
  EXPECT_EQ(lines.back(), "rc=0");
}

}  // namespace

// Every value goes into 4-byte reals of both point files: one they cannot
// hold, typed or reached through the total, is refused in one message naming
// the field, and neither file nor the grid changes.
TEST_F(PointPanelTest, AValueThePointFilesCannotHoldIsRefusedBeforeEitherFileIsWritten) {
  ASSERT_TRUE(started);
  struct Case {
    const char* name;
    int mode;
    std::vector<std::pair<int, const char*>> typed;
    std::string field;  // the label the message names
  };
  const std::vector<Case> cases = {
      {"2D_NORM total 1e39", 0, {{3, "1e39"}}, ""},
      {"2D_NORM total 1e400", 0, {{3, "1e400"}}, ""},
      {"2D_NORM total -1e39", 0, {{3, "-1e39"}}, ""},
      {"3D offset 1e39", 2, {{0, "1e39"}}, "Magnitud en X"},
      {"3D offset 1e400", 2, {{1, "1e400"}}, "Magnitud en Y"},
      {"3D total past a single", 2, {{0, "3e38"}, {1, "3e38"}}, ""},
      {"2D-XY offset -1e39", 1, {{0, "-1e39"}}, "Magnitud en X"},
  };
  commands::options().edit_end_points = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mode(c.mode);
    lay_out({{{0, 0, 0}, {0, 1, 0}}, {{10, 0, 0}, {0, 1, 0}}, {{20, 0, 0}, {0, 1, 0}}});
    double_click(2, 2);
    ASSERT_TRUE(dialog().isVisible());
    const std::string total_label = frame::field_name(rt::from_qstring(dialog().Label1.at(3)->text()));
    for (const auto& [k, text] : c.typed) type(k, text);
    const std::string entered_before = drive.read(correction::kEnteredPointsFile.path());
    const std::string completed_before = drive.read(correction::kCompletedPointsFile.path());
    const size_t before = messages().size();
    measurement::desplazamientos_command_Click(0);
    ASSERT_EQ(messages().size(), before + 1);
    EXPECT_NE(messages().back().find("\"" + (c.field.empty() ? total_label : c.field) + "\""), std::string::npos)
        << messages().back();
    EXPECT_EQ(drive.read(correction::kEnteredPointsFile.path()), entered_before);
    EXPECT_EQ(drive.read(correction::kCompletedPointsFile.path()), completed_before);
    EXPECT_EQ(grid().text(2, 4), "NO");
    EXPECT_TRUE(dialog().isVisible());
    measurement::desplazamientos_close_box();
  }
}
