// Curves in the repaint: drawn from the store through the recording canvas,
// cached and replayed, hidden and highlighted; the chain review; the
// correction layers.

#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "commands/execution.h"
#include "commands/state.h"
#include "geometry/store.h"
#include "../geometry/geo_fixture.h"
#include "../geometry/stretch_curves.h"
#include "correction/measured_points.h"
#include "correction/state.h"
#include "geometry/chaining.h"
#include "geometry/evaluation.h"
#include "geometry/records.h"
#include "runtime/errors.h"
#include "view/canvas.h"
#include "view/curves.h"
#include "view/painting.h"
#include "view/printing.h"
#include "view/projection.h"
#include "view/state.h"
#include "view/surface.h"
#include "view_fixture.h"

namespace {

using view::Primitive;

// The general application on a fresh drive, curves stored through their
// text blocks (power-basis coefficients per segment), and a recording canvas for Picture1 with a front view at
// scale 1 (world X to the right, Z up).
class CurveView : public GeoTest, protected RecordingPicture {
 protected:
  using Segments = std::vector<std::vector<std::array<double, 3>>>;
  using RecordingPicture::lines;  // the line controls, not AppTest's lines()
  CurveView() {
    correction::state() = {};
    front_view_at_scale_1();
    geometry::model().ucs_count = 0;
    frame::state().app_mode = 2;
  }

  // The lines of one colour.
  std::vector<Primitive> lines_in(int colour) const { return in_colour(colour, {Primitive::kLine, Primitive::kLineTo}); }
  // The cubic used below: the Bezier poles (0,0,0) (100,0,200) (200,0,-200)
  // (300,0,0), so x = 300 t and every drawn point can be checked by its z.
  static double cubic_z(double x) {
    const double t = x / 300, s = 1 - t;
    return 3 * t * s * s * 200 - 3 * t * t * s * 200;
  }
};

TEST_F(CurveView, RepaintDrawsCurvesOnTheirPointsCachesThemAndReplaysTheCache) {
  ASSERT_TRUE(started);
  ASSERT_EQ(add_curve({{{0, 0, 0}, {100, 0, 50}}}), 1);
  ASSERT_EQ(add_curve({{{0, 0, 0}, {300, 0, 600}, {0, 0, -1800}, {0, 0, 1200}}}), 2);
  auto& g = geometry::model();
  g.curve_table.at(3, 1) = 11;  // light cyan, to tell the curves apart
  canvas.ops.clear();
  view::painting();
  EXPECT_TRUE(error_reports().empty());

  // The straight curve: one dot at its start and one chord to its end.
  const auto straight = lines_in(11);
  ASSERT_EQ(straight.size(), 2u);
  EXPECT_EQ(straight[1].x1, 0);
  EXPECT_EQ(straight[1].x2, 100);
  EXPECT_EQ(straight[1].y2, -50);
  // The cubic: every end of every chord lies on it, and the chords are short.
  const auto cubic = lines_in(10);
  ASSERT_GT(cubic.size(), 20u);
  for (const auto& p : cubic) {
    EXPECT_NEAR(-p.y2, cubic_z(p.x2), 1e-3) << p.x2;
    EXPECT_LE(std::fabs(p.x2 - p.x1), 10.0);
    EXPECT_LE(std::fabs(p.y2 - p.y1), 10.0);
  }
  EXPECT_EQ(cubic.back().x2, 300);
  // The extents hold the extremes of the cubic (z between about -57.7 and
  // 57.7) and both ends.
  const auto& e = g.drawn_extents;
  EXPECT_EQ(e[0], 0);
  EXPECT_EQ(e[1], 300);
  EXPECT_NEAR(e[2], -57.7, 0.2);
  EXPECT_NEAR(e[3], 57.7, 0.2);

  // Both curves are cached: the straight one as its two ends with no
  // curved chord, the cubic after it.
  const int count = view::state().curve_cache_count;
  EXPECT_EQ(g.curve_table.at(12, 1), 1);
  EXPECT_EQ(g.curve_table.at(13, 1), 2);
  EXPECT_EQ(g.curve_real_table.at(5, 1), 0);
  EXPECT_EQ(g.curve_table.at(12, 2), 3);
  EXPECT_EQ(g.curve_table.at(13, 2), count);
  EXPECT_EQ(count - 2, int(cubic.size()));  // its start dot and one entry per chord
  EXPECT_GT(g.curve_real_table.at(5, 2), 0);

  // The next repaint replays the cache: the same points, drawn "line on".
  canvas.ops.clear();
  view::painting();
  const auto replay = lines_in(10);
  ASSERT_EQ(replay.size(), cubic.size());
  for (size_t i = 1; i < replay.size(); ++i) {
    EXPECT_EQ(replay[i].kind, Primitive::kLineTo);
    EXPECT_FLOAT_EQ(replay[i].x2, cubic[i].x2);
    EXPECT_FLOAT_EQ(replay[i].y2, cubic[i].y2);
  }
  EXPECT_EQ(view::state().curve_cache_count, count);

  // Zoomed in, the cubic's cached chords would be long: it is drawn afresh
  // (chords up to 20 units) and its cache stays; the straight one replays.
  auto& v = view::state();
  v.view_scale_x = v.view_scale_y = 10;
  canvas.ops.clear();
  view::painting();
  const auto zoomed = lines_in(10);
  EXPECT_GT(zoomed.size(), cubic.size() / 2);
  EXPECT_EQ(zoomed[1].kind, Primitive::kLine);
  for (const auto& p : zoomed) EXPECT_NEAR(-p.y2 / 10, cubic_z(p.x2 / 10), 1e-3);
  EXPECT_EQ(lines_in(11)[1].kind, Primitive::kLineTo);
  EXPECT_EQ(v.curve_cache_count, count);
  EXPECT_EQ(g.curve_table.at(13, 2), count);

  // A regenerate (command 224) starts the cache afresh: the first curve
  // takes entry 1 again and the pool is back to its start size.
  g.drawn_curve_points.resize(50000);
  commands::state().current_command = 224;
  commands::tratamiento();
  EXPECT_EQ(g.curve_table.at(12, 1), 1);
  EXPECT_LT(g.drawn_curve_points.size(), 50000u);
}

// The drawing sums its chord ends itself; whoever reads the evaluation's
// last derivative afterwards finds what the evaluation of the last chord end
// (the end of the last segment) leaves, to the last bit, for a cubic and for
// a segment of another order.
TEST_F(CurveView, DrawingLeavesTheLastChordEndsDerivativeAsTheEvaluationWould) {
  ASSERT_TRUE(started);
  const Segments cases[] = {
      {{{0.1, 0.2, 0.3}, {300.0 / 7, 0.1, 600.0 / 9}, {0.3, 1.0 / 3, -1800.0 / 11}, {1.0 / 7, 0.7, 1200.0 / 13}}},
      {{{0, 0, 0}, {10.0 / 3, 1.1, 200.0 / 3}, {700.0 / 9, -0.9, 50.0 / 7}, {-20.0 / 7, 0.3, -300.0 / 11},
        {0.7, 1.0 / 9, 0.01}}},
  };
  auto& g = geometry::model();
  for (const Segments& segment : cases) {
    SCOPED_TRACE(segment[0].size());
    const int k = add_curve(segment);
    ASSERT_GT(k, 0);
    geometry::set_last_derivative({0.0, 7.0, 7.0, 7.0});
    canvas.ops.clear();
    view::reset_curve_cache();
    view::painting();
    ASSERT_GT(lines_in(10).size(), 3u);
    const geometry::Vec3 left = geometry::last_derivative();
    // The evaluation of the segment's end, as the drawing reads the block.
    const std::vector<int> lists = geometry::block_lists(g.curve_table.at(10, k));
    ASSERT_EQ(lists.size(), 1u);
    view::CurveScratch c = view::curve_scratch();
    int nu = 0, nv = 0;
    geometry::read_block(geometry::geo_int(int64_t(lists[0]) + 1), nu, nv, c, 1);
    ASSERT_EQ(nu, int(segment[0].size()));
    geometry::Vec3 at{};
    double nx, ny, nz;
    geometry::PTosceb(1.0, 0, nu, 1, at, c, 1, nx, ny, nz);
    const geometry::Vec3 expected = geometry::last_derivative();
    for (size_t a = 1; a <= 3; ++a) EXPECT_EQ(left[a], expected[a]) << a;
    g.curve_table.at(4, k) = 0;  // the next case alone in the picture
  }
}

// The curve cache keeps its points where they are as it grows past its
// blocks, and an entry cut off comes back as the origin with the pen up.
TEST(CurvePointPool, KeepsItsPointsAsItGrowsAndCutOffEntriesComeBackEmpty) {
  geometry::CurvePointPool pool;
  pool.assign(1001);
  const size_t far = 200000;  // three blocks further
  pool.resize(far + 1);
  for (size_t i : {size_t(1), size_t(65535), size_t(65536), far}) pool.set(i, {0, double(i), -1.5, 2.25}, 1);
  pool.resize(far + 100000);
  for (size_t i : {size_t(1), size_t(65535), size_t(65536), far}) {
    EXPECT_EQ(pool.point(i), (std::array<double, 4>{0, double(i), -1.5, 2.25})) << i;
    EXPECT_EQ(pool.pen(i), 1) << i;
  }
  pool.resize(65535);
  pool.resize(far + 1);
  for (size_t i : {size_t(65535), size_t(65536), far}) {
    EXPECT_EQ(pool.point(i), (std::array<double, 4>{})) << i;
    EXPECT_EQ(pool.pen(i), 0) << i;
  }
  EXPECT_EQ(pool.point(1)[1], 1.0);
  EXPECT_THROW(pool.point(far + 1), std::exception);
}

// Grown as the drawing grows it (1000 entries more whenever the next entry
// would not fit) past a block, the pool keeps the size and points the drawing
// sees; entries cut off and grown again, or skipped by a write further on,
// read as the origin with the pen up although their memory held points.
TEST(CurvePointPool, GrowsByAThousandAndReadsUnwrittenEntriesAsTheOrigin) {
  geometry::CurvePointPool pool;
  pool.assign(1001);
  const auto p = [](size_t i) { return std::array<double, 4>{0, double(i), -double(i) / 8, 0.5}; };
  const size_t last = 70000;
  for (size_t count = 0; count < last; ++count) {
    if (count + 1 >= pool.size()) pool.resize(pool.size() + 1000);
    pool.set(count + 1, p(count + 1), count % 7 == 0 ? 1 : 0);
  }
  EXPECT_EQ(pool.size(), 70001u);
  for (size_t i : {size_t(1), size_t(1000), size_t(1001), size_t(65536), last}) {
    EXPECT_EQ(pool.point(i), p(i)) << i;
    EXPECT_EQ(pool.pen(i), (i - 1) % 7 == 0 ? 1 : 0) << i;
  }
  EXPECT_EQ(pool.point(0), (std::array<double, 4>{}));
  struct Case {
    size_t cut, grown, written;  // cut to, grown back to, then one entry written
  };
  for (const Case& c : {Case{66000, 70001, 69000}, Case{2000, 70001, 0}, Case{65536, 66536, 66535}}) {
    pool.resize(c.cut);
    pool.resize(c.grown);
    if (c.written != 0) pool.set(c.written, p(1), 1);
    for (size_t i : {c.cut - 1, c.cut, c.cut + 1, (c.cut + c.grown) / 2, c.grown - 2, c.grown - 1}) {
      if (i == c.written) continue;
      SCOPED_TRACE(testing::Message() << "cut to " << c.cut << ", entry " << i);
      EXPECT_EQ(pool.point(i), i < c.cut ? p(i) : (std::array<double, 4>{}));
      EXPECT_EQ(pool.pen(i), i < c.cut && (i - 1) % 7 == 0 ? 1 : 0);
    }
    if (c.written != 0) {
      EXPECT_EQ(pool.point(c.written), p(1));
    }
    pool.assign(1001);
    for (size_t count = 0; count < last; ++count) {
      if (count + 1 >= pool.size()) pool.resize(pool.size() + 1000);
      pool.set(count + 1, p(count + 1), count % 7 == 0 ? 1 : 0);
    }
  }
}

// Measuring for a fit takes a curve's extents to within a thousandth of a
// unit (the cubic's z reaches +-100/sqrt(3), between two chord ends of a
// drawing) and leaves the point cache to the drawing that follows.
TEST_F(CurveView, MeasuringForAFitTakesTheExtremesOfTheCurvesWithoutCachingThem) {
  ASSERT_TRUE(started);
  ASSERT_EQ(add_curve({{{0, 0, 0}, {300, 0, 600}, {0, 0, -1800}, {0, 0, 1200}}}), 1);
  ASSERT_EQ(add_curve({{{-40, 0, 10}, {20, 0, 0}}}), 2);
  auto& g = geometry::model();
  canvas.ops.clear();
  view::measure_painting();
  EXPECT_TRUE(canvas.ops.empty());
  const double top = 100 / std::sqrt(3.0);
  const auto& e = g.drawn_extents;
  EXPECT_NEAR(e[0], -40, 1e-3);
  EXPECT_NEAR(e[1], 300, 1e-3);
  EXPECT_NEAR(e[2], -top, 2e-3);
  EXPECT_NEAR(e[3], top, 2e-3);
  EXPECT_EQ(view::state().curve_cache_count, 0);
  for (int k = 1; k <= 2; ++k) EXPECT_EQ(g.curve_table.at(13, k), 0) << k;
  // The drawing after it caches and draws as ever.
  view::painting();
  EXPECT_GT(lines_in(10).size(), 20u);
  EXPECT_GT(view::state().curve_cache_count, 0);
  EXPECT_TRUE(error_reports().empty());
}

// A segment is followed as far as it reaches, not as far as its ends lie
// apart: a closed one and one that bulges between near ends are drawn whole.
// A curve number reused after a discard draws the new curve, not the points
// cached for the old one.
TEST_F(CurveView, ClosedAndBulgingSegmentsAreDrawnWholeAndReusedNumbersDrawAfresh) {
  ASSERT_TRUE(started);
  auto& g = geometry::model();
  struct Case {
    const char* what;
    Segments segment;  // one cubic in the XZ plane
    double top;        // its highest z, at its middle
  };
  // Bezier poles (0,0,0) (300,0,300) (-300,0,300) (0,0,0), and (0,0,0)
  // (-60,0,150) (68,0,150) (8,0,0), in the power basis.
  const Case cases[] = {
      {"closed", {{{0, 0, 0}, {900, 0, 900}, {-2700, 0, -900}, {1800, 0, 0}}}, 225},
      {"bulge", {{{0, 0, 0}, {-180, 0, 450}, {564, 0, -450}, {-376, 0, 0}}}, 112.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = add_curve(c.segment);
    g.curve_table.at(3, n) = 11;
    canvas.ops.clear();
    view::painting();
    const auto drawn = lines_in(11);
    ASSERT_GT(drawn.size(), 20u);
    double highest = 0;
    for (const auto& p : drawn) {
      highest = std::max(highest, double(-p.y2));
      EXPECT_LE(std::fabs(p.x2 - p.x1), 10.0);
      EXPECT_LE(std::fabs(p.y2 - p.y1), 10.0);
    }
    EXPECT_NEAR(highest, c.top, 0.5);
    g.curve_table.at(3, n) = 10;
  }

  // The bulge is discarded and its number taken by a straight curve.
  const int reused = g.curve_count;
  g.curve_count -= 1;
  g.store_curve_count -= 1;
  ASSERT_EQ(add_curve({{{0, 0, 0}, {100, 0, 50}}}), reused);
  g.curve_table.at(3, reused) = 11;
  canvas.ops.clear();
  view::painting();
  const auto straight = lines_in(11);
  ASSERT_EQ(straight.size(), 2u);
  EXPECT_EQ(straight[1].x2, 100);
  EXPECT_EQ(straight[1].y2, -50);
  EXPECT_TRUE(error_reports().empty());
}

// The chord ends of every segment of curve k as the cutting rule finds them
// trying one piece after another: from the segment's end, the parameter step
// is halved until the piece reaches no further than `tol` on the surface (or
// runs beyond one window edge), the chord is drawn and the end aimed at
// again. Each segment gives its start dot, then its chords; `ends` takes
// the world point of the dot and of every chord end, as evaluated.
std::vector<std::array<float, 4>> cut_piece_by_piece(int k, double tol, std::vector<geometry::Vec3>* ends = nullptr) {
  using geometry::Vec3;
  std::vector<std::array<float, 4>> out;
  const auto surface = [](const Vec3& a) { return view::project(a[1], a[2], a[3]); };
  Vec3 world{};  // of the point put last
  const auto put = [&](const view::SurfacePoint& a, const view::SurfacePoint& b) {
    out.push_back({rt::single(a.x), rt::single(a.y), rt::single(b.x), rt::single(b.y)});
    if (ends) ends->push_back(world);
  };
  for (int list : geometry::block_lists(geometry::model().curve_table.at(10, k))) {
    for (int b = 1; b <= geometry::geo_int(list); ++b) {
      view::CurveScratch c = view::curve_scratch();
      int nu = 0, nv = 0;
      geometry::read_block(geometry::geo_int(int64_t(list) + b), nu, nv, c, 1);
      Vec3 start{}, end{};
      for (size_t a = 1; a <= 3; ++a) {
        start[a] = c(1, 1, 1, int(a));
        for (int i = 1; i <= nu; ++i) end[a] += c(1, i, 1, int(a));
      }
      const auto at = [&](double t) {
        Vec3 point{};
        double nx, ny, nz;
        geometry::PTosceb(t, 0, nu, 1, point, c, 1, nx, ny, nz);
        world = point;
        return surface(point);
      };
      view::SurfacePoint p = surface(world = start);
      put(p, p);
      double t0 = 0, t = 1, step = 1;
      for (bool first = true;; first = false) {
        t = std::min(t, 1.0);
        const view::SurfacePoint reach = view::segment_reach(c, 1, nu, t0, t);
        const bool short_piece = reach.x <= tol && reach.y <= tol, tiny = t - t0 < 1e-9;
        const bool inside = std::fabs(p.x) <= 1000 && std::fabs(p.y) <= 1000;
        const bool measured_first = !first && nu > 2 && inside;
        if (!(measured_first && !short_piece && !tiny)) {
          const view::SurfacePoint q = first ? surface(world = end) : at(t);
          const bool taken = view::beyond_same_edge(p, q) || nu <= 2;
          if (taken || short_piece || tiny) {
            if (!taken) step = 1;
            put(p, q);
            p = q;
            if (t == 1) break;
            t0 = t;
            t += 2 * step;
            continue;
          }
        }
        t = t0 + (t - t0) / 2;
        step = (t - t0) / 2;
      }
    }
  }
  return out;
}

// However the drawing gets there, it draws the very chords the rule finds
// piece by piece: for segments whose chords shorten and lengthen along them
// (sharp bends, a loop, a flat stretch between bends, higher orders, a fast
// segment followed by a slow one), for chords crossing the window edge, and
// at both tolerances (cut for the cache, then afresh zoomed in); the cache
// holds the evaluation's very points, to the last bit.
TEST_F(CurveView, ChordsAreTheOnesTheRuleFindsPieceByPiece) {
  ASSERT_TRUE(started);
  const Segments curves[] = {
      {{{0, 0, 0}, {300, 0, 600}, {0, 0, -1800}, {0, 0, 1200}}},
      {{{0, 0, 0}, {900, 0, 900}, {-2700, 0, -900}, {1800, 0, 0}}},
      {{{-500, 0, -200}, {3000, 0, 30}, {-6000, 0, 20}, {4000, 0, -10}}},
      {{{100, 0, 100}, {400, 0, 0}, {-300, 0, 500}}},
      {{{-300, 0, 50}, {50, 0, 10}, {-200, 0, 300}, {700, 0, -100}, {-300, 0, -50}, {100, 0, 20}}},
      {{{0, 0, -300}, {20, 0, 400}, {900, 0, -700}, {-600, 0, 100}, {90, 0, 250}}},
      {{{-900, 0, 0}, {900, 0, 300}, {0, 0, -900}, {0, 0, 600}}, {{0, 0, 0}, {3, 0, 2}, {1, 0, -1}, {0.5, 0, 0.3}}},
      {{{150, 0, 100}, {900, 0, -100}, {-300, 0, 400}, {100, 0, -300}}},
  };
  // A colour of its own for each, none that the rest of the picture takes.
  const int colours[] = {1, 2, 3, 5, 6, 8, 11, 12};
  auto& g = geometry::model();
  std::vector<int> numbers;
  for (const Segments& curve : curves) {
    numbers.push_back(add_curve(curve));
    ASSERT_GT(numbers.back(), 0);
    g.curve_table.at(3, numbers.back()) = colours[numbers.size() - 1];
  }
  struct View {
    double scale, origin_x, tol;
  };
  for (const View& view : {View{1, 0, 10}, View{6, 100, 20}}) {
    SCOPED_TRACE(view.scale);
    auto& v = view::state();
    v.view_scale_x = v.view_scale_y = view.scale;
    v.view_origin_x = view.origin_x;
    canvas.ops.clear();
    view::painting();
    for (size_t n = 0; n < numbers.size(); ++n) {
      SCOPED_TRACE(n);
      std::vector<std::array<float, 4>> drawn;
      for (const Primitive& p : in_colour(colours[n], {Primitive::kLine}))
        drawn.push_back({float(p.x1), float(p.y1), float(p.x2), float(p.y2)});
      std::vector<geometry::Vec3> ends;
      const auto expected = cut_piece_by_piece(numbers[n], view.tol, &ends);
      EXPECT_GT(expected.size(), 1u);
      EXPECT_EQ(drawn, expected);
      if (view.tol == 10) {  // the first drawing, which fills the cache
        std::vector<geometry::Vec3> cached;
        for (int e = g.curve_table.at(12, numbers[n]); e <= g.curve_table.at(13, numbers[n]); ++e)
          cached.push_back(g.drawn_curve_points.point(size_t(e)));
        EXPECT_EQ(cached, ends);
      }
    }
  }
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(CurveView, CurvesOffTheWindowAreNotDrawnButWidenTheExtents) {
  ASSERT_EQ(add_curve({{{0, 0, 0}, {100, 0, 0}}}), 1);  // sphere centre (50, 0, 0), radius 50
  view::state().view_origin_x = 2000;
  canvas.ops.clear();
  view::painting();
  EXPECT_TRUE(lines_in(10).empty());
  const auto& e = geometry::model().drawn_extents;
  EXPECT_EQ(e[0], -1950);  // the centre
  EXPECT_EQ(e[1], -1900);  // centre + radius
  EXPECT_EQ(geometry::model().curve_table.at(12, 1), 0);
}

TEST_F(CurveView, HiddenCurvesShowOnlyInTheHiddenElementsViewAndHighlights) {
  ASSERT_EQ(add_curve({{{0, 0, 0}, {100, 0, 0}}}), 1);
  ASSERT_EQ(add_curve({{{0, 0, 50}, {100, 0, 0}}}), 2);
  auto& g = geometry::model();
  g.curve_table.at(4, 2) = 0;  // hidden
  struct Case {
    int command;
    int curve;                  // highlighted after the repaint
    std::vector<double> drawn;  // surface y of the curves drawn, in order
  };
  const Case cases[] = {
      {0, 0, {0}},
      {151, 0, {-50}},          // hidden only, light red after the clear
      {0, -2, {0}},             // a hidden curve is not highlighted
      {151, -2, {-50, -50}},
      {0, 1, {0, 0}},           // a positive number is highlighted too
      {0, -1, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.command << " " << c.curve);
    commands::state().current_command = c.command;
    canvas.ops.clear();
    view::painting();
    view::dibunacurv(c.curve, 9);
    std::vector<double> drawn;
    for (const auto& p : canvas.ops)
      if ((p.kind == Primitive::kLine || p.kind == Primitive::kLineTo) && p.x1 != p.x2) drawn.push_back(p.y2);
    EXPECT_EQ(drawn, c.drawn);
    if (c.command == 151) {
      EXPECT_EQ(lines_in(12).size(), 2u);  // dot and chord
    }
  }
  canvas.ops.clear();
  view::dibunacurv(0, 9);
  view::dibunacurv(99, 9);
  EXPECT_TRUE(canvas.ops.empty());
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(CurveView, SmoothingLimitRedrawsOneSegmentGreyAndLeavesTheCacheWhole) {
  ASSERT_EQ(add_curve({{{0, 0, 0}, {10, 0, 0}}, {{10, 0, 0}, {10, 0, 0}}, {{20, 0, 0}, {10, 0, 0}}}), 1);
  auto& g = geometry::model();
  g.curve_table.at(4, 1) = 0;  // hidden: the repaint's curve layer leaves it to the limit
  auto& v = view::state();
  v.smoothing_limits = {0, 1, 1, 0};
  g.smoothing_limit_segments[1] = 2;
  canvas.ops.clear();
  view::painting();
  const auto grey = lines_in(8);
  ASSERT_EQ(grey.size(), 2u);
  EXPECT_EQ(grey[1].x1, 10);
  EXPECT_EQ(grey[1].x2, 20);
  EXPECT_EQ(v.smoothing_segment_only, 0);
  EXPECT_EQ(g.curve_table.at(13, 1), 0);  // not cached from one segment
  g.curve_table.at(4, 1) = 1;
  canvas.ops.clear();
  view::painting();
  EXPECT_EQ(lines_in(10).back().x2, 30);  // the whole curve, then cached whole
  EXPECT_EQ(g.curve_table.at(13, 1) - g.curve_table.at(12, 1) + 1, 6);  // both ends of each segment
}

using stretch_curves::cubic;

// A part outline seen obliquely: a circle of four arcs (a composite-looking
// curve of four segments), a wave, two straight edges, one selected and one
// hidden curve; on the screen and on paper.
TEST_F(CurveView, SceneWithCurvesOnScreenAndOnPaper) {
  const double k = 0.5523 * 300;
  add_curve({cubic({{{300, 0, 0}, {300, k, 0}, {k, 300, 0}, {0, 300, 0}}}),
             cubic({{{0, 300, 0}, {-k, 300, 0}, {-300, k, 0}, {-300, 0, 0}}}),
             cubic({{{-300, 0, 0}, {-300, -k, 0}, {-k, -300, 0}, {0, -300, 0}}}),
             cubic({{{0, -300, 0}, {k, -300, 0}, {300, -k, 0}, {300, 0, 0}}})});
  add_curve({cubic({{{-400, -400, 100}, {-200, -100, 300}, {200, -700, -100}, {400, -400, 100}}})});
  add_curve({{{-450, 450, 0}, {900, 0, 0}}});
  add_curve({{{450, 450, 0}, {0, -900, 0}}});
  add_curve({{{-450, -450, -200}, {900, 900, 400}}});
  auto& g = geometry::model();
  g.curve_table.at(5, 3) = 1;  // selected: light grey
  g.curve_table.at(3, 4) = 0;  // no colour of its own: red
  g.curve_table.at(4, 5) = 0;  // hidden
  auto& v = view::state();
  v.view_angle_a = -30 * view::kPi / 180;
  v.view_angle_b = 60 * view::kPi / 180;
  view::calcwmat();
  v.view_scale_x = 1.2;
  v.view_scale_y = 1.2 * 1.5;
  v.view_screen_width = 2000, v.view_screen_height = 1636;

  QTemporaryDir tmp;
  view::DrawingSurface surface;
  surface.resize(600, 400);
  surface.clear();
  {
    view::PictureRedirect on_screen({&surface.canvas(), &surface.Line1, &surface});
    view::painting();
  }
  EXPECT_TRUE(error_reports().empty());
  const QImage shot = surface.grab().toImage();
  shot.save(tmp.filePath("curves.png"));
  keep_shot("curves.png", tmp.filePath("curves.png"));
  EXPECT_GT(inked_pixels(shot), 1000);
  // The circle's extents on the surface are those of an ellipse of half
  // axes 300 * 1.2 and 300 * cos 60 * 1.8 about the centre.
  const auto& e = g.drawn_extents;
  EXPECT_LE(e[0], -360.0);
  EXPECT_GE(e[1], 360.0);

  for (const auto paper : {view::Paper::A4, view::Paper::A3}) {
    const QString name = paper == view::Paper::A4 ? "curves-a4" : "curves-a3";
    const QString pdf = tmp.filePath(name + ".pdf");
    view::set_print_file(pdf);
    view::imprimir(paper, view::Orientation::Landscape);
    view::set_print_file({});
    ASSERT_EQ(QProcess::execute("pdftoppm", {"-r", "40", "-png", "-singlefile", pdf, tmp.filePath(name)}), 0);
    const QImage page(tmp.filePath(name + ".png"));
    EXPECT_GT(inked_pixels(page), 300);
    keep_shot(name + ".png", tmp.filePath(name + ".png"));
  }
  EXPECT_TRUE(error_reports().empty());
}

// ---------------------------------------------------------------------------

class ChainReview : public CurveView {
 protected:
  void write_chain(int changes, const std::vector<geometry::ChainRecord>& entries) {
    auto& f = rt::files();
    f.close(90);
    if (rt::file_exists(geometry::kChainPath)) rt::kill(geometry::kChainPath);
    f.open_random(90, geometry::kChainPath, geometry::kChainRecord);
    f.put(90, 1, geometry::chain_layout.encode({int16_t(entries.size()), changes, 0}));
    for (size_t i = 0; i < entries.size(); ++i) f.put(90, int64_t(i + 2), geometry::chain_layout.encode(entries[i]));
    f.close(90);
  }
  std::vector<int> directions(size_t n) {
    auto& f = rt::files();
    f.close(90);
    f.open_random(90, geometry::kChainPath, geometry::kChainRecord);
    std::vector<int> out;
    for (size_t i = 0; i < n; ++i) out.push_back(geometry::chain_layout.decode(f.get(90, int64_t(i + 2))).direction);
    f.close(90);
    return out;
  }
};

TEST_F(ChainReview, SettlesDirectionsAndDrawsEveryGapRed) {
  add_curve({{{0, 0, 0}, {10, 0, 0}}});   // 1
  add_curve({{{20, 0, 0}, {-10, 0, 0}}});   // 2, from 20 back to 10
  add_curve({{{30, 0, 5}, {10, 0, -5}}});   // 3, (30,0,5) to (40,0,0): a gap after 2
  add_curve({{{10, 0, 0}, {-10, 0, 0}}});   // 4, from 10 back to 0
  struct Case {
    std::vector<geometry::ChainRecord> entries;
    std::vector<int> directions;
    int gaps;
    rt::Bytes numbers;
  };
  const Case cases[] = {
      {{{1, -1, 1}, {2, -2, 1}, {3, -3, 1}}, {1, -1, 1}, 1, "--1--2--3"},
      // The second curve meets the first one's start: the first turns round.
      // An empty slot is passed over.
      {{{1, -4, 1}, {0, -3, 1}, {2, -2, 1}}, {-1, 1, -1}, 0, "--4--2"},
      {{{1, -3, -1}}, {-1}, 0, "--3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.numbers);
    write_chain(1, c.entries);
    canvas.ops.clear();
    const size_t boxes = drive.boxes().count();
    view::dibuintermed();
    EXPECT_EQ(directions(c.entries.size()), c.directions);
    EXPECT_EQ(lines_in(4).size(), size_t(c.gaps));
    EXPECT_EQ(drive.boxes().count() - boxes, size_t(c.gaps));
    EXPECT_EQ(geometry::model().chain_text, frame::text(373, 373) + c.numbers);
    EXPECT_EQ(frame::state().message_text, geometry::model().chain_text);
  }
  // The gap of the first case runs from the free end (20, 0, 0) to the
  // nearer end of curve 3, its start.
  write_chain(3, cases[0].entries);
  canvas.ops.clear();
  view::dibuintermed();
  const auto red = lines_in(4);
  ASSERT_EQ(red.size(), 1u);
  EXPECT_EQ(red[0].x1, 20);
  EXPECT_EQ(red[0].y1, 0);
  EXPECT_EQ(red[0].x2, 30);
  EXPECT_EQ(red[0].y2, -5);
  EXPECT_FALSE(rt::files().is_open(38));

  // No chain in progress: only the text is reset.
  write_chain(0, cases[0].entries);
  geometry::model().chain_text = "old";
  canvas.ops.clear();
  view::dibuintermed();
  EXPECT_EQ(geometry::model().chain_text, frame::text(373, 373));
  EXPECT_TRUE(canvas.ops.empty());
  EXPECT_TRUE(error_reports().empty());
}

// ---------------------------------------------------------------------------

class CorrectionLayers : public CurveView {
 protected:
  struct Point {
    std::array<float, 3> nominal{}, current{}, direction{};
    float deviation = 0, own = 1;
    int16_t own_flag = 0, active = 1;
  };
  void write_points(const std::string& name, const std::vector<Point>& points) {
    auto& f = rt::files();
    const std::string path = "c:\\K_T_R\\temp\\" + name;
    f.close(90);
    f.open_random(90, path, 100);
    for (size_t i = 0; i < points.size(); ++i) {
      const Point& p = points[i];
      correction::MeasuredPointRecord r;
      r.nominal_x = p.nominal[0], r.nominal_y = p.nominal[1], r.nominal_z = p.nominal[2];
      r.current_x = p.current[0], r.current_y = p.current[1], r.current_z = p.current[2];
      r.direction_i = p.direction[0], r.direction_j = p.direction[1], r.direction_k = p.direction[2];
      r.deviation = p.deviation;
      r.fix_state = p.own_flag, r.deviation_factor = p.own, r.in_fit = p.active;
      f.put(90, int64_t(i + 1), correction::measured_point_layout.encode(r));
    }
    f.close(90);
  }
  bool circle(double x, double y, double r, int colour) const {
    for (const auto& p : canvas.of(Primitive::kCircle))
      if (std::fabs(p.x1 - x) < 1e-3 && std::fabs(p.y1 - y) < 1e-3 && p.radius == r && p.colour == colour) return true;
    return false;
  }
};

TEST_F(CorrectionLayers, FittedPolylineTakenPointsDeviationMarksAndAssociation) {
  frame::state().app_mode = 14;  // no orientation indicator
  auto& c = correction::state();
  auto& v = view::state();
  // The fitted polyline: two lines in the foreground colour.
  c.fitted_polyline_count = 3;
  for (int i = 1; i <= 3; ++i) c.fitted_polyline(1, i) = 10.0 * i, c.fitted_polyline(3, i) = i;
  // Taken points count only while point taking is on.
  v.taken_point_count = 1;
  v.taken_points(1, 1) = 7;
  // Correction points in the normal mode: the first moves across its
  // direction (0, 1, 0) in XY, i.e. along -X; the second (own factor 2,
  // selected) 0.5 * 2 along Z; the third is inactive; the last, active -1,
  // ends on another curve.
  Point first{{0, 0, 0}, {}, {0, 1, 0}, 1};
  Point second{{10, 0, 0}, {}, {0, 0, 1}, 0.5f, 2, 1, 1};
  Point third{{20, 0, 0}, {}, {0, 0, 1}, 1};
  third.active = 0;
  Point last{{30, 0, 0}, {}, {0, 0, 1}, 1};
  last.active = -1;
  write_points("filepunt.dat", {first, second, third, last});
  write_points("filepuun.dat", {first, second, third, last});
  c.correction_point_count = 4;
  c.point_highlight[2] = 1;
  c.end_on_other_curve = 2;
  auto& rs = frame::state().real_settings;
  rs[66] = 50, rs[67] = 0, rs[68] = 50;
  c.association_point_count = 1;
  c.association_points(1, 1) = 80;

  canvas.ops.clear();
  view::painting();
  EXPECT_TRUE(error_reports().empty());
  EXPECT_EQ(canvas.of(Primitive::kForeLine).size(), 2u);
  EXPECT_EQ(canvas.of(Primitive::kForeLine)[1].x2, 30);
  EXPECT_FALSE(circle(7, 0, 5, 4));
  EXPECT_TRUE(circle(0, 0, 3, 4));
  EXPECT_TRUE(circle(-1, 0, 3, 10));
  EXPECT_TRUE(circle(10, 0, 3, 7));
  EXPECT_TRUE(circle(10, -1, 3, 7));
  EXPECT_FALSE(circle(20, 0, 3, 4));
  EXPECT_TRUE(circle(30, 0, 3, 4));
  EXPECT_TRUE(circle(50, -50, 3, 10));
  EXPECT_EQ(canvas.of(Primitive::kCircle).size(), 6u);
  EXPECT_TRUE(lines_in(7).empty());  // no association crosses while Asociar is hidden
  EXPECT_TRUE(rt::files().is_open(277));
  EXPECT_FALSE(rt::files().is_open(287));

  // "3D" with "Magnificar" at 10: the marks sit ten times as far out; the
  // taken point and the association cross show.
  c.deviation_mode_3d = 1;
  Point moved = second;
  moved.current = {11, 0, 0};
  moved.own_flag = 0;
  write_points("filepunt.dat", {first, moved});
  write_points("filepuun.dat", {first, moved});
  c.correction_point_count = 2;
  c.end_on_other_curve = 0;
  correction::Corr_Curv().Check1[1]->setChecked(true);
  correction::Corr_Curv().Text12[1]->setText("10");
  v.point_taking_on = 1;
  QWidget asociar;
  asociar.setObjectName("Asociar");
  asociar.show();
  canvas.ops.clear();
  view::painting();
  EXPECT_TRUE(circle(20, 0, 3, 7));  // 10 + (11 - 10) * 10
  EXPECT_TRUE(circle(7, 0, 5, 4));
  const auto cross = lines_in(7);
  ASSERT_EQ(cross.size(), 2u);
  EXPECT_EQ(cross[0].x1, 74);
  EXPECT_EQ(cross[1].y1, -6);
}

}  // namespace

namespace {

// The hidden-elements printout draws the hidden curves on the page, in
// light red, and shows no box per curve.
TEST_F(CurveView, HiddenCurvesPrintOnThePageWithoutABoxPerCurve) {
  add_curve({{{-300, 0, 0}, {600, 0, 0}}});
  add_curve({{{-300, 0, 200}, {600, 0, 0}}});
  auto& g = geometry::model();
  g.curve_table.at(4, 1) = 0;
  g.curve_table.at(4, 2) = 0;
  commands::state().current_command = 151;
  QTemporaryDir tmp;
  const QString pdf = tmp.filePath("hidden.pdf");
  view::set_print_file(pdf);
  const size_t boxes = drive.boxes().records().size();
  view::imprimir(view::Paper::A4, view::Orientation::Portrait);
  view::set_print_file({});
  commands::state().current_command = 0;
  EXPECT_EQ(drive.boxes().records().size(), boxes);
  ASSERT_EQ(QProcess::execute("pdftoppm", {"-r", "40", "-png", "-singlefile", pdf, tmp.filePath("hidden")}), 0);
  const QImage page(tmp.filePath("hidden.png"));
  int red = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QColor c = page.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 120 && c.blue() < 120) ++red;
    }
  EXPECT_GT(red, 20);
}

}  // namespace

namespace {

// What a drawing leaves besides its primitives, onto `out`: every cache
// entry with its pen, each curve's cache fields and longest chord, and the
// last derivative.
void append_drawing_leftovers(std::vector<double>& out) {
  const auto& g = geometry::model();
  for (int e = 1; e <= view::state().curve_cache_count; ++e) {
    const auto q = g.drawn_curve_points.point(size_t(e));
    out.insert(out.end(), {q[1], q[2], q[3], double(g.drawn_curve_points.pen(size_t(e)))});
  }
  for (int k = 1; k <= g.curve_count; ++k)
    out.insert(out.end(), {double(g.curve_table.at(12, k)), double(g.curve_table.at(13, k)), g.curve_real_table.at(5, k)});
  const geometry::Vec3 d = geometry::last_derivative();
  out.insert(out.end(), d.begin(), d.end());
}

// A block the drawing cannot evaluate (here one of two v coefficients) is
// left out of every repaint, reported the first time only; the rest of the
// curve is drawn.
TEST_F(CurveView, AnUndrawableBlockIsLeftOutAndReportedOnce) {
  ASSERT_TRUE(started);
  ASSERT_EQ(add_curve({{{0, 0, 0}, {100, 0, 0}}, {{100, 0, 0}, {0, 0, 50}}}), 1);
  const auto lists = geometry::block_lists(geometry::model().curve_table.at(10, 1));
  ASSERT_EQ(lists.size(), 1u);
  ASSERT_EQ(geometry::geo_int(lists[0]), 2);
  geometry::geo_put(geometry::geo_int(lists[0] + 1) + 1, 2);  // nv of the first block
  for (int repaint = 1; repaint <= 2; ++repaint) {
    canvas.ops.clear();
    view::painting();
    const auto drawn = lines_in(10);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().y2, -50);
  }
  EXPECT_EQ(error_reports().size(), 1u);
}


// Straight blocks are measured and drawn from the store's own memory; the
// same blocks with their orders stored a little off the whole numbers (read
// as the same orders) go the plain way, through the scratch. Both give the
// same chords, extents, cache and derivative, to the last bit: straight in
// the plane and in space, signed zeros, a point, several blocks, a straight
// block after a cubic, a curve off the window.
TEST_F(CurveView, StraightBlocksDrawAndMeasureAsThroughTheScratch) {
  ASSERT_TRUE(started);
  const Segments curves[] = {
      {{{0, 0, 0}, {100, 0, 50}}},
      {{{-3.1, 2.2, 7.9}, {0.7, -1.3, 2.9}}},
      {{{-0.0, -0.0, -0.0}, {-0.0, -0.0, 25}}},
      {{{5, 5, 5}}},
      {{{0, 0, 0}, {100, 0, 0}}, {{100, 0, 0}, {0, 0, 50}}, {{100, 0, 50}, {-50, 0, -25}}},
      {{{0, 0, 0}, {300, 0, 600}, {0, 0, -1800}, {0, 0, 1200}}, {{300, 0, 0}, {-20, 0, 1e-3}}},
      {{{5000, 0, 0}, {10, 0, 0}}},
  };
  for (const Segments& c : curves) ASSERT_GT(add_curve(c), 0);
  auto& g = geometry::model();
  const auto snapshot = [&] {
    std::vector<double> out;
    const auto extents = [&] { out.insert(out.end(), g.drawn_extents.begin(), g.drawn_extents.end()); };
    view::reset_curve_cache();
    view::measure_painting();
    extents();
    canvas.ops.clear();
    view::painting();
    extents();
    for (const Primitive& p : canvas.ops) out.insert(out.end(), {double(p.kind), p.x1, p.y1, p.x2, p.y2, double(p.colour)});
    append_drawing_leftovers(out);
    return out;
  };
  const std::vector<double> straight = snapshot();
  for (int k = 1; k <= g.curve_count; ++k)
    for (int list : geometry::block_lists(g.curve_table.at(10, k)))
      for (int b = 1; b <= geometry::geo_int(list); ++b) {
        const int block = geometry::geo_int(list + b);
        geometry::geo_put(block, geometry::geo_get(block) + 0.2);
        geometry::geo_put(block + 1, 1.2);
      }
  const std::vector<double> plain = snapshot();
  ASSERT_EQ(straight.size(), plain.size());
  EXPECT_EQ(std::memcmp(straight.data(), plain.data(), straight.size() * sizeof(double)), 0);
  EXPECT_GT(canvas.ops.size(), 10u);
  EXPECT_TRUE(error_reports().empty());
}


// A composite element draws the lists it names one after the other, the
// colour changing after each; a simple one draws its own list.
TEST_F(CurveView, ACompositeElementDrawsEachListItNamesInTurn) {
  ASSERT_TRUE(started);
  ASSERT_EQ(add_curve({{{0, 0, 0}, {10, 0, 0}}}), 1);
  ASSERT_EQ(add_curve({{{0, 0, 5}, {0, 0, 10}}, {{0, 0, 15}, {20, 0, 0}}}), 2);
  auto& g = geometry::model();
  // One list entry naming a reference list -a, +b: the block lists of
  // curves 1 and 2.
  const int b = g.geo_last_record + 1;
  const int list = b + 17;
  geometry::geo_put_run(b + 1, {10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, double(list),
                                -double(g.curve_table.at(10, 1) + 15), double(g.curve_table.at(10, 2) + 15)});
  g.geo_last_record = list + 1;
  g.curve_count = 3;
  geometry::set_curve_rows(3);
  g.curve_table.at(10, 3) = b;
  for (int k : {1, 3}) {
    canvas.ops.clear();
    view::CurveScratch scratch = view::curve_scratch();
    int colour = 10;
    view::dibunew(k, scratch, colour, canvas);
    EXPECT_EQ(colour, k == 1 ? 4 : 10) << k;
    // Each segment: a dot at its start, a chord to its end (colour, x, y).
    std::vector<std::array<double, 3>> drawn;
    for (const Primitive& p : canvas.ops)
      if (p.kind == Primitive::kLine) drawn.push_back({double(p.colour), p.x2, p.y2});
    using Ends = std::vector<std::array<double, 3>>;
    const Ends want = k == 1 ? Ends{{10, 0, 0}, {10, 10, 0}}
                             : Ends{{10, 0, 0}, {10, 10, 0}, {4, 0, -5}, {4, 0, -15}, {4, 0, -15}, {4, 20, -15}};
    EXPECT_EQ(drawn, want) << k;
  }
  EXPECT_TRUE(error_reports().empty());
}

}  // namespace

namespace {

// Measures what a repaint would reach, as the fit's measuring pass does.
class MeasuringCanvas : public view::Canvas {
 public:
  bool measures_only() const override { return true; }

 protected:
  void render(const Primitive&) override {}
};

// A repaint draws its curves through a run, which looks the view up once and
// hands a straight segment's dot and chord over together: all it leaves must
// be what dibunew leaves curve by curve, to the last bit, measured, cut
// afresh and replayed. Straight in the plane and in space, a point, a cubic,
// a curve of straight and curved blocks with a block that cannot be drawn,
// a curve off the window, ends beyond a 4-byte real and beyond any number
// on the surface.
TEST_F(CurveView, ARunLeavesWhatDibunewLeavesCurveByCurve) {
  ASSERT_TRUE(started);
  auto& g = geometry::model();
  auto& v = view::state();
  v.view_scale_x = v.view_scale_y = 2;
  struct Case {
    const char* what;
    Segments segments;
  };
  const Case cases[] = {
      {"straight", {{{0, 0, 0}, {100, 0, 50}}}},
      {"to the far corner", {{{10, 0, -10}, {-410, 0, 460}}}},
      {"in space", {{{-3.1, 2.2, 7.9}, {0.7, -1.3, 2.9}}}},
      {"a point", {{{5, 5, 5}}}},
      {"cubic", {{{0, 0, 0}, {300, 0, 600}, {0, 0, -1800}, {0, 0, 1200}}}},
      {"many blocks",
       {{{0, 0, 0}, {100, 0, 0}},
        {{100, 0, 0}, {0, 0, 50}},
        {{100, 0, 0}, {30, 0, 90}, {0, 0, -60}, {5, 0, 0}},
        {{135, 0, 30}, {-50, 0, -25}},
        {{85, 0, 5}, {0, 0, 0}}}},
      {"off the window", {{{5000, 0, 0}, {10, 0, 0}}}},
      {"end beyond a 4-byte real", {{{0, 0, 0}, {1e39, 0, 0}}}},
      {"start beyond a 4-byte real", {{{1e39, 0, 0}, {-1e39, 0, 0}}}},
      {"end beyond any number", {{{0, 0, 0}, {1e308, 0, 0}}}},
      {"start beyond any number", {{{1e308, 0, 0}, {-1e308, 0, 0}}}},
  };
  for (const Case& c : cases) ASSERT_GT(add_curve(c.segments), 0) << c.what;
  // The many-blocks curve's second block gets two v coefficients.
  const auto lists = geometry::block_lists(g.curve_table.at(10, 6));
  ASSERT_EQ(lists.size(), 1u);
  geometry::geo_put(geometry::geo_int(lists[0] + 2) + 1, 2);

  // Each curve's colour after it, the primitives, extents and current
  // position of each pass, then the cache, the curves' cache fields and the
  // evaluation's last derivative.
  const auto outcome = [&](bool through_a_run) {
    std::vector<double> out;
    view::reset_curve_cache();
    geometry::set_last_derivative({0.0, 7.0, 7.0, 7.0});
    for (const char* pass : {"measured", "cut afresh", "replayed"}) {
      g.drawn_extents = {9999999, -9999999, 9999999, -9999999};
      MeasuringCanvas measuring;
      view::RecordingCanvas recording;
      view::Canvas& on = pass[0] == 'm' ? static_cast<view::Canvas&>(measuring) : recording;
      view::CurveScratch scratch = view::curve_scratch();
      std::optional<view::CurveRun> run;
      if (through_a_run) run.emplace(scratch, on);
      for (int k = 1; k <= g.curve_count; ++k) {
        int colour = 10;
        if (run)
          run->draw(k, colour);
        else
          view::dibunew(k, scratch, colour, on);
        out.push_back(colour);
      }
      for (const Primitive& p : recording.ops)
        out.insert(out.end(), {double(p.kind), p.x1, p.y1, p.x2, p.y2, double(p.colour)});
      out.insert(out.end(), g.drawn_extents.begin(), g.drawn_extents.end());
      out.insert(out.end(), {on.current_x(), on.current_y(), double(recording.ops.size())});
    }
    append_drawing_leftovers(out);
    return out;
  };
  const std::vector<double> general = outcome(false);
  const std::vector<std::string> general_reports = error_reports();
  const std::vector<double> run = outcome(true);
  ASSERT_EQ(general.size(), run.size());
  for (size_t i = 0; i < general.size(); ++i)
    ASSERT_EQ(std::memcmp(&general[i], &run[i], sizeof(double)), 0) << i << ": " << general[i] << " " << run[i];
  // The same failures reported (the block is reported as it is read).
  EXPECT_FALSE(general_reports.empty());
  const std::vector<std::string> all = error_reports();
  EXPECT_EQ(std::vector<std::string>(all.begin() + std::ptrdiff_t(general_reports.size()), all.end()), general_reports);
}

}  // namespace
