#include "view/pick.h"

#include <QLabel>
#include <QPushButton>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <limits>
#include <vector>
#include <string>

#include "frame/command_codes.h"
#include "frame/formatting.h"
#include "forms/forms.h"
#include "frame/message_list.h"
#include "frame/scoped_value.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "machining/tool_drawing.h"
#include "commands/panel_create.h"
#include "commands/state.h"
#include "correction/state.h"
#include "geometry/evaluation.h"
#include "geometry/fitting.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "geometry/point_taking.h"
#include "geometry/nearest.h"
#include "geometry/neighbours.h"
#include "view/picking.h"
#include "geometry/records.h"
#include "geometry/registration.h"
#include "geometry/store.h"
#include "geometry/vec3.h"
#include "platform/dialogs.h"
#include "platform/drive.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/curves.h"
#include "view/elements.h"
#include "view/painting.h"
#include "view/pick_stages.h"
#include "view/pick_state.h"
#include "view/projection.h"
#include "view/state.h"

namespace cmd = frame::cmd;

namespace view {

// The commands for which run() tries the base plane and the stored points before it searches
// curves. A command left out of this list goes straight to the searches, whatever the snap
// settings say.
bool is_point_pick_command(int c) {
  return is_code(
      c, {cmd::kPoints, cmd::kPointsOnCurve, cmd::kSurfacePointsByHand, cmd::kSplitPickPoint, cmd::kSmoothingFirstLimit,
          cmd::kSmoothingSecondLimit, cmd::kStartTangent, cmd::kEndTangent, cmd::kSystemBy3Points,
          cmd::kCurveThroughPoles, cmd::kLinesThroughPoints, cmd::kCurveThroughPoints, cmd::kSplitCurve,
          cmd::kRangeStart, cmd::kAddPoint, cmd::kRangeEnd, cmd::kWholeCurve, cmd::kMenuCheck});
}

// Index 0 of both arrays is unused; the coordinates are at 1 to 3. The differences are p minus r
// and keep their sign: p at (3, 4, 0) and r at the origin give DX 3, DY 4 and DXY 5. Only the
// message text is filled here, so the caller has to show it.
void distance_readout(const std::array<double, 4>& p, const std::array<double, 4>& r) {
  const double dx = p[1] - r[1], dy = p[2] - r[2], dz = p[3] - r[3];
  const rt::Bytes mask = "#####0.0##";
  rt::Bytes& m = frame::state().message_text;
  m = "          DX: " + frame::formato(dx, mask);
  m += "   DY: " + frame::formato(dy, mask);
  m += "   DZ: " + frame::formato(dz, mask);
  m += "   DXY: " + frame::formato(std::sqrt(dx * dx + dy * dy), mask);
  m += "   DXYZ: " + frame::formato(geometry::point_distance(p, r), mask);
}

// Folds the size and the modification time into one number, so that a change of the file shows as
// a different stamp. A file whose size cannot be read, such as one that does not exist, gives -1.
long long file_stamp(const char* path) {
  std::error_code ec;
  const auto p = platform::map_path(path);
  const auto size = std::filesystem::file_size(p, ec);
  if (ec) return -1;
  const auto time = std::filesystem::last_write_time(p, ec).time_since_epoch().count();
  return (long long)size * 1000003LL + (long long)time;
}

// Takes the nearer of the two places that belong to the point, its drawn position and the place it
// was taken at, so a click near either one picks it. distance_at() looks at the drawn position
// alone.
double StoredPointSpot::distance(double x, double y) const {
  return std::min(std::hypot(at.x - x, at.y - y), std::hypot(taken_at.x - x, taken_at.y - y));
}

double StoredPointSpot::distance_at(double x, double y) const { return std::hypot(at.x - x, at.y - y); }
bool StoredPointSpot::hit(double x, double y) const { return distance_at(x, y) < kPickTolerance; }

// Gives the stored points whose state column 3 equals `shown`, in record order and projected with
// the current view. The records are fetched in one block and the file is closed again before they
// are decoded. With no stored points the file is not touched.
std::vector<StoredPointSpot> stored_points_on_surface(rt::Trap& t, int shown) {
  const int n = frame::state().int_settings[frame::kStoredPointCount];
  const geometry::Model& g = geometry::model();
  std::vector<StoredPointSpot> out;
  if (n <= 0) return out;
  constexpr int kFile = 143, kLength = geometry::kPointParamRecord;
  rt::FileTable& f = rt::files();
  rt::Bytes all;
  t([&] { f.close(kFile); });
  t([&] { f.open_random(kFile, geometry::kStoredPointsPath, kLength); });
  t([&] { all = f.get_block(kFile, 1, n); });
  t([&] { f.close(kFile); });
  // A failed or short read is filled up with zero bytes, so the substr for record i, which starts
  // at (i - 1) * kLength, stays in range up to the last record.
  all.resize(size_t(n) * kLength, '\0');
  for (int i = 1; i <= n; ++i) {
    // The stored count and the state table are kept apart, so a number beyond the table is passed
    // over before column 3 is read.
    if (size_t(i) >= g.point_state_table.size() || g.point_state_table[size_t(i)][3] != shown) continue;
    geometry::PointParamRecord r;
    if (!t([&] { r = geometry::point_param_layout.decode(std::string_view(all).substr(size_t(i - 1) * kLength, kLength)); }))
      continue;
    StoredPointSpot p;
    p.number = i;
    p.position = p.taken = {0.0, r.point_x, r.point_y, r.point_z};
    // With 1 in state column 1 the place of taking comes from the record's first vector; otherwise
    // it is the position itself, and distance() then compares the same spot twice.
    if (g.point_state_table[size_t(i)][1] == 1) p.taken = {0.0, r.first_vector[0], r.first_vector[1], r.first_vector[2]};
    p.at = project(p.position[1], p.position[2], p.position[3]);
    p.taken_at = project(p.taken[1], p.taken[2], p.taken[3]);
    p.name = r.point_name.str();
    out.push_back(std::move(p));
  }
  return out;
}

namespace {

constexpr int kCurveParametersFile = 35, kStoredPointsFile = 143, kSegmentsFile = 2;
// The second depth at which screen_point() unprojects the click; together with the default depth
// it fixes the direction of the sight line.
constexpr double kSightDepth = 1000.0;

using geometry::Vec3;

// texts: 469-490
void show_message(int number) {
  frame::state().message_text = frame::text(number);
  frame::ges_masinfo(1);
}

void message_box(int number) { frame::tell(number); }

// The read-out button and line of the general application; nothing without
// a main window.
void readout_button(const rt::Bytes& caption) {
  if (forms::vorlan_loaded()) forms::Vorlan().lastcommand->setText(rt::to_qstring(caption));
}
void readout_line(const rt::Bytes& text) {
  if (forms::vorlan_loaded()) forms::Vorlan().textoinf->setText(rt::to_qstring(text));
}

// The state of a single call. The world point and the found flag are references to the caller's
// variables, so each set_world() is visible outside at once and the object must not outlive the
// call that made it.
class Pick {
 public:
  Pick(double x, double y, double& wx, double& wy, double& wz, int& found)
      : x_(x), y_(y), wx_(wx), wy_(wy), wz_(wz), found_(found) {}
  void run();

 private:
  bool screen_point();  // true when the call ends there
  // What run() does after the stored points were tried: kEnd returns at once, kAct skips the
  // searches and goes to actions(), kCommonEnd runs common_end() and returns, kNone goes on to the
  // searches.
  enum class Snap { kNone, kEnd, kAct, kCommonEnd };
  Snap stored_point_snap();
  void prepare();
  void curve_search();
  void point_readout();
  void pivot_pass();
  void range_pick();
  // The tool-path pieces nearer than the best distance: true when one was
  // hit.
  bool tool_path_search();
  const struct PathOnSurface& tool_path_on_surface();
  // The interval of the contour's point list nearest to the world point, and
  // the fraction of the foot point along it; false without a point list.
  bool nearest_interval(int& interval, double& fraction);
  bool actions();  // true when the call ends there
  bool distance_hover();
  void segment_search();
  // The branches after the searches and the actions, up to the common end.
  void later_stages();
  void common_end();
  void set_world(const std::array<double, 4>& p) { wx_ = p[1], wy_ = p[2], wz_ = p[3]; }
  // The point and the derivative of the block in scratch_ at parameter t.
  void take_curve_point(double t, int nu, int nv);
  std::array<double, 4> world() const { return {0.0, wx_, wy_, wz_}; }
  int command() const { return commands::state().current_command; }

  // Steps wrapped in t_ report failure through their result, so one step that fails does not end
  // the whole pick. Variables set inside such a step therefore need a usable value beforehand.
  rt::Trap t_{"ptoinicio "};
  double x_, y_;
  double &wx_, &wy_, &wz_;
  int& found_;
  SurfaceXY pos_;
  CurveScratch scratch_ = curve_scratch();
  // The hit state of the call.
  int hit_ = 0;
  // The smallest distance on the surface so far. It carries over from curve_search() to
  // tool_path_search(), which is how a tool path has to beat the curve already found. prepare()
  // sets it back.
  double best_ = 9999.0;
  // A curve number after curve_search(), but a record number of the points file once
  // tool_path_search() has found something nearer. It stays 0 when a stored point was taken.
  int element_ = 0;
  // The block and the parameter in it where curve_search() found the curve; range_pick() falls
  // back on them when there is no point list.
  int block_ = 0;
  double block_parameter_ = 0.0;
  // The curve range chosen by prepare(). It may hold a negative number, as curve_search() takes
  // absolute values before it loops.
  int first_ = 0, last_ = 0;
  // The curve's derivative at the found point.
  geometry::Vec3 tangent_{};
  // The segment found by the segment pick of command 178.
  PathSegment segment_;
  // The curve parameter of a split pick.
  double split_parameter_ = 0.0;
};

// The order of the stages matters, because each search may replace the point and the best distance
// left by the one before. Some paths return early without common_end(), so work needed by every
// command cannot be put there.
void Pick::run() {
  frame::State& s = frame::state();
  const PickState& m = pick();
  if (command() == cmd::kAddPoint) frame::ges_masinfo(-1);
  rt::FileTable& f = rt::files();
  t_([&] { f.close(kCurveParametersFile); });
  // Opened here for range_pick(), which reads and rewrites one record of it; common_end() closes
  // it. The close just before frees the file number in case an earlier call left it open.
  t_([&] { f.open_random(kCurveParametersFile, geometry::kCurveParametersPath, geometry::kCurveParameterSlot); });
  pos_ = {x_, y_};
  bool point_pick = is_point_pick_command(command());
  const int snap_screen = s.snap_screen;
  // The range commands need a point on the curve, so the base plane is switched off for this call.
  // The old value was saved one line earlier and comes back through `restore`.
  if (is_code(command(), {cmd::kRangeStart, cmd::kRangeEnd, cmd::kWholeCurve})) s.snap_screen = 0;
  if (s.snap_point == 0 && s.snap_screen == 0) point_pick = false;
  // While the view is dragged the pick looks for a pivot, which needs the searches and
  // pivot_pass() instead of a snap.
  if (m.view_drag_active == 1) point_pick = false;
  // Puts snap_screen back in its destructor, so the many return statements below need no clean-up
  // of their own.
  struct Restore {
    int& flag;
    int value;
    ~Restore() { flag = value; }
  } restore{s.snap_screen, snap_screen};

  // screen_point() returns false for the start and end tangent commands, so those go on to the
  // stored points or the searches even after the plane gave a point.
  if (point_pick && s.snap_screen == 1 && screen_point()) return;
  bool acted = false;
  if (point_pick && s.snap_point == 1) {
    switch (stored_point_snap()) {
      case Snap::kEnd: return;
      case Snap::kAct: acted = true; break;
      case Snap::kCommonEnd: common_end(); return;
      case Snap::kNone: break;
    }
  }
  // A stored point taken for a split or a smoothing limit has already set hit_ and the world
  // point. The searches are skipped so that no curve nearby can replace it, and actions() then
  // works with the edited curve.
  if (!acted) {
    prepare();
    if (command() == cmd::kStoredPointReadout) {
      point_readout();
      return;
    }
    curve_search();
    if (command() == cmd::kSegmentStep && m.view_drag_active == 0) segment_search();
    // Runs after curve_search() so that a stored point within the tolerance overwrites the curve
    // point.
    if (m.view_drag_active == 1) pivot_pass();
    if (is_code(command(), {cmd::kLinesThroughPoints, cmd::kCurveThroughPoints, cmd::kCurveThroughPoles}) &&
        m.take_on_tool_paths == 1 && frame::state().select_tool_paths != 0) {
      // True only when a tool path lies nearer than the curve found before, and then the path
      // point is final: the files are closed here because common_end() is not reached. Otherwise
      // the curve result goes on to actions().
      if (tool_path_search()) {
        t_([&] { rt::files().close(kSegmentsFile); });
        t_([&] { rt::files().close(kCurveParametersFile); });
        found_ = 1;
        return;
      }
    }
    if (m.view_drag_active == 1) tool_path_search();
  }
  if (actions()) return;
  if (hit_ == 1 && m.view_drag_active == 0) later_stages();
  else common_end();
}

// Expects the block to be in scratch_ already, with the nu and nv that came with it. The
// derivative is read from the settings right after PTosceb(), before another evaluation can
// replace it.
void Pick::take_curve_point(double t, int nu, int nv) {
  Vec3 p{};
  double nx, ny, nz;
  geometry::PTosceb(t, 0, nu, nv, p, scratch_, 1, nx, ny, nz);
  set_world({0.0, p[1], p[2], p[3]});
  const auto& r = frame::state().real_settings;
  tangent_ = {0.0, r[frame::kLastDerivative], r[frame::kLastDerivative + 1], r[frame::kLastDerivative + 2]};
}

// Runs only after a hit with no view drag. The hover and split branches go directly to
// common_end(), while a false result from distance_hover() or parameter_picks() ends the call
// without it.
void Pick::later_stages() {
  const PickState& m = pick();
  const int cmd = command();
  if (is_code(cmd, {cmd::kMenuCheck, cmd::kCheck}) && !distance_hover()) return;
  // new_press_flag 0 is the cursor moving without a new press, so the point is only shown; a press
  // reaches mouse_point_click() below.
  if (cmd == cmd::kAddPoint && m.new_press_flag == 0) {
    mouse_point_hover(t_, world());
    common_end();
    return;
  }
  if (cmd == cmd::kSplitCurve) {
    split_marker(t_, world(), element_, split_parameter_);
    common_end();
    return;
  }
  // Adding a mouse point is kept out, since range_pick() changes the stored range of the curve and
  // repaints the picture.
  if (m.point_pick_kind >= 1 && cmd != cmd::kAddPoint) range_pick();
  if (cmd == cmd::kAddPoint) mouse_point_click(t_, world(), tangent_);
  if (!parameter_picks(t_, world(), element_)) return;
  common_end();
}

void Pick::segment_search() {
  if (segment_pick(t_, pos_, best_, segment_)) hit_ = 1;
  // The stepper on the command panel goes on from the segment picked.
  if (segment_.number != 0) commands::state().segment_step_index = segment_.number;
}

// The sight line through the click meets the base plane of the standard
// view; commands 19, 31, 33 take the point at once.
bool Pick::screen_point() {
  geometry::Model& g = geometry::model();
  const int sv = frame::state().standard_view;
  // Standard view 2 gives a point with Y = 0, view 3 one with X = 0, and any other view one with Z
  // = 0.
  const int c = sv == 2 ? 2 : sv == 3 ? 1 : 3;  // the coordinate normal to the plane
  std::array<double, 4> p0{}, p1{};
  t_([&] { p0 = unproject(x_, y_), p1 = unproject(x_, y_, kSightDepth); });
  const int plane_text = c == 3 ? 469 : c == 2 ? 470 : 471;
  // A sight line parallel to the plane never meets it.
  if (std::fabs(p0[size_t(c)] - p1[size_t(c)]) < 1e-12) {
    t_([&] { message_box(plane_text); });
    // The tangent commands may still find their direction on a curve, so only for them does the
    // pick go on after the message.
    return !is_code(command(), {cmd::kStartTangent, cmd::kEndTangent});
  }
  std::array<double, 4> p{};
  // The fraction of the way from p0 to p1 at which the normal coordinate becomes zero. With 10 at
  // p0 and -990 at p1, f is 10 / 1000 = 0.01, and 10 + 0.01 * (-1000) gives 0. The test above
  // keeps the divisor from vanishing.
  const double f = p0[size_t(c)] / (p0[size_t(c)] - p1[size_t(c)]);
  for (size_t a = 1; a <= 3; ++a) p[a] = p0[a] + f * (p1[a] - p0[a]);
  if (std::fabs(p[size_t(c)]) > 0.001) t_([&] { message_box(plane_text); });
  // Removes the rounding left by the interpolation, so the point lies exactly in the plane.
  p[size_t(c)] = 0.0;
  set_world(p);

  commands::State& cs = commands::state();
  // The block below changes current_command for its duration, so from here on the tests use this
  // copy of the armed command.
  const int kept = cs.current_command;
  auto add_picked = [&] {
    t_([&] { geometry::add_picked_point(p); });
  };
  {
    // crea_punto() and the adding of a curve point run under the stored-point command; the armed
    // command is back in place when the block ends.
    const frame::ScopedValue stored_point(cs.current_command, cmd::kPopupStoredPoint);
    if (kept == cmd::kPoints) {
      std::string name;
      t_([&] { geometry::crea_punto(p[1], p[2], p[3], 0.0, 0, 0, 0, 0, 0, 0, 0, name); });
    }
    if (kept == cmd::kCurveThroughPoints) {
      // Added before the marks are drawn, because the end tangent is attached to the last picked
      // point and that has to be the new one.
      add_picked();
      // Draws a tangent as a line of 200 times its vector: at (10, 0, 0) with tangent (1, 0, 0) it
      // runs to (210, 0, 0) in world coordinates. Both ends are projected, so the length on the
      // surface follows the view.
      auto mark = [&](int control, const std::array<double, 4>& at, const std::array<double, 4>& tangent) {
        const SurfacePoint a = project(at[1], at[2], at[3]);
        const SurfacePoint b = project(at[1] + 200 * tangent[1], at[2] + 200 * tangent[2], at[3] + 200 * tangent[3]);
        if (auto* lines = picture().lines) {
          auto& l = (*lines)[control];
          l.X1 = a.x, l.Y1 = a.y, l.X2 = b.x, l.Y2 = b.y, l.Visible = true;
        }
      };
      const geometry::Numerics& vs = geometry::numerics();
      // Line control 1 carries the start tangent at the first picked point and control 2 the end
      // tangent at the last. Control 1 is also the guide line of the split and distance picks.
      if (vs.start_tangent_on == 1) t_([&] { mark(1, g.picked_points.at(1), vs.start_tangent); });
      if (vs.end_tangent_on == 1)
        t_([&] { mark(2, g.picked_points.at(size_t(g.picked_point_count)), vs.end_tangent); });
    }
  }
  const SurfacePoint sp = project(p[1], p[2], p[3]);
  Canvas* canvas = picture().canvas;
  // Poles are added after the block above, so this call runs under the armed command and not under
  // the stored-point one.
  if (kept == cmd::kCurveThroughPoles) add_picked();
  if (kept == cmd::kPoints && canvas) {
    t_([&] { canvas->line(sp.x - 6, sp.y, sp.x + 6, sp.y, 7); });
    t_([&] { canvas->line(sp.x, sp.y - 6, sp.x, sp.y + 6, 7); });
  }
  if (kept == cmd::kCurveThroughPoints && canvas) t_([&] { canvas->circle(sp.x, sp.y, 5, 7); });
  if (kept == cmd::kSystemBy3Points) axis_point(t_, p);
  return !is_code(kept, {cmd::kStartTangent, cmd::kEndTangent});
}

Pick::Snap Pick::stored_point_snap() {
  for (const StoredPointSpot& p : stored_points_on_surface(t_)) {
    // The first point in record order within the tolerance, not the nearest.
    if (p.distance(pos_.x, pos_.y) < kPickTolerance) {
      // The pick moves to the place where the point was taken, even when the click was near its
      // drawn position, so everything that follows starts from the taken point.
      pos_ = {p.taken_at.x, p.taken_at.y};
      set_world(p.taken);
      found_ = 1;
      if (is_code(command(), {cmd::kSplitPickPoint, cmd::kSmoothingFirstLimit, cmd::kSmoothingSecondLimit})) {
        hit_ = 1;
        return Snap::kAct;
      }
      return command() == cmd::kSystemBy3Points ? Snap::kCommonEnd : Snap::kEnd;
    }
  }
  // Hovering while mouse points are added stays silent, since the message would otherwise come
  // with every movement over empty surface.
  if (!(command() == cmd::kAddPoint && pick().new_press_flag == 0)) t_([&] { show_message(472); });
  return Snap::kEnd;
}

// Chooses the curves that curve_search() may look at and resets the best distance. It must run
// before any search.
void Pick::prepare() {
  frame::State& s = frame::state();
  best_ = 9999.0;
  int suppress = s.int_settings[frame::kSegmentPickOption] == 1 ? 1 : 0;
  // The one-back setting outranks the segment option, so with both at 1 the message is still
  // shown.
  if (s.int_settings[frame::kElementMessageOneBack] == 1) suppress = 0;
  const int cls = s.int_settings[frame::kPickSearchClass];
  if ((cls == 3 || cls == 4) && suppress == 0) {
    t_([&] {
      // With the one-back setting the message names the element before the last picked one: after
      // element 7 it shows 6.
      const int shown = s.int_settings[frame::kElementMessageOneBack] == 1
                            ? s.int_settings[frame::kLastPickedElement] - 1
                            : s.int_settings[frame::kLastPickedElement];
      s.message_text = frame::text(473) + frame::formato(shown, " ##### ");
      frame::ges_masinfo(2);
    });
  }
  t_([&] { rt::files().close(kSegmentsFile); });
  // By default only the current curve is searched. The commands below, and a view drag, take
  // points on any registered curve.
  first_ = last_ = s.int_settings[frame::kCurrentCurve];
  if (is_code(command(), {cmd::kCurveThroughPoles, cmd::kLinesThroughPoints, cmd::kCurveThroughPoints, cmd::kPoints,
                          cmd::kPointsOnCurve, cmd::kSurfacePointsByHand, cmd::kSplitPickPoint,
                          cmd::kSmoothingFirstLimit, cmd::kSmoothingSecondLimit}) ||
      pick().view_drag_active == 1) {
    first_ = 1;
    last_ = s.int_settings[frame::kRegisteredCurveCount];
    // With geometry loaded the upper end is taken from the model's curve count in curve_search(),
    // so the registered count is dropped here.
    if (geometry::model().geometry_loaded == 1) last_ = 0;
  }
}

// Fixes the range of curves, drops those whose bounding circle does not reach the click, and
// measures the others, either at their two ends or along their whole length. The nearest curve
// goes into element_, best_, block_ and block_parameter_, its point into the world point.
void Pick::curve_search() {
  frame::State& s = frame::state();
  geometry::Model& g = geometry::model();
  const correction::State& cs = correction::state();
  const int cmd = command();
  const bool general = s.app_mode == 2 && forms::vorlan_loaded();
  if (general) {
    t_([&] {
      auto& v = forms::Vorlan();
      v.lastcommand->setVisible(true);
      v.place(v.lastcommand, 0, -900);
      v.lastcommand->raise();
    });
  }
  // From here to the clamp each rule may overwrite the limits set by the rules before it, so their
  // order decides which one holds for a command.
  int first = first_, last = last_;
  int upper = last;
  if (g.geometry_loaded > 0) {
    upper = std::abs(g.curve_count);
    last = std::abs(last);
  }
  // These commands work on the curve already selected, so the whole-model limit just set is taken
  // back.
  if (is_code(cmd, {cmd::kCheckPoint, cmd::kSegmentStep, cmd::kRangeStart, cmd::kAddPoint, cmd::kRangeEnd,
                    cmd::kWholeCurve}))
    upper = last;
  if (first == 0) first = 1;
  // When the correction starts or ends on another curve, every curve of the model has to be open
  // to the pick.
  const bool other_curve = cs.start_on_other_curve == 1 || cs.end_on_other_curve == 1;
  if (other_curve) first = 1, upper = std::abs(g.curve_count);
  if (is_code(cmd, {cmd::kMenuCheck, cmd::kCheck})) {
    // A check measures against the registered curve whose number equals the count; with a count of
    // 0 all curves of the model are candidates.
    first = upper = std::abs(s.int_settings[frame::kRegisteredCurveCount]);
    if (s.int_settings[frame::kRegisteredCurveCount] == 0) first = 1, upper = std::abs(g.curve_count);
  }
  if (is_code(cmd, {cmd::kSplitCurve, cmd::kCurveChoiceStep})) first = 1, upper = std::abs(g.curve_count);
  // With no edited curve both limits are 0 and the loop below does not run.
  if (is_code(cmd, {cmd::kSplitPickPoint, cmd::kSmoothingFirstLimit, cmd::kSmoothingSecondLimit}))
    first = upper = commands::state().edited_curve;
  if (is_code(cmd, {cmd::kStartTangent, cmd::kEndTangent})) first = 1;
  // No curve is measured for this command; segment_search() does the work after this method
  // returns.
  if (cmd == cmd::kSegmentStep) upper = 0;
  // A range past the curve tables ends where they end.
  upper = std::min(std::abs(upper), g.curve_table.last_curve());
  first = std::abs(first);

  const bool end_snap = s.snap_end == 1 && forms::Stipo().isVisible();
  const int current = std::abs(s.int_settings[frame::kCurrentCurve]);
  const State& v = state();
  const bool unshown_skip = other_curve || is_code(cmd, {cmd::kMinimisedCurve, cmd::kAddPoint, cmd::kChain, cmd::kHide,
                                                         cmd::kDelete, cmd::kCheck, cmd::kCopyToSystem,
                                                         cmd::kCurveChoiceStep, cmd::kSelectionAsVdaFs,
                                                         cmd::kAssociationOriginCurve,
                                                         cmd::kAssociationDestinationCurve, cmd::kMenuCheck,
                                                         cmd::kResultsOutput, cmd::kResultsOutputFiles, cmd::kZeroLine,
                                                         cmd::kSplitPickCurve, cmd::kSelectionAsIges,
                                                         cmd::kSelectionAsMetrologProgram, cmd::kSmoothingPickCurve});
  for (int c = first; c <= upper && c >= 1; ++c) {
    // The current curve is what the distance is measured to, or the one being left for another, so
    // it cannot be the curve picked.
    if ((other_curve || is_code(cmd, {cmd::kMenuCheck, cmd::kCheck})) && c == current) continue;
    const int shown = g.curve_table.at(4, c);
    if (shown == 0 && unshown_skip) continue;
    // Only curves that are not shown yet make sense for the show command.
    if (shown == 1 && cmd == cmd::kShow) continue;
    const SurfacePoint centre =
        project(g.curve_real_table.at(1, c), g.curve_real_table.at(2, c), g.curve_real_table.at(3, c));
    const double d_centre = std::hypot(centre.x - pos_.x, centre.y - pos_.y);
    const double r = g.curve_real_table.at(4, c);
    // Rows 1 to 3 of the table hold the centre and row 4 the radius. A radius of 50 at scale 2
    // reaches 100 on the surface, so a click 120 from the centre skips the costly search. The
    // larger of the two scales decides.
    if (!(v.view_scale_x * r >= d_centre || v.view_scale_y * r >= d_centre)) continue;
    if (end_snap) {
      if (shown == 0) continue;
      int k = 0;
      double d = 0;
      // Tests the start in rows 1 to 3, then the end in rows 4 to 6, and stops at the first within
      // the tolerance; when both are near, the start is taken.
      for (int e = 1; e <= 2 && k == 0; ++e) {
        const SurfacePoint p = project(g.curve_end_table.at(3 * e - 2, c), g.curve_end_table.at(3 * e - 1, c),
                                       g.curve_end_table.at(3 * e, c));
        d = std::hypot(p.x - pos_.x, p.y - pos_.y);
        if (d < kPickTolerance) k = e;
      }
      if (k == 0) continue;
      // 0 is the start of the first block and 1 the end of the last block.
      const double parameter = k - 1;
      if (general) readout_button(frame::text(474) + frame::formato(c, "") + frame::text(475));
      readout_line(frame::text(476) + frame::formato(parameter, "##########0.0###"));
      hit_ = 1, element_ = c, best_ = d;
      t_([&] {
        // A list begins with its count, followed by the block positions. For a list at 100 with
        // count 4, the start of the curve reads its block from entry 101 and the end from entry
        // 104.
        const auto lists = geometry::block_lists(g.curve_table.at(10, c));
        const int list = k == 1 ? lists.front() : lists.back();
        const int n = geometry::geo_int(list);
        const int block = geometry::geo_int(int64_t(list) + (k == 1 ? 1 : n));
        int nu = 0, nv = 0;
        geometry::read_block(block, nu, nv, scratch_, 1);
        take_curve_point(parameter, nu, nv);
        block_ = k == 1 ? 1 : n, block_parameter_ = parameter;
      });
      // For search class 1 the end point itself is stored as the picked centre, where the branch
      // below stores the centre of the curve.
      if (s.int_settings[frame::kPickSearchClass] == 1)
        for (int a = 1; a <= 3; ++a)
          s.real_settings[frame::kPickedCentre + size_t(a - 1)] = g.curve_end_table.at(3 * (k - 1) + a, c);
      continue;
    }
    int found = 0, segment = 0, nu = 0, nv = 0;
    double d = 9999.0, t = 0;
    // Searches the curve against the best distance so far and leaves the block it found in
    // scratch_, which take_curve_point() evaluates next; nothing may load another block in
    // between.
    t_([&] { view::busca_curva(c, scratch_, found, d, best_, pos_.x, pos_.y, 1, segment, t, nu, nv); });
    // A mouse point is taken at every press, beside the selected curve as
    // well as on it: the only curve searched then gives its nearest point.
    if (!(d < kPickTolerance) && !(cmd == cmd::kAddPoint && found == 1)) continue;
    if (general) readout_button(frame::text(477) + frame::formato(c, "") + frame::text(478));
    // Set for a curve within the tolerance even when an earlier one was nearer; only the test
    // below decides which curve is kept.
    hit_ = 1;
    if (found == 1 && d < best_) {
      element_ = c, best_ = d, block_ = segment, block_parameter_ = t;
      t_([&] { take_curve_point(t, nu, nv); });
      if (s.int_settings[frame::kPickSearchClass] == 1)
        for (int a = 1; a <= 3; ++a)
          s.real_settings[frame::kPickedCentre + size_t(a - 1)] = g.curve_real_table.at(a, c);
    }
  }
  int e = element_;
  // Numbers above the curve count are brought back by that count: with 20 curves, element 23 is
  // reported as 3. element_ itself keeps the full number.
  if (e > std::abs(g.curve_count)) e -= std::abs(g.curve_count);
  pick().picked_element = e;
  if (general) readout_button(frame::text(479));
}

// The drawn tool path on the surface, kept while neither its two files nor
// the view change: a pick measures it without reading 100,000 records again.
struct PathOnSurface {
  // A point of the path both in the world and on the surface, so a pick can measure on the surface
  // and interpolate in the world.
  struct Point {
    std::array<double, 4> world{};
    SurfacePoint at;
    bool joins = false;  // a piece runs from the previous point to this one
    // The record number in the points file, which becomes element_ when the piece ending here is
    // picked.
    int record = 0;
  };
  // The points of one element with their bounding box on the surface, which lets a pick pass over
  // the whole element with four comparisons.
  struct Element {
    std::vector<Point> points;
    double min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  };
  std::vector<double> key;
  std::vector<Element> elements;
};

// The cache is static because a Pick lives for a single call, and consecutive picks should find
// the path already read.
PathOnSurface& path_on_surface() {
  static PathOnSurface p;
  return p;
}

const PathOnSurface& Pick::tool_path_on_surface() {
  const int n = frame::state().int_settings[frame::kToolPathElementCount];
  const State& v = state();
  // Holds what the projected points depend on: the element count, both file stamps, the view's
  // origin, scale and centre, the axis matrix count and, below, the view matrix. Whatever else
  // comes to influence the drawn position has to be added here, or old points would be used.
  std::vector<double> key{double(n), double(file_stamp(machining::kToolPathIndexFile)), double(file_stamp(machining::kToolPathPointsFile)),
                          v.view_origin_x, v.view_origin_y, v.view_scale_x, v.view_scale_y, v.view_screen_centre_x,
                          v.view_screen_centre_y, double(geometry::model().axis_matrix_count)};
  for (size_t e = 1; e <= 12; ++e) key.push_back(v.view_matrix[e]);
  PathOnSurface& path = path_on_surface();
  if (path.key == key) return path;
  path.key = key;
  path.elements.clear();
  rt::FileTable& f = rt::files();
  constexpr int kIndex = 44, kPoints = 340;
  t_([&] { f.close(kIndex); });
  t_([&] { f.open_random(kIndex, machining::kToolPathIndexFile, machining::kToolPathSlot); });
  t_([&] { f.close(kPoints); });
  t_([&] { f.open_random(kPoints, machining::kToolPathPointsFile, machining::kToolPathSlot); });
  // The index and the points are read in one go each.
  std::vector<machining::ToolPathIndexRecord> flagged;
  // 0 means that no element has been accepted yet. Elements with records 5 to 20 and 40 to 60 give
  // one read of records 5 to 60, with the gap included.
  int64_t lowest = 0, highest = 0;
  if (n > 0) {
    rt::Bytes index;
    t_([&] { index = f.get_block(kIndex, 1, n); });
    index.resize(size_t(n) * machining::kToolPathSlot, '\0');
    for (int e = 1; e <= n; ++e) {
      const machining::ToolPathIndexRecord idx =
          machining::tool_path_index_layout.decode(std::string_view(index).substr(size_t(e - 1) * machining::kToolPathSlot, machining::kToolPathSlot));
      // Elements not flagged, with an empty range or starting before record 1 are left out. This
      // also keeps the offsets r - lowest below from becoming negative.
      if (idx.element_flag != 1 || idx.last_record < idx.first_record || idx.first_record < 1) continue;
      flagged.push_back(idx);
      lowest = lowest == 0 ? idx.first_record : std::min<int64_t>(lowest, idx.first_record);
      highest = std::max<int64_t>(highest, idx.last_record);
    }
  }
  rt::Bytes all;
  if (!flagged.empty()) t_([&] { all = f.get_block(kPoints, lowest, highest - lowest + 1); });
  all.resize(size_t(std::max<int64_t>(highest - lowest + 1, 0)) * machining::kToolPathSlot, '\0');
  t_([&] { f.close(kPoints); });
  t_([&] { f.close(kIndex); });
  for (const machining::ToolPathIndexRecord& idx : flagged) {
    PathOnSurface::Element el;
    // The limits start inverted, so the first point sets all four. An element whose points were
    // all removed keeps this inverted box and is rejected by the box test of a pick.
    el.min_x = el.min_y = std::numeric_limits<double>::infinity();
    el.max_x = el.max_y = -el.min_x;
    for (int r = idx.first_record; r <= idx.last_record; ++r) {
      const machining::ToolPathRecord p = machining::tool_path_point_layout.decode(
          std::string_view(all).substr(size_t(r - lowest) * machining::kToolPathSlot, machining::kToolPathSlot));
      // A removed point is left out altogether, so the next one joins the last point that was
      // kept.
      if (machining::removed_point(p)) continue;
      PathOnSurface::Point pt;
      pt.world = tool_path_position(idx, p);
      pt.at = project(pt.world[1], pt.world[2], pt.world[3]);
      // A negative path_state starts a new stretch, and the first point kept has nothing to join.
      pt.joins = p.path_state >= 0 && !el.points.empty();
      pt.record = r;
      el.min_x = std::min(el.min_x, pt.at.x), el.max_x = std::max(el.max_x, pt.at.x);
      el.min_y = std::min(el.min_y, pt.at.y), el.max_y = std::max(el.max_y, pt.at.y);
      el.points.push_back(pt);
    }
    path.elements.push_back(std::move(el));
  }
  return path;
}

bool Pick::tool_path_search() {
  bool hit = false;
  // Every piece of every element is measured and the nearest kept.
  for (const auto& el : tool_path_on_surface().elements) {
    // The box is widened by the tolerance, so a click just outside a path that runs along its edge
    // still counts.
    if (pos_.x < el.min_x - kPickTolerance || pos_.x > el.max_x + kPickTolerance ||
        pos_.y < el.min_y - kPickTolerance || pos_.y > el.max_y + kPickTolerance)
      continue;
    for (size_t i = 1; i < el.points.size(); ++i) {
      const auto& a = el.points[i - 1];
      const auto& b = el.points[i];
      if (!b.joins) continue;
      // The foot of the pick on the piece must lie on it.
      const double bx = b.at.x - a.at.x, by = b.at.y - a.at.y, len2 = bx * bx + by * by;
      // The position of the foot along the piece, from 0 to 1. For a piece from (0, 0) to (10, 0)
      // and a click at (4, 3), u is 0.4 and the distance 3. A piece without length gets -1 and is
      // skipped by the next test, which also avoids the division by zero.
      const double u = len2 > 0 ? ((pos_.x - a.at.x) * bx + (pos_.y - a.at.y) * by) / len2 : -1;
      if (u < 0 || u > 1) continue;
      const double d = std::hypot(a.at.x + u * bx - pos_.x, a.at.y + u * by - pos_.y);
      if (!(d < kPickTolerance)) continue;
      // Any piece within the tolerance counts as a hit of the call, but the method returns true
      // only when a piece beat best_.
      hit_ = 1;
      if (d < best_) {
        best_ = d, element_ = b.record, hit = true;
        // On a piece no longer than the vanishing length the fraction means little, so its first
        // point is taken as it is.
        const double fr = std::sqrt(len2) > frame::state().real_settings[frame::kVanishingLength] ? u : 0.0;
        std::array<double, 4> w{};
        for (size_t c = 1; c <= 3; ++c) w[c] = a.world[c] + (b.world[c] - a.world[c]) * fr;
        set_world(w);
      }
    }
  }
  return hit;
}

// The stored point under the cursor, through the entity filters: the nearest
// within the tolerance.
void Pick::point_readout() {
  const frame::State& s = frame::state();
  // With all three point filters off nothing is looked up, and found_ keeps the caller's value.
  if (s.select_points == 0 && s.select_measured_points == 0 && s.select_saved_points == 0) return;
  double minimum = 99999.0;
  for (const StoredPointSpot& p : stored_points_on_surface(t_)) {
    const double d = p.distance_at(pos_.x, pos_.y);
    // The minimum only falls, so once it is inside the tolerance a later point replaces the kept
    // one only by being nearer.
    if (d < minimum) minimum = d;
    if (minimum < kPickTolerance) {
      hit_ = 1;
      if (minimum < best_) {
        best_ = minimum;
        pick().picked_element = p.number;
        set_world(p.position);
      }
    }
  }
  found_ = hit_;
}

// A pivot or centre pick prefers a stored point to the curve found.
void Pick::pivot_pass() {
  // The loop does not stop at the first hit, so of several points within the tolerance the last in
  // record order stays. best_ is not changed, so the tool path search that follows still competes
  // with the distance of the curve.
  for (const StoredPointSpot& p : stored_points_on_surface(t_)) {
    if (p.hit(pos_.x, pos_.y)) {
      hit_ = 1;
      pick().picked_element = p.number;
      set_world(p.position);
    }
  }
  found_ = hit_;
}

bool Pick::nearest_interval(int& interval, double& fraction) {
  rt::FileTable& f = rt::files();
  constexpr int kPointList = 33;
  t_([&] { f.close(kPointList); });
  if (!rt::file_exists(geometry::kSampledPath)) return false;
  std::vector<std::array<double, 4>> points;
  // The whole file is read in one trapped step: a line that fails to convert ends the reading, and
  // the points before it are still used.
  t_([&] {
    f.open_input(kPointList, geometry::kSampledPath);
    while (!f.eof(kPointList)) {
      const rt::Bytes line = f.line_input(kPointList);
      std::array<double, 4> p{};
      size_t at = 0;
      for (int a = 1; a <= 3; ++a) {
        const size_t comma = line.find(',', at);
        p[size_t(a)] = rt::read_number(std::string_view(line).substr(at, comma == rt::Bytes::npos ? rt::Bytes::npos : comma - at));
        // After the last comma `at` goes to the end of the line, where substr is still valid and
        // gives an empty item.
        at = comma == rt::Bytes::npos ? line.size() : comma + 1;
      }
      points.push_back(p);
    }
  });
  t_([&] { f.close(kPointList); });
  // The nearest interval, its foot kept within it.
  const std::array<double, 4> p = world();
  double best = std::numeric_limits<double>::infinity();
  // Interval k runs from the k-th to the next point, counted from 1, which is the numbering stored
  // as first and last segment.
  for (size_t k = 1; k < points.size(); ++k) {
    const auto& a = points[k - 1];
    const auto& b = points[k];
    double ab[3], ap[3], len2 = 0, dot = 0;
    for (int c = 0; c < 3; ++c) {
      ab[c] = b[size_t(c + 1)] - a[size_t(c + 1)];
      ap[c] = p[size_t(c + 1)] - a[size_t(c + 1)];
      len2 += ab[c] * ab[c];
      dot += ab[c] * ap[c];
    }
    // Points that practically coincide give no direction, and dividing by their squared length
    // would fail.
    if (std::sqrt(len2) <= 0.0001) continue;
    // Keeps the foot on the interval: for (0, 0, 0) to (10, 0, 0) and a point at x = 13, 130 / 100
    // = 1.3 becomes 1, and the distance is 3.
    const double u = std::clamp(dot / len2, 0.0, 1.0);
    double d2 = 0;
    for (int c = 0; c < 3; ++c) d2 += (ap[c] - u * ab[c]) * (ap[c] - u * ab[c]);
    if (d2 < best) best = d2, interval = int(k), fraction = u;
  }
  // False also when the list holds fewer than two distinct points; interval and fraction are then
  // left as the caller set them.
  return best < std::numeric_limits<double>::infinity();
}

// The start and/or the end of the curve's active range move to the point
// picked on it.
void Pick::range_pick() {
  frame::State& s = frame::state();
  geometry::Model& g = geometry::model();
  PickState& m = pick();
  const int c = std::abs(element_);
  rt::FileTable& f = rt::files();
  geometry::CurveParameterRecord rec;
  // The whole record is read, changed in a few fields and written back below, so its other fields
  // survive.
  t_([&] { rec = geometry::decode_curve_parameters(f.get(kCurveParametersFile, c)); });
  // The erase flag holds for this one call of dibutil() and is taken back at once, so later
  // drawing of the tool is not affected.
  s.int_settings[frame::kToolDrawingErase] = 1;
  t_([&] { machining::dibutil(); });
  s.int_settings[frame::kToolDrawingErase] = 0;
  // Done before the point list is read. Should the table lookup fail, the fallback 1 skips the
  // step.
  if (t_.value([&] { return g.curve_state_table.at(8, c); }, 1) == 0) t_([&] { geometry::nuevacurvatrasmin(c); });
  int interval = 0;
  double fraction = 0;
  // Without a point list the interval is the block the search found.
  if (!nearest_interval(interval, fraction)) interval = block_, fraction = block_parameter_;
  double parameter = 0, distance = 0, dx = 0, dy = 0, dz = 0;
  geometry::CoefficientArray coefficients = curve_scratch();
  std::vector<int> orders;
  t_([&] { geometry::pto_sobre_curv(wx_, wy_, wz_, c, parameter, distance, 0.1, coefficients, orders, 0, dx, dy, dz); });
  const int current = std::abs(s.int_settings[frame::kCurrentCurve]);
  // The direction at the picked point is kept when state row 20 is 1 and reversed otherwise, so
  // the stored tangent follows the sense of the current curve.
  const double sign = t_.value([&] { return g.curve_state_table.at(20, current); }, 1) == 1 ? 1.0 : -1.0;
  // Fills six rows in a row, the point and then its signed direction: keep(9) writes rows 9 to 14
  // for the start, keep(15) rows 15 to 20 for the end.
  auto keep = [&](int first_field) {
    t_([&] {
      g.curve_end_table.at(first_field, current) = wx_;
      g.curve_end_table.at(first_field + 1, current) = wy_;
      g.curve_end_table.at(first_field + 2, current) = wz_;
      g.curve_end_table.at(first_field + 3, current) = sign * dx;
      g.curve_end_table.at(first_field + 4, current) = sign * dy;
      g.curve_end_table.at(first_field + 5, current) = sign * dz;
    });
  };
  // Kind 1 moves the start, 2 the end and 3 both; with 3 the two ends fall on the same interval
  // and fraction.
  if (m.point_pick_kind == 1 || m.point_pick_kind == 3) {
    rec.head.first_segment = interval;
    m.contour_start_segment = interval;
    rec.head.start_parameter = float(fraction);
    keep(9);
  }
  if (m.point_pick_kind == 2 || m.point_pick_kind == 3) {
    rec.head.last_segment = interval;
    m.contour_end_segment = interval;
    rec.head.end_parameter = float(fraction);
    keep(15);
  }
  s.int_settings[frame::kContourPointsCurrent] = 0;
  // The punch application keeps its range with the others.
  t_([&] { f.put(kCurveParametersFile, c, geometry::encode_curve_parameters(rec)); });
  if (Canvas* canvas = picture().canvas) {
    // The picture is cleared first because the repaint draws over what is there, and the old range
    // would stay visible.
    t_([&] { canvas->cls(); });
    t_([&] { painting(); });
  }
}

// The action of the armed command on what was hit; true when the call ends.
bool Pick::actions() {
  frame::State& s = frame::state();
  geometry::Model& g = geometry::model();
  const int cmd = command();
  // Without a hit the result is false, so run() still reaches common_end() and the files get
  // closed.
  if (hit_ == 0) {
    if (cmd == cmd::kAddPoint) mouse_points_again(t_);
    const int cls = s.int_settings[frame::kPickSearchClass];
    if (!(is_code(cls, {2, 3, 4, 5}) || (cmd == cmd::kAddPoint && pick().new_press_flag == 0)))
      t_([&] { show_message(480); });
    // -1 marks a centre pick that missed.
    if (cls == 1) s.int_settings[frame::kPickSearchClass] = -1;
    return false;
  }
  // During a view drag the point only serves as pivot, so the armed command must not act on it.
  if (pick().view_drag_active == 1) return false;
  const int c = std::abs(element_);
  // Finds the foot of the world point on a curve. Besides the two values returned, it leaves the
  // foot point in the real settings, where the split pick reads it.
  auto project_onto = [&](int curve, double& parameter, double& distance) {
    geometry::CoefficientArray coefficients = curve_scratch();
    std::vector<int> orders;
    double nx, ny, nz;
    geometry::pto_sobre_curv(wx_, wy_, wz_, curve, parameter, distance, 0.1, coefficients, orders, 0, nx, ny, nz);
  };
  double parameter = 0, distance = 0;
  // parameter and distance are not used here; returning false lets the call go on to the later
  // stages and the read-outs.
  if (cmd == cmd::kCheckPoint) {
    t_([&] { project_onto(c, parameter, distance); });
    return false;
  }
  if (is_code(cmd, {cmd::kPoints, cmd::kPointsOnCurve, cmd::kSurfacePointsByHand})) {
    found_ = 1;
    return true;
  }
  if (is_code(cmd, {cmd::kStartTangent, cmd::kEndTangent})) {
    t_([&] { project_onto(c, parameter, distance); });
    found_ = 1;
    return true;
  }
  if (is_code(cmd, {cmd::kSmoothingFirstLimit, cmd::kSmoothingSecondLimit})) {
    // Entries 1 and 3 tell whether the first and the second limit are taken, entry 2 holds the
    // curve they lie on.
    auto& limits = state().smoothing_limits;
    const int curve = element_ != 0 ? c : std::abs(commands::state().edited_curve);
    // Both limits must lie on one curve: with the first on curve 4, a second on curve 6 is refused
    // with a message and found_ 0, and the first stays as it was.
    if (limits[2] != 0 && limits[2] != curve) {
      t_([&] { message_box(481); });
      found_ = 0;
      return true;
    }
    // Raised only around the projection; if it stayed set, later projections would be treated as
    // limit picks.
    geometry::neighbours().smoothing_limit_pick = 1;
    t_([&] { project_onto(curve, parameter, distance); });
    geometry::neighbours().smoothing_limit_pick = 0;
    limits[cmd == cmd::kSmoothingFirstLimit ? 1 : 3] = 1;
    limits[2] = curve;
    // Once both limits are taken the smoothing runs on them.
    if (limits[1] == 1 && limits[3] == 1) {
      const auto& seg = g.smoothing_limit_segments;
      // The smoothing needs an edited curve and two different segments, both known.
      if (!(std::abs(commands::state().edited_curve) > 0 && seg[1] > 0 && seg[2] > 0 && seg[1] != seg[2]))
        t_([&] { message_box(482); });
      else
        t_([&] { commands::run_stretch_smoothing(); });
    }
    return true;
  }
  if (cmd == cmd::kSplitPickPoint) {
    found_ = 1;
    if (commands::state().edited_curve == 0) {
      t_([&] { message_box(483); });
      return true;
    }
    const SurfacePoint s1 = project(wx_, wy_, wz_);
    auto& marker = state().marker_lines[1];
    // The marker starts at the picked point, so this has to come before the world point is
    // replaced by the foot on the curve.
    marker.start = world();
    geometry::neighbours().smoothing_limit_pick = 1;
    t_([&] { project_onto(commands::state().edited_curve, parameter, distance); });
    geometry::neighbours().smoothing_limit_pick = 0;
    commands::state().picked_curve_parameter = parameter;
    rt::Bytes line = frame::text(484) + frame::formato(parameter, "##########0.0###");
    // The second line appears only when the picked point lies more than 0.1 off the curve, to tell
    // that the split point was moved.
    if (distance > 0.1) line += "\n" + frame::text(485) + frame::formato(distance, "##########0.0#") + frame::text(486);
    readout_line(line);
    // From here the world point is the foot, so the caller receives a point on the edited curve
    // and not the one clicked.
    set_world({0.0, s.real_settings[frame::kFootPoint], s.real_settings[frame::kFootPoint + 1],
               s.real_settings[frame::kFootPoint + 2]});
    const SurfacePoint s2 = project(wx_, wy_, wz_);
    marker.end = world();
    marker.shown = 1;
    if (auto* lines = picture().lines) {
      auto& l = (*lines)[1];
      l.X1 = s1.x, l.Y1 = s1.y, l.X2 = s2.x, l.Y2 = s2.y;
    }
    return true;
  }
  return false;
}

// The distance of the point under the cursor to the current curve: guide
// line, tool tip and read-out. False when the call ends (no current curve).
bool Pick::distance_hover() {
  frame::State& s = frame::state();
  const bool checking = command() == cmd::kMenuCheck;
  const SurfacePoint s1 = project(wx_, wy_, wz_);
  auto& marker = state().marker_lines[1];
  marker.start = world();
  auto* lines = picture().lines;
  if (lines) (*lines)[1].X1 = s1.x, (*lines)[1].Y1 = s1.y;
  if (s.int_settings[frame::kCurrentCurve] == 0) {
    t_([&] { message_box(checking ? 487 : 489); });
    return false;
  }
  // The point under the cursor is kept because the world point becomes the foot on the curve; the
  // read-out below shows foot minus cursor point.
  const std::array<double, 4> before = world();
  double parameter = 0, distance = 0;
  geometry::CoefficientArray coefficients = curve_scratch();
  std::vector<int> orders;
  double nx, ny, nz;
  t_([&] {
    geometry::pto_sobre_curv(wx_, wy_, wz_, s.int_settings[frame::kCurrentCurve], parameter, distance, 0.03,
                             coefficients, orders, 0, nx, ny, nz);
  });
  set_world({0.0, s.real_settings[frame::kFootPoint], s.real_settings[frame::kFootPoint + 1],
             s.real_settings[frame::kFootPoint + 2]});
  const SurfacePoint s2 = project(wx_, wy_, wz_);
  marker.end = world();
  marker.shown = 1;
  t_([&] {
    s.message_text = frame::text(checking ? 488 : 490) + frame::formato(distance, "########0.0#");
    // The tool tip takes the distance text now, since distance_readout() overwrites the same
    // message text a few lines further on.
    surface_tool_tip(s.message_text);
  });
  if (lines) {
    auto& l = (*lines)[1];
    l.X2 = s2.x, l.Y2 = s2.y, l.Visible = true;
  }
  // A redirected picture may have no surface, and then only the line control is updated.
  if (picture().surface) picture().surface->lines_changed();
  distance_readout(world(), before);
  frame::ges_masinfo(2);
  return true;
}

// Shows the read-outs for the search class, settles found_ for the commands that rely on it, and
// closes the two files. It reads hit_, tangent_ and segment_, so it has to come after the
// searches.
void Pick::common_end() {
  frame::State& s = frame::state();
  geometry::Model& g = geometry::model();
  const int cmd = command();
  const PickState& m = pick();
  // A stored point taken for the three-point system sets found_ but not hit_, so both are asked.
  const bool taken = hit_ == 1 || found_ == 1;
  if (m.view_drag_active != 1) {
    if (cmd == cmd::kSystemBy3Points && taken) axis_point(t_, world());
    // The read-outs of the path and segment picks; a checking hover (-133)
    // has shown its own.
    const int cls = s.int_settings[frame::kPickSearchClass];
    if (hit_ == 1 && cls == 2 && cmd != cmd::kMenuCheck) {
      OffsetPick p;
      p.world = world();
      p.direction = tangent_;
      // These values come from the real settings, so no other projection onto a curve may run
      // between the pick and this read-out.
      p.value = s.real_settings[frame::kFootCurvatureRadius], p.second_value = s.real_settings[frame::kFootSideValue];
      t_([&] { offset_readout(t_, p); });
    }
    if (hit_ == 1 && (cls == 3 || cls == 4)) element_history(m.picked_element);
    if (hit_ == 1 && cls == 5 && segment_.number != 0) segment_readout(t_, segment_);
  }
  // These commands, and a view drag, get found_ from the hit alone; for the others it keeps what
  // the earlier stages wrote.
  if (is_code(cmd, {cmd::kCurveThroughPoles, cmd::kLinesThroughPoints, cmd::kCurveThroughPoints}) ||
      m.view_drag_active == 1)
    found_ = hit_;
  if (cmd == cmd::kSplitCurve) {
    // A miss stores 0 here, so the edited curve of an earlier split does not stay selected.
    commands::state().edited_curve = element_;
    if (element_ != 0) t_([&] { g.curve_state_table.at(4, std::abs(element_)) = 1; });
    commands::state().picked_curve_parameter = split_parameter_;
  }
  t_([&] { rt::files().close(kCurveParametersFile); });
  t_([&] { rt::files().close(kSegmentsFile); });
}

}  // namespace

// The caller should give wx, wy, wz and found a start value, because several paths return without
// writing them.
void ptoinicio(double x, double y, double& wx, double& wy, double& wz, int& found) {
  Pick(x, y, wx, wy, wz, found).run();
}

}  // namespace view
