/*
 * Measures how close a straight XY move comes to the contour segments held in the grid and decides
 * whether a tool of the current radius would cut into them. verisegu reads the move and its limits
 * from the numbered settings, bounds the current curve with contour_curve_box and hands both to
 * grid_clearance. Distance and verdict go back into shared state, so the settings and the contour
 * index must be filled before the call.
 */
#include "machining/grid_check.h"

#include <algorithm>
#include <cmath>

#include "frame/formatting.h"
#include "frame/numbered_settings.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "geometry/model.h"
#include "machining/state.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace machining {

namespace {

// With radius 5 and tolerance 0.01, a distance of 4.995 passes and 4.98 gouges. The first test
// keeps a negative tolerance from flagging distances at or beyond the radius.
bool gouges_grid(double d, double radius, double tolerance) { return d < radius && radius - d > tolerance; }

// Both ends beyond the same side of the box: the segment cannot come near.
bool beyond(const PlaneBox& b, PlanePoint a, PlanePoint e) {
  return (a.x < b.min_x && e.x < b.min_x) || (a.x > b.max_x && e.x > b.max_x) || (a.y < b.min_y && e.y < b.min_y) ||
         (a.y > b.max_y && e.y > b.max_y);
}

}  // namespace

// The walk ends at the first step that gouges, so the distance is then the least found so far, not
// necessarily the least to the whole contour.
GridClearance grid_clearance(const ContourIndex& contour, PlanePoint p1, PlanePoint p2, double radius,
                             double tolerance, double min_length, const PlaneBox* curve_box) {
  GridClearance out;
  double& dmin = out.distance;
  const PlaneBox move = PlaneBox::of_move(p1, p2);
  contour.walk_grid(move, radius + 1, [&](const ContourStepRecord& s) {
    double d = 9999;
    const auto [first, last] = contour.segment_range(s);
    for (int k = first; k <= last; ++k) {
      const ContourSegmentRecord& r = contour.segment(k);
      const PlanePoint a{r.start_x, r.start_y}, b{r.end_x, r.end_y};
      if (curve_box && beyond(*curve_box, a, b)) continue;
      // Only a segment nearer than the least distance yet can lower it.
      if (boxes_farther_than(move, a, b, dmin)) continue;
      // A move through the contour away from every end and foot would
      // otherwise measure clear.
      if (crosses(p1, p2, a, b, CrossingRule::kStrict)) {
        // Zero is the least possible distance, so the step's remaining segments cannot change the
        // result.
        d = dmin = 0;
        break;
      }
      lower_move_distance(p1, p2, a, b, min_length, d);
      dmin = std::min(dmin, d);
    }
    if (!gouges_grid(dmin, radius, tolerance)) return true;
    out.interferes = true;
    return false;
  });
  return out;
}

// Returns false and leaves the box untouched when the curve number is outside the table or the
// table is too narrow; the check then runs without a box.
bool contour_curve_box(double radius, PlaneBox& box) {
  const auto& f = frame::state();
  const auto& table = geometry::model().curve_real_table;
  const int c = std::abs(f.int_settings[frame::kCurrentCurve]);
  if (c < 1 || c > table.last_curve() || table.width() < 4) return false;
  const double cx = table.at(1, c), cy = table.at(2, c), half = table.at(4, c);
  const double base = f.real_settings[frame::kCurveBoxMargin];
  // Radius 10 with a base of 4 gives a margin of 70, so a half size of 100 reaches 170 from the
  // centre.
  const double m2 = (radius > base ? 2 * radius : 2 * base) + 50;
  box = {cx - half - m2, cy - half - m2, cx + half + m2, cy + half + m2};
  return true;
}

void verisegu() {
  // texts: 993 994 1056
  rt::Trap t("verisegu ");
  auto& f = frame::state();
  auto& m = state();
  auto& rs = f.real_settings;
  t([&] {
    const PlanePoint p1{rs[frame::kCheckedMoveStart], rs[frame::kCheckedMoveStart + 1]};
    const PlanePoint p2{rs[frame::kCheckedMoveEnd], rs[frame::kCheckedMoveEnd + 1]};
    const double radius = geometry::model().current_radius;
    const double tolerance = rs[frame::kGougeTolerance];
    PlaneBox curve_box;
    const bool boxed = contour_curve_box(radius, curve_box);
    const GridClearance c = grid_clearance(contour_index(), p1, p2, radius, tolerance, rs[frame::kVanishingLength],
                                           boxed ? &curve_box : nullptr);
    rs[frame::kCheckedMoveClearance] = c.distance;
    m.gouge_verdict = c.interferes ? 1 : 0;
    if (!c.interferes) return;
    const rt::Bytes distance = frame::formato(c.distance, "#######0.0###");
    f.message_text = frame::text(1055) + distance;
    auto& files = rt::files();
    if (files.is_open(frame::kMessageLog.channel))
      files.print(frame::kMessageLog.channel, frame::text(993) + distance + frame::text(994));
    // Any of these flags suppresses only the dialog; the verdict, message text and log line are
    // already written.
    if (m.silent_check == 0 && m.lead_in_check == 0 && m.lead_out_check == 0) {
      platform::InputBox box;
      box.prompt = f.message_text;
      box.x_twips = box.y_twips = 0;
      // The user's reply replaces the message just shown.
      f.message_text = platform::dialogs().input(box);
    }
  });
}

}  // namespace machining
