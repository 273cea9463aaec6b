// The command execution: the view stage (standard views, fit, step
// rotations), the machining values typed in input boxes, the portion of a
// curve and the guarded curve-correction commands.

#include <gtest/gtest.h>

#include <cmath>

#include "commands/execution.h"
#include "runtime/typed_number.h"
#include "forms/side_forms.h"
#include "commands_fixture.h"
#include "geometry/model.h"
#include "machining/state.h"
#include "view/elements.h"
#include "view/projection.h"

namespace {

void expect_matrix(const geometry::TransformMatrix& m, std::initializer_list<double> rows, const char* what) {
  int i = 1;
  for (double want : rows) EXPECT_NEAR(m[size_t(i++)], want, 1e-9) << what << " element " << i - 1;
}

}  // namespace

TEST_F(CommandsTest, StandardViewsSetAnglesViewNumbersAndTheAxisInverse) {
  struct Case {
    int code;
    double a, b;  // degrees
    int standard, readout;
  };
  for (const Case c : {Case{217, 0, 90, 1, 1}, Case{218, 0, 0, 2, 2}, Case{219, -90, 0, 3, 3},
                       Case{220, -135, 45, 4, 4}, Case{221, 0, 90, 4, 4}}) {
    run(c.code);
    const auto& v = view::state();
    EXPECT_NEAR(v.view_angle_a, c.a * view::kPi / 180, 1e-12) << c.code;
    EXPECT_NEAR(v.view_angle_b, c.b * view::kPi / 180, 1e-12) << c.code;
    EXPECT_EQ(frame::state().standard_view, c.standard) << c.code;
    EXPECT_EQ(v.view_kind, c.readout) << c.code;
    EXPECT_EQ(commands::state().current_command, 0) << c.code;
  }
  // 221 without the part's axis system is the plan view of 217.
  run(217);
  const auto plan = view::state().view_matrix;
  run(221);
  EXPECT_EQ(view::state().view_matrix, plan);
  expect_matrix(plan, {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0}, "plan view");

  // With it, the view looks through the inverse of the axis matrix first.
  frame::state().transform_active = 1;
  geometry::model().axis_matrix_inverse = {0, 0, -1, 0, 5, 1, 0, 0, 0, 0, 0, 1, 0};
  run(221);
  expect_matrix(view::state().view_matrix, {0, -1, 0, 5, 0, 0, -1, 0, 1, 0, 0, 0}, "through the axis inverse");
}

TEST_F(CommandsTest, AViewFromTheBarLeavesTheArmedCommandAlone) {
  auto& c = commands::state();
  c.current_command = 38;
  c.view_command = 217;
  commands::tratamiento();
  EXPECT_EQ(c.current_command, 38);
  EXPECT_EQ(c.view_command, 0);
  // A redraw held in current_command still runs in the view stage.
  c.current_command = 223;
  c.view_command = 219;
  commands::tratamiento();
  EXPECT_EQ(c.current_command, 0);
  EXPECT_EQ(c.view_command, 0);
  EXPECT_EQ(frame::state().standard_view, 3);
  // Codes without a command of their own change nothing but slot 60.
  frame::state().int_settings[60] = 7;
  c.current_command = 231;
  commands::tratamiento();
  EXPECT_EQ(c.current_command, 231);
  EXPECT_EQ(frame::state().int_settings[60], 0);
}

TEST_F(CommandsTest, FitStepsCapsAndTheSmallerScaleWins) {
  auto& v = view::state();
  auto& d = geometry::model().drawn_extents;
  struct Case {
    std::array<double, 4> extents;
    double scale_x, scale_y;  // before
    double want_x, want_y;
  };
  // 1000 by 409 units drawn at scale 1: x doubles to 2, y would quadruple;
  // the smaller wins for both.
  for (const Case c : {Case{{-500, 500, -200, 209}, 1, 1, 2, 2},
                       // A vertical line: its width counts as 1.0, its height decides.
                       Case{{10, 10.005, -409, 409}, 1, 1, 2, 2},
                       // A point: both extents count as 1.0; the cap of 4000 holds.
                       Case{{3, 3, 4, 4}, 10, 10, 4000, 4000}}) {
    d = c.extents;
    v.view_scale_x = c.scale_x;
    v.view_scale_y = c.scale_y;
    v.view_origin_x = v.view_origin_y = 0;
    EXPECT_TRUE(commands::fit_view());
    EXPECT_NEAR(v.view_scale_x, c.want_x, 1e-9);
    EXPECT_NEAR(v.view_scale_y, c.want_y, 1e-9);
    EXPECT_NEAR(v.view_origin_x, (c.extents[0] + c.extents[1]) / 2 / c.scale_x, 1e-9);
    EXPECT_NEAR(v.view_origin_y, -(c.extents[2] + c.extents[3]) / 2 / c.scale_y, 1e-9);
  }
  // Nothing drawn: the view stays as it was instead of zooming far out.
  d = {9999999, -9999999, 9999999, -9999999};
  v.view_scale_x = v.view_scale_y = 3;
  v.view_origin_x = 7;
  EXPECT_FALSE(commands::fit_view());
  EXPECT_EQ(v.view_scale_x, 3);
  EXPECT_EQ(v.view_origin_x, 7);
}

TEST_F(CommandsTest, StepRotationsTurnAboutTheViewAxesAndKeepTheCentre) {
  run(217);
  auto& v = view::state();
  const auto start = v.view_matrix;
  v.view_centre_point = {0, 10, 20, 30};
  for (int i = 0; i < 72; ++i) run(241);
  // pi to eight decimals leaves a turn a few 1e-9 short of whole.
  for (int e = 1; e <= 12; ++e) EXPECT_NEAR(v.view_matrix[size_t(e)], start[size_t(e)], 1e-7) << e;
  EXPECT_EQ(v.view_kind, 4);
  EXPECT_EQ(frame::state().standard_view, 1);  // still the last standard view
  // One step and its opposite cancel; the view stays centred on the point.
  run(243);
  run(237);
  for (int e = 1; e <= 12; ++e) EXPECT_NEAR(v.view_matrix[size_t(e)], start[size_t(e)], 1e-7) << e;
  const auto& m = v.view_matrix;
  EXPECT_NEAR(v.view_origin_x, 10 * m[1] + 20 * m[2] + 30 * m[3] + m[4], 1e-9);
  EXPECT_NEAR(v.view_origin_y, 10 * m[9] + 20 * m[10] + 30 * m[11] + m[12], 1e-9);
}

TEST_F(CommandsTest, TypedNumbersAreOneNumberOrNothing) {
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"12,5", 12.5}, {" 0.25 ", 0.25}, {"-3", -3.0}, {"1e2", 100.0}, {".5", 0.5},
      {"", std::nullopt}, {"1,000,5", std::nullopt}, {"12a", std::nullopt}, {"abc", std::nullopt},
      {"-", std::nullopt}, {"1e", std::nullopt}, {"1 2", std::nullopt}};
  for (const auto& [typed, want] : cases) EXPECT_EQ(rt::typed_number(typed), want) << typed;
}

TEST_F(CommandsTest, MachiningValuesAreTypedCheckedAndShown) {
  auto& m = machining::state();
  // The diameter is typed, the radius kept; the confirmation shows the diameter.
  answer("12,5");
  run(37);
  EXPECT_DOUBLE_EQ(m.machining_tool_radius, 6.25);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], frame::text(520) + "12.5 ");
  EXPECT_EQ(rt::from_qstring(forms::aproximacion().Label1.at(3)->text()), frame::text(521) + "12.5");
  EXPECT_EQ(commands::state().current_command, 37);
  // A pass limit below 0.01 becomes 0.01, its working value with it.
  answer("0");
  run(43);
  EXPECT_DOUBLE_EQ(m.pass_limit_a, 0.01);
  EXPECT_DOUBLE_EQ(m.pass_step_a, 0.01);
  // The offset radius follows the tool and both allowances.
  m.machining_tool_radius = 5;
  m.machining_allowance_a = 0.5;
  answer("0.2");
  run(47);
  EXPECT_DOUBLE_EQ(geometry::model().current_radius, 5.7);

  // Cancel, text that is not one number and a diameter of 0 or below keep
  // the value in force; the last three say why, the diameters alike.
  const size_t before = messages().size();
  answer("");
  run(37);
  answer("1,000,5");
  run(46);
  answer("-4");
  run(37);
  answer("0");
  run(37);
  // More than the elements' 4-byte reals hold.
  answer("1e39");
  run(37);
  answer("-1e39");
  run(46);
  EXPECT_DOUBLE_EQ(m.machining_tool_radius, 5);
  EXPECT_DOUBLE_EQ(m.machining_allowance_a, 0.5);
  const auto shown = messages();
  ASSERT_EQ(shown.size(), before + 5);
  EXPECT_EQ(shown[before], frame::text(5201));
  EXPECT_EQ(shown[before + 1], frame::text(8302));
  EXPECT_EQ(shown[before + 2], frame::text(8302));
  EXPECT_EQ(shown[before + 3].rfind(frame::text(8001), 0), 0u) << shown[before + 3];
  EXPECT_EQ(shown[before + 4].rfind(frame::text(8001), 0), 0u) << shown[before + 4];

  // Tool compensation shows no confirmation.
  frame::state().app_mode = 34;
  answer("8");
  run(37);
  EXPECT_EQ(messages().size(), before + 5);
  EXPECT_DOUBLE_EQ(m.machining_tool_radius, 4);
}

TEST_F(CommandsTest, ToolSideAndDirectionNeedASelectedContour) {
  auto& m = machining::state();
  run(52);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], frame::text(531));
  EXPECT_EQ(m.tool_side, 1);
  frame::state().int_settings[frame::kCurrentCurve] = -4;
  run(52);
  EXPECT_EQ(m.tool_side, 2);
  EXPECT_EQ(machining::tool_side_sign(), -1);
  EXPECT_EQ(frame::state().int_settings[frame::kContourCurve], -4);
  run(52);
  EXPECT_EQ(m.tool_side, 1);
  EXPECT_EQ(machining::tool_side_sign(), 1);
}

TEST_F(CommandsTest, APortionNeedsTwoParametersInOrderAndCancelLeaves) {
  auto& g = geometry::model();
  g.point_count = 4;
  for (int i = 1; i <= 4; ++i) g.point_table[size_t(i)] = {0, double(i - 1), 0, 0};
  for (int i = 1; i <= 35; ++i) {
    g.binomial_table[size_t(i)][1] = 1;
    for (int j = 2; j <= i; ++j)
      g.binomial_table[size_t(i)][size_t(j)] = g.binomial_table[size_t(i - 1)][size_t(j - 1)] + g.binomial_table[size_t(i - 1)][size_t(j)];
  }
  // Reversed parameters are refused and asked again; the good pair cuts.
  answer("0.75,0.25");
  answer("0.25,0.75");
  run(35);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], frame::text(5203));
  EXPECT_NEAR(g.portion_poles(1, 1), 0.75, 1e-9);  // x of the first pole of the cut
  EXPECT_NEAR(g.portion_poles(4, 1), 2.25, 1e-9);
  // Cancel ends the command without a cut or a message.
  g.portion_poles(1, 1) = -1;
  answer("");
  run(35);
  EXPECT_EQ(g.portion_poles(1, 1), -1);
  EXPECT_EQ(messages().size(), 1u);
  EXPECT_EQ(drive.boxes().pending(), 0u);
}

TEST_F(CommandsTest, CorrectionCommandsCheckTheirPreconditions) {
  run(118);  // no correction points yet
  EXPECT_EQ(commands::state().current_command, 118);
  run(121);  // one point cannot generate the rest
  correction::state().correction_point_count = 1;
  run(121);
  EXPECT_EQ(commands::state().current_command, 0);
  const auto shown = messages();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], frame::text(513));
  EXPECT_EQ(shown[1], frame::text(514));
  EXPECT_EQ(shown[2], frame::text(514));
}

TEST_F(CommandsTest, PathElementsAreShownByTheirMarkAndJobsNeedAContour) {
  write_records(machining::kToolPathPointsFile, 83, {path_point(1, 0, 0, 0), path_point(1, 100, 0, 0)});
  write_records(machining::kToolPathIndexFile, 83,
                {path_element(1, 2, 0), path_element(1, 2, -1), path_element(1, 2, 1)});
  frame::state().int_settings[frame::kToolPathElementCount] = 3;
  run(153);
  // Each element drawn is its first point and one chord; mark 1 is left out.
  EXPECT_EQ(in_colour(5, {view::Primitive::kLine}).size(), 2u);
  EXPECT_EQ(in_colour(7, {view::Primitive::kLine}).size(), 2u);
  EXPECT_EQ(canvas.of(view::Primitive::kLine).size(), 4u);
  EXPECT_EQ(commands::state().current_command, 153);

  run(39);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], frame::text(516));
}

TEST_F(CommandsTest, AutomaticVectorsMarkedZeroAreDrawnThroughTheWholeFile) {
  auto vector = [](int16_t mark) { return Rec(84).at(0, int16_t(2)).at(62, mark); };
  write_records("c:\\K_T_R\\temp\\autovec.dat", 84, {vector(0), vector(1), vector(0)});
  run(155);
  EXPECT_EQ(in_colour(5, {view::Primitive::kCircle}).size(), 2u);
}
