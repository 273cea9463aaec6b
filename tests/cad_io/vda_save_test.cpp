// File > Save As of read VDA-FS geometry: faces keep their surface, each
// loop its own curves and curves on the surface, and a second read of the
// saved file gives back what the first read stored.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "../geometry/geo_fixture.h"
#include "cad_io/file_menu.h"
#include "commands/menus.h"
#include "frame/texts.h"
#include "geometry/model.h"
#include "geometry/segments.h"
#include "geometry/store.h"
#include "support/draw_check.h"
#include "support/peers.h"

namespace {

using geometry::geo_get;
using geometry::geo_int;

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(CAD_IO_FIXTURES) + "/vda/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class VdaSave : public GeoTest {
 protected:
  void read(const std::string& text) {
    drive.write_text(kIn, text);
    drive.boxes().queue(rt::Bytes(kIn));
    cad_io::gesvdb_new();
  }
  // A group's blocks as numbers: per block its orders, range and coefficients.
  static void group(int g, std::vector<double>& out) {
    const int n = geo_int(g);
    out.push_back(n);
    for (int k = 1; k <= n; ++k) {
      const int b = geo_int(g + k);
      const int nu = geo_int(b), nv = std::max(1, geo_int(b + 1));
      for (int r = 0; r <= 5; ++r) out.push_back(geo_get(b + r));
      for (int c = 0; c < 3 * nu * nv; ++c) out.push_back(geo_get(b + 8 + c));
    }
  }
  static void loop(int list, std::vector<double>& out) {
    for (int e = geo_int(list);; e = geo_int(++list)) {
      group(std::abs(e), out);
      if (e >= 0) break;
    }
  }
  // Everything a stored row holds, as numbers: its form; a face's surface,
  // and per loop its curves and its curves on the surface; a surface's
  // patches; a curve's blocks.
  static std::vector<double> row(int k) {
    const int b = geometry::model().curve_table.at(10, k);
    std::vector<double> out{double(geo_int(b + 2))};
    const int m = geo_int(b + 15);
    out.push_back(m);
    if (geo_int(b + 2) < 0) {
      group(b + 15, out);
    } else if (geo_int(b + 16) == b + 18) {
      group(geo_int(b + 17), out);
    } else {
      group(geo_int(b + 16 + m), out);
      for (int i = 1; i <= m; ++i) {
        loop(geo_int(b + 15 + i), out);
        loop(geo_int(b + 16 + m + i), out);
      }
    }
    return out;
  }
  static constexpr const char* kIn = "c:\\K_T_R\\temp\\face.vda";
  static constexpr const char* kOut = "c:\\K_T_R\\temp\\saved.vda";
};

TEST_F(VdaSave, FacesSurfacesCurvesAndPointsComeBackAsTheyWereRead) {
  ASSERT_TRUE(started);
  read(fixture("face.vda"));
  geometry::Model& g = geometry::model();
  // The face, the free surface and the free curve; the point.
  ASSERT_EQ(g.curve_count, 3);
  ASSERT_EQ(frame::state().int_settings[frame::kStoredPointCount], 1);
  std::vector<std::vector<double>> before;
  for (int k = 1; k <= 3; ++k) before.push_back(row(k));

  drive.boxes().queue(rt::Bytes(kOut));
  commands::mnuFileSaveAs_Click();
  const std::string saved = drive.read(kOut);
  // Each loop its own curve, the surfaces and the face their statements.
  auto count = [&](const std::string& what) {
    int n = 0;
    for (size_t p = saved.find(what); p != std::string::npos; p = saved.find(what, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("= CURVE/"), 3);
  EXPECT_EQ(count("= SURF/"), 2);
  EXPECT_EQ(count("= CONS/"), 2);
  EXPECT_EQ(count("= FACE/"), 1);
  EXPECT_EQ(count("= POINT/"), 1);
  EXPECT_NE(saved.find("FCE1 = FACE/SRF1,2,1,CNS1,0.,8.,1,CNS2,0.,8."), std::string::npos) << saved;

  auto messages = [&] {
    int n = 0;
    for (const auto& r : drive.boxes().records()) n += r.kind == platform::ScriptedDialogs::Record::kMessage;
    return n;
  };
  const int shown = messages();
  read(saved);
  EXPECT_EQ(messages(), shown);  // nothing refused
  ASSERT_EQ(g.curve_count, 6);
  EXPECT_EQ(frame::state().int_settings[frame::kStoredPointCount], 2);
  for (int k = 1; k <= 3; ++k) {
    const std::vector<double> after = row(k + 3);
    ASSERT_EQ(after.size(), before[size_t(k - 1)].size()) << "row " << k;
    for (size_t i = 0; i < after.size(); ++i)
      EXPECT_NEAR(after[i], before[size_t(k - 1)][i], 1e-12) << "row " << k << " number " << i;
  }
}

// A header announcing five lines of text, followed at once by two curves
// and a point: all three are read, by the program and by DRAW alike, and
// the user is told the header held fewer lines.
TEST_F(VdaSave, AHeaderCountTooHighKeepsTheStatementsAfterIt) {
  ASSERT_TRUE(started);
  const std::string file = std::string(CAD_IO_FIXTURES) + "/vda/header_count.vda";
  read(fixture("header_count.vda"));
  geometry::Model& g = geometry::model();
  ASSERT_EQ(g.curve_count, 2);
  EXPECT_EQ(frame::state().int_settings[frame::kStoredPointCount], 1);
  const std::string told = rt::to_utf8(drive.boxes().records().back().text());
  EXPECT_EQ(told.rfind(rt::to_utf8(frame::text(8300)) + " TEST (face.vda", 0), 0u) << told;

  KTR_NEED_PEER(testing_support::draw_available(), "OpenCASCADE DRAW (occt-draw)");
  const testing_support::DrawVdaReading r = testing_support::draw_read_vda(file);
  ASSERT_TRUE(r.ran) << r.log;
  ASSERT_EQ(r.order, (std::vector<std::string>{"CURVE C1", "CURVE C2", "POINT P1"})) << r.log;
  // DRAW's points along each curve are the stored curve's at the same
  // parameters.
  for (int c = 1; c <= 2; ++c) {
    const geometry::CurveSegments segments = geometry::read_segments(g.curve_table.at(10, c));
    const auto& drawn = r.points.at("CURVE C" + std::to_string(c));
    ASSERT_EQ(drawn.size(), 11 * segments.size());
    for (size_t k = 0; k < drawn.size(); ++k) {
      const double t = double(k % 11) / 10;
      testing_support::Point3 p{};
      double power = 1;
      for (const auto& coef : segments[k / 11]) {
        for (size_t a = 0; a < 3; ++a) p[a] += coef[a] * power;
        power *= t;
      }
      EXPECT_LT(testing_support::point_distance(p, drawn[k]), 1e-9) << "curve " << c << " point " << k;
    }
  }
  EXPECT_LT(testing_support::point_distance(r.points.at("POINT P1")[0], {12.5, 7.25, -1}), 1e-12);
}

}  // namespace
