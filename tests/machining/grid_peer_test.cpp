// The reach of the segment grid checked by an independent reader (Shapely):
// on seeded polyline contours of thousands of segments, every segment whose
// distance to a query box is within the margin less 0.005 comes out of the
// grid walk.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../geometry/geo_fixture.h"
#include "machining/contour_extraction.h"
#include "machining/contour_index.h"
#include "machining/contour_segments.h"
#include "machining/state.h"
#include "view/state.h"

namespace {

class GridPeer : public GeoTest {
 protected:
  GridPeer() { machining::state() = {}; }
};

// A wandering polyline: steps of 0.05 to 4 units turning by up to 40
// degrees, a repeated point now and then.
std::vector<machining::ListPoint> wander(std::mt19937& rng, int points) {
  std::uniform_real_distribution<double> length(0.05, 4), turn(-0.7, 0.7), unit(0, 1);
  std::vector<machining::ListPoint> out;
  double x = 100, y = -50, heading = 0;
  for (int k = 0; k < points; ++k) {
    out.push_back({x, y, 0, 1, 0, 1, 0, 0, 0});
    if (unit(rng) < 0.02) continue;  // the next point repeats this one
    heading += turn(rng);
    const double l = length(rng);
    x += l * std::cos(heading), y += l * std::sin(heading);
  }
  return out;
}

TEST_F(GridPeer, WalkYieldsEverySegmentWithinTheMarginLessTheShrink) {
  ASSERT_TRUE(started);
  std::mt19937 rng(20241);
  for (int contour = 0; contour < 3; ++contour) {
    machining::split_contour(wander(rng, 3000 + 700 * contour));
    machining::cuadricula();
    const machining::ContourIndex& index = machining::contour_index();
    ASSERT_FALSE(index.fault());
    const int segments = index.segment_records();
    ASSERT_GT(segments, 2900);
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const auto& s : index.segments())
      x0 = std::min({x0, s.start_x, s.end_x}), x1 = std::max({x1, s.start_x, s.end_x}),
      y0 = std::min({y0, s.start_y, s.end_y}), y1 = std::max({y1, s.start_y, s.end_y});

    // Query boxes about the contour (within 10 of a point of it) and a few
    // anywhere in its box: points, thin boxes and boxes, margins from 0.1
    // to 8 (and one of -1).
    struct Query {
      double x0, y0, x1, y1, margin;
      std::set<int> walked;
    };
    std::vector<Query> queries;
    std::uniform_real_distribution<double> ux(x0 - 5, x1 + 5), uy(y0 - 5, y1 + 5), size(0, 6), margin(0.1, 8),
        off(-10, 10);
    std::uniform_int_distribution<int> pick(1, segments);
    for (int q = 0; q < 1500; ++q) {
      const auto& near = index.segment(pick(rng));
      const bool anywhere = q % 10 == 9;
      const double ax = anywhere ? ux(rng) : near.start_x + off(rng), ay = anywhere ? uy(rng) : near.start_y + off(rng);
      const int shape = q % 3;
      const double w = shape == 0 ? 0 : size(rng), h = shape == 1 ? 0 : size(rng);
      queries.push_back({ax, ay, ax + w, ay + h, q == 0 ? -1 : margin(rng), {}});
    }
    std::ostringstream text;
    text.precision(17);
    size_t walked_total = 0;
    for (Query& q : queries) {
      text << q.x0 << " " << q.y0 << " " << q.x1 << " " << q.y1 << " " << q.margin << "\n";
      index.walk_grid({q.x0, q.y0, q.x1, q.y1}, q.margin, [&](const machining::ContourStepRecord& s) {
        const auto [first, last] = index.segment_range(s);
        for (int n = first; n <= last; ++n) q.walked.insert(n);
        return true;
      });
      walked_total += q.walked.size();
    }
    const std::string queries_path = drive.host("c:\\K_T_R\\temp\\queries.txt").string();
    std::ofstream(queries_path) << text.str();
    rt::files().close(55);
    const std::string command = std::string(MACHINING_PYTHON) + " " + PEER_GRID_SCRIPT + " '" +
                                drive.host("c:\\K_T_R\\temp\\trms1.dat").string() + "' " + std::to_string(segments) +
                                " '" + queries_path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[4096];
    while (fgets(buf, sizeof buf, pipe)) out += buf;
    ASSERT_EQ(pclose(pipe), 0) << command << "\n" << out.substr(0, 2000);

    std::istringstream lines(out);
    std::string line;
    size_t q = 0, expected_total = 0, missed = 0;
    for (; std::getline(lines, line) && q < queries.size(); ++q) {
      std::istringstream numbers(line);
      for (int n; numbers >> n;) {
        ++expected_total;
        if (!queries[q].walked.count(n)) {
          if (++missed <= 5)
            ADD_FAILURE() << "contour " << contour << " query " << q << " (margin " << queries[q].margin
                          << ") misses segment " << n;
        }
      }
    }
    EXPECT_EQ(q, queries.size());
    EXPECT_EQ(missed, 0u);
    // The peer found segments near most queries, and the walk looked at a
    // small part of the contour for each.
    EXPECT_GT(expected_total, 2 * queries.size());
    EXPECT_LT(walked_total, queries.size() * size_t(segments) / 10);
  }
  EXPECT_EQ(drive.boxes().count(), 0u);
}

}  // namespace
