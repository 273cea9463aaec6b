// Curve evaluation in B-spline mode, the sampling of curve text blocks and
// of stored curves into point files, fixed points and the contour point file.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "geo_fixture.h"
#include "geometry/arcs.h"
#include "geometry/contour_points.h"
#include "geometry/evaluation.h"
#include "geometry/fitting.h"
#include "geometry/fixed_points.h"
#include "geometry/numerics.h"
#include "geometry/sampling.h"
#include "runtime/files.h"

namespace {

using geometry::numerics;
using geometry::Vec3;
using SampledSegments = std::vector<std::vector<std::array<double, 3>>>;

struct PointLine {
  double v[10] = {};  // 1..9
};

std::vector<PointLine> parse(const std::vector<std::string>& lines) {
  std::vector<PointLine> out;
  for (const auto& l : lines) {
    PointLine p;
    size_t at = 0;
    for (int k = 1; k <= 9; ++k) {
      const size_t comma = l.find(',', at);
      p.v[k] = rt::read_number(l.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
      at = comma == std::string::npos ? l.size() : comma + 1;
    }
    out.push_back(p);
  }
  return out;
}

class Sampling : public GeoTest {
 protected:
  Sampling() {
    frame::state().real_settings[frame::kLongestPointStep] = 5.0;
    commands::state().current_command = 0;
  }
  // Samples a text block with recoef into curv1.1mm and returns its lines.
  std::vector<std::string> sample(const std::string& text, int curve = 0) {
    block(text);
    rt::files().close(geometry::kTextBlockFile);
    rt::files().open_input(geometry::kTextBlockFile, geometry::kTextBlockPath);
    frame::state().int_settings[frame::kCurrentCurve] = curve;
    geometry::recoef(geometry::kSampledPath);
    return lines(geometry::kSampledPath);
  }
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (const auto& r : drive.boxes().records())
      if (r.kind == platform::ScriptedDialogs::Record::kMessage) out.push_back(r.message.text);
    return out;
  }
  // The correction panel's boxes as the sampling reads them.
  void panel(std::map<int, std::string> boxes) {
    numerics().panel_text = [boxes](int i) -> rt::Bytes {
      auto it = boxes.find(i);
      return it == boxes.end() ? rt::Bytes("0") : rt::Bytes(it->second);
    };
  }
};

SampledSegments s_curve() { return {{{0, 0, 0}, {30, 10, 0}, {0, -30, 0}, {0, 20, 0}}}; }

}  // namespace

TEST_F(Sampling, BsplineModeEvaluatesTheSharedBsplineWithItsDerivatives) {
  auto& n = numerics();
  // A clamped cubic of two spans on the knots 0 0 0 0 1 2 2 2 2.
  n.bspline_last_index = 4, n.bspline_order = 4;
  n.bspline_knots = {0, 0, 0, 0, 0, 1, 2, 2, 2, 2, 0, 0, 0, 0};  // from position 1
  n.bspline_poles = {{0, 0, 0, 0}, {0, 1, 2, 0}, {0, 3, 3, 1}, {0, 5, 1, 0}, {0, 6, 0, 2}};
  n.bspline_mode = 1;
  geometry::PoleArray none(1, 1, 3);
  auto eval = [&](double u, Vec3& p, Vec3& d1) {
    Vec3 dir{};
    double r = 0, normal = 0, speed = 0;
    geometry::PTosce(r, u, 0, 0, 1, p, none, dir, normal, speed);
    const auto& rs = frame::state().real_settings;
    d1 = {0, rs[50], rs[51], rs[52]};
  };
  Vec3 p{}, d{};
  eval(0, p, d);
  EXPECT_NEAR(p[1], 0, 1e-12);
  EXPECT_NEAR(d[1], 3 * 1 / 1.0, 1e-9);  // 3 (P1 - P0) / (t4 - t1)
  eval(1, p, d);
  EXPECT_NEAR(p[1], 6, 1e-12);
  EXPECT_NEAR(p[3], 2, 1e-12);
  // The end of the curve has its real derivative: 3 (P4 - P3) / (t8 - t5).
  EXPECT_NEAR(d[1], 3 * (6 - 5) / 1.0, 1e-9);
  EXPECT_NEAR(d[3], 3 * (2 - 0) / 1.0, 1e-9);
  // Inside: the derivatives match differences of the points (t = 2u).
  for (double u : {0.2, 0.5, 0.77}) {
    Vec3 a{}, b{}, c{}, da{};
    const double h = 1e-5;
    eval(u - h, a, da);
    eval(u + h, b, da);
    eval(u, c, d);
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(d[size_t(k)], (b[size_t(k)] - a[size_t(k)]) / (4 * h), 1e-5);
  }
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(Sampling, TextBlockLinesFollowTheCurve) {
  // A straight segment within real_settings(13): its two ends.
  EXPECT_EQ(sample(text_block({{{1, 2, 0}, {4, 0, 0}}})).size(), 2u);
  // Two segments: the junction twice, the second time with the next piece.
  auto two = parse(sample(text_block({{{0, 0, 0}, {3, 0, 0}}, {{3, 0, 0}, {0, 3, 0}}})));
  ASSERT_EQ(two.size(), 4u);
  EXPECT_EQ(two[1].v[1], 3);
  EXPECT_EQ(two[2].v[1], 3);
  EXPECT_EQ(two[1].v[4], 1);
  EXPECT_EQ(two[2].v[4], 2);
  // Two curves in one block: the lines of both, each curve's pieces from 1.
  const std::string one = text_block({{{0, 0, 0}, {3, 0, 0}}});
  auto both = parse(sample(one + one));
  ASSERT_EQ(both.size(), 4u);
  EXPECT_EQ(both[2].v[4], 1);
  // A 12 mm line in steps shorter than real_settings(13).
  auto line = parse(sample(text_block({{{0, 0, 0}, {12, 0, 0}}})));
  ASSERT_GE(line.size(), 3u);
  for (size_t i = 1; i < line.size(); ++i) EXPECT_LE(line[i].v[1] - line[i - 1].v[1], 5.0);
  EXPECT_EQ(line.back().v[1], 12);
  // An S: one line on the inflection, its last value exactly 0.
  auto s = parse(sample(text_block(s_curve())));
  int zeros = 0;
  for (const auto& p : s) zeros += p.v[9] == 0.0;
  EXPECT_EQ(zeros, 1);
  for (size_t i = 1; i < s.size(); ++i)
    EXPECT_LE(std::hypot(s[i].v[1] - s[i - 1].v[1], s[i].v[2] - s[i - 1].v[2]), 5.0);
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(Sampling, EveryWalkEndsWhateverTheSettings) {
  // A distance limit of 1 mm or less used to make the step factor zero or
  // negative; a cusp and a curve standing still at its start must end too.
  for (double limit : {1.0, 0.5, 0.0, -3.0}) {
    frame::state().real_settings[frame::kLongestPointStep] = limit;
    auto l = parse(sample(text_block({{{0, 0, 0}, {3, 0, 0}}})));
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.back().v[1], 3) << limit;
  }
  frame::state().real_settings[frame::kLongestPointStep] = 5.0;
  EXPECT_FALSE(sample(text_block({{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {4, 4, 0}}})).empty());  // stands still at 0
  // x = 6u - 4u^2 turns back at u = 0.75: the following points are a new piece.
  auto cusp = parse(sample(text_block({{{0, 0, 0}, {6, 0, 0}, {-4, 0, 0}}})));
  ASSERT_GE(cusp.size(), 3u);
  EXPECT_EQ(cusp.front().v[4], 1);
  EXPECT_EQ(cusp.back().v[4], 2);
  EXPECT_NEAR(cusp.back().v[1], 2, 1e-12);
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(Sampling, CurveTooLongToSampleIsRefusedWithOneMessageNamingIt) {
  // A straight 10 km line (refused before its walk) and a segment that runs
  // out 1 km and back, whose chord is nothing (refused during it); a 100 m
  // line still samples.
  struct Case {
    const char* name;
    std::vector<std::array<double, 3>> segment;
    bool refused;
  };
  const Case cases[] = {
      {"straight", {{0, 0, 0}, {1e7, 0, 0}}, true},
      {"out and back", {{0, 0, 0}, {4e6, 0, 0}, {-4e6, 0, 0}}, true},
      {"100 m", {{0, 0, 0}, {1e5, 0, 0}}, false},
  };
  auto& st = geometry::model().curve_state_table;
  for (const Case& k : cases) {
    const int c = add_curve({k.segment});
    ASSERT_GT(c, 0) << k.name;
    const size_t before = messages().size();
    frame::state().int_settings[frame::kCurrentCurve] = c;
    geometry::nuevacurvatrasmin(c);
    const auto lines = this->lines(geometry::kSampledPath);
    const auto said = messages();
    if (!k.refused) {
      EXPECT_EQ(said.size(), before) << k.name;
      EXPECT_GT(lines.size(), 20000u) << k.name;
      EXPECT_EQ(st.at(8, c), 1) << k.name;
      continue;
    }
    EXPECT_TRUE(lines.empty()) << k.name;
    EXPECT_EQ(st.at(8, c), 0) << k.name;
    ASSERT_EQ(said.size(), before + 1) << k.name;
    EXPECT_EQ(said.back(), frame::text(6898) + std::to_string(c) + frame::text(6899)) << k.name;
  }
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(Sampling, CacheServesTheSameCurveAndNeverATentativeOne) {
  const int c = add_curve(s_curve());
  ASSERT_GT(c, 0);
  const auto first = sample(text_block(s_curve()), c);
  auto& st = geometry::model().curve_state_table;
  ASSERT_EQ(st.at(8, c), 1);
  EXPECT_EQ(st.at(10, c) - st.at(9, c) + 1, int(first.size()));
  // A second call copies the cached records: the same lines, 202 characters.
  const auto again = sample("garbage that is never read\n", c);
  ASSERT_EQ(again.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(again[i].size(), 202u);
    EXPECT_EQ(rt::rtrim(again[i]), first[i]);
  }
  // The smoothing samples a tentative curve under this number: it is
  // sampled afresh and not filed in place of the real curve's lines.
  const int filed = numerics().sampled_line_count;
  numerics().smoothing_recoef = 1;
  const auto smooth = sample(text_block({{{0, 0, 0}, {2, 0, 0}}}), c);
  numerics().smoothing_recoef = 0;
  ASSERT_EQ(smooth.size(), 2u);
  EXPECT_EQ(parse(smooth)[1].v[9], 1.0);  // the segment parameter
  EXPECT_EQ(numerics().sampled_line_count, filed);
  EXPECT_EQ(sample("", c), again);
  // The refit of another curve files its lines under that curve, not under
  // the current one.
  const int other = add_curve({{{0, 0, 0}, {2, 0, 0}}});
  frame::state().int_settings[frame::kCurrentCurve] = c;
  geometry::nuevacurvatrasmin(other);
  EXPECT_EQ(st.at(8, other), 1);
  EXPECT_EQ(st.at(10, other) - st.at(9, other) + 1, 2);
  EXPECT_EQ(sample("", c), again);
  // A withdrawn curve's number taken by a new curve does not inherit lines.
  geometry::withdraw_last_curve();
  EXPECT_EQ(st.at(8, other), 0);
}

TEST_F(Sampling, WeightedBsplineIsSampledAsNonRational) {
  const std::string b =
      "CODE IGES 126\n3,4,7\n0,0,0,0,1,1,1,1\n1,1.5,1,1\n0,0,0\n1,1,0\n2,1,0\n3,0,0\n"
      "CURVA VDA\n -1    3.45   3.45   3.45  \nfin de curva\n";
  auto l = parse(sample(b));
  ASSERT_GE(l.size(), 2u);
  EXPECT_NEAR(l.front().v[1], 0, 1e-12);
  EXPECT_NEAR(l.back().v[1], 3, 1e-12);
  EXPECT_EQ(messages(), std::vector<std::string>{frame::text(316)});
  EXPECT_EQ(numerics().bspline_mode, 0);
}

TEST_F(Sampling, RangeOfAStoredCurveIntoDenseAndThinnedFiles) {
  ASSERT_GT(add_curve(s_curve()), 0);
  auto& n = numerics();
  frame::state().int_settings[frame::kCurrentCurve] = geometry::model().curve_count;
  // Refused ranges leave an empty dense file and status -1.
  for (auto range : std::vector<std::pair<std::string, std::string>>{{"0.3", "0.3"}, {"-0.1", "1"}, {"0", "1.2"}}) {
    panel({{4, range.first}, {5, range.second}});
    int status = 0;
    geometry::recoef_puntos(status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(drive.read(geometry::kDensePointsPath), "");
    EXPECT_EQ(messages().back(), frame::text(319));
  }
  panel({{4, "0"}, {5, "1"}});
  for (double tol : {0.01, 0.0}) {  // a tolerance of 0 is taken as 0.001
    n.point_step_value = tol;
    int status = 1;
    geometry::recoef_puntos(status);
    EXPECT_EQ(status, 0);
    const auto dense = lines(geometry::kDensePointsPath), thin = lines(geometry::kThinnedPointsPath);
    ASSERT_GE(dense.size(), 3u);
    ASSERT_GE(thin.size(), 2u);
    EXPECT_LT(thin.size(), dense.size());
    EXPECT_EQ(thin.front(), dense.front());
    EXPECT_EQ(thin.back(), dense.back());
    size_t at = 0;  // a subset, in order
    for (const auto& l : thin) {
      while (at < dense.size() && dense[at] != l) ++at;
      EXPECT_LT(at, dense.size());
    }
    // The ends carry the tangent vector, the points between unit normals.
    const auto p = parse(dense);
    EXPECT_EQ(p.front().v[5], 30);
    EXPECT_NEAR(std::hypot(p[1].v[5], p[1].v[6]), 1, 1e-9);
  }
  // Only the dense file: the thinned one is left as it was.
  drive.write_text(geometry::kThinnedPointsPath, "kept\n");
  n.dense_points_only = 1;
  int status = 0;
  geometry::recoef_puntos(status);
  EXPECT_EQ(lines(geometry::kThinnedPointsPath), std::vector<std::string>{"kept"});
  EXPECT_TRUE(error_reports().empty());
}

// The sampling tells its progress and ends when told to stop, leaving the
// dense file empty and the thinned one as it was.
TEST_F(Sampling, ARangeSamplingShowsProgressAndStopsWhenAsked) {
  ASSERT_GT(add_curve(s_curve()), 0);
  frame::state().int_settings[frame::kCurrentCurve] = geometry::model().curve_count;
  panel({{4, "0"}, {5, "1"}});
  numerics().point_step_value = 0.001;
  std::vector<std::pair<double, double>> told;
  int status = 0;
  geometry::recoef_puntos(status, [&](double done, double total) {
    told.emplace_back(done, total);
    return false;
  });
  EXPECT_EQ(status, 0);
  ASSERT_GE(told.size(), 10u);
  for (size_t i = 1; i < told.size(); ++i) {
    EXPECT_GE(told[i].first, told[i - 1].first);
    EXPECT_LE(told[i].first, told[i].second);
  }

  drive.write_text(geometry::kThinnedPointsPath, "kept\n");
  size_t asked = 0;
  geometry::recoef_puntos(status, [&](double, double) { return ++asked == 5; });
  EXPECT_EQ(status, -2);
  EXPECT_EQ(asked, 5u);
  EXPECT_EQ(drive.read(geometry::kDensePointsPath), "");
  EXPECT_EQ(lines(geometry::kThinnedPointsPath), std::vector<std::string>{"kept"});
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(Sampling, ThinningKeepsTheEndsAndStaysWithinTheTolerance) {
  std::vector<Vec3> pts;
  for (int i = 0; i <= 400; ++i) pts.push_back({0, i * 0.5, 5 * std::sin(i * 0.02), 0});
  const auto kept = geometry::thin_points(pts, 0.01);
  ASSERT_GE(kept.size(), 3u);
  EXPECT_EQ(kept.front(), 0u);
  EXPECT_EQ(kept.back(), pts.size() - 1);
  for (size_t k = 1; k < kept.size(); ++k) {
    ASSERT_GT(kept[k], kept[k - 1]);
    const Vec3 &a = pts[kept[k - 1]], &b = pts[kept[k]];
    for (size_t i = kept[k - 1] + 1; i < kept[k]; ++i) {
      const double dx = b[1] - a[1], dy = b[2] - a[2], l = std::hypot(dx, dy);
      const double dev = std::fabs((pts[i][1] - a[1]) * dy - (pts[i][2] - a[2]) * dx) / l;
      EXPECT_LE(dev, 0.01 + 1e-12);
    }
  }
  EXPECT_EQ(geometry::thin_points({pts[0]}, 0.01).size(), 1u);
  EXPECT_EQ(geometry::thin_points({pts[0], pts[1]}, 0.01).size(), 2u);
}

TEST_F(Sampling, FixedPointsByCountAndByDistance) {
  // Four straight segments along x of 10 mm each.
  ASSERT_GT(add_curve({{{0, 0, 0}, {10, 0, 0}},
                       {{10, 0, 0}, {10, 0, 0}},
                       {{20, 0, 0}, {10, 0, 0}},
                       {{30, 0, 0}, {10, 0, 0}}}),
            0);
  auto& n = numerics();
  auto& s = frame::state();
  s.int_settings[frame::kCurrentCurve] = geometry::model().curve_count;
  n.adding_between_parameters = 1;
  panel({{4, "0"}, {5, "1"}, {7, "5"}});
  geometry::puntos_fijos(geometry::PointSpacing::ByCount);
  auto p = parse(lines(geometry::kThinnedPointsPath));
  ASSERT_EQ(p.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(p[size_t(i)].v[1], 10.0 * i, 1e-9);
  // One point, or a range beyond the curve: refused, the file empty.
  panel({{4, "0"}, {5, "1"}, {7, "1"}});
  geometry::puntos_fijos(geometry::PointSpacing::ByCount);
  EXPECT_EQ(drive.read(geometry::kThinnedPointsPath), "");
  EXPECT_EQ(messages().back(), frame::text(322));
  panel({{4, "-0.5"}, {5, "1"}, {7, "5"}});
  geometry::puntos_fijos(geometry::PointSpacing::ByCount);
  EXPECT_EQ(drive.read(geometry::kThinnedPointsPath), "");

  // By distance on the dense polyline: 95 mm by 10 gives 11 points, 85 mm 9.
  using geometry::PointSpacing;
  for (auto [length, count, step] : std::vector<std::tuple<double, int, double>>{{95, 11, 9.5}, {85, 9, 10.625}}) {
    std::string dense;
    for (int i = 0; i <= 19; ++i) dense += rt::trim(rt::print_number(length * i / 19)) + ",0,0,0,0,1,0,1,0\n";
    drive.write_text(geometry::kDensePointsPath, dense);
    panel({{0, "10"}, {4, "0"}, {5, "1"}});
    geometry::puntos_fijos_new(PointSpacing::ByDistance);
    EXPECT_EQ(n.fixed_point_count, count);
    EXPECT_DOUBLE_EQ(n.polyline_length, length);
    p = parse(lines(geometry::kThinnedPointsPath));
    ASSERT_EQ(int(p.size()), count);
    EXPECT_NEAR(p[2].v[1] - p[1].v[1], step, 1e-9);
  }
  // Equal parameter steps know no distance: the file is emptied.
  geometry::puntos_fijos(PointSpacing::ByDistance);
  EXPECT_EQ(drive.read(geometry::kThinnedPointsPath), "");
  panel({{0, "0.05"}});
  geometry::puntos_fijos_new(PointSpacing::ByDistance);
  EXPECT_EQ(messages().back(), frame::text(323));
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(Sampling, ContourPointLines) {
  geometry::ContourPoint a;
  a.x = 1.5, a.y = -2, a.z = 1e-20, a.c = -3, a.i = 0.6, a.j = 0.8, a.s = -4, a.r = 12.25, a.u = -0.5, a.w = 7;
  geometry::ContourPoint along_z = a, tiny = a, small = a;
  along_z.i = along_z.j = 0;
  tiny.i = 0.0000001, tiny.j = 0;
  small.i = 0.0000002, small.j = 0;
  geometry::write_contour_points({a, along_z, tiny, small});
  const auto l = lines(geometry::kContourDumpPath);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].rfind("G01 X ", 0), 0u);
  EXPECT_NE(l[0].find(" C 3 "), std::string::npos);
  const auto back = geometry::parse_contour_line(l[0]);
  EXPECT_EQ(back.c, 3);
  EXPECT_EQ(back.s, -4);
  EXPECT_EQ(back.w, 7);
  EXPECT_DOUBLE_EQ(back.z, 1e-20);
  EXPECT_DOUBLE_EQ(back.r, 12.25);
  EXPECT_DOUBLE_EQ(back.u, -0.5);
  EXPECT_DOUBLE_EQ(geometry::parse_contour_line(l[1]).i, 0.0000002);
}

// Reading a whole line at once gives each field as reading it letter by
// letter does: the first of a repeated letter, exponents (E never ends a
// field), commas, glued letters, lower case, a field longer than most; and
// "G07" is found wherever a search of the line finds it (after an E, a
// second G, at the very end, glued to other letters).
TEST_F(Sampling, ContourLineFieldsAsLetterByLetter) {
  const std::string long_field = "1" + std::string(70, '0') + ".5";
  const std::vector<rt::Bytes> lines = {
      "G01 X 1.5 Y -2 Z 0 C 3 I 0.6 J 0.8 K 0 S -4 R 12.25 U -0.5 W 7",
      "X1E-3Y2.5e+2ZE5 C 2 X 9",
      "G07 X 3,25 Y -1,5 I 1 J 0 W 2 W 3",
      "x 4 X 5 y 6 Y7R",
      "Y " + long_field + " X - 1 . 5 U",
      "E 4 X 2 E 7 Y 3",
      "",
      "G01 X 1 G07",
      "X 1EG07 Y 2",
      "X1E5G070",
      "GG07",
      "G0 7 g07 G 07 G7 G0",
      "XG07Y",
      "G0",
  };
  auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  for (const rt::Bytes& line : lines) {
    uint32_t letters = 0;
    bool g07 = true;
    const geometry::ContourPoint p = geometry::parse_contour_line(line, &letters, &g07);
    // The letters found on the way are those a separate look finds.
    EXPECT_EQ(letters, geometry::contour_letters(line)) << line;
    EXPECT_EQ(g07, line.find("G07") != rt::Bytes::npos) << line;
    for (auto [letter, value] : {std::pair{'X', p.x}, {'Y', p.y}, {'Z', p.z}, {'I', p.i}, {'J', p.j}, {'K', p.k},
                                 {'R', p.r}, {'C', double(p.c)}, {'S', double(p.s)}, {'W', double(p.w)}}) {
      double expected = geometry::contour_field(line, letter);
      if (letter == 'C' || letter == 'S' || letter == 'W') expected = std::nearbyint(expected);
      EXPECT_TRUE(same(value, expected)) << line << " " << letter << ": " << value << " vs " << expected;
    }
    EXPECT_DOUBLE_EQ(p.u, line.find('U') == rt::Bytes::npos ? 1.0 : geometry::contour_field(line, 'U')) << line;
  }
  EXPECT_DOUBLE_EQ(geometry::parse_contour_line(lines[1]).x, 0.001);
  EXPECT_DOUBLE_EQ(geometry::parse_contour_line(lines[2]).x, 3.25);
  EXPECT_DOUBLE_EQ(geometry::parse_contour_line(lines[4]).y, 1e70 + 0.5);
}
