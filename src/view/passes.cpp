// The finishing passes and the machining zones of the last job, drawn over
// the current picture.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include "commands/state.h"
#include "frame/state.h"
#include "geometry/fitting.h"
#include "geometry/model.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "geometry/vec3.h"
#include "machining/contour_records.h"
#include "machining/path_records.h"
#include "machining/state.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "runtime/trap.h"
#include "view/elements.h"
#include "view/painting.h"
#include "view/projection.h"
#include "view/state.h"

namespace view {

namespace {

using geometry::Vec3;
using namespace geometry::vector_operators;

// The matrix the job's points are drawn through: the axis matrix first when
// a transformation is in force.
TransformMatrix drawing_matrix() {
  const geometry::Model& g = geometry::model();
  if (frame::state().transform_active != 1) return state().view_matrix;
  TransformMatrix m{};
  produmat(g.axis_matrix, state().view_matrix, m);
  return m;
}

// The first three numbers of a text line (items separated by "," or blanks);
// nothing when the line holds fewer or one of them does not fit a real.
std::optional<Vec3> three_numbers(const rt::Bytes& line) {
  Vec3 p{};
  size_t found = 0, at = 0;
  try {
    while (found < 3 && at < line.size()) {
      const size_t end = line.find_first_of(", \t", at);
      const std::string_view item =
          std::string_view(line).substr(at, end == rt::Bytes::npos ? rt::Bytes::npos : end - at);
      if (!item.empty()) p[++found] = rt::read_number(item);
      if (end == rt::Bytes::npos) break;
      at = end + 1;
    }
  } catch (const rt::Error&) {
    return std::nullopt;
  }
  if (found < 3) return std::nullopt;
  return p;
}

Vec3 between(const Vec3& q, const Vec3& c, double f) { return q + (c - q) * f; }

// A position along the contour point list: segment s at fraction p of the
// chord from point s to point s + 1.
struct ListPosition {
  int64_t segment = 0;
  double parameter = 0;
  double at() const { return segment + parameter; }
};

// The points of one pass with the number of the list line each comes from:
// the interpolated start, the list points after it and the interpolated end.
// Lines that hold no point are passed over but keep their numbers.
std::vector<std::pair<Vec3, int64_t>> pass_points(const std::vector<std::optional<Vec3>>& list, ListPosition from,
                                               ListPosition to) {
  // A pass whose end lies before its start covers the same stretch, run the
  // other way.
  const bool backward = to.at() < from.at();
  if (backward) std::swap(from, to);
  std::vector<std::pair<Vec3, int64_t>> out;
  // The point of the line that starts the chord in reach; before any, the
  // chord has no length.
  std::optional<Vec3> q;
  const int64_t lines = int64_t(list.size());
  for (int64_t k = 1; k <= lines && k <= to.segment + 1; ++k) {
    if (!list[size_t(k - 1)]) continue;
    const Vec3& c = *list[size_t(k - 1)];
    if (k == from.segment + 1) out.push_back({between(q.value_or(c), c, from.parameter), k - 1});
    if (k > from.segment && k < to.segment + 1) out.push_back({c, k});
    if (k == to.segment + 1) out.push_back({between(q.value_or(c), c, to.parameter), k});
    if (k == from.segment || k == to.segment) q = c;
  }
  if (backward) std::reverse(out.begin(), out.end());
  return out;
}

}  // namespace

void dibrepaso() {
  rt::Trap t("dibrepaso ");
  auto& settings = frame::state().int_settings;
  auto& m = machining::state();
  auto& f = rt::files();
  Canvas& canvas = *picture().canvas;
  const TransformMatrix matrix = drawing_matrix();
  // The contour's own settings, as the contour extraction takes them; with
  // no contour chosen there are none to take.
  if (settings[frame::kCurrentCurve] != 0) {
    t([&] { f.close(35); });
    t([&] { f.open_random(35, geometry::kCurveParametersPath, geometry::kCurveParameterSlot); });
    t([&] {
      const auto r = geometry::decode_curve_parameters(f.get(35, std::abs(settings[frame::kCurrentCurve])));
      settings[frame::kContourOption] = r.head.contour_option;
      commands::state().whole_curve_flag = r.tail.whole_curve;
      settings[frame::kContourEndOption] = r.tail.end_option;
    });
    t([&] { f.close(35); });
  }
  const rt::Bytes list_path =
      settings[frame::kCurrentCurveClosed] == 1 ? machining::kCoordinateListFile.path() : geometry::kSampledPath;
  // The point list, read once for all passes.
  std::vector<std::optional<Vec3>> list;
  if (m.repass_count > 0) {
    t([&] { f.close(33); });
    if (t([&] { f.open_input(33, list_path); })) {
      while (t.value([&] { return !f.eof(33); }, false)) {
        rt::Bytes line;
        if (!t([&] { line = f.line_input(33); })) break;
        list.push_back(three_numbers(line));
      }
    }
    t([&] { f.close(33); });
  }
  t([&] { canvas.set_draw_width(3); });
  for (int n = 1; n <= m.repass_count; ++n) {
    ListPosition from, to;
    const rt::Bytes name = machining::repass_path(n);
    t([&] { f.close(45); });
    if (!t([&] { f.open_input(45, name); })) continue;
    const bool read = t([&] {
      from.segment = std::llabs(int64_t(rt::round_half_even(f.input_number(45))));
      from.parameter = f.input_number(45);
      to.segment = std::llabs(int64_t(rt::round_half_even(f.input_number(45))));
      to.parameter = f.input_number(45);
    });
    t([&] { f.close(45); });
    if (!read) continue;
    t([&] { f.close(machining::kContourRecordsFile); });
    t([&] {
      f.open_random(machining::kContourRecordsFile, machining::kContourRecordsPath, machining::kContourRecord);
    });
    m.contour_point_count = 0;
    // Clang before 16 captures no structured binding: the pair by name.
    for (const auto& point : pass_points(list, from, to))
      t([&] {
        const Vec3& p = point.first;
        machining::graba34(p[1], p[2], p[3], 0, 0, 0, 0, 0, 0, 0, int32_t(point.second));
      });
    for (int r = 1; r <= m.contour_point_count; ++r) {
      t([&] {
        const auto rec = machining::contour_point_layout.decode(f.get(machining::kContourRecordsFile, r));
        const auto s = project_through(matrix, rec.x, rec.y, rec.z);
        if (r == 1)
          canvas.dot(s.x, s.y, 7);
        else
          canvas.line_to(s.x, s.y, 7);
      });
    }
  }
  t([&] { f.close(machining::kContourRecordsFile); });
  t([&] { canvas.set_draw_width(1); });
}

void dibmecanizado() {
  rt::Trap t("dibmecanizado ");
  auto& f = rt::files();
  Canvas& canvas = *picture().canvas;
  const TransformMatrix matrix = drawing_matrix();
  t([&] { f.close(45); });
  if (t([&] { f.open_input(45, machining::kZonesFile); })) {
    // Each two point lines are the ends of one machined stretch; blank lines
    // are passed over, and an unpaired last point is not drawn.
    std::optional<Vec3> first;
    while (t.value([&] { return !f.eof(45); }, false)) {
      rt::Bytes line;
      if (!t([&] { line = f.line_input(45); })) break;
      const auto p = three_numbers(line);
      if (!p) continue;
      if (!first) {
        first = p;
        continue;
      }
      t([&] {
        const auto a = project_through(matrix, (*first)[1], (*first)[2], (*first)[3]);
        const auto b = project_through(matrix, (*p)[1], (*p)[2], (*p)[3]);
        canvas.line(a.x, a.y, b.x, b.y, 7);
      });
      first.reset();
    }
  }
  t([&] { f.close(45); });
  t([&] { canvas.set_draw_width(1); });
}

}  // namespace view
