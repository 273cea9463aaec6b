// Curve creation from picked points: the arc piece check, circles through
// three points, arcs as cubic segments, the smoothing fit handed over as
// IGES 126, and point taking.
#include <cmath>
#include <cstdio>

#include "geo_fixture.h"
#include "cad_io/iges_hand_over.h"
#include "frame/slots.h"
#include "geometry/arcs.h"
#include "geometry/creation.h"
#include "geometry/evaluation.h"
#include "geometry/numerics.h"
#include "geometry/point_taking.h"
#include "runtime/files.h"

namespace {

using geometry::model;
using geometry::numerics;
using geometry::Vec3;

class Creation : public GeoTest {
 protected:
  Creation() {
    commands::state().current_command = 31;
    frame::state().creation_tolerance = 0.01;
    frame::upcalls().convert_iges_entity = cad_io::convert_iges_entity;
  }
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (const auto& r : drive.boxes().records())
      if (r.kind == platform::ScriptedDialogs::Record::kMessage) out.push_back(r.message.text);
    return out;
  }
  void pick(const std::vector<Vec3>& points) {
    auto& g = model();
    g.picked_point_count = 0;
    for (const auto& p : points) geometry::take_point(31, p[1], p[2], p[3]);
  }
  int create() {
    int result = 1;
    geometry::crear_curvas(result);
    return result;
  }
  // The poles of segment `block` of the newest curve's text block.
  int text_blocks() {
    int n = 0;
    for (const auto& l : lines(geometry::kTextBlockPath)) n += l == "CURVA VDA";
    return n - 1;
  }
};

}  // namespace

TEST_F(Creation, ArcPieceCheckReportsAStrayingPiece) {
  geometry::Array<double, 2> poles(4, 3);
  auto quarter = [&](double f) {
    poles.fill(0);
    poles(1, 1) = 10, poles(4, 2) = 10;
    frame::state().message_text = "before";
    geometry::piPI("C1", f, poles, 0, 0, 0, 10, 10, 0, 10, 0, 90);
  };
  quarter(0);  // the chord: about 2.93 off in its middle
  EXPECT_EQ(poles(2, 1), 10);
  EXPECT_EQ(poles(3, 2), 10);
  const std::string line = frame::state().message_text;
  ASSERT_EQ(line.rfind("C1 0.0    90.0    10.0    2.9", 0), 0u) << line;
  quarter(4 * (std::sqrt(2.0) - 1) / 3);  // the good factor: no line
  EXPECT_EQ(frame::state().message_text, "before");
  // Exactly 0.05 off writes no line.
  poles.fill(0);
  frame::state().message_text = "kept";
  geometry::piPI("C2", 1, poles, 0.05, 0, 0, 0, 0, 0, 0, 0, 90);
  EXPECT_EQ(frame::state().message_text, "kept");
}

TEST_F(Creation, CircleThroughThreePointsIsWrittenAsAnArc) {
  auto& n = numerics();
  n.circle_output_mode = 1;
  auto run = [&](const Vec3& a, const Vec3& b, const Vec3& c, geometry::CircleRecord& circle) {
    auto& f = rt::files();
    f.open_output(geometry::kPointListingFile, geometry::kPointListingPath);
    f.open_output(geometry::kArcFile, geometry::kArcPath);
    const bool ok = geometry::cir3pts(a, b, c, circle);
    f.close(geometry::kPointListingFile);
    f.close(geometry::kArcFile);
    return ok;
  };
  geometry::CircleRecord circle{};
  ASSERT_TRUE(run({0, 10, 0, 0}, {0, 6, 8, 0}, {0, 0, 10, 0}, circle));
  EXPECT_NEAR(circle[1], 0, 1e-9);
  EXPECT_NEAR(circle[2], 0, 1e-9);
  EXPECT_NEAR(circle[4], 10, 1e-9);
  EXPECT_NEAR(circle[7], 1, 1e-12);
  const auto arc = lines(geometry::kArcPath);
  ASSERT_GE(arc.size(), 2u);
  EXPECT_EQ(arc[0].rfind(" ARC1" + frame::text(1913), 0), 0u);
  for (const auto& l : arc) EXPECT_LE(l.size(), 70u) << l;
  EXPECT_EQ(arc.back().substr(arc.back().rfind(',') + 1), "90.00000000");
  EXPECT_EQ(lines(geometry::kPointListingPath).size(), 3u);
  // Half a turn, and the counter names the next arc.
  ASSERT_TRUE(run({0, -10, 0, 0}, {0, 0, 10, 0}, {0, 10, 0, 0}, circle));
  EXPECT_EQ(lines(geometry::kArcPath)[0].rfind(" ARC2", 0), 0u);
  EXPECT_EQ(lines(geometry::kArcPath).back().substr(lines(geometry::kArcPath).back().rfind(',') + 1),
            "180.00000000");
  // Points on one line, or two that coincide: no circle, nothing written.
  for (auto pts : std::vector<std::array<Vec3, 3>>{{{{0, 0, 0, 0}, {0, 1, 1, 1}, {0, 2, 2, 2}}},
                                                   {{{0, 1, 0, 0}, {0, 1, 0, 0}, {0, 0, 3, 0}}}}) {
    EXPECT_FALSE(run(pts[0], pts[1], pts[2], circle));
    EXPECT_EQ(drive.read(geometry::kArcPath), "");
    EXPECT_EQ(messages().back(), frame::text(1915));
  }
  EXPECT_EQ(n.circle_counter, 2);
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(Creation, ArcsBecomeCubicPiecesOfAtMostNinetyDegrees) {
  auto arc = [&](double beta) {
    drive.write_text(geometry::kArcPath,
                     " ARC1 = CIRCLE / 0.0,0.0,0.0,\n\n 10.0, 1.0,0.0,0.0,0.0,1.0,0.0,0.0,\n" +
                         std::to_string(beta) + "\n");
    rt::files().open_input(geometry::kArcFile, geometry::kArcPath);
    Vec3 s{}, e{};
    const auto r = geometry::circle_con_tres_ptos(0, s, 0, e);
    rt::files().close(geometry::kArcFile);
    return r;
  };
  const int before = model().curve_count;
  ASSERT_EQ(arc(90), geometry::ArcResult::Arc);
  EXPECT_EQ(model().curve_count, before + 1);
  EXPECT_EQ(text_blocks(), 1);
  // The quarter circle's inner poles.
  const auto l = lines(geometry::kTextBlockPath);
  geometry::PoleArray c(4, 1, 3), p(4, 1, 3);
  for (int j = 1; j <= 4; ++j) {
    double v[4];
    std::sscanf(l[size_t(j)].c_str(), "%lf,%lf,%lf,%lf", &v[0], &v[1], &v[2], &v[3]);
    for (int a = 1; a <= 3; ++a) c(j, 1, a) = v[a];
  }
  geometry::coef_a_polos(4, p, c);
  EXPECT_NEAR(p(2, 1, 1), 10, 1e-7);
  EXPECT_NEAR(p(2, 1, 2), 5.523, 5e-4);
  EXPECT_NEAR(p(3, 1, 1), 5.523, 5e-4);
  EXPECT_NEAR(p(3, 1, 2), 10, 1e-7);
  for (auto [beta, pieces] : std::vector<std::pair<double, int>>{{90.5, 2}, {270, 3}, {359, 4}}) {
    arc(beta);
    EXPECT_EQ(text_blocks(), pieces) << beta;
  }
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(Creation, ThreePointsMakeAnArcOrATangentReplacement) {
  const int before = model().curve_count;
  pick({{0, 10, 0, 0}, {0, 6, 8, 0}, {0, 0, 10, 0}});
  EXPECT_EQ(create(), 1);
  EXPECT_EQ(model().curve_count, before + 1);
  EXPECT_EQ(text_blocks(), 1);
  // An end tangent: two cubics meeting at the second point; the stale
  // coeficie.dat of an earlier run is not copied over the arc.
  auto& n = numerics();
  n.end_tangent_on = 1;
  n.end_tangent = {0, -1, 0, 0};
  pick({{0, 10, 0, 0}, {0, 6, 8, 0}, {0, 0, 10, 0}});
  EXPECT_EQ(create(), 1);
  EXPECT_EQ(model().curve_count, before + 2);
  EXPECT_EQ(text_blocks(), 2);
  EXPECT_EQ(drive.read(geometry::kReplacementPath), drive.read(geometry::kTextBlockPath));
  // The second point more than half a turn after the first: the arc runs
  // the other way round and misses it, so with a tangent imposed the arc is
  // withdrawn, nothing is left, and the caller hears of it.
  drive.write_text(geometry::kReplacementPath, "stale\n");
  pick({{0, 10, 0, 0}, {0, 0, -10, 0}, {0, 5, -8.660254037844386, 0}});
  const int entities = model().stored_entity_counter;
  EXPECT_EQ(create(), -1);
  EXPECT_EQ(messages().back(), frame::text(5028));
  EXPECT_EQ(model().curve_count, before + 2);
  EXPECT_EQ(model().stored_entity_counter, entities);  // stored, then withdrawn
  EXPECT_EQ(drive.read(geometry::kReplacementPath), "stale\r\n");
  n.end_tangent_on = 0;
  // Collinear points: text 1915 and nothing stored.
  pick({{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 2, 0, 0}});
  EXPECT_EQ(create(), -1);
  EXPECT_EQ(messages().back(), frame::text(1915));
  EXPECT_EQ(model().curve_count, before + 2);
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(Creation, FittedCurveGoesThroughTheIgesHandOver) {
  // Something else holds file 5 open (the IGES pre-reader's user file).
  drive.write_text("c:\\K_T_R\\temp\\user.igs", "user\n");
  rt::files().open_input(5, "c:\\K_T_R\\temp\\user.igs");
  const int before = model().curve_count, entities = model().stored_entity_counter;
  pick({{0, 0, 0, 0}, {0, 3, 4, 0}, {0, 3, 4, 12}, {0, 3, 4, 13}});
  EXPECT_EQ(create(), 1);
  EXPECT_TRUE(rt::files().is_open(5));
  EXPECT_EQ(model().curve_count, before + 1);
  EXPECT_EQ(model().stored_entity_counter, entities + 6);
  // The converter's poles: per segment its count, then the poles, the curve
  // starting and ending at the picked ends.
  const auto poles = lines(geometry::kIgesPolesPath);
  ASSERT_GE(poles.size(), 5u);
  EXPECT_EQ(poles.front(), "4");
  EXPECT_EQ(poles[1], "0,0,0");
  double end[3] = {};
  ASSERT_EQ(std::sscanf(poles.back().c_str(), "%lf,%lf,%lf", &end[0], &end[1], &end[2]), 3);
  EXPECT_NEAR(end[0], 3, 1e-9);
  EXPECT_NEAR(end[1], 4, 1e-9);
  EXPECT_NEAR(end[2], 13, 1e-9);
  const auto iges = lines(geometry::kIgesHandOverPath);
  ASSERT_GE(iges.size(), 4u);
  for (const auto& l : iges) EXPECT_EQ(l.size(), 80u) << l;
  EXPECT_EQ(iges[0].substr(0, 17), "126,3,3,0,1,0,0, ");
  // Chord-length parameters 0, 5, 17, 18: the knots run from 0 to 18.
  ASSERT_EQ(iges.size(), 10u);
  EXPECT_EQ(rt::trim(iges[1]), "0,0,0,");
  EXPECT_EQ(rt::trim(iges[2]), "0,18,18,");
  EXPECT_EQ(rt::trim(iges[3]), "18,18,1.,1.,1.,");  // the last knots share a line with three weights
  EXPECT_EQ(iges[4].substr(0, 3), "1.,");
  EXPECT_EQ(rt::trim(iges.back()), "0.,0.,1.;");
  EXPECT_NE(iges[iges.size() - 2].find("0.,18,"), std::string::npos);
  // The deviation read-out, and the picked points lie on the curve.
  const std::string msg = frame::state().message_text;
  EXPECT_EQ(msg.rfind(frame::text(1906), 0), 0u) << msg;
  const double worst = rt::read_number(msg.substr(frame::text(1906).size()));
  EXPECT_LT(worst, 0.01);
  EXPECT_EQ(frame::state().int_settings[frame::kRegisteredCurveCount], 0);  // kept only while curves are chained
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(Creation, UnusablePicksAreRefusedAndRepeatsDropped) {
  const int before = model().curve_count;
  pick({{0, 1, 1, 1}});
  EXPECT_EQ(create(), -1);
  EXPECT_EQ(messages().back(), frame::text(1902));
  pick({{0, 1, 1, 1}, {0, 1, 1, 1}, {0, 1, 1, 1}});  // all equal
  EXPECT_EQ(create(), -1);
  pick({{0, 1, 1, 1}, {0, NAN, 1, 1}, {0, 3, 1, 1}});
  EXPECT_EQ(create(), -1);
  EXPECT_EQ(model().curve_count, before);
  // A point picked twice in a row, and a tangent length factor of 0.
  auto& n = numerics();
  n.start_tangent_on = 1;
  n.start_tangent = {0, 1, 0, 0};
  n.start_tangent_scale = 0;
  pick({{0, 0, 0, 0}, {0, 10, 2, 0}, {0, 10, 2, 0}, {0, 20, 0, 0}, {0, 30, 3, 0}, {0, 40, 0, 0}});
  EXPECT_EQ(create(), 1);
  EXPECT_EQ(model().curve_count, before + 1);
  EXPECT_NE(std::find(messages().begin(), messages().end(), frame::text(1909)), messages().end());
  EXPECT_EQ(n.start_tangent_scale, 1);
  EXPECT_EQ(n.start_tangent[1], 1);
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(Creation, PointTakingFillsTheChainAndTheTangents) {
  auto& g = model();
  g.picked_point_count = 0;
  EXPECT_EQ(geometry::take_point(31, 1, 2, 3), geometry::PickMark::Point);
  EXPECT_EQ(g.picked_point_count, 1);
  EXPECT_EQ(g.picked_points[1][3], 3);
  auto& rs = frame::state().real_settings;
  rs[50] = 3, rs[51] = 4, rs[52] = 0;
  EXPECT_EQ(geometry::take_point(-144, 0, 0, 0), geometry::PickMark::StartTangent);
  EXPECT_DOUBLE_EQ(numerics().start_tangent[1], 0.6);
  rs[50] = 0.0001, rs[51] = 0;
  EXPECT_EQ(geometry::take_point(-145, 0, 0, 0), geometry::PickMark::None);
  EXPECT_EQ(numerics().end_tangent[1], 0.0001);  // copied, not scaled
  EXPECT_EQ(geometry::take_point(-149, 0, 0, 0), geometry::PickMark::Repaint);
  // The chain holds 1000 points; the next pick is refused with a message.
  g.picked_point_count = 999;
  EXPECT_EQ(geometry::take_point(26, 5, 5, 5), geometry::PickMark::Point);
  EXPECT_EQ(geometry::take_point(26, 6, 6, 6), geometry::PickMark::None);
  EXPECT_EQ(g.picked_point_count, 1000);
  EXPECT_EQ(messages().back(), frame::text(1919));
  drive.write_text("c:\\K_T_R\\temp\\resultad.dat", "old\n");
  EXPECT_EQ(geometry::take_point(269, 0, 0, 0), geometry::PickMark::SurfacePoint);
  EXPECT_EQ(drive.read("c:\\K_T_R\\temp\\resultad.dat"), "");
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(Creation, PreviewDrawsTheFittedCurveThroughThePicks) {
  // World x, y straight onto the surface; the preview's lines and marks recorded.
  struct Restore {
    frame::Upcalls saved = frame::upcalls();
    ~Restore() { frame::upcalls() = saved; }
  } restore;
  std::vector<std::array<float, 4>> lines_drawn;
  std::vector<std::array<float, 2>> marks;
  auto& up = frame::upcalls();
  up.project = [](double x, double y, double) { return frame::SurfacePoint{x, y}; };
  up.surface_line = [&](float x1, float y1, float x2, float y2, int colour) {
    if (colour == 3) lines_drawn.push_back({x1, y1, x2, y2});
  };
  up.surface_circle = [&](float x, float y, float, int colour) {
    if (colour == 3) marks.push_back({x, y});
  };
  const std::vector<Vec3> picks{{0, 100, 50, 0}, {0, 120, 70, 0}, {0, 140, 55, 0}, {0, 160, 80, 0}, {0, 180, 60, 0}};
  pick(picks);
  EXPECT_EQ(create(), 1);
  ASSERT_GT(lines_drawn.size(), picks.size());
  // The curve runs from the first pick to the last one (the fit's working copy
  // of the data would start and end at 0), and each pick is marked.
  EXPECT_NEAR(lines_drawn.front()[0], 100, 1e-3);
  EXPECT_NEAR(lines_drawn.front()[1], 50, 1e-3);
  EXPECT_NEAR(lines_drawn.back()[2], 180, 1e-3);
  EXPECT_NEAR(lines_drawn.back()[3], 60, 1e-3);
  ASSERT_EQ(marks.size(), picks.size());
  for (size_t i = 0; i < picks.size(); ++i) EXPECT_NEAR(marks[i][0], picks[i][1], 1e-3);
}
