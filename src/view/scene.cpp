/*
 * Draws the point and path layers through one Canvas, for the screen or for paper. point_layers
 * runs the layers in turn; each one opens its working file, turns world points into surface points
 * with project, draws them and closes the file. File and drawing actions run as steps of the
 * shared trap, so a failed step comes back as false and costs a record or a layer rather than the
 * whole repaint. All layers but the laser points also widen the drawn extents. The view must
 * already be set up, because project reads it.
 */
#include "view/scene.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "commands/state.h"
#include "frame/command_codes.h"
#include "frame/formatting.h"
#include "frame/numbered_settings.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/contour_points.h"
#include "geometry/fitting.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "machining/path_records.h"
#include "platform/dialogs.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "view/elements.h"
#include "view/painting.h"
#include "view/pick_dispatch.h"
#include "view/projection.h"
#include "view/state.h"

namespace cmd = frame::cmd;

namespace view {

namespace {

constexpr int kSceneBlankingFile = 345;
// Number 343 serves two files in turn: tool_paths closes it before stored_points opens it again
// for the stored points, so the two layers must not overlap.
constexpr int kPathIndexFile = 343, kPathPointsFile = 340, kSceneStoredPointsFile = 343;
constexpr int64_t kPathBlockRecords = 4096;
constexpr int kLaserFile = 333, kSegmentsChannel = 305, kDrawingPointsFile = 377, kContourFile = 301;

}  // namespace

// A failing end-of-file test counts as the end, so that the reading loops stop instead of running
// on.
bool SceneLayers::at_end(int number) {
  return t_.value([&] { return rt::files().eof(number); }, true);
}

bool SceneLayers::open_optional(int number, const char* path) {
  return open_optional_text(t_, missing_, number, path);
}

void SceneLayers::tool_paths() {
  auto& f = rt::files();
  step([&] { f.close(kPathIndexFile); });
  step([&] { f.open_random(kPathIndexFile, machining::kToolPathIndexFile, machining::kToolPathSlot); });
  step([&] { f.close(kPathPointsFile); });
  step([&] { f.open_random(kPathPointsFile, machining::kToolPathPointsFile, machining::kToolPathSlot); });
  const int elements = frame::state().int_settings[frame::kToolPathElementCount];
  for (int e = 1; e <= elements; ++e) {
    machining::ToolPathIndexRecord idx;
    if (!step([&] { idx = read_tool_path_index(kPathIndexFile, e); })) continue;
    if (idx.element_flag != 1) continue;
    // Paper: grey when blanked, else magenta turning green for good at the
    // first arc.
    const bool marked =
        !screen() && t_.value([&] { return blanking_layout.decode(f.get(kSceneBlankingFile, e)).path_element == 1; }, false);
    // Set afresh for each element, so the green that an arc leaves behind lasts to the end of its
    // own element only.
    int paper_colour = marked ? 7 : 5;
    // Restarting the count gives each element its own start mark and keeps its first point from
    // being joined to the element before.
    path_points_ = 0;
    // The element's records are read in blocks: a program of a million
    // points would otherwise cost a million reads a repaint.
    rt::Bytes block;
    // An empty block at 0 makes the first record, from 1 up, fall outside it and so triggers the
    // first read.
    int64_t block_from = 0, block_count = 0;
    for (int r = idx.first_record; r <= idx.last_record; ++r) {
      // Records 1 to 10000 are read as 1..4096, 4097..8192 and 8193..10000, the last block cut to
      // 1808 records so that it does not run into the next element's.
      if (r >= block_from + block_count) {
        block_from = r;
        block_count = std::min<int64_t>(kPathBlockRecords, int64_t(idx.last_record) - r + 1);
        if (!step([&] { block = f.get_block(kPathPointsFile, block_from, block_count); })) {
          // Jumps to the last record of the failed block; the loop's increment then lands on the
          // first record of the next one.
          r = int(block_from + block_count - 1);
          continue;
        }
      }
      // The slot is found relative to the block's start: record 4100 in the block from 4097 lies 3
      // slots in.
      machining::ToolPathRecord pt;
      machining::tool_path_point_layout.decode_into(
          std::string_view(block).substr(size_t(r - block_from) * machining::kToolPathSlot, machining::kToolPathSlot),
          pt);
      // Tested before the count goes up, so that the first remaining point gets the start mark.
      if (machining::removed_point(pt)) continue;
      ++path_points_;
      step([&] {
        const auto p = tool_path_position(idx, pt);
        const auto s = project(p[1], p[2], p[3]);
        widen_drawn_extents(s);
        const bool arc = pt.path_state == 2 || pt.path_state == 3;
        int c = paper_colour;
        // On the screen the colour depends on this point alone, and a display of 2 or 3 overrides
        // the arc colour. On paper it carries over from point to point.
        if (screen()) {
          c = arc ? 2 : 5;
          if (pt.display == 2) c = 6;
          if (pt.display == 3) c = 7;
        } else if (arc && !marked) {
          c = paper_colour = 2;
        }
        // By now the point has widened the extents and may have turned the paper colour, but it
        // draws nothing.
        if (pt.path_state < 0) return;
        if (path_points_ > 1) {
          c_.line_to(s.x, s.y, c);
        } else if (screen()) {
          // The strokes chain round a square: for a point at (100, 50) they go from (105, 55) to
          // (105, 45), (95, 45), (95, 55) and back.
          c_.line(s.x + 5, s.y + 5, s.x + 5, s.y - 5, c);
          c_.line_to(s.x - 5, s.y - 5, c);
          c_.line_to(s.x - 5, s.y + 5, c);
          c_.line_to(s.x + 5, s.y + 5, c);
        } else {
          c_.line(s.x + 20, s.y - 20, s.x, s.y, c);
          c_.line(s.x + 20, s.y - 20, s.x - 20, s.y - 20, c);
          c_.line(s.x, s.y, s.x - 20, s.y - 20, c);
          c_.dot(s.x, s.y, c);
        }
      });
    }
  }
  step([&] { f.close(kPathPointsFile); });
  step([&] { f.close(kPathIndexFile); });
}

void SceneLayers::stored_points(bool hidden_view) {
  const auto& v = state();
  const auto& a = frame::state();
  const auto& g = geometry::model();
  const auto& cs = commands::state();
  const bool hidden_shown = cs.pending_command == cmd::kShow || cs.current_command == cmd::kShow;
  step([&] { rt::files().close(kSceneStoredPointsFile); });
  step([&] { rt::files().open_random(kSceneStoredPointsFile, geometry::kStoredPointsPath, geometry::kPointParamRecord); });
  // Half the height of the cross, stretched by the ratio of the view scales: with a y scale twice
  // the x scale it is 12 against a half width of 6.
  const double h = hidden_view ? 6.0 : 6.0 * v.view_scale_y / v.view_scale_x;
  auto mark = [&](float x, float y, float z, int screen_colour, int paper_colour) {
    SurfacePoint s;
    if (!step([&] { s = project(x, y, z); })) return;
    widen_drawn_extents(s);
    if (screen()) {
      step([&] { c_.line(s.x - 6, s.y, s.x + 6, s.y, screen_colour); });
      step([&] { c_.line(s.x, s.y - h, s.x, s.y + h, screen_colour); });
    } else {
      step([&] { c_.circle(s.x, s.y, 5, paper_colour); });
    }
  };
  for (int p = 1; p <= a.int_settings[frame::kStoredPointCount]; ++p) {
    // The count comes from the settings and the table from the model, so the walk ends at
    // whichever is shorter.
    if (size_t(p) >= g.point_state_table.size()) break;
    const auto& st = g.point_state_table[size_t(p)];
    const bool show = hidden_view ? st[3] == 0 : st[3] == 1 || (st[3] == 0 && hidden_shown);
    if (!show) continue;
    geometry::PointParamRecord rec;
    if (!step([&] { rec = geometry::point_param_layout.decode(rt::files().get(kSceneStoredPointsFile, p)); })) continue;
    // Later tests win: st[2] of 1 gives colour 7 whatever st[1] holds. Only the screen uses this
    // choice, as the paper colour passed to mark is 10.
    int c = 10;
    if (st[1] == 1 && !hidden_view) c = 11;
    if (st[1] == 2) c = 9;
    if (st[2] == 1) c = 7;
    mark(rec.point_x, rec.point_y, rec.point_z, c, 10);
    // A measured point of the measuring application also shows where it was taken.
    if (!hidden_view && st[1] == 1 && a.app_mode == 20)
      mark(rec.first_vector[0], rec.first_vector[1], rec.first_vector[2], 7, 7);
  }
  step([&] { rt::files().close(kSceneStoredPointsFile); });
}

// When only the y is missing, x has already been overwritten, so the caller must not use the pair
// after false.
bool SceneLayers::laser_pair(int number, double& x, double& y) {
  auto& f = rt::files();
  if (at_end(number) || !step([&] { x = 100 * f.input_number(number); })) return false;
  if (at_end(number) || !step([&] { y = 100 * f.input_number(number); })) return false;
  return true;
}

void SceneLayers::laser_file_short() {
  // The target is tested first, so a printout neither reports the short file nor uses up the
  // single report.
  if (screen() && !std::exchange(state().laser_file_reported, true))
    step([&] { rt::raise(rt::kInputPastEnd, std::string(kLaserGroupsPath.name())); });
}

void SceneLayers::laser_points() {
  auto& f = rt::files();
  auto circle = [&](double x, double y, double radius) {
    step([&] {
      const auto s = project(x, y, 0);
      c_.circle(s.x, s.y, radius, 10);
    });
  };
  double x = 0, y = 0;
  if (open_optional(kLaserFile, kLaserGroupsPath)) {
    while (!at_end(kLaserFile)) {
      rt::Bytes line;
      if (!step([&] { line = rt::decimal_points(f.line_input(kLaserFile)); })) break;
      // A group header "(n)"; any other line, or a header without a count,
      // is passed over. A file that announces more pairs than it holds: what
      // is there is drawn.
      const size_t open = line.find('('), close = line.find(')');
      if (open == rt::Bytes::npos || close == rt::Bytes::npos) continue;
      int n = 0;
      try {
        n = rt::round_half_even(rt::read_number(std::string_view(line).substr(open + 1)));
      } catch (const rt::Error&) {
        continue;  // a count past any whole number
      }
      // A count of zero or less reads no pairs, and the next line is looked at as a header.
      for (int i = 1; i <= n; ++i) {
        if (!laser_pair(kLaserFile, x, y)) {
          laser_file_short();
          break;
        }
        circle(x, y, 5);
      }
    }
  }
  step([&] { f.close(kLaserFile); });
  if (open_optional(kLaserFile, kLaserLinePath)) {
    while (!at_end(kLaserFile)) {
      if (!laser_pair(kLaserFile, x, y)) {
        laser_file_short();
        break;
      }
      circle(x, y, 20);
    }
  }
  step([&] { f.close(kLaserFile); });
}

void SceneLayers::path_segments() {
  step([&] { rt::files().close(kSegmentsChannel); });
  step([&] { rt::files().open_random(kSegmentsChannel, machining::kSegmentsFile, machining::kSegmentSlot); });
  for (int s = 1; s <= state().path_segment_count; ++s) {
    // One step for the whole segment: if the read or either projection fails, no line is drawn and
    // the next segment follows.
    step([&] {
      const auto rec = machining::segment_layout.decode(rt::files().get(kSegmentsChannel, s));
      const auto a = project(rec.start[0], rec.start[1], rec.start[2]);
      widen_drawn_extents(a);
      const auto b = project(rec.end[0], rec.end[1], rec.end[2]);
      widen_drawn_extents(b);
      c_.line(a.x, a.y, b.x, b.y, rec.kind < 0 ? 6 : 11);
    });
  }
  step([&] { rt::files().close(kSegmentsChannel); });
}

void SceneLayers::drawing_points() {
  auto& f = rt::files();
  if (open_optional(kDrawingPointsFile, kDrawingPointsPath)) {
    while (!at_end(kDrawingPointsFile)) {
      step([&] {
        // Separate initialisers run from left to right, which keeps the file's x, y, z order; as
        // arguments of one call the reads could come in another order.
        const double x = f.input_number(kDrawingPointsFile), y = f.input_number(kDrawingPointsFile),
                     z = f.input_number(kDrawingPointsFile);
        int c = int(rt::round_half_even(f.input_number(kDrawingPointsFile)));
        // The range is tested after rounding: 15.5 becomes 16 and falls back to 10, while 14.5
        // becomes 14 and stays.
        if (c < 1 || c > 15) c = 10;
        const auto s = project(x, y, z);
        widen_drawn_extents(s);
        c_.circle(s.x, s.y, 15, c);
      });
    }
  }
  step([&] { f.close(kDrawingPointsFile); });
}

void SceneLayers::contour_points() {
  auto& f = rt::files();
  auto& a = frame::state();
  // The tool centre stands on the tool's side of the contour: the normals of
  // the point lines follow the curve, the tool side turns them.
  const double radius = geometry::model().current_radius * geometry::numerics().tool_side_sign;
  // Contour points exist only after a contour was prepared; without the file
  // there is nothing to draw.
  if (!open_optional(kContourFile, geometry::kContourDumpPath)) return;
  step([&] { c_.set_draw_width(4); });
  bool first = true;
  int counter = 0;
  SurfacePoint previous;
  while (!at_end(kContourFile)) {
    rt::Bytes line;
    // A failed read ends the layer, whereas a line that gives no point is only passed over below.
    if (!step([&] { line = f.line_input(kContourFile); })) break;
    std::optional<geometry::ContourPoint> p;
    if (!step([&] { p = geometry::read_contour_point(line); }) || !p) continue;
    SurfacePoint at, drawn;
    if (!step([&] {
          at = project(p->x, p->y, p->z);
          drawn = screen() ? project(p->x + radius * p->i, p->y + radius * p->j, p->z) : at;
        }))
      continue;
    widen_drawn_extents(drawn);
    if (screen()) {
      // The thin line from the contour to the tool centre, and the step count.
      step([&] { c_.set_draw_width(1); });
      step([&] { c_.line(at.x, at.y, drawn.x, drawn.y, 10); });
      step([&] { c_.set_draw_width(4); });
      ++counter;
      step([&] { a.message_text = frame::text(445, 445) + frame::formato(counter, "######"); });
      if (a.int_settings[frame::kContourPointPrompt] == 1) {
        step([&] {
          platform::InputBox box;
          box.prompt = a.message_text;
          box.x_twips = 0;
          box.y_twips = 0;
          // The answer replaces the message that served as the prompt.
          a.message_text = platform::dialogs().input(box);
        });
      }
    }
    // On the screen the thin line has just ended at this point, so the thick stretch names its
    // start in previous. On paper nothing comes between, and line_to carries on from the last
    // point.
    step([&] {
      if (first)
        c_.dot(drawn.x, drawn.y, 12);
      else if (screen())
        c_.line(previous.x, previous.y, drawn.x, drawn.y, 12);
      else
        c_.line_to(drawn.x, drawn.y, 12);
    });
    previous = drawn;
    first = false;
  }
  step([&] { f.close(kContourFile); });
  // Puts back the thin width for whatever is drawn after this layer.
  step([&] { c_.set_draw_width(1); });
}

// The first two layers are unconditional; the others need their setting to be exactly 1. Later
// layers are drawn over earlier ones.
void SceneLayers::point_layers() {
  const frame::State& a = frame::state();
  tool_paths();
  stored_points();
  if (a.int_settings[frame::kLaserPoints] == 1) laser_points();
  if (a.int_settings[frame::kDrawPathSegments] == 1) path_segments();
  if (a.int_settings[frame::kDrawDrawingPoints] == 1) drawing_points();
  if (a.int_settings[frame::kDrawContourPoints] == 1) contour_points();
}

}  // namespace view
