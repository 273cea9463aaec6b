// The grid check against Shapely (GEOS): seeded tables of thousands of moves
// over closed polyline contours of a few thousand segments, each distance
// compared by tests/machining/peer_grid_check.py.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "machining/grid_check.h"
#include "path_assembly_fixture.h"

namespace {

// Puts seeded random moves through the grid check and has an outside script judge the answers.
// Each move is handed over in the shared real_settings; verisegu leaves its clearance there and
// its verdict in the machining state. Radius, tolerance, contour and moves with their results go
// into one text table per seed, which the script reads after it is closed.
class GridCheckPeer : public PathAssemblyTest {};

TEST_F(GridCheckPeer, DistancesAgreeWithShapely) {
  ASSERT_TRUE(started);
  const double radius = 3, tolerance = 0.01;
  geometry::model().current_radius = radius;
  frame::state().real_settings[frame::kGougeTolerance] = tolerance;
  // With this switch on, an interfering move does not ask its warning in a box.
  machining::state().silent_check = 1;
  for (unsigned seed : {7u, 1234u}) {
    SCOPED_TRACE(seed);
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    // A wavy closed star of 2000 points about the origin.
    std::vector<std::array<double, 2>> points;
    const int n = 2000;
    // A whole number of lobes (5 for seed 7, 7 for seed 1234) brings the sine back to its start
    // after a full turn.
    const double lobes = 3 + seed % 5, depth = 15 + 10 * unit(gen);
    for (int k = 0; k <= n; ++k) {
      const double a = 2 * M_PI * (k % n) / n;
      // The noise is zeroed at k = 0 and k = n, so the last point repeats the first exactly and
      // the contour closes.
      const double r = 60 + depth * std::sin(lobes * a) + 0.3 * unit(gen) * (k % n != 0);
      points.push_back({r * std::cos(a), r * std::sin(a)});
    }
    contour(points);
    const std::string table = drive.root().string() + "/grid_peer_" + std::to_string(seed) + ".txt";
    std::ofstream out(table);
    // 17 significant digits let a double be read back unchanged.
    out.precision(17);
    out << radius << " " << tolerance << "\ncontour " << points.size() << "\n";
    for (const auto& p : points) out << p[0] << " " << p[1] << "\n";
    const int moves = 3000;
    out << "moves " << moves << "\n";
    auto& rs = frame::state().real_settings;
    for (int k = 0; k < moves; ++k) {
      // Mostly short moves near the contour line, some long, some points.
      const double a = 2 * M_PI * unit(gen), r = 30 + 60 * unit(gen);
      const double x1 = r * std::cos(a), y1 = r * std::sin(a);
      // The test for 10 comes first: move 70 is a point, move 7 up to 80 long.
      const double len = k % 10 == 0 ? 0 : (k % 7 == 0 ? 80 : 6) * unit(gen), dir = 2 * M_PI * unit(gen);
      const double x2 = x1 + len * std::cos(dir), y2 = y1 + len * std::sin(dir);
      rs[frame::kCheckedMoveStart] = x1, rs[frame::kCheckedMoveStart + 1] = y1;
      rs[frame::kCheckedMoveEnd] = x2, rs[frame::kCheckedMoveEnd + 1] = y2;
      machining::verisegu();
      out << x1 << " " << y1 << " " << x2 << " " << y2 << " " << rs[frame::kCheckedMoveClearance] << " "
          << machining::state().gouge_verdict << "\n";
    }
    // Closing flushes the table before the script opens it.
    out.close();
    const std::string command = std::string(MACHINING_PYTHON) + " " + PEER_GRID_CHECK_SCRIPT + " '" + table + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string said;
    char buf[512];
    while (fgets(buf, sizeof buf, pipe)) said += buf;
    EXPECT_EQ(pclose(pipe), 0) << said;
    EXPECT_EQ(said.rfind("ok", 0), 0u) << said;
    RecordProperty("peer_verdict_" + std::to_string(seed), said);
  }
}

}  // namespace
