// The further-loop search: the walk over a self-crossing contour (a table of
// crossings), its bound, and otros_lazos and the job driver's search on
// stored curves (the flag, curv1.mm1, curv1.1mm, fiche1mm.dat and the curve's
// fields 11 to 16).

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "frame/texts.h"
#include "frame/working_files.h"
#include "runtime/files.h"
#include "geometry/fitting.h"
#include "geometry/numerics.h"
#include "machining/contour_extraction.h"
#include "machining/further_loops.h"
#include "path_assembly_fixture.h"

namespace {

using machining::ListPoint;
using machining::LoopWalk;
using Vertex = std::array<double, 2>;

class FurtherLoops : public PathAssemblyTest {
 protected:
  FurtherLoops() {
    geometry::model().current_radius = 5;
    machining::state().tool_side = 1;
    geometry::numerics().tool_side_sign = 1;
  }

  // The polyline through the vertices sampled about every `step`, each
  // edge one element, the normals on the right of the running direction
  // and U 1 (the last point closes the last edge).
  static std::vector<ListPoint> polyline(const std::vector<Vertex>& v, double step = 1.0) {
    std::vector<ListPoint> out;
    for (size_t e = 0; e + 1 < v.size(); ++e) {
      const double dx = v[e + 1][0] - v[e][0], dy = v[e + 1][1] - v[e][1], l = std::hypot(dx, dy);
      const int n = std::max(1, int(std::ceil(l / step - 1e-9)));
      for (int k = 0; k < n; ++k) {
        const double s = double(k) / n;
        out.push_back({v[e][0] + s * dx, v[e][1] + s * dy, 0, int(e) + 1, dy / l, -dx / l, 0, 7, 1});
      }
      if (e + 2 == v.size()) out.push_back({v[e + 1][0], v[e + 1][1], 0, int(e) + 1, dy / l, -dx / l, 0, 7, 1});
    }
    return out;
  }

  // The walk on the points as the job driver splits them (the whole curve)
  // and grids them.
  LoopWalk walk(const std::vector<ListPoint>& points, int side_sign, bool closed = false) {
    machining::state().whole_curve_split = 1;
    machining::split_contour(points);
    machining::state().whole_curve_split = 0;
    machining::cuadricula();
    machining::LoopWalkRules rules;
    rules.side_sign = side_sign;
    rules.closed = closed;
    rules.last_segment = machining::state().last_contour_segment;
    rules.radius = geometry::model().current_radius;
    return machining::walk_further_loops(machining::contour_index(), rules);
  }

  // A stored curve of straight segments through the vertices, sampled into
  // fiche1mm.dat as the contour choice samples it, and made the current curve.
  int stored_curve(const std::vector<Vertex>& v) {
    std::vector<std::vector<std::array<double, 3>>> segments;
    for (size_t e = 0; e + 1 < v.size(); ++e)
      segments.push_back({{v[e][0], v[e][1], 0}, {v[e + 1][0] - v[e][0], v[e + 1][1] - v[e][1], 0}});
    const int c = add_curve(segments);
    frame::state().int_settings[frame::kCurrentCurve] = c;
    geometry::nuevacurvatrasmin(c);
    return c;
  }
  // The lines of a text file, without their CR LF.
  std::vector<std::string> lines_of(const std::string& path) const {
    std::vector<std::string> out;
    const std::string text = drive.read(path);
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find("\r\n", at);
      if (end == std::string::npos) end = text.size();
      out.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return out;
  }
  // The comma-separated numbers of a point line.
  static std::vector<double> values_of(const std::string& line) {
    std::vector<double> out;
    for (size_t at = 0; at <= line.size();) {
      size_t end = line.find(',', at);
      if (end == std::string::npos) end = line.size();
      out.push_back(std::stod(line.substr(at, end - at)));
      at = end + 1;
    }
    return out;
  }
  static constexpr const char* kWalked = "c:\\K_T_R\\temp\\curv1.mm1";
  static constexpr const char* kList = "c:\\K_T_R\\temp\\curv1.1mm";

  static bool passes_near(const LoopWalk& w, double x, double y, double tol = 0.0015) {
    return std::any_of(w.points.begin(), w.points.end(),
                       [&](const ListPoint& p) { return std::hypot(p.x - x, p.y - y) <= tol; });
  }
};

// A curve that runs right, loops anticlockwise above its own line and leaves
// downwards through it at (6.3, 0).
const std::vector<Vertex> kAlpha{{0, 0}, {10.5, 0}, {10.5, 4.5}, {6.3, 4.5}, {6.3, -4.5}, {14.5, -4.5}};

TEST_F(FurtherLoops, ACurveWithoutCrossingsIsWrittenOnce) {
  ASSERT_TRUE(started);
  const auto points = polyline({{0, 0}, {10, 0}, {10, 10}, {3, 10}});
  const LoopWalk w = walk(points, 1);
  EXPECT_EQ(w.crossings, 0);
  EXPECT_EQ(w.stop, LoopWalk::kEnded);
  // Each point once; where the element changes the shared point again with
  // the new element counter.
  ASSERT_EQ(w.points.size(), points.size() + 2);
  int repeats = 0;
  for (size_t n = 0; n < w.points.size(); ++n) {
    const ListPoint& p = w.points[n];
    EXPECT_EQ(p.k, 0);
    EXPECT_EQ(p.r, 30000);
    EXPECT_EQ(std::fabs(p.u), 1);
    if (n == 0) continue;
    const ListPoint& q = w.points[n - 1];
    if (p.x == q.x && p.y == q.y) {
      ++repeats;
      EXPECT_EQ(p.c, q.c + 1) << n;
    } else {
      EXPECT_EQ(p.c, q.c) << n;
    }
  }
  EXPECT_EQ(repeats, 2);
  EXPECT_EQ(w.points.front().c, 1);
  EXPECT_EQ(w.points.back().c, 3);
  // The first point turns from no normal at all.
  EXPECT_EQ(w.points.front().u, -1);
  EXPECT_EQ(w.points.back().x, 3);
  EXPECT_EQ(w.points.back().y, 10);
}

TEST_F(FurtherLoops, CrossingsOfTheWalk) {
  ASSERT_TRUE(started);
  struct Case {
    const char* what;
    std::vector<Vertex> vertices;
    int side_sign;
    bool closed;
    int crossings;
  };
  const std::vector<Vertex> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  auto beyond_end = [](double gap) {
    // The first edge ends at (10, 0); a later edge passes `gap` beyond
    // that end, parallel to the second edge.
    return std::vector<Vertex>{{0, 0}, {10, 0}, {10, -10}, {20, -10}, {20, 10.5}, {10 + gap, 10.5}, {10 + gap, -5}};
  };
  const Case cases[] = {
      {"a loop away from the tool", kAlpha, 1, false, 1},
      {"a loop on the tool side, walked back and left at the same crossing", kAlpha, -1, false, 2},
      {"a closed contour: first and last segment are neighbours", square, 1, true, 0},
      {"the same contour taken as open meets its start", square, 1, false, 1},
      {"0.0005 beyond the end is at the end", beyond_end(0.0005), -1, false, 2},
      {"0.002 beyond the end is no crossing", beyond_end(0.002), -1, false, 0},
      {"a straight run", {{0, 0}, {30, 0}}, 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LoopWalk w = walk(polyline(c.vertices), c.side_sign, c.closed);
    EXPECT_EQ(w.crossings, c.crossings);
    EXPECT_EQ(w.stop, LoopWalk::kEnded);
  }
}

TEST_F(FurtherLoops, TheWalkTurnsTowardsTheTool) {
  ASSERT_TRUE(started);
  // Tool outside the loop: the loop is cut off at the crossing.
  LoopWalk w = walk(polyline(kAlpha), 1);
  ASSERT_EQ(w.crossings, 1);
  EXPECT_TRUE(passes_near(w, 6.3, 0));
  for (const ListPoint& p : w.points) EXPECT_LE(p.y, 1e-9) << p.x;
  EXPECT_DOUBLE_EQ(w.points.back().x, 14.5);
  EXPECT_DOUBLE_EQ(w.points.back().y, -4.5);

  // Tool inside: the walk turns up into the loop and runs it backwards,
  // every point with its normal negated (on the top edge the tool-side
  // normal (0, -1) becomes (0, 1)), then leaves at the same crossing.
  w = walk(polyline(kAlpha), -1);
  ASSERT_EQ(w.crossings, 2);
  EXPECT_TRUE(passes_near(w, 10.5, 4.5));
  int top = 0;
  for (const ListPoint& p : w.points)
    if (p.y == 4.5 && p.x > 6.5 && p.x < 10.4) {
      ++top;
      EXPECT_EQ(p.i, 0);
      EXPECT_EQ(p.j, 1);
    }
  EXPECT_GT(top, 2);
  EXPECT_DOUBLE_EQ(w.points.back().x, 14.5);
}

TEST_F(FurtherLoops, ACrossingAtTheStartOfTheCrossedSegmentGoesOnAfterIt) {
  ASSERT_TRUE(started);
  // The downward edge has a point of its own at (6.3, 0): two of its
  // segments meet the walked one there, at the same t.
  const LoopWalk w = walk(polyline({{0, 0}, {10.5, 0}, {10.5, 4}, {6.3, 4}, {6.3, -4}, {14.5, -4}}), 1);
  ASSERT_EQ(w.crossings, 1);
  const auto at = std::find_if(w.points.begin(), w.points.end(),
                               [](const ListPoint& p) { return std::hypot(p.x - 6.3, p.y) < 1e-9; });
  ASSERT_NE(at, w.points.end());
  ASSERT_NE(at + 1, w.points.end());
  // The segment from (6.3, 0) down is passed over: the walk enters the one
  // after it just past its start.
  EXPECT_NEAR((at + 1)->x, 6.3, 1e-9);
  EXPECT_NEAR((at + 1)->y, -1.001, 1e-9);
}

// The points as they are, each with the right-hand normal of the chord
// through its neighbours.
std::vector<ListPoint> corners(const std::vector<Vertex>& v) {
  std::vector<ListPoint> out;
  for (size_t n = 0; n < v.size(); ++n) {
    const Vertex& a = v[n == 0 ? 0 : n - 1];
    const Vertex& b = v[std::min(n + 1, v.size() - 1)];
    const double dx = b[0] - a[0], dy = b[1] - a[1], l = std::hypot(dx, dy);
    out.push_back({v[n][0], v[n][1], 0, 1, dy / l, -dx / l, 0, 7, 1});
  }
  return out;
}

// Contours on which a walk that may take a crossing again goes round for
// ever: it ends once no crossing is left that it has not taken, or stops
// after as many crossings as the contour has segments.
TEST_F(FurtherLoops, NoCrossingIsTakenTwice) {
  ASSERT_TRUE(started);
  struct Case {
    std::vector<Vertex> v;
    int side_sign;
    LoopWalk::Stop stop;
    int crossings;
  };
  const Case cases[] = {
      {{{1.5, 1}, {1.5, 0.5}, {2, 4}, {3.5, 2.5}, {3.5, 2}, {0.5, 0.5}}, -1, LoopWalk::kEnded, 3},
      {{{0.25, 0.75}, {0, 1}, {0.75, 2.75}, {0, 0.5}, {1.5, 3}, {1, 2}}, -1, LoopWalk::kEnded, 3},
      {{{4, 3}, {4, 1.5}, {2, 2}, {3.5, 4}, {3, 0}, {3.5, 1.5}, {3, 3}, {1, 2.5}, {4, 2.5}}, 1,
       LoopWalk::kTooManyCrossings, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v.size());
    const LoopWalk w = walk(corners(c.v), c.side_sign);
    EXPECT_EQ(w.stop, c.stop);
    EXPECT_EQ(w.crossings, c.crossings);
  }
}

TEST_F(FurtherLoops, AWalkThatStopsKeepsTheCurvesOwnPoints) {
  ASSERT_TRUE(started);
  const int c = stored_curve({{4, 3}, {4, 1.5}, {2, 2}, {3.5, 4}, {3, 0}, {3.5, 1.5}, {3, 3}, {1, 2.5}, {4, 2.5}});
  auto& st = geometry::model().curve_state_table;
  const int before = geometry::numerics().sampled_line_count;
  machining::state().whole_curve_split = 1;
  machining::split_contour(corners({{4, 3}, {4, 1.5}, {2, 2}, {3.5, 4}, {3, 0}, {3.5, 1.5}, {3, 3}, {1, 2.5}, {4, 2.5}}));
  machining::state().whole_curve_split = 0;
  machining::cuadricula();
  drive.write_text(kList, "own points\n");
  const size_t boxes = drive.boxes().count();
  machining::state().tool_side = 1;
  machining::otros_lazos();
  ASSERT_EQ(drive.boxes().count(), boxes + 1);
  EXPECT_EQ(drive.boxes().records().back().text(),
            frame::text(6895) + std::to_string(c) + frame::text(6896));
  EXPECT_EQ(machining::state().further_loop_found, 0);
  EXPECT_EQ(st.at(11, c), -1);
  EXPECT_EQ(st.at(13, c), 0);
  EXPECT_EQ(geometry::numerics().sampled_line_count, before);
  EXPECT_EQ(drive.read(kList), "own points\r\n");
}

TEST_F(FurtherLoops, TheWalkDrawsItsSegmentsAndCrossings) {
  ASSERT_TRUE(started);
  frame::state().int_settings[frame::kCurrentCurve] = 0;
  machining::state().whole_curve_split = 1;
  machining::split_contour(polyline(kAlpha));
  machining::state().whole_curve_split = 0;
  machining::cuadricula();
  machining::otros_lazos();
  EXPECT_EQ(machining::state().further_loop_found, 1);
  EXPECT_FALSE(in_colour(11, {view::Primitive::kLine}).empty());
  EXPECT_FALSE(in_colour(12, {view::Primitive::kCircle}).empty());
}

TEST_F(FurtherLoops, TheJobDriversSearchStoresALoopFreePathPerSide) {
  ASSERT_TRUE(started);
  const int c = stored_curve(kAlpha);
  auto& st = geometry::model().curve_state_table;
  ASSERT_EQ(st.at(8, c), 1);
  const int own_first = st.at(9, c), own_last = st.at(10, c);
  for (int side : {1, 2}) {
    SCOPED_TRACE(side);
    const int field = side == 1 ? 11 : 12, first_field = side == 1 ? 13 : 15;
    machining::state().tool_side = side;
    const int before = geometry::numerics().sampled_line_count;
    const size_t boxes = drive.boxes().count();
    EXPECT_TRUE(machining::search_further_loops(c));
    EXPECT_EQ(machining::state().further_loop_found, 1);
    EXPECT_EQ(machining::tool_side_sign(), side == 1 ? 1 : -1);
    ASSERT_EQ(drive.boxes().count(), boxes + 1);
    EXPECT_EQ(drive.boxes().records().back().text(), frame::text(922));
    EXPECT_EQ(st.at(field, c), 1);
    // The walked path replaces the job's list and is appended to the
    // cache behind what it held, one 202-character record a line.
    const std::vector<std::string> walked = lines_of(kWalked);
    const std::vector<std::string> list = lines_of(kList);
    ASSERT_EQ(list.size(), walked.size());
    ASSERT_GT(walked.size(), 3u);
    // The walk's normals and U signs point to the tool; the list holds them
    // in the curve's own sense, which the extraction turns to the tool side:
    // on side 2, I, J and U change sign, everything else stays.
    for (size_t n = 0; n < walked.size(); ++n) {
      const std::vector<double> w = values_of(walked[n]), l = values_of(list[n]);
      ASSERT_EQ(w.size(), 9u) << walked[n];
      ASSERT_EQ(l.size(), 9u) << list[n];
      for (size_t k = 0; k < 9; ++k) {
        const double sign = side == 2 && (k == 4 || k == 5 || k == 8) ? -1 : 1;
        EXPECT_DOUBLE_EQ(l[k], sign * w[k]) << n << " " << k;
      }
    }
    EXPECT_EQ(st.at(first_field, c), before + 1);
    EXPECT_EQ(st.at(first_field + 1, c), before + int(walked.size()));
    EXPECT_EQ(geometry::numerics().sampled_line_count, before + int(walked.size()));
    const std::string stored = rt::files().get_block(frame::kFicheFile, before + 1, int64_t(walked.size()));
    for (size_t n = 0; n < walked.size(); ++n) {
      EXPECT_EQ(stored.substr(n * 202, 202), list[n] + std::string(202 - list[n].size(), ' ')) << n;
      // X, Y, Z, C, I, J, then K 0 and R 30000.
      EXPECT_NE(walked[n].find(",0,30000,"), std::string::npos) << walked[n];
    }
    // The curve's own points are kept; the next extraction on this side
    // takes the stored path.
    EXPECT_EQ(st.at(9, c), own_first);
    EXPECT_EQ(st.at(10, c), own_last);
    geometry::numerics().tool_side_sign = side == 1 ? 1 : -1;
    ASSERT_TRUE(machining::copy_cached_points(c));
    const std::vector<std::string> again = lines_of(kList);
    ASSERT_EQ(again.size(), walked.size());
    EXPECT_EQ(again.front(), list.front() + std::string(202 - list.front().size(), ' '));
    // A side searched once is not searched again.
    EXPECT_FALSE(machining::search_further_loops(c));
    EXPECT_EQ(drive.boxes().count(), boxes + 1);
  }
  // Both paths stay where they were stored.
  EXPECT_EQ(st.at(14, c) + 1, st.at(15, c));
}

TEST_F(FurtherLoops, ACurveWithoutCrossingsIsMarkedSearched) {
  ASSERT_TRUE(started);
  const int c = stored_curve({{0, 0}, {10, 0}, {10, 10}, {2, 10}});
  auto& st = geometry::model().curve_state_table;
  const int before = geometry::numerics().sampled_line_count;
  const int64_t records = rt::files().record_count(frame::kFicheFile);
  const size_t boxes = drive.boxes().count();
  machining::state().tool_side = 2;
  EXPECT_FALSE(machining::search_further_loops(c));
  EXPECT_EQ(machining::state().further_loop_found, 0);
  EXPECT_EQ(st.at(12, c), -1);
  EXPECT_EQ(st.at(11, c), 0);
  for (int k = 13; k <= 16; ++k) EXPECT_EQ(st.at(k, c), 0) << k;
  EXPECT_EQ(geometry::numerics().sampled_line_count, before);
  EXPECT_EQ(rt::files().record_count(frame::kFicheFile), records);
  EXPECT_EQ(drive.boxes().count(), boxes);
  // The job's list is the curve's own points; the walk wrote each once.
  const std::vector<std::string> list = lines_of(kList), walked = lines_of(kWalked);
  EXPECT_EQ(list.size(), size_t(st.at(10, c) - st.at(9, c) + 1));
  ASSERT_FALSE(walked.empty());
  for (const std::string& l : walked) EXPECT_NE(l.find(",0,30000,"), std::string::npos) << l;
  EXPECT_EQ(list.front().size(), 202u);
}

}  // namespace
