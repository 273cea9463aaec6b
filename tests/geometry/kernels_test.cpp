/*
 * Checks the conversions between Bezier poles and power-basis coefficients, and the evaluators fed
 * by them, against hand-worked numbers or against the same result reached by a second route.
 * Element indices start at 1 and the constant coefficient comes first; in a block array the first
 * index picks the segment. The fixture has to start the application and build the binomials before
 * these routines can run. Several results come back through shared state (the model tables, the
 * real settings, the message text, the last derivative), so they are read before the next call.
 * Reported errors add up within a test, which is why the counts depend on the order of the calls.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "geo_fixture.h"
#include "geometry/evaluation.h"
#include "geometry/model.h"

namespace {
using geometry::model;
using geometry::PoleArray;

// Multiplying before dividing keeps each step a whole number: after step i, r is the binomial of n
// - k + i over i. For choose(5, 2) that is 4, then 4 * 5 / 2 = 10. With k = 0 the loop is skipped
// and the result is 1.
double choose(int n, int k) {
  double r = 1;
  for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
  return r;
}
}  // namespace

TEST_F(GeoTest, BinomialTableHoldsPascalsTriangle) {
  struct Case {
    int i, j;
    double value;
  };
  // Both indices are one above the binomial's own: entry (5, 3) is 4 over 2, which is 6. Entry (3,
  // 4) lies right of the diagonal and has to read as zero.
  const Case cases[] = {{1, 1, 1}, {2, 2, 1}, {3, 2, 2}, {5, 3, 6}, {31, 16, choose(30, 15)}, {35, 35, 1}, {3, 4, 0}};
  for (const auto& c : cases) EXPECT_EQ(model().binomial_table[size_t(c.i)][size_t(c.j)], c.value) << c.i << "," << c.j;
}

TEST_F(GeoTest, PolesAndCoefficientsConvertBothWays) {
  PoleArray poles(35, 1, 3), coef(35, 1, 3), back(35, 1, 3);
  poles(1, 1, 1) = 0, poles(2, 1, 1) = 10;
  geometry::polos_a_coef(2, poles, coef);
  EXPECT_EQ(coef(1, 1, 1), 0.0);
  EXPECT_EQ(coef(2, 1, 1), 10.0);

  // The cubic of the worked example: a2 = 3(P2 - P1), a3 = 3(P1 - 2P2 + P3), a4 = P4 - 3P3 + 3P2 - P1.
  const double p[5] = {0, 1, 4, 2, 7};
  // p[0] is only padding, so that p[k] is pole k. With poles 1, 4, 2, 7 the formulas above give 3
  // * 3 = 9, 3 * (1 - 8 + 2) = -15 and 12.
  for (int k = 1; k <= 4; ++k) poles(k, 1, 2) = p[k];
  geometry::polos_a_coef(4, poles, coef);
  EXPECT_EQ(coef(2, 1, 2), 9.0);
  EXPECT_EQ(coef(3, 1, 2), -15.0);
  EXPECT_EQ(coef(4, 1, 2), 7 - 6 + 12 - 1.0);

  // The curve 2u + u^2 has the poles 0, 0 + 2/2 = 1 and, as its value at u = 1, 0 + 2 + 1 = 3.
  coef(1, 1, 1) = 0, coef(2, 1, 1) = 2, coef(3, 1, 1) = 1;
  geometry::coef_a_polos(3, back, coef);
  EXPECT_EQ(back(1, 1, 1), 0.0);
  EXPECT_EQ(back(2, 1, 1), 1.0);
  EXPECT_EQ(back(3, 1, 1), 3.0);

  std::mt19937 gen(7);
  std::uniform_real_distribution<double> coord(-50, 50);
  for (int n : {1, 2, 4, 10, 20, 35}) {
    for (int k = 1; k <= n; ++k)
      for (int a = 1; a <= 3; ++a) poles(k, 1, a) = coord(gen);
    geometry::polos_a_coef(n, poles, coef);
    geometry::coef_a_polos(n, back, coef);
    // The alternating sums of high orders lose digits to cancellation.
    const double tol = n <= 10 ? 1e-9 : n <= 20 ? 1e-3 : 1e4;
    for (int k = 1; k <= n; ++k)
      for (int a = 1; a <= 3; ++a) EXPECT_NEAR(back(k, 1, a), poles(k, 1, a), tol) << n << " " << k;
  }
  // The block conversion of a curve gives the poles of the segment.
  geometry::CoefficientArray blocks(2, 30, 30, 3);
  // The same random cubic goes into block 2 and into the single-segment array. Using block 2
  // rather than 1 means a conversion that ignored the block number would not match.
  for (int k = 1; k <= 4; ++k)
    for (int a = 1; a <= 3; ++a) blocks(2, k, 1, a) = coef(k, 1, a) = coord(gen);
  PoleArray a1(30, 30, 3);
  geometry::coef_a_polos_iges(4, 1, a1, blocks, 2);
  geometry::coef_a_polos(4, back, coef);
  for (int k = 1; k <= 4; ++k)
    for (int a = 1; a <= 3; ++a) EXPECT_DOUBLE_EQ(a1(k, 1, a), back(k, 1, a));
  EXPECT_TRUE(error_reports().empty());

  // Beyond the binomials: reported, nothing written.
  coef(1, 1, 1) = 123;
  // Order 36 is one past the largest order converted above. The 123 is a marker: it survives only
  // if the routine refuses before it writes its first coefficient.
  geometry::polos_a_coef(36, poles, coef);
  EXPECT_EQ(coef(1, 1, 1), 123.0);
  EXPECT_EQ(error_reports().size(), 1u);
}

TEST_F(GeoTest, TabledMatricesGiveTheBinomialConversionInBothDirections) {
  ASSERT_TRUE(started);
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> coord(-10, 10);
  struct Case {
    int nu, nv;
  };
  for (const Case c : {Case{1, 1}, Case{2, 1}, Case{4, 1}, Case{4, 3}, Case{6, 5}, Case{12, 2}}) {
    PoleArray poles(30, 30, 3), row(35, 1, 3), coef(35, 1, 3);
    for (int i = 1; i <= c.nu; ++i)
      for (int j = 1; j <= c.nv; ++j)
        for (int a = 1; a <= 3; ++a) poles(i, j, a) = coord(gen);
    geometry::CoefficientArray out(3, 30, 30, 3);
    // The third argument says what the input is: 0 for poles to be converted, 1 for coefficients
    // to be copied. The last one picks the output block.
    geometry::sacacoef(c.nu, c.nv, 0, poles, out, 2);
    // The same through the binomials: in u for every column, then in v.
    PoleArray mid(30, 30, 3);
    // A surface converts one direction at a time, because the binomial routine handles a single
    // row of poles. Each column j is converted over u into mid, and the second pass must read mid,
    // not the original poles, to get coefficients in both directions.
    for (int j = 1; j <= c.nv; ++j) {
      for (int i = 1; i <= c.nu; ++i)
        for (int a = 1; a <= 3; ++a) row(i, 1, a) = poles(i, j, a);
      geometry::polos_a_coef(c.nu, row, coef);
      for (int i = 1; i <= c.nu; ++i)
        for (int a = 1; a <= 3; ++a) mid(i, j, a) = coef(i, 1, a);
    }
    for (int i = 1; i <= c.nu; ++i) {
      for (int j = 1; j <= c.nv; ++j)
        for (int a = 1; a <= 3; ++a) row(j, 1, a) = mid(i, j, a);
      // The tolerance below grows with the coefficient, since larger orders give larger sums: a
      // coefficient of 999 may differ by 1e-3, one near zero by 1e-6.
      geometry::polos_a_coef(c.nv, row, coef);
      for (int j = 1; j <= c.nv; ++j)
        for (int a = 1; a <= 3; ++a)
          EXPECT_NEAR(out(2, i, j, a), coef(j, 1, a), 1e-6 * (1 + std::fabs(coef(j, 1, a)))) << c.nu << "x" << c.nv;
    }
  }
  // A copy when the input already is in the power basis; other blocks stay.
  PoleArray poles(30, 30, 3);
  poles(2, 1, 3) = 5;
  geometry::CoefficientArray out(3, 30, 30, 3);
  // A marker in block 1, which has to outlive a copy into block 3.
  out(1, 2, 1, 3) = 9;
  geometry::sacacoef(2, 1, 1, poles, out, 3);
  EXPECT_EQ(out(3, 2, 1, 3), 5.0);
  EXPECT_EQ(out(1, 2, 1, 3), 9.0);
  EXPECT_TRUE(error_reports().empty());
  // Order 31 exceeds the 30 the arrays are sized for. The report has to name the routine, so that
  // the user's error text leads back to it.
  geometry::sacacoef(31, 1, 0, poles, out, 3);
  ASSERT_EQ(error_reports().size(), 1u);
  EXPECT_NE(error_reports()[0].find("sacacoef"), std::string::npos);
}

TEST_F(GeoTest, SegmentEvaluationGivesPointDerivativeAndNormal) {
  auto& rs = frame::state().real_settings;
  geometry::CoefficientArray c(1, 30, 30, 3);
  // x(u) = 1 + 2u + 3u^2. At u = 0.5 the point is 1 + 1 + 0.75 = 2.75 and the derivative 2 + 6 *
  // 0.5 = 5, left in real setting 50. The normal is the unit XY tangent turned left by 90 degrees,
  // so (1, 0) gives (0, 1). The v of 7 has no effect with a single v coefficient.
  c(1, 1, 1, 1) = 1, c(1, 2, 1, 1) = 2, c(1, 3, 1, 1) = 3;
  geometry::Vec3 p{};
  double nx, ny, nz;
  geometry::PTosceb(0.5, 7.0, 3, 1, p, c, 1, nx, ny, nz);
  EXPECT_EQ(p[1], 2.75);
  EXPECT_EQ(rs[50], 5.0);
  EXPECT_EQ(nx, 0.0);
  EXPECT_EQ(ny, 1.0);
  // Without clearing, the old x coefficient 2 would stay in the second row and tilt the tangent.
  c.fill(0);
  c(1, 2, 1, 2) = 10;  // (0, 0, 0) to (0, 10, 0)
  for (double u : {0.0, 0.3, 1.0}) {
    geometry::PTosceb(u, 0, 2, 1, p, c, 1, nx, ny, nz);
    EXPECT_EQ(nx, -1.0);
    EXPECT_EQ(ny, 0.0);
  }
  // Orders above 30 are reported.
  geometry::PTosceb(0.5, 0, 31, 1, p, c, 1, nx, ny, nz);
  EXPECT_EQ(error_reports().size(), 1u);

  // The full evaluation: a quarter circle's Bezier form has nearly its radius.
  PoleArray poles(35, 1, 3), coef(35, 1, 3);
  // The handle length for a quarter circle of radius 10, about 5.52. At u = 0.5 both coordinates
  // are (10 + 30 + 3 * 5.52) / 8, about 7.07, which is 10 from the centre.
  const double k = 0.5522847498 * 10;
  const double pts[4][2] = {{10, 0}, {10, k}, {k, 10}, {0, 10}};
  for (int i = 0; i < 4; ++i) poles(i + 1, 1, 1) = pts[i][0], poles(i + 1, 1, 2) = pts[i][1];
  geometry::polos_a_coef(4, poles, coef);
  // The full evaluation takes an array of another shape than the conversion fills, so the
  // coefficients are copied over.
  geometry::Array<double, 3> one(100, 1, 3);
  for (int i = 1; i <= 4; ++i)
    for (int a = 1; a <= 3; ++a) one(i, 1, a) = coef(i, 1, a);
  double radius, normal, speed;
  geometry::Vec3 dir{};
  geometry::PTosce(radius, 0.5, 0, 4, 1, p, one, dir, normal, speed);
  EXPECT_NEAR(radius, 10.0, 0.1);
  EXPECT_GT(normal, 0.0);  // turning counter-clockwise
  c.fill(0);
  c(1, 2, 1, 1) = 10;
  geometry::PTosce_icoef(radius, 0.5, 0, 2, 1, p, c, 1, dir, normal, speed);
  // A straight segment has no finite radius; 3e7 stands in for it, with a zero normal component.
  // The speed is the length of the derivative, 10, while the stored tangent has unit length.
  EXPECT_EQ(radius, 3e7);
  EXPECT_EQ(normal, 0.0);
  EXPECT_EQ(speed, 10.0);
  EXPECT_EQ(model().evaluated_tangent[1], 1.0);
}

TEST_F(GeoTest, ArcPieceIsCheckedAgainstItsCircle) {
  geometry::Array<double, 2> poles(4, 3);
  auto& msg = frame::state().message_text;
  struct Case {
    double factor;
    bool reported;
  };
  // The reported case has to come last, because the checks after the loop read the message it
  // leaves behind.
  for (const Case c : {Case{0.5523, false}, Case{0.5, true}}) {
    poles.fill(0);
    // Only the end poles (10, 0) and (0, 10) are given; the call fills in the two between from the
    // factor, as (10, 10f) and (10f, 10).
    poles(1, 1) = 10, poles(4, 2) = 10;
    msg = "before";
    geometry::pipi_c("arc 1", c.factor, poles, 0, 0, 0, 10, 10, 0, 10, 0, 90);
    EXPECT_NEAR(poles(2, 2), 10 * c.factor, 1e-12);
    EXPECT_NEAR(poles(3, 1), 10 * c.factor, 1e-12);
    EXPECT_EQ(msg == "before", !c.reported) << c.factor;
  }
  EXPECT_EQ(msg.rfind("arc 1", 0), 0u);
  // With factor 0.5 the middle of the piece is at x = y = (10 + 30 + 15) / 8 = 6.875, so 9.723
  // from the centre: 0.277 short of the radius.
  EXPECT_NE(msg.find("0.277"), std::string::npos);
}

TEST_F(GeoTest, PortionOfABezierSegment) {
  auto& g = model();
  struct Case {
    std::vector<double> x;
    double a, b;
    std::vector<double> want;
  };
  const Case cases[] = {
      {{0, 10}, 0.25, 0.75, {2.5, 7.5}},
      {{1, 5, 2, 8}, 0, 1, {1, 5, 2, 8}},
      {{0, 4, 8}, 0, 0.5, {0, 2, 4}},  // left half of the de Casteljau split
  };
  for (const auto& c : cases) {
    g.point_count = int(c.x.size());
    // Pole i goes to entry i + 1, with x in slot 1; slot 0 of a point is unused.
    for (size_t i = 0; i < c.x.size(); ++i) g.point_table[i + 1] = {0, c.x[i], 0, 0};
    geometry::porcion_cur(c.a, c.b);
    for (size_t i = 0; i < c.want.size(); ++i) EXPECT_NEAR(g.portion_poles(int(i + 1), 1), c.want[i], 1e-12);
  }
  EXPECT_TRUE(error_reports().empty());
  // b = 0 needs no division: the portion shrinks to the point C(0).
  g.point_count = 3;
  // Poles 2, 4, 6 run evenly, so C(0) = 2 and C(1) = 6.
  for (int i = 1; i <= 3; ++i) g.point_table[size_t(i)] = {0, double(2 * i), 1, 0};
  geometry::porcion_cur(0, 0);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(g.portion_poles(i, 1), 2.0);
  geometry::porcion_cur(1, 0);  // backwards: C(1) to C(0)
  EXPECT_NEAR(g.portion_poles(1, 1), 6.0, 1e-12);
  EXPECT_NEAR(g.portion_poles(3, 1), 2.0, 1e-12);
  EXPECT_TRUE(error_reports().empty());
  // Raising the count alone is enough: the portion has to be refused on its order of 31.
  g.point_count = 31;
  geometry::porcion_cur(0, 1);
  EXPECT_EQ(error_reports().size(), 1u);
}

// The point and normal of one segment without the full evaluation, at one
// parameter or at two at once, are the full evaluation's to the last bit, and
// are refused where it fails: straight and curved, flat and in space, signed
// zeros, a vertical tangent, numbers out of range, one to many coefficients.
TEST_F(GeoTest, SegmentPointAndNormalAreTheFullEvaluationsBitForBit) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<std::array<double, 3>> coefficients;  // constant first
  };
  const Case cases[] = {
      {"straight, flat", {{1.0, 0.5, 0.0}, {0.25, 0.0, 0.0}}},
      {"straight, in space", {{0.1, -0.7, 3.3}, {-2.9, 1.3, 0.7}}},
      {"straight, signed zeros", {{-0.0, -0.0, -0.0}, {-0.0, 1e-3, -0.0}}},
      {"straight along Z", {{1.0, 2.0, 3.0}, {0.0, 0.0, 5.0}}},
      {"straight, tiny tangent", {{1.0, 2.0, 3.0}, {1e-300, -1e-300, 0.0}}},
      {"straight to infinity", {{1.0, 2.0, 3.0}, {inf, 0.0, 0.0}}},
      {"straight, not a number in Z", {{1.0, 2.0, nan}, {1.0, 0.0, 0.0}}},
      {"straight, overflowing end", {{1e308, 0.0, 0.0}, {1e308, 1.0, 0.0}}},
      {"a point", {{4.0, 5.0, 6.0}}},
      {"parabola", {{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.3}}},
      {"cubic", {{676.5, -20.4, 0.5}, {0.0004, 246.1, -59.6}, {-0.16, 0.0014, 0.56}, {1.5, 0.1, -0.2}}},
      {"cubic, cusp at the start", {{1.0, 1.0, 1.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {1.0, 1.0, 1.0}}},
      {"order 7", {{0.3, 0.1, 0.0}, {1.1, -0.4, 0.2}, {-0.7, 2.2, 0.0}, {0.5, 0.5, 0.5}, {1e-3, -2.0, 0.1},
                   {3.0, 0.0, -1.0}, {-0.2, 0.9, 0.0}}},
  };
  // The pairs cover both ends, the inside, values outside 0 to 1, and a reversed order. They also
  // split cases: the overflowing line is finite at 0 but reaches 2e308 at 1, so the single call
  // accepts 0 while the pair is refused.
  const std::pair<double, double> parameters[] = {{0.0, 1.0}, {0.3, 0.7}, {-0.5, 2.0}, {1.0, 0.0}};
  // Compares bytes because == would take -0.0 and 0.0 for equal and a NaN as different from
  // itself.
  const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (const Case& k : cases) {
    const int nu = int(k.coefficients.size());
    geometry::CoefficientArray array(1, 30, 1, 3);
    std::vector<double> stored;  // x, then y, then z, as the store holds them
    for (int axis = 1; axis <= 3; ++axis)
      for (int i = 1; i <= nu; ++i) {
        // Coefficient i of an axis lands at (axis - 1) * nu + i - 1 in the flat list. For the
        // parabola, nu = 3, the y of the square term is stored[5].
        array(1, i, 1, axis) = k.coefficients[size_t(i - 1)][size_t(axis - 1)];
        stored.push_back(array(1, i, 1, axis));
      }
    // The full evaluation at u; false where its point is not finite or its
    // XY tangent vanishes (its normal then comes from the vanishing length).
    const auto full = [&](double u, geometry::Vec3& point, geometry::Vec3& normal) {
      double radius = 0, component = 0, speed = 0;
      point = normal = {};
      // The derivative is shared state. Clearing it first keeps the tangent of an earlier
      // evaluation from passing the test below if this one sets none.
      geometry::set_last_derivative({0.0, 0.0, 0.0, 0.0});
      geometry::PTosce_icoef(radius, u, 0.0, nu, 1, point, array, 1, normal, component, speed);
      const geometry::Vec3 d = geometry::last_derivative();
      return std::isfinite(point[1]) && std::isfinite(point[2]) && std::isfinite(point[3]) &&
             std::hypot(d[1], d[2]) >= 1e-50;
    };
    for (const auto& [ua, ub] : parameters) {
      geometry::Vec3 pa, na, pb, nb, fa, ma, fb, mb;
      const bool want_a = full(ua, fa, ma), want_b = full(ub, fb, mb);
      const auto check = [&](const char* how, const geometry::Vec3& p, const geometry::Vec3& n, const geometry::Vec3& f,
                             const geometry::Vec3& m) {
        for (size_t a = 1; a <= 3; ++a) {
          EXPECT_TRUE(same(p[a], f[a])) << k.what << " " << how << " point " << a << " at " << ua << ", " << ub;
          EXPECT_TRUE(same(n[a], m[a])) << k.what << " " << how << " normal " << a << " at " << ua << ", " << ub;
        }
      };
      const bool one = geometry::segment_point_and_normal(ua, nu, stored.data(), pa, na);
      // Refusing has to agree as well as the numbers: accepting a vanishing tangent is as much a
      // failure as a wrong bit.
      EXPECT_EQ(one, want_a) << k.what << " at " << ua;
      if (one && want_a) check("one", pa, na, fa, ma);
      const bool both = geometry::segment_ends_and_normals(ua, ub, nu, stored.data(), pa, na, pb, nb);
      // The pair is accepted only if both parameters are good; one bad end refuses the two
      // together.
      EXPECT_EQ(both, want_a && want_b) << k.what << " at " << ua << ", " << ub;
      if (both && want_a && want_b) {
        check("first of two", pa, na, fa, ma);
        check("second of two", pb, nb, fb, mb);
      }
    }
  }
}
