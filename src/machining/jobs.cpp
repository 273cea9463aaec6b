#include "machining/jobs.h"

#include <algorithm>
#include <cmath>

#include "cad_io/tool_path_write.h"
#include "frame/command_state.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "geometry/fitting.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "geometry/records.h"
#include "geometry/segments.h"
#include "geometry/store.h"
#include "geometry/vec3.h"
#include "machining/curve_reversal.h"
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

void invcurv(int& curve) {
  // texts: 5371-5373
  rt::Trap t("invcurv ");
  rt::FileTable& f = rt::files();
  geometry::Model& g = geometry::model();
  frame::State& s = frame::state();
  State& m = state();
  curve = std::abs(curve);
  const int c = curve;

  // Everything is read and reversed in memory first: a refusal or a failed
  // read leaves the lists, the tables and the record as they were.
  auto refused = [&](const ReversalRefused& r) {
    rt::Bytes text = frame::text(5371);
    if (r.kind == ReversalRefused::kBadRecord)
      text = frame::text(5372) + rt::Bytes(r.file) + frame::text(5373) + std::to_string(r.record);
    t([&] { frame::show_message(text); });
  };
  ReversalInput in;
  in.curve = c;
  if (c < 1 || c > g.curve_state_table.last_curve() || c > g.curve_end_table.last_curve() ||
      g.curve_state_table.width() < 20 || g.curve_end_table.width() < 20) {
    refused(ReversalRefused(ReversalRefused::kNoMainList, frame::kCurveCache.view(), 0));
    return;
  }
  for (int k = 0; k <= 20; ++k) {
    in.state[size_t(k)] = g.curve_state_table.at(k, c);
    in.ends[size_t(k)] = g.curve_end_table.at(k, c);
  }
  int64_t file_records = 0;
  if (!t([&] { file_records = f.record_count(frame::kFicheFile); })) return;
  std::pair<int64_t, int64_t> span;
  try {
    span = reversal_span(in.state, file_records);
  } catch (const ReversalRefused& r) {
    refused(r);
    return;
  }
  in.block_first = span.first;
  if (!t([&] { in.block = f.get_block(frame::kFicheFile, span.first, span.second - span.first + 1); })) return;
  const int channel = f.free_number();
  bool readable = true;
  if (!t([&] { f.open_random(channel, geometry::kCurveParametersPath, geometry::kCurveParameterSlot); })) return;
  rt::Bytes old_record;
  if (!t([&] {
        old_record = f.get(channel, c);
        try {
          in.record = geometry::decode_curve_parameters(old_record);
        } catch (const rt::Error& e) {
          if (e.number() != rt::kBadRecordLength) throw;
          readable = false;
        }
      })) {
    f.close(channel);
    return;
  }
  CurveReversal r;
  try {
    if (!readable) throw ReversalRefused(ReversalRefused::kBadRecord, geometry::kCurveParametersPath.view(), c);
    r = reverse_curve(std::move(in));
  } catch (const ReversalRefused& why) {
    f.close(channel);
    refused(why);
    return;
  }

  // The record, then the lists in one write; a list write that fails puts
  // the old record back, so the stretch always matches the lists' direction.
  if (!t([&] { f.put(channel, c, geometry::encode_curve_parameters(r.record)); })) {
    f.close(channel);
    return;
  }
  if (!t([&] { f.put_block(frame::kFicheFile, span.first, r.block); })) {
    t([&] { f.put(channel, c, old_record); });
    f.close(channel);
    return;
  }
  t([&] { f.close(channel); });
  for (int k = 0; k <= 20; ++k) {
    g.curve_state_table.at(k, c) = r.state[size_t(k)];
    g.curve_end_table.at(k, c) = r.ends[size_t(k)];
  }
  m.tool_side = r.tool_side;
  m.tool_side_sign = r.tool_side_sign;
  geometry::numerics().tool_side_sign = r.tool_side_sign;
  s.int_settings[frame::kContourOption] = r.normals_reversed;
  s.int_settings[frame::kContourPointsCurrent] = 0;
  auto write_text = [&](const rt::Bytes& path, const rt::Bytes& text) {
    const int ch = f.free_number();
    t([&] { f.open_output(ch, path); });
    t([&] { f.print_part(ch, text); });
    t([&] { f.close(ch); });
  };
  write_text(kReversedListPath, r.last_reversed);
  write_text(geometry::kSampledPath, r.working_list);
}

}  // namespace machining
