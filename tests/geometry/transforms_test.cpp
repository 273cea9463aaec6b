/*
 * Checks the transform matrices, the axis matrices, user coordinate systems built from three
 * points, and the moving of points between systems. Vectors and matrices are indexed from 1, so
 * the leading 0 in a vector literal is only filler. The tests work on the shared model, command
 * and frame state, with scripted dialog replies and files read back from the test drive. Within a
 * test the steps build on each other: counts, armed commands and systems left by one call are what
 * the next call starts from.
 */
#include <QListWidget>
#include <cmath>
#include <map>

#include "commands/axis_points.h"
#include "commands/state.h"
#include "forms/side_forms.h"
#include "frame/slots.h"
#include "geo_fixture.h"
#include "geometry/model.h"
#include "geometry/records.h"
#include "geometry/registration.h"
#include "geometry/transforms.h"

namespace {
using geometry::model;
using geometry::TransformMatrix;
using Vector = geometry::Vec3;

// transformar overwrites its three coordinates in place. Taking p by value keeps the caller's
// vector intact, so the same input can be mapped again or compared.
Vector image(const TransformMatrix& m, Vector p) {
  geometry::transformar(p[1], p[2], p[3], m);
  return p;
}
// Compares components 1 to 3 and ignores the unused entry 0. A tolerance of 0 demands exact
// equality.
void expect_near(const Vector& a, const Vector& b, double tol, const std::string& what) {
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(a[size_t(k)], b[size_t(k)], tol) << what << " component " << k;
}
// Each row takes four entries, starting at 1, 5 and 9, which puts the diagonal of the rotation
// part at 1, 6 and 11.
TransformMatrix identity() {
  TransformMatrix m{};
  m[1] = m[6] = m[11] = 1;
  return m;
}
}  // namespace

TEST_F(GeoTest, CrossGivesTheUnitNormal) {
  struct Case {
    Vector a, b, want;
  };
  // The second case has a raw product of length 6 and must still come back with length 1. Swapping
  // the operands flips the sign, and parallel vectors must give zeros without an error report.
  const Case cases[] = {{{0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}},
                        {{0, 2, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, 1}},
                        {{0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, -1}},
                        {{0, 1, 0, 0}, {0, 2, 0, 0}, {0, 0, 0, 0}}};  // parallel: divided by setting 43
  for (const auto& c : cases) {
    Vector out{};
    geometry::cross(c.a, c.b, out);
    expect_near(out, c.want, 0, "cross");
  }
  Vector a{0, 1, 0, 0};
  // The output is also the first operand, so cross must read its inputs before it stores the
  // result. Storing x first would turn a[1] from 1 to 0 and lose the z component, 1 * 1.
  geometry::cross(a, Vector{0, 0, 1, 0}, a);
  expect_near(a, {0, 0, 0, 1}, 0, "in place");
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(GeoTest, RotationsTranslationsAndTheirInverses) {
  TransformMatrix m{};
  geometry::matrot(1, 90, m);
  // These are exact comparisons, although std::cos(M_PI / 2) is about 6e-17. Small residues of
  // that kind must not survive in a quarter turn.
  EXPECT_EQ(m[1], 0.0);
  EXPECT_EQ(m[2], -1.0);
  EXPECT_EQ(m[5], 1.0);
  EXPECT_EQ(m[6], 0.0);
  EXPECT_EQ(m[11], 1.0);
  for (int k = 1; k <= 3; ++k) {
    geometry::matrot(k, 0, m);
    EXPECT_EQ(m, identity()) << k;
  }
  // Code 3 turns about Y, and a positive angle carries +X towards -Z, hence z = -sin 30 = -0.5.
  geometry::matrot(3, 30, m);
  expect_near(image(m, {0, 1, 0, 0}), {0, std::cos(M_PI / 6), 0, -0.5}, 1e-8, "matrot 3");

  TransformMatrix inv{};
  geometry::matrizinversa(identity(), inv);
  EXPECT_EQ(inv, identity());
  // m still holds the 30 degree rotation here. The exact result (-1, -2, -3) shows that mattra
  // replaces the whole matrix; a leftover rotation would turn the inverse offset.
  geometry::mattra(m, 1, 2, 3);
  geometry::matrizinversa(m, inv);
  expect_near(image(inv, {0, 0, 0, 0}), {0, -1, -2, -3}, 0, "translation inverse");
  for (int k = 1; k <= 3; ++k) {
    TransformMatrix back{};
    geometry::matrot(k, 37, m);
    geometry::matrizinversa(m, inv);
    geometry::matrot(k, -37, back);
    for (int i = 1; i <= 12; ++i) EXPECT_NEAR(inv[size_t(i)], back[size_t(i)], 1e-15) << k;
  }
}

TEST_F(GeoTest, TurnAnglesBringAVectorIntoAPlane) {
  struct Case {
    Vector v;
    int k;
    double angle;
    int code;  // matrot code that applies it
    Vector image;
  };
  const double r2 = std::sqrt(2.0);
  // Each angle turns its vector until one component vanishes and another is positive or zero. For
  // (-1, 1, 0) the direction is 135 degrees, and turning by 225 completes the circle onto +X; the
  // result is 225, not -135. A zero vector has no direction and gives angle 0.
  const Case cases[] = {
      {{0, 0, 0, 5}, 1, -90, 2, {0, 0, 5, 0}},
      {{0, 3, 0, -3}, 2, -45, 3, {0, 3 * r2, 0, 0}},
      {{0, -1, 1, 0}, 3, 225, 1, {0, r2, 0, 0}},
      {{0, 0, 0, 0}, 1, 0, 2, {0, 0, 0, 0}},
      {{0, 0, 0, 0}, 2, 0, 3, {0, 0, 0, 0}},
      {{0, 0, 0, 0}, 3, 0, 1, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // Starting from -1 proves that the zero vector cases really write their 0.
    double angle = -1;
    geometry::calculagiro(c.v, c.k, angle);
    EXPECT_NEAR(angle, c.angle, 1e-6) << c.k;
    TransformMatrix m{};
    geometry::matrot(c.code, angle, m);
    expect_near(image(m, c.v), c.image, 1e-6, "image");
  }
}

TEST_F(GeoTest, AxisMatrixFromTwoAnglesIsListedOnlyWhenPutInForce) {
  auto& g = model();
  // With 101 entries, index 0 being unused, the list has room for matrices 1 to 100. The loop
  // further down needs entry 101 and so forces it to grow.
  g.axis_matrix_list.resize(101);
  geometry::matrizeje(0, 0);
  EXPECT_EQ(g.axis_matrix, identity());
  EXPECT_EQ(g.axis_matrix_inverse, identity());
  EXPECT_EQ(g.axis_matrix_count, 1);
  EXPECT_EQ(g.axis_matrix_list[1], identity());
  // The first angle turns about Z, taking +X to +Y. The second tilts about Y, taking +Z to +X and
  // +X to -Z.
  geometry::matrizeje(90, 0);
  expect_near(image(g.axis_matrix, {0, 1, 0, 0}), {0, 0, 1, 0}, 0, "a = 90");
  geometry::matrizeje(0, 90);
  expect_near(image(g.axis_matrix, {0, 0, 0, 1}), {0, 1, 0, 0}, 0, "b = 90");
  expect_near(image(g.axis_matrix, {0, 1, 0, 0}), {0, 0, 0, -1}, 0, "b = 90");
  const double a = 30 * M_PI / 180, b = 20 * M_PI / 180;
  geometry::matrizeje(30, 20, geometry::AxisMatrixUse::Preview);
  const Vector z = image(g.axis_matrix, {0, 0, 0, 1});
  // The tilt is applied first and the turn second: Z leans by b towards X, then that lean is swung
  // round by a. The reverse order would leave the y component at 0.
  expect_near(z, {0, std::cos(a) * std::sin(b), std::sin(a) * std::sin(b), std::cos(b)}, 1e-8, "tilt");
  expect_near(image(g.axis_matrix_inverse, z), {0, 0, 0, 1}, 1e-12, "back");
  EXPECT_EQ(g.axis_matrix_count, 3);  // a preview adds no entry
  // The count stands at 3, so these 98 calls bring it to 101, one past the initial room. Entry 1
  // must survive the growth, and entries 100 and 101, on either side of the old end, must both
  // hold the matrix for the same angles.
  for (int i = 4; i <= 101; ++i) geometry::matrizeje(30, 20);
  EXPECT_EQ(g.axis_matrix_count, 101);
  EXPECT_GE(g.axis_matrix_list.size(), 201u);
  EXPECT_EQ(g.axis_matrix_list[1], identity());
  EXPECT_EQ(g.axis_matrix_list[100], g.axis_matrix_list[101]);
}

// Unlike matrizeje with Preview, which still rewrites axis_matrix and its inverse,
// axis_matrix_preview only returns its matrix. Both matrices in force and the list count must stay
// as they were.
TEST_F(GeoTest, APreviewOfTypedAnglesLeavesTheAxisMatricesInForce) {
  auto& g = model();
  g.axis_matrix_list.resize(101);
  geometry::matrizeje(90, 0);
  const auto in_force = g.axis_matrix, inverse = g.axis_matrix_inverse;
  const double a = 30 * M_PI / 180, b = 20 * M_PI / 180;
  const geometry::TransformMatrix typed = geometry::axis_matrix_preview(30, 20);
  expect_near(image(typed, {0, 0, 0, 1}), {0, std::cos(a) * std::sin(b), std::sin(a) * std::sin(b), std::cos(b)}, 1e-8,
              "tilt");
  EXPECT_EQ(g.axis_matrix, in_force);
  EXPECT_EQ(g.axis_matrix_inverse, inverse);
  EXPECT_EQ(g.axis_matrix_count, 1);
}

namespace {
// Puts the model in the state that eje_por_3_ptos expects before button 16: three points, each
// flagged as taken, and command 197 armed. It must be called again before each build, since a
// finished build disarms the command and may replace the third point.
void pick3(const Vector& p1, const Vector& p2, const Vector& p3) {
  auto& g = model();
  g.axis_points[1] = p1, g.axis_points[2] = p2, g.axis_points[3] = p3;
  g.axis_point_taken = {0, 1, 1, 1};
  commands::state().current_command = 197;
}
}  // namespace

TEST_F(GeoTest, ACoordinateSystemFromThreePoints) {
  auto& g = model();
  int16_t button = 16;
  pick3({0, 0, 0, 0}, {0, 10, 0, 0}, {0, 0, 5, 0});
  commands::eje_por_3_ptos(button);
  // The base system counts as number 1, so the first system built is number 2.
  ASSERT_EQ(g.ucs_count, 2);
  for (int i = 1; i <= 12; ++i) EXPECT_NEAR(g.ucs_matrices[2][size_t(i)], identity()[size_t(i)], 1e-12);
  // Button is passed by reference: a finished build changes it from 16 to 11 and clears the armed
  // command.
  EXPECT_EQ(button, 11);
  EXPECT_EQ(commands::state().current_command, 0);

  pick3({0, 1, 1, 1}, {0, 1, 3, 1}, {0, 0, 1, 1});
  button = 16;
  commands::eje_por_3_ptos(button);
  ASSERT_EQ(g.ucs_count, 3);
  // ucs_matrices takes world coordinates to system coordinates. From origin (1, 1, 1), the point
  // (1, 3, 1) lies 2 along world +Y, which is this system's X, giving (2, 0, 0). The inverse
  // matrix leads back.
  expect_near(image(g.ucs_matrices[3], {0, 1, 3, 1}), {0, 2, 0, 0}, 1e-7, "x axis along world +y");
  expect_near(image(g.ucs_matrices[3], {0, 0, 1, 1}), {0, 0, 1, 0}, 1e-7, "y axis along world -x");
  expect_near(image(g.ucs_matrices_inverse[3], {0, 2, 0, 0}), {0, 1, 3, 1}, 1e-7, "inverse");
  // The third point was replaced by the one 100 along +Y.
  expect_near(g.axis_points[3], {0, 0 - 99, 1, 1}, 1e-9, "replaced third point");
  EXPECT_EQ(drive.read("c:\\K_T_R\\temp\\lisdepun.txt"), "1,1,1\r\n1,3,1\r\n-99,1,1\r\n");

  struct Refusal {
    Vector p1, p2, p3;
    int text;
  };
  // Three points on one line define no plane, and first and second points only 0.005 apart define
  // no usable X axis. Each is refused with its own message and adds no system.
  const Refusal refusals[] = {{{0, 0, 0, 0}, {0, 10, 0, 0}, {0, 5, 0, 0}, 4518},
                              {{0, 0, 0, 0}, {0, 0.005, 0, 0}, {0, 0, 5, 0}, 4517}};
  for (const auto& r : refusals) {
    pick3(r.p1, r.p2, r.p3);
    button = 16;
    commands::eje_por_3_ptos(button);
    EXPECT_EQ(g.ucs_count, 3);
    EXPECT_EQ(drive.boxes().records().back().message.text, frame::text(r.text));
  }
  pick3({0, 0, 0, 0}, {0, 10, 0, 0}, {0, 0, 5, 0});
  // With a point not taken, the call reports it and leaves button at 16 instead of ending with 11.
  g.axis_point_taken[3] = 0;
  button = 16;
  commands::eje_por_3_ptos(button);
  EXPECT_EQ(button, 16);
  EXPECT_EQ(drive.boxes().records().back().message.text, frame::text(4516));

  // The point list holds every coordinate at the precision that reads back.
  pick3({0, 1.0 / 3, 0.1 + 0.2, 1}, {0, 1.0 / 3, 3, 1}, {0, 0, 0.1 + 0.2, 1});
  button = 16;
  commands::eje_por_3_ptos(button);
  ASSERT_EQ(g.ucs_count, 4);
  const std::string list = drive.read("c:\\K_T_R\\temp\\lisdepun.txt");
  EXPECT_EQ(list.substr(0, list.find("\r\n")), "0.3333333333333333,0.30000000000000004,1");
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(GeoTest, PunchApplicationNamesEachNewSystemOnce) {
  frame::state().app_mode = 20;
  geometry::neighbours().sist_ref = {"Base"};
  // The replies are used in this order: a blank name is asked again, BASE clashes with Base
  // because case is ignored, 1 answers the box announcing the duplicate, and Fixture is accepted.
  for (const auto& r : std::vector<platform::ScriptedDialogs::Reply>{std::string("  "), std::string("BASE"), 1,
                                                                      std::string("Fixture")})
    drive.boxes().queue(r);
  pick3({0, 0, 0, 0}, {0, 10, 0, 0}, {0, 0, 5, 0});
  int16_t button = 16;
  commands::eje_por_3_ptos(button);
  EXPECT_EQ(geometry::neighbours().sist_ref, (std::vector<std::string>{"Base", "Fixture"}));
  // The punch window's list shows the new system after the base one.
  QListWidget* list = forms::resulpunzones().Sist_Ref;
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(1)->text(), "Fixture");
  EXPECT_EQ(drive.boxes().pending(), 0u);
  int duplicates = 0;
  for (const auto& r : drive.boxes().records()) duplicates += r.message.text == frame::text(4520) ? 1 : 0;
  EXPECT_EQ(duplicates, 1);
}

// The curve routines read the armed command from the frame; the panel sets
// it in its own state. Both must be the one instance, reset together.
TEST_F(GeoTest, TheCurveRoutinesSeeThePanelsArmedCommand) {
  EXPECT_EQ(&frame::command_state(), static_cast<frame::CommandState*>(&commands::state()));
  commands::state().current_command = 197;
  commands::state().command_panel_active = 1;
  EXPECT_EQ(frame::command_state().current_command, 197);
  EXPECT_EQ(frame::command_state().command_panel_active, 1);
  // The assignment resets the whole object, including its frame::CommandState base, so the frame's
  // view returns to zero with it.
  commands::state() = {};
  EXPECT_EQ(frame::command_state().current_command, 0);
  EXPECT_EQ(frame::command_state().command_panel_active, 0);
}

TEST_F(GeoTest, TheButtonOfThePointToReplaceIsHighlighted) {
  auto& colours = commands::state().uno_button_colours;
  // Entry 13 supplies the colour for the chosen button and entry 14 the colour for the other two;
  // these are not colours belonging to buttons 13 and 14.
  colours[13] = 14, colours[14] = 7;
  std::map<int, int> shown;
  frame::upcalls().colour_panel_button = [&](int b, int c) { shown[b] = c; };
  for (int16_t button : {15, 13, 14}) {
    SCOPED_TRACE(button);
    int16_t b = button;
    commands::eje_por_3_ptos(b);
    // Buttons 13, 14 and 15 select points 1, 2 and 3 for replacement.
    EXPECT_EQ(model().axis_point_step, button - 12);
    for (int k = 13; k <= 15; ++k) EXPECT_EQ(shown[k], k == button ? 14 : 7) << k;
  }
  // The callback refers to the local map, so it must be removed before the test returns.
  frame::upcalls().colour_panel_button = nullptr;
}

// Giving up the name still finishes the command, with button 11 and nothing armed, but neither the
// system count nor the name list may change.
TEST_F(GeoTest, CancellingThePunchSystemNameAbandonsTheNewSystem) {
  frame::state().app_mode = 20;
  geometry::neighbours().sist_ref = {"Base"};
  drive.boxes().queue(std::string("   "));  // blanks: asked again
  drive.boxes().queue(std::string());       // Cancel
  pick3({0, 0, 0, 0}, {0, 10, 0, 0}, {0, 0, 5, 0});
  int16_t button = 16;
  commands::eje_por_3_ptos(button);
  EXPECT_EQ(model().ucs_count, 1);
  EXPECT_EQ(geometry::neighbours().sist_ref, (std::vector<std::string>{"Base"}));
  EXPECT_EQ(button, 11);
  EXPECT_EQ(commands::state().current_command, 0);
  EXPECT_EQ(drive.boxes().unanswered(), 0);
}

TEST_F(GeoTest, SystemsGrowPastOneHundredKeepingTheirMatrices) {
  auto& g = model();
  g.ucs_count = 100;
  // A marker in an existing matrix, to show that its contents survive when the arrays are enlarged
  // for system 101.
  g.ucs_matrices[50][4] = 7;
  pick3({0, 0, 0, 0}, {0, 10, 0, 0}, {0, 0, 5, 0});
  int16_t button = 16;
  commands::eje_por_3_ptos(button);
  EXPECT_EQ(g.ucs_count, 101);
  EXPECT_EQ(g.ucs_matrices.size(), 202u);
  EXPECT_EQ(g.ucs_matrices_inverse.size(), 202u);
  EXPECT_EQ(g.ucs_matrices[50][4], 7.0);
  EXPECT_EQ(g.ucs_matrices[101][1], 1.0);
}

TEST_F(GeoTest, PointsMoveFromOneSystemToAnother) {
  auto& g = model();
  // System 2: origin (10, 0, 0), world axes. System 3: origin (0, 20, 0),
  // X along world +Y, Y along world -X.
  pick3({0, 10, 0, 0}, {0, 20, 0, 0}, {0, 10, 5, 0});
  int16_t button = 16;
  commands::eje_por_3_ptos(button);
  pick3({0, 0, 20, 0}, {0, 0, 30, 0}, {0, -5, 20, 0});
  button = 16;
  commands::eje_por_3_ptos(button);
  ASSERT_EQ(g.ucs_count, 3);
  // Systems are selected by their negated numbers.
  g.ucs_source = -2, g.ucs_target = -3;
  struct Case {
    Vector from, to;
  };
  // A point keeps its local coordinates while its system is exchanged. World (11, 0, 0) is (1, 0,
  // 0) in system 2; the same local point in system 3 lies 1 along world +Y from (0, 20, 0), which
  // gives (0, 21, 0).
  for (const Case c : {Case{{0, 11, 0, 0}, {0, 0, 21, 0}}, Case{{0, 10, 1, 0}, {0, -1, 20, 0}}}) {
    Vector p = c.from;
    geometry::transforma_coor(p[1], p[2], p[3]);
    expect_near(p, c.to, 1e-7, "moved");
  }
  g.ucs_source = -1;  // from the base system: world coordinates taken as system-3 coordinates
  Vector p{0, 1, 0, 0};
  geometry::transforma_coor(p[1], p[2], p[3]);
  expect_near(p, {0, 0, 21, 0}, 1e-7, "from base");

  // Stored points: kind 1 carries its vector and label, kind 0 neither.
  g.ucs_source = -2;
  commands::state().current_command = 19;
  std::string name;
  geometry::crea_punto(11, 0, 0, 4.5, 1, 11, 0, 1, 0, 0, 0, name);
  geometry::crea_punto(11, 0, 0, 6.5, 0, 0, 0, 0, 0, 0, 0, name);
  commands::state().current_command = 7;
  // Moved points are appended as new records, so two stored points become four, and the armed
  // command must come through unchanged.
  geometry::transforma_puntos(1);
  geometry::transforma_puntos(2);
  EXPECT_EQ(commands::state().current_command, 7);
  ASSERT_EQ(frame::state().int_settings[frame::kStoredPointCount], 4);
  const std::string all = drive.read(geometry::kStoredPointsPath);
  // Records are 90 bytes long, so the copies, records 3 and 4, start at offsets 180 and 270.
  const auto a = geometry::point_param_layout.decode(all.substr(180, 90));
  const auto b = geometry::point_param_layout.decode(all.substr(270, 90));
  EXPECT_NEAR(a.point_y, 21.0f, 1e-5);
  // The vector is moved like a point, origin shift included: its x of 11 becomes y = 21, not 11.
  EXPECT_NEAR(a.first_vector[1], 21.0f, 1e-5);
  EXPECT_EQ(a.label_value, 4.5f);
  EXPECT_EQ(b.label_value, 0.0f);
  EXPECT_EQ(b.first_vector[0], 0.0f);
  EXPECT_EQ(model().point_state_table[4][1], 0);
}
