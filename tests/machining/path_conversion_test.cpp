// A path element turned back into a curve (its steps as straight segments,
// long ones cut) and reversed into a new element, in the general
// application on a fresh drive.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "../geometry/geo_fixture.h"
#include "machining/path_checks.h"
#include "nc_output_fixture.h"

namespace {

// The segments of curve text blocks: start point and move of each.
std::vector<std::array<double, 6>> segments_of(const std::string& text) {
  std::vector<std::array<double, 6>> out;
  std::istringstream in(text);
  std::vector<std::array<double, 3>> coeffs;
  auto flush = [&] {
    if (coeffs.size() == 2)
      out.push_back({coeffs[0][0], coeffs[0][1], coeffs[0][2], coeffs[1][0], coeffs[1][1], coeffs[1][2]});
    coeffs.clear();
  };
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "CURVA VDA") {
      flush();
      continue;
    }
    if (line.rfind("2,", 0) != 0) continue;
    std::array<double, 3> c{};
    std::istringstream words(line.substr(2));
    std::string w;
    for (double& v : c) {
      std::getline(words, w, ',');
      v = std::stod(w);
    }
    coeffs.push_back(c);
  }
  flush();
  return out;
}

double length(const std::array<double, 6>& s) { return std::sqrt(s[3] * s[3] + s[4] * s[4] + s[5] * s[5]); }

TEST(PathToCurve, LongStepsAreCutIntoPiecesOfTheLongestLessOne) {
  struct Case {
    double step;
    std::vector<double> pieces;
  };
  for (const Case& c : std::vector<Case>{{25, {9, 9, 7}}, {10, {10}}, {10.5, {9, 1.5}}, {3, {3}}}) {
    const auto segs = segments_of(machining::straight_step_blocks({1, 2, 3}, {1 + c.step, 2, 3}, 10));
    ASSERT_EQ(segs.size(), c.pieces.size()) << c.step;
    double x = 1;
    for (size_t i = 0; i < segs.size(); ++i) {
      EXPECT_NEAR(length(segs[i]), c.pieces[i], 1e-9) << c.step;
      EXPECT_NEAR(segs[i][0], x, 1e-9);
      x += c.pieces[i];
    }
  }
  // The numbers carry no zero before the point.
  EXPECT_EQ(machining::straight_step_blocks({0.25, 0, 0}, {0.5, 0, 0}, 10), "CURVA VDA\r\n2,.25,0,0\r\n2,.25,0,0\r\n");
}

class PathConversion : public GeoTest {
 protected:
  PathConversion() { frame::state().real_settings[frame::kLongestPointStep] = 10; }
};

TEST_F(PathConversion, CurvademecKeepsDiagonalStepsAndSkipsVerticalOnes) {
  ASSERT_TRUE(started);
  nc_test::PathFiles p;
  p.text("  N1 G90");
  p.point(0, 0, 0, 50);            // a rapid: not taken
  p.point(1, 0, 0, 0);             // the first point
  p.point(1, 0.005, 0, 0);         // within 0.01: merged
  p.point(1, 4, -4, 0);            // dx = -dy: kept
  p.point(1, 4, -4, 7);            // vertical feed: nothing written, its end kept
  p.point(29, 8, -4, 7, 0, 1000);  // moved by the offset 2 + 1 along +y
  p.point(1, 8, 5, 7);             // a turn to the left
  p.element(2, 1);
  p.write();
  const int curves = geometry::model().curve_count;
  EXPECT_TRUE(machining::curvademec(1));
  const auto segs = segments_of(drive.read(geometry::kTextBlockPath));
  ASSERT_EQ(segs.size(), 3u);
  EXPECT_EQ(segs[0], (std::array<double, 6>{0, 0, 0, 4, -4, 0}));
  EXPECT_NEAR(segs[1][2], 7, 1e-12);
  EXPECT_NEAR(segs[1][4], 3, 1e-5);  // from y -4 to y -1
  EXPECT_NEAR(segs[2][4], 6, 1e-5);
  EXPECT_EQ(geometry::model().curve_count, curves + 1);
  EXPECT_EQ(geometry::model().contour_point_u_signed, 33.0);  // a left turn
  EXPECT_EQ(drive.boxes().count(), 0u);
}

TEST_F(PathConversion, AnElementWithoutAStepStoresNothingAndSaysSo) {
  ASSERT_TRUE(started);
  nc_test::PathFiles p;
  p.text("  only text");
  p.point(1, 1, 1, 1);
  p.point(1, 1.005, 1, 1);
  p.element(5);
  p.write();
  const int curves = geometry::model().curve_count;
  EXPECT_FALSE(machining::curvademec(1));
  EXPECT_EQ(geometry::model().curve_count, curves);
  ASSERT_EQ(drive.boxes().count(), 1u);
  EXPECT_EQ(drive.boxes().asked(0).text(), frame::text(7465));
  EXPECT_EQ(geometry::model().contour_point_u_signed, 0.0);
  // A longest segment of 1 or less is refused before anything is read.
  frame::state().real_settings[frame::kLongestPointStep] = 1;
  EXPECT_FALSE(machining::curvademec(1));
  EXPECT_EQ(drive.boxes().asked(1).text(), frame::text(7466));
}

TEST_F(PathConversion, InviertemecAppendsAReversedCopy) {
  ASSERT_TRUE(started);
  nc_test::PathFiles p;
  p.point(1, 0, 0, 0);
  p.element(1);
  p.text("  N1");
  p.point(0, 1, 0, 0);
  p.point(1, 2, 0, 0);
  p.element(3, 0.5f).contour_curve = 7;
  p.write();
  const std::string before = drive.read(machining::kToolPathPointsFile);
  machining::inviertemec(2);
  auto& s = frame::state();
  EXPECT_EQ(s.int_settings[frame::kToolPathRecordCount], 7);
  EXPECT_EQ(s.int_settings[frame::kToolPathElementCount], 3);
  const std::string after = drive.read(machining::kToolPathPointsFile);
  EXPECT_EQ(after.substr(0, before.size()), before);
  auto slot = [&](const std::string& b, int r) { return b.substr(size_t(r - 1) * 83, 83); };
  EXPECT_EQ(slot(after, 5), slot(before, 4));
  EXPECT_EQ(slot(after, 6), slot(before, 3));
  EXPECT_EQ(slot(after, 7), slot(before, 2));
  const auto e = nc_test::read_element(3);
  EXPECT_EQ(e.first_record, 5);
  EXPECT_EQ(e.last_record, 7);
  EXPECT_EQ(e.contour_curve, 7);
  EXPECT_FLOAT_EQ(e.allowance_a, 0.5f);
  EXPECT_EQ(nc_test::read_element(2).first_record, 2);
}

}  // namespace
