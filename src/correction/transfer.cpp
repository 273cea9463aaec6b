/*
 * Carries association points from one curve to another in two passes over a shared table. The
 * first pass samples the origin curve and stores each point's length fraction in row 5; the second
 * samples the destination and turns that fraction back into a position, then a foot point and a
 * displaced point. Curve choice, sampling mode and the projection's foot point and normal travel
 * through shared settings, so they are set just before a call or read just after it.
 */
#include "correction/transfer.h"

#include <cmath>
#include <string>

#include "commands/execution.h"
#include "correction/points.h"
#include "correction/long_run.h"
#include "correction/state.h"
#include "forms/forms.h"
#include "frame/command_codes.h"
#include "frame/command_state.h"
#include "frame/numbered_settings.h"
#include "frame/scoped_value.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "geometry/arrays.h"
#include "geometry/nearest.h"
#include "geometry/numerics.h"
#include "geometry/registration.h"
#include "geometry/sampling.h"
#include "machining/contour_extraction.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/canvas.h"
#include "view/projection.h"
#include "view/painting.h"

namespace cmd = frame::cmd;

namespace correction {

namespace {


void draw_marker(const std::array<double, 3>& p, int colour) {
  view::Canvas* canvas = view::picture().canvas;
  // Without a canvas the marker is skipped and the transfer itself goes on.
  if (!canvas) return;
  const auto s = view::project(p[0], p[1], p[2]);
  canvas->box(s.x - 9, s.y - 9, s.x + 9, s.y + 9, colour);
}

// Samples one stretch (sampling mode 1 origin, 2 destination) of `curve` into
// the work file; nothing when the sampler refused it.
std::optional<std::vector<MeasuredPointRecord>> sample_stretch(rt::Trap& t, int curve, int mode) {
  frame::State& s = frame::state();
  geometry::Numerics& nm = geometry::numerics();
  int status = 0;
  {
    // The sampler is given its curve and mode through shared state, not arguments, so both are set
    // around this one call.
    const frame::ScopedValue sampled(s.int_settings[frame::kCurrentCurve], curve);
    nm.association_sampling_mode = mode;
    t([&] { geometry::recoef_puntos(status); });
    // The mode has no scoped guard, so it is put back by hand before the early returns below.
    nm.association_sampling_mode = 0;
  }
  if (status < 0) return std::nullopt;
  std::vector<machining::ListPoint> points;
  int64_t bad = 0;
  bool read = false;
  t([&] { read = machining::parse_point_list(rt::file_bytes(geometry::kThinnedPointsPath), points, bad); });
  if (!read) return std::nullopt;
  std::vector<MeasuredPointRecord> stretch;
  stretch.reserve(points.size());
  double length = 0.0;
  for (size_t i = 0; i < points.size(); ++i) {
    const auto& p = points[i];
    if (i > 0) {
      const auto& q = points[i - 1];
      // Adds up straight chords in 3D: points (0,0,0), (3,4,0), (3,4,2) get distances 0, 5 and 7.
      length += std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
    }
    MeasuredPointRecord r;
    r.nominal_x = float(p.x), r.nominal_y = float(p.y), r.nominal_z = float(p.z);
    // The running sum stays in double; only the stored copy is narrowed, so rounding does not
    // build up along the stretch.
    r.curve_distance = float(length);
    r.direction_i = float(p.i), r.direction_j = float(p.j), r.direction_k = float(p.k);
    stretch.push_back(r);
  }
  t([&] { write_point_file(kStretchFile, 1, stretch); });
  return stretch;
}

}  // namespace

std::vector<std::array<double, 3>>& association_markers() {
  static std::vector<std::array<double, 3>> markers;
  return markers;
}

std::optional<double> stretch_position(const std::vector<MeasuredPointRecord>& stretch, double x, double y) {
  const ListPlace at = place_on_list(stretch, x, y);
  if (at.place == 0) return std::nullopt;
  const double s1 = stretch[size_t(at.place - 1)].curve_distance;
  // Places count from 1, so index at.place is the segment's far record; at the last record there
  // is none and the fraction adds nothing. With distances 0, 4, 10, place 2 and fraction 0.5 the
  // result is (4 + 6 * 0.5) / 10 = 0.7.
  const double s2 = size_t(at.place) < stretch.size() ? stretch[size_t(at.place)].curve_distance : s1;
  const double length = stretch.back().curve_distance;
  return (s1 + (s2 - s1) * at.fraction) / length;
}

std::optional<std::array<double, 3>> stretch_point(const std::vector<MeasuredPointRecord>& stretch, double target,
                                                   bool inverted) {
  const int m = int(stretch.size());
  if (m == 0) return std::nullopt;
  const double Lm = stretch.back().curve_distance;
  auto distance = [&](int k) {  // record k from 1
    const double d = stretch[size_t(k - 1)].curve_distance;
    return inverted ? Lm - d : d;
  };
  auto xyz = [&](int k) {
    const auto& r = stretch[size_t(k - 1)];
    return std::array<double, 3>{r.nominal_x, r.nominal_y, r.nominal_z};
  };
  double sA = 0.0;
  const int step = inverted ? -1 : 1;
  // Starts at the second record met in walking order, since the first lies at distance 0.
  // Inverted, with distances 0, 4, 10 and target 3, record 2 is at 6, so the result is halfway
  // from record 3 to record 2.
  for (int k = inverted ? m - 1 : 2; k >= 1 && k <= m; k += step) {
    const double sk = distance(k);
    if (sk > target) {
      // A segment of almost no length gives its far end instead of dividing by nearly zero.
      const double t = std::abs(sk - sA) < 0.0001 ? 1.0 : (target - sA) / (sk - sA);
      const auto p1 = xyz(k - step), p2 = xyz(k);
      return std::array<double, 3>{p1[0] + (p2[0] - p1[0]) * t, p1[1] + (p2[1] - p1[1]) * t,
                                   p1[2] + (p2[2] - p1[2]) * t};
    }
    sA = sk;
  }
  const int last = inverted ? 1 : m;
  // The loop's test is strict, so a target exactly at the far end arrives here, as does a stretch
  // of one record.
  if (std::abs(distance(last) - target) < 0.01) return xyz(last);
  return std::nullopt;
}

// texts: 110 111 113
void asociados_origen(int icrear) {
  rt::Trap t("asociados_origen ");
  State& cs = state();
  frame::State& s = frame::state();
  const int origin = cs.origin_curve, destination = cs.destination_curve;
  if (origin == 0 || destination == 0) {
    t([&] { frame::tell(110); });
    return;
  }
  auto& markers = association_markers();
  t([&] {
    for (const auto& p : markers) draw_marker(p, 3);
  });
  std::optional<std::vector<MeasuredPointRecord>> from = sample_stretch(t, origin, 1);
  if (!from || from->empty()) return;
  const int count = cs.association_point_count;
  auto& table = cs.association_points;
  // Rows 5 and 6 are used below, so the first bound must reach 6; the second never shrinks.
  if (table.upper(0) < 6 || table.upper(1) < count) table.redim_preserve(6, std::max(count, table.upper(1)));
  for (int i = 1; i <= count; ++i) {
    const auto at = stretch_position(*from, table(1, i), table(2, i));
    if (!at) t([&] { frame::tell(111); });
    // The -1 is stored exactly, so the second pass can test for it with ==.
    table(5, i) = at ? *at : -1.0;
  }
  std::optional<std::vector<MeasuredPointRecord>> to = sample_stretch(t, destination, 2);
  if (!to || to->empty()) return;
  frame::list_for_deletion(kStretchFile.path());
  // Cleared only once both stretches exist, so a failed sampling keeps the earlier markers.
  markers.clear();
  const double Ld = to->back().curve_distance;
  const bool inverted = cs.association_inverted == 1;
  // Esc stops the transfer after the point in hand; the points made stay.
  LongRun run;
  for (int i = 1; i <= count && !run.stopped(i - 1, count); ++i) {
    // A point that found no place on the origin stretch has none on the
    // destination either.
    if (table(5, i) == -1.0) continue;
    // With length 200, fraction 0.25 and offset 3 the target is 53; when inverted that is counted
    // from the end, at 147 from the start.
    const double target = Ld * table(5, i) + cs.association_offset;
    const auto q0 = stretch_point(*to, target, inverted);
    // The offset can push a target past the end; only that point is dropped.
    if (!q0) {
      t([&] { frame::tell(113); });
      continue;
    }
    double parameter = 0, distance = 0, nx = 0, ny = 0, nz = 0;
    geometry::CoefficientArray cache(1, 1, 1, 1);
    std::vector<int> orders(2, 0);
    t([&] {
      // q0 lies on a chord between samples, so it is projected to reach the curve itself.
      geometry::pto_sobre_curv((*q0)[0], (*q0)[1], (*q0)[2], destination, parameter, distance, 0.1, cache, orders, 0,
                               nx, ny, nz);
    });
    const auto& rs = s.real_settings;
    const std::array<double, 3> F{rs[frame::kFootPoint], rs[frame::kFootPoint + 1], rs[frame::kFootPoint + 2]};
    const std::array<double, 3> N{rs[frame::kFootNormal], rs[frame::kFootNormal + 1], rs[frame::kFootNormal + 2]};
    frame::command_state().current_command = cmd::kPopupStoredPoint;
    const double d = table(4, i);
    const int kind = int(table(6, i));
    // A positive deviation moves against the normal: foot (10,0,0), normal (0,1,0) and d 0.5 give
    // (10,-0.5,0).
    const std::array<double, 3> moved{F[0] - d * N[0], F[1] - d * N[1], F[2] - d * N[2]};
    // Kind 2 keeps the foot as the point and the displaced position as its companion; other kinds
    // swap the two.
    const auto& point = kind == 2 ? F : moved;
    const auto& companion = kind == 2 ? moved : F;
    if (icrear == 1) {
      std::string name;
      t([&] {
        geometry::crea_punto(point[0], point[1], point[2], d, kind, companion[0], companion[1], companion[2],
                             companion[0], companion[1], companion[2], name);
      });
    }
    frame::command_state().current_command = 0;
    // Any value but 1 is a preview.
    if (icrear != 1) {
      t([&] { draw_marker(point, 4); });
      markers.push_back(point);
    }
  }
}

}  // namespace correction
