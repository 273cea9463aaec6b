// The IGES import into the geometry store: the converters' blocks and ranges,
// matrices, rational entities, trimmed surfaces, refusals and damaged files,
// and agreement with OpenCASCADE's own evaluation of the files it wrote.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

#include <filesystem>

#include "../geometry/geo_fixture.h"
#include "cad_io/iges_import.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "iges_compose.h"
#include "support/draw_check.h"
#include "support/peers.h"

using namespace cad_io;

namespace {

struct Block {
  int nu, nv;
  double u0, v0, u1, v1;
  std::vector<double> c;  // axis, i, j
  std::array<double, 3> at(double s, double t = 0) const {
    std::array<double, 3> r{};
    for (int a = 0; a < 3; ++a) {
      double acc = 0;
      for (int i = nu; i >= 1; --i) {
        double row = 0;
        for (int j = nv; j >= 1; --j) row = row * t + c[size_t(((a * nu) + i - 1) * nv + j - 1)];
        acc = acc * s + row;
      }
      r[size_t(a)] = acc;
    }
    return r;
  }
};

Block block_at(int record) {
  Block b;
  b.nu = geometry::geo_int(record);
  b.nv = geometry::geo_int(record + 1);
  b.u0 = geometry::geo_get(record + 2);
  b.v0 = geometry::geo_get(record + 3);
  b.u1 = geometry::geo_get(record + 4);
  b.v1 = geometry::geo_get(record + 5);
  for (int k = 0; k < 3 * b.nu * b.nv; ++k) b.c.push_back(geometry::geo_get(record + 8 + k));
  return b;
}

// The blocks of a list whose count stands at `list`.
std::vector<Block> list_blocks(int list) {
  std::vector<Block> out;
  const int m = geometry::geo_int(list);
  for (int k = 1; k <= m; ++k) out.push_back(block_at(geometry::geo_int(list + k)));
  return out;
}

std::vector<Block> curve_blocks(int row) {
  return list_blocks(geometry::model().curve_table.at(10, row) + 15);
}

std::array<double, 3> curve_point(const std::vector<Block>& blocks, double u) {
  for (const Block& b : blocks)
    if (u >= b.u0 - 1e-12 && u <= b.u1 + 1e-12) return b.at(b.u1 > b.u0 ? (u - b.u0) / (b.u1 - b.u0) : 0.0);
  return {NAN, NAN, NAN};
}

double dist(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

const char* kCubic = "5,3,0,0,1,0,0,0,0,0,1,2,3,3,3,3,1,1,1,1,1,1,"
                     "0,0,0,1,1,0,2,2,1,3,0,1,4,1,0,5,0,0,";

class IgesImport : public GeoTest {
 protected:
  IgesImportReport run(const std::string& file, int mode = 2) {
    notes.clear();
    frame::state().app_mode = mode;
    IgesImportReport r;
    iges_import_all(file, mode, 0.01, [&](const IgesNote& n) { notes.push_back(n); }, r);
    return r;
  }
  int count_notes(int text) const {
    int n = 0;
    for (const IgesNote& x : notes) n += x.text == text;
    return n;
  }
  std::vector<IgesNote> notes;
};

}  // namespace

TEST_F(IgesImport, BsplineBlocksFollowTheKnotsAndTheRange) {
  ASSERT_TRUE(started);
  run(iges_compose({{126, std::string(kCubic) + "0,3"}, {126, std::string(kCubic) + "0.5,2.5"}}));
  ASSERT_EQ(geometry::model().curve_count, 2);
  struct Case {
    int row;
    double ranges[3][2];
  } cases[] = {{1, {{0, 1.0 / 3}, {1.0 / 3, 2.0 / 3}, {2.0 / 3, 1}}}, {2, {{0, 0.25}, {0.25, 0.75}, {0.75, 1}}}};
  for (const Case& c : cases) {
    const std::vector<Block> b = curve_blocks(c.row);
    ASSERT_EQ(b.size(), 3u);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(b[size_t(k)].nu, 4);
      EXPECT_NEAR(b[size_t(k)].u0, c.ranges[k][0], 1e-12);
      EXPECT_NEAR(b[size_t(k)].u1, c.ranges[k][1], 1e-12);
    }
  }
  // The cut curve starts where the whole one has its parameter 0.5 of 3.
  const auto whole = curve_point(curve_blocks(1), 0.5 / 3), cut = curve_point(curve_blocks(2), 0.0);
  EXPECT_LT(dist(whole, cut), 1e-12);
  EXPECT_EQ(geometry::geo_int(geometry::model().curve_table.at(10, 1) + 2), -1);
}

TEST_F(IgesImport, ArcsAreCutIntoCubicPieces) {
  ASSERT_TRUE(started);
  const double a93 = 93 * M_PI / 180;
  run(iges_compose({{100, "0,0,0,1,0,0,1"},
                    {100, "0,0,0,1,0," + std::to_string(std::cos(a93)) + "," + std::to_string(std::sin(a93))},
                    {100, "0,0,0,1,0,1,0.001"}}));
  ASSERT_EQ(geometry::model().curve_count, 3);
  // The quarter arc: poles (1,0), (1,0.55228), (0.55228,1), (0,1).
  const std::vector<Block> q = curve_blocks(1);
  ASSERT_EQ(q.size(), 1u);
  std::vector<std::array<double, 3>> coef;
  for (int i = 0; i < 4; ++i) coef.push_back({q[0].c[size_t(i)], q[0].c[size_t(4 + i)], q[0].c[size_t(8 + i)]});
  const auto poles = power_to_bezier(coef);
  const double expected[4][2] = {{1, 0}, {1, 0.55228}, {0.55228, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(poles[size_t(i)][0], expected[i][0], 1e-5);
    EXPECT_NEAR(poles[size_t(i)][1], expected[i][1], 1e-5);
  }
  const std::vector<Block> b93 = curve_blocks(2);
  ASSERT_EQ(b93.size(), 2u);
  EXPECT_NEAR(b93[0].u1, 45.0 / 93.0, 1e-6);
  // Closer than 0.01 to the start: a full circle of four pieces.
  EXPECT_EQ(curve_blocks(3).size(), 4u);
}

TEST_F(IgesImport, DegenerateArcsAreSkippedWithAMessage) {
  ASSERT_TRUE(started);
  // On its centre; at angle 0 but away from the start.
  run(iges_compose({{100, "0,0,0,0,0,1,0"}, {100, "0,0,0,1,0,2,0"}, {110, "0,0,0,1,0,0"}}));
  EXPECT_EQ(geometry::model().curve_count, 1);
  EXPECT_EQ(count_notes(1377), 2);
}

TEST_F(IgesImport, CompositeMembersShareTheRangeAndTakeTheComposedMatrix) {
  ASSERT_TRUE(started);
  // Four members; the composite moves by (0, 0, 10), member 2 also by (5, 0, 0).
  run(iges_compose({{102, "4,3,5,7,9", 11},
                    {110, "0,0,0,1,0,0"},
                    {110, "1,0,0,2,0,0", 13},
                    {110, "2,0,0,3,0,0"},
                    {126, std::string(kCubic) + "0,3"},
                    {124, "1,0,0,0,0,1,0,0,0,0,1,10"},
                    {124, "1,0,0,5,0,1,0,0,0,0,1,0"}}));
  ASSERT_EQ(geometry::model().curve_count, 1);
  const std::vector<Block> b = curve_blocks(1);
  ASSERT_EQ(b.size(), 6u);
  EXPECT_NEAR(b[1].u0, 0.25, 1e-12);
  EXPECT_NEAR(b[1].u1, 0.5, 1e-12);
  EXPECT_NEAR(b[3].u0, 0.75, 1e-12);
  EXPECT_NEAR(b[3].u1, 0.75 + 0.25 / 3, 1e-12);
  const auto p = b[1].at(0);
  EXPECT_NEAR(p[0], 6.0, 1e-12);
  EXPECT_NEAR(p[2], 10.0, 1e-12);
  EXPECT_NEAR(b[0].at(0)[2], 10.0, 1e-12);
}

TEST_F(IgesImport, PointsAndSurfacesTakeTheirMatrix) {
  ASSERT_TRUE(started);
  // A point and a 114 patch x = s, y = t, both turned 90 degrees about z and moved.
  std::string patch = "3,1,1,1,0,1,0,1,";
  for (int a = 0; a < 3; ++a)
    for (int k = 0; k < 16; ++k) patch += (a == 0 && k == 1) || (a == 1 && k == 4) ? "1," : "0,";
  for (int k = 0; k < 48; ++k) patch += "0,";
  patch.pop_back();
  run(iges_compose({{116, "1,0,0,0", 5}, {114, patch, 5}, {124, "0,-1,0,5,1,0,0,0,0,0,1,2"}}));
  ASSERT_EQ(frame::state().int_settings[frame::kStoredPointCount], 1);
  ASSERT_EQ(geometry::model().curve_count, 1);
  const int base = geometry::model().curve_table.at(10, 1);
  const std::vector<Block> patches = list_blocks(geometry::geo_int(base + 17));
  ASSERT_EQ(patches.size(), 1u);
  const auto p = patches[0].at(1, 0);  // (1, 0, 0) -> (5, 1, 2)
  EXPECT_NEAR(p[0], 5, 1e-12);
  EXPECT_NEAR(p[1], 1, 1e-12);
  EXPECT_NEAR(p[2], 2, 1e-12);
  // The four boundary lists: 1, 1, 1, 1 blocks, the last entry positive.
  EXPECT_EQ(geometry::geo_int(base + 16), base + 19);
  EXPECT_LT(geometry::geo_int(base + 19), 0);
  EXPECT_GT(geometry::geo_int(base + 22), 0);
}

TEST_F(IgesImport, PointsFollowTheStoredOnesAsPointCreationStoresThem) {
  ASSERT_TRUE(started);
  run(iges_compose({{116, "1,2,3,0"}}));
  run(iges_compose({{116, "4,5,6,0"}, {110, "0,0,0,1,0,0"}, {116, "-7.5,8,9,0"}}));
  ASSERT_EQ(frame::state().int_settings[frame::kStoredPointCount], 3);
  const std::string file = drive.read(geometry::kStoredPointsPath);
  ASSERT_GE(file.size(), 3u * geometry::kPointParamRecord);
  const std::array<std::array<float, 3>, 3> expect{{{1, 2, 3}, {4, 5, 6}, {-7.5f, 8, 9}}};
  for (size_t k = 0; k < 3; ++k) {
    const auto rec = geometry::point_param_layout.decode(
        std::string_view(file).substr(k * geometry::kPointParamRecord, geometry::kPointParamRecord));
    EXPECT_EQ((std::array<float, 3>{rec.point_x, rec.point_y, rec.point_z}), expect[k]);
    EXPECT_EQ(rec.point_present, 1);
    EXPECT_EQ(rec.label_value, 0);
    EXPECT_EQ(rec.second_vector_set, 0);
    EXPECT_EQ(rec.point_name.str().substr(0, 3), "0.0");
    EXPECT_EQ(geometry::model().point_state_table[k + 1][3], 1);
  }
}

TEST_F(IgesImport, RationalCurvesAreHeldWithinTheToleranceOrRefused) {
  ASSERT_TRUE(started);
  // A quarter circle of radius 10 as a rational quadratic.
  const std::string w = std::to_string(std::sqrt(0.5));
  run(iges_compose({{126, "2,2,0,0,0,0,0,0,0,1,1,1,1," + w + ",1,10,0,0,10,10,0,0,10,0,0,1"}}));
  ASSERT_EQ(geometry::model().curve_count, 1);
  EXPECT_EQ(count_notes(1375), 0);
  const std::vector<Block> b = curve_blocks(1);
  double worst = 0;
  for (int k = 0; k <= 100; ++k) {
    const auto p = curve_point(b, k / 100.0);
    worst = std::max(worst, std::fabs(std::hypot(p[0], p[1]) - 10));
  }
  EXPECT_LT(worst, 1e-6);
  // A weight so large that the curve turns a sharp corner within a tiny
  // stretch of its parameter: refused by name, not flattened.
  run(iges_compose({{126, "2,2,0,0,0,0,0,0,0,1,1,1,1,1e12,1,10,0,0,10,10,0,0,10,0,0,1"}}));
  EXPECT_EQ(count_notes(1375), 1);
  EXPECT_EQ(geometry::model().curve_count, 1);
}

TEST_F(IgesImport, TrimmedSurfaceRefersToItsConvertedParts) {
  ASSERT_TRUE(started);
  // The trimmed surface comes first in the file: its parts are converted
  // before it is written.
  std::string surf = "1,1,1,1,0,0,1,0,0,0,0,1,1,0,0,1,1,1,1,1,1,0,0,0,1,0,0,0,1,0,1,1,0,0,1,0,1";
  run(iges_compose({{144, "3,1,0,5"}, {128, surf}, {142, "0,3,7,9,1"}, {110, "0,0,0,1,1,0"},
                    {110, "0,0,0,1,1,0"}}));
  ASSERT_EQ(geometry::model().curve_count, 1);  // the parts take no rows
  const int b = geometry::model().curve_table.at(10, 1);
  const int m = geometry::geo_int(b + 15);
  ASSERT_EQ(m, 1);
  EXPECT_EQ(geometry::geo_int(b + 2), 1);
  const int surface_list = geometry::geo_int(b + 16 + m);
  EXPECT_EQ(geometry::geo_int(surface_list), 1);  // one patch
  const int model_ref = geometry::geo_int(geometry::geo_int(b + 16));
  ASSERT_GT(model_ref, 0);
  const std::vector<Block> edge = list_blocks(model_ref);
  ASSERT_EQ(edge.size(), 1u);
  EXPECT_NEAR(edge[0].at(1)[1], 1.0, 1e-12);
  EXPECT_EQ(geometry::model().geo_last_record, b + 16 + 4 * m);
}

TEST_F(IgesImport, TrimmedSurfaceGoesWithItsSurfaceWhereSurfacesAreNotImported) {
  ASSERT_TRUE(started);
  std::string surf = "1,1,1,1,0,0,1,0,0,0,0,1,1,0,0,1,1,1,1,1,1,0,0,0,1,0,0,0,1,0,1,1,0,0,1,0,1";
  run(iges_compose({{128, surf}, {142, "0,1,5,7,1"}, {110, "0,0,0,1,1,0"}, {110, "0,0,0,1,1,0"}, {144, "1,1,0,3"},
                    {110, "0,0,0,5,5,5"}}),
      17);
  EXPECT_EQ(geometry::model().curve_count, 1);  // the free line only
  EXPECT_EQ(curve_blocks(1).size(), 1u);
}

TEST_F(IgesImport, RuledSurfaceRaisesItsRailsToOneDegree) {
  ASSERT_TRUE(started);
  // A line and a cubic of one segment; the second rail runs backwards.
  run(iges_compose({{118, "3,5,1,0"},
                    {110, "0,0,0,3,0,0"},
                    {126, "3,3,0,0,1,0,0,0,0,0,1,1,1,1,1,1,1,1,3,1,0,2,2,0,1,2,0,0,1,0,0,1"}}));
  ASSERT_EQ(geometry::model().curve_count, 1);
  const int b = geometry::model().curve_table.at(10, 1);
  const std::vector<Block> p = list_blocks(geometry::geo_int(b + 17));
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].nu, 4);
  EXPECT_EQ(p[0].nv, 2);
  // v = 1 at u = 0 is the second rail's end (0, 1, 0).
  const auto q = p[0].at(0, 1);
  EXPECT_NEAR(q[0], 0, 1e-12);
  EXPECT_NEAR(q[1], 1, 1e-12);
  EXPECT_NEAR(p[0].at(0.5, 0)[0], 1.5, 1e-12);
}

TEST_F(IgesImport, CompositesLeftWithoutMembersAndSelfReferencesAreNamedOnce) {
  ASSERT_TRUE(started);
  const std::string degenerate = "0,0,0,0,0,1,0";
  struct Case {
    const char* what;
    std::vector<IgesEntitySpec> file;
    int empty, self;                // notes 1382 and 1383
    std::vector<std::string> named;  // their DEs
  };
  const std::vector<Case> cases = {
      {"only member a degenerate arc", {{102, "1,3"}, {100, degenerate}}, 1, 0, {"1"}},
      {"over such a composite", {{102, "1,3"}, {102, "1,5"}, {100, degenerate}}, 1, 0, {"1"}},
      {"itself a member", {{102, "2,1,3"}, {110, "0,0,0,1,0,0"}}, 0, 1, {"1"}},
      {"a cycle of two", {{102, "1,3"}, {102, "1,1"}}, 0, 2, {"1", "3"}},
      {"a ruled surface over itself", {{118, "1,3,0,0"}, {110, "0,0,0,1,0,0"}}, 0, 1, {"1"}},
  };
  for (const Case& c : cases) {
    const int curves = geometry::model().curve_count, last = geometry::model().geo_last_record;
    run(iges_compose(c.file));
    EXPECT_EQ(geometry::model().curve_count, curves) << c.what;
    EXPECT_EQ(geometry::model().geo_last_record, last) << c.what;
    EXPECT_EQ(count_notes(kEmptyComposite), c.empty) << c.what;
    EXPECT_EQ(count_notes(kSelfReference), c.self) << c.what;
    EXPECT_EQ(notes.size(), c.named.size()) << c.what;  // nothing else is said
    for (size_t k = 0; k < notes.size() && k < c.named.size(); ++k) EXPECT_EQ(notes[k].detail, c.named[k]) << c.what;
  }
  // A composite that keeps a member stays, the gap named.
  run(iges_compose({{102, "2,3,5"}, {100, degenerate}, {110, "0,0,0,1,0,0"}}));
  EXPECT_EQ(count_notes(1377), 1);
  EXPECT_EQ(count_notes(kEmptyComposite), 0);
  EXPECT_EQ(curve_blocks(geometry::model().curve_count).size(), 1u);
  // The members kept share the whole range: a lost member at either end or
  // between them leaves no stretch that evaluation would run on into.
  const struct {
    const char* what;
    std::vector<IgesEntitySpec> file;
    std::vector<std::pair<double, double>> ranges;
  } kept[] = {
      {"a line, then a lost arc", {{102, "2,3,5"}, {110, "0,10,0,20,10,0"}, {100, degenerate}}, {{0, 1}}},
      {"a lost arc between lines",
       {{102, "3,3,5,7"}, {110, "0,10,0,20,10,0"}, {100, degenerate}, {110, "20,10,0,20,30,0"}},
       {{0, 0.5}, {0.5, 1}}},
  };
  for (const auto& k : kept) {
    SCOPED_TRACE(k.what);
    run(iges_compose(k.file));
    const std::vector<Block> b = curve_blocks(geometry::model().curve_count);
    ASSERT_EQ(b.size(), k.ranges.size());
    for (size_t i = 0; i < b.size(); ++i) {
      EXPECT_NEAR(b[i].u0, k.ranges[i].first, 1e-12);
      EXPECT_NEAR(b[i].u1, k.ranges[i].second, 1e-12);
    }
    const auto end = b.back().at(1);
    EXPECT_NEAR(end[0], 20, 1e-12);
  }
}

namespace {

// A half circle of radius 10 about the origin from (10, 0, 0) to (-10, 0, 0),
// and a rail at height 8: a line (one piece) or a cubic B-spline of two
// pieces broken at 0.3, so that the rails' breakpoints differ.
std::vector<IgesEntitySpec> ruled_over_arc(bool bspline) {
  const std::string rail = bspline ? "4,3,0,0,1,0,0,0,0,0,0.3,1,1,1,1,1,1,1,1,1,"
                                     "10,5,8,6,9,8,0,4,8,-6,9,8,-10,5,8,0,1"
                                   : "10,5,8,-10,5,8";
  return {{118, "3,5,0,0"}, {100, "0,0,0,10,0,-10,0"}, {bspline ? 126 : 110, rail}};
}

}  // namespace

TEST_F(IgesImport, RuledSurfaceCutsBothRailsAtEveryBreakpoint) {
  ASSERT_TRUE(started);
  for (const bool bspline : {false, true}) {
    run(iges_compose(ruled_over_arc(bspline)));
    ASSERT_EQ(count_notes(1379), 0) << bspline;
    const int base = geometry::model().curve_table.at(10, geometry::model().curve_count);
    const std::vector<Block> p = list_blocks(geometry::geo_int(base + 17));
    // The arc's quarters at 0.5, the B-spline's break at 0.3.
    const std::vector<double> breaks = bspline ? std::vector<double>{0, 0.3, 0.5, 1} : std::vector<double>{0, 0.5, 1};
    ASSERT_EQ(p.size(), breaks.size() - 1) << bspline;
    for (size_t m = 0; m < p.size(); ++m) {
      EXPECT_NEAR(p[m].u0, breaks[m], 1e-12);
      EXPECT_NEAR(p[m].u1, breaks[m + 1], 1e-12);
      EXPECT_EQ(p[m].nv, 2);
      // v = 0 on the circle, v = 1 at height 8; neighbouring patches meet.
      for (int k = 0; k <= 8; ++k) {
        const auto a = p[m].at(k / 8.0, 0), b = p[m].at(k / 8.0, 1);
        EXPECT_NEAR(std::hypot(a[0], a[1]), 10, 3e-3);
        EXPECT_NEAR(a[2], 0, 1e-12);
        EXPECT_NEAR(b[2], 8, 1e-12);
      }
      if (m > 0) {
        EXPECT_LT(dist(p[m - 1].at(1, 0), p[m].at(0, 0)), 1e-9);
        EXPECT_LT(dist(p[m - 1].at(1, 1), p[m].at(0, 1)), 1e-9);
      }
    }
    EXPECT_LT(dist(p.front().at(0, 1), {10, 5, 8}), 1e-9);
    EXPECT_LT(dist(p.back().at(1, 1), {-10, 5, 8}), 1e-9);
  }
}

// OpenCASCADE reads the same ruled surfaces: every point of its surface lies
// on ours.
TEST_F(IgesImport, RuledSurfaceOverAnArcAgreesWithOpenCascade) {
  ASSERT_TRUE(started);
  namespace fs = std::filesystem;
  KTR_NEED_PEER(testing_support::draw_available(), "OpenCASCADE DRAW (occt-draw)");
  // Millimetres, so that OpenCASCADE does not scale the file.
  const std::string global = "1H,,1H;,4Htest,9Hruled.igs,4Htest,4Htest,32,38,6,308,15,4Htest,1.,2,2HMM,1,0.01,"
                             "15H20260101.000000,0.001,1000.,4Htest,4Htest,11,0,15H20260101.000000;";
  for (const bool bspline : {false, true}) {
    const std::string text = iges_compose(ruled_over_arc(bspline), "\n", global);
    run(text);
    const int base = geometry::model().curve_table.at(10, geometry::model().curve_count);
    const std::vector<Block> ours = list_blocks(geometry::geo_int(base + 17));
    ASSERT_FALSE(ours.empty());
    const fs::path dir = fs::temp_directory_path() / ("ruled_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "ruled.igs", std::ios::binary) << text;
    std::ofstream(dir / "read.tcl") << "pload MODELING XSDRAW\n"
                                    << "igesread " << (dir / "ruled.igs").string() << " r *\n"
                                    << "if {[llength [explode r f]] > 0} { mksurface s r_1 } else { mksurface s r }\n"
                                    << "bounds s u1 u2 v1 v2\n"
                                    << "for {set i 0} {$i <= 20} {incr i} {\n for {set j 0} {$j <= 4} {incr j} {\n"
                                    << "  svalue s [expr {[dval u1] + $i * ([dval u2] - [dval u1]) / 20.0}] "
                                    << "[expr {[dval v1] + $j * ([dval v2] - [dval v1]) / 4.0}] x y z\n"
                                    << "  puts [format \"SURF %.17g %.17g %.17g\" [dval x] [dval y] [dval z]]\n }\n}\n";
    const std::string out = (dir / "out.txt").string();
    const std::string draw = std::string(KTR_SOURCE_DIR) + "/scripts/draw";
    ASSERT_EQ(std::system((draw + " " + (dir / "read.tcl").string() + " > " + out + " 2>&1").c_str()), 0);
    std::istringstream lines(read_file(out));
    fs::remove_all(dir);
    std::vector<std::array<double, 3>> theirs;
    for (std::string l; std::getline(lines, l);) {
      if (l.rfind("SURF ", 0) != 0) continue;
      std::array<double, 3> q{};
      std::istringstream(l.substr(5)) >> q[0] >> q[1] >> q[2];
      theirs.push_back(q);
    }
    ASSERT_EQ(theirs.size(), 21u * 5u) << bspline;
    // The distance of each of their points to our patches: a coarse grid,
    // then a narrowing search around its best cell. Their points come in
    // rows of five across the rails, v = 0 (the arc) to v = 1.
    double worst_rail = 0, worst_inside = 0;
    for (size_t k = 0; k < theirs.size(); ++k) {
      const auto& q = theirs[k];
      double best = 1e300;
      for (const Block& b : ours) {
        double bs = 0, bt = 0, bd = 1e300;
        for (int i = 0; i <= 40; ++i)
          for (int j = 0; j <= 40; ++j) {
            const double d = dist(b.at(i / 40.0, j / 40.0), q);
            if (d < bd) bd = d, bs = i / 40.0, bt = j / 40.0;
          }
        for (double h = 1 / 40.0; h > 1e-10; h /= 2)
          for (int di = -2; di <= 2; ++di)
            for (int dj = -2; dj <= 2; ++dj) {
              const double s2 = std::clamp(bs + di * h / 2, 0.0, 1.0), t2 = std::clamp(bt + dj * h / 2, 0.0, 1.0);
              const double d = dist(b.at(s2, t2), q);
              if (d < bd) bd = d, bs = s2, bt = t2;
            }
        best = std::min(best, bd);
      }
      (k % 5 == 0 || k % 5 == 4 ? worst_rail : worst_inside) = std::max(k % 5 == 0 || k % 5 == 4 ? worst_rail : worst_inside, best);
    }
    // On the rails: the arc as cubic pieces, within 3e-4 of its radius.
    EXPECT_LT(worst_rail, 10 * 3e-4) << bspline;
    // Between them the rulings join points at equal shares of each rail's
    // parameter; OpenCASCADE's arc runs on its own parameter (a rational
    // stand-in for the angle, ours a cubic one), which tilts the rulings
    // by a few hundredths: 0.3 % of the rails' length of 20.
    EXPECT_LT(worst_inside, 20 * 3e-3) << bspline;
    std::printf("ruled surface over an arc (%s): rails within %.2g, inside within %.2g of OpenCASCADE's\n",
                bspline ? "and a B-spline" : "and a line", worst_rail, worst_inside);
  }
}

TEST_F(IgesImport, DamagedFileStopsAtTheEntityAndKeepsWhatCameBefore) {
  ASSERT_TRUE(started);
  // Entity 3 announces more knots than it holds; 104 is reported once.
  const IgesImportReport r = run(iges_compose({{110, "0,0,0,1,0,0"},
                                               {104, "1,0,1,0,0,0,1,0,1,0"},
                                               {104, "1,0,1,0,0,0,1,0,1,0"},
                                               {126, "500,3,0,0,1,0,0,0"},
                                               {110, "0,0,0,2,0,0"}}));
  EXPECT_EQ(r.failed_sequence, 7);
  EXPECT_EQ(count_notes(1376), 1);
  EXPECT_EQ(count_notes(1373), 1);
  ASSERT_EQ(geometry::model().curve_count, 1);
  EXPECT_EQ(curve_blocks(1).size(), 1u);
}

TEST_F(IgesImport, FilesWrittenByOpenCascadeAgreeWithItsOwnEvaluation) {
  ASSERT_TRUE(started);
  const std::string dir = std::string(CAD_IO_FIXTURES) + "/occ/";
  std::map<std::string, std::vector<std::vector<double>>> expect;
  std::ifstream in(dir + "expect.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string file, kind;
    ls >> file >> kind;
    std::vector<double> v;
    double x;
    while (ls >> x) v.push_back(x);
    expect[file + " " + kind].push_back(v);
  }
  ASSERT_FALSE(expect.empty());
  for (const std::string name : {"b1", "b2", "b3", "b4", "b5", "r1", "line", "arc", "circle"}) {
    const int first = geometry::model().curve_count + 1;
    const IgesImportReport r = run(read_file(dir + name + ".igs"));
    ASSERT_EQ(r.failed_sequence, 0) << name;
    ASSERT_EQ(geometry::model().curve_count, first) << name;
    const std::vector<Block> b = curve_blocks(first);
    double size = 0;
    const auto& pts = expect[std::string(name) + ".igs C"];
    ASSERT_EQ(pts.size(), 11u) << name;
    for (const auto& e : pts) size = std::max(size, dist({e[1], e[2], e[3]}, {pts[0][1], pts[0][2], pts[0][3]}));
    // Arcs are held as cubic pieces of at most 90 degrees: their deviation
    // from the circle is that of the cubic, below 3e-4 of the radius.
    const bool arc = std::string(name) == "arc" || std::string(name) == "circle";
    for (const auto& e : pts) {
      const auto p = curve_point(b, e[0] / 10.0);
      if (arc) {
        EXPECT_NEAR(std::hypot(p[0] - 1, p[1] - 2), 5.0, 5 * 3e-4) << name;
        EXPECT_NEAR(p[2], 3.0, 1e-9) << name;
      } else {
        EXPECT_LT(dist(p, {e[1], e[2], e[3]}), 1e-6 * size) << name << " at " << e[0];
      }
    }
    if (arc) {
      // The sweep is taken with pi to eight decimals, as stored arcs always were.
      EXPECT_LT(dist(curve_point(b, 0), {pts[0][1], pts[0][2], pts[0][3]}), 1e-7) << name;
      EXPECT_LT(dist(curve_point(b, 1), {pts[10][1], pts[10][2], pts[10][3]}), 1e-7) << name;
    }
  }
  // The point, the composite (a matrix on its arc) and the surfaces.
  run(read_file(dir + "point.igs"));
  EXPECT_EQ(frame::state().int_settings[frame::kStoredPointCount], 1);
  const int before = geometry::model().curve_count;
  run(read_file(dir + "composite.igs"));
  ASSERT_EQ(geometry::model().curve_count, before + 1);
  const std::vector<Block> comp = curve_blocks(before + 1);
  EXPECT_LT(dist(curve_point(comp, 1.0), {6, 5, 0}), 1e-9);  // the arc's end, placed by its matrix
  EXPECT_LT(dist(curve_point(comp, 2.0 / 3), {4, 3, 0}), 1e-9);
  for (const std::string name : {"surface", "trimmed"}) {
    const int row = geometry::model().curve_count + 1;
    const IgesImportReport r = run(read_file(dir + name + ".igs"));
    ASSERT_EQ(r.failed_sequence, 0) << name;
    ASSERT_GE(geometry::model().curve_count, row) << name;
    // A surface element names its patch list at B+17, a trimmed surface after its boundary list.
    const int base = geometry::model().curve_table.at(10, row);
    const int patch_list = geometry::geo_int(base + 18) == -1234 ? geometry::geo_int(base + 17)
                                                                 : geometry::geo_int(base + 16 + geometry::geo_int(base + 15));
    const std::vector<Block> patches = list_blocks(patch_list);
    ASSERT_FALSE(patches.empty()) << name;
    for (const auto& e : expect[name + ".igs S"]) {
      const double u = e[0] / 4, v = e[1] / 4;
      bool found = false;
      for (const Block& p : patches) {
        if (u < p.u0 - 1e-12 || u > p.u1 + 1e-12 || v < p.v0 - 1e-12 || v > p.v1 + 1e-12) continue;
        const auto q = p.at((u - p.u0) / (p.u1 - p.u0), (v - p.v0) / (p.v1 - p.v0));
        EXPECT_LT(dist(q, {e[2], e[3], e[4]}), 1e-6 * 4) << name << " " << u << " " << v;
        found = true;
        break;
      }
      EXPECT_TRUE(found) << name << " " << u << " " << v;
    }
  }
}
