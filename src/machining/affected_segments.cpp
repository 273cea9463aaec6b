#include "machining/affected_segments.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include <QCoreApplication>

#include "forms/afectados.h"
#include "forms/side_forms.h"
#include "frame/numbered_settings.h"
#include "frame/state.h"
#include "geometry/model.h"
#include "machining/contour_index.h"
#include "machining/path_records.h"
#include "machining/state.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/canvas.h"
#include "view/painting.h"
#include "view/projection.h"
#include "view/state.h"

namespace machining {

namespace {

constexpr double kPickRadius = 20.0;

struct SegmentEnds {
  std::array<double, 3> a{}, b{};
};
// Only the two ends of a segment record are read: decoding the whole
// record made the first move after a job several times slower.
constexpr auto segment_ends_layout = rt::record_layout<SegmentEnds, kSegmentSlot>(
    rt::field(&SegmentEnds::a, 0), rt::field(&SegmentEnds::b, 24));

// The end points of the path segments, read again only when tramos.dat
// changed: the hover repeats the whole scan on every pointer move.
struct HeldSegments {
  std::vector<SegmentEnds> ends;
  // Raised on every read, so that their projection is made again.
  unsigned generation = 0;
};

const HeldSegments& path_segments() {
  static HeldSegments held;
  static std::filesystem::file_time_type held_time{};
  static std::uintmax_t held_size = ~std::uintmax_t(0);
  const std::filesystem::path host = rt::host_path(kSegmentsFile);
  std::error_code e1, e2;
  const auto size = std::filesystem::file_size(host, e1);
  const auto time = std::filesystem::last_write_time(host, e2);
  if (e1 || e2) {
    if (!held.ends.empty()) ++held.generation;
    held.ends.clear();
    held_size = ~std::uintmax_t(0);
    return held;
  }
  if (size == held_size && time == held_time) return held;
  held.ends.clear();
  ++held.generation;
  // Read through one small block: a copy of the whole file cost more in
  // fresh memory than the reading itself.
  held.ends.reserve(size_t(size) / kSegmentSlot);
  std::ifstream in(host, std::ios::binary);
  std::vector<char> block(size_t(kSegmentSlot) * 512);
  while (in.read(block.data(), std::streamsize(block.size())) || in.gcount() > 0) {
    const size_t got = size_t(in.gcount());
    for (size_t at = 0; at + kSegmentSlot <= got; at += kSegmentSlot)
      held.ends.push_back(segment_ends_layout.decode(std::string_view(block.data() + at, kSegmentSlot)));
  }
  held_size = size;
  held_time = time;
  return held;
}

struct ProjectedSegment {
  view::SurfacePoint a, b;
};

// What the projection of the segments depends on.
struct ViewKey {
  geometry::TransformMatrix matrix{};
  std::array<double, 6> frame{};
  bool operator==(const ViewKey&) const = default;
};

ViewKey view_key() {
  const view::State& v = view::state();
  return {v.view_matrix,
          {v.view_origin_x, v.view_origin_y, v.view_scale_x, v.view_scale_y, v.view_screen_centre_x,
           v.view_screen_centre_y}};
}

// The segments on the drawing surface, projected again only when they were
// read again or the view moved: between two pointer moves neither happens.
const std::vector<ProjectedSegment>& projected_segments(const HeldSegments& held) {
  static std::vector<ProjectedSegment> projected;
  static unsigned projected_generation = 0;
  static ViewKey projected_view;
  static bool made = false;
  const ViewKey key = view_key();
  if (made && projected_generation == held.generation && projected_view == key) return projected;
  projected.clear();
  projected.reserve(held.ends.size());
  // A path's segments join end to start: the shared end is projected once.
  std::array<double, 3> last_end{};
  view::SurfacePoint last_projected{};
  bool have_last = false;
  for (const SegmentEnds& g : held.ends) {
    const view::SurfacePoint p1 =
        have_last && g.a == last_end ? last_projected : view::project(g.a[0], g.a[1], g.a[2]);
    const view::SurfacePoint p2 = view::project(g.b[0], g.b[1], g.b[2]);
    last_end = g.b;
    last_projected = p2;
    have_last = true;
    projected.push_back({p1, p2});
  }
  projected_generation = held.generation;
  projected_view = key;
  made = true;
  return projected;
}

// The distance on the surface from c to the segment p1 p2: the nearer end,
// or the perpendicular when its foot lies on a segment longer than `shortest`.
double surface_distance(view::SurfacePoint c, view::SurfacePoint p1, view::SurfacePoint p2, double shortest) {
  const double d1 = std::hypot(p1.x - c.x, p1.y - c.y), d2 = std::hypot(p2.x - c.x, p2.y - c.y);
  double d = std::min({99999.0, d1, d2});
  const double ux = p2.x - p1.x, uy = p2.y - p1.y;
  const double dot1 = (p1.x - c.x) * ux + (p1.y - c.y) * uy, dot2 = (p2.x - c.x) * ux + (p2.y - c.y) * uy;
  const bool beside = (dot1 > 0 && dot2 > 0) || (dot1 < 0 && dot2 < 0);
  const double length = std::hypot(ux, uy);
  if (!beside && length > shortest) {
    const double t = dot1 / length;
    const double perpendicular = std::fabs(t) > d1 ? 0.0 : std::sqrt(d1 * d1 - t * t);
    d = std::min(d, perpendicular);
  }
  return d;
}

}  // namespace

void afectados_Command1_Click() {
  State& m = state();
  m.show_affected_segments = 1;
  m.affected_answered = 1;
}

void afectados_Command2_Click() {
  State& m = state();
  m.show_affected_segments = 0;
  m.affected_answered = 1;
}

void ask_affected_segments() {
  State& m = state();
  forms::AfectadosForm& form = forms::afectados();
  forms::show_owned(&form);
  m.affected_answered = 0;
  // A program that is closing answers nothing more.
  while (m.affected_answered == 0 && frame::state().closing_flag == 0 && form.isVisible())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (m.affected_answered == 0) afectados_Command2_Click();
}

int ver_afectados(double x, double y) {
  rt::Trap t("ver_afectados ");
  frame::State& s = frame::state();
  s.int_settings[frame::kDrawPathSegments] = 1;
  const view::SurfacePoint c{x, y};
  const double shortest = s.real_settings[frame::kVanishingLength];
  const HeldSegments* held = nullptr;
  const std::vector<ProjectedSegment>* projected = nullptr;
  if (!t([&] {
        held = &path_segments();
        projected = &projected_segments(*held);
      }) ||
      !held || !projected)
    return 0;
  int best = 0;
  double best_distance = 9999.0;
  for (size_t i = 0; i < projected->size(); ++i) {
    const view::SurfacePoint p1 = (*projected)[i].a, p2 = (*projected)[i].b;
    // No point of the segment comes nearer than its box: one beyond the pick
    // radius needs no distance.
    if (std::min(p1.x, p2.x) - c.x >= kPickRadius || c.x - std::max(p1.x, p2.x) >= kPickRadius ||
        std::min(p1.y, p2.y) - c.y >= kPickRadius || c.y - std::max(p1.y, p2.y) >= kPickRadius)
      continue;
    const double d = surface_distance(c, p1, p2, shortest);
    if (d < kPickRadius && d < best_distance) {
      best = int(i) + 1;
      best_distance = d;
    }
  }
  if (best == 0) return 0;

  const double radius = geometry::model().current_radius;
  // The question is answered once a segment is shown.
  t([&] { forms::afectados().hide(); });
  const SegmentEnds g = held->ends[size_t(best - 1)];
  view::Canvas* canvas = view::picture().canvas;
  auto box = [&](double x1, double y1, double z1, double x2, double y2, double z2, int colour) {
    if (!canvas) return;
    const auto a = view::project(x1, y1, z1), b = view::project(x2, y2, z2);
    canvas->box(float(a.x), float(a.y), float(b.x), float(b.y), colour);
  };
  if (canvas) canvas->cls();
  t([&] { view::painting(); });
  box(g.a[0], g.a[1], g.a[2], g.b[0], g.b[1], g.b[2], 4);

  const PlaneBox reach{std::min(g.a[0], g.b[0]), std::min(g.a[1], g.b[1]), std::max(g.a[0], g.b[0]),
                       std::max(g.a[1], g.b[1])};
  const ContourIndex* contour = nullptr;
  if (!t([&] { contour = &contour_index(); }) || !contour) return best;
  contour->walk_grid(reach, radius + 1, [&](const ContourStepRecord& step) {
    box(step.x1 + 0.005, step.y1 + 0.005, 0, step.x2 - 0.005, step.y2 - 0.005, 0, 8);
    const auto [first, last] = contour->segment_range(step);
    for (int m = first; m <= last; ++m) {
      const ContourSegmentRecord& k = contour->segment(m);
      const bool near = (reach.min_x - radius <= k.start_x || reach.min_x - radius <= k.end_x) &&
                        (reach.max_x + radius >= k.start_x || reach.max_x + radius >= k.end_x) &&
                        (reach.min_y - radius <= k.start_y || reach.min_y - radius <= k.end_y) &&
                        (reach.max_y + radius >= k.start_y || reach.max_y + radius >= k.end_y);
      box(k.start_x, k.start_y, k.start_z, k.end_x, k.end_y, k.end_z, near ? 9 : 4);
    }
    return true;
  });
  return best;
}

}  // namespace machining
