#include "machining/jobs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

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
#include "machining/job_files.h"
#include "machining/path_writers.h"
#include "machining/curve_reversal.h"
#include "machining/contour_extraction.h"
#include "machining/contour_segments.h"
#include "machining/state.h"
#include "machining/trajectory_check.h"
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

// The unit offset direction at each contour point: across the contour in
// its plane, to the tool's side. The side is the one the tool drawing shows:
// the curve's start normal times the side sign.
std::vector<Vec3> offset_directions(const std::vector<Vec3>& contour, int side_sign, int curve) {
  const geometry::Model& g = geometry::model();
  if (curve >= 1 && curve <= g.curve_end_table.last_curve() && g.curve_end_table.width() >= 14 && contour.size() >= 2) {
    // With the normals reversed (contour option 1) the drawing turns them round.
    const double d = frame::state().int_settings[frame::kContourOption] == 1 ? -1.0 : 1.0;
    const double nx = d * g.curve_end_table.at(12, curve), ny = d * g.curve_end_table.at(13, curve);
    const double tx = contour[1][1] - contour[0][1], ty = contour[1][2] - contour[0][2];
    // (ty, -tx) lies on the right of the run; the normal says which side is +1.
    if (ty * nx - tx * ny < 0) side_sign = -side_sign;
  }
  std::vector<Vec3> dirs;
  const size_t n = contour.size();
  for (size_t i = 0; i < n; ++i) {
    const Vec3& a = contour[i == 0 ? 0 : i - 1];
    const Vec3& b = contour[i + 1 < n ? i + 1 : n - 1];
    const double tx = b[1] - a[1], ty = b[2] - a[2], len = std::hypot(tx, ty);
    Vec3 d{};
    if (len > 1e-12) {
      d[1] = side_sign * ty / len;
      d[2] = -side_sign * tx / len;
    }
    dirs.push_back(d);
  }
  return dirs;
}

// An operation: the tool radius, the two allowances and the element kind.
struct Operation {
  double tool_radius = 0, allowance_a = 0, allowance_b = 0;
  int16_t kind = 1;
};

// Each operation's path: the contour points with their offset directions,
// first as the run's preliminary path, then as one element of the tool
// path whose points the readers move by the operation's total radius.
void write_path(const std::vector<Vec3>& contour, const std::vector<Operation>& ops) {
  State& m = state();
  frame::State& s = frame::state();
  geometry::Model& g = geometry::model();
  const std::vector<Vec3> dirs = offset_directions(contour, m.tool_side_sign, std::abs(s.int_settings[frame::kCurrentCurve]));
  const size_t n = contour.size();
  // Each operation runs with its own total radius; the one in force comes
  // back afterwards, also when a write fails.
  struct Restore {
    double& radius;
    double kept;
    ~Restore() { radius = kept; }
  } restore{g.current_radius, g.current_radius};
  ToolPathWriter w;
  ToolPathRecord rec;
  for (const Operation& op : ops) {
    g.current_radius = op.tool_radius + op.allowance_a + op.allowance_b;
    auto centre = [&](size_t i) {
      return std::array<double, 3>{contour[i][1] + g.current_radius * dirs[i][1],
                                   contour[i][2] + g.current_radius * dirs[i][2], contour[i][3]};
    };
    begin_preliminary_path();
    for (size_t i = 0; i < n; ++i) {
      const int element = i == 0 ? 1 : int((i - 1) / kStepsPerSegment) + 1;
      const auto next = centre(i + 1 < n ? i + 1 : i);
      m.segment_tag = element;
      ponereg44_new(0, 0, 29, contour[i][1], contour[i][2], contour[i][3], dirs[i][1] * 1000, dirs[i][2] * 1000,
                    element, m.tool_side_sign, next[0], next[1], next[2]);
    }
    end_preliminary_path();
    for (size_t i = 0; i < n; ++i)
      w.ponereg44(rec, 29, contour[i][1], contour[i][2], contour[i][3], dirs[i][1] * 1000, dirs[i][2] * 1000,
                  0, 1);
    ToolPathIndexRecord idx = w.element_template();
    idx.element_kind = op.kind;
    idx.tool_radius = rt::single(op.tool_radius);
    idx.allowance_a = rt::single(op.allowance_a);
    idx.allowance_b = rt::single(op.allowance_b);
    idx.element_flag = 1;
    idx.job_flag = 1;
    idx.contour_curve = s.int_settings[frame::kCurrentCurve];
    w.end_element(idx);
  }
  w.close();
}

// The operations of a process list: (tool diameter, allowance) pairs; a
// negative diameter runs with its magnitude.
std::vector<std::pair<double, double>> listed_operations() {
  rt::FileTable& f = rt::files();
  f.close(kOperationFile);
  f.open_input(kOperationFile, kOperationsPath);
  auto number = [&] { return std::stod(f.line_input(kOperationFile)); };
  const int count = int(number()) + 1;
  std::vector<std::pair<double, double>> ops;
  for (int i = 0; i < count && !f.eof(kOperationFile); ++i) {
    const double diameter = number();
    ops.emplace_back(diameter, number());
  }
  f.close(kOperationFile);
  return ops;
}
}  // namespace

bool extract_contour(rt::Trap& t, int curve) {
  frame::State& s = frame::state();
  geometry::Model& g = geometry::model();
  auto& st = g.curve_state_table;
  // The sampled points of the curve, as the contour choice takes them.
  if (curve <= st.last_curve() && st.width() >= 17 && st.at(8, curve) == 0)
    t([&] { geometry::nuevacurvatrasmin(curve); });
  // A curve not yet searched for further loops on this side is first split
  // whole (repeated points dropped), as that search takes it.
  const int loop_field = state().tool_side_sign == -1 ? 12 : 11;
  const bool split_whole = curve <= st.last_curve() && st.width() >= 17 && st.at(loop_field, curve) == 0;
  if (split_whole) {
    bool copied = false;
    t([&] { copied = copy_cached_points(curve); });
    if (copied) {
      state().whole_curve_split = 1;
      t([&] { tramossolo(); });
      t([&] { cuadricula(); });
      state().whole_curve_split = 0;
    }
  }
  if (curve <= st.last_curve() && st.width() >= 17 && (split_whole || st.at(17, curve) == 0)) {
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
  if (curve != 0) m.prepared_contour_curve = curve;
  std::vector<Vec3> contour;
  if (curve == 0 || !t([&] { contour = contour_points(curve); }) || contour.size() < 2) {
    m.job_stopped = 1;
    return;
  }
  s.int_settings[frame::kContourPointsCurrent] = 1;
  // One operation with the tool in force, or the operations of the list.
  std::vector<Operation> ops;
  if (frame::command_state().current_command == -67) {
    std::vector<std::pair<double, double>> listed;
    if (!t([&] { listed = listed_operations(); }) || listed.empty()) {
      m.job_stopped = 1;
      return;
    }
    for (auto [diameter, allowance] : listed)
      ops.push_back({std::fabs(diameter) / 2, allowance, 0.0, int16_t(diameter < 0 ? 2 : 1)});
  } else {
    const double total = geometry::model().current_radius;
    ops.push_back({total - m.machining_allowance_a - m.machining_allowance_b, m.machining_allowance_a,
                   m.machining_allowance_b, 1});
  }
  const int first_element = s.int_settings[frame::kToolPathElementCount] + 1;
  if (!t([&] { write_path(contour, ops); })) {
    m.job_stopped = 1;
    return;
  }
  check_job_elements(first_element);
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
