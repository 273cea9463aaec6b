// The point-chain commands from the panel: the creation page, arming command
// 31, points taken by releases on the drawing surface, and the confirm
// button that creates the curve and shows its deviation read-out.
#include "app_fixture.h"
#include "commands/panel.h"
#include "commands/point_chain.h"
#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/texts.h"
#include "geometry/numerics.h"
#include "view/projection.h"

namespace {
class PointChain : public AppTest {};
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
  commands::uno_Click(15);
  EXPECT_EQ(geometry::model().curve_count, before + 1);
  EXPECT_EQ(c.current_command, 0);
  EXPECT_EQ(c.pending_command, 0);
  EXPECT_EQ(geometry::model().picked_point_count, 0);
  EXPECT_EQ(rt::from_qstring(v.textoinf->text()).rfind(frame::text(1906), 0), 0u)
      << frame::state().message_text << " / " << rt::from_qstring(v.textoinf->text());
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
