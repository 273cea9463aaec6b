#pragma once
// One fuzzing input through the element checks: byte 0 even, the rest is a
// regs44.dat index record (83 bytes) and the reg44.dat records after it;
// odd, the rest is an ISO program whose moves become the element's records
// (a block with a normal as a code-29 point). The element is refused or
// walked by the trajectory check against a fixed contour of 45 segments
// and by the retract check. Aborts on a broken invariant. Shared by the
// fuzzer and the replay of its findings.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cad_io/lines.h"
#include "cad_io/nc_read.h"
#include "machining/contour_index.h"
#include "machining/trajectory_check.h"

namespace trajectory_fuzz {

// A square outline of side 40 in 45 segments, its steps of twenty sharing
// their ends, one level-1 box per three steps and one level-2 box.
inline const machining::ContourIndex& contour() {
  static const machining::ContourIndex c = [] {
    std::vector<machining::ContourSegmentRecord> segs;
    auto at = [](int k) {
      const double s = 40.0 * 4 * k / 45;
      if (s < 40) return std::array<double, 2>{s, 0};
      if (s < 80) return std::array<double, 2>{40, s - 40};
      if (s < 120) return std::array<double, 2>{120 - s, 40};
      return std::array<double, 2>{0, 160 - s};
    };
    for (int k = 0; k < 45; ++k) {
      machining::ContourSegmentRecord r;
      r.start_x = at(k)[0], r.start_y = at(k)[1], r.end_x = at(k + 1)[0], r.end_y = at(k + 1)[1];
      r.start_j = r.end_j = 1;
      segs.push_back(r);
    }
    std::vector<machining::ContourStepRecord> steps;
    for (int first = 1; first <= 45; first = first == 1 ? 19 : first + 20) {
      machining::ContourStepRecord s;
      s.first = first, s.last = std::min(first == 1 ? 19 : first + 20, 45);
      s.x1 = s.y1 = 1e9f, s.x2 = s.y2 = -1e9f;
      for (int k = s.first; k <= s.last; ++k) {
        const auto& r = segs[size_t(k - 1)];
        s.x1 = std::min({s.x1, float(r.start_x), float(r.end_x)}), s.x2 = std::max({s.x2, float(r.start_x), float(r.end_x)});
        s.y1 = std::min({s.y1, float(r.start_y), float(r.end_y)}), s.y2 = std::max({s.y2, float(r.start_y), float(r.end_y)});
      }
      steps.push_back(s);
      if (s.last == 45) break;
    }
    std::vector<machining::PathSampleRecord> l1, l2;
    for (size_t k = 0; k < steps.size(); k += 3) {
      machining::PathSampleRecord b{1e9f, 1e9f, -1e9f, -1e9f, int(k + 1), int(std::min(k + 3, steps.size()))};
      for (int j = b.first_record; j <= b.last_record; ++j) {
        const auto& s = steps[size_t(j - 1)];
        b.min_x = std::min(b.min_x, s.x1), b.min_y = std::min(b.min_y, s.y1);
        b.max_x = std::max(b.max_x, s.x2), b.max_y = std::max(b.max_y, s.y2);
      }
      l1.push_back(b);
    }
    l2.push_back({-1, -1, 41, 41, 1, int(l1.size())});
    machining::ContourIndex i;
    i.assign(std::move(segs), std::move(steps), std::move(l1), std::move(l2));
    return i;
  }();
  return c;
}

// A double as the 4-byte real a writer stores, beyond the range infinite.
inline float single(double v) {
  if (std::fabs(v) > 3.4028234663852886e38) return v > 0 ? HUGE_VALF : -HUGE_VALF;
  return float(v);
}

inline void check(const machining::ElementRecords& e, long long point_records) {
  if (machining::bad_element(e, 1, point_records)) return;
  const double radius = e.radius();
  const auto points = machining::element_points(e.records, e.index.first_record, radius);
  for (const auto& p : points)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) std::abort();
  const machining::TrajectoryLimits limits{radius, radius, std::fabs(radius) + 1, 0.001};
  const auto report = machining::measure_trajectory(contour(), points, limits);
  if (!(report.min >= 0) || report.min > 9999) std::abort();
  for (const auto& g : report.gouges)
    if (g.record < e.index.first_record || g.record > e.index.last_record || g.segment < 1 || g.segment > 45)
      std::abort();
  const auto turns = machining::retract_turns(points);
  if (turns.size() > points.size()) std::abort();
}

inline void run(std::string_view all) {
  if (all.empty()) return;
  const std::string_view rest = all.substr(1);
  machining::ElementRecords e;
  if (all[0] % 2 == 0) {
    if (rest.size() < size_t(machining::kToolPathSlot)) return;
    e.index = machining::tool_path_index_layout.decode(rest.substr(0, machining::kToolPathSlot));
    const std::string_view points = rest.substr(machining::kToolPathSlot);
    const long long count = (long long)(points.size() / machining::kToolPathSlot);
    if (machining::bad_element(e, 1, count)) return;
    for (long long r = e.index.first_record; r <= e.index.last_record; ++r)
      e.records.push_back(machining::tool_path_point_layout.decode(
          points.substr(size_t(r - 1) * machining::kToolPathSlot, machining::kToolPathSlot)));
    check(e, count);
    return;
  }
  cad_io::LineReader in = cad_io::LineReader::from_text(std::string(rest));
  const cad_io::NcProgram p = cad_io::read_iso(in, {});
  for (const auto& m : p.moves) {
    machining::ToolPathRecord r;
    r.code = int16_t(m.code < 0 ? -1 : m.has_normal ? 29 : std::min(m.code, 1));
    r.x = single(m.xyz[0]), r.y = single(m.xyz[1]), r.z = single(m.xyz[2]);
    if (m.has_normal)
      r.dir_x = single(m.normal[0] * 1000), r.dir_y = single(m.normal[1] * 1000), r.dir_z = single(m.normal[2] * 1000);
    e.records.push_back(r);
    if (e.records.size() >= 20000) break;
  }
  if (e.records.empty()) return;
  e.index.tool_radius = single(p.tool_radius);
  e.index.allowance_a = single(p.offset);
  e.index.allowance_b = single(p.offset_b);
  e.index.first_record = 1;
  e.index.last_record = int(e.records.size());
  check(e, (long long)e.records.size());
}

}  // namespace trajectory_fuzz
