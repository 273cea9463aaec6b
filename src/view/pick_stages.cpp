/*
 * Carries out the single steps of a pick on the drawing surface: finds the tool-path segment under
 * the cursor, turns picked world points into curve parameters, and updates the markers, boxes and
 * messages that show the result. World points are projected to surface coordinates before they are
 * drawn or measured against the cursor. Results pass between steps through shared state, chiefly
 * the message text, the numbered real_settings entries and the marker positions, so a value left
 * there has to be used before the next call overwrites it. Most calls into files, geometry and
 * forms are run through the caller's rt::Trap.
 */
#include "view/pick_stages.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "commands/selection.h"
#include "commands/state.h"
#include "correction/asociar.h"
#include "correction/corr_curv.h"
#include "correction/measured_points.h"
#include "correction/state.h"
#include "forms/designed_captions.h"
#include "forms/forms.h"
#include "frame/command_codes.h"
#include "frame/formatting.h"
#include "frame/message_list.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "geometry/model.h"
#include "geometry/nearest.h"
#include "geometry/numerics.h"
#include "geometry/transforms.h"
#include "machining/path_records.h"
#include "machining/state.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/curves.h"
#include "view/painting.h"
#include "view/pick.h"
#include "view/projection.h"
#include "view/state.h"
#include "view/surface.h"

namespace cmd = frame::cmd;

namespace view {

namespace {

// File numbers 2 and 277 are closed before each open here, so nothing else can keep a file open
// under them across these calls. Number 441 may already be in use by a running command and is
// closed only by the call that opened it.
constexpr int kStageSegmentsFile = 2, kOffsetFile = 441, kCorrectionPointsFile = 277;
// These lengths are also the strides by which a block read in one go is cut into records, so they
// must match the layouts that decode them.
constexpr int kSegmentRecord = machining::kSegmentSlot, kOffsetRecord = machining::kPrevMoveSlot,
              kCorrectionPointRecord = correction::kMeasuredPointSlot;
constexpr const frame::TempFile& kSegmentsPath = machining::kSegmentsFile;
constexpr const frame::TempFile& kOffsetPath = machining::kPrevMovesFile;
constexpr const frame::TempFile& kCorrectionPointsPath = correction::kEnteredPointsFile;
// The offset line of a path pick is cut to this length on the surface.
constexpr double kLongestOffsetLine = 30000.0;
constexpr double kMarkerRadius = 5.0;

// Vec3 is counted from 1: entry 0 is filler, which is why the point literals here begin with 0.0.
SurfaceXY on_surface(const geometry::Vec3& p) {
  const SurfacePoint s = project(p[1], p[2], p[3]);
  return {s.x, s.y};
}

// A finite double may still be too large for a float: 1e39 passes isfinite but exceeds FLT_MAX
// (about 3.4e38) and is refused. NaN and infinities fail the first tests.
bool drawable(const SurfaceXY& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= FLT_MAX && std::fabs(p.y) <= FLT_MAX;
}

// Draws nothing when the picture has no canvas, so callers need not test for one.
void circle(const SurfaceXY& at, int colour) {
  if (Canvas* c = picture().canvas) c->circle(at.x, at.y, kMarkerRadius, colour);
}

// Null when the picture has no line controls; callers must test the result before setting ends or
// visibility.
LineControl* line_control(int index) {
  auto* lines = picture().lines;
  return lines ? &(*lines)[index] : nullptr;
}
void lines_changed() {
  if (picture().surface) picture().surface->lines_changed();
}

// The text travels through the shared message_text, so it is set before ges_masinfo is called, and
// whatever stood there is lost.
void show(const rt::Bytes& text, int key) {
  frame::state().message_text = text;
  frame::ges_masinfo(key);
}

// texts: 493-497
void refuse(rt::Trap& t, int text) {
  t([&] { frame::tell(text); });
}

// The curve parameter of the foot of p on `curve`; the foot point is left in
// the kFootPoint entries and the tangent there in kLastDerivative.
double parameter_on(rt::Trap& t, const geometry::Vec3& p, int curve, double tolerance) {
  // parameter starts at 0 and keeps that value unless the projection writes it. The distance and
  // nx, ny, nz are outputs the call requires and are dropped here.
  double parameter = 0, distance = 0, nx = 0, ny = 0, nz = 0;
  geometry::CoefficientArray coefficients = curve_scratch();
  std::vector<int> orders;
  t([&] {
    geometry::pto_sobre_curv(p[1], p[2], p[3], curve, parameter, distance, tolerance, coefficients, orders, 0, nx, ny,
                             nz);
  });
  return parameter;
}

// A box of the correction panel beside "Punto inicio" (4) or "Punto final" (5).
// Shown only, the range keeps its parameter: the foot of a pick taken on
// another curve.
void range_box(rt::Trap& t, int index, double parameter, bool shown_only = false) {
  t([&] {
    QLineEdit* box = correction::Corr_Curv().Text15.at(index);
    // With shown_only the box's signals are held back until the end of this block, so listeners do
    // not take the number as an entry. A blocker built on a null pointer has no effect, and the
    // change is then signalled as usual.
    const QSignalBlocker quiet(shown_only ? box : nullptr);
    box->setText(rt::to_qstring(frame::formato(parameter, "###0.0######")));
  });
}

// Reads three consecutive entries: first = 54 gives entries 54, 55 and 56 as x, y and z.
geometry::Vec3 settings_point(int first) {
  const auto& r = frame::state().real_settings;
  return {0.0, r[size_t(first)], r[size_t(first + 1)], r[size_t(first + 2)]};
}
void copy_settings(int to, int from) {
  auto& r = frame::state().real_settings;
  for (int k = 0; k < 3; ++k) r[size_t(to + k)] = r[size_t(from + k)];
}

}  // namespace

void surface_tool_tip(const rt::Bytes& text) {
  if (forms::vorlan_loaded()) forms::Vorlan().Picture1->setToolTip(rt::to_qstring(text));
}

// hit is 1 when the foot of c falls on the segment, ends included, and 0 when it falls beyond
// either end. The distance alone does not tell these cases apart, so callers check both.
SegmentFoot segment_test(const SurfaceXY& p, const SurfaceXY& q, const SurfaceXY& c) {
  const commands::SegmentMeasure m =
      commands::measure_segment(p.x, p.y, q.x, q.y, c.x, c.y, false,
                                frame::state().real_settings[frame::kVanishingLength]);
  const double ux = q.x - p.x, uy = q.y - p.y;
  // a and b are the projections of c-to-p and c-to-q on the segment's direction; equal signs put
  // both ends on one side of the foot. For p (0,0), q (10,0): c (4,3) gives -40 and 60, a hit; c
  // (12,3) gives -120 and -20, no hit. A zero product, as at an end or on a segment of no length,
  // counts as a hit.
  const double a = (p.x - c.x) * ux + (p.y - c.y) * uy, b = (q.x - c.x) * ux + (q.y - c.y) * uy;
  return {m.distance, (a > 0 && b > 0) || (a < 0 && b < 0) ? 0 : 1, m.foot_fraction};
}

namespace {

// Segment `number` from its tramos.dat record and, when not empty, its
// regs44prev.dat record, whose offset position replaces the ends.
PathSegment decode_segment(std::string_view bytes, std::string_view offset_bytes, int number) {
  PathSegment seg;
  seg.number = number;
  const machining::SegmentRecord r = machining::segment_layout.decode(bytes);
  // The record's arrays count from 0, the points from 1.
  for (size_t k = 0; k < 3; ++k) {
    seg.start[k + 1] = r.start[k];
    seg.end[k + 1] = r.end[k];
  }
  seg.link = r.kind;
  // The colour doubles as a flag: segment_readout tests for 6 to add its extra text for segments
  // of negative kind.
  seg.colour = seg.link < 0 ? 6 : 11;
  if (!offset_bytes.empty()) {
    const machining::ToolPathPrevRecord o = machining::tool_path_prev_layout.decode(offset_bytes);
    const double radius = geometry::model().current_radius;
    // The direction is stored in thousandths: with x 10, radius 5 and dir_x 600 the start is 10 +
    // 5 * 600 / 1000 = 13. The end is taken as stored, without the radius, and both ends share the
    // z of this record. Kind and colour still come from the segment record.
    seg.start = {0.0, o.x + radius * o.dir_x / 1000, o.y + radius * o.dir_y / 1000, o.z};
    seg.end = {0.0, o.second_x, o.second_y, seg.start[3]};
  }
  return seg;
}

// Records first .. first + count - 1 of tramos.dat and, with kSegmentsFromPreliminaryPath
// at 1, of regs44prev.dat, which is opened here when no one has it open.
void read_segments(rt::Trap& t, int first, int count, rt::Bytes& segments, rt::Bytes& offsets) {
  rt::FileTable& f = rt::files();
  t([&] { f.close(kStageSegmentsFile); });
  t([&] { f.open_random(kStageSegmentsFile, kSegmentsPath, kSegmentRecord); });
  t([&] { segments = f.get_block(kStageSegmentsFile, first, count); });
  t([&] { f.close(kStageSegmentsFile); });
  // A short read is filled up with zero bytes, so cutting out any of the count records stays
  // inside the buffer.
  segments.resize(size_t(count) * kSegmentRecord, '\0');
  offsets.clear();
  // Empty offsets are the signal to decode_segment to keep the ends of the segment record.
  if (frame::state().int_settings[frame::kSegmentsFromPreliminaryPath] != 1) return;
  // The command that armed the stepper may have it open already.
  const bool opened_here = !f.is_open(kOffsetFile);
  if (opened_here) t([&] { f.open_random(kOffsetFile, kOffsetPath, kOffsetRecord); });
  t([&] { offsets = f.get_block(kOffsetFile, first, count); });
  // Closing a file that was already open would take it away from the command still using it.
  if (opened_here) t([&] { f.close(kOffsetFile); });
  offsets.resize(size_t(count) * kOffsetRecord, '\0');
}

}  // namespace

// Numbers count from 1. With a count of 1 the buffers hold exactly one record and are decoded
// whole; the number is not checked against path_segment_count here.
PathSegment path_segment(rt::Trap& t, int number) {
  rt::Bytes segments, offsets;
  read_segments(t, number, 1, segments, offsets);
  return decode_segment(segments, offsets, number);
}

// Reads all segments in one block and keeps the nearest one that is within kPickTolerance and has
// its foot on the segment. Without a hit, best stays 9999 and kept is left as the caller passed
// it; with no segments no file is touched.
bool segment_pick(rt::Trap& t, const SurfaceXY& at, double& best, PathSegment& kept) {
  best = 9999.0;
  const int n = state().path_segment_count;
  if (n <= 0) return false;
  rt::Bytes segments, offsets;
  read_segments(t, 1, n, segments, offsets);
  bool hit = false;
  for (int s = 1; s <= n; ++s) {
    const std::string_view o =
        offsets.empty() ? std::string_view() : std::string_view(offsets).substr(size_t(s - 1) * kOffsetRecord, kOffsetRecord);
    const PathSegment seg =
        decode_segment(std::string_view(segments).substr(size_t(s - 1) * kSegmentRecord, kSegmentRecord), o, s);
    const SurfaceXY a = on_surface(seg.start), b = on_surface(seg.end);
    // A damaged record whose ends the surface cannot draw is passed over, so
    // that a hover never ends in an error box.
    if (!drawable(a) || !drawable(b)) continue;
    const SegmentFoot foot = segment_test(a, b, at);
    if (!(foot.distance < kPickTolerance && foot.hit == 1)) continue;
    hit = true;
    // The comparison is strict, so of two equally near segments the one with the lower number is
    // kept.
    if (foot.distance < best) best = foot.distance, kept = seg;
  }
  return hit;
}

void segment_readout(rt::Trap& t, const PathSegment& s) {
  commands::State& c = commands::state();
  const SurfaceXY a = on_surface(s.start), b = on_surface(s.end);
  // Drawn in the colour segment_mark_colour holds on entry. The segment's own colour replaces it
  // only at the end, so moving that assignment up would change this line.
  if (Canvas* canvas = picture().canvas) t([&] { canvas->line(a.x, a.y, b.x, b.y, c.segment_mark_colour); });
  t([&] {
    show("x: " + frame::formato(s.start[1], "") + "   y: " + frame::formato(s.start[2], "") +
             "   xx2: " + frame::formato(s.end[1], "") + "   yy2: " + frame::formato(s.end[2], ""),
         1);
  });
  // texts: 502-504
  t([&] {
    rt::Bytes m = frame::text(502) + frame::formato(s.number, "######0") + frame::text(503) +
                  frame::formato(state().path_segment_count, "######0");
    if (s.colour == 6) m += frame::text(504);
    show(m, 3);
  });
  // Keeps the surface ends and the own colour of the segment just marked, after the drawing above
  // has used the former colour.
  c.segment_mark_line = {a.x, a.y, b.x, b.y};
  c.segment_mark_colour = s.colour;
}

void offset_readout(rt::Trap& t, const OffsetPick& p) {
  frame::State& s = frame::state();
  auto& r = s.real_settings;
  // The marker line's ends on the drawing surface.
  constexpr size_t x1 = frame::kMarkerLine, y1 = x1 + 1, x2 = x1 + 2, y2 = x1 + 3;
  // The marker keeps world points, while real_settings and the line control get surface
  // coordinates that hold only for the present projection.
  MarkerLine& marker = state().marker_lines[1];
  marker.start = p.world;
  const SurfaceXY from = on_surface(p.world);
  r[x1] = from.x, r[y1] = from.y;
  // The side factor's sign decides to which side the line points: value 2, direction (0,1,0) and a
  // factor of -1 take (10,5,0) to (10,3,0).
  const double reach = p.value * machining::tool_side_sign();
  for (size_t k = 1; k <= 3; ++k) marker.end[k] = p.world[k] + reach * p.direction[k];
  marker.shown = 1;
  const SurfaceXY to = on_surface(marker.end);
  r[x2] = to.x, r[y2] = to.y;
  const double len = std::hypot(r[x2] - r[x1], r[y2] - r[y1]);
  // Only the surface end is pulled back, along the same direction: from (0,0) to (60000,0) becomes
  // (30000,0). The marker's world end stays uncut. The length was taken before either coordinate
  // changes, so both are scaled alike, and it cannot be 0 in this branch.
  if (len > kLongestOffsetLine) {
    r[x2] = r[x1] + (r[x2] - r[x1]) * kLongestOffsetLine / len;
    r[y2] = r[y1] + (r[y2] - r[y1]) * kLongestOffsetLine / len;
  }
  if (LineControl* l = line_control(1)) {
    l->X1 = r[x1], l->Y1 = r[y1], l->X2 = r[x2], l->Y2 = r[y2];
    l->Visible = true;
  }
  lines_changed();
  // texts: 498-501
  t([&] {
    const rt::Bytes place = "#####0.0##", way = "##0.0###";
    rt::Bytes m = " X " + frame::formato(p.world[1], place) + " Y " + frame::formato(p.world[2], place) + " Z " +
                  frame::formato(p.world[3], place) + " I " + frame::formato(p.direction[1], way) + " J " +
                  frame::formato(p.direction[2], way) + " K " + frame::formato(p.direction[3], way);
    const bool general = s.app_mode == 2;
    if (general) m += frame::text(498) + frame::formato(p.element, "#####0");
    m += frame::text(499) + frame::formato(p.value, "########0.0###");
    if (general)
      m += frame::text(500) + frame::formato(p.second_value, "########0.0#") + frame::text(501) +
           frame::formato(p.point, "#####0");
    show(m, 3);
  });
}

// Only a change of element moves the history: with last 5 and previous 3, picking 8 gives last 8
// and previous 5. Picking 8 again changes nothing, so kSegmentPickOption also survives repeated
// picks of one element.
void element_history(int element) {
  auto& is = frame::state().int_settings;
  if (is[frame::kLastPickedElement] == element) return;
  is[frame::kPreviousPickedElement] = is[frame::kLastPickedElement];
  is[frame::kLastPickedElement] = element;
  is[frame::kSegmentPickOption] = 0;
}

void axis_point(rt::Trap& t, const geometry::Vec3& p) {
  const int next = geometry::take_axis_point(p);
  auto& colours = commands::state().uno_button_colours;
  // Entries 13 and 14 of this array hold the two colours used below, not the colours of buttons 13
  // and 14. If next is 2, button 14 gets the first colour and buttons 13 and 15 the second.
  colours[13] = 14;
  colours[14] = 7;
  t([&] { frame::colour_panel_button(12 + next, colours[13]); });
  for (int b = 13; b <= 15; ++b)
    if (b != 12 + next) t([&] { frame::colour_panel_button(b, colours[14]); });
  // The surface is cleared before the repaint, so marks of earlier picks do not remain under the
  // new drawing.
  if (Canvas* c = picture().canvas) t([&] { c->cls(); });
  t([&] { painting(); });
}

// Takes away the hover lines and draws the points clicked so far again. The loop is bounded by the
// table's size as well as by the pick count, so a count ahead of the table reads nothing outside
// it.
void mouse_points_again(rt::Trap& t) {
  for (int i : {1, 2})
    if (LineControl* l = line_control(i)) l->Visible = false;
  state().marker_lines[1].shown = 0;
  lines_changed();
  const commands::State& c = commands::state();
  for (int k = 1; k <= c.added_point_picks && size_t(k) < c.added_point_table.size(); ++k) {
    const auto& m = c.added_point_table[size_t(k)];
    t([&] { circle(on_surface({0.0, m[1], m[2], m[3]}), 4); });
  }
}

// Joins the cursor point to the nearest entered point and, where there is one on the cursor's
// side, to its neighbour in the list, showing both distances. The list is read afresh from the
// file on each call. If no point is nearer than 9999, it falls back to mouse_points_again.
void mouse_point_hover(rt::Trap& t, const geometry::Vec3& p) {
  const int count = correction::state().correction_point_count;
  rt::FileTable& f = rt::files();
  rt::Bytes all;
  if (count > 0) {
    t([&] { f.close(kCorrectionPointsFile); });
    t([&] { f.open_random(kCorrectionPointsFile, kCorrectionPointsPath, kCorrectionPointRecord); });
    t([&] { all = f.get_block(kCorrectionPointsFile, 1, count); });
    t([&] { f.close(kCorrectionPointsFile); });
  }
  // Filled up with zero bytes after a short read, so nominal() can cut out any record from 1 to
  // count. A negative count is taken as 0.
  all.resize(size_t(std::max(count, 0)) * kCorrectionPointRecord, '\0');
  auto nominal = [&](int i) -> geometry::Vec3 {
    const auto r = correction::measured_point_layout.decode(
        std::string_view(all).substr(size_t(i - 1) * kCorrectionPointRecord, kCorrectionPointRecord));
    return {0.0, r.nominal_x, r.nominal_y, r.nominal_z};
  };
  int nearest = 0;
  double best = 9999.0;
  for (int i = 1; i <= count; ++i) {
    const double d = geometry::point_distance(nominal(i), p);
    // A NaN distance fails this comparison, which keeps unreadable coordinates from becoming the
    // nearest point.
    if (d < best) nearest = i, best = d;
  }
  if (nearest == 0) {
    mouse_points_again(t);
    return;
  }
  // The neighbours of the nearest point on the cursor's side; a list of one
  // point has no second neighbour.
  int a = nearest, b = nearest - 1;
  // At the first point the only neighbour is 2, at the last it is count - 1. With a count of 1 the
  // next line leaves b at 0, which is never read because the neighbour search needs two points.
  if (nearest == 1) a = 1, b = 2;
  if (nearest == count) a = count, b = count - 1;
  int n = 1;
  const geometry::Vec3 A = nominal(a);
  // A positive dot product means the cursor lies on the other point's side of A.
  auto towards = [&](int other) {
    const geometry::Vec3 B = nominal(other);
    double dot = 0;
    for (size_t k = 1; k <= 3; ++k) dot += (p[k] - A[k]) * (B[k] - A[k]);
    return dot > 0;
  };
  if (count >= 2) {
    // Within 0.01 of A the direction to the cursor says nothing, so the neighbour already in b is
    // taken without the test.
    if (geometry::point_distance(A, p) < 0.01 || towards(b)) {
      n = 2;
    } else if (nearest != 1 && nearest != count) {
      // Moves b from the point before the nearest to the one after it: nearest 3 tries 2, then 4.
      // If neither lies on the cursor's side, n stays 1 and only the nearest point is joined.
      b += 2;
      if (towards(b)) n = 2;
    }
  }
  // A damaged record is never the nearest point, but it may be the other
  // neighbour: it is not joined, so that a hover never ends in an error box.
  if (n == 2) {
    const geometry::Vec3 B = nominal(b);
    if (!std::isfinite(B[1]) || !std::isfinite(B[2]) || !std::isfinite(B[3])) n = 1;
  }
  if (n == 2 && b < a) std::swap(a, b);
  const SurfaceXY at = on_surface(p);
  MarkerLine& marker = state().marker_lines[1];
  marker.start = marker.end = p;
  marker.shown = 1;
  for (int i : {1, 2})
    if (LineControl* l = line_control(i)) l->X1 = at.x, l->Y1 = at.y;
  rt::Bytes& message = frame::state().message_text;
  message.clear();
  rt::Bytes tip;
  // texts: 492
  for (int k = 1; k <= n; ++k) {
    const geometry::Vec3 Q = nominal(k == 1 ? a : b);
    const SurfaceXY q = on_surface(Q);
    marker.end = Q;
    t([&] { tip += frame::text(492) + std::to_string(k) + ":" + frame::formato(geometry::point_distance(Q, p), "########0.0#"); });
    // distance_readout leaves its text in message_text, so the text of the previous round is saved
    // and put back in front. The joined message is shown once, after the loop.
    const rt::Bytes before = message;
    distance_readout(p, Q);
    message = before + message;
    if (LineControl* l = line_control(k)) l->X2 = q.x, l->Y2 = q.y;
  }
  t([&] { frame::ges_masinfo(2); });
  for (int i : {1, 2})
    if (LineControl* l = line_control(i)) l->Visible = true;
  lines_changed();
  t([&] { surface_tool_tip(tip); });
}

void mouse_point_click(rt::Trap& t, const geometry::Vec3& p, const geometry::Vec3& tangent) {
  commands::State& c = commands::state();
  // Raised before use, so the points lie from entry 1 on and entry 0 stays unused. The first pick
  // of a series throws away the table of the series before.
  const int k = ++c.added_point_picks;
  pick().new_press_flag = 0;
  if (k == 1) c.added_point_table.assign(101, {});
  // The fresh table has entries 0 to 100, so pick 101 is the first to enlarge it, to 202 entries.
  if (size_t(k) >= c.added_point_table.size()) c.added_point_table.resize(size_t(k) + 101);
  // Entries 1 to 3 are the world point, which mouse_points_again reads back, and 4 to 6 the
  // tangent.
  c.added_point_table[size_t(k)] = {0.0, p[1], p[2], p[3], tangent[1], tangent[2], tangent[3], 0.0};
  t([&] { circle(on_surface(p), 4); });
}

void split_marker(rt::Trap& t, const geometry::Vec3& p, int found, double& parameter) {
  parameter = 0.0;
  // The sign of found is dropped to get the curve number. With 0 there is no curve, and the
  // parameter stays 0 while the marker still moves.
  const int c = std::abs(found);
  if (c > 0) parameter = parameter_on(t, p, c, 0.03);
  PickState& m = pick();
  const SurfaceXY at = on_surface(p);
  // The old position is painted over first; in the other order a second click on the same spot
  // would cover the new mark.
  t([&] { circle(m.split_marker, 3); });
  t([&] { circle(at, 4); });
  m.split_marker = at;
}

// Runs up to three stages in turn: range ends, added-point ends with association ends, and picks
// on another curve, each under its own condition. False means a needed curve was missing and the
// user was told; marks and positions set before that point remain changed. True is also returned
// when no stage applied.
bool parameter_picks(rt::Trap& t, const geometry::Vec3& p, int found) {
  frame::State& s = frame::state();
  const commands::State& c = commands::state();
  correction::State& cs = correction::state();
  geometry::Numerics& nm = geometry::numerics();
  PickState& m = pick();
  const int cmd = c.current_command;
  const int current = s.int_settings[frame::kCurrentCurve];
  // Kind 1 sets the start, 2 the end, 3 both at once.
  const int kind = m.point_pick_kind;
  const bool starts = kind == 1 || kind == 3, ends = kind == 2 || kind == 3;
  const bool association =
      c.pick_origin_start != 0 || c.pick_origin_end != 0 || c.pick_destination_start != 0 || c.pick_destination_end != 0;
  const bool other_curve = cs.start_on_other_curve == 1 || cs.end_on_other_curve == 1;
  const SurfaceXY at = on_surface(p);

  if (s.int_settings[frame::kPickSearchClass] == 1) t([&] { circle(at, 4); });

  if (!is_code(cmd, {cmd::kAddPoint, cmd::kSystemBy3Points, 0}) && nm.point_add_mode == 0 && !association &&
      cs.correction_points_shown == 1 && !other_curve) {
    if (starts) t([&] { circle(m.range_start_marker, 3); });
    if (ends) t([&] { circle(m.range_end_marker, 3); });
    if (!is_code(cmd, {cmd::kCheckPoint, cmd::kCheckSegments})) t([&] { circle(at, 4); });
    if (starts) m.range_start_marker_shown = 1, m.range_start_marker = at;
    if (ends) m.range_end_marker_shown = 1, m.range_end_marker = at;
    // The listed commands may go on without a current curve; for others the foot below would have
    // no curve to be sought on.
    if (current == 0 &&
        !is_code(cmd, {cmd::kMenuCheck, cmd::kSplitCurve, cmd::kLinesThroughPoints, cmd::kCurveThroughPoints,
                       cmd::kCurveThroughPoles, cmd::kAddPoint, cmd::kCheck, cmd::kCurveChoiceStep})) {
      refuse(t, 493);
      return false;
    }
    // The commands that choose or build on a curve measure on the one just found, the others on
    // the current curve.
    const double u = parameter_on(t, p,
                                  is_code(cmd, {cmd::kLinesThroughPoints, cmd::kCurveThroughPoints,
                                                cmd::kCurveThroughPoles, cmd::kCurveChoiceStep})
                                      ? found
                                      : current,
                                  0.1);
    if (is_code(s.app_mode, {17, 18})) {
      t([&] { show(" u: " + frame::formato(u, "#0.0###"), 3); });
      // Kind 3 sets both markers above but hands over no range parameter; the flag passed on is
      // true for the end.
      if (kind == 1 || kind == 2) t([&] { correction::pick_range_parameter(kind == 2, u); });
    }
  }

  if (nm.point_add_mode != 0 && cmd != 0) {
    if (starts) t([&] { circle(m.add_start_marker, 3); });
    if (ends) t([&] { circle(m.add_end_marker, 3); });
    t([&] { circle(at, 9); });
    if (starts) m.add_start_marker = at;
    if (ends) m.add_end_marker = at;
    if (current == 0) {
      refuse(t, 494);
      return false;
    }
    const double u = parameter_on(t, p, current, 0.1);
    if (nm.point_add_mode == 1) cs.add_start_parameter = u;
    if (nm.point_add_mode == 2) cs.add_end_parameter = u;
  }

  if (association && cmd != 0) {
    t([&] { circle(at, 9); });
    // A destination flag takes precedence when choosing the curve, and the one parameter found
    // there is stored for each flag that is 1.
    const bool destination = c.pick_destination_start == 1 || c.pick_destination_end == 1;
    const int curve = std::abs(destination ? cs.destination_curve : cs.origin_curve);
    if (curve == 0) {
      refuse(t, 495);
      return false;
    }
    const double u = parameter_on(t, p, curve, 0.1);
    if (c.pick_origin_start == 1) nm.origin_start_parameter = u;
    if (c.pick_origin_end == 1) nm.origin_end_parameter = u;
    if (c.pick_destination_start == 1) nm.destination_start_parameter = u;
    if (c.pick_destination_end == 1) nm.destination_end_parameter = u;
    // The flagged box of the association panel shows it whole, from its
    // start (and sets it again).
    const int box = c.pick_origin_start == 1 ? 9 : c.pick_origin_end == 1 ? 8 : c.pick_destination_start == 1 ? 0 : 1;
    t([&] {
      forms::set_fitted_text(correction::Asociar().Text15.at(box), rt::to_qstring(frame::formato(u, "####0.0####")));
    });
  }

  if (other_curve && cmd != 0) {
    if (found == 0) {
      refuse(t, 496);
      return false;
    }
    // The foot on the other curve, then the foot of the same click on the
    // current curve: points and tangents in real_settings, each marked.
    auto keep_foot = [&](int point_at, SurfaceXY& marker) {
      // Must run straight after parameter_on, whose foot (from 78) and tangent (from 50) the next
      // projection overwrites. Each call fills six entries: 54 takes the point in 54 to 56 and the
      // tangent in 57 to 59, so the targets 54, 60, 66 and 72 do not overlap.
      copy_settings(point_at, 78);
      copy_settings(point_at + 3, 50);
      const SurfaceXY foot = on_surface(settings_point(point_at));
      t([&] { circle(marker, 3); });
      t([&] { circle(foot, 13); });
      marker = foot;
    };
    // Called for the foot and tangent it leaves behind; the parameter on the other curve is not
    // needed.
    parameter_on(t, p, std::abs(found), 0.1);
    if (cs.start_on_other_curve == 1) keep_foot(54, m.other_start_marker);
    if (cs.end_on_other_curve == 1) keep_foot(66, m.other_end_marker);
    if (current == 0) {
      refuse(t, 497);
      return false;
    }
    // Overwrites the foot on the other curve, which is why that one has been copied away above.
    const double u = parameter_on(t, p, current, 0.1);
    if (kind == 1) range_box(t, 4, u, true);
    if (kind == 2) range_box(t, 5, u, true);
    if (cs.start_on_other_curve == 1) keep_foot(60, m.other_start_foot_marker);
    if (cs.end_on_other_curve == 1) keep_foot(72, m.other_end_foot_marker);
  }
  return true;
}

}  // namespace view
