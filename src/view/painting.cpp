/*
 * Repaints the drawing surface from the program's shared state. painting() builds a Repaint, which
 * takes its canvas from picture() once, and run() then calls the drawing stages in a fixed order,
 * with the statements run through one trap. Most stages project model points to surface points and
 * draw them on that canvas; a few place line controls instead. The curve loop may stop for a
 * waiting view operation, which end() then carries out. PictureRedirect swaps the target for a
 * scope, and measure_painting() uses it to run the same repaint on a canvas that draws nothing.
 */
#include "view/painting.h"

#include <QCoreApplication>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

#include "frame/command_codes.h"
#include "frame/formatting.h"
#include "frame/kept_files.h"
#include "forms/forms.h"
#include "frame/numbered_settings.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "commands/state.h"
#include "correction/corr_curv.h"
#include "correction/measured_points.h"
#include "correction/state.h"
#include "geometry/conversions.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "geometry/transforms.h"
#include "machining/contour_index.h"
#include "machining/path_records.h"
#include "machining/state.h"
#include "machining/tool_drawing.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/record.h"
#include "runtime/trap.h"
#include "runtime/typed_number.h"
#include "view/curves.h"
#include "view/elements.h"
#include "view/pick_dispatch.h"
#include "view/pick_state.h"
#include "view/printing.h"
#include "view/projection.h"
#include "view/scene.h"
#include "view/state.h"
#include "view/view_ops.h"

namespace cmd = frame::cmd;

namespace view {

// ---------------------------------------------------------------------------
// The target standing for Picture1.

namespace {

// Empty means that no substitute target is in force and picture() answers with the form's
// Picture1. The reference lets set_picture() and PictureRedirect change the one stored value in
// place.
std::optional<Picture>& installed_picture() {
  static std::optional<Picture> p;
  return p;
}

// A text number after a letter: blanks skipped, "," already turned into ".".
double number_after(const rt::Bytes& line, char letter) {
  // Only the first occurrence of the letter counts. In "X10Y20" with 'Y' the position is 3, so the
  // reading starts at "20"; a letter that is absent gives 0.
  const size_t at = line.find(letter);
  if (at == rt::Bytes::npos) return 0.0;
  return rt::read_number(std::string_view(line).substr(at + 1));
}

}  // namespace

// An installed target wins over the form. Without one and without Picture1 the result is an empty
// Picture with a null canvas, so a caller must have a canvas before it draws: Repaint binds a
// reference to it in its constructor.
Picture picture() {
  if (installed_picture()) return *installed_picture();
  auto* s = forms::Vorlan().Picture1;
  if (!s) return {};
  return {&s->canvas(), &s->Line1, s};
}

// A Picture without a canvas does not install an empty target; it removes the substitute, and
// picture() falls back to Picture1.
void set_picture(const Picture& p) {
  if (p.canvas)
    installed_picture() = p;
  else
    installed_picture().reset();
}

// Whether a target was installed is noted before set_picture() replaces it, and kept apart from
// the target itself. That lets redirects nest: an inner one hands back the outer one's target, the
// outermost one hands back Picture1.
PictureRedirect::PictureRedirect(const Picture& p) : had_(installed_picture().has_value()) {
  if (had_) saved_ = *installed_picture();
  set_picture(p);
}

// Puts back the state found by the constructor, so nested redirects have to end in the reverse
// order of their start, as scoped objects do.
PictureRedirect::~PictureRedirect() {
  if (had_)
    set_picture(saved_);
  else
    installed_picture().reset();
}

// Relies on the caller's trap having a pass-over rule bound to the same `missing` variable, as
// Repaint::run() sets up. The variable is 1 during the attempt; if it is no longer 1 afterwards,
// the file or path was absent, the error number is cleared and the result is false. On success it
// goes back to 0, so that the value 1 stands for an open in progress and nothing else.
bool open_optional_text(rt::Trap& t, int& missing, int number, const rt::Bytes& path) {
  missing = 1;
  // The number may still be open from earlier work, so it is released before it is used again.
  t([&] { rt::files().close(number); });
  t([&] { rt::files().open_input(number, path); });
  if (missing != 1) {
    rt::trap_globals().error_number = 0;
    return false;
  }
  missing = 0;
  return true;
}

// ---------------------------------------------------------------------------

void module1_1() {
  rt::Trap t("module1_1 ");
  // The binomial table, once, before any pole conversion.
  t([&] { geometry::crea_vmatri(); });
  // No entity starts blanked.
  t([&] { rt::files().close(45); });
  // The file is made afresh, so that no mark of an earlier run survives
  // past the records cleared here; written whole, so that a full disk is
  // one message rather than one per record.
  if (rt::file_exists(kBlankingPath)) t([&] { rt::kill(kBlankingPath); });
  // A default record encoded once serves as the pattern for all 1000. Records are of equal size
  // and numbered from 1, so record r begins at (r - 1) times that size; a change of the record
  // layout carries over to the file without further edits here.
  const rt::Bytes zero = blanking_layout.encode({});
  rt::Bytes all;
  all.reserve(zero.size() * 1000);
  for (int r = 1; r <= 1000; ++r) all += zero;
  frame::write_working_file(kBlankingPath, all);
}

// ---------------------------------------------------------------------------
// The repaint.

namespace {

// One object serves one repaint. The canvas is settled in the constructor, so a redirect must be
// in force before the object is made; changing the target later does not affect a repaint under
// way.
class Repaint {
 public:
  Repaint() : pic_(picture()), c_(*pic_.canvas) {}
  void run();

 private:
  // One statement under the repaint's trap, where an overflow (also an
  // invalid floating-point result) is passed over and restarts the tool-path
  // polyline (see run()).
  template <class F>
  bool step(F&& f) {
    // The result tells whether the statement ran to its end. Loops use a false to skip the rest of
    // an element whose data could not be read, while the elements after it are still drawn.
    return t_(std::forward<F>(f));
  }
  bool open_optional(int number, const rt::Bytes& path) { return open_optional_text(t_, missing_, number, path); }
  bool at_end(int number) {
    // A failing end-of-file test counts as the end, so that a reading loop such as the one in
    // part_limits() stops instead of going round on a broken file.
    return t_.value([&] { return rt::files().eof(number); }, true);
  }
  LineControl& line_control(int i) { return pic_.lines->at(i); }

  void frame();
  void axis_preview(const TransformMatrix& axis, int colour);
  void coordinate_systems();
  void point_marks();
  void blanking_files();
  void part_limits();
  void orientation_indicator();
  void fitted_polyline();
  void taken_points();
  void correction_points();
  void association_points();
  void preliminary_path();
  void grid_cells();
  void marker_lines();
  void mouse_points();
  bool curves();  // false when a waiting view operation stopped it
  void smoothing_limits();
  void tangent_marks();
  void hidden_curves();
  void hidden_tool_paths();
  void end();

  // The order of the members matters, because they are initialised in it: c_ refers to the canvas
  // of pic_, and layers_ takes references to the trap, the two counters and the canvas, so it has
  // to come last.
  rt::Trap t_{"painting "};
  Picture pic_;
  Canvas& c_;
  int missing_ = 0;
  int path_points_ = 0;
  CurveScratch scratch_ = curve_scratch();
  SceneLayers layers_{t_, missing_, path_points_, c_, Target::kScreen};
};

// The trap rules come first because the later stages depend on them, and frame() comes before
// anything else is drawn because it resets the pen and the extents. A repaint request of 2 is used
// up here, while a 1 is left standing: curves() and end() read it as a waiting view operation. The
// files opened by blanking_files() stay open until end().
void Repaint::run() {
  auto& v = state();
  const auto& a = frame::state();
  // An absent file or path turns missing_ from 1 to 0 instead of stopping the repaint;
  // open_optional() learns from that change that there is nothing to read.
  t_.pass_over(missing_, {rt::kFileNotFound, rt::kPathNotFound}, 1, 0);
  t_.pass_over_always({rt::kOverflow}, [this] { path_points_ = 0; });
  if (v.repaint_request == 2) v.repaint_request = 0;
  frame();

  coordinate_systems();
  point_marks();
  blanking_files();
  if (a.app_mode == 4 || a.app_mode == 44) part_limits();
  if (!is_code(a.app_mode, {14, 141, 142, 143})) orientation_indicator();
  if (correction::state().fitted_polyline_count > 0) fitted_polyline();
  if (v.point_taking_on == 1) taken_points();
  correction_points();
  if (correction::asociar_visible()) association_points();

  if (commands::state().current_command != cmd::kShow) {
    // The tool at the ends of the selected contour; a print of the hidden
    // tool paths (command 153) leaves it off the page.
    const bool printing_hidden = print_canvas() != nullptr && commands::state().current_command == cmd::kShowPaths;
    if (a.app_mode != 4 && a.app_mode != 44 && !printing_hidden) step([&] { machining::dibutil(); });
    // preliminary_path() reads its records through number 341, so the file has to be opened before
    // that call.
    step([&] { rt::files().close(341); });
    step([&] { rt::files().open_random(341, machining::kPrevMovesFile, machining::kPrevMoveSlot); });
    if (a.int_settings[frame::kDrawPreliminaryPath] == 1) preliminary_path();
    if (a.int_settings[frame::kDrawGridCells] == 1) grid_cells();
    layers_.point_layers();
    marker_lines();
    if (correction::state().correction_points_shown == 1) mouse_points();
    // When a view operation is waiting, the rest of the picture is skipped, since the operation
    // run in end() changes the view anyway.
    if (curves()) {
      smoothing_limits();
      step([&] { c_.set_draw_width(1); });
      if (commands::state().pending_command == cmd::kNormals) step([&] { dibunorm(); });
      if (is_code(commands::state().current_command, {cmd::kCurveThroughPoints, cmd::kStartTangent, cmd::kEndTangent}))
        tangent_marks();
      if (rt::trap_globals().error_number != 0) rt::trap_globals().error_number = 0;
    }
  } else {
    // The Show command begins again from an empty surface, so what the stages above drew on the
    // canvas is dropped and the stored points, the hidden curves and the hidden tool paths take
    // its place.
    step([&] { c_.cls(); });
    layers_.stored_points(true);
    hidden_curves();
    hidden_tool_paths();
  }
  end();
}

// Projects the point 100 up the Z axis twice, by the view alone (tip) and through the axis matrix
// combined with the view (a), and hangs the second direction from the tip, reversed. With o = (0,
// 0), tip = (0, 100) and a = (30, 90) the line runs from (0, 100) to (-30, 10). The colour also
// picks the means: 7 places line control 0, another value draws on the canvas. A projection that
// fails counts as a default point.
void Repaint::axis_preview(const TransformMatrix& axis, int colour) {
  auto& v = state();
  TransformMatrix m{};
  produmat(axis, v.view_matrix, m);
  const SurfacePoint tip = t_.value([&] { return project(0, 0, 100); }, SurfacePoint{});
  const SurfacePoint o = t_.value([&] { return project(0, 0, 0); }, SurfacePoint{});
  const SurfacePoint a = t_.value([&] { return project_through(m, 0, 0, 100); }, SurfacePoint{});
  if (colour == 7) {
    // The typed axis is shown by the line control, which stays over the picture.
    step([&] {
      auto& l = line_control(0);
      l.X1 = tip.x, l.Y1 = tip.y;
      l.X2 = tip.x - (a.x - o.x), l.Y2 = tip.y - (a.y - o.y);
      l.BorderColor = 7;
      l.Visible = true;
    });
  } else {
    step([&] { c_.line(tip.x, tip.y, tip.x - (a.x - o.x), tip.y - (a.y - o.y), colour); });
  }
  step([&] { c_.line(o.x, o.y, tip.x, tip.y, 7); });
}

void Repaint::frame() {
  auto& v = state();
  auto& g = geometry::model();
  const auto& a = frame::state();
  if (v.axis_angle_mode == 1) {
    // The texts as typed: one no angle can be draws the axis at 0.
    const double first = rt::leading_value(v.axis_angle_texts[0]).value;
    const double second = rt::leading_value(v.axis_angle_texts[1]).value;
    // Only shown: the typed axis is not put in force, so the list of axis
    // matrices does not grow with every repaint.
    TransformMatrix typed = g.axis_matrix;
    // `typed` starts as the axis in force, so if the preview cannot be computed that axis is shown
    // instead of an empty matrix.
    step([&] { typed = geometry::axis_matrix_preview(first, second); });
    axis_preview(typed, 7);
  }
  if (a.transform_active == 1) axis_preview(g.axis_matrix, 9);
  step([&] {
    v.scale_readout = frame::formato(v.view_scale_x, "###0.0###") + " : 1";
    if (forms::vorlan_loaded()) forms::Vorlan().Text15[3]->setText(rt::to_qstring(v.scale_readout));
  });
  rt::trap_globals().error_number = 0;
  step([&] {
    c_.set_draw_style(0);
    c_.set_draw_width(1);
  });
  if (a.app_mode == 15) step([&] { c_.box(-1000, -1000, 840, 918, 4); });
  step([&] {
    const auto s = project(v.view_centre_point[1], v.view_centre_point[2], v.view_centre_point[3]);
    c_.box(s.x - 2, s.y - 2, s.x + 2, s.y + 2, 9);
  });
  // The limits start inside out, the low ones above the high ones, so that the first point taken
  // into account sets both: after a lone 50 the low and the high limit are each 50.
  geometry::model().drawn_extents = {9999999, -9999999, 9999999, -9999999};
  step([&] { c_.set_draw_mode(13); });
}

void Repaint::coordinate_systems() {
  auto& v = state();
  auto& g = geometry::model();
  const int source = g.ucs_source, target = g.ucs_target;
  // The sign of the source or target number carries the highlight: with ucs_source = -2 system 2
  // is drawn in colour 7, with +2 it keeps colour 4. A system whose matrix cannot be fetched is
  // left out as a whole.
  for (int i = 1; i <= g.ucs_count; ++i) {
    int c = 4;
    if (std::abs(source) == i && source < 0) c = 7;
    if (std::abs(target) == i && target < 0) c = 7;
    TransformMatrix w{};
    if (!step([&] { w = g.ucs_matrices_inverse.at(size_t(i)); })) continue;
    auto on_surface = [&](double x, double y, double z) {
      const auto p = apply(w, x, y, z);
      return project(p[1], p[2], p[3]);
    };
    SurfacePoint o, p, q;
    step([&] { o = on_surface(0, 0, 0); });
    step([&] { c_.dot(o.x, o.y, c); });
    // A scale of practically zero is replaced in the view state itself, not just for this
    // division, so later stages of the repaint see 1.0 too. The arm length then offsets the zoom:
    // 25 model units at a scale of 4, 200 at 0.5.
    if (std::fabs(v.view_scale_x) < 1e-7) v.view_scale_x = 1.0;
    const double len = 100 / v.view_scale_x;
    // Draws from the current point, which is why each call is preceded by a dot at the origin: the
    // previous arm and letter have moved that point away. q lies a tenth of the arm beyond its end
    // and is where the letter goes; with o = (100, 100) and p = (200, 100) it is (210, 100).
    auto axis = [&](double x, double y, double z) {
      step([&] { p = on_surface(x, y, z); });
      step([&] { c_.line_to(p.x, p.y, c); });
      q = {o.x + 1.1 * (p.x - o.x), o.y + 1.1 * (p.y - o.y)};
    };
    axis(len, 0, 0);
    step([&] { c_.line(q.x + 5, q.y + 10, q.x - 5, q.y - 10, 10); });
    step([&] { c_.line(q.x - 5, q.y + 10, q.x + 5, q.y - 10, 10); });
    step([&] { c_.dot(o.x, o.y, c); });
    axis(0, len, 0);
    step([&] { c_.line(q.x, q.y - 10, q.x - 5, q.y - 20, 10); });
    step([&] { c_.line(q.x, q.y - 10, q.x + 5, q.y - 20, 10); });
    step([&] { c_.line(q.x, q.y - 5, q.x, q.y + 5, 10); });
    step([&] { c_.dot(o.x, o.y, c); });
    axis(0, 0, len);
    // The Z is one connected stroke: the two line_to calls go on from the end of the line before
    // them, so their order cannot be changed. The X and Y above consist of separate lines.
    step([&] { c_.line(q.x - 5, q.y - 10, q.x + 5, q.y - 10, 10); });
    step([&] { c_.line_to(q.x - 5, q.y + 10, 10); });
    step([&] { c_.line_to(q.x + 5, q.y + 10, 10); });
  }
}

void Repaint::point_marks() {
  const auto& v = geometry::model();
  auto mark = [&](const std::array<double, 4>& p) {
    step([&] {
      const auto s = project(p[1], p[2], p[3]);
      c_.circle(s.x, s.y, 5, 7);
    });
  };
  // The tables count from 1, as do the coordinates within a point. The outer step covers the table
  // access, which throws for a count beyond the table, and the one inside mark() covers the
  // projection and the drawing.
  if (v.point_count > 0 && v.points_present == 1)
    for (int i = 1; i <= v.point_count; ++i) step([&] { mark(v.point_table.at(size_t(i))); });
  if (v.picked_point_count > 0)
    for (int i = 1; i <= v.picked_point_count; ++i)
      step([&] { mark(v.picked_points.at(size_t(i))); });
  if (v.axis_point_step > 0)
    for (int k = 1; k <= 3; ++k)
      if (v.axis_point_taken[size_t(k)] == 1) mark(v.axis_points[size_t(k)]);
}

void Repaint::blanking_files() {
  // Both numbers are released before they are opened again and remain open while the curves are
  // drawn; end() closes them.
  step([&] { rt::files().close(345); });
  step([&] { rt::files().open_random(345, kBlankingPath, kBlankingSlot); });
  step([&] { rt::files().close(346); });
  step([&] { rt::files().open_random(346, frame::kBlankingCopy, kBlankingSlot); });
}

void Repaint::part_limits() {
  // A part without limits has no file: nothing to draw, nothing to report.
  if (!open_optional(317, "c:\\piezas\\limites.lim")) return;
  double x = 0, y = 0, z = 0;
  int n = 0;
  while (!at_end(317)) {
    rt::Bytes line;
    if (!step([&] { line = rt::upper(rt::trim(rt::decimal_points(rt::files().line_input(317)))); })) continue;
    if (line.empty()) continue;
    // Coordinates carry over from line to line, so a line need name only what changes: "X10 Y5"
    // followed by "Z3" gives (10, 5, 0) and then (10, 5, 3). The first line that is not blank sets
    // the starting point, the following ones draw on from it.
    if (line.find('X') != rt::Bytes::npos) x = number_after(line, 'X');
    if (line.find('Y') != rt::Bytes::npos) y = number_after(line, 'Y');
    if (line.find('Z') != rt::Bytes::npos) z = number_after(line, 'Z');
    ++n;
    step([&] {
      const auto s = project(x, y, z);
      if (n == 1)
        c_.dot(s.x, s.y, 9);
      else
        c_.line_to(s.x, s.y, 9);
    });
  }
  step([&] { rt::files().close(317); });
}

// Each arm shows only a direction: a small step from the view centre is projected, reduced to
// length 1 and stretched to a fixed 90, 60 or 30 for X, Y and Z. A projected step of (3, 4) has
// length 5, so the X arm becomes (54, 72). The zoom therefore does not change the size, and the
// lengths tell the axes apart.
void Repaint::orientation_indicator() {
  const auto& v = state();
  const auto& cp = v.view_centre_point;
  SurfacePoint s0;
  step([&] { s0 = project(cp[1], cp[2], cp[3]); });
  struct Arm {
    double dx, dy, dz, length;
  };
  const Arm arms[] = {{20, 0, 0, 90}, {0, 15, 0, 60}, {0, 0, 10, 30}};
  const double ax = 0.48 * v.view_screen_width, ay = 0.55 * v.view_screen_height;
  for (const Arm& arm : arms) {
    // line_by starts at the current point and moves it, so the anchor is set again for each arm.
    step([&] { c_.dot(ax, ay, 7); });
    // An arm seen end-on has no direction; its step overflows and is left out.
    step([&] {
      const auto p = project(cp[1] + arm.dx, cp[2] + arm.dy, cp[3] + arm.dz);
      const double dx = p.x - s0.x, dy = p.y - s0.y, d = std::sqrt(dx * dx + dy * dy);
      c_.line_by(dx / d * arm.length, dy / d * arm.length, 7);
    });
  }
}

// ---------------------------------------------------------------------------
// The fitted curve, the taken points, the correction points and the
// association points.

void Repaint::fitted_polyline() {
  const auto& c = correction::state();
  SurfacePoint previous;
  // The first point only supplies the start of the first segment, so a count of 1 draws nothing
  // and n points give n - 1 segments.
  for (int i = 1; i <= c.fitted_polyline_count; ++i) {
    SurfacePoint s;
    step([&] { s = project(c.fitted_polyline(1, i), c.fitted_polyline(2, i), c.fitted_polyline(3, i)); });
    // No colour of its own: the surface's foreground colour.
    if (i > 1) step([&] { c_.line_fore(previous.x, previous.y, s.x, s.y); });
    previous = s;
  }
}

void Repaint::taken_points() {
  const auto& v = state();
  for (int i = 1; i <= v.taken_point_count; ++i) {
    step([&] {
      const auto s = project(v.taken_points(1, i), v.taken_points(2, i), v.taken_points(3, i));
      c_.circle(s.x, s.y, 5, 4);
    });
  }
}

namespace {

// Record `record` of a point file's block; a block cut short gives zeros.
correction::MeasuredPointRecord measured_point_at(const rt::Bytes& all, int record) {
  // Records count from 1, so record 3 begins after two slots. A record wholly past the end becomes
  // an empty string and is then padded with zero bytes like a partial one, so the layout is handed
  // a full slot in either case.
  const size_t at = size_t(record - 1) * correction::kMeasuredPointSlot;
  rt::Bytes slot = at < all.size() ? all.substr(at, correction::kMeasuredPointSlot) : rt::Bytes();
  slot.resize(correction::kMeasuredPointSlot, '\0');
  return correction::measured_point_layout.decode(slot);
}

// A fixed point carries its own factor.
double own_factor(const correction::MeasuredPointRecord& r) { return r.fix_state == 1 ? double(r.deviation_factor) : 1.0; }

}  // namespace

void Repaint::correction_points() {
  const auto& c = correction::state();
  const auto& rs = frame::state().real_settings;
  const auto& completed = correction::kCompletedPointsFile;
  const auto& entered = correction::kEnteredPointsFile;
  step([&] { rt::files().close(completed.channel); });
  step([&] { rt::files().open_random(completed.channel, completed, correction::kMeasuredPointSlot); });
  step([&] { rt::files().close(entered.channel); });
  step([&] { rt::files().open_random(entered.channel, entered, correction::kMeasuredPointSlot); });
  // The panel's magnification while "Magnificar" is checked, else 1; read
  // from the panel once, when the first point needs it.
  std::optional<double> panel_magnification;
  auto magnification = [&] {
    if (!panel_magnification) panel_magnification = correction_magnification();
    return *panel_magnification;
  };
  const int n = c.correction_point_count;
  // Both lists in one read each; records past a file's end read as zeros.
  rt::Bytes completed_all, entered_all;
  if (n > 0) {
    step([&] { completed_all = rt::files().get_block(completed.channel, 1, n); });
    step([&] { entered_all = rt::files().get_block(entered.channel, 1, n); });
  }
  for (int i = 1; i <= n; ++i) {
    correction::MeasuredPointRecord r;
    if (!step([&] { r = measured_point_at(completed_all, i); })) continue;
    // Either sign of 1 counts as part of the fit. A record of zeros from past the file's end fails
    // this test, so it is not drawn as a point at the origin.
    if (std::abs(r.in_fit) != 1) continue;
    const bool selected = size_t(i) < c.point_highlight.size() && c.point_highlight[size_t(i)] != 0;
    step([&] {
      const auto s = project(r.nominal_x, r.nominal_y, r.nominal_z);
      c_.circle(s.x, s.y, 3, selected ? 7 : 4);
    });
    // Measured and corrected positions come from filepuun.dat; in the 3D
    // and 2D-XY modes the factor of filepunt.dat's record applies.
    const correction::MeasuredPointRecord completed_record = r;
    // From here on r is the entered record; the completed one survives only in the copy made
    // above, which supplies its factor.
    if (!step([&] { r = measured_point_at(entered_all, i); })) continue;
    std::array<double, 4> p{};
    step([&] {
      const auto shown = shown_measured_point(r, own_factor(completed_record), i, n, magnification());
      p = {0.0, shown[0], shown[1], shown[2]};
    });
    auto setting_point = [&](size_t k) { return std::array<double, 4>{0.0, rs[k], rs[k + 1], rs[k + 2]}; };
    // An end lying on another curve is shown at the position kept in three consecutive real
    // settings instead of the computed one. With a single point both tests can apply, and the
    // end's setting then wins.
    if (i == 1 && c.start_on_other_curve > 0) p = setting_point(frame::kStartOnOtherCurve);
    if (i == n && c.end_on_other_curve > 0) p = setting_point(frame::kEndOnOtherCurve);
    step([&] {
      const auto s = project(p[1], p[2], p[3]);
      c_.circle(s.x, s.y, 3, selected ? 7 : 10);
    });
  }
  // filepuun.dat stays open: the association works on it through number 277.
  step([&] { rt::files().close(completed.channel); });
}

void Repaint::association_points() {
  const auto& c = correction::state();
  for (int i = 1; i <= c.association_point_count; ++i) {
    step([&] {
      const auto s = project(c.association_points(1, i), c.association_points(2, i), c.association_points(3, i));
      c_.line(s.x - 6, s.y, s.x + 6, s.y, 7);
      c_.line(s.x, s.y - 6, s.x, s.y + 6, 7);
    });
  }
}

void Repaint::preliminary_path() {
  const auto& a = frame::state();
  const double radius = geometry::model().current_radius;
  // The directions are divided by 1000 before use: with a radius of 5 and dir_x = 600 the first
  // point shifts by 3 in X, and z is not shifted. A line then joins it to the record's second
  // point. Records up to the first-run count get colour 10, the ones after it 4.
  for (int r = 1; r <= machining::state().prev_path_record_count; ++r) {
    const int c = r > a.int_settings[frame::kPreliminaryFirstRunCount] ? 4 : 10;
    machining::ToolPathPrevRecord rec;
    step([&] { rec = machining::tool_path_prev_layout.decode(rt::files().get(341, r)); });
    step([&] {
      const double x = rec.x, y = rec.y, z = rec.z;
      const auto s = project(x + radius * rec.dir_x / 1000, y + radius * rec.dir_y / 1000, z);
      c_.dot(s.x, s.y, c);
    });
    step([&] {
      const auto s = project(rec.second_x, rec.second_y, rec.second_z);
      c_.line_to(s.x, s.y, c);
    });
  }
}

// The level-1 boxes of the segment grid, from the contour the checks search
// (a malformed grid is refused there once and draws nothing).
void Repaint::grid_cells() {
  // The pointer stays null when fetching the contour index fails, and that is the sign to draw no
  // boxes.
  const machining::ContourIndex* index = nullptr;
  step([&] { index = &machining::contour_index(); });
  if (!index) return;
  for (const machining::PathSampleRecord& rec : index->level1()) {
    step([&] {
      const auto p = project(rec.min_x, rec.min_y, 0);
      const auto q = project(rec.max_x, rec.max_y, 0);
      c_.box(p.x, p.y, q.x, q.y, 7);
    });
  }
}

// Marker 1 is shown by line control 1, of which only the ends are set here, not the visibility;
// markers 2 to 4 are drawn on the canvas. The cut keeps the direction: from (0, 0) to (60000,
// 80000) is 100000 long, so the end becomes (18000, 24000), exactly 30000 away.
void Repaint::marker_lines() {
  const auto& v = state();
  const auto& m1 = v.marker_lines[1];
  if (m1.shown == 1) {
    step([&] {
      const auto s1 = project(m1.start[1], m1.start[2], m1.start[3]);
      auto s2 = project(m1.end[1], m1.end[2], m1.end[3]);
      const double d = std::hypot(s2.x - s1.x, s2.y - s1.y);
      // Far ends are cut, so that the line control keeps sane coordinates.
      if (d > 30000) s2 = {s1.x + (s2.x - s1.x) * 30000 / d, s1.y + (s2.y - s1.y) * 30000 / d};
      auto& l = line_control(1);
      l.X1 = s1.x, l.Y1 = s1.y, l.X2 = s2.x, l.Y2 = s2.y;
    });
  }
  for (int k = 2; k <= 4; ++k) {
    const auto& m = v.marker_lines[size_t(k)];
    if (m.shown != 1) continue;
    step([&] {
      const auto a = project(m.start[1], m.start[2], m.start[3]);
      const auto b = project(m.end[1], m.end[2], m.end[3]);
      c_.line(a.x, a.y, b.x, b.y, k == 2 ? 7 : 4);
    });
  }
}

// The points clicked for the correction list, not yet confirmed: a clear of
// the surface must not lose them.
void Repaint::mouse_points() {
  const auto& c = commands::state();
  // Entry 0 is not used, and the table's size limits the loop as well as the count, so a count
  // ahead of the table reads nothing outside it.
  for (int k = 1; k <= c.added_point_picks && size_t(k) < c.added_point_table.size(); ++k) {
    const auto& m = c.added_point_table[size_t(k)];
    step([&] {
      const auto s = project(m[1], m[2], m[3]);
      c_.circle(s.x, s.y, 5, 4);
    });
  }
}

// Field `f` of curve k of an integer curve table; a curve beyond the table
// has 0 everywhere (it is neither visible nor selected).
[[gnu::always_inline]] inline int curve_field(const geometry::CurveTable<int>& t, int f, int k) {
  // The limits must be tested before the access below, which has no check of its own. The values
  // of one field lie together for all curves, field_step() apart from the next field: with a step
  // of 1000, field 4 of curve 7 is element 4007.
  if (k < 0 || k > t.last_curve() || f < 0 || f > t.width()) return 0;
  // Checked above: read without the table's own check (a repaint asks for
  // the fields of a million curves).
  return (&t.at(0, 0))[size_t(f) * t.field_step() + size_t(k)];
}

// Fields 0 to 5 of curve k of an integer curve table as curve_field reads
// them, the row found once for the several fields the repaint reads of each
// curve (where the table holds the curve and those fields).
class CurveFields {
 public:
  // row_ points at field 0 of the curve, or is null where the table cannot supply it, and then
  // reads fall back to curve_field() and its checks. The pointer is good only while the table
  // stays where it is, so an object must not be kept across event processing; curves() makes a new
  // one for each curve after events were let through.
  CurveFields(const geometry::CurveTable<int>& t, int k)
      : t_(t), k_(k), row_(k >= 0 && k <= t.last_curve() && t.width() >= 5 ? &t.at(0, k) : nullptr) {}
  int operator[](int f) const { return row_ ? row_[size_t(f) * t_.field_step()] : curve_field(t_, f, k_); }

 private:
  const geometry::CurveTable<int>& t_;
  int k_;
  const int* row_;
};

// Returns true also when no geometry is loaded, since nothing is waiting then. In some modes the
// selected curve is left out of its turn and drawn in one extra pass, so that it lies on top: with
// 5 curves and curve 3 selected the order is 1, 2, 4, 5, 3.
bool Repaint::curves() {
  auto& v = state();
  auto& a = frame::state();
  const auto& g = geometry::model();
  const auto& cc = correction::state();
  if (g.geometry_loaded != 1) return true;
  int n = std::abs(g.curve_count);
  // The curve being built has the number after the last counted one, so one more pass reaches it.
  if (a.int_settings[frame::kDrawPendingCurve] == 1) ++n;
  const int selected = std::abs(a.int_settings[frame::kCurrentCurve]);
  const int last = (a.int_settings[frame::kCurrentCurve] != 0 && is_code(a.app_mode, {17, 18, 20, 2})) ? 1 : 0;
  a.message_text.clear();
  commands::State& cs = commands::state();
  // The run and the modes that colour every curve alike, taken again
  // whenever events have been let through: they may change the view or a mode.
  std::optional<CurveRun> run;
  bool selected_plain = false, marking_pending = false, all_plain = false;
  const auto take = [&] {
    run.emplace(scratch_, c_);
    selected_plain = a.app_mode == 17 || a.app_mode == 18;
    marking_pending = is_code(cs.pending_command, {cmd::kChain, cmd::kSplitWait, cmd::kSmoothingWait});
    all_plain = is_code(a.app_mode, {3, 34, 35});
  };
  take();
  for (int i = 1; i <= n + last; ++i) {
    // Events are let through only while a view drag is held. A handler may then ask for a view
    // operation or change a mode, so the run and the colour modes are taken anew, and the request
    // is tested before the next curve is drawn.
    if (v.view_drag_held == 1.0) {
      cs.long_operation_state = 2;
      QCoreApplication::processEvents();
      take();
    }
    cs.long_operation_state = 0;
    if (v.repaint_request == 1) return false;
    int k = i;
    if (i == n + last && last == 1) k = selected;
    if (last == 1 && i == selected) continue;
    const CurveFields fields(g.curve_table, k);
    if (fields[4] != 1) continue;
    // The later tests override the earlier ones. A curve of colour 9 that is selected becomes 7,
    // and 15 if it is also marked for a waiting chain, split or smoothing command; the plain modes
    // bring it back to 4. The extra pass sets its own colour regardless of these.
    int c = fields[3];
    if (c == 0) c = 4;
    if (k == selected && selected_plain) c = 4;
    if (fields[5] == 1) c = 7;
    if (marking_pending && curve_field(g.curve_state_table, 4, k) == 1) c = 15;
    if (all_plain) c = 4;
    if (i > n) {
      c = 4;
      if (cs.pending_command == cmd::kCurveChoiceStep) c = 7;
      if (correction::asociar_visible() &&
          (selected == cc.origin_curve || selected == cc.destination_curve))
        c = 11;
    }
    step([&] { run->draw(k, c); });
  }
  return true;
}

void Repaint::smoothing_limits() {
  auto& v = state();
  for (int limit = 1; limit <= 2; ++limit) {
    // Elements 1 and 3 say whether the first and the second limit are set, and element 2 holds the
    // curve they share. smoothing_segment_only names the limit for this one dibunew() call and
    // goes back to 0 at once, so that later curve drawing is not restricted by it.
    if (v.smoothing_limits[limit == 1 ? 1 : 3] != 1) continue;
    v.smoothing_segment_only = limit;
    int c = 8;
    step([&] { dibunew(v.smoothing_limits[2], scratch_, c); });
    v.smoothing_segment_only = 0;
  }
}

void Repaint::tangent_marks() {
  const auto& pp = geometry::model().picked_points;
  auto mark = [&](int control, int point, const std::array<double, 4>& tangent) {
    step([&] {
      const auto& p = pp.at(size_t(point));
      const auto s1 = project(p[1], p[2], p[3]);
      const auto s2 = project(p[1] + 200 * tangent[1], p[2] + 200 * tangent[2], p[3] + 200 * tangent[3]);
      auto& l = line_control(control);
      l.X1 = s1.x, l.Y1 = s1.y, l.X2 = s2.x, l.Y2 = s2.y;
      l.Visible = true;
    });
  };
  const auto& n = geometry::numerics();
  if (n.start_tangent_on == 1) mark(1, 1, n.start_tangent);
  if (n.end_tangent_on == 1) mark(2, geometry::model().picked_point_count, n.end_tangent);
}

void Repaint::hidden_curves() {
  const auto& v = state();
  const auto& a = frame::state();
  const auto& g = geometry::model();
  if (g.geometry_loaded != 1) return;
  const int selected = std::abs(a.int_settings[frame::kCurrentCurve]);
  for (int k = 1; k <= std::abs(g.curve_count); ++k) {
    if (curve_field(g.curve_table, 4, k) != 0) continue;
    int c = 12;
    if (k == v.last_found_curve) c = 9;
    if (curve_field(g.curve_table, 3, k) == 0) c = 4;
    if (k == selected && (a.app_mode == 17 || a.app_mode == 18)) c = 4;
    if (curve_field(g.curve_state_table, 4, k) == 1 &&
        is_code(commands::state().pending_command, {cmd::kChain, cmd::kSplitWait, cmd::kSmoothingWait}))
      c = 15;
    // Coming last, the selected colour wins here over the pending mark of 15, the reverse of the
    // order in curves().
    if (curve_field(g.curve_table, 5, k) == 1) c = 7;
    step([&] { dibunew(k, scratch_, c); });
  }
}

void Repaint::hidden_tool_paths() {
  step([&] { rt::files().close(340); });
  step([&] { rt::files().open_random(340, machining::kToolPathPointsFile, machining::kToolPathSlot); });
  for (const auto& h : hidden_tool_path_elements(t_, 343)) step([&] { dibunmeca(h.element, h.flag == -1 ? 7 : 5); });
  step([&] { rt::files().close(340); });
}

void Repaint::end() {
  auto& v = state();
  // A view operation that stopped the curves is carried out now, with its stored position and
  // button, and the blanking files are closed after it. The surface is told of changed line
  // controls only if there is one; a measuring run has none.
  if (v.repaint_request == 1)
    step([&] { gestionpaint(v.deferred_view_op.x, v.deferred_view_op.y, v.deferred_view_op.button); });
  step([&] { rt::files().close(346); });
  step([&] { rt::files().close(345); });
  if (pic_.surface) pic_.surface->lines_changed();
}

}  // namespace

std::array<double, 3> shown_measured_point(const correction::MeasuredPointRecord& r, double completed_factor, int i,
                                           int n, double magnification) {
  const auto& c = correction::state();
  const std::array<double, 3> nominal{r.nominal_x, r.nominal_y, r.nominal_z};
  const std::array<double, 3> current{r.current_x, r.current_y, r.current_z};
  std::array<double, 3> p{};
  if (c.deviation_mode_3d == 1 || c.deviation_mode_2d_xy == 1) {
    const double f = completed_factor * magnification;
    for (size_t k = 0; k < 3; ++k) p[k] = nominal[k] + (current[k] - nominal[k]) * f;
    return p;
  }
  const double f = own_factor(r) * magnification;
  std::array<double, 3> dir{r.direction_i, r.direction_j, r.direction_k};
  if (i == 1 || i == n) {
    // The ends move across the curve in the XY plane.
    const double len = std::hypot(dir[1], dir[0]);
    dir = len > 1e-5 ? std::array<double, 3>{-dir[1] / len, dir[0] / len, 0.0} : std::array<double, 3>{};
  }
  for (size_t k = 0; k < 3; ++k) p[k] = nominal[k] + r.deviation * f * dir[k];
  return p;
}

double correction_magnification() {
  auto& panel = correction::Corr_Curv();
  if (!panel.Check1.at(1)->isChecked()) return 1.0;
  // A factor no real can be (the box is read as typed) magnifies nothing.
  const rt::TypedValue factor = rt::leading_value(rt::from_qstring(panel.Text12.at(1)->text()));
  return factor.ok() ? factor.value : 1.0;
}


// A new object for each call, so the trap's rules and the counters start afresh and nothing is
// carried over from an interrupted repaint.
void painting() { Repaint().run(); }

namespace {
// Discards what it is given to render and says so through measures_only(), so that drawing code
// can tell a measuring run from a real one.
class MeasuringCanvas : public Canvas {
 public:
  bool measures_only() const override { return true; }

 protected:
  void render(const Primitive&) override {}
};
}  // namespace

// Takes over the scale and the current point of the real canvas, so that the stages compute as
// they would on it, and works on a copy of the line controls, so that those on show do not move.
// The run still acts on shared state: it resets the drawn extents and uses up a repaint request of
// 2.
void measure_painting() {
  const Picture target = picture();
  MeasuringCanvas m;
  if (const Canvas* c = target.canvas) {
    m.set_scale(c->scale_left(), c->scale_top(), c->scale_width(), c->scale_height());
    m.set_current(c->current_x(), c->current_y());
  }
  std::map<int, LineControl> lines;
  if (target.lines) lines = *target.lines;
  // Declared after the canvas and the copied controls, so it is destroyed before them and the
  // former target is back before they go.
  PictureRedirect measuring({&m, &lines, nullptr});
  painting();
}

}  // namespace view
