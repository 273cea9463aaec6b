// The confirmation stages that work on points and chains: correction points,
// whole-curve picks, association ends, path curves, stored points carried
// onto a curve, the smoothing stage, the zero line and curve chains.
#include "support/damaged_reals.h"
#include "panel_fixture.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <functional>
#include <limits>

#include "forms/side_forms.h"
#include "cad_io/curve_commands.h"
#include "commands/panel_correction.h"
#include "commands/panel_process.h"
#include "correction/asociar.h"
#include "correction/correction_menus.h"
#include "correction/measured_points.h"
#include "correction/state.h"
#include "geometry/records.h"
#include "geometry/registration.h"
#include "geometry/chaining.h"
#include "geometry/model.h"
#include "geometry/segments.h"
#include "machining/state.h"
#include "platform/dialogs.h"
#include "platform/palette.h"
#include "view/projection.h"

namespace {

TEST_F(PanelTest, DeletingCorrectionPointsCompactsEachPointFileFromItself) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  auto& cs = correction::state();
  cs.correction_point_count = 5;
  std::string puun, punt;
  for (int i = 1; i <= 5; ++i) {
    puun += std::string(100, char('a' + i));
    punt += std::string(100, char('A' + i));
  }
  for (auto [name, bytes] : {std::pair{"filepuun.dat", &puun}, std::pair{"filepunt.dat", &punt}}) {
    rt::files().close(91);
    rt::files().open_binary(91, std::string("c:\\K_T_R\\temp\\") + name);
    rt::files().put_bytes(91, 1, *bytes);
    rt::files().close(91);
  }
  // The curve blanking of the same numbers is not the points' to clear.
  std::string blank(5 * 6, '\1');
  rt::files().close(91);
  rt::files().open_binary(91, "c:\\K_T_R\\temp\\enblanco.dat");
  rt::files().put_bytes(91, 1, blank);
  rt::files().close(91);
  QTableWidget* grid = forms::misco().flex1;
  grid->setRowCount(6);
  grid->setColumnCount(2);
  for (int r = 1; r <= 5; ++r) grid->setItem(r, 1, new QTableWidgetItem(QStringLiteral("old%1").arg(r)));
  commands::borrar_puntos();
  EXPECT_EQ(shown(), (std::set<int>{13, 14, 16, 17}));
  select(commands::SelectionFile::Corrections, {0, 1, 0, 1, 0});
  click(16);
  EXPECT_EQ(cs.correction_point_count, 3);
  const std::string a = drive.read("c:\\K_T_R\\temp\\filepuun.dat"), b = drive.read("c:\\K_T_R\\temp\\filepunt.dat");
  EXPECT_EQ(a.substr(0, 300), std::string(100, 'b') + std::string(100, 'd') + std::string(100, 'f'));
  EXPECT_EQ(b.substr(0, 300), std::string(100, 'B') + std::string(100, 'D') + std::string(100, 'F'));
  ASSERT_EQ(grid->rowCount(), 4);
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(grid->item(r, 1)->text(), QStringLiteral("P%1").arg(r));
  EXPECT_EQ(drive.read("c:\\K_T_R\\temp\\enblanco.dat").substr(0, blank.size()), blank);
  EXPECT_EQ(c.menu_page, 7);
}

TEST_F(PanelTest, ConfirmingAWholeCurvePickMarksItsRecord) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  auto& s = frame::state();
  const int n = add_curve({{{0, 0, 0}, {1, 0, 0}}});
  s.int_settings[frame::kCurrentCurve] = n;
  s.int_settings[frame::kCurrentCurveClosed] = 1;
  s.int_settings[frame::kContourPointsCurrent] = 1;
  arm(3, 14);  // 50
  ASSERT_EQ(c.pending_command, 50);
  click(13);  // not this stage's button
  EXPECT_EQ(c.pending_command, 50);
  c.whole_curve_flag = 1;
  click(15);
  rt::files().close(91);
  rt::files().open_random(91, geometry::kCurveParametersPath, geometry::kCurveParameterSlot);
  EXPECT_EQ(geometry::decode_curve_parameters(rt::files().get(91, n)).tail.whole_curve, 1);
  rt::files().close(91);
  EXPECT_EQ(s.int_settings[frame::kContourPointsCurrent], 0);
  EXPECT_EQ(c.menu_page, 3);
  EXPECT_EQ(c.pending_command, 0);
}

}  // namespace

namespace {

TEST_F(PanelTest, AnAssociationEndIsAcceptedOnceAndNeverTwiceForBothEnds) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  auto& s = frame::state();
  add_curve({{{0, 0, 0}, {1, 0, 0}}});
  add_curve({{{0, 0, 0}, {0, 1, 0}}});
  s.int_settings[frame::kCurrentCurve] = 1;
  s.int_settings[frame::kPickedElement] = 0;
  correction::AsociarForm& panel = correction::Asociar();
  // A parameter of the origin needs the origin curve first.
  correction::asociarLabel10_Click(9);
  EXPECT_EQ(boxes_with(106), 1u);
  EXPECT_EQ(c.command_panel_active, 0);
  panel.Command4.at(8)->click();  // "Curva origen"
  ASSERT_EQ(c.pending_command, -130);
  EXPECT_EQ(shown(), (std::set<int>{14, 15, 16, 17}));
  EXPECT_FALSE(commands::unavailable(16));
  panel.Command4.at(0)->click();  // refused while the origin pick waits
  EXPECT_EQ(boxes_with(2417), 1u);
  click(17);
  EXPECT_EQ(boxes_with(3424), 1u);
  s.int_settings[frame::kPickedElement] = -2;
  click(17);
  EXPECT_EQ(correction::state().origin_curve, 2);
  EXPECT_EQ(panel.Text12.at(2)->text(), rt::to_qstring(frame::text(3426) + "2"));
  {  // shown whole, from its start
    const QLineEdit* box = panel.Text12.at(2);
    EXPECT_EQ(box->cursorPosition(), 0);
    EXPECT_LE(QFontMetrics(box->font()).horizontalAdvance(box->text()), box->width() - 8)
        << box->font().pointSizeF() << " " << box->width();
  }
  EXPECT_EQ(s.int_settings[frame::kCheckedCurve], 2);
  EXPECT_EQ(s.int_settings[frame::kCurrentCurve], 1);
  EXPECT_EQ(c.menu_page, 3);
  panel.Command4.at(0)->click();  // "Curva destino"
  ASSERT_EQ(c.pending_command, -131);
  click(17);
  EXPECT_EQ(boxes_with(3428), 1u);
  EXPECT_EQ(c.pending_command, -131);
  EXPECT_EQ(correction::state().destination_curve, 0);
  EXPECT_TRUE(panel.Text12.at(0)->text().isEmpty());
  click(14);
  // With the origin chosen, its end parameter arms the pick of 44.
  correction::asociarLabel10_Click(8);
  EXPECT_EQ(c.pending_command, 44);
  EXPECT_EQ(c.pick_origin_end, 1);
  EXPECT_EQ(shown(), (std::set<int>{15}));
  const auto colour = [&](int label) { return panel.Label10.at(label)->palette().color(QPalette::WindowText); };
  EXPECT_EQ(colour(8), platform::palette_colour(4));
  // Its end turns the armed label black again.
  click(15);
  EXPECT_EQ(c.pick_origin_end, 0);
  for (int label : {9, 8, 0, 1}) EXPECT_EQ(colour(label), platform::palette_colour(0)) << label;
}

}  // namespace

namespace {

TEST_F(PanelTest, APathCurveNeedsAPickedPathElementAndTheStepperStopsAtTheEnds) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  auto& s = frame::state();
  auto& g = geometry::model();
  // Element 2 holds points 1 to 3 of reg44.dat.
  std::string index(2 * 83, '\0');
  const int32_t first = 1, last = 3;
  std::memcpy(index.data() + 83 + 6, &first, 4);
  std::memcpy(index.data() + 83 + 10, &last, 4);
  std::string points;
  for (float x : {0.0f, 10.0f, 10.0f}) {
    std::string r(83, '\0');
    const int16_t code = 1;
    const float y = x > 5 && points.size() > 83 ? 5.0f : 0.0f;
    std::memcpy(r.data(), &code, 2);
    std::memcpy(r.data() + 2, &x, 4);
    std::memcpy(r.data() + 6, &y, 4);
    points += r;
  }
  for (auto [name, bytes] : {std::pair{"regs44.dat", &index}, std::pair{"reg44.dat", &points}}) {
    rt::files().close(91);
    rt::files().open_binary(91, std::string("c:\\K_T_R\\temp\\") + name);
    rt::files().put_bytes(91, 1, *bytes);
    rt::files().close(91);
  }
  s.int_settings[frame::kToolPathElementCount] = 2;
  s.int_settings[frame::kRegisteredCurveCount] = 1;
  arm(2, 3);  // 21
  ASSERT_EQ(c.pending_command, 21);
  s.int_settings[frame::kPickedElement] = 5;  // a curve, not a path element
  click(17);
  EXPECT_EQ(boxes_with(3547), 1u);
  EXPECT_EQ(c.pending_command, 21);
  const int before = g.curve_count;
  s.int_settings[frame::kPickedElement] = 100002;
  click(17);
  EXPECT_EQ(g.curve_count, before + 1);
  EXPECT_EQ(s.int_settings[frame::kPickedElement], 100002);
  EXPECT_EQ(c.menu_page, 2);
  // The segment stepper: no step back before the first segment.
  c = {};
  c.current_command = c.pending_command = 178;
  c.command_panel_active = 1;
  view::state().path_segment_count = 3;  // the last tool path's segments
  commands::panel_layout();
  click(15);
  EXPECT_EQ(c.segment_step_index, 0);
  click(16);
  EXPECT_EQ(c.segment_step_index, 1);
  c.segment_step_index = 3;
  click(16);
  EXPECT_EQ(c.segment_step_index, 3);
  click(14);
  EXPECT_EQ(c.pending_command, 0);
  EXPECT_EQ(c.menu_page, 10);
}

}  // namespace

namespace {

// A correction list of points on the x axis (both point files), which the
// points carried over land on.
void preset_correction_points(std::initializer_list<float> xs) {
  std::vector<correction::MeasuredPointRecord> list;
  for (float x : xs) {
    correction::MeasuredPointRecord r;
    r.nominal_x = r.current_x = x;
    r.curve_distance = x;
    r.direction_j = 1;
    list.push_back(r);
  }
  correction::write_both_point_files(1, list);
  correction::state().correction_points_created = 1;
  correction::state().correction_point_count = int(list.size());
}

// Hands every box to the dialogs in force, noting what `read` gives as
// each message box shows.
struct WatchedBoxes : platform::Dialogs {
  WatchedBoxes(platform::Dialogs& inner, std::function<QString()> read) : inner(inner), read(std::move(read)) {}
  int message(const platform::MessageBox& b) override {
    seen.push_back(read());
    return inner.message(b);
  }
  rt::Bytes input(const platform::InputBox& b) override { return inner.input(b); }
  rt::Bytes file(const platform::FileDialog& b) override { return inner.file(b); }
  bool printer(const platform::PrinterDialog& b) override { return inner.printer(b); }
  platform::Dialogs& inner;
  std::function<QString()> read;
  std::vector<QString> seen;
};

// Stored points carried onto a straight correction curve along x.
TEST_F(PanelTest, StoredPointsCarriedOntoACurveKeepTheirOwnOffsetsAndSigns) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  auto& s = frame::state();
  auto& cs = correction::state();
  auto& g = geometry::model();
  const int curve = add_curve({{{0, 0, 0}, {10, 0, 0}}});
  s.int_settings[frame::kCurrentCurve] = curve;
  // Point 1, kind 1: measured at (2, 1, 0) against reference (2, 0.1, 0);
  // point 2, kind 2: at (5, 0, 0) saved from (5, -0.5, 0); point 3 kind 1
  // 0.5 off the curve.
  struct P {
    float x, y, ref_x, ref_y, sx, sy, value;
    int kind;
  };
  const P pts[] = {{2, 1, 2, 0.1f, 0, 0, 0.9f, 1}, {5, 0, 0, 0, 5, -0.5f, 0.5f, 2}, {8, 1, 8, 0.5f, 0, 0, 0.5f, 1}};
  g.point_state_table.assign(110, {});
  rt::files().close(91);
  rt::files().open_random(91, geometry::kStoredPointsPath, geometry::kPointParamRecord);
  for (int i = 0; i < 3; ++i) {
    geometry::PointParamRecord r;
    r.point_x = pts[i].x, r.point_y = pts[i].y, r.label_value = pts[i].value;
    r.first_vector = {pts[i].ref_x, pts[i].ref_y, 0};
    r.second_vector = {pts[i].sx, pts[i].sy, 0};
    rt::files().put(91, i + 1, geometry::point_param_layout.encode(r));
    g.point_state_table[size_t(i + 1)] = {0, pts[i].kind, 1, 1};
  }
  rt::files().close(91);
  s.int_settings[frame::kStoredPointCount] = 3;
  preset_correction_points({2, 5});
  c.current_command = c.pending_command = -127;
  select(commands::SelectionFile::Points, {1, 1, 1});
  click(16);
  EXPECT_EQ(boxes_with(3417), 1u);
  EXPECT_EQ(cs.correction_point_count, 2);
  ASSERT_GE(drive.read("c:\\K_T_R\\temp\\filepuun.dat").size(), 200u);
  EXPECT_EQ(c.menu_page, 7);
  EXPECT_EQ(g.point_state_table[1][2], 0);
  // The association takes the points onto its origin curve and grows past
  // its table.
  cs.origin_curve = curve;
  cs.association_point_count = 150;
  cs.association_points.redim(3, 100);
  correction::Asociar().Command4.at(1)->click();  // "Seleccionar puntos"
  ASSERT_EQ(c.pending_command, -127);
  EXPECT_EQ(cs.association_point_select, 1);
  EXPECT_EQ(selection(commands::SelectionFile::Points), (std::vector<int32_t>{0, 0, 0}));
  select(commands::SelectionFile::Points, {1, 1, 1});
  // Point 3 is left out again: its box is read beside the new count.
  std::unique_ptr<platform::Dialogs> boxes = platform::set_dialogs(nullptr);
  auto watched = std::make_unique<WatchedBoxes>(*boxes, [] { return correction::Asociar().Text12.at(1)->text(); });
  const WatchedBoxes& watch = *watched;
  platform::set_dialogs(std::move(watched));
  click(16);
  const std::vector<QString> seen = watch.seen;
  platform::set_dialogs(std::move(boxes));
  EXPECT_EQ(seen, (std::vector<QString>{rt::to_qstring(frame::text(3416) + "152")}));
  EXPECT_EQ(cs.association_point_count, 152);
  EXPECT_EQ(correction::Asociar().Text12.at(1)->text(), rt::to_qstring(frame::text(3416) + "152"));
  EXPECT_GE(cs.association_points.upper(1), 152);
  EXPECT_NEAR(cs.association_points(1, 151), 2.0, 1e-6);
  EXPECT_EQ(cs.association_point_select, 0);
}

}  // namespace

namespace {

TEST_F(PanelTest, PickedPointsAreAddedToTheCorrectionAndTheChainCanBeAbandoned) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  auto& cs = correction::state();
  frame::state().int_settings[frame::kCurrentCurve] = add_curve({{{0, 0, 0}, {10, 0, 0}}});
  preset_correction_points({1, 2});
  arm(7, 11);  // 119
  ASSERT_EQ(c.pending_command, 119);
  EXPECT_FALSE(commands::unavailable(16));
  // Three picks: one on the existing point at x = 1, one between the two
  // points, one dropped again. Only the point the list took is told as
  // added (the one on an existing point used to be counted too).
  c.added_point_picks = 3;
  for (int p = 1; p <= 3; ++p) c.added_point_table[size_t(p)] = {0, p == 2 ? 1.5 : double(p), 0, 0, 0, 1, 0, 0};
  click(15);  // drops the last pick
  EXPECT_EQ(c.added_point_picks, 2);
  click(16);
  EXPECT_EQ(cs.correction_point_count, 3);
  EXPECT_EQ(boxes_with(3436), 0u);  // the count comes first: "  1" and the text
  ASSERT_FALSE(drive.boxes().records().empty());
  EXPECT_EQ(drive.boxes().records().back().text(), "  1" + frame::text(3436));
  EXPECT_EQ(c.menu_page, 7);

  // A chain of two links is abandoned: the records stay, the chain is gone.
  std::string chain(3 * 8, '\0');
  const int16_t entries = 2;
  const int32_t present = 2;
  std::memcpy(chain.data(), &entries, 2);
  std::memcpy(chain.data() + 2, &present, 4);
  rt::files().close(91);
  rt::files().open_binary(91, geometry::kChainPath);
  rt::files().put_bytes(91, 1, chain);
  rt::files().close(91);
  arm(8, 13);  // 139
  ASSERT_EQ(c.pending_command, 139);
  click(13);
  click(13);
  EXPECT_EQ(c.hide_chained_curves, 1);
  EXPECT_EQ(caption(13), text_of(3435));
  click(14);
  const std::string after = drive.read(geometry::kChainPath);
  int32_t field = -1;
  std::memcpy(&field, after.data() + 2, 4);
  EXPECT_EQ(field, 0);
  EXPECT_EQ(after.size(), chain.size());
  EXPECT_EQ(c.menu_page, 8);
}

}  // namespace

namespace {

TEST_F(PanelTest, TheSmoothingStageSwitchesItsPickStepsAndRefusesIncompletePicks) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  arm(8, 4);  // 130
  ASSERT_EQ(c.pending_command, -147);
  click(14);
  EXPECT_EQ(c.current_command, -149);
  EXPECT_EQ(face(14), platform::palette_colour(14));
  click(15);
  EXPECT_EQ(c.current_command, -150);
  EXPECT_EQ(face(15), platform::palette_colour(14));
  click(18);  // belongs to the stage: the source curve stays
  EXPECT_EQ(c.hide_source_curve, 0);
  EXPECT_EQ(caption(18), text_of(3444));
  EXPECT_EQ(c.pending_command, -147);
  click(17);
  EXPECT_EQ(boxes_with(3448), 1u);
  EXPECT_EQ(c.pending_command, 0);
  EXPECT_EQ(c.line_smoothing_mode, 0);
  EXPECT_EQ(c.menu_page, 8);
}

}  // namespace

namespace {

TEST_F(PanelTest, TheZeroLineWritesTheSteppedCurveByChordToleranceAndKeepsThePanelOptions) {
  ASSERT_TRUE(started);
  auto& s = frame::state();
  auto& c = commands::state();
  auto& g = geometry::model();
  // Three parabolas, curve i starting at (0, i - 1, 0) and ending at (10, i + 4, 0).
  for (int i = 0; i < 3; ++i) add_curve({{{0, double(i), 0}, {10, 0, 0}, {0, 5, 0}}});
  s.int_settings[frame::kRegisteredCurveCount] = 3;
  s.int_settings[frame::kCurrentCurve] = 1;
  g.geometry_loaded = 1;
  auto& m = correction::menu_state();
  m = {};
  m.points_by_count = 1;
  m.point_spacing_mode = {0, 0};
  auto arm_zero_line = [&] {  // as its menu item arms it
    c.current_command = c.pending_command = -139;
    c.command_panel_active = 1;
  };
  arm_zero_line();
  click(17);  // nothing picked or stepped yet
  EXPECT_EQ(boxes_with(3421), 1u);
  EXPECT_EQ(c.pending_command, -139);
  c.picked_curve = 1;
  click(16);
  EXPECT_EQ(c.picked_curve, 2);
  const char* path = "c:\\K_T_R\\temp\\zero.iso";
  drive.boxes().queue(rt::Bytes(path));
  click(17);
  const auto program = lines(path);
  ASSERT_GT(program.size(), 5u);  // a parabola needs more than its two ends
  EXPECT_EQ(program[2], "N3 X0.0 Y1.0 Z0.0 G01");
  EXPECT_EQ(program.back().substr(program.back().find(' ')), " X10.0 Y6.0 Z0.0");
  EXPECT_EQ(s.int_settings[frame::kCurrentCurve], 2);  // the stepped curve is the one written, and stays current
  EXPECT_EQ(m.points_by_count, 1);  // the panel's choice stays
  EXPECT_EQ((m.point_spacing_mode), (std::array<int, 2>{0, 0}));
  EXPECT_EQ(c.pending_command, 0);
  EXPECT_EQ(c.menu_page, 3);

  // Abandoned in the correction application: page 7, the current curve kept.
  s.app_mode = 17;
  arm_zero_line();
  click(16);
  click(14);
  EXPECT_EQ(s.int_settings[frame::kCurrentCurve], 2);
  EXPECT_EQ(c.pending_command, 0);
  EXPECT_EQ(c.menu_page, 7);
  m = {};
}

TEST_F(PanelTest, TheZeroLineFromItsMenuSamplesThePickedCurveWithTheMenusTolerance) {
  ASSERT_TRUE(started);
  auto& s = frame::state();
  auto& c = commands::state();
  auto& v = forms::Vorlan();
  correction::menu_state() = {};
  // y = x^2 / 800 from (0, 0) to (400, 200).
  const int n = add_curve({{{0, 0, 0}, {400, 0, 0}, {0, 200, 0}}});
  s.int_settings[frame::kRegisteredCurveCount] = n;
  std::vector<size_t> program_lines;
  // The first value is finer than its menu caption shows.
  for (auto [typed, tolerance] : {std::pair{"0,0014", 0.0014}, std::pair{"2", 2.0}}) {
    drive.boxes().queue(typed);
    v.linea_cero[1]->trigger();
    v.linea_cero[0]->trigger();
    ASSERT_EQ(c.pending_command, -139);
    const view::SurfacePoint at = view::project(200, 50, 0);
    click_on_surface(at.x, at.y);
    ASSERT_EQ(std::abs(s.int_settings[frame::kPickedElement]), n);
    const std::string path = "c:\\K_T_R\\temp\\zero" + std::to_string(program_lines.size()) + ".iso";
    drive.boxes().queue(path);
    click(17);
    EXPECT_EQ(geometry::numerics().point_step_value, tolerance) << typed;
    const auto program = lines(path);
    ASSERT_GT(program.size(), 3u) << typed;
    EXPECT_EQ(program[2], "N3 X0.0 Y0.0 Z0.0 G01");
    EXPECT_EQ(program.back().substr(program.back().find(' ')), " X400.0 Y200.0 Z0.0");
    program_lines.push_back(program.size());
    EXPECT_EQ(c.pending_command, 0);
  }
  EXPECT_LT(program_lines[1], program_lines[0]);
}

TEST_F(PanelTest, AChainIsUndoneLinkByLinkAndJoinedIntoOneCurve) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  auto& g = geometry::model();
  for (int i = 0; i < 3; ++i) add_curve({{{double(i), 0, 0}, {1, 0, 0}}});
  arm(8, 13);  // 139
  ASSERT_EQ(c.pending_command, 139);
  // Curves 1, 2 and 3 picked into the chain in that order, each run forwards.
  std::string chain;
  auto put = [&](int16_t order, int32_t curve, int16_t direction) {
    chain += geometry::chain_layout.encode({order, curve, direction});
  };
  put(3, 3, 0);
  for (int16_t k = 1; k <= 3; ++k) put(k, -k, 1);
  rt::files().close(91);
  rt::files().open_binary(91, geometry::kChainPath);
  rt::files().put_bytes(91, 1, chain);
  rt::files().close(91);
  click(15);  // curve 3 goes
  EXPECT_EQ(g.chain_state, 2);
  ASSERT_EQ(c.hide_chained_curves, 1);
  click(17);
  ASSERT_EQ(g.curve_count, 4);
  const auto joined = geometry::read_segments(geometry::model().curve_table.at(10, 4));
  ASSERT_EQ(joined.size(), 2u);
  EXPECT_EQ(joined[1][0][0], 1.0);
  EXPECT_EQ(g.curve_table.at(4, 1), 0);  // the chained curves are hidden
  EXPECT_EQ(g.curve_table.at(4, 3), 1);  // the undone one is not
  const std::string after = drive.read(geometry::kChainPath);
  EXPECT_EQ(geometry::chain_layout.decode(after.substr(0, 8)).curve_number, 0);
  EXPECT_EQ(c.pending_command, 0);
  EXPECT_EQ(c.menu_page, 8);
}

}  // namespace

namespace {

// Stored points marked to be carried whose records cannot be: a position
// that is no number, or a record beyond the end of puntos.par. The first is
// told, naming the file and the record, and none of the marked points is
// carried.
TEST_F(PanelTest, MarkedStoredPointsAreCarriedOnlyWhenEveryRecordReads) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  auto& s = frame::state();
  auto& cs = correction::state();
  auto& g = geometry::model();
  s.int_settings[frame::kCurrentCurve] = add_curve({{{0, 0, 0}, {10, 0, 0}}});
  g.point_state_table.assign(110, {});
  rt::files().close(91);
  rt::files().open_random(91, geometry::kStoredPointsPath, geometry::kPointParamRecord);
  const float xs[] = {2, std::numeric_limits<float>::quiet_NaN()};
  for (int i = 0; i < 2; ++i) {
    geometry::PointParamRecord r;
    r.point_x = testing_support::encodable(xs[i]), r.label_value = 0.5f;
    rt::files().put(91, i + 1, testing_support::with_bad_real(geometry::point_param_layout.encode(r), xs[i]));
  }
  rt::files().close(91);
  for (int i = 1; i <= 3; ++i) g.point_state_table[size_t(i)] = {0, 0, 1, 1};
  s.int_settings[frame::kStoredPointCount] = 3;  // one more than the file holds
  struct Case {
    std::vector<int32_t> marks;
    int told;  // the record named; 0: carried
    int count;
  };
  for (const Case& k : {Case{{1, 1, 1}, 2, 2}, Case{{1, 0, 1}, 3, 2}, Case{{1, 0, 0}, 0, 3}}) {
    SCOPED_TRACE(k.told);
    preset_correction_points({1, 9});
    c.current_command = c.pending_command = -127;
    select(commands::SelectionFile::Points, k.marks);
    const size_t before = drive.boxes().count();
    click(16);
    std::vector<std::string> told;
    for (size_t i = before; i < drive.boxes().count(); ++i) told.push_back(drive.boxes().asked(i).text());
    if (k.told == 0) {
      // The one point carried is told as added.
      EXPECT_EQ(told, std::vector<std::string>{"  1" + frame::text(3418)});
    } else {
      ASSERT_EQ(told.size(), 1u);
      EXPECT_NE(told[0].find("puntos.par"), std::string::npos) << told[0];
      EXPECT_EQ(told[0].substr(told[0].size() - 1), std::to_string(k.told)) << told[0];
    }
    EXPECT_EQ(cs.correction_point_count, k.count);
    EXPECT_EQ(c.pending_command, 0);
  }
}

}  // namespace
