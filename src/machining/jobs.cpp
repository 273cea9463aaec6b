#include "machining/jobs.h"

#include <algorithm>
#include <cmath>

#include "cad_io/tool_path_write.h"
#include "frame/command_state.h"
#include "frame/state.h"
#include "frame/working_files.h"
#include "geometry/fitting.h"
#include "geometry/model.h"
#include "geometry/segments.h"
#include "geometry/vec3.h"
#include "machining/contour_extraction.h"
#include "machining/contour_segments.h"
#include "machining/state.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace machining {

namespace {
constexpr int kOperationFile = 87;
constexpr int kStepsPerSegment = 32;

using geometry::Vec3;

// The contour of the job as points along its segments.
std::vector<Vec3> contour_points(int curve) {
  const geometry::Model& g = geometry::model();
  if (curve < 1 || curve > g.curve_table.last_curve()) rt::raise(rt::kSubscriptOutOfRange, "contour");
  std::vector<Vec3> points;
  for (const geometry::SegmentCoefficients& seg : geometry::read_segments(int(g.curve_table.at(10, curve)))) {
    for (int i = points.empty() ? 0 : 1; i <= kStepsPerSegment; ++i) {
      const double s = double(i) / kStepsPerSegment;
      Vec3 p{};
      double power = 1;
      for (const auto& c : seg) {
        for (size_t k = 1; k <= 3; ++k) p[k] += c[k - 1] * power;
        power *= s;
      }
      points.push_back(p);
    }
  }
  return points;
}

// The path of one operation: each contour point moved by `offset` across
// the contour in its plane, to the tool's side.
std::vector<Vec3> offset_path(const std::vector<Vec3>& contour, double offset, int side_sign) {
  std::vector<Vec3> path;
  const size_t n = contour.size();
  for (size_t i = 0; i < n; ++i) {
    const Vec3& a = contour[i == 0 ? 0 : i - 1];
    const Vec3& b = contour[i + 1 < n ? i + 1 : n - 1];
    const double tx = b[1] - a[1], ty = b[2] - a[2], len = std::hypot(tx, ty);
    Vec3 p = contour[i];
    if (len > 1e-12) {
      p[1] += side_sign * offset * ty / len;
      p[2] -= side_sign * offset * tx / len;
    }
    path.push_back(p);
  }
  return path;
}

// The operations of a process list: (tool diameter, allowance) pairs; a
// negative diameter runs with its magnitude.
std::vector<std::pair<double, double>> listed_operations() {
  rt::FileTable& f = rt::files();
  f.close(kOperationFile);
  f.open_input(kOperationFile, frame::temp_path("operac.dat"));
  auto number = [&] { return std::stod(f.line_input(kOperationFile)); };
  const int count = int(number()) + 1;
  std::vector<std::pair<double, double>> ops;
  for (int i = 0; i < count && !f.eof(kOperationFile); ++i) {
    const double diameter = number();
    ops.emplace_back(std::fabs(diameter), number());
  }
  f.close(kOperationFile);
  return ops;
}
// The contour of the job as the tool-path generation reads it: its
// segments and grid the first time, its contour points whenever they are
// not current and always in the zone mode. False when no contour point
// came out.
bool extract_contour(rt::Trap& t, int curve) {
  frame::State& s = frame::state();
  geometry::Model& g = geometry::model();
  auto& st = g.curve_state_table;
  // The sampled points of the curve, as the contour choice takes them.
  if (curve <= st.last_curve() && st.width() >= 17 && st.at(8, curve) == 0)
    t([&] { geometry::nuevacurvatrasmin(curve); });
  if (curve <= st.last_curve() && st.width() >= 17 && st.at(17, curve) == 0) {
    if (s.int_settings[frame::kCurrentCurveClosed] == 1) {
      t([&] { cogeori_cerrada(); });
    } else {
      bool copied = false;
      t([&] { copied = copy_cached_points(curve); });
      if (copied) {
        t([&] { tramossolo(); });
        t([&] { cuadricula(); });
      }
    }
    if (curve <= st.last_curve()) st.at(17, curve) = 1;
  }
  if (s.int_settings[frame::kContourPointsCurrent] == 0 || frame::command_state().current_command == 45) {
    t([&] { cogeori(); });
    if (state().contour_point_count == 0) return false;
    s.int_settings[frame::kContourPointsCurrent] = 1;
  }
  return true;
}
}  // namespace

void opciones_mecanizado(int& result) {
  rt::Trap t("opciones_mecanizado ");
  State& m = state();
  frame::State& s = frame::state();
  result = 0;
  m.job_stopped = 0;
  m.pass_step_a = std::min(m.pass_limit_a, 10.0);
  m.pass_step_b = std::min(m.pass_limit_b, 10.0);
  const int curve = std::abs(s.int_settings[frame::kCurrentCurve]);
  if (curve != 0 && !extract_contour(t, curve)) {
    m.job_stopped = 1;
    return;
  }
  std::vector<Vec3> contour;
  if (curve == 0 || !t([&] { contour = contour_points(curve); }) || contour.size() < 2) {
    m.job_stopped = 1;
    return;
  }
  s.int_settings[frame::kContourPointsCurrent] = 1;
  // One operation with the tool in force, or the operations of the list.
  std::vector<double> offsets;
  if (frame::command_state().current_command == -67) {
    std::vector<std::pair<double, double>> ops;
    if (!t([&] { ops = listed_operations(); }) || ops.empty()) {
      m.job_stopped = 1;
      return;
    }
    for (auto [diameter, allowance] : ops) offsets.push_back(diameter / 2 + allowance);
  } else {
    offsets.push_back(geometry::model().current_radius);
  }
  cad_io::NcProgram program;
  for (double offset : offsets) {
    const std::vector<Vec3> path = offset_path(contour, offset, m.tool_side_sign);
    for (size_t i = 0; i < path.size(); ++i) {
      cad_io::NcMove move;
      move.code = i == 0 ? 0 : 1;
      move.xyz = {path[i][1], path[i][2], path[i][3]};
      move.ends_element = i + 1 == path.size();
      program.moves.push_back(move);
    }
  }
  cad_io::ToolPathSettings settings;
  settings.tool_radius = m.machining_tool_radius;
  settings.offset = m.machining_allowance_a;
  settings.offset_b = m.machining_allowance_b;
  if (!t([&] { cad_io::append_tool_path(program, settings); })) m.job_stopped = 1;
}

void invcurv(int /*curve*/) {
  State& m = state();
  m.tool_side = m.tool_side == 1 ? 2 : 1;
  m.tool_side_sign = m.tool_side == 2 ? -1 : 1;
}

}  // namespace machining
