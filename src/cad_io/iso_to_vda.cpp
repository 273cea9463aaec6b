/*
 * Collects the positions of an NC program into runs that end at each rapid move, then writes each
 * run as one VDA curve of straight segments. polylines_as_vda relies on iso_runs never handing out
 * a run of fewer than two points.
 */
#include "cad_io/iso_to_vda.h"

namespace cad_io {

std::vector<std::vector<std::array<double, 3>>> iso_runs(const NcProgram& program) {
  std::vector<std::vector<std::array<double, 3>>> runs;
  std::vector<std::array<double, 3>> list;
  auto write = [&] {
    if (list.size() > 1) runs.push_back(list);
  };
  auto add = [&](const std::array<double, 3>& p) {
    list.push_back(p);
    // The last point starts the next run as well, so the two curves join; if nothing follows,
    // write drops that single point.
    if (list.size() >= kMaxRunPoints) {
      write();
      const auto last = list.back();
      list.assign(1, last);
    }
  };
  std::array<double, 3> at{};
  std::vector<geometry::Vec3> arc;
  for (const NcMove& m : program.moves) {
    if (m.code < 0) continue;
    if (m.code >= 2) {
      arc.clear();
      arc_move_points(vec3(at), m, {}, arc);
      for (size_t k = 1; k < arc.size(); ++k) add({arc[k][1], arc[k][2], arc[k][3]});
    } else {
      add(m.xyz);
    }
    at = m.xyz;
    if (m.code == 0) {
      write();
      list.clear();
    }
  }
  write();
  return runs;
}

std::string polylines_as_vda(const std::vector<std::vector<std::array<double, 3>>>& runs, const VdaCards& cards) {
  VdaWriter w(cards);
  w.header();
  std::vector<VdaSegment> segments;
  for (const auto& run : runs) {
    segments.assign(run.size() - 1, {});
    // Each coordinate is start plus difference: going from 2 to 5 gives coefficients 2 and 3.
    for (size_t k = 0; k + 1 < run.size(); ++k)
      for (size_t c = 0; c < 3; ++c) segments[k].coef[c] = {run[k][c], run[k + 1][c] - run[k][c]};
    w.curve(segments);
  }
  w.finish();
  return w.text();
}

}  // namespace cad_io
