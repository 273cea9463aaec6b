/*
 * Turns Qt events on the drawing surface into view changes, picks and command keys. surface_event
 * converts widget pixels to canvas units and Qt codes to small integers, then calls the Picture1_
 * handlers. Press, move and release share the pick state, the command state and the selection
 * window: the press arms a mode, the moves act on it, and the release applies it and clears the
 * held buttons. A window zoom may be armed in current_command, view_command or drag_mode, where
 * the negated code means that the first corner is already set. View changes either post a repaint
 * request or paint at once through repaint_now.
 */
#include "view/mouse.h"
#include "frame/command_codes.h"
#include "measurement/punch_panel.h"
#include "measurement/metrolog_order.h"
#include "measurement/metrolog_results.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <cmath>
#include <string>

#include "frame/formatting.h"
#include "forms/forms.h"
#include "frame/message_list.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "commands/options.h"
#include "commands/panel.h"
#include "commands/state.h"
#include "correction/corr_curv.h"
#include "correction/state.h"
#include "geometry/model.h"
#include "geometry/neighbours.h"
#include "geometry/numerics.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "measurement/displacement.h"
#include "measurement/edge_point.h"
#include "measurement/workbook_compare.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "templates/list_dialogs.h"
#include "view/curves.h"
#include "view/painting.h"
#include "view/pick.h"
#include "view/pick_dispatch.h"
#include "view/pick_stages.h"
#include "view/pick_state.h"
#include "view/projection.h"
#include "view/state.h"
#include "view/surface.h"
#include "view/view_ops.h"

namespace cmd = frame::cmd;

namespace view {

namespace {

// Distances in surface units. Travel under kMoveGate is ignored, and a Ctrl drag advances in steps
// of at least kCtrlStep. A zoom window needs both sides at least kZoomWindowMin long, which keeps
// the zoom divisions by its width and height away from zero.
constexpr double kMoveGate = 5.0, kCtrlStep = 35.0, kTipDistance = 10.0, kZoomWindowMin = 10.0;

// Commands whose plain left press is taken as a pick: the press records a corner and the work
// waits for the release. Picture1_MouseUp keeps its own lists of commands, so a new pick command
// has to be entered there as well.
bool is_pick_command(int c) {
  return is_code(c, {cmd::kStoredPointsOntoCurve, cmd::kSelectionAsVdaFs, cmd::kSelectionAsIges,
                     cmd::kSelectionAsMetrologProgram, cmd::kResultsOutput, cmd::kResultsOutputFiles,
                     cmd::kDeleteCorrectionPoints, cmd::kAddPoint, cmd::kSplitCurve, cmd::kRangeStart, cmd::kRangeEnd,
                     cmd::kWholeCurve, cmd::kMinimisedCurve, cmd::kCurveChoiceStep, cmd::kSplitPickCurve,
                     cmd::kSmoothingPickCurve, cmd::kZeroLine, cmd::kAssociationOriginCurve,
                     cmd::kAssociationDestinationCurve, cmd::kExplodeCurve, cmd::kChain, cmd::kHide, cmd::kDelete,
                     cmd::kCopyToSystem, cmd::kHidePaths, cmd::kGuides, cmd::kShow, cmd::kShowPaths, cmd::kGuidesB,
                     cmd::kCheckTrajectory, cmd::kCheckRetract, cmd::kPathCurve, cmd::kReverseElement, cmd::kProgram2,
                     cmd::kProgram3, cmd::kProgram4, cmd::kProgram5, cmd::kProgram6, cmd::kProgram7, cmd::kProgram8,
                     cmd::kProgram9, cmd::kProgram10, cmd::kProgram11, cmd::kPoints, cmd::kPointsOnCurve,
                     cmd::kSurfacePointsByHand, cmd::kSplitPickPoint, cmd::kSmoothingFirstLimit,
                     cmd::kSmoothingSecondLimit, cmd::kStartTangent, cmd::kEndTangent, cmd::kSystemBy3Points,
                     cmd::kCurveThroughPoints, cmd::kCurveThroughPoles, cmd::kLinesThroughPoints});
}
// The pick commands that may also drag out a selection window. kCopyToSystem drops out while its
// stage is 1, when a press can lead to a single pick but not to a window.
bool is_window_select_command(int c) {
  if (c == cmd::kCopyToSystem) return commands::state().ucs_copy_stage != 1;
  return is_code(c, {cmd::kStoredPointsOntoCurve, cmd::kSelectionAsVdaFs, cmd::kSelectionAsIges,
                     cmd::kSelectionAsMetrologProgram, cmd::kResultsOutput, cmd::kResultsOutputFiles,
                     cmd::kDeleteCorrectionPoints, cmd::kHide, cmd::kDelete, cmd::kHidePaths, cmd::kGuides, cmd::kShow,
                     cmd::kShowPaths, cmd::kGuidesB, cmd::kProgram2, cmd::kProgram3, cmd::kProgram4, cmd::kProgram5,
                     cmd::kProgram6, cmd::kProgram7, cmd::kProgram8, cmd::kProgram9, cmd::kProgram10, cmd::kProgram11});
}
// In these modes the key handler stops before the view keys, and the paint handler brings the text
// label to the front.
bool is_template_mode(int m) { return is_code(m, {14, 141, 142, 143, 144, 145}); }
double dist(double x1, double y1, double x2, double y2) { return std::hypot(x1 - x2, y1 - y2); }

// Guards the handlers' uses of the main form, which are skipped while it is not loaded.
bool main_window() { return forms::vorlan_loaded(); }

// The view's select_window: x1, x2, y1, y2 in 1..4.
auto& window() { return geometry::neighbours().select_window; }
// 1 once a selection drag has left the move gate. The release reads it to know that there is a
// window to select by; a second button or the end of a view drag sets it back to 0.
int& window_drawn() { return geometry::neighbours().select_window_active; }

// A box drawn in invert mode: drawn twice it leaves the picture as it was.
void invert_box(double x1, double y1, double x2, double y2) {
  Canvas* c = picture().canvas;
  if (!c) return;
  c->set_draw_mode(6);
  c->box(x1, y1, x2, y2, 0);
  // The mode stays set on the canvas, so without this step later drawing would be inverted too.
  c->set_draw_mode(13);
}

// Posts the request and returns; nothing is painted here. A drag held back during a long operation
// posts 1 instead of 2.
void request_repaint() { state().repaint_request = 2; }

// Right-aligns a text in a field of n characters.
rt::Bytes right(const rt::Bytes& text, size_t n) {
  // A longer text loses its front: with n = 3, "12345" becomes "345", while "7" gets two spaces
  // before it.
  if (text.size() >= n) return text.substr(text.size() - n);
  return rt::Bytes(n - text.size(), ' ') + text;
}

// The flags come in the order left, middle, right, with three places for each: 9 characters, or 12
// with the two-button flag.
rt::Bytes button_line(bool with_two) {
  const PickState& m = pick();
  rt::Bytes s = frame::formato(m.left_button_held, " 0 ") + frame::formato(m.middle_button_held, " 0 ") +
                frame::formato(m.right_button_held, " 0 ");
  if (with_two) return right(s + frame::formato(m.two_button_press, " 0 "), 12);
  return right(s, 9);
}

void show_mouse_readout(const rt::Bytes& text) {
  if (!main_window()) return;
  QLabel* box = forms::Vorlan().pictureinfb;
  box->raise();
  box->setText(rt::to_qstring(text));
}

// Beyond 100000 in size, either sign, the digits give way to nine asterisks, so the column keeps
// its width; 100000 itself is still printed.
rt::Bytes coordinate(double v) {
  rt::Bytes s = rt::rtrim(frame::formato(v, "#####0.0#"));
  if (std::fabs(v) > 100000) s = "*********";
  return right(s, 9);
}

}  // namespace

// ---------------------------------------------------------------------------

void Picture1_MouseDown(int button, int shift, float fx, float fy) {
  // The order of the tests matters: held buttons first, then two buttons together, then the plain
  // left pick, then the view drags. Each early return keeps the later modes from being armed by
  // the same press.
  rt::Trap t("picture1_MouseDown ");
  PickState& m = pick();
  frame::State& s = frame::state();
  commands::State& c = commands::state();
  const double X = fx, Y = fy;
  m.new_press_flag = 1;
  t([&] { ++m.press_count; });
  t([&] {
    s.message_text = " click: " + std::to_string(m.press_count);
    frame::ges_masinfo(1);
  });
  // Any press ends the point-info mode, and Ctrl with the middle button starts it when it was off.
  // Picture1_DblClick relies on this state.
  if (m.point_info_mode == 1)
    m.point_info_mode = 0;
  else if (shift == 2 && button == 4)
    m.point_info_mode = 1;
  // In this state the press has been counted and shown, but no button is marked as held and no
  // mode is armed.
  if (c.long_operation_state == 1) return;
  // A press that starts no view drag leaves (0, 0) here, so the next move is measured from that
  // corner and normally passes the gate at once.
  m.drag_start = {0, 0};
  if (main_window()) {
    auto& v = forms::Vorlan();
    t([&] {
      v.lastmensaje->hide();
      v.lastmensajeb->hide();
      v.lastmensajec->hide();
    });
  }
  if (button == 1) m.left_button_held = 1;
  if (button == 2) m.right_button_held = 1;
  if (button == 4) m.middle_button_held = 1;
  // A second button while another is held: the selection window is given up, and the flag tells
  // the release to pick again at the last pick position.
  if (m.left_button_held + m.middle_button_held + m.right_button_held > 1) {
    window_drawn() = 0;
    m.two_button_press = 1;
    return;
  }
  // A view command takes its corners or its centre on the release, so the press has nothing more
  // to do.
  if (c.view_command != 0) return;
  const int cmd = c.current_command;
  // A plain left press with no command armed matters only in mode 20, where it chooses a punch.
  if (button == 1 && cmd == 0 && shift != 2 && s.app_mode != 20) return;
  m.window_select_armed = 0;
  if (button == 1 && shift == 0) {
    if (is_code(cmd, {cmd::kAddPoint, cmd::kSplitCurve, cmd::kRangeStart, cmd::kRangeEnd, cmd::kWholeCurve}))
      s.int_settings[frame::kContourPointsCurrent] = 0;
    if (cmd == cmd::kRangeStart || cmd == cmd::kRangeEnd) commands::state().whole_curve_flag = 0;
    if (cmd == cmd::kWholeCurve) commands::state().whole_curve_flag = 1;
    if (is_pick_command(cmd)) {
      if (is_window_select_command(cmd)) m.window_select_armed = 1;
      // The corner is the last pointer position stored by a move, not the X and Y of this event.
      // The rubber box starts from the same stored position.
      window()[1] = m.mouse_position.x;
      window()[3] = m.mouse_position.y;
      return;
    }
  }
  if (button == 2 && m.two_button_press == 0) {
    m.pick_screen_point = {X, Y};
    m.drag_start = {X, Y};
    m.view_drag_active = 1;
    double px = 0, py = 0, pz = 0;
    int found = 0;
    // Ctrl with the right button pans, so no point has to be found under the pointer. Without Ctrl
    // the drag rotates and needs one as its pivot.
    if (shift == 2)
      found = 1;
    else
      t([&] { ptoinicio(m.pick_screen_point.x, m.pick_screen_point.y, px, py, pz, found); });
    // Without a point there is no pivot, so the drag is switched off again and the following moves
    // do not turn the view.
    if (found == 0) {
      m.view_drag_active = 0;
    } else {
      // The coordinates sit at indices 1 to 3; index 0 is a filler.
      m.rotation_pivot = {0.0, px, py, pz};
      state().view_drag_held = 1.0;
    }
  }
  // Ctrl with any single button starts a view drag. Which operation it is gets decided at each
  // move, in drag_step.
  if (shift == 2 && (button == 1 || button == 2 || button == 4) && m.two_button_press == 0) {
    m.pick_screen_point = {X, Y};
    m.drag_start = {X, Y};
    m.view_drag_active = 1;
    state().view_drag_held = 1.0;
  }
  // The punches application: a plain left press chooses a punch.
  if (button == 1 && shift != 2 && cmd == 0 && s.app_mode == 20) {
    // Stored before the call, since selecciona_punto is given no coordinates and only hands back
    // its choice.
    m.mouse_position = {X, Y};
    int chosen = 0;
    measurement::selecciona_punto(chosen);
    measurement::visualiza_datos(chosen);
  }
}

// ---------------------------------------------------------------------------

namespace {

// Goes through the stored points at each call. With none within kTipDistance the text stays empty,
// and the empty text replaces the former tip.
void point_tool_tips(double X, double Y) {
  rt::Trap t("picture1_MouseMove ");
  rt::Bytes tip;
  // The last point near the pointer names the tip.
  for (const StoredPointSpot& p : stored_points_on_surface(t))
    if (dist(p.at.x, p.at.y, X, Y) < kTipDistance) tip = p.name;
  surface_tool_tip(tip);
}

// One step of a view drag. Under Ctrl the button decides: 2 pans, 1 zooms and 4 rotates about the
// view centre. Without Ctrl the view rotates about the pivot found by the press.
void drag_step(int button, int shift, double X, double Y) {
  PickState& m = pick();
  commands::State& c = commands::state();
  State& v = state();
  if (picture().canvas) picture().canvas->cls();
  if (shift == 2) {
    m.pick_screen_point = {X, Y};
    // A window zoom still waiting for a corner is dropped, whether its code is positive or
    // negative: its corner is held in surface units and would no longer fit the view once that has
    // moved.
    if (is_code(c.current_command,
                {cmd::kZoomWindowIn, cmd::kZoomWindowOut, -cmd::kZoomWindowIn, -cmd::kZoomWindowOut}) ||
        is_code(c.view_command, {cmd::kZoomWindowIn, cmd::kZoomWindowOut, -cmd::kZoomWindowIn, -cmd::kZoomWindowOut}))
      c.current_command = c.pending_command = c.saved_command = c.view_command = 0;
    if (button == 2) pan_step(X, Y);
    if (button == 1) zoom_step(X, Y);
    if (button == 4) {
      // The centre is projected again at each step, and its place on the surface replaces the
      // pointer position stored above as the reference of the rotation.
      m.rotation_pivot = v.view_centre_point;
      const SurfacePoint p = project(m.rotation_pivot[1], m.rotation_pivot[2], m.rotation_pivot[3]);
      m.pick_screen_point = {p.x, p.y};
      rotation_step(X, Y);
    }
  } else {
    rotation_step(X, Y);
  }
  // The repaint runs from the 50 ms timer: never more than one at a time.
  request_repaint();
}

}  // namespace

// Here button is the sum of the buttons held, while press and release get the one that changed. A
// Ctrl drag with left and right held gives 1 + 2 = 3, which matches no operation in drag_step.
void Picture1_MouseMove(int button, int shift, float fx, float fy) {
  rt::Trap t("picture1_MouseMove ");
  PickState& m = pick();
  frame::State& s = frame::state();
  commands::State& c = commands::state();
  State& v = state();
  const double X = fx, Y = fy;
  bool readout = true;
  // A return inside this lambda leaves the lambda only. The coordinate read-out below still runs
  // unless readout was set to false first.
  [&] {
    // Measured from the last handled position, so small movements skip the work but still refresh
    // the read-out.
    if (dist(X, Y, m.drag_start.x, m.drag_start.y) < kMoveGate) return;
    surface_tool_tip({});
    if (c.long_operation_state == 1) {
      readout = false;
      return;
    }
    if (c.long_operation_state == 2) {
      // A repaint lets events through: a drag move is stored and replayed
      // when it stops, as the operation it is.
      int op = 0;
      // With Ctrl the button code itself names the operation; a drag without Ctrl is stored under
      // its own code. A move that drags nothing is dropped.
      if (shift == 2 && button != 0) op = button;
      else if (m.view_drag_active == 1) op = kReplayPivotRotation;
      if (op != 0) {
        v.repaint_request = 1;
        // There is one slot: a newer move overwrites it, so the replay sees the last position and
        // not the path to it.
        v.deferred_view_op = {X, Y, op};
      }
      readout = false;
      return;
    }
    if (c.help_text_shown == 1) commands::clear_help_line();
    if (is_code(s.app_mode, {17, 18, 20, 2}) && shift != 2) point_tool_tips(X, Y);
    if (m.two_button_press == 1) m.window_select_armed = 0;
    if (m.window_select_armed == 1) {
      // The selection window borrows the code of a zoom window waiting for its second corner, so
      // the rubber box below is drawn for it too. The release sets drag_mode back to 0 before it
      // reaches the zoom code.
      m.drag_mode = -cmd::kZoomWindowIn;
      m.window_drag_active = 1;
      // Still too near the press corner to count as a window. With both flags back at 0, a release
      // here is handled as a click.
      if (dist(X, Y, window()[1], window()[3]) < kMoveGate) {
        m.window_drag_active = 0;
        m.drag_mode = 0;
        readout = false;
        return;
      }
      window_drawn() = 1;
    }
    if (m.view_drag_active == 1) {
      m.drag_mode = 0;
      m.window_select_armed = 0;
      // d1 is the distance from the reference point of the drag, d2 from the position of the last
      // step. Both must be large enough before another step is made.
      const double d1 = dist(X, Y, m.pick_screen_point.x, m.pick_screen_point.y);
      const double d2 = dist(X, Y, m.drag_start.x, m.drag_start.y);
      readout = false;
      // Example: after a Ctrl pan step at (100, 100) both references are there. At (120, 120) the
      // distance is about 28, so the move waits; at (130, 120) it is about 36 and the next step
      // runs.
      if (shift == 2 && !(d1 >= kCtrlStep && d2 >= kCtrlStep)) return;
      if (!(d1 >= kMoveGate && d2 >= kMoveGate)) return;
      t([&] { drag_step(button, shift, X, Y); });
      // Moved on after the step. While the step runs, drag_start still holds the previous
      // position, which under Ctrl pick_screen_point no longer does.
      m.drag_start = {X, Y};
      // The four line breaks keep the button flags on the fifth line, where the full read-out puts
      // them.
      if (s.app_mode == 2) show_mouse_readout("\n\n\n\n" + button_line(false));
      return;
    }
    const int cmd = c.current_command;
    double px = 0, py = 0, pz = 0;
    int found = 0;
    // These commands pick while the pointer hovers. The pick is repeated when the pointer has
    // moved more than one unit on either axis, and mouse_position is updated before the call.
    if (is_code(cmd, {cmd::kCheckPoint, cmd::kSegmentStep, cmd::kMenuCheck, cmd::kAddPoint, cmd::kCheck,
                      cmd::kAffectedSegments})) {
      const bool moved = std::fabs(X - m.mouse_position.x) > 1 || std::fabs(Y - m.mouse_position.y) > 1;
      m.mouse_position = {X, Y};
      if (moved) t([&] { gestiona(m.point_pick_kind, m.mouse_position.x, m.mouse_position.y, px, py, pz, found); });
    }
    // These two repeat the pick at each move that gets this far, without the one-unit test.
    for (int hover : {cmd::kCheckSegments, cmd::kCheckElements}) {
      if (c.current_command != hover) continue;
      m.mouse_position = {X, Y};
      t([&] { gestiona(m.point_pick_kind, m.mouse_position.x, m.mouse_position.y, px, py, pz, found); });
    }
    if (is_code(c.current_command, {-cmd::kZoomWindowIn, -cmd::kZoomWindowOut}) ||
        is_code(c.view_command, {-cmd::kZoomWindowIn, -cmd::kZoomWindowOut}) ||
        is_code(m.drag_mode, {-cmd::kZoomWindowIn, -cmd::kZoomWindowOut})) {
      // Inverting the box at the old position erases it, and the second call draws it at the new
      // one. mouse_position must therefore change after both calls: if it were updated first, the
      // two boxes would coincide and cancel out.
      t([&] { invert_box(window()[1], window()[3], m.mouse_position.x, m.mouse_position.y); });
      t([&] { invert_box(window()[1], window()[3], X, Y); });
    }
    m.mouse_position = {X, Y};
    m.drag_start = {X, Y};
  }();
  if (!readout) return;
  rt::Bytes lines[5];
  // Kinds 0 and 4 show no plane coordinates; their first two lines stay blank.
  if (v.view_kind != 4 && v.view_kind != 0) {
    // Turns the surface position back into model units. With origin 10, screen centre 400 and
    // scale 2, X = 500 gives 10 + 100 / 2 = 60. The vertical line subtracts instead, because
    // surface Y grows downwards.
    const double u = v.view_origin_x + (X - v.view_screen_centre_x) / v.view_scale_x;
    const double w = v.view_origin_y - (Y - v.view_screen_centre_y) / v.view_scale_y;
    // Standard view 1 is labelled X and Y, view 3 Y and Z, and other values X and Z.
    const int sv = s.standard_view;
    lines[0] = rt::Bytes(sv == 3 ? "Y:" : "X:") + coordinate(u);
    lines[1] = rt::Bytes(sv == 1 ? "Y:" : "Z:") + coordinate(w);
  }
  if (s.app_mode == 2) {
    lines[2] = frame::formato(X, "#####0.0#");
    lines[3] = frame::formato(Y, "#####0.0#");
    lines[4] = button_line(true);
  }
  show_mouse_readout(lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3] + "\n" + lines[4]);
}

// ---------------------------------------------------------------------------

namespace {

// Paints at once instead of posting a request, and takes back the cross cursor that the zoom and
// centre keys set.
void repaint_now() {
  if (main_window()) forms::Vorlan().Picture1->unsetCursor();
  if (Canvas* c = picture().canvas) {
    c->cls();
    c->set_draw_mode(13);
  }
  painting();
}

// The window from the press corner to the release corner, ordered.
void close_window() {
  auto& w = window();
  // The corners are kept in the order they were made. A selection swaps them afterwards, while the
  // zooms use absolute differences and midpoints and so need no order.
  w[2] = pick().mouse_position.x;
  w[4] = pick().mouse_position.y;
}

void zoom_in_window() {
  State& v = state();
  auto& w = window();
  const double dx = std::fabs(w[1] - w[2]), dy = std::fabs(w[3] - w[4]);
  const double mx = (w[1] + w[2]) / 2, my = (w[3] + w[4]) / 2;
  // The middle of the window becomes the new origin. This has to come before the scales change,
  // since the corners were placed under the old ones.
  v.view_origin_x = (mx - v.view_screen_centre_x) / v.view_scale_x + v.view_origin_x;
  v.view_origin_y = v.view_origin_y - (my - v.view_screen_centre_y) / v.view_scale_y;
  // Example: a window 200 wide at scale 2 covers 100 model units. On a screen 800 wide the new
  // scale is 800 / 100 = 8, four times the old one.
  v.view_world_width = dx / v.view_scale_x;
  v.view_world_height = dy / v.view_scale_y;
  v.view_scale_x = v.view_screen_width / v.view_world_width;
  v.view_scale_y = v.view_screen_height / v.view_world_height;
  limit_scales();
}

void zoom_out_window() {
  State& v = state();
  auto& w = window();
  const double dx = std::fabs(w[1] - w[2]), dy = std::fabs(w[3] - w[4]);
  const double mx = (w[1] + w[2]) / 2, my = (w[3] + w[4]) / 2;
  // The reverse of the zoom in: the present view is to fit inside the window. With a screen 800
  // wide showing 400 units and a window 200 wide, the new width is 800 * 400 / 200 = 1600 and the
  // scale falls from 2 to 0.5.
  v.view_world_width = v.view_screen_width * v.view_world_width / dx;
  v.view_world_height = v.view_screen_height * v.view_world_height / dy;
  v.view_scale_x = v.view_screen_width / v.view_world_width;
  v.view_scale_y = v.view_screen_height / v.view_world_height;
  limit_scales();
  // Done with the new, limited scale, unlike the zoom in: the origin is shifted so that the point
  // that was at the screen centre appears in the middle of the window.
  v.view_origin_x = v.view_origin_x - (mx - v.view_screen_centre_x) / v.view_scale_x;
  v.view_origin_y = (my - v.view_screen_centre_y) / v.view_scale_y + v.view_origin_y;
}

// One short side is enough to refuse the window, so a long thin drag is refused like a click.
bool window_too_small() {
  const auto& w = window();
  return std::fabs(w[1] - w[2]) < kZoomWindowMin || std::fabs(w[3] - w[4]) < kZoomWindowMin;
}

// kNone means that no window was applied, kApplied that the release goes on but ends before any
// pick, and kEnd that the release handler returns at once.
enum class WindowZoom { kNone, kApplied, kEnd };

// One release of a window zoom, code 229 (in) or 230 (out), armed from the
// panel (current_command), the bar (view_command) or a key (drag_mode): the
// first release takes the first corner, the second applies the window.
WindowZoom window_zoom_release(int code, rt::Trap& t) {
  // Sign convention: a positive code waits for the first corner, a negative one for the second.
  // Example for the panel, with saved_command at 0: 229 becomes -229 on the first release, and the
  // second release applies the window and puts 229 back, ready for another. In view_command the
  // code is cleared instead, so the bar gives one window for each arming.
  PickState& m = pick();
  commands::State& c = commands::state();
  bool applied = false;
  if (c.current_command == -code || m.drag_mode == -code || c.view_command == -code) {
    close_window();
    c.view_command = 0;
    // A refused window has already cost the bar its command, on the line above. A panel or key
    // zoom keeps its negative code and waits for another second corner.
    if (window_too_small()) return WindowZoom::kEnd;
    t([&] { code == cmd::kZoomWindowIn ? zoom_in_window() : zoom_out_window(); });
    t([&] { repaint_now(); });
    applied = true;
    if (c.saved_command == -code) c.current_command = code, m.drag_mode = 0;
    // A zoom armed by key serves once: drag_mode is released and the saved command takes its place
    // again.
    if (m.drag_mode == -code) {
      m.drag_mode = 0;
      c.current_command = c.saved_command;
      c.pending_command = c.current_command;
    }
  }
  if (c.current_command == code || c.view_command == code) {
    if (c.view_command == code || c.view_command == 0) {
      window()[1] = m.mouse_position.x, window()[3] = m.mouse_position.y;
      if (c.current_command == code) c.current_command = -code;
      if (c.view_command == code) c.view_command = -code;
    }
  } else {
    if (c.current_command == -code) c.current_command = code;
    if (c.view_command == -code) c.view_command = code;
  }
  // Ending the release here keeps the click that sets the first corner from also counting as a
  // pick for the command still armed.
  if (m.drag_mode == code) {
    window()[1] = m.mouse_position.x, window()[3] = m.mouse_position.y;
    m.drag_mode = -code;
    return WindowZoom::kEnd;
  }
  return applied ? WindowZoom::kApplied : WindowZoom::kNone;
}

}  // namespace

void Picture1_MouseUp(int button, int shift, float fx, float fy) {
  rt::Trap t("picture1_MouseUp ");
  PickState& m = pick();
  frame::State& s = frame::state();
  commands::State& c = commands::state();
  State& v = state();
  const double xd = fx, yd = fy;
  // Cleared before the long-operation test, so the hold ends even when the rest of the release is
  // ignored.
  v.view_drag_held = 0.0;
  if (c.long_operation_state == 1) return;
  m.left_button_held = m.middle_button_held = m.right_button_held = 0;
  m.window_select_armed = 0;
  // The release that ends a view drag is not a pick. A release under Ctrl is treated the same way,
  // even if no drag was started.
  if (shift == 2 || m.view_drag_active == 1) {
    m.view_drag_active = 0;
    window_drawn() = 0;
    m.window_drag_active = 0;
    return;
  }
  double px = 0, py = 0, pz = 0;
  int found = 0;
  if (c.view_command == 0) {
    if (m.two_button_press == 1) {
      // The two-button press repeats a pick, so without a picked element there is nothing to
      // repeat: a message is shown and the flag is dropped.
      if (s.int_settings[frame::kPickedElement] == 0) {
        m.two_button_press = 0;
        t([&] {
          s.message_text = frame::text(3283);
          frame::ges_masinfo(1);
        });
        return;
      }
      window_drawn() = 0;
      // The element picked so far is kept before the new pick can replace it.
      m.undo_element = s.int_settings[frame::kPickedElement];
      m.mouse_position = m.last_pick_position;
      t([&] { gestiona(m.point_pick_kind, m.mouse_position.x, m.mouse_position.y, px, py, pz, found); });
      m.drag_mode = 0;
      m.two_button_press = 0;
      m.left_button_held = m.middle_button_held = m.right_button_held = 0;
      // Makes the left button's release be swallowed further down, whichever of the two buttons is
      // let go first. A right release returns before that test and leaves the flag for the left
      // one.
      m.window_drag_active = 1;
      if (c.current_command == cmd::kChain) t([&] { dibuintermed(); });
    } else {
      geometry::model().chain_state = 1;
    }
    if (button == 1 && window_drawn() == 1) {
      auto& w = window();
      // A drag that came back to its press corner selects nothing, although the window had been
      // drawn on the way.
      if (dist(xd, yd, w[1], w[3]) < kMoveGate) {
        window_drawn() = 0;
        m.drag_mode = 0;
        return;
      }
      // Inverts the last box once more, which removes it from the picture. This must happen before
      // the corners are swapped.
      t([&] { invert_box(w[1], w[3], m.mouse_position.x, m.mouse_position.y); });
      close_window();
      // From here x1 <= x2 and y1 <= y2, whichever way the window was dragged: from (300, 200) to
      // (100, 50) gives x 100 to 300 and y 50 to 200.
      if (w[2] < w[1]) std::swap(w[1], w[2]);
      if (w[4] < w[3]) std::swap(w[3], w[4]);
      t([&] { gestiona(m.point_pick_kind, m.mouse_position.x, m.mouse_position.y, px, py, pz, found); });
      window_drawn() = 0;
      m.drag_mode = 0;
    }
  }
  if (button != 1) {
    m.point_pick_kind = 0;
    return;
  }
  // The release that closes a selection window, or follows a two-button pick, must not also serve
  // as a zoom corner or a second pick.
  if (m.window_drag_active == 1) {
    m.window_drag_active = 0;
    return;
  }
  // Zoom in to a window, then zoom out by a window: second corner, then
  // first corner, each.
  bool view_step = false;
  for (int code : {cmd::kZoomWindowIn, cmd::kZoomWindowOut}) {
    const WindowZoom z = window_zoom_release(code, t);
    if (z == WindowZoom::kEnd) return;
    if (z == WindowZoom::kApplied) view_step = true;
  }
  bool recentred = false;
  if (c.current_command == cmd::kCentre || c.view_command == cmd::kCentre) {
    c.view_command = 0;
    // The clicked point becomes the origin: its offset from the screen centre is divided by the
    // scale, which itself stays as it is. A re-centre in current_command remains armed, while one
    // in view_command has just been dropped.
    v.view_origin_x = (m.mouse_position.x - v.view_screen_centre_x) / v.view_scale_x + v.view_origin_x;
    v.view_origin_y = v.view_origin_y - (m.mouse_position.y - v.view_screen_centre_y) / v.view_scale_y;
    t([&] { repaint_now(); });
    recentred = true;
  }
  if (c.current_command == cmd::kStoredPointReadout) {
    if (main_window()) forms::Vorlan().lastcommand->setText(QString());
    t([&] { ptoinicio(xd, yd, px, py, pz, found); });
    if (found == 1 && m.picked_element != 0) {
      s.message_text = " x: " + frame::formato(px, "#####0.0##") + " y: " + frame::formato(py, "#####0.0##") +
                       " z: " + frame::formato(pz, "#####0.0##");
      t([&] { frame::ges_masinfo(1); });
      m.view_measure_flag = 1;
      // From now on the edge measurement takes the caller's point and writes
      // the picked-point line.
      measurement::measure_picked_point(px, py, pz, m.picked_element);
      // The read-out names a stored point: its cross is highlighted, and the
      // one read out before gets its plain colour back.
      auto highlight = [&](int point, int colour) {
        // The points are looked up afresh by number, so the cross lands where the point is in the
        // present view. A number that is no longer stored matches nothing and draws nothing.
        for (const StoredPointSpot& sp : stored_points_on_surface(t))
          if (sp.number == point && picture().canvas) {
            picture().canvas->line(sp.at.x - 6, sp.at.y, sp.at.x + 6, sp.at.y, colour);
            picture().canvas->line(sp.at.x, sp.at.y - 6, sp.at.x, sp.at.y + 6, colour);
          }
      };
      // The old point is reset before the new one is marked. When the same point is read twice,
      // the highlight is drawn last and stays.
      if (m.readout_highlight > 0) highlight(m.readout_highlight, 10);
      highlight(m.picked_element, 9);
      m.readout_highlight = m.picked_element;
    }
  }
  // A release that changed the view, or belongs to a view command, ends here and never reaches the
  // picks.
  if (c.view_command != 0 || view_step || recentred) return;
  if (c.current_command == cmd::kPopupStoredPoint) {
    if (main_window()) forms::Vorlan().lastcommand->setText(QString());
    t([&] { ptoinicio(xd, yd, px, py, pz, found); });
  }
  const int cmd = c.current_command;
  // Plain clicks get here, since dragged windows returned above. The list has kMachineNewContour
  // in addition to the press's list, and leaves out the point commands, which go to coger_punto
  // below.
  if (is_code(cmd, {cmd::kStoredPointsOntoCurve, cmd::kSelectionAsVdaFs, cmd::kSelectionAsIges,
                    cmd::kSelectionAsMetrologProgram, cmd::kResultsOutput, cmd::kResultsOutputFiles,
                    cmd::kDeleteCorrectionPoints, cmd::kAddPoint, cmd::kSplitCurve, cmd::kRangeStart, cmd::kRangeEnd,
                    cmd::kWholeCurve, cmd::kMinimisedCurve, cmd::kCurveChoiceStep, cmd::kSplitPickCurve,
                    cmd::kSmoothingPickCurve, cmd::kZeroLine, cmd::kAssociationOriginCurve,
                    cmd::kAssociationDestinationCurve, cmd::kMachineNewContour, cmd::kExplodeCurve, cmd::kChain,
                    cmd::kHide, cmd::kDelete, cmd::kCopyToSystem, cmd::kHidePaths, cmd::kGuides, cmd::kShow,
                    cmd::kShowPaths, cmd::kGuidesB, cmd::kCheckTrajectory, cmd::kCheckRetract, cmd::kPathCurve,
                    cmd::kReverseElement, cmd::kProgram2, cmd::kProgram3, cmd::kProgram4, cmd::kProgram5,
                    cmd::kProgram6, cmd::kProgram7, cmd::kProgram8, cmd::kProgram9, cmd::kProgram10,
                    cmd::kProgram11})) {
    if (is_code(cmd, {cmd::kAddPoint, cmd::kSplitCurve, cmd::kRangeStart, cmd::kRangeEnd, cmd::kWholeCurve}))
      s.int_settings[frame::kContourPointsCurrent] = 0;
    if (cmd == cmd::kRangeStart || cmd == cmd::kRangeEnd) commands::state().whole_curve_flag = 0;
    if (cmd == cmd::kWholeCurve) commands::state().whole_curve_flag = 1;
    // An association parameter is picked on the panel's own curve, whatever
    // curve the correction has current: entry 19 holds it for the pick only.
    const correction::State& cs = correction::state();
    const commands::State& p = commands::state();
    const bool origin = p.pick_origin_start == 1 || p.pick_origin_end == 1;
    const bool destination = p.pick_destination_start == 1 || p.pick_destination_end == 1;
    const int kept_curve = s.int_settings[frame::kCurrentCurve];
    // If an origin and a destination are both pending, the destination is written last and is the
    // curve used.
    if (origin) s.int_settings[frame::kCurrentCurve] = cs.origin_curve;
    if (destination) s.int_settings[frame::kCurrentCurve] = cs.destination_curve;
    t([&] { gestiona(m.point_pick_kind, xd, yd, px, py, pz, found); });
    m.point_pick_kind = 0;
    if (origin || destination) s.int_settings[frame::kCurrentCurve] = kept_curve;
    // The stretch for added points shows in the correction window's boxes.
    const int add_mode = geometry::numerics().point_add_mode;
    if (add_mode != 0) {
      t([&] {
        // cs is a reference, so the values shown are those after the pick. Mode 1 fills box 9 with
        // the start parameter, and any other non-zero mode fills box 8 with the end one.
        auto& boxes = correction::Corr_Curv().Text15;
        if (add_mode == 1) boxes.at(9)->setText(rt::to_qstring(frame::formato(cs.add_start_parameter, "")));
        else boxes.at(8)->setText(rt::to_qstring(frame::formato(cs.add_end_parameter, "")));
      });
    }
    return;
  }
  if (is_code(cmd, {cmd::kPoints, cmd::kPointsOnCurve, cmd::kSurfacePointsByHand, cmd::kCurveThroughPoints,
                    cmd::kCurveThroughPoles, cmd::kLinesThroughPoints, cmd::kSplitPickPoint, cmd::kSmoothingFirstLimit,
                    cmd::kSmoothingSecondLimit, cmd::kStartTangent, cmd::kEndTangent, cmd::kSystemBy3Points}))
    t([&] { coger_punto(); });
  m.point_pick_kind = 0;
}

// ---------------------------------------------------------------------------

int virtual_key(int k, bool keypad, bool shifted) {
  // The 7 of the main keyboard under Shift, as the common layouts give it.
  if (shifted && (k == Qt::Key_Ampersand || k == Qt::Key_Slash)) return 55;
  // Keypad keys get codes of their own: 5 is 101 here and 53 on the main keyboard.
  // Picture1_KeyDown uses the difference to keep some commands off the keypad.
  if (keypad) {
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return 96 + (k - Qt::Key_0);
    if (k == Qt::Key_Minus) return 109;
    if (k == Qt::Key_Plus) return 107;
  }
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return 48 + (k - Qt::Key_0);
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return 65 + (k - Qt::Key_A);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return 112 + (k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Escape: return 27;
    case Qt::Key_Control: return 17;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Minus: return 189;
    case Qt::Key_Plus:
    case Qt::Key_Equal: return 187;
    // 0 stands for a key without a use here: surface_event then calls no handler and reports the
    // event as not taken.
    default: return 0;
  }
}

void Picture1_KeyDown(int key, int shift) {
  (void)shift;
  rt::Trap t("picture1_KeyDown ");
  PickState& m = pick();
  frame::State& s = frame::state();
  commands::State& c = commands::state();
  // The keys below put their own command in current_command so that tratamiento can run it; this
  // copy brings the earlier one back.
  const int suspended_command = c.current_command;
  if (key == 27) {
    if (c.long_operation_state == 1) {
      s.message_text = frame::text(3274);
      // Starts as yes, so the operation goes on unless the box returns another answer. The state
      // -1 is set just for that other answer.
      int answer = platform::kYes;
      t([&] { answer = platform::msgbox(s.message_text, platform::kYesNo, frame::text(3275)); });
      if (answer != platform::kYes) c.long_operation_state = -1;
    }
    return;
  }
  // The digits of the main keyboard and of the keypad; the letters by their
  // own keys only.
  const int digit = key >= 96 && key <= 105 ? key - 48 : key;
  bool keep = false;  // the key arms a code for the next release
  if (s.app_mode <= 2 && digit == 48) {
    c.current_command = cmd::kStoredPointReadout;
    t([&] { commands::tratamiento(); });
    keep = true;
  }
  // The Metrolog program reordering (5 of the main keyboard) and the
  // Metrolog results to VDA-FS points (I), no repaint after either.
  if (s.app_mode <= 2 && key == 53) t([&] { measurement::orden_metrolog(); });
  if (s.app_mode <= 2 && key == 73) t([&] { measurement::metrolog_a_ascii(); });
  if (s.app_mode <= 2) {
    // 7 counts only directly after Shift (16): another key remembered in between breaks the pair.
    // The keys are remembered in modes up to 2.
    const bool compare = key == 55 && m.previous_key == 16;
    m.previous_key = key;
    if (compare) t([] { templates::diferencias_txt(); });
  }
  // Leaving without the restore at the end loses nothing: the steps above that change
  // current_command run in modes up to 2, which are not template modes.
  if (is_template_mode(s.app_mode)) return;
  // The keys 1 to 4 give kPlan + 0 to kPlan + 3, so those four command codes must stay
  // consecutive.
  if (digit >= 49 && digit <= 52) {
    c.current_command = cmd::kPlan + (digit - 49);
    t([&] { commands::tratamiento(); });
  }
  // M arms the zoom in and R the zoom out, through drag_mode. current_command is emptied here but
  // restored at the end, so both are armed side by side until the corners are set.
  if (key == 77 || key == 82) {
    if (main_window()) forms::Vorlan().Picture1->setCursor(Qt::CrossCursor);
    m.drag_mode = key == 77 ? cmd::kZoomWindowIn : cmd::kZoomWindowOut;
    t([&] { commands::tratamiento(); });
    c.current_command = 0;
    c.pending_command = 0;
  }
  if (key == 90) {
    if (main_window()) forms::Vorlan().Picture1->setCursor(Qt::CrossCursor);
    c.current_command = cmd::kCentre;
    t([&] { commands::tratamiento(); });
    keep = true;
  }
  if (key == 68) {
    c.current_command = cmd::kRedraw;
    t([&] { commands::tratamiento(); });
    // If tratamiento has left the command in place, the redraw is done here; if it has changed it,
    // there is nothing more to do.
    if (c.current_command == cmd::kRedraw) {
      c.current_command = 0;
      t([&] { repaint_now(); });
    }
  }
  // Y: two inspection workbooks compared.
  if (key == 89 && s.app_mode <= 2) t([&] { measurement::compara_excels(); });
  if (key == 189) {
    State& v = state();
    // A scale of 2 becomes 0.2, so ten times as much of the model fits across the screen. The
    // origin is not touched, so the centre stays where it is.
    v.view_scale_x *= 0.1;
    v.view_scale_y *= 0.1;
    request_repaint();
  }
  // A view key leaves the command armed before it armed again; the
  // re-centre and the point read-out stay armed for the next release.
  if (!keep) c.current_command = suspended_command;
}

void Picture1_KeyUp(int key, int shift) {
  (void)shift;
  // Letting go of Ctrl ends the drag even with the button still down. Otherwise the next moves
  // would arrive without Ctrl and turn the view about the pivot.
  if (key == 17) pick().view_drag_active = 0;
}

void Picture1_DblClick() {
  rt::Trap t("Picture1_DblClick ");
  PickState& m = pick();
  const int mode = frame::state().app_mode;
  if ((mode == 17 || mode == 18) && m.point_info_mode != 1) {
    // The measuring point under the pointer opens in the displacement dialog.
    t([&] { measurement::open_point_under(m.drag_start.x, m.drag_start.y, commands::options().edit_end_points); });
    return;
  }
  // Ctrl with the middle button turned this mode on at the first press. Qt sends the double click
  // in place of the second press, so Picture1_MouseDown has not switched it off again.
  if (m.point_info_mode != 1) return;
  m.view_drag_active = 1;
  double px = 0, py = 0, pz = 0;
  int found = 0;
  t([&] { ptoinicio(m.pick_screen_point.x, m.pick_screen_point.y, px, py, pz, found); });
  m.view_drag_active = 0;
  // With no point under the pointer the former view centre is kept.
  if (found == 0) return;
  State& v = state();
  // This becomes the point that a Ctrl drag with the middle button rotates about. A box of 18 by
  // 18 units marks it on the canvas.
  v.view_centre_point = {0.0, px, py, pz};
  const SurfacePoint p = project(px, py, pz);
  if (Canvas* c = picture().canvas) t([&] { c->box(p.x - 9, p.y - 9, p.x + 9, p.y + 9, 4); });
}

void Picture1_Paint() {
  rt::Trap t("picture1_Paint ");
  // Command 67 draws on the surface itself and keeps what it drew.
  if (commands::state().current_command != cmd::kRunProcess) request_repaint();
  if (is_template_mode(frame::state().app_mode) && main_window()) {
    QLabel* box = forms::Vorlan().textoinf;
    t([&] {
      box->setVisible(true);
      box->raise();
    });
  }
}

// ---------------------------------------------------------------------------

namespace {

// One bit for each button, so a sum tells which are held: left and middle together give 5.
int buttons_of(Qt::MouseButtons b) {
  return (b.testFlag(Qt::LeftButton) ? 1 : 0) + (b.testFlag(Qt::RightButton) ? 2 : 0) +
         (b.testFlag(Qt::MiddleButton) ? 4 : 0);
}
// One bit for each modifier. The handlers compare with 2, which means Ctrl alone: Ctrl with Shift
// gives 3 and does not match.
int shift_of(Qt::KeyboardModifiers k) {
  return (k.testFlag(Qt::ShiftModifier) ? 1 : 0) + (k.testFlag(Qt::ControlModifier) ? 2 : 0) +
         (k.testFlag(Qt::AltModifier) ? 4 : 0);
}

}  // namespace

// Returns true for the events it has dealt with. A resize just asks for a repaint and returns
// false, as do keys without a code and other event types.
bool surface_event(DrawingSurface& surface, QEvent* event) {
  const Canvas& c = surface.canvas();
  // Pixels to canvas units: with scale_left 0, scale_width 1000 and a widget 500 wide, pixel 250
  // gives 500. The lower bound of 1 prevents a division by zero while the widget has no size.
  auto user = [&](const QPointF& p, float& x, float& y) {
    x = float(c.scale_left() + p.x() * c.scale_width() / std::max(1, surface.width()));
    y = float(c.scale_top() + p.y() * c.scale_height() / std::max(1, surface.height()));
  };
  float x = 0, y = 0;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      user(e->position(), x, y);
      Picture1_MouseDown(buttons_of(e->button()), shift_of(e->modifiers()), x, y);
      return true;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      user(e->position(), x, y);
      Picture1_MouseMove(buttons_of(e->buttons()), shift_of(e->modifiers()), x, y);
      surface.lines_changed();
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      user(e->position(), x, y);
      Picture1_MouseUp(buttons_of(e->button()), shift_of(e->modifiers()), x, y);
      // The click follows the release, so it finds the held buttons and the drag state as
      // Picture1_MouseUp left them.
      if (e->button() == Qt::LeftButton) Picture1_Click();
      surface.lines_changed();
      return true;
    }
    case QEvent::MouseButtonDblClick:
      // Qt still sends a release after the double click, so Picture1_MouseUp then runs without a
      // press of its own.
      Picture1_DblClick();
      return true;
    case QEvent::Resize:
      Picture1_Paint();
      return false;
    case QEvent::KeyPress: {
      auto* e = static_cast<QKeyEvent*>(event);
      // The keypad modifier has to be passed on, since Qt gives the same key value for a digit on
      // either block.
      const int vk = virtual_key(e->key(), e->modifiers().testFlag(Qt::KeypadModifier),
                                 e->modifiers().testFlag(Qt::ShiftModifier));
      if (vk != 0) Picture1_KeyDown(vk, shift_of(e->modifiers()));
      surface.lines_changed();
      return vk != 0;
    }
    case QEvent::KeyRelease: {
      auto* e = static_cast<QKeyEvent*>(event);
      const int vk = virtual_key(e->key(), e->modifiers().testFlag(Qt::KeypadModifier),
                                 e->modifiers().testFlag(Qt::ShiftModifier));
      if (vk != 0) Picture1_KeyUp(vk, shift_of(e->modifiers()));
      return vk != 0;
    }
    default: return false;
  }
}

}  // namespace view
