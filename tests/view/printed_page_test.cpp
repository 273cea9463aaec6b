#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <string>
#include <vector>

#include "commands/state.h"
#include "correction/state.h"
#include "forms/forms.h"
#include "frame/state.h"
#include "view/printing.h"
#include "view_fixture.h"

namespace {

using Kind = view::Primitive::Kind;

// The printout drawn on the recording canvas, seen from the
// front (X to the right, Z up) at scale 1 about the world origin.
class PrintedPage : public ViewTest {
 protected:
  PrintedPage() {
    correction::state() = {};
    front_view_at_scale_1();
    auto& v = view::state();
    v.view_screen_width = 2000, v.view_screen_height = 2000;
    v.view_screen_centre_x = v.view_screen_centre_y = 0;
  }
  // A square sheet keeps the scales of the view; mode 15 gets its sheet.
  void print(double width = 297, double height = 297) {
    canvas.ops.clear();
    view::print_scene(canvas, width, height);
  }
  std::vector<view::Primitive> circles(int colour) const { return in_colour(colour, {Kind::kCircle}); }
};

TEST_F(PrintedPage, InMillimetresTheViewCentreIsTheMiddleOfTheSheetUntilThePageEnds) {
  frame::state().app_mode = 15;
  auto& v = view::state();
  v.view_centre_point = {0, 130, 0, 70};
  v.view_scale_x = v.view_scale_y = 0.5;
  v.view_origin_x = 3, v.view_origin_y = 4;
  const view::State before = v;
  write_records("c:\\K_T_R\\temp\\puntos.par", 90, {stored_point(150, 0, 90)});
  geometry::model().point_state_table[1] = {0, 0, 0, 1};
  frame::state().int_settings[frame::kStoredPointCount] = 1;
  print(210, 297);
  // The axes start at the centre point; the stored point lies 10 mm right
  // and 10 mm up from it.
  ASSERT_FALSE(canvas.ops.empty());
  EXPECT_EQ(canvas.ops[0].kind, Kind::kLine);
  EXPECT_DOUBLE_EQ(canvas.ops[0].x1, 105);
  EXPECT_DOUBLE_EQ(canvas.ops[0].y1, 148.5);
  EXPECT_DOUBLE_EQ(canvas.ops[1].x2, 105 + 25);  // 50 units at half a millimetre each
  const auto point = circles(10);
  ASSERT_EQ(point.size(), 1u);
  EXPECT_DOUBLE_EQ(point[0].x1, 115);
  EXPECT_DOUBLE_EQ(point[0].y1, 138.5);
  EXPECT_EQ(canvas.scale_width(), 210);
  // Everything the page changed of the view is back; the extents are the page's.
  EXPECT_EQ(v.view_origin_x, before.view_origin_x);
  EXPECT_EQ(v.view_origin_y, before.view_origin_y);
  EXPECT_EQ(v.view_screen_width, before.view_screen_width);
  EXPECT_EQ(v.view_screen_centre_y, before.view_screen_centre_y);
  EXPECT_EQ(v.view_world_height, before.view_world_height);
  EXPECT_EQ(v.view_scale_y, before.view_scale_y);
  EXPECT_DOUBLE_EQ(geometry::model().drawn_extents[0], 115);
  EXPECT_EQ(view::print_canvas(), nullptr);
}

TEST_F(PrintedPage, TheTitleBlockStandsAtTheFootOfEverySheet) {
  frame::state().app_mode = 15;
  auto& w = forms::Vorlan();
  w.Text11[2]->setText("Cliente A");
  struct Case {
    double width, height;
  };
  for (const Case c : {Case{210, 297}, Case{297, 210}, Case{297, 420}}) {
    SCOPED_TRACE(c.height);
    print(c.width, c.height);
    const auto texts = of(Kind::kText);
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts[0].text, rt::from_qstring(w.Label13[0]->text()));
    EXPECT_EQ(texts[5].text, "Cliente A");
    EXPECT_DOUBLE_EQ(texts[5].x1, 50);
    const auto boxes = of(Kind::kBox);
    ASSERT_EQ(boxes.size(), 10u);
    EXPECT_DOUBLE_EQ(boxes.front().y1, c.height - 42);
    EXPECT_DOUBLE_EQ(boxes.back().y2, c.height - 17.5);
  }
}

TEST_F(PrintedPage, PathElementsMarkTheirStartAndTurnGreenAtTheFirstArc) {
  write_records("c:\\K_T_R\\temp\\reg44.dat", 83,
                {path_point(-1, 0, 0, 0), path_point(1, 0, 0, 0), path_point(1, 10, 0, 0),
                 path_point(1, 20, 0, 0, 2), path_point(1, 30, 0, 0), path_point(1, 40, 0, 0, 3),
                 path_point(29, 0, 0, 0, 1, 0, 0, 0, 1), path_point(29, 10, 0, 0, 1, 0, 0, 0, 1)});
  write_records("c:\\K_T_R\\temp\\regs44.dat", 83,
                {path_element(1, 5, 1), path_element(6, 6, 1), path_element(7, 8, 1, 400, 500, 100),
                 path_element(1, 3, 0)});
  write_records("c:\\K_T_R\\temp\\enblanco.dat", 6, {Rec(6), Rec(6).at(2, int16_t(1))});
  frame::state().int_settings[frame::kToolPathElementCount] = 4;
  print();
  // Element 1: the start triangle 40 units wide at its first drawable point,
  // magenta up to the arc, green from there on.
  const auto magenta = in_colour(5);
  ASSERT_EQ(magenta.size(), 10u);  // with element 3
  EXPECT_DOUBLE_EQ(magenta[0].x1, 20);
  EXPECT_DOUBLE_EQ(magenta[0].y1, -20);
  EXPECT_DOUBLE_EQ(magenta[1].x2, -20);
  EXPECT_EQ(magenta[3].kind, Kind::kLine);  // the dot at the start
  EXPECT_DOUBLE_EQ(magenta[4].x2, 10);
  const auto green = in_colour(2);
  ASSERT_EQ(green.size(), 2u);
  EXPECT_DOUBLE_EQ(green[0].x2, 20);
  EXPECT_DOUBLE_EQ(green[1].x2, 30);
  // Element 2 is marked in the blanking file: grey, arc or not. Element 3 is
  // moved along its direction by (a + b + c) / 1000. Element 4 is hidden.
  const auto grey = in_colour(7, {Kind::kLine});
  const auto dot_40 = std::count_if(grey.begin(), grey.end(),
                                    [](const auto& p) { return p.x1 == 40 && p.x2 == 40 && p.y2 == 0; });
  EXPECT_EQ(dot_40, 1);
  bool moved = false;
  for (const auto& p : canvas.ops) moved |= p.kind == Kind::kLineTo && p.x2 == 10 && p.y2 == -1;
  EXPECT_TRUE(moved);
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(PrintedPage, PointFilesPrintWhatTheyHoldAndNoBoxes) {
  auto& s = frame::state().int_settings;
  s[81] = s[62] = s[65] = 1;
  drive.write_text("c:\\K_T_R\\temp\\laslind.dat",
                   "head\n(3)\n1,0\n2,0\n3,0\n(x)\n(1e999)\n(999999999)\n4 0\n");
  drive.write_text("c:\\K_T_R\\temp\\lasline.dat", "1 0\n2 0\n3\n");
  drive.write_text("c:\\K_T_R\\temp\\puntos.dib", "0 0 0 0\n1 0 0 16\n2 0 0 -1\n3 0 0 5\n");
  drive.write_text("c:\\K_T_R\\temp\\paradib.num",
                   "G01 X 1 Y 0 Z 2\nG01 X 5 Z 3\nG01 X 9,5 Y 0 Z 4\n");
  print();
  std::vector<std::pair<double, double>> laser;
  for (const auto& c : circles(10))
    if (c.radius != 15) laser.push_back({c.x1, c.radius});
  EXPECT_EQ(laser, (std::vector<std::pair<double, double>>{{100, 5}, {200, 5}, {300, 5}, {400, 5}, {100, 20}, {200, 20}}));
  int dib_in_10 = 0;
  for (const auto& c : circles(10)) dib_in_10 += c.radius == 15;
  EXPECT_EQ(dib_in_10, 3);
  EXPECT_EQ(circles(5).size(), 1u);
  // The contour points: a thick polyline over the lines that name X, Y and Z.
  const auto contour = in_colour(12);
  ASSERT_EQ(contour.size(), 2u);
  EXPECT_EQ(contour[0].width, 4);
  EXPECT_DOUBLE_EQ(contour[0].y1, -2);
  EXPECT_DOUBLE_EQ(contour[1].x2, 9.5);
  EXPECT_EQ(canvas.draw_width(), 1);
  EXPECT_EQ(drive.boxes().count(), 0u);
}

TEST_F(PrintedPage, TheToolPathPrintoutHoldsTheHiddenElementsInTheirColours) {
  // Elements 1 to 4 run from x = 100 e to x = 100 e + 10.
  std::vector<Rec> points;
  for (int e = 1; e <= 4; ++e) {
    points.push_back(path_point(1, float(100 * e), 0, 0));
    points.push_back(path_point(1, float(100 * e + 10), 0, 0));
  }
  write_records("c:\\K_T_R\\temp\\reg44.dat", 83, points);
  write_records("c:\\K_T_R\\temp\\regs44.dat", 83,
                {path_element(1, 2, 0), path_element(3, 4, -1), path_element(5, 6, 0), path_element(7, 8, 1)});
  write_records("c:\\K_T_R\\temp\\enblanco.dat", 6, {Rec(6), Rec(6), Rec(6).at(2, int16_t(1))});
  frame::state().int_settings[frame::kToolPathElementCount] = 4;
  write_records("c:\\K_T_R\\temp\\puntos.par", 90, {stored_point(1, 0, 0)});
  geometry::model().point_state_table[1] = {0, 0, 0, 1};
  frame::state().int_settings[frame::kStoredPointCount] = 1;
  commands::state().current_command = 153;
  print();
  auto drawn_to = [&](double x) {
    std::vector<int> colours;
    for (const auto& p : canvas.ops)
      if (p.x2 == x && p.x1 != x) colours.push_back(p.colour);
    return colours;
  };
  EXPECT_EQ(drawn_to(110), std::vector<int>{5});
  EXPECT_EQ(drawn_to(210), std::vector<int>{7});  // hidden as -1
  EXPECT_EQ(drawn_to(310), std::vector<int>{7});  // marked
  EXPECT_TRUE(drawn_to(410).empty());             // shown: not in this printout
  EXPECT_TRUE(circles(10).empty());               // nothing else of the scene
  EXPECT_EQ(view::print_canvas(), nullptr);
}

TEST_F(PrintedPage, AnOverflowIsReportedOnceWhenThePageIsDone) {
  write_records("c:\\K_T_R\\temp\\puntos.par", 90, {stored_point(3e38f, 0, 0), stored_point(1, 0, 0)});
  geometry::model().point_state_table[1] = {0, 0, 0, 1};
  geometry::model().point_state_table[2] = {0, 0, 0, 1};
  frame::state().int_settings[frame::kStoredPointCount] = 2;
  view::state().view_scale_x = 10;
  rt::files().open_output(frame::kMessageLogFile, "c:\\K_T_R\\temp\\mensajes.lis");
  print();
  rt::files().close(frame::kMessageLogFile);
  EXPECT_EQ(circles(10).size(), 1u);
  ASSERT_EQ(drive.boxes().count(), 1u);
  EXPECT_EQ(drive.boxes().asked(0).message.text, frame::text(449));
  EXPECT_EQ(drive.read("c:\\K_T_R\\temp\\mensajes.lis"), frame::text(450) + frame::text(451) + "\r\n");
  EXPECT_EQ(rt::trap_globals().error_number, 0);
}

}  // namespace
