#pragma once
// The general application with five straight curves of the front view,
// driven through the drawing surface's mouse handlers.

#include <cstdlib>
#include <cmath>
#include <string>

#include "../geometry/geo_fixture.h"
#include "frame/formatting.h"
#include "commands/state.h"
#include "correction/state.h"
#include "geometry/neighbours.h"
#include "geometry/records.h"
#include "runtime/record.h"
#include "geometry/fitting.h"
#include "view/elements.h"
#include "view/mouse.h"
#include "view/pick.h"
#include "view/pick_dispatch.h"
#include "view/pick_state.h"
#include "view/projection.h"
#include "view/state.h"
#include "view/view_ops.h"
#include "view_fixture.h"

using view::pick;

// The general application with five straight curves of the front view
// (world X to the right, Z up, scale 1): curve k runs from (0, 0, 100 k) to
// (100, 0, 100 k), so it lies on the surface at y = -100 k, x 0 to 100.
class PickView : public GeoTest, protected RecordingPicture {
 protected:
  using RecordingPicture::lines;
  PickView() {
    correction::state() = {};
    view::pick() = {};
    view::forget_candidate_list();
    front_view_at_scale_1();
    auto& v = view::state();
    v.view_screen_width = v.view_screen_height = 2000;
    v.view_world_width = v.view_world_height = 2000;
    v.view_aspect_ratio = 1;
    v.view_kind = 2;
    auto& s = frame::state();
    s.app_mode = 2;
    s.standard_view = 2;
    s.snap_nearest = 1;
    s.view_rotation_step = 5;
    // The entity filters as the program starts them: every kind selectable.
    s.select_points = s.select_lines = s.select_circles = s.select_curves = s.select_surfaces = 1;
    // Five shown curves, as a read file leaves them.
    for (int k = 1; k <= 5; ++k) {
      add_curve({{{0, 0, 100.0 * k}, {100, 0, 0}}});
      geometry::model().curve_table.at(4, k) = 1;
    }
    s.int_settings[frame::kRegisteredCurveCount] = 5;
    geometry::model().view_max_scale = 4000;
    canvas.ops.clear();
  }
  // A left click at a surface point: the pointer moves there, presses and
  // releases.
  void click(double x, double y, int button = 1, int shift = 0) {
    view::Picture1_MouseMove(0, 0, float(x), float(y));
    view::Picture1_MouseDown(button, shift, float(x), float(y));
    view::Picture1_MouseUp(button, shift, float(x), float(y));
  }
  int32_t record(const char* path, int r) {
    const std::string bytes = drive.read(path);
    if (bytes.size() < size_t(4 * r)) return 0;
    return rt::unpack<int32_t>(std::string_view(bytes).substr(size_t(4 * (r - 1)), 4));
  }
  int16_t blanking(int r, int field) {
    const std::string bytes = drive.read(view::kBlankingPath);
    return rt::unpack<int16_t>(std::string_view(bytes).substr(size_t(6 * (r - 1) + 2 * field), 2));
  }
  commands::State& cmd() { return commands::state(); }
};

