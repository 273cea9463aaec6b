#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "commands/state.h"
#include "runtime/files.h"
#include "frame/formatting.h"
#include "geo_fixture.h"
#include "geometry/evaluation.h"
#include "geometry/model.h"
#include "geometry/store.h"
#include "geometry/records.h"
#include "geometry/registration.h"

namespace {
using geometry::model;
using Segs = std::vector<std::vector<std::array<double, 3>>>;

geometry::CurveParameterRecord record(testing_support::TestDrive& drive, int curve) {
  const std::string all = drive.read(geometry::kCurveParametersPath);
  return geometry::decode_curve_parameters(all.substr(size_t(curve - 1) * 152, 152));
}
}  // namespace

TEST_F(GeoTest, AStraightSegmentGetsItsSphereEndsAndRecord) {
  for (int i = 0; i < 4; ++i) ASSERT_GT(add_curve({{{0, 0, 0}, {1, 1, 1}}}), 0);
  ASSERT_EQ(add_curve({{{0, 0, 0}, {10, 0, 0}}}), 5);
  const auto& g = model();
  EXPECT_EQ(g.curve_real_table.at(1, 5), 5.0);
  EXPECT_EQ(g.curve_real_table.at(2, 5), 0.0);
  EXPECT_EQ(g.curve_real_table.at(4, 5), 5.0);
  const double ends[] = {0, 0, 0, 0, 10, 0, 0};
  for (int f = 1; f <= 6; ++f) EXPECT_EQ(g.curve_end_table.at(f, 5), ends[f]) << f;
  for (int f = 1; f <= 3; ++f) EXPECT_EQ(g.curve_end_table.at(8 + f, 5), ends[f]);
  for (int f = 1; f <= 3; ++f) EXPECT_EQ(g.curve_end_table.at(14 + f, 5), ends[3 + f]);
  const int table[] = {0, 0, 0, 10, 1, 0, 2, 0};
  for (int f = 1; f <= 7; ++f) EXPECT_EQ(g.curve_table.at(f, 5), table[f]) << f;
  EXPECT_EQ(g.curve_state_table.at(7, 5), 0);
  EXPECT_EQ(g.curve_state_table.at(1, 5), 1);
  EXPECT_EQ(g.curve_state_table.at(20, 5), 1);
  EXPECT_EQ(g.geometry_loaded, 1);
  const auto rec = record(drive, 5);
  EXPECT_EQ(rec.tail.block_count, 1);
  EXPECT_EQ(rec.head.last_segment, 0);
  EXPECT_EQ(rec.tail.whole_curve, 0);

  // Registering again changes nothing; the sign carries no meaning; kept
  // fields survive.
  auto again = record(drive, 5);
  again.tail.chain_mark = 1;
  again.tail.job_mark = 9;
  rt::files().close(433);
  rt::files().open_random(433, geometry::kCurveParametersPath, 152);
  rt::files().put(433, 5, geometry::encode_curve_parameters(again));
  rt::files().close(433);
  // Every field the registration sets is set again over other values,
  // zeros too.
  auto& m = model();
  const auto fields = [&m] {
    std::vector<double> v;
    for (int f : {1, 2, 3, 4, 5, 6, 7, 12, 13}) v.push_back(m.curve_table.at(f, 5));
    for (int f = 1; f <= 5; ++f) v.push_back(m.curve_real_table.at(f, 5));
    for (int f : {1, 7, 8, 9, 10, 20}) v.push_back(m.curve_state_table.at(f, 5));
    for (int f = 1; f <= 20; ++f)
      if (f != 7 && f != 8) v.push_back(m.curve_end_table.at(f, 5));
    return v;
  };
  const std::vector<double> registered = fields();
  for (int f : {1, 2, 3, 4, 5, 6, 7, 12, 13}) m.curve_table.at(f, 5) = 7;
  for (int f = 1; f <= 5; ++f) m.curve_real_table.at(f, 5) = 7;
  for (int f : {1, 7, 8, 9, 10, 20}) m.curve_state_table.at(f, 5) = 7;
  for (int f = 1; f <= 20; ++f) m.curve_end_table.at(f, 5) = 7;
  geometry::nuevacurva(5);
  EXPECT_EQ(fields(), registered);
  EXPECT_EQ(record(drive, 5).tail.chain_mark, 1);
  EXPECT_EQ(record(drive, 5).tail.job_mark, 9);
  EXPECT_EQ(record(drive, 5).tail.usable, 1);
}

TEST_F(GeoTest, ClosedWithinTwoHundredthsAndTheBoxStartsAtNineThousand) {
  struct Case {
    double gap;
    int closed;
  };
  for (const Case c : {Case{0.015, 1}, Case{0.02, 0}}) {
    const int n = add_curve({{{0, 0, 0}, {10, 0, 0}}, {{10, 0, 0}, {-10, 10, 0}}, {{0, 10, 0}, {c.gap, -10, 0}}});
    EXPECT_EQ(model().curve_state_table.at(7, n), c.closed) << c.gap;
    EXPECT_EQ(record(drive, n).tail.whole_curve, c.closed) << c.gap;
    EXPECT_EQ(record(drive, n).tail.block_count, 3);
    EXPECT_EQ(record(drive, n).head.last_segment, 2);
  }
  const int far = add_curve({{{9500, 0, 0}, {100, 0, 0}}});
  EXPECT_EQ(model().curve_real_table.at(1, far), 9300.0);
}

// A run of rows past the end of curvas.par (an import) fills each record
// from the blank one: rows alike share their bytes, and a row that differs
// in block count or closing, right after one alike or not, gets its own.
TEST_F(GeoTest, ARunOfNewRowsGetsTheRecordsOfRowsRegisteredOneByOne) {
  const Segs open1 = {{{0, 0, 0}, {10, 0, 0}}};
  const Segs closed3 = {{{0, 0, 0}, {10, 0, 0}}, {{10, 0, 0}, {-10, 10, 0}}, {{0, 10, 0}, {0, -10, 0}}};
  const Segs open3 = {{{0, 0, 0}, {10, 0, 0}}, {{10, 0, 0}, {0, 10, 0}}, {{10, 10, 0}, {0, 10, 0}}};
  const Segs closed1 = {{{5, 5, 0}, {0.01, 0, 0}}};
  for (const Segs* s : {&open1, &open1, &open1, &closed3, &closed3, &open1, &open3, &closed1, &open1})
    ASSERT_GT(add_curve(*s), 0);
  const std::string one_by_one = drive.read(geometry::kCurveParametersPath);
  ASSERT_EQ(one_by_one.size(), 9u * 152);
  drive.write_text(geometry::kCurveParametersPath, "");
  geometry::nuevacurvas(1, 9);
  const std::string run = drive.read(geometry::kCurveParametersPath);
  ASSERT_EQ(run.size(), one_by_one.size());
  for (int c = 1; c <= 9; ++c)
    EXPECT_EQ(run.substr(size_t(c - 1) * 152, 152), one_by_one.substr(size_t(c - 1) * 152, 152)) << c;
  EXPECT_EQ(record(drive, 8).tail.whole_curve, 1);
  EXPECT_EQ(record(drive, 7).tail.block_count, 3);
}

// Rows that hold zeros before (an import's) get every field, to the last
// bit, and every record, that rows registered over other values get:
// straight in the plane and in space, along an axis, closed, several blocks,
// curved.
TEST_F(GeoTest, BlankRowsGetTheFieldsOfRowsRegisteredOverOthers) {
  const Segs curves[] = {
      {{{1.0, 0.5, 0.0}, {0.25, 0.0, 0.0}}},
      {{{-3.1, 2.2, 7.9}, {0.7, -1.3, 2.9}}},
      {{{0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}}},
      {{{5, 5, 0}, {0.01, 0, 0}}},
      {{{0, 0, 0}, {10, 0, 0}}, {{10, 0, 0}, {-10, 10, 0}}, {{0, 10, 0}, {0.015, -10, 0}}},
      {{{0, 0, 0}, {300, 0, 600}, {0, 0, -1800}, {0, 0, 1200}}},
  };
  for (const Segs& c : curves) ASSERT_GT(add_curve(c), 0);
  const int n = model().curve_count;
  auto& g = model();
  const std::vector<int> table_fields = {1, 2, 3, 4, 5, 6, 7, 12, 13}, state_fields = {1, 7, 8, 9, 10, 20};
  const auto fields = [&] {
    std::vector<uint64_t> v;
    for (int c = 1; c <= n; ++c) {
      for (int f : table_fields) v.push_back(uint64_t(g.curve_table.at(f, c)));
      for (int f = 1; f <= 5; ++f) v.push_back(std::bit_cast<uint64_t>(g.curve_real_table.at(f, c)));
      for (int f : state_fields) v.push_back(uint64_t(g.curve_state_table.at(f, c)));
      for (int f = 1; f <= 20; ++f) v.push_back(std::bit_cast<uint64_t>(g.curve_end_table.at(f, c)));
    }
    return v;
  };
  // Registered again over other values, field by field.
  for (int c = 1; c <= n; ++c) {
    for (int f : table_fields) g.curve_table.at(f, c) = 7;
    for (int f = 1; f <= 5; ++f) g.curve_real_table.at(f, c) = 7;
    for (int f : state_fields) g.curve_state_table.at(f, c) = 7;
    for (int f : {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}) g.curve_end_table.at(f, c) = 7;
  }
  drive.write_text(geometry::kCurveParametersPath, "");
  geometry::nuevacurvas(1, n);
  const std::vector<uint64_t> over_others = fields();
  const std::string records = drive.read(geometry::kCurveParametersPath);
  // Registered as blank rows.
  for (int c = 1; c <= n; ++c) {
    for (int f : table_fields) g.curve_table.at(f, c) = 0;
    for (int f = 1; f <= 5; ++f) g.curve_real_table.at(f, c) = 0;
    for (int f : state_fields) g.curve_state_table.at(f, c) = 0;
    for (int f = 1; f <= 20; ++f)
      if (f != 7 && f != 8) g.curve_end_table.at(f, c) = 0;
  }
  drive.write_text(geometry::kCurveParametersPath, "");
  geometry::nuevacurvas(1, n, 1);
  EXPECT_EQ(fields(), over_others);
  EXPECT_EQ(drive.read(geometry::kCurveParametersPath), records);
  EXPECT_EQ(g.curve_state_table.at(7, 4), 1);  // closed
  // The normal of a segment along +X starts with a negative zero, which a
  // blank row takes too.
  EXPECT_EQ(std::bit_cast<uint64_t>(g.curve_end_table.at(12, 1)), std::bit_cast<uint64_t>(-0.0));
}

// The records are written a run of rows at a time, and a run past the end
// of curvas.par takes over the buffer of the run before: a row that gets no
// record (a composite element) still leaves zeros there, and every other row
// its own record, however the rows of the run before fell.
TEST_F(GeoTest, RowsPastTheFirstRunGetTheirOwnRecordsOrZeros) {
  const Segs open1 = {{{0, 0, 0}, {10, 0, 0}}};
  const Segs closed3 = {{{0, 0, 0}, {10, 0, 0}}, {{10, 0, 0}, {-10, 10, 0}}, {{0, 10, 0}, {0, -10, 0}}};
  ASSERT_EQ(add_curve(open1), 1);
  ASSERT_EQ(add_curve(closed3), 2);
  auto& g = model();
  // A composite of curves 1 and 2, as in the test above.
  const int b = g.geo_last_record + 1, list = b + 17;
  geometry::geo_put_run(b + 1, {10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, double(list),
                                -double(g.curve_table.at(10, 1) + 15), double(g.curve_table.at(10, 2) + 15)});
  g.geo_last_record = list + 1;
  const std::string alone = drive.read(geometry::kCurveParametersPath);
  ASSERT_EQ(alone.size(), 2u * 152);
  const std::string wanted[3] = {alone.substr(0, 152), alone.substr(152, 152), std::string(152, '\0')};
  const int bases[3] = {g.curve_table.at(10, 1), g.curve_table.at(10, 2), b};
  // Rows 3 .. n take the three in turn; a run is 8192 rows, which the turn
  // does not divide, so each row's slot held another kind of record in the
  // run before.
  const int n = 8192 + 40;
  g.curve_count = n;
  geometry::set_curve_rows(n);
  for (int c = 3; c <= n; ++c) g.curve_table.at(10, c) = bases[c % 3];
  drive.write_text(geometry::kCurveParametersPath, "");
  geometry::nuevacurvas(3, n, 3);
  const std::string run = drive.read(geometry::kCurveParametersPath);
  ASSERT_EQ(run.size(), size_t(n) * 152);
  EXPECT_EQ(run.substr(0, 2 * 152), std::string(2 * 152, '\0'));
  int wrong = 0;
  for (int c = 3; c <= n; ++c)
    if (run.substr(size_t(c - 1) * 152, 152) != wanted[c % 3] && ++wrong <= 5) ADD_FAILURE() << "row " << c;
  EXPECT_EQ(wrong, 0);
}

// With the store closed a row has nothing to be registered from: it goes
// statement by statement, each failure passed over, and keeps the box of no
// poles at all and ends at the origin.
TEST_F(GeoTest, WithTheStoreClosedARowIsRegisteredFromNothing) {
  ASSERT_EQ(add_curve({{{1, 2, 3}, {10, 0, 0}}}), 1);
  ASSERT_EQ(model().curve_end_table.at(4, 1), 11.0);
  rt::files().close(frame::kGeoStoreFile);
  geometry::nuevacurva(1);
  EXPECT_EQ(model().curve_real_table.at(1, 1), 0.0);
  EXPECT_DOUBLE_EQ(model().curve_real_table.at(4, 1), std::sqrt(3.0) * 18000 / 2);
  EXPECT_EQ(model().curve_end_table.at(4, 1), 0.0);
  EXPECT_EQ(model().curve_state_table.at(1, 1), 1);
}

TEST_F(GeoTest, RegistrationGrowsTheTablesToTheCurve) {
  ASSERT_EQ(add_curve({{{0, 0, 0}, {10, 0, 0}}}), 1);
  EXPECT_EQ(model().curve_state_table.last_curve(), 31);
  // Only the table that holds the base records reaches row 40 (a reader that
  // sets the row itself); the state table's bound decides the growth.
  model().curve_table.resize(15, 40);
  model().curve_table.at(10, 40) = 1;
  geometry::nuevacurva(-40);
  EXPECT_EQ(model().curve_state_table.last_curve(), 40);
  EXPECT_EQ(model().curve_end_table.last_curve(), 40);
  EXPECT_EQ(model().curve_end_table.at(4, 40), 10.0);
}

TEST_F(GeoTest, ACompositeElementGetsItsSphereButNoEndsOrRecord) {
  ASSERT_EQ(add_curve({{{0, 0, 0}, {10, 0, 0}}}), 1);
  ASSERT_EQ(add_curve({{{0, 5, 0}, {0, 10, 0}}}), 2);
  // Composite at the end of the store: one list entry naming a reference
  // list -a, +b (the block counts of curves 1 and 2).
  const int b = model().geo_last_record + 1;
  const int list = b + 17;
  geometry::geo_put_run(b + 1, {10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, double(list),
                                -double(model().curve_table.at(10, 1) + 15), double(model().curve_table.at(10, 2) + 15)});
  model().geo_last_record = list + 1;
  model().curve_count = 3;
  geometry::set_curve_rows(3);
  model().curve_table.at(10, 3) = b;
  model().curve_end_table.at(4, 3) = 77.0;
  geometry::nuevacurva(3);
  EXPECT_EQ(model().curve_table.at(6, 3), 1);
  EXPECT_EQ(model().curve_table.at(3, 3), 10);
  EXPECT_EQ(model().curve_state_table.at(1, 3), 1);
  EXPECT_EQ(model().curve_real_table.at(1, 3), 5.0);
  EXPECT_EQ(model().curve_real_table.at(2, 3), 7.5);
  EXPECT_EQ(model().curve_end_table.at(4, 3), 77.0);
  EXPECT_EQ(drive.read(geometry::kCurveParametersPath).size(), 2u * 152);
}

// The end evaluation leaves its radius, tangent, derivative and normal
// component behind: after a run of rows they are those of the last row's
// last end, whether that row is a curve or a two-way block.
TEST_F(GeoTest, RegistrationLeavesTheEvaluationOfTheLastEnd) {
  ASSERT_EQ(add_curve({{{0, 0, 0}, {10, 0, 0}}}), 1);           // x = 10 s
  ASSERT_EQ(add_curve({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}), 2);  // x = s, y = s^2
  // Curve 3: one block of 2 x 2 coefficients; at (1, 0) dP/du = (3, 4, 0).
  const int b = model().geo_last_record + 1, r = b + 17;
  std::vector<double> element(16, 0.0);
  element[0] = 10, element[1] = -1, element[14] = 1, element[15] = r;
  geometry::geo_put_run(b + 1, element);
  geometry::geo_put_run(r, {2, 2, 0, 0, 1, 1, 0, 3, 0, 5, 3, 7, 1, 0, 4, 0, 0, 0, 0, 0});
  model().geo_last_record = r + 19;
  model().curve_count = 3;
  geometry::set_curve_rows(3);
  model().curve_table.at(10, 3) = b;
  const double root5 = std::sqrt(5.0);
  struct Case {
    int first, last;
    double radius, tangent_x, tangent_y, derivative_x, derivative_y, normal_component;
  };
  for (const Case c : {Case{1, 1, 3e7, 1, 0, 10, 0, 0}, Case{1, 2, 5 * root5 / 2, 1 / root5, 2 / root5, 1, 2, 2 / root5},
                       Case{2, 3, 3e7, 0.6, 0.8, 3, 4, 0}}) {
    auto& g = model();
    g.contour_point_r = g.contour_point_u_signed = -1;
    g.evaluated_tangent = {-1, -1, -1, -1};
    geometry::nuevacurvas(c.first, c.last);
    const geometry::Vec3 d = geometry::last_derivative();
    EXPECT_NEAR(g.contour_point_r, c.radius, 1e-9) << c.last;
    EXPECT_NEAR(g.contour_point_u_signed, c.normal_component, 1e-12) << c.last;
    EXPECT_NEAR(g.evaluated_tangent[1], c.tangent_x, 1e-12) << c.last;
    EXPECT_NEAR(g.evaluated_tangent[2], c.tangent_y, 1e-12) << c.last;
    EXPECT_EQ(d[1], c.derivative_x) << c.last;
    EXPECT_EQ(d[2], c.derivative_y) << c.last;
  }
  EXPECT_EQ(model().curve_end_table.at(4, 3), 3.0);  // the block's end (3, 5, 0)
  EXPECT_EQ(model().curve_end_table.at(5, 3), 5.0);
}

TEST_F(GeoTest, PointAtACurveParameterUsesTheFirstBlockThatHoldsIt) {
  const int n = add_curve({{{0, 0, 0}, {10, 0, 0}}, {{10, 0, 0}, {0, 10, 0}}});
  struct Case {
    double t, x, y;
  };
  for (const Case c : {Case{0.5, 10, 0}, Case{0.25, 5, 0}, Case{1.3, 10, 16}, Case{-0.5, -10, 0}}) {
    double x, y, z, vx, vy, vz;
    geometry::punto_fijo(c.t, -n, x, y, z, vx, vy, vz);
    EXPECT_NEAR(x, c.x, 1e-12) << c.t;
    EXPECT_NEAR(y, c.y, 1e-12) << c.t;
  }
  double x, y, z, vx, vy, vz;
  geometry::punto_fijo(0.25, n, x, y, z, vx, vy, vz);
  EXPECT_EQ(vx, 0.0);  // the XY normal of a segment along +X
  EXPECT_EQ(vy, 1.0);
}

TEST_F(GeoTest, InitialisingClearsTheMarksOfEveryCurve) {
  add_curve({{{0, 0, 0}, {1, 0, 0}}});
  add_curve({{{0, 0, 0}, {1, 0, 0}}});
  for (int f = 0; f <= 26; ++f) model().curve_state_table.at(f, 2) = 5;
  geometry::inicializa_curvas();
  for (int f = 0; f <= 26; ++f) {
    const bool cleared = f == 1 || f == 8 || f == 11 || f == 12 || f == 17;
    EXPECT_EQ(model().curve_state_table.at(f, 2), cleared ? 0 : 5) << f;
  }
}

TEST_F(GeoTest, RebuildFollowsTheHeadersAndKeepsOldCurvesHidden) {
  for (int i = 0; i < 12; ++i) add_curve({{{0, 0, 0}, {1, 0, 0}}});
  geometry::set_curve_rows(40);
  for (int i = 1; i <= 12; ++i) {
    model().curve_table.at(4, i) = 0;
    model().curve_table.at(5, i) = 1;
    model().curve_table.at(7, i) = 3;
  }
  geometry::geo_put(model().curve_table.at(10, 3) + 1, 4);   // colour 4
  geometry::geo_put(model().curve_table.at(10, 10) + 2, 1);  // composite form
  model().curve_count = 12;
  model().curve_count_before_import = 8;
  // A file another procedure holds open under one of the old numbers stays open.
  rt::files().open_output(5, "c:\\K_T_R\\temp\\salida.dat");
  geometry::render_geo();
  EXPECT_TRUE(rt::files().is_open(5));
  rt::files().close(5);
  EXPECT_EQ(model().curve_table.last_curve(), 12);
  EXPECT_EQ(model().curve_end_table.last_curve(), 12);
  for (int i = 1; i <= 12; ++i) {
    EXPECT_EQ(model().curve_table.at(4, i), i > 8 ? 1 : 0) << i;
    EXPECT_EQ(model().curve_table.at(5, i), 0);
    EXPECT_EQ(model().curve_table.at(7, i), 0);
    EXPECT_EQ(model().curve_table.at(6, i), i == 10 ? 1 : 2);
    EXPECT_EQ(model().curve_table.at(3, i), i == 3 ? 4 : 10);
  }
  model().geometry_loaded = 0;
  model().curve_count = 5;
  geometry::render_geo();
  EXPECT_EQ(model().curve_table.last_curve(), 12);

  // A colour record that is no 32-bit number is reported once; the rest of
  // its row and the rows after it are set all the same.
  model().geometry_loaded = 1;
  model().curve_count = 12;
  model().curve_count_before_import = 0;
  for (int i = 1; i <= 12; ++i) model().curve_table.at(5, i) = model().curve_table.at(7, i) = 1;
  geometry::geo_put(model().curve_table.at(10, 6) + 1, 1e12);
  const size_t before = error_reports().size();
  geometry::render_geo();
  const auto reports = error_reports();
  ASSERT_EQ(reports.size(), before + 1);
  EXPECT_NE(reports.back().find("render_geo"), std::string::npos) << reports.back();
  for (int i = 1; i <= 12; ++i) {
    EXPECT_EQ(model().curve_table.at(4, i), 1) << i;
    EXPECT_EQ(model().curve_table.at(5, i), 0) << i;
    EXPECT_EQ(model().curve_table.at(7, i), 0) << i;
    EXPECT_EQ(model().curve_table.at(3, i), i == 3 ? 4 : 10) << i;  // row 6 keeps its colour
  }
}

TEST_F(GeoTest, APolylineThroughPickedPointsIsOneCurveOfEqualShares) {
  auto& g = model();
  g.picked_points[1] = {0, 0, 0, 0};
  g.picked_points[2] = {0, 10, 0, 0};
  g.picked_points[3] = {0, 10, 5, 0};
  g.picked_point_count = 3;
  frame::state().int_settings[frame::kCurrentCurve] = 4;
  frame::state().int_settings[frame::kRegisteredCurveCount] = 6;
  geometry::crea_linea();
  ASSERT_EQ(g.curve_count, 1);
  EXPECT_EQ(frame::state().int_settings[frame::kCurrentCurve], 4);
  EXPECT_EQ(frame::state().int_settings[frame::kRegisteredCurveCount], 6);
  const std::string text = drive.read(geometry::kTextBlockPath);
  EXPECT_NE(text.find("CURVA VDA\r\n2,0,0,0\r\n2,10,0,0\r\nCURVA VDA\r\n2,10,0,0\r\n2,0,5,0\r\n"), std::string::npos);
  double x, y, z, vx, vy, vz;
  geometry::punto_fijo(0.5, 1, x, y, z, vx, vy, vz);
  EXPECT_EQ(x, 10.0);
  EXPECT_EQ(g.curve_state_table.at(1, 1), 1);  // registered

  // The text block carries every coordinate at the precision that reads
  // back, so the store holds the points themselves.
  g.picked_points[1] = {0, 1.0 / 3, 2.0 / 3, 0.1 + 0.2};
  g.picked_points[2] = {0, 1, 1, 1};
  g.picked_point_count = 2;
  geometry::crea_linea();
  ASSERT_EQ(g.curve_count, 2);
  geometry::punto_fijo(0.0, 2, x, y, z, vx, vy, vz);
  EXPECT_EQ(x, 1.0 / 3);
  EXPECT_EQ(y, 2.0 / 3);
  EXPECT_EQ(z, 0.1 + 0.2);
  EXPECT_NE(drive.read(geometry::kTextBlockPath).find("2,0.3333333333333333,0.6666666666666666,0.30000000000000004\r\n"),
            std::string::npos);

  // Fewer than two points make no curve and register nothing.
  for (int count : {0, 1}) {
    g.picked_point_count = count;
    geometry::crea_linea();
    EXPECT_EQ(g.curve_count, 2);
  }
  // A refused store registers nothing either.
  g.picked_point_count = 2;
  commands::state().command_panel_active = 1;
  commands::state().current_command = 51;
  g.curve_state_table.at(1, 2) = 0;
  geometry::crea_linea();
  EXPECT_EQ(g.curve_count, 2);
  EXPECT_EQ(g.curve_state_table.at(1, 2), 0);
}

TEST_F(GeoTest, StoredPointsHaveTheirRecordAndName) {
  commands::state().current_command = 19;
  struct Case {
    double label;
    int kind;
    const char* name;
    const char* stored;
  };
  const Case cases[] = {{12.5, 0, "12.5", "12.5    "},
                        {3, 1, "3.0", "3.0     "},
                        {1.23456, 2, "1.235", "1.235   "},
                        {123456789.5, 0, "123456789.5", "12345678"}};
  int k = 0;
  for (const auto& c : cases) {
    std::string name;
    geometry::crea_punto(1.5, -2, 3, c.label, c.kind, 1, 2, 3, 4, 5, 6, name);
    ++k;
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(frame::state().int_settings[frame::kStoredPointCount], k);
    const std::string all = drive.read(geometry::kStoredPointsPath);
    ASSERT_EQ(all.size(), size_t(90 * k));
    const auto rec = geometry::point_param_layout.decode(all.substr(size_t(90 * (k - 1))));
    EXPECT_EQ(rec.point_name.str(), c.stored);
    EXPECT_EQ(rec.point_x, 1.5f);
    EXPECT_EQ(rec.point_present, 1);
    EXPECT_EQ(rec.label_value, float(c.label));
    EXPECT_EQ(rec.first_vector[0], c.kind == 1 ? 1.0f : 0.0f);
    EXPECT_EQ(rec.second_vector[2], c.kind == 2 ? 6.0f : 0.0f);
    EXPECT_EQ(rec.second_vector_set, c.kind == 2 ? 1 : 0);
    EXPECT_EQ(model().point_state_table[size_t(k)][1], c.kind);
    EXPECT_EQ(model().point_state_table[size_t(k)][3], 1);
  }
  EXPECT_EQ(model().point_count, 0);  // command 19 stores without collecting

  // Collecting commands take each point once into the list.
  for (int command : {33, 31, 26}) {
    commands::state().current_command = command;
    model().point_count = 0;
    std::string name;
    geometry::crea_punto(1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, name);
    geometry::crea_punto(4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, name);
    EXPECT_EQ(model().point_count, 2) << command;
    EXPECT_EQ(model().point_table[2][1], 4.0) << command;
    EXPECT_EQ(frame::state().int_settings[frame::kStoredPointCount], 4) << command;
  }

  // The point table grows by 100 keeping what it holds.
  commands::state().current_command = 19;
  frame::state().int_settings[frame::kStoredPointCount] = 10;
  model().point_state_table[5][1] = 7;
  std::string name;
  geometry::crea_punto(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, name);
  EXPECT_EQ(model().point_state_table.size(), 111u);
  EXPECT_EQ(model().point_state_table[5][1], 7);
}
