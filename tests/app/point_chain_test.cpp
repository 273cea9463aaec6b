// The point-chain commands from the panel: the creation page, arming command
// 31, points taken by releases on the drawing surface, the options of the
// creation (create, accept, cancel, tangents, scales, tolerance) and the
// reversal of a tangent being defined.
#include "app_fixture.h"
#include "commands/panel.h"
#include "commands/creation_options.h"
#include "commands/point_chain.h"
#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/texts.h"
#include "geometry/numerics.h"
#include "measurement/edge_point.h"
#include "view/projection.h"
#include "view/surface.h"

namespace {
class PointChain : public AppTest {
 protected:
  // A point of the surface taken into the chain as the pick hands it over,
  // on the view's plane of depth 0.
  static void take_at(double x, double y) {
    const std::array<double, 4> w = view::unproject(x, y);
    commands::take_chain_point(w[1], w[2], w[3]);
  }
  // Arms command 31 from the creation page and takes points on the surface.
  void arm_and_take(const std::vector<std::pair<double, double>>& at) {
    commands::uno_Click(2);
    commands::uno_Click(13);
    for (auto [x, y] : at) take_at(x, y);
  }
  size_t boxes_with(int text_number) {
    size_t n = 0;
    for (const auto& r : drive.boxes().records())
      if (r.text() == frame::text(text_number)) ++n;
    return n;
  }
};
}  // namespace

TEST_F(PointChain, CurveThroughPickedPointsFromThePanel) {
  ASSERT_FALSE(start(2));
  forms::VorlanForm& v = forms::Vorlan();
  auto& c = commands::state();
  commands::uno_Click(2);
  EXPECT_EQ(c.menu_page, 2);
  EXPECT_EQ(v.uno.at(13)->text(), rt::to_qstring(frame::text(4376)));
  commands::uno_Click(13);
  EXPECT_EQ(c.current_command, 31);
  EXPECT_EQ(c.pending_command, 31);
  const int before = geometry::model().curve_count;
  // Five releases on the surface, spread over it.
  for (auto [x, y] : std::vector<std::pair<double, double>>{{-600, 100}, {-300, -200}, {0, 150}, {300, -100}, {600, 50}})
    click_on_surface(x, y);
  EXPECT_EQ(geometry::model().picked_point_count, 5);
  // Each point lies under its click, on the view's base plane.
  const auto& first = geometry::model().picked_points.at(1);
  const view::SurfacePoint at = view::project(first[1], first[2], first[3]);
  EXPECT_NEAR(at.x, -600, 1e-6);
  EXPECT_NEAR(at.y, 100, 1e-6);
  EXPECT_FALSE(v.Picture1->Line1[2].Visible);  // not the end-tangent mark
  v.Picture1->image().setPixel(3, 3, qRgb(255, 0, 0));  // a mark the pick drew
  commands::uno_Click(16);  // create
  EXPECT_EQ(geometry::model().curve_count, before + 1);
  EXPECT_EQ(rt::from_qstring(v.textoinf->text()).rfind(frame::text(1906), 0), 0u);
  EXPECT_EQ(v.Picture1->image().pixelColor(3, 3), v.Picture1->back_colour());
  commands::uno_Click(17);  // accept
  EXPECT_EQ(geometry::model().curve_count, before + 1);
  EXPECT_EQ(c.current_command, 0);
  EXPECT_EQ(c.pending_command, 0);
  EXPECT_EQ(geometry::model().picked_point_count, 0);
  EXPECT_EQ(c.menu_page, 2);
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(PointChain, OptionsWindowShowsItsLabelsAndLabelOneSwitchesThePathSearch) {
  ASSERT_FALSE(start(2));
  forms::cogepunForm& f = forms::cogepun();
  for (int i = 1; i <= 12; ++i) EXPECT_FALSE(f.Label12[i]->isHidden()) << i;
  EXPECT_EQ(geometry::numerics().chain_pick_on_paths, 10);
  f.Label12_MouseDown(1);
  EXPECT_TRUE(f.label_on(1));
  EXPECT_EQ(geometry::numerics().chain_pick_on_paths, 1);
  f.Label12_MouseDown(1);
  EXPECT_EQ(geometry::numerics().chain_pick_on_paths, 0);
  f.Label12_MouseDown(1);
  f.Label12_DblClick(1);  // the press of a double click toggled once already
  EXPECT_FALSE(f.label_on(1));
  f.Label12_MouseDown(5);
  EXPECT_TRUE(f.label_on(5));
  EXPECT_EQ(geometry::numerics().chain_pick_on_paths, 0);
  f.show();
  EXPECT_FALSE(f.close());  // closing from the title bar does nothing
}

TEST_F(PointChain, CreateReplacesItsOwnCurveAndCancelDropsOnlyWhatItMade) {
  ASSERT_FALSE(start(2));
  auto& g = geometry::model();
  auto& c = commands::state();
  const std::vector<std::pair<double, double>> wave{{-600, 100}, {-300, -200}, {0, 150}, {300, -100}, {600, 50}};
  arm_and_take(wave);
  const int before = g.curve_count;
  commands::uno_Click(16);
  commands::uno_Click(16);
  EXPECT_EQ(g.curve_count, before + 1);
  commands::uno_Click(14);  // cancel
  EXPECT_EQ(g.curve_count, before);
  EXPECT_EQ(g.store_curve_count, before);
  EXPECT_EQ(c.pending_command, 0);
  EXPECT_EQ(c.menu_page, 2);

  // A create that makes no curve (three points in a row give no arc) leaves
  // the user's newest curve to a later cancel.
  arm_and_take(wave);
  commands::uno_Click(16);
  commands::uno_Click(17);  // accepted: the newest curve is the user's
  ASSERT_EQ(g.curve_count, before + 1);
  arm_and_take({{-300, 0}, {0, 0}, {300, 0}});
  commands::uno_Click(16);
  EXPECT_EQ(g.curve_count, before + 1);
  EXPECT_EQ(commands::creation_options().provisional_curve_exists, 0);
  commands::uno_Click(14);
  EXPECT_EQ(g.curve_count, before + 1);

  // Remove last point, and create with fewer than two points refused.
  arm_and_take({{-300, 0}});
  commands::uno_Click(15);
  EXPECT_EQ(g.picked_point_count, 0);
  commands::uno_Click(15);
  EXPECT_EQ(g.picked_point_count, 0);
  commands::uno_Click(16);
  EXPECT_EQ(boxes_with(4437), 1u);
  EXPECT_EQ(g.curve_count, before + 1);
}

TEST_F(PointChain, OptionsTakeTypedValuesAndCheckThemOnTheWayBack) {
  ASSERT_FALSE(start(2));
  auto& n = geometry::numerics();
  auto& s = frame::state();
  forms::VorlanForm& v = forms::Vorlan();
  arm_and_take({});
  commands::uno_Click(13);  // options
  EXPECT_EQ(commands::creation_options().state, 1);
  click_on_surface(100, 100);  // the option states take no points
  EXPECT_EQ(geometry::model().picked_point_count, 0);
  EXPECT_EQ(v.uno.at(17)->text(), rt::to_qstring(frame::text(4391)));

  // Scales: a typed value is shown masked; an empty answer or one that is
  // not a number keeps the value.
  commands::uno_Click(14);
  drive.boxes().queue(rt::Bytes("1,5"));
  commands::uno_Click(13);
  EXPECT_EQ(n.start_tangent_scale, 1.5);
  EXPECT_EQ(v.uno.at(13)->text(), rt::to_qstring(frame::text(4418) + " 1.5 "));
  drive.boxes().queue(rt::Bytes(""));
  commands::uno_Click(14);
  drive.boxes().queue(rt::Bytes("abc"));
  commands::uno_Click(14);
  EXPECT_EQ(n.end_tangent_scale, 1.0);
  commands::uno_Click(17);

  // Tolerance: below 0.0001 becomes 0.01 with a message when leaving;
  // exactly 0.0001 passes.
  for (auto [typed, kept, told] : {std::tuple{"0.00005", 0.01, 1u}, std::tuple{"0.0001", 0.0001, 1u}}) {
    commands::uno_Click(15);
    EXPECT_EQ(v.uno.at(14)->text(), rt::to_qstring(frame::text(4408) + " .01"));
    drive.boxes().queue(rt::Bytes(typed));
    commands::uno_Click(14);
    commands::uno_Click(17);
    EXPECT_EQ(s.creation_tolerance, kept) << typed;
    EXPECT_EQ(boxes_with(4431), told) << typed;
  }

  // Tangents: switched on without a direction they are switched off again.
  commands::uno_Click(13);
  commands::uno_Click(13);
  EXPECT_EQ(n.start_tangent_on, 1);
  EXPECT_FALSE(v.uno.at(14)->isHidden());
  n.start_tangent = {0, 0, 0, 0};
  commands::uno_Click(17);
  EXPECT_EQ(n.start_tangent_on, 0);
  EXPECT_EQ(boxes_with(4429), 1u);
}

TEST_F(PointChain, ButtonEighteenReversesTheTangentBeingDefined) {
  ASSERT_FALSE(start(2));
  auto& n = geometry::numerics();
  auto& c = commands::state();
  arm_and_take({{0, 0}});
  auto& p = geometry::model().picked_points;
  p[1] = {0, 10, 0, 0};
  commands::uno_Click(13);
  commands::uno_Click(13);  // end tangents
  n.start_tangent_on = 0;
  commands::uno_Click(13);  // start tangent on
  commands::uno_Click(14);  // define it
  EXPECT_EQ(c.current_command, -144);
  n.start_tangent = {0, 0, 0, 2};
  commands::uno_Click(18);
  EXPECT_EQ(n.start_tangent, (std::array<double, 4>{0, 0, 0, -1}));
  const auto& mark = forms::Vorlan().Picture1->Line1[1];
  const auto a = view::project(10, 0, 0), b = view::project(10, 0, -200);
  EXPECT_NEAR(mark.X1, a.x, 1e-3);
  EXPECT_NEAR(mark.Y2, b.y, 1e-3);
  EXPECT_TRUE(mark.Visible);
  commands::uno_Click(18);
  EXPECT_EQ(n.start_tangent, (std::array<double, 4>{0, 0, 0, 1}));
  // A tangent of no length is only negated.
  n.start_tangent = {0, 0, 0, 0};
  commands::uno_Click(18);
  EXPECT_EQ(n.start_tangent, (std::array<double, 4>{0, 0, 0, 0}));
}

TEST_F(PointChain, MeasuringWithoutAMachineFillsTheManualEntryFromAPick) {
  ASSERT_FALSE(start(2));
  auto& c = commands::state();
  frame::state().no_machine = 1;
  commands::uno_Click(15);
  EXPECT_EQ(c.menu_page, 15);
  commands::uno_Click(7);
  ASSERT_EQ(c.current_command, -152);
  forms::SinMaquinaForm& f = forms::Sin_Maquina();
  EXPECT_TRUE(f.isVisible());
  auto boxes = [&] {
    std::vector<std::string> out;
    for (int i = 0; i <= 5; ++i) out.push_back(rt::from_qstring(f.Text1.at(i)->text()));
    return out;
  };
  // No edge-point result yet: six zeros; resultad.dat is left empty.
  measurement::edge_state() = {};
  drive.write_text("c:\\K_T_R\\temp\\resultad.dat", "old\n");
  take_at(0, 0);
  EXPECT_EQ(boxes(), std::vector<std::string>(6, "0.0"));
  EXPECT_EQ(drive.read("c:\\K_T_R\\temp\\resultad.dat"), "");
  // The last edge-point result: point with three, direction with six decimals at most.
  measurement::edge_state().chosen_edge_candidate = 1;
  measurement::edge_state().edge_candidates[1] = {0, 0, 0, 0, 0, 0, 12.5, -3.25, 100, 0.6, 0, -0.8, 0, 0, 0};
  take_at(10, 10);
  EXPECT_EQ(boxes(), (std::vector<std::string>{"12.5", "-3.25", "100.0", "0.6", "0.0", "-0.8"}));
  EXPECT_TRUE(forms::Vorlan().Picture1->Line1[20].Visible);  // the point mark
  EXPECT_EQ(geometry::model().picked_point_count, 0);        // no chain point
  EXPECT_TRUE(error_reports().empty());
}
