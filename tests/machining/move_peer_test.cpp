// The move and trajectory checks against an independent measure: Shapely's
// distances from seeded moves and an element's steps to a polyline contour
// (peer_moves.py). Skipped only where python3-shapely is missing.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "../geometry/geo_fixture.h"
#include "frame/numbered_settings.h"
#include "machining/arc_tracing.h"
#include "machining/contour_segments.h"
#include "machining/move_checks.h"
#include "machining/state.h"
#include "machining/trajectory_check.h"
#include "runtime/files.h"

#include "support/peers.h"

namespace {

// Each seed builds a random contour, runs the move checks and one whole-element check on it, and
// writes the inputs beside the measured results into one text table. A Python script then measures
// the same geometry and judges the table, so the table's line order and record numbers are the
// contract between the two sides.
class MovePeer : public GeoTest {};

// Reads to the end of the output before pclose, which then yields the wait status: 0 only if the
// command exited normally with 0. Error output is captured only where the command redirects it.
std::string run(const std::string& command, int& status) {
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  if (!pipe) return out;
  char buf[512];
  while (fgets(buf, sizeof buf, pipe)) out += buf;
  status = pclose(pipe);
  return out;
}

TEST_F(MovePeer, DistancesEqualShapelysOnSeededMovesAndAnElement) {
  ASSERT_TRUE(started);
  int status = 0;
  run(std::string(MACHINING_PYTHON) + " -c 'import shapely' 2>/dev/null", status);
  KTR_NEED_PEER(status == 0, "Shapely (python3-shapely)");
  auto& m = machining::state();
  auto& f = frame::state();
  const double radius = 3;
  geometry::model().current_radius = radius;
  f.real_settings[frame::kGougeTolerance] = 0.5;
  f.real_settings[frame::kVanishingLength] = 1e-6;
  f.int_settings[frame::kCurrentCurve] = 1;
  // Thousands of moves may gouge; veriseg still sets its verdict but shows no box.
  m.silent_check = 1;

  for (unsigned seed : {7u, 2024u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    // A closed star of 900 points between radii 45 and 55: 900 segments, a
    // multiple of 20, whose last segment the last step still covers.
    std::vector<machining::ListPoint> contour;
    const int n = 900;
    for (int k = 0; k < n; ++k) {
      // The jitter stays below one angular step, so the angles keep rising and the outline cannot
      // cross itself: point 10 lies between 4 and 4.32 degrees, point 11 starts at 4.4.
      const double a = 2 * M_PI * (k + 0.8 * unit(rng)) / n, r = 45 + 10 * unit(rng);
      contour.push_back({r * std::cos(a), r * std::sin(a), 0, 1, std::cos(a), std::sin(a), 0, 0, 0});
    }
    contour.push_back(contour.front());
    machining::split_contour(contour);
    machining::cuadricula();
    ASSERT_GT(m.segment_count, 40);

    const std::string table = drive.host("c:\\K_T_R\\temp\\peer_moves.txt").string();
    std::ofstream out(table);
    // 17 digits bring a double back unchanged, so both sides measure the same geometry.
    out.precision(17);
    out << "radius " << radius << "\ncontour " << contour.size() << "\n";
    for (const auto& p : contour) out << p.x << " " << p.y << "\n";
    // Moves around the contour: short and long, a tenth of them points.
    for (int k = 0; k < 4000; ++k) {
      const double a = 2 * M_PI * unit(rng), r = 40 + 20 * unit(rng);
      const double x1 = r * std::cos(a), y1 = r * std::sin(a);
      // Multiplying two draws favours short moves, 3 long on average. At length 0 the end equals
      // the start exactly.
      const double len = k % 10 == 0 ? 0 : 12 * unit(rng) * unit(rng), dir = 2 * M_PI * unit(rng);
      const double x2 = x1 + len * std::cos(dir), y2 = y1 + len * std::sin(dir);
      double repass = -1;
      machining::check_repass_path(x1, y1, x2, y2, repass);
      auto& rs = f.real_settings;
      // veriseg takes its move from these settings, so they must be filled before the call.
      rs[frame::kCheckedMoveStart] = x1, rs[frame::kCheckedMoveStart + 1] = y1;
      rs[frame::kCheckedMoveEnd] = x2, rs[frame::kCheckedMoveEnd + 1] = y2;
      machining::veriseg();
      out << "move " << x1 << " " << y1 << " " << x2 << " " << y2 << " " << repass << " "
          << rs[frame::kCheckedMoveClearance] << " " << m.gouge_verdict << "\n";
    }
    // An element of 3000 feed points wandering outside the contour.
    std::vector<machining::ToolPathRecord> recs;
    for (int k = 0; k < 3000; ++k) {
      // Radii run from 55 to 59 around a contour reaching at most 55, so some steps come closer
      // than the tool radius of 3 and others stay clear.
      const double a = 2 * M_PI * k / 3000, r = 55 + radius - 3 + 4 * unit(rng);
      machining::ToolPathRecord p;
      p.code = 1;
      p.x = float(r * std::cos(a)), p.y = float(r * std::sin(a));
      recs.push_back(p);
    }
    auto& files = rt::files();
    files.open_random(90, machining::kToolPathPointsFile, machining::kToolPathSlot);
    // Taken before the count grows; the second seed's element follows the first one's records.
    const int first = f.int_settings[frame::kToolPathRecordCount] + 1;
    for (const auto& p : recs)
      files.put(90, ++f.int_settings[frame::kToolPathRecordCount], machining::tool_path_point_layout.encode(p));
    files.close(90);
    machining::ToolPathIndexRecord idx;
    idx.tool_radius = float(radius);
    idx.first_record = first;
    idx.last_record = f.int_settings[frame::kToolPathRecordCount];
    idx.contour_curve = 1;
    files.open_random(90, machining::kToolPathIndexFile, machining::kToolPathSlot);
    files.put(90, ++f.int_settings[frame::kToolPathElementCount], machining::tool_path_index_layout.encode(idx));
    files.close(90);
    const machining::TrajectoryReport report = machining::veritray(f.int_settings[frame::kToolPathElementCount]);
    // Without a gouge, the comparison of gouge records would prove nothing.
    ASSERT_FALSE(report.gouges.empty());
    out << "element " << recs.size() << " " << report.min << "\n";
    // Writes the coordinates as rounded to float, the values veritray read, under the same record
    // numbers the gouge lines use.
    for (size_t k = 0; k < recs.size(); ++k) out << first + int(k) << " " << double(recs[k].x) << " " << double(recs[k].y) << "\n";
    for (const auto& g : report.gouges) out << "gouge " << g.record << "\n";
    // Flushes the table before the script opens it.
    out.close();

    const std::string verdict = run(std::string(MACHINING_PYTHON) + " " + PEER_MOVES_SCRIPT + " '" + table + "' 2>&1", status);
    EXPECT_EQ(status, 0) << verdict;
    EXPECT_EQ(verdict.rfind("ok", 0), 0u) << verdict;
    RecordProperty("peer_verdict_" + std::to_string(seed), verdict);
  }
  EXPECT_TRUE(error_reports().empty());
}

}  // namespace
