#pragma once
// Stages of a point pick after its searches: the segment pick of the
// segment stepper, the read-outs of path and segment picks, the axis points
// of a user coordinate system, the mouse points of the curve correction and
// the parameter picks with their markers. The pick (view/pick.cpp) runs them
// in its order and hands them what its searches found.

#include <array>

#include "geometry/vec3.h"
#include "runtime/text.h"
#include "view/pick_state.h"

namespace rt {
class Trap;
}

namespace view {

// The tool tip of the main window's drawing surface.
void surface_tool_tip(const rt::Bytes& text);

// The foot of the perpendicular from c on the surface segment p-q. hit is 1
// when the foot lies on the closed segment. distance is the smaller of the
// two end distances and, for a segment longer than real_settings[kVanishingLength] whose
// foot lies on it, the perpendicular; fraction is where the foot lies from p
// (-1 when not measured).
struct SegmentFoot {
  double distance = 99999.0;
  int hit = 0;
  double fraction = -1.0;
};
SegmentFoot segment_test(const SurfaceXY& p, const SurfaceXY& q, const SurfaceXY& c);

// A segment of the last generated tool path, with its palette colour.
struct PathSegment {
  int number = 0;
  geometry::Vec3 start{}, end{};
  int link = 0;  // the whole number after the ends; negative: colour 6
  int colour = 11;
};
// Segment `number` as the segment stepper and the pick see it.
PathSegment path_segment(rt::Trap& t, int number);
// The segments 1 to the path's segment count measured from `at`: a segment
// whose foot lies on it within the pick tolerance is a hit (true), and the
// nearest one below `best` is kept with best lowered to its distance. With
// kSegmentsFromPreliminaryPath at 1 the segments are taken from the offset positions of
// regs44prev.dat, which is opened here when no one else has it open.
bool segment_pick(rt::Trap& t, const SurfaceXY& at, double& best, PathSegment& kept);

// The picked segment drawn and listed with its end points; the segment
// stepper goes on from it.
void segment_readout(rt::Trap& t, const PathSegment& s);

// A point picked on a tool path or checked curve: the tool offset line drawn
// from it and its values listed.
struct OffsetPick {
  geometry::Vec3 world{};
  geometry::Vec3 direction{};
  int element = 0, point = 0;
  double value = 0.0, second_value = 0.0;
};
void offset_readout(rt::Trap& t, const OffsetPick& p);

// The last two path elements picked (kPreviousPickedElement and kLastPickedElement).
void element_history(int element);

// The picked point becomes the next of the three axis points of a user
// coordinate system; the confirm buttons show which comes next.
void axis_point(rt::Trap& t, const geometry::Vec3& p);

// Command 119 hovering over the current curve at p: guide lines to the
// neighbouring correction points, their distances as tool tip and read-out.
void mouse_point_hover(rt::Trap& t, const geometry::Vec3& p);
// Command 119 clicked at p with the curve's tangent there: the point joins
// the mouse points and is marked.
void mouse_point_click(rt::Trap& t, const geometry::Vec3& p, const geometry::Vec3& tangent);
// The mouse points drawn again, and the guide lines hidden (an empty pick).
void mouse_points_again(rt::Trap& t);

// The split marker of command -135: the old marker redrawn plain, the new
// one red; the curve parameter is the projection's onto |found|.
void split_marker(rt::Trap& t, const geometry::Vec3& p, int found, double& parameter);

// The parameter picks of the correction range, the added stretch, the
// association and the ends on another curve, with their markers. False when
// a missing curve ended the call with its message.
bool parameter_picks(rt::Trap& t, const geometry::Vec3& p, int found);

}  // namespace view
