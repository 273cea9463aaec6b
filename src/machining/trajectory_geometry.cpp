// The geometry of the element checks, apart from files and drawing (the
// fuzz target links it alone).
#include <algorithm>
#include <cmath>

#include "machining/trajectory_check.h"

namespace machining {

namespace {

bool is_finite(double v) { return std::isfinite(v); }

// A direction stored as a unit vector times 1000; beyond ten times that it
// is no direction.
constexpr double kLongestDirection = 10000;

bool gouges_trajectory(double d, double radius) { return d < radius && radius - d > 0.02; }

}  // namespace

std::optional<BadRecord> bad_element(const ElementRecords& e, int element, long long point_records) {
  const ToolPathIndexRecord& x = e.index;
  const double parts[] = {x.tool_radius, x.allowance_a, x.allowance_b};
  bool bad = x.first_record < 1 || x.last_record < x.first_record || x.last_record > point_records;
  for (double v : parts) bad = bad || !is_finite(v) || std::fabs(v) > 1e6;
  if (bad) return BadRecord{std::string(kToolPathIndexFile.view()), element};
  for (size_t k = 0; k < e.records.size(); ++k) {
    const ToolPathRecord& p = e.records[k];
    if (p.code < 0) continue;  // a program line
    bool wrong = !is_finite(p.x) || !is_finite(p.y) || !is_finite(p.z);
    if (p.code == 29)
      wrong = wrong || !is_finite(p.dir_x) || !is_finite(p.dir_y) || !is_finite(p.dir_z) ||
              std::hypot(double(p.dir_x), double(p.dir_y), double(p.dir_z)) > kLongestDirection;
    if (wrong) return BadRecord{std::string(kToolPathPointsFile.view()), x.first_record + (long long)k};
  }
  return std::nullopt;
}

std::vector<ElementPoint> element_points(const std::vector<ToolPathRecord>& records, int first_record,
                                         double radius) {
  std::vector<ElementPoint> out;
  out.reserve(records.size());
  for (size_t k = 0; k < records.size(); ++k) {
    const ToolPathRecord& p = records[k];
    if (p.code < 0 || p.path_state < 0 || p.check_state < -1) continue;
    ElementPoint e{first_record + int(k), p.code, p.x, p.y, p.z};
    // Only a code-29 point carries a direction; other codes may hold
    // anything there.
    if (p.code == 29) {
      const double d = radius / 1000;
      e.x += p.dir_x * d, e.y += p.dir_y * d, e.z += p.dir_z * d;
    }
    out.push_back(e);
  }
  return out;
}

TrajectoryReport measure_trajectory(const ContourIndex& c, const std::vector<ElementPoint>& points,
                                    const TrajectoryLimits& lim, TrajectoryWatcher* watch) {
  TrajectoryReport report;
  const ElementPoint* before = nullptr;
  // The gouging segment stays that of the last step that found one.
  TrajectoryGouge held;
  for (const ElementPoint& p : points) {
    if (watch) watch->record(p.record);
    if (p.code == 0) {
      before = &p;
      continue;
    }
    const ElementPoint& p0 = before ? *before : p;
    before = &p;
    if (watch) watch->step(p0, p);
    const PlanePoint s{p0.x, p0.y}, e{p.x, p.y};
    double step_min = 9999, gouge_distance = 9999;
    int gouge_segment = 0;
    const PlaneBox move = PlaneBox::of_move(s, e);
    c.walk_grid(move, lim.margin, [&](const ContourStepRecord& st) {
      const auto [first, last] = c.segment_range(st);
      for (int k = first; k <= last; ++k) {
        const ContourSegmentRecord& r = c.segment(k);
        const PlanePoint a{r.start_x, r.start_y}, b{r.end_x, r.end_y};
        // A segment that cannot lower the step's least distance changes
        // neither it nor the gouge it names.
        if (boxes_farther_than(move, a, b, step_min)) continue;
        if (crosses(s, e, a, b, CrossingRule::kStrict))
          step_min = report.min = 0;
        else
          lower_move_distance(s, e, a, b, lim.min_length, step_min);
        report.min = std::min(report.min, step_min);
        if (!gouges_trajectory(step_min, lim.radius) || !(step_min < gouge_distance)) continue;
        const double length =
            std::sqrt((r.end_x - r.start_x) * (r.end_x - r.start_x) + (r.end_y - r.start_y) * (r.end_y - r.start_y) +
                      (r.end_z - r.start_z) * (r.end_z - r.start_z));
        if (length > 0.003) {
          held.has_segment = true;
          held.ax = r.start_x, held.ay = r.start_y, held.az = r.start_z;
          held.bx = r.end_x, held.by = r.end_y, held.bz = r.end_z;
          held.nax = r.start_i, held.nay = r.start_j, held.nbx = r.end_i, held.nby = r.end_j;
          // The normals drawn point from the contour towards the path.
          if ((r.start_x - s.x) * r.start_i + (r.start_y - s.y) * r.start_j > 0)
            held.nax = -held.nax, held.nay = -held.nay, held.nbx = -held.nbx, held.nby = -held.nby;
        }
        gouge_distance = step_min;
        gouge_segment = k;
      }
      return true;
    });
    // No segment within reach is no gouge, however large the tool: the 9999
    // the search starts from is no distance.
    if (gouge_segment == 0 || !gouges_trajectory(gouge_distance, lim.gouge_radius)) continue;
    TrajectoryGouge g = held;
    g.record = p.record;
    g.x = p.x, g.y = p.y, g.z = p.z;
    g.distance = gouge_distance;
    g.segment = gouge_segment;
    g.from = p0;
    report.gouges.push_back(g);
    if (watch) watch->gouge(g);
  }
  return report;
}

std::vector<ElementPoint> retract_turns(const std::vector<ElementPoint>& points) {
  std::vector<ElementPoint> turns;
  const ElementPoint *w1 = nullptr, *w2 = nullptr;
  for (const ElementPoint& w3 : points) {
    if (w3.code < 1) continue;
    if (w1 && w2 && (w3.x - w2->x) * (w2->x - w1->x) + (w3.y - w2->y) * (w2->y - w1->y) < 0) turns.push_back(*w2);
    w1 = w2;
    w2 = &w3;
  }
  return turns;
}

}  // namespace machining
