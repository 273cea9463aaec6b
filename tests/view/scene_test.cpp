// The screen and the paper walk one scene: every kind of point and path
// record is drawn on both or left off both, whatever mark each target uses.

#include <cmath>
#include <string>
#include <vector>

#include "view/printing.h"
#include "view_fixture.h"

namespace {

using view::Primitive;

// Seen from the front at scale 1: world (x, z) lies at surface (x, -z).
struct Spot {
  const char* what;
  double x, z;
};

// Whether a primitive starts, ends or is centred within 25 units of a spot:
// every mark of either target (cross, circle, square, triangle, polyline
// corner) has a point that close to the element it marks.
bool marked(const std::vector<Primitive>& ops, const Spot& s) {
  const double x = s.x, y = -s.z;
  for (const auto& p : ops) {
    if (p.kind == Primitive::kClear || p.kind == Primitive::kText) continue;
    if (std::hypot(p.x1 - x, p.y1 - y) < 25 || std::hypot(p.x2 - x, p.y2 - y) < 25) return true;
  }
  return false;
}

class OneScene : public ViewTest {
 protected:
  OneScene() {
    auto& a = frame::state();
    a.app_mode = 4;  // no tool drawing on either target
    auto& s = a.int_settings;
    s[81] = s[61] = s[62] = s[65] = 1;
    front_view_at_scale_1();
    auto& v = view::state();
    v.view_screen_width = v.view_screen_height = 2000;

    // Stored points: two shown, one hidden.
    write_records("c:\\K_T_R\\temp\\puntos.par", 90,
                  {stored_point(-800, 0, 600), stored_point(-600, 0, 600), stored_point(-400, 0, 600)});
    auto& g = geometry::model();
    g.point_state_table[1] = {0, 0, 0, 1};
    g.point_state_table[2] = {0, 2, 0, 1};
    g.point_state_table[3] = {0, 1, 0, 0};
    s[70] = 3;
    // A shown tool-path element with a text line, a point of validity -2, an
    // arc, a point of negative type and a point moved by the element's
    // offsets (100 along x); a hidden element.
    write_records("c:\\K_T_R\\temp\\reg44.dat", 83,
                  {path_point(-1, -800, 0, 400), path_point(1, -700, 0, 400), path_point(1, -600, 0, 400, 1, -2),
                   path_point(1, -500, 0, 400, 3), path_point(1, -400, 0, 400, -1),
                   path_point(29, -300, 0, 400, 1, 0, 1, 0, 0), path_point(1, 0, 0, 400)});
    write_records("c:\\K_T_R\\temp\\regs44.dat", 83, {path_element(1, 6, 1, 100000), path_element(7, 7, 0)});
    s[55] = 2;
    // Laser points (scaled by 100), path segments (the second one skipped:
    // state below 0), drawing points, contour points (the third line has no Z).
    drive.write_text("c:\\K_T_R\\temp\\laslind.dat", "group (2)\n-8,0\n-7 0\n");
    drive.write_text("c:\\K_T_R\\temp\\lasline.dat", "-5 0\n");
    Rec kept(122), skipped(122);
    kept.at(0, -800.0).at(16, -200.0).at(24, -600.0).at(40, -200.0);
    skipped.at(0, -400.0).at(16, -200.0).at(24, -200.0).at(40, -200.0).at(48, int32_t(-2));
    write_records("c:\\K_T_R\\temp\\tramos.dat", 122, {kept, skipped});
    v.path_segment_count = 2;
    drive.write_text("c:\\K_T_R\\temp\\puntos.dib", "-800 0 -400 4\n-600,0,-400,0\n");
    geometry::model().current_radius = 30;
    drive.write_text("c:\\K_T_R\\temp\\paradib.num",
                     "G01 X -800 Y 0 Z -600 C 1 I 1 J 0 K 0\nG01 X -600 Y 0 Z -600 C 1 I 1 J 0 K 0\n"
                     "G01 X -200 Y 0 C 1 I 1 J 0 K 0\n");
  }
};

TEST_F(OneScene, ScreenAndPaperDrawTheSameElements) {
  view::painting();
  const std::vector<Primitive> screen = canvas.ops;
  view::RecordingCanvas paper;
  view::print_scene(paper, 297, 297);  // a square sheet keeps the view's scales
  const std::vector<Primitive> on_paper = paper.ops;
  EXPECT_TRUE(error_reports().empty());

  const Spot drawn[] = {
      {"stored point", -800, 600},      {"selected kind of stored point", -600, 600},
      {"first path point", -700, 400},  {"arc point", -500, 400},
      {"moved path point", -200, 400},  {"laser group point", -800, 0},
      {"second laser group point", -700, 0}, {"laser line point", -500, 0},
      {"segment start", -800, -200},    {"segment end", -600, -200},
      {"skipped segment", -400, -200},  {"drawing point", -800, -400},
      {"drawing point of colour 0", -600, -400}, {"contour point", -800, -600},
      {"second contour point", -600, -600},
  };
  const Spot left_out[] = {
      {"hidden stored point", -400, 600},  {"text line of the path", -800, 400},
      {"path point of validity -2", -600, 400}, {"path point of negative type", -400, 400},
      {"path point before its move", -300, 400}, {"hidden path element", 0, 400},
      {"contour line without Z", -200, 0}, {"its tool centre", -170, 0},
  };
  for (const Spot& s : drawn) {
    EXPECT_TRUE(marked(screen, s)) << "screen: " << s.what;
    EXPECT_TRUE(marked(on_paper, s)) << "paper: " << s.what;
  }
  for (const Spot& s : left_out) {
    EXPECT_FALSE(marked(screen, s)) << "screen: " << s.what;
    EXPECT_FALSE(marked(on_paper, s)) << "paper: " << s.what;
  }
  // A segment whose state is below 0 is told apart the same way on both.
  for (const auto* ops : {&screen, &on_paper}) {
    int skipped_in_6 = 0;
    for (const auto& p : *ops) skipped_in_6 += p.kind == Primitive::kLine && p.x1 == -400 && p.x2 == -200 && p.colour == 6;
    EXPECT_EQ(skipped_in_6, 1);
  }
}

}  // namespace
