// Command 33 from the panel: picked poles become one stored Bezier curve.
#include "app_fixture.h"
#include "commands/panel.h"
#include "commands/point_chain.h"
#include "frame/texts.h"
#include "geometry/model.h"

namespace {
class CurveByPoles : public AppTest {};
}  // namespace

TEST_F(CurveByPoles, ConfirmStoresTheCurveFromTwoPolesOn) {
  ASSERT_FALSE(start(2));
  auto& c = commands::state();
  auto& g = geometry::model();
  auto arm = [&] {
    if (c.menu_page != 2) commands::uno_Click(2);
    commands::uno_Click(15);
    ASSERT_EQ(c.pending_command, 33);
  };
  arm();
  const int before = g.curve_count;
  click_on_surface(-300, 100);
  commands::uno_Click(15);  // one pole: refused, nothing made
  EXPECT_EQ(g.curve_count, before);
  EXPECT_EQ(c.pending_command, 0);
  ASSERT_FALSE(drive.boxes().records().empty());
  EXPECT_EQ(drive.boxes().records().back().message.text, frame::text(3433));
  arm();
  click_on_surface(-300, 100);
  click_on_surface(0, -200);
  click_on_surface(300, 100);
  commands::uno_Click(15);  // makes the curve and offers to go on or finish
  EXPECT_EQ(g.curve_count, before + 1);
  EXPECT_EQ(g.picked_point_count, 0);
  EXPECT_EQ(frame::state().int_settings[frame::kRegisteredCurveCount], 0);
  EXPECT_EQ(c.poles_curve_done, 1);
  commands::uno_Click(16);  // finish
  EXPECT_EQ(c.pending_command, 0);
  EXPECT_EQ(c.poles_curve_done, 0);
  EXPECT_TRUE(error_reports().empty());
}
