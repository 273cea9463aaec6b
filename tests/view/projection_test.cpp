#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "view/curves.h"
#include "view/projection.h"
#include "view/state.h"
#include "view_fixture.h"

namespace {

using Rows = std::array<double, 13>;

constexpr double kDeg = view::kPi / 180;

void expect_matrix(const view::TransformMatrix& m, const Rows& want, double tol) {
  for (size_t i = 1; i <= 12; ++i) EXPECT_NEAR(m[i], want[i], tol) << "element " << i;
}

struct ViewAnglesCase {
  double a, b;  // degrees
  Rows want;
};

class ViewMatrix : public ViewTest {};

TEST_F(ViewMatrix, BuildsFromTheTwoAnglesWithExactRightAngles) {
  const double h = std::sqrt(0.5);
  const ViewAnglesCase cases[] = {
      {0, 0, {0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},             // front
      {0, 90, {0, 1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0}},           // plan
      {-90, 0, {0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0}},          // side
      {-135, 45, {0, -h, h, 0, 0, -0.5, -0.5, -h, 0, -0.5, -0.5, h, 0}},
  };
  for (const auto& c : cases) {
    view::state().view_angle_a = c.a * kDeg;
    view::state().view_angle_b = c.b * kDeg;
    view::calcwmat();
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
    // The right angles come out exact in spite of the eight-decimal pi.
    expect_matrix(view::state().view_matrix, c.want, c.a == -135 ? 1e-8 : 0.0);
    EXPECT_EQ(view::state().rotation_axis, 2);
  }
}

TEST_F(ViewMatrix, StepRotationTurnsAfterTheCurrentView) {
  struct Case {
    int axis;
    double angle;
    Rows want;
  };
  const Case cases[] = {
      {1, 90, {0, 1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0}},  // the plan view
      {3, 90, {0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}},
      {2, 0, {0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
  };
  for (const auto& c : cases) {
    view::calcwmat();
    view::calcwmat_b(c.axis, c.angle);
    SCOPED_TRACE(c.axis);
    expect_matrix(view::state().view_matrix, c.want, 0.0);
  }
  // A step and its negative restore the view, translation included.
  view::state().view_angle_a = 0.3;
  view::state().view_angle_b = 1.1;
  view::calcwmat();
  view::state().view_matrix[4] = 7, view::state().view_matrix[12] = -3;
  const auto before = view::state().view_matrix;
  view::calcwmat_b(2, 33);
  view::calcwmat_b(2, -33);
  Rows want;
  std::copy(before.begin(), before.end(), want.begin());
  expect_matrix(view::state().view_matrix, want, 1e-12);
}

TEST_F(ViewMatrix, ProdumatAppliesTheFirstMatrixFirst) {
  // a: translation by (1, 2, 3); b: quarter turn about Z.
  const view::TransformMatrix a{0, 1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3};
  const view::TransformMatrix b{0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
  view::TransformMatrix out{};
  view::produmat(a, b, out);
  // (0, 0, 0) -> (1, 2, 3) -> (-2, 1, 3)
  const auto p = view::apply(out, 0, 0, 0);
  EXPECT_DOUBLE_EQ(p[1], -2);
  EXPECT_DOUBLE_EQ(p[2], 1);
  EXPECT_DOUBLE_EQ(p[3], 3);
}

TEST_F(ViewMatrix, ProjectionAndItsInverse) {
  auto& v = view::state();
  v.view_scale_x = v.view_scale_y = 2;
  const auto s = view::project(10, 99, 5);
  EXPECT_DOUBLE_EQ(s.x, 20);
  EXPECT_DOUBLE_EQ(s.y, -10);
  // A turned and panned view: the pick of a projected point lies on the
  // point's line of sight, at depth 0.
  v.view_angle_a = -135 * kDeg;
  v.view_angle_b = 45 * kDeg;
  view::calcwmat();
  v.view_origin_x = 12, v.view_origin_y = -4, v.view_scale_y = 3;
  const auto q = view::project(3, -7, 11);
  const auto w = view::unproject(q.x, q.y);
  const auto back = view::project(w[1], w[2], w[3]);
  EXPECT_NEAR(back.x, q.x, 1e-9);
  EXPECT_NEAR(back.y, q.y, 1e-9);
  const auto depth = view::apply(v.view_matrix, w[1], w[2], w[3]);
  EXPECT_NEAR(depth[2], 0, 1e-9);
}

// A segment carried onto the surface once measures every piece of it: the
// reach of a piece is the length of its Bezier polygon on the surface, in x
// and in y, also for a segment of more coefficients than the usual orders.
TEST_F(ViewMatrix, ProjectedSegmentMeasuresEveryPieceOfIt) {
  auto& v = view::state();
  v.view_scale_x = v.view_scale_y = 2;  // surface x = 2 X, y = -2 Z
  // The cubic with Bezier poles (0,0), (1,2), (3,2), (4,0) in X and Z, in
  // the power basis, with zero coefficients above it up to `nu`.
  const auto cubic = [](int nu) {
    view::CurveScratch c = view::curve_scratch();
    for (int i = 1; i <= nu; ++i)
      for (int a = 1; a <= 3; ++a) c(1, i, 1, a) = 0;
    const double x[] = {0, 3, 3, -2}, z[] = {0, 6, -6, 0};
    for (int i = 0; i < 4; ++i) c(1, i + 1, 1, 1) = x[i], c(1, i + 1, 1, 3) = z[i];
    return c;
  };
  struct Piece {
    double a, b, x, y;  // the reach wanted
  };
  const view::CurveScratch c = cubic(4);
  const view::ProjectedSegment segment(c, 1, 4);
  for (const Piece& p : {Piece{0, 1, 8, 8}, Piece{0, 0.5, 4, 3}, Piece{0.5, 1, 4, 3}, Piece{0.25, 0.25, 0, 0}}) {
    const view::SurfacePoint reach = segment.reach(p.a, p.b);
    EXPECT_NEAR(reach.x, p.x, 1e-12) << p.a << ".." << p.b;
    EXPECT_NEAR(reach.y, p.y, 1e-12) << p.a << ".." << p.b;
  }
  // Forty coefficients: the raised polygon is as long in the monotone x and
  // lies between the curve's rise and fall (6) and the cubic's polygon in y.
  const view::CurveScratch c40 = cubic(40);
  const view::SurfacePoint whole = view::ProjectedSegment(c40, 1, 40).reach(0, 1);
  EXPECT_NEAR(whole.x, 8, 1e-9);
  EXPECT_GT(whole.y, 6 - 1e-9);
  EXPECT_LT(whole.y, 8 + 1e-9);
}

// The pole weights the drawing's loop takes as constants are the table the
// other orders work out at run time, to the last bit: a piece's reach does
// not depend on its order being one of the usual ones.
template <size_t N>
void expect_weights_as_at_run_time() {
  volatile size_t n = N;  // worked out while running, not while compiling
  std::vector<double> w(n * n), over_d(n), row(n);
  view::detail::fill_pole_weights(n, w.data(), over_d.data(), row.data());
  for (size_t k = 0; k < N * N; ++k) EXPECT_EQ(view::detail::kPoleWeights<N>[k], w[k]) << N << " " << k;
}

TEST_F(ViewMatrix, PoleWeightsKnownWhileCompilingAreTheRunTimesOwn) {
  expect_weights_as_at_run_time<3>();
  expect_weights_as_at_run_time<4>();
  expect_weights_as_at_run_time<6>();
  EXPECT_EQ(view::detail::kPoleWeights<4>[2 * 4 + 1], 2 * (1.0 / 3));
}

// A turned and scaled view far from the origin.
void turn_and_move_far() {
  auto& v = view::state();
  v.view_angle_a = 30 * kDeg;
  v.view_angle_b = 20 * kDeg;
  view::calcwmat();
  v.view_scale_x = v.view_scale_y = 0.37;
  v.view_origin_x = 2.5e5, v.view_origin_y = -1.2e5;
}

// The drawing tells a piece long by the distance of its ends on the surface
// alone: the reach of a piece is never shorter than that, for the orders it
// does so and far from the origin, in a turned and scaled view.
TEST_F(ViewMatrix, APiecesReachIsNeverShorterThanItsEndsLieApart) {
  turn_and_move_far();
  for (int nu = 3; nu <= 6; ++nu) {
    view::CurveScratch c = view::curve_scratch();
    for (int i = 1; i <= nu; ++i)
      for (int a = 1; a <= 3; ++a) c(1, i, 1, a) = i == 1 ? 2.4e5 * a : std::sin(7.0 * i + a) * 300 / i;
    const auto point = [&](double t) {
      double p[4] = {0, 0, 0, 0}, power = 1;
      for (int i = 1; i <= nu; ++i, power *= t)
        for (int a = 1; a <= 3; ++a) p[a] += c(1, i, 1, a) * power;
      return view::project(p[1], p[2], p[3]);
    };
    const view::ProjectedSegment segment(c, 1, nu);
    for (double a = 0; a < 1; a += 1.0 / 64) {
      for (double b = 1; b > a + 1e-6; b = a + (b - a) / 2) {
        const view::SurfacePoint reach = segment.reach(a, b), pa = point(a), pb = point(b);
        SCOPED_TRACE(testing::Message() << "order " << nu << ", " << a << ".." << b);
        EXPECT_GE(reach.x, std::fabs(pb.x - pa.x) - 1e-6);
        EXPECT_GE(reach.y, std::fabs(pb.y - pa.y) - 1e-6);
      }
    }
  }
}

// A cubic's pieces are measured in line, x and y side by side: to the last
// bit the plain way, axis by axis (the coefficients carried onto the
// surface, shifted to the piece's start, scaled to it, turned into poles
// with the run-time weights, the legs summed), for pieces from one start and
// from starts taken in turn, in a turned view far from the origin.
TEST_F(ViewMatrix, ACubicsPiecesReachAsFarAsThePlainWayMeasuresThem) {
  turn_and_move_far();
  const auto& v = view::state();
  const auto& m = v.view_matrix;
  std::vector<double> weights(16), over_d(4), row(4);
  view::detail::fill_pole_weights(4, weights.data(), over_d.data(), row.data());
  for (int shape = 0; shape < 3; ++shape) {
    view::CurveScratch c = view::curve_scratch();
    for (int i = 1; i <= 4; ++i)
      for (int a = 1; a <= 3; ++a) c(1, i, 1, a) = i == 1 ? 2.4e5 * a : std::sin(5.0 * i + 3 * a + shape) * 700 / i;
    const auto plain = [&](double a, double b) {
      double reach[2] = {0, 0};
      for (int axis = 0; axis < 2; ++axis) {
        double w[4];
        for (int i = 0; i < 4; ++i) {
          const double x = c(1, i + 1, 1, 1), y = c(1, i + 1, 1, 2), z = c(1, i + 1, 1, 3);
          w[i] = axis == 0 ? (m[1] * x + m[2] * y + m[3] * z) * v.view_scale_x
                           : -(m[9] * x + m[10] * y + m[11] * z) * v.view_scale_y;
        }
        for (int k = 0; k < 3; ++k)
          for (int i = 3; i > k; --i) w[i - 1] += a * w[i];
        double scale = 1.0, poles[4];
        for (int i = 0; i < 4; ++i, scale *= b - a) w[i] *= scale;
        for (int k = 0; k < 4; ++k) {
          poles[k] = 0.0;
          for (int j = 0; j <= k; ++j) poles[k] += weights[size_t(k * 4 + j)] * w[j];
        }
        for (int k = 1; k < 4; ++k) reach[axis] += std::fabs(poles[k] - poles[k - 1]);
      }
      return view::SurfacePoint{reach[0], reach[1]};
    };
    const view::ProjectedSegment segment(c, 1, 4);
    const auto expect_plain = [&](double a, double b) {
      const view::SurfacePoint fast = segment.reach(a, b), want = plain(a, b);
      EXPECT_EQ(fast.x, want.x) << shape << ": " << a << ".." << b;
      EXPECT_EQ(fast.y, want.y) << shape << ": " << a << ".." << b;
    };
    for (double a = 0; a < 1; a += 1.0 / 48)
      for (double b = 1; b > a + 1e-7; b = a + (b - a) / 2) expect_plain(a, b);
    for (int k = 0; k < 40; ++k) expect_plain(k % 2 ? 0.3 : 0.61, 0.9 - k / 100.0);
  }
}

// The widest a segment lies on the surface: for every order (the unrolled
// ones and the others), from no extents, from extents already holding it and
// from extents holding part of it, the extents found hold every point of it
// and lie within the resolution of its extremes; extents that already hold it
// stay as they are, to the last bit.
TEST_F(ViewMatrix, ASegmentWidensTheExtentsToItsExtremes) {
  turn_and_move_far();
  constexpr double kResolution = 1e-3;
  for (int nu = 1; nu <= 8; ++nu) {
    view::CurveScratch c = view::curve_scratch();
    for (int i = 1; i <= nu; ++i)
      for (int a = 1; a <= 3; ++a) c(1, i, 1, a) = i == 1 ? 2.4e5 * a : std::sin(7.0 * i + a) * 300 / i;
    // The extremes of points close together along it.
    std::array<double, 4> sampled = {1e300, -1e300, 1e300, -1e300};
    for (int k = 0; k <= 4096; ++k) {
      const double t = k / 4096.0;
      double p[4] = {0, 0, 0, 0}, power = 1;
      for (int i = 1; i <= nu; ++i, power *= t)
        for (int a = 1; a <= 3; ++a) p[a] += c(1, i, 1, a) * power;
      const view::SurfacePoint s = view::project(p[1], p[2], p[3]);
      sampled = {std::min(sampled[0], s.x), std::max(sampled[1], s.x), std::min(sampled[2], s.y),
                 std::max(sampled[3], s.y)};
    }
    const double mid_x = (sampled[0] + sampled[1]) / 2, mid_y = (sampled[2] + sampled[3]) / 2;
    const std::array<double, 4> starts[] = {{1e300, -1e300, 1e300, -1e300},
                                            {sampled[0] - 1, sampled[1] + 1, sampled[2] - 1, sampled[3] + 1},
                                            {mid_x, sampled[1] + 1, sampled[2] - 1, mid_y}};
    for (const auto& start : starts) {
      SCOPED_TRACE(testing::Message() << "order " << nu << ", from " << start[0] << " " << start[2]);
      std::array<double, 4> e = start;
      ASSERT_TRUE(view::widen_by_segment(c, 1, nu, kResolution, e));
      for (size_t k = 0; k < 4; ++k) {
        const double wanted = k % 2 == 0 ? std::min(start[k], sampled[k]) : std::max(start[k], sampled[k]);
        EXPECT_NEAR(e[k], wanted, 2 * kResolution) << k;
        if (k % 2 == 0) EXPECT_LE(e[k], sampled[k] + 1e-6) << k;
        else EXPECT_GE(e[k], sampled[k] - 1e-6) << k;
      }
      const std::array<double, 4> once = e;
      ASSERT_TRUE(view::widen_by_segment(c, 1, nu, kResolution, e));
      for (size_t k = 0; k < 4; ++k) EXPECT_EQ(e[k], once[k]) << k;
    }
  }
}


// A straight segment read where the store holds it (x, then y, then z) widens
// the extents exactly as the same segment in the scratch does, and refuses
// the same ones: one and two coefficients, flat and in space, signed zeros,
// numbers that overflow on the surface, in the plain and a turned far view;
// and so does it in the view a surface projection was made in.
TEST_F(ViewMatrix, AStraightSegmentInTheStoreWidensAsInTheScratch) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<std::vector<std::array<double, 3>>> segments = {
      {{1.0, 0.5, 0.0}, {0.25, 0.0, 0.0}},
      {{-3.1, 2.2, 7.9}, {0.7, -1.3, 2.9}},
      {{-0.0, -0.0, -0.0}, {-0.0, -0.0, -0.0}},
      {{4.0, -5.0, 6.0}},
      {{-0.0, 0.0, -0.0}},
      {{1e308, 0.0, 0.0}, {1e308, 1.0, 0.0}},
      {{inf, 0.0, 0.0}},
      {{0.0, 0.0, 0.0}, {std::nan(""), 1.0, 1.0}},
  };
  // And segments of every size, where any other order of the sums rounds
  // differently somewhere.
  std::mt19937_64 random(26);
  std::uniform_real_distribution<double> digits(-1.0, 1.0);
  for (int k = 0; k < 40; ++k) {
    const double size = std::pow(10.0, k % 8 - 2);
    std::vector<std::array<double, 3>> s(size_t(1 + k % 2));
    for (auto& c : s) c = {digits(random) * size * 3e3, digits(random) * size * 7e2, digits(random) * size};
    segments.push_back(s);
  }
  const auto same = [](const std::array<double, 4>& a, const std::array<double, 4>& b) {
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
  };
  for (bool far : {false, true}) {
    if (far) turn_and_move_far();
    for (const auto& segment : segments) {
      const int nu = int(segment.size());
      view::CurveScratch c = view::curve_scratch();
      std::vector<double> stored;
      for (int a = 1; a <= 3; ++a)
        for (int i = 1; i <= nu; ++i) stored.push_back(c(1, i, 1, a) = segment[size_t(i - 1)][size_t(a - 1)]);
      for (const std::array<double, 4>& start :
           {std::array<double, 4>{1e300, -1e300, 1e300, -1e300}, std::array<double, 4>{-0.0, 0.0, -0.0, 0.0}}) {
        SCOPED_TRACE(testing::Message() << "order " << nu << ", first " << stored[0] << ", far " << far);
        std::array<double, 4> plain = start, straight = start, through_projection = start;
        const bool widened = view::widen_by_segment(c, 1, nu, 1e-3, plain);
        // In the current view, taken by the projection from the view's state.
        EXPECT_EQ(view::widen_by_straight_segment(view::SurfaceProjection(view::state().view_matrix), stored.data(),
                                                  nu, straight),
                  widened);
        EXPECT_TRUE(same(straight, plain));
        // The same in the view a projection was made in, field by field.
        const auto& v = view::state();
        const view::SurfaceProjection projection(v.view_matrix, v.view_origin_x, v.view_origin_y, v.view_scale_x,
                                                 v.view_scale_y, v.view_screen_centre_x, v.view_screen_centre_y);
        EXPECT_EQ(view::widen_by_straight_segment(projection, stored.data(), nu, through_projection), widened);
        EXPECT_TRUE(same(through_projection, plain));
      }
    }
  }
}

}  // namespace
