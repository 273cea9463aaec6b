#include "machining/path_checks.h"

#include <cmath>
#include <vector>

#include "commands/state.h"
#include "frame/command_state.h"
#include "frame/scoped_value.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/fitting.h"
#include "geometry/model.h"
#include "geometry/records.h"
#include "geometry/registration.h"
#include "geometry/store.h"
#include "geometry/numerics.h"
#include "geometry/segments.h"
#include "machining/nc_program_text.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/projection.h"

namespace machining {

namespace {
constexpr int kIndexFile = 44, kPointFile = 340, kBlockFile = 54;

ToolPathIndexRecord read_index(int element) {
  rt::FileTable& f = rt::files();
  f.close(kIndexFile);
  f.open_random(kIndexFile, kToolPathIndexFile, kToolPathSlot);
  const ToolPathIndexRecord r = tool_path_index_layout.decode(f.get(kIndexFile, element));
  f.close(kIndexFile);
  return r;
}


Bytes coefficient_line(double x, double y, double z) {
  return "2," + nc_plain(x) + "," + nc_plain(y) + "," + nc_plain(z) + "\r\n";
}

}  // namespace

Bytes straight_step_blocks(std::array<double, 3> p, const std::array<double, 3>& q, double longest) {
  Bytes out;
  for (;;) {
    const double dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(length > longest)) break;
    const double k = (longest - 1) / length;
    const std::array<double, 3> move{dx * k, dy * k, dz * k};
    out += "CURVA VDA\r\n" + coefficient_line(p[0], p[1], p[2]) + coefficient_line(move[0], move[1], move[2]);
    for (int a = 0; a < 3; ++a) p[size_t(a)] += move[size_t(a)];
  }
  out += "CURVA VDA\r\n" + coefficient_line(p[0], p[1], p[2]) +
         coefficient_line(q[0] - p[0], q[1] - p[1], q[2] - p[2]);
  return out;
}

bool curvademec(int element) {
  rt::Trap t("curvademec ");
  frame::State& s = frame::state();
  geometry::Model& g = geometry::model();
  rt::trap_globals().error_number = 0;
  g.contour_point_u_signed = 0;
  const double longest = s.real_settings[frame::kLongestPointStep];
  // Cutting a long step into pieces of longest - 1 makes no progress otherwise.
  if (!(longest > 1)) {
    // texts: 7466
    frame::tell(7466);
    return false;
  }
  ToolPathIndexRecord e;
  if (!t([&] { e = read_index(element); })) return false;
  const double off = double(e.tool_radius) + double(e.allowance_a) + double(e.allowance_b);
  const geometry::TransformMatrix* matrix = nullptr;
  if (e.transform_number != 0) {
    if (e.transform_number < 0 || size_t(e.transform_number) >= g.axis_matrix_list.size()) return false;
    matrix = &g.axis_matrix_list[size_t(e.transform_number)];
  }
  std::vector<PathLine> lines;
  rt::FileTable& f = rt::files();
  t([&] {
    f.close(kPointFile);
    f.open_random(kPointFile, kToolPathPointsFile, kToolPathSlot);
    lines = read_path_lines(kPointFile, e.first_record, e.last_record);
    f.close(kPointFile);
  });
  Bytes block;
  bool taken = false;
  int steps = 0;
  std::array<double, 3> p{}, n_prev{};
  for (const PathLine& pl : lines) {
    const ToolPathRecord& r = pl.point;
    if (r.code < 0 || r.path_state < 0 || r.check_state < -1) continue;
    // A rapid draws no step; the one a zero line starts with is where its
    // first edge starts.
    if (r.code == 0 && (taken || steps > 0)) continue;
    const double k = r.code == 29 ? off / 1000 : 0.0;
    std::array<double, 3> q{r.x + r.dir_x * k, r.y + r.dir_y * k, r.z + r.dir_z * k};
    if (matrix) {
      const auto m = view::apply(*matrix, q[0], q[1], q[2]);
      q = {m[1], m[2], m[3]};
    }
    if (r.code == 0) {
      p = q;
      taken = true;
      continue;
    }
    if (!taken) {
      p = q;
      taken = true;
    }
    const double dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (length <= 0.01) continue;
    // The normal of the step in the plane, and the turn from the last one.
    const double plane = std::hypot(dx, dy);
    std::array<double, 3> n{0, 0, 0};
    if (plane / length >= 1e-50) n = {dy / plane, -dx / plane, 0};
    const double turn = n_prev[0] * n[1] - n_prev[1] * n[0];
    g.contour_point_u_signed = turn >= 1e-50 ? 33.0 : -33.0;
    // A vertical feed step draws nothing in the plane; its end is kept.
    if (!(r.code == 1 && plane < 1e-7)) {
      block += straight_step_blocks(p, q, longest);
      ++steps;
    }
    p = q;
    n_prev = n;
  }
  if (steps == 0) {
    // texts: 7465
    frame::tell(7465);
    return false;
  }
  t([&] {
    f.close(kBlockFile);
    f.open_output(kBlockFile, geometry::kTextBlockPath);
    f.print_part(kBlockFile, block + geometry::kTextBlockEnd);
    f.close(kBlockFile);
  });
  geometry::numerics().saved_curve_count = g.curve_count;
  bool stored = false;
  {
    // The store and refit steps use the shared value; the last step's turn is kept.
    const frame::ScopedValue turn_sign(g.contour_point_u_signed);
    {
      const frame::ScopedValue panel_off(frame::command_state().command_panel_active, 0);
      t([&] { stored = geometry::store_text_block(); });
      if (stored) t([&] { geometry::nuevacurva(-g.curve_count); });
    }
    // The refit of curve 1. When the new curve is curve 1 itself (the
    // contouring panel's program read starts from no curve) it is refitted
    // in place, as the reversal refits it: refitted as a further row, curve
    // 1's parameter record no longer matches its sample lines and the
    // reversal refuses it.
    t([&] { geometry::nuevacurvatrasmin(g.curve_count == 1 ? 1 : -1); });
  }
  if (s.int_settings[frame::kCurrentCurve] == 1) {
    t([&] {
      f.close(33);
      f.open_random(33, geometry::kCurveParametersPath, geometry::kCurveParameterSlot);
      const geometry::CurveParameterRecord rec = geometry::decode_curve_parameters(f.get(33, 1));
      f.close(33);
      s.int_settings[frame::kContourCurve] = 1;
      s.int_settings[frame::kContourPointsCurrent] = 0;
      commands::state().whole_curve_flag = rec.tail.whole_curve;
    });
  }
  return stored;
}

void inviertemec(int element) {
  rt::Trap t("inviertemec ");
  frame::State& s = frame::state();
  rt::trap_globals().error_number = 0;
  ToolPathIndexRecord e;
  if (!t([&] { e = read_index(element); })) return;
  rt::FileTable& f = rt::files();
  int count = s.int_settings[frame::kToolPathRecordCount];
  const int first_new = count + 1;
  t([&] {
    f.close(kIndexFile);
    f.open_random(kIndexFile, kToolPathPointsFile, kToolPathSlot);
    if (e.last_record >= e.first_record && e.first_record >= 1) {
      const int m = e.last_record - e.first_record + 1;
      const Bytes block = f.get_block(kIndexFile, e.first_record, m);
      Bytes reversed;
      reversed.reserve(block.size());
      for (int k = m - 1; k >= 0; --k) reversed.append(block, size_t(k) * kToolPathSlot, kToolPathSlot);
      f.put_block(kIndexFile, first_new, reversed);
      count += m;
    }
    f.close(kIndexFile);
  });
  // The given element stays; the reversed copy is the last element.
  e.first_record = first_new;
  e.last_record = count;
  t([&] {
    f.open_random(kIndexFile, kToolPathIndexFile, kToolPathSlot);
    f.put(kIndexFile, s.int_settings[frame::kToolPathElementCount] + 1, tool_path_index_layout.encode(e));
    f.close(kIndexFile);
    s.int_settings[frame::kToolPathElementCount] += 1;
    s.int_settings[frame::kToolPathRecordCount] = count;
  });
}

}  // namespace machining
