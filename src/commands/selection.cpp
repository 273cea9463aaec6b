/*
 * Finds what lies under a pick or inside a selection window and records it as a signed element
 * code. selectcur builds one Run for each call and tries stored points, then tool paths, then
 * curves, as far as the armed command allows. A single pick keeps the nearest hit and ends with
 * the first pass that has one, while a window normally goes through the passes and appends each
 * hit to the pick list file. When nothing was found, end_step gives the message and marks the
 * search as empty. A two-button press resumes the search behind the element named by undo_element.
 */
#include "commands/selection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "frame/command_codes.h"
#include "frame/formatting.h"
#include "frame/message_list.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "commands/execution.h"
#include "commands/state.h"
#include "correction/measured_points.h"
#include "correction/state.h"
#include "geometry/model.h"
#include "geometry/nearest.h"
#include "geometry/neighbours.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "geometry/vec3.h"
#include "view/picking.h"
#include "runtime/files.h"
#include "runtime/record.h"
#include "runtime/trap.h"
#include "view/curves.h"
#include "view/elements.h"
#include "view/painting.h"
#include "view/pick.h"
#include "view/pick_dispatch.h"
#include "view/pick_state.h"
#include "view/projection.h"
#include "view/state.h"

namespace cmd = frame::cmd;

namespace commands {

using rt::Bytes;

namespace {

// Three of these numbers stay open across calls: kCodesFile for the whole window run, kPathFile
// while tool_path measures and shows a deviation, and the two list numbers during the curve loop.
// A helper called in between must not reuse them.
constexpr int kCodesFile = 46;
constexpr int kPointsFile = 47;
constexpr int kIndexFile = 48;
constexpr int kPathFile = 49;
constexpr int kListFile = 50;
constexpr int kListBFile = 51;

// The commands that may select with a window. For a command outside this list, selectcur switches
// the window off before the run starts.
bool selection_command(int c) {
  return view::is_code(c, {cmd::kStoredPointsOntoCurve, cmd::kSelectionAsVdaFs, cmd::kSelectionAsIges,
                           cmd::kSelectionAsMetrologProgram, cmd::kResultsOutput, cmd::kResultsOutputFiles,
                           cmd::kDeleteCorrectionPoints, cmd::kHide, cmd::kDelete, cmd::kCopyToSystem, cmd::kHidePaths,
                           cmd::kGuides, cmd::kShow, cmd::kShowPaths, cmd::kGuidesB, cmd::kProgram2, cmd::kProgram3,
                           cmd::kProgram4, cmd::kProgram5, cmd::kProgram6, cmd::kProgram7, cmd::kProgram8,
                           cmd::kProgram9, cmd::kProgram10, cmd::kProgram11});
}
// Curve picks that take the picked curve as the current one.
bool curve_pick(int c) {
  // For these commands one nearest curve is the result, and stored points are not looked at.
  return view::is_code(
      c, {cmd::kMinimisedCurve, cmd::kCurveChoiceStep, cmd::kExplodeCurve, cmd::kChain, cmd::kAssociationOriginCurve,
          cmd::kAssociationDestinationCurve, cmd::kZeroLine, cmd::kSplitPickCurve, cmd::kSmoothingPickCurve});
}
// Curve commands that pick a curve whatever the curve filters say.
bool filter_free_curve_command(int c) {
  // kExplodeCurve and kChain are curve picks too but are absent here, so they still obey the curve
  // filters.
  return view::is_code(
      c, {cmd::kMinimisedCurve, cmd::kCurveChoiceStep, cmd::kAssociationOriginCurve, cmd::kAssociationDestinationCurve,
          cmd::kZeroLine, cmd::kSplitPickCurve, cmd::kSmoothingPickCurve});
}
// Commands outside this set leave curves() before any curve is measured.
bool curve_pass_command(int c) {
  return curve_pick(c) || view::is_code(c, {cmd::kHide, cmd::kDelete, cmd::kShow, cmd::kSelectionAsVdaFs,
                                            cmd::kResultsOutput, cmd::kResultsOutputFiles, cmd::kSelectionAsIges,
                                            cmd::kSelectionAsMetrologProgram, cmd::kCopyToSystem});
}
// Tested by selectcur before tool_path is called, so for other commands the path files are not
// read.
bool path_pass_command(int c) {
  return view::is_code(c, {cmd::kCheck,           cmd::kHide,         cmd::kDelete,    cmd::kShow,
                           cmd::kHidePaths,       cmd::kShowPaths,    cmd::kProgram2,  cmd::kProgram3,
                           cmd::kProgram4,        cmd::kProgram5,     cmd::kProgram6,  cmd::kProgram7,
                           cmd::kProgram8,        cmd::kProgram9,     cmd::kProgram10, cmd::kProgram11,
                           cmd::kCheckTrajectory, cmd::kCheckRetract, cmd::kPathCurve, cmd::kReverseElement,
                           cmd::kCopyToSystem});
}

// What a hit on a stored point does: kNone skips the pass, kRecord records the point, and kEnds
// ends the run without recording anything, so that the point hides what lies behind it.
enum class PointRole { kNone, kRecord, kEnds };
PointRole point_role(int c) {
  if (curve_pick(c) || c == cmd::kDeleteCorrectionPoints) return PointRole::kNone;
  if (view::is_code(c, {cmd::kStoredPointsOntoCurve, cmd::kSelectionAsVdaFs, cmd::kResultsOutput,
                        cmd::kResultsOutputFiles, cmd::kSelectionAsIges, cmd::kSelectionAsMetrologProgram, cmd::kHide,
                        cmd::kDelete, cmd::kCopyToSystem, cmd::kShow}))
    return PointRole::kRecord;
  return PointRole::kEnds;
}

// The huge starting distance lets the first real hit win, and element 0 means no hit yet.
struct Hit {
  double distance = 1e300;
  int element = 0;
  int record = 0;  // tool path: the record that ends the segment hit
};

// The state of one run. The window flag and the command are copied when it is constructed, so both
// must be settled before that; later changes do not reach the run.
class Run {
 public:
  Run(rt::Trap& t, double px, double py) : t_(t), px_(px), py_(py) {}

  // Each pass returns true when the run ends with it.
  bool stored_points();
  bool measuring_points();
  bool tool_path();
  bool curves();
  void end_step();
  void start_window();

 private:
  // Entries 1 and 2 bound x, entries 3 and 4 bound y, smaller value first. A spot exactly on the
  // border is outside.
  bool within_window(double sx, double sy) const {
    const auto& w = geometry::neighbours().select_window;
    return w[1] < sx && sx < w[2] && w[3] < sy && sy < w[4];
  }
  double pick_distance(double sx, double sy) const { return std::hypot(sx - px_, sy - py_); }
  // Records 1..count of a random file in one read, zero-filled to the full
  // length whatever the read returned.
  Bytes read_records(const frame::TempFile& path, int length, int count) {
    Bytes all;
    if (count > 0) {
      t_([&] { rt::files().close(kPointsFile); });
      t_([&] { rt::files().open_random(kPointsFile, path, length); });
      t_([&] { all = rt::files().get_block(kPointsFile, 1, count); });
      t_([&] { rt::files().close(kPointsFile); });
    }
    // The filling lets the callers cut out each record by its number without testing the length.
    // Records that were not read decode from zero bytes.
    all.resize(size_t(std::max(count, 0)) * length, '\0');
    return all;
  }
  void append(int code) {
    t_([&] { rt::files().print(kCodesFile, rt::print_number(code)); });
  }
  // The code tells the kind of element: points and paths add their base to the number, curves use
  // the negative number, measuring points the plain number. In a window the setting keeps the
  // latest hit, and the list holds them all.
  void record(int code) {
    frame::state().int_settings[frame::kPickedElement] = code;
    if (window_) append(code);
  }
  void deviation_readout(const Hit& hit);

  rt::Trap& t_;
  double px_, py_;
  bool window_ = geometry::neighbours().select_window_active == 1;
  int command_ = state().current_command;
};

// Gesture 1 is a single pick and 2 a window. For a window the pick list is emptied and left open
// for append; end_step or the end of selectcur closes it.
void Run::start_window() {
  frame::State& s = frame::state();
  view::state().selection_gesture = 1;
  if (!window_) return;
  view::state().selection_gesture = 2;
  // texts: 507
  t_([&] {
    s.message_text = frame::text(507);
    frame::ges_masinfo(1);
  });
  t_([&] { rt::files().close(kCodesFile); });
  t_([&] { rt::files().open_output(kCodesFile, view::kPickListPath); });
}

// Looks for stored points of the kinds that the filters let through. A hit ends the run for a
// single pick; in a window the pass normally returns false, so that the other passes add their
// elements too.
bool Run::stored_points() {
  frame::State& s = frame::state();
  const PointRole role = point_role(command_);
  if (role == PointRole::kNone) return false;
  int count = s.int_settings[frame::kStoredPointCount];
  // With all three point filters off there is nothing to find, and a count of 0 makes the loop
  // empty. kStoredPointsOntoCurve is exempt because it needs points whatever the filters say.
  if (command_ != cmd::kStoredPointsOntoCurve && s.select_points == 0 && s.select_measured_points == 0 &&
      s.select_saved_points == 0)
    count = 0;
  const auto& flags = geometry::model().point_state_table;
  // The points of the state the command looks at, by number.
  std::vector<view::StoredPointSpot> spots;
  // kShow looks for points in state 0, the other commands for points in state 1.
  if (count > 0) spots = view::stored_points_on_surface(t_, command_ == cmd::kShow ? 0 : 1);
  // Indexed by point number, so that the loop can go in number order. A null entry is a point that
  // gave no spot.
  std::vector<const view::StoredPointSpot*> spot_of(size_t(std::max(count, 0)) + 1, nullptr);
  for (const auto& spot : spots)
    if (spot.number <= count) spot_of[size_t(spot.number)] = &spot;
  // Numbers up to and including undo_element are passed over: if it names point 4, point 5 is the
  // first one tried. If it names no stored point, the loop passes over all of them.
  bool skipping = view::pick().two_button_press == 1;
  Hit best;
  for (int i = 1; i <= count; ++i) {
    const int code = i + view::kStoredPointBase;
    if (skipping) {
      if (code == view::pick().undo_element) skipping = false;
      continue;
    }
    const view::StoredPointSpot* spot = spot_of[size_t(i)];
    if (!spot) continue;
    // Kind 1 follows the measured-point filter, kind 2 the saved-point filter and kind 0 the plain
    // one. A number beyond the table counts as kind 0.
    const int kind = size_t(i) < flags.size() ? flags[size_t(i)][1] : 0;
    if (kind == 1 && s.select_measured_points == 0 && command_ != cmd::kStoredPointsOntoCurve) continue;
    if (kind == 2 && s.select_saved_points == 0 && command_ != cmd::kStoredPointsOntoCurve) continue;
    if (kind == 0 && s.select_points == 0) continue;
    if (window_) {
      if (!within_window(spot->at.x, spot->at.y)) continue;
      if (role == PointRole::kEnds) return true;
      record(code);
    } else if (spot->hit(px_, py_)) {
      const double d = spot->distance_at(px_, py_);
      // The comparison is strict, so of two points at the same distance the lower number wins.
      if (d < best.distance) best = {d, i, 0};
    }
  }
  if (!window_ && best.element != 0) {
    if (role == PointRole::kRecord) record(best.element + view::kStoredPointBase);
    return true;
  }
  // The search has gone past the last point. Clearing both values lets the following passes start
  // at their first element instead of skipping.
  if (view::pick().undo_element > view::kStoredPointBase && view::pick().two_button_press == 1) view::pick().undo_element = view::pick().two_button_press = 0;
  return false;
}

// Looks for measuring points at their nominal positions. A window returns false even when it has
// hits: selectcur then calls end_step, which finds them in the list.
bool Run::measuring_points() {
  const int count = correction::state().correction_point_count;
  constexpr int kSlot = correction::kMeasuredPointSlot;
  const Bytes all = read_records(correction::kEnteredPointsFile, kSlot, count);
  Hit best;
  for (int i = 1; i <= count; ++i) {
    const correction::MeasuredPointRecord r =
        correction::measured_point_layout.decode(std::string_view(all).substr(size_t(i - 1) * kSlot, kSlot));
    const auto p = view::project(r.nominal_x, r.nominal_y, r.nominal_z);
    if (window_) {
      if (within_window(p.x, p.y)) record(i);
    } else {
      const double d = pick_distance(p.x, p.y);
      // A hit must be within the tolerance and nearer than the best so far.
      if (d < view::kPickTolerance && d < best.distance) best = {d, i, 0};
    }
  }
  if (!window_ && best.element != 0) {
    record(best.element);
    return true;
  }
  return false;
}

// Measures each tool path as a chain of screen segments and keeps the nearest one. Elements are
// filtered first, then passed over up to undo_element, then measured.
bool Run::tool_path() {
  frame::State& s = frame::state();
  const int count = s.int_settings[frame::kToolPathElementCount];
  // For these commands an element with flag 0 is left out. Below, kShow leaves out those with flag
  // 1 instead, since it looks for what is hidden.
  const bool shown_only =
      view::is_code(command_, {cmd::kHide, cmd::kDelete, cmd::kCheckTrajectory, cmd::kCheckRetract, cmd::kPathCurve});
  // These three commands look at tool paths even when the path filter is off.
  const bool filter_forced = view::is_code(command_, {cmd::kCheckTrajectory, cmd::kCheckRetract, cmd::kPathCurve});
  const double min_length = s.real_settings[frame::kVanishingLength];
  Bytes index;
  // The index is read in one block and its number closed, which leaves it free for
  // deviation_readout. The points file stays open, because each element reads its own range from
  // it.
  if (count > 0) {
    t_([&] { rt::files().close(kIndexFile); });
    t_([&] { rt::files().open_random(kIndexFile, machining::kToolPathIndexFile, machining::kToolPathSlot); });
    t_([&] { index = rt::files().get_block(kIndexFile, 1, count); });
    t_([&] { rt::files().close(kIndexFile); });
    t_([&] { rt::files().close(kPathFile); });
    t_([&] { rt::files().open_random(kPathFile, machining::kToolPathPointsFile, machining::kToolPathSlot); });
  }
  index.resize(size_t(count) * machining::kToolPathSlot, '\0');
  bool skipping = view::pick().two_button_press == 1;
  Hit best;
  for (int b = 1; b <= count; ++b) {
    const machining::ToolPathIndexRecord idx = machining::tool_path_index_layout.decode(
        std::string_view(index).substr(size_t(b - 1) * machining::kToolPathSlot, machining::kToolPathSlot));
    if ((filter_forced ? 1 : s.select_tool_paths) == 0) continue;
    if (idx.element_flag == 0 && shown_only) continue;
    if (idx.element_flag == 1 && command_ == cmd::kShow) continue;
    if (skipping) {
      if (b + view::kPathElementBase == view::pick().undo_element) skipping = false;
      continue;
    }
    // Skips an element without points. An index record that was filled with zeros has first_record
    // 0 and is caught here as well.
    if (idx.first_record > idx.last_record || idx.first_record < 1) continue;
    Bytes points;
    // Both ends belong to the element: records 11 to 15 are five records.
    t_([&] { points = rt::files().get_block(kPathFile, idx.first_record, int64_t(idx.last_record) - idx.first_record + 1); });
    points.resize(size_t(idx.last_record - idx.first_record + 1) * machining::kToolPathSlot, '\0');
    bool have_a = false;
    view::SurfacePoint a;
    Hit element_best;
    for (int r = idx.first_record; r <= idx.last_record; ++r) {
      const machining::ToolPathRecord p = machining::tool_path_point_layout.decode(std::string_view(points).substr(
          size_t(r - idx.first_record) * machining::kToolPathSlot, machining::kToolPathSlot));
      // A record left out does not break the chain, because the last valid point is kept and the
      // next valid one is joined to it.
      if (machining::removed_point(p) || p.path_state < 0) continue;
      const auto at = view::tool_path_position(idx, p);
      const auto bpt = view::project(at[1], at[2], at[3]);
      if (have_a) {
        const auto m = measure_segment(a.x, a.y, bpt.x, bpt.y, px_, py_, window_, min_length);
        // Record r is stored as the end of the segment; deviation_readout starts from it.
        if (m.distance < view::kPickTolerance && m.distance < element_best.distance) {
          element_best = {m.distance, b, r};
          // A window takes the element at its first hit; a pick goes on for
          // the element's nearest segment unless this one is on the pick.
          if (window_ || m.distance == 0) break;
        }
      }
      a = bpt;
      have_a = true;
    }
    if (element_best.element == 0) continue;
    if (window_) {
      record(b + view::kPathElementBase);
      continue;
    }
    if (element_best.distance < best.distance) best = element_best;
  }
  // Windows never fill best, so a window run leaves through the end of the method and goes on to
  // the curves.
  if (best.element != 0) {
    // The readout still reads points from kPathFile, so it has to come before the close.
    if (command_ == cmd::kCheck) deviation_readout(best);
    else record(best.element + view::kPathElementBase);
    t_([&] { rt::files().close(kPathFile); });
    return true;
  }
  t_([&] { rt::files().close(kPathFile); });
  // The same end of a round as for stored points: no further path was hit, so the curves are tried
  // from the first one.
  if (view::pick().undo_element >= view::kPathElementBase + 1 && view::pick().two_button_press == 1) view::pick().undo_element = view::pick().two_button_press = 0;
  return false;
}

// Command 163: the point picked on the path is projected onto the current
// curve, and the deviation is shown as a red line, a tooltip and a line of
// the message list.
void Run::deviation_readout(const Hit& hit) {
  frame::State& s = frame::state();
  view::State& v = view::state();
  const int curve = s.int_settings[frame::kCurrentCurve];
  if (curve == 0) {
    // texts: 5204
    t_([&] { frame::tell(5204); });
    return;
  }
  machining::ToolPathIndexRecord idx;
  t_([&] { rt::files().open_random(kIndexFile, machining::kToolPathIndexFile, machining::kToolPathSlot); });
  t_([&] { idx = view::read_tool_path_index(kIndexFile, hit.element); });
  t_([&] { rt::files().close(kIndexFile); });
  // Reads a record of this element and gives its world and screen position. For a record outside
  // the element or one that was removed it returns false and leaves both outputs unchanged.
  auto valid_point = [&](int r, std::array<double, 4>& world, view::SurfacePoint& screen) {
    if (r < idx.first_record || r > idx.last_record) return false;
    const machining::ToolPathRecord p = view::read_tool_path_point(kPathFile, r);
    if (machining::removed_point(p) || p.path_state < 0) return false;
    world = view::tool_path_position(idx, p);
    screen = view::project(world[1], world[2], world[3]);
    return true;
  };
  std::array<double, 4> h{}, q{}, other{};
  view::SurfacePoint hs, os;
  t_([&] { valid_point(hit.record, h, hs); });
  // The end of the hit segment stands as the picked point unless a foot is found below.
  q = h;
  // The nearest valid record before H, then after it: a foot on either
  // segment gives the picked point.
  for (int dir : {-1, +1}) {
    t_([&] {
      // Steps over removed records to the nearest valid neighbour on this side and stops there.
      for (int r = hit.record + dir; r >= idx.first_record && r <= idx.last_record; r += dir) {
        if (!valid_point(r, other, os)) continue;
        const auto m =
            measure_segment(hs.x, hs.y, os.x, os.y, px_, py_, false, s.real_settings[frame::kVanishingLength]);
        if (m.foot_fraction >= 0) {
          // The screen fraction is applied to the world points: from x = 10 to x = 20, a fraction
          // of 0.25 gives 12.5. When both sides have a foot, the later side replaces the earlier
          // one.
          for (int c = 1; c <= 3; ++c) q[size_t(c)] = h[size_t(c)] + m.foot_fraction * (other[size_t(c)] - h[size_t(c)]);
        }
        break;
      }
    });
  }
  double parameter = 0, distance = 0, nx = 0, ny = 0, nz = 0;
  t_([&] {
    geometry::CoefficientArray scratch = view::curve_scratch();
    std::vector<int> orders;
    geometry::pto_sobre_curv(q[1], q[2], q[3], curve, parameter, distance, 0.03, scratch, orders, 0, nx, ny, nz);
  });
  // The foot point is taken from three consecutive settings, so they must be read after
  // pto_sobre_curv and before anything else can change them.
  const std::array<double, 4> f{0, s.real_settings[frame::kFootPoint], s.real_settings[frame::kFootPoint + 1],
                                s.real_settings[frame::kFootPoint + 2]};
  // The world ends are kept in the view state, and the line control below gets the projected ones.
  v.marker_lines[1] = {q, f, 1};
  t_([&] {
    const auto qs = view::project(q[1], q[2], q[3]);
    const auto fs = view::project(f[1], f[2], f[3]);
    const view::Picture pic = view::picture();
    if (pic.lines) {
      auto& line = (*pic.lines)[1];
      line.X1 = qs.x, line.Y1 = qs.y, line.X2 = fs.x, line.Y2 = fs.y;
      line.Visible = true;
    }
    // texts: 508
    if (pic.surface) {
      pic.surface->setToolTip(rt::to_qstring(frame::text(508) + frame::formato(distance, "########0.0#")));
      pic.surface->lines_changed();
    }
  });
  // Differences run from the picked point to the foot. With 3, 4 and 12 the line shows a DXY of 5
  // and a DXYZ of 13.
  const double dx = f[1] - q[1], dy = f[2] - q[2], dz = f[3] - q[3];
  t_([&] {
    const Bytes mask = "#####0.0##";
    s.message_text = "          DX: " + frame::formato(dx, mask) + "   DY: " + frame::formato(dy, mask) +
                     "   DZ: " + frame::formato(dz, mask) + "   DXY: " + frame::formato(std::hypot(dx, dy), mask) +
                     "   DXYZ: " + frame::formato(geometry::point_distance(f, q), mask);
    frame::ges_masinfo(2);
  });
}

// Looks for curves, first by a cheap circle test and then by an exact search of those that remain.
// A window records each hit and returns false; a single pick records the nearest and returns true.
bool Run::curves() {
  frame::State& s = frame::state();
  view::State& v = view::state();
  geometry::Model& g = geometry::model();
  t_([&] { rt::files().close(kListFile); });
  t_([&] { rt::files().open_random(kListFile, view::kSelectedCurvesPath, 4); });
  t_([&] { rt::files().close(kListBFile); });
  t_([&] { rt::files().open_random(kListBFile, view::kSelectedCurvesBPath, view::kSelectionSlot); });
  // A negative undo_element names a curve. Resuming behind a curve starts with an empty candidate
  // list.
  if (view::pick().two_button_press == 1 && view::pick().undo_element < 0) {
    t_([&] { rt::files().close(kPointsFile); });
    t_([&] { rt::files().open_output(kPointsFile, view::kCandidateListPath); });
    t_([&] { rt::files().close(kPointsFile); });
  }
  // Both list files are opened before the command is tested, so each way out has to go through
  // this.
  auto close_lists = [&] {
    t_([&] { rt::files().close(kListFile); });
    t_([&] { rt::files().close(kListBFile); });
  };
  if (!curve_pass_command(command_)) {
    close_lists();
    return false;
  }
  const bool filters_off =
      s.select_curves == 0 && s.select_surfaces == 0 && s.select_lines == 0 && s.select_circles == 0;
  const auto& w = geometry::neighbours().select_window;
  bool skipping = view::pick().two_button_press == 1;
  struct CurveHit {
    double distance = 1e300;
    int curve = 0;
    view::SurfacePoint centre;
  } best;
  geometry::CoefficientArray scratch = view::curve_scratch();
  // The stored count can carry a sign; the number of curves is its absolute value.
  const int count = std::abs(g.curve_count);
  for (int k = 1; k <= count; ++k) {
    if (skipping) {
      // Curve codes are negative: an undo_element of -7 passes over curves 1 to 7. A value that is
      // not negative never ends the skipping, so no curve is taken.
      if (view::pick().undo_element < 0 && k == -view::pick().undo_element) skipping = false;
      continue;
    }
    if (command_ == cmd::kChain && g.curve_state_table.at(4, k) == 1) continue;
    if (filters_off && !filter_free_curve_command(command_)) continue;
    // Row 4 is the display state, where 0 is hidden, 1 is shown and a negative value is left out
    // for every command. Row 6 is the kind, where up to 1 goes with the surface filter and 2 with
    // the curve filter.
    const int shown = g.curve_table.at(4, k), kind = g.curve_table.at(6, k);
    if (shown < 0) continue;
    if (kind <= 1 && s.select_surfaces == 0) continue;
    if (kind == 2 && s.select_curves == 0 && !filter_free_curve_command(command_)) continue;
    // In this mode the search is limited to curves that have a value other than 0 in the second
    // selection list.
    if (state().selection_mode == -1) {
      int32_t listed = 0;
      t_([&] { listed = view::selection_layout.decode(rt::files().get(kListBFile, k)).order; });
      if (listed == 0) continue;
    }
    // kShow wants curves that are not shown, the other commands want visible ones, and kZeroLine
    // accepts both.
    if (command_ == cmd::kShow ? shown == 1 : (shown == 0 && command_ != cmd::kZeroLine)) continue;
    const auto c = view::project(g.curve_real_table.at(1, k), g.curve_real_table.at(2, k), g.curve_real_table.at(3, k));
    const double radius = g.curve_real_table.at(4, k);
    if (window_) {
      // The curve's bounding circle must touch the window. A centre at x = 100 with radius 20 and
      // scale 2 reaches x = 140, so a window starting at x = 150 rules it out.
      const double r = v.view_scale_x * radius;
      if (!(c.x + r >= w[1] && c.x - r <= w[2] && c.y + r >= w[3] && c.y - r <= w[4])) continue;
    } else {
      // The curve is dropped only when the pick lies beyond the radius in both scales, so unequal
      // scales do not lose a curve.
      const double reach = std::hypot(c.x - px_, c.y - py_);
      if (v.view_scale_x * radius < reach && v.view_scale_y * radius < reach) continue;
    }
    int found = 0, segment = 0, nu = 0, nv = 0;
    double d = 99999, parameter = 0;
    // The exact search is the costly step, which is why it comes after the tests above.
    t_([&] { view::busca_curva(k, scratch, found, d, view::kPickTolerance, px_, py_, 2, segment, parameter, nu, nv); });
    if (found != 1 || d >= view::kPickTolerance) continue;
    if (window_ && !curve_pick(command_)) {
      if (s.app_mode == 2) t_([&] { view::picture().canvas->circle(c.x, c.y, 25, 4); });
      record(-k);
      // Row 5 marks the curve as taken by the window.
      g.curve_table.at(5, k) = 1;
      continue;
    }
    if (d < best.distance) best = {d, k, c};
  }
  close_lists();
  if (best.curve == 0) return false;
  const int k = best.curve;
  if (s.app_mode == 2) t_([&] { view::picture().canvas->circle(best.centre.x, best.centre.y, 25, 4); });
  // kCurveChoiceStep is missing from this list, so its pick is recorded while the current curve
  // stays as it was.
  if (view::is_code(command_, {cmd::kMinimisedCurve, cmd::kExplodeCurve, cmd::kChain, cmd::kAssociationOriginCurve,
                               cmd::kAssociationDestinationCurve, cmd::kZeroLine, cmd::kSplitPickCurve,
                               cmd::kSmoothingPickCurve}))
    s.int_settings[frame::kCurrentCurve] = k;
  record(-k);
  if (window_) g.curve_table.at(5, k) = 1;
  return true;
}

// Closes a run that no pass has ended. In a window it reads the list back, which counts the hits
// and leaves the last code as the picked element; with at least one hit there is no message.
void Run::end_step() {
  frame::State& s = frame::state();
  int lines = 0;
  if (window_) {
    t_([&] { rt::files().close(kCodesFile); });
    t_([&] { rt::files().open_input(kCodesFile, view::kPickListPath); });
    // If the end-of-file test itself fails, the value false ends the loop.
    while (t_.value([&] { return !rt::files().eof(kCodesFile); }, false)) {
      t_([&] {
        s.int_settings[frame::kPickedElement] =
            rt::round_half_even(rt::read_number(rt::files().line_input(kCodesFile)));
      });
      ++lines;
    }
    t_([&] { rt::files().close(kCodesFile); });
  }
  if (lines > 0) return;
  // kCheck misses without a message, but the search class below is set for it too.
  if (command_ != cmd::kCheck) {
    // texts: 509
    t_([&] {
      s.message_text = frame::text(509);
      frame::ges_masinfo(1);
    });
  }
  s.int_settings[frame::kPickSearchClass] = -1;
}

}  // namespace

// Tells whether segment AB crosses segment EF inside both, so touching ends do not count. For A
// (0, 0), B (10, 0), E (5, -5), F (5, 5), det is -100 and t is 0.5, the crossing is (5, 0), and s
// is 0.5, so they cross. Parallel segments give false.
bool crosses(double ax, double ay, double bx, double by, double ex, double ey, double fx, double fy) {
  const double det = (fx - ex) * (by - ay) - (fy - ey) * (bx - ax);
  if (std::fabs(det) < 1e-10) return false;
  const double t = ((fx - ex) * (ey - ay) - (ex - ax) * (fy - ey)) / det;
  const double cx = ax + t * (bx - ax), cy = ay + t * (by - ay);
  double s = 0;
  // The position along EF is taken from x when EF has a width, otherwise from y, so that a
  // vertical side does not divide by zero.
  if (std::fabs(fx - ex) > 1e-10) s = (cx - ex) / (fx - ex);
  else if (std::fabs(fy - ey) > 1e-10) s = (cy - ey) / (fy - ey);
  else return false;
  return 0 < t && t < 1 && 0 < s && s < 1;
}

// Gives the distance from the pick to segment AB, and the foot's fraction of the way from A when
// the foot is nearer than both ends. For A (0, 0), B (10, 0) and a pick at (3, 4) the distance is
// 4 and the fraction 0.3.
SegmentMeasure measure_segment(double ax, double ay, double bx, double by, double px, double py, bool window,
                               double min_length) {
  SegmentMeasure m;
  if (window) {
    const auto& w = geometry::neighbours().select_window;
    const double x1 = w[1], x2 = w[2], y1 = w[3], y2 = w[4];
    auto inside = [&](double x, double y) { return x1 < x && x < x2 && y1 < y && y < y2; };
    // The four side tests catch a segment that passes through the window with both ends outside.
    if (inside(bx, by) || inside(ax, ay) || crosses(ax, ay, bx, by, x1, y1, x2, y1) ||
        crosses(ax, ay, bx, by, x1, y1, x1, y2) || crosses(ax, ay, bx, by, x2, y2, x1, y2) ||
        crosses(ax, ay, bx, by, x2, y2, x2, y1)) {
      m.distance = 0;
      return m;
    }
  }
  const double pa = std::hypot(px - ax, py - ay), pb = std::hypot(px - bx, py - by);
  m.distance = std::min({m.distance, pa, pb});
  const double ux = bx - ax, uy = by - ay;
  const double along_a = (px - ax) * ux + (py - ay) * uy, along_b = (px - bx) * ux + (py - by) * uy;
  const double length = std::hypot(ux, uy);
  // The signs say that the foot lies between A and B. The length test keeps the divisions below
  // away from a segment that has shrunk to a point on screen.
  if (along_a >= 0 && along_b <= 0 && length > min_length) {
    const double u = along_a / length;
    // Rounding can make the part along the segment slightly longer than the distance to A; the
    // root would then be of a negative number, so 0 is used.
    const double h = std::fabs(u) >= pa ? 0.0 : std::sqrt(pa * pa - u * u);
    if (h < m.distance) {
      m.distance = h;
      m.foot_fraction = u / length;
    }
  }
  return m;
}

// The entry for one pick or window. The passes run in a fixed order, so a stored point is
// preferred to a path and a path to a curve, even when the later one lies nearer. Nothing happens
// while a view drag is held.
void selectcur(double& pick_x, double& pick_y) {
  rt::Trap t("selectcur ");
  const view::State& v = view::state();
  if (v.view_drag_held == 1.0) return;
  const int command = state().current_command;
  // This has to happen before Run is constructed, because the constructor copies the flag.
  if (!selection_command(command)) geometry::neighbours().select_window_active = 0;
  Run run(t, pick_x, pick_y);
  run.start_window();
  // The passes stand in a lambda so that each early return still reaches the close of the pick
  // list below.
  [&] {
    if (run.stored_points()) return;
    // While correction points are being deleted, the measuring points are the only elements looked
    // at.
    if (command == cmd::kDeleteCorrectionPoints) {
      if (!run.measuring_points()) run.end_step();
      return;
    }
    if (path_pass_command(command) && run.tool_path()) return;
    // kStoredPointsOntoCurve selects points, so a curve under the pick is not taken.
    if (command != cmd::kStoredPointsOntoCurve && run.curves()) return;
    run.end_step();
  }();
  // A run that ended early leaves the window's list complete as it stands.
  t([&] { rt::files().close(kCodesFile); });
}

}  // namespace commands
