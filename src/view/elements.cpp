/*
 * Draws tool path elements, point marks, single curves and sampled points with their direction
 * lines, on the screen picture or on the print page. A tool path element is reached in two stages:
 * its index record gives the range of point records, the offsets and the transform, then each
 * point goes through tool_path_position and project to the canvas. Screen and print share that
 * routine and differ in the canvas and one filter. A function that opens a file closes its channel
 * first and again when done; dibunpto instead reads a channel that must already be open.
 */
#include "view/elements.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string_view>

#include "commands/auto_vectors.h"
#include "forms/forms.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/fitting.h"
#include "geometry/model.h"
#include "machining/state.h"
#include "platform/dialogs.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/curves.h"
#include "view/painting.h"
#include "view/printing.h"
#include "view/projection.h"
#include "view/state.h"

namespace view {

// The element number is the record number, so the channel must already be open on the index file
// with its slot length.
machining::ToolPathIndexRecord read_tool_path_index(int file_number, int element) {
  return machining::tool_path_index_layout.decode(rt::files().get(file_number, element));
}

machining::ToolPathRecord read_tool_path_point(int file_number, int record) {
  return machining::tool_path_point_layout.decode(rt::files().get(file_number, record));
}

// Takes over the channel passed in: whatever was open on it is closed, and it is left closed. An
// element whose record cannot be read is not listed.
std::vector<HiddenToolPathElement> hidden_tool_path_elements(rt::Trap& t, int file) {
  std::vector<HiddenToolPathElement> hidden;
  t([&] { rt::files().close(file); });
  t([&] { rt::files().open_random(file, machining::kToolPathIndexFile, machining::kToolPathSlot); });
  for (int e = 1; e <= frame::state().int_settings[frame::kToolPathElementCount]; ++e)
    t([&] {
      const int16_t flag = read_tool_path_index(file, e).element_flag;
      if (flag < 1) hidden.push_back({e, flag});
    });
  t([&] { rt::files().close(file); });
  return hidden;
}

// Only a point of code 29 is moved, along its direction, whose components are in thousandths:
// radius 5 and allowances 0.5 and 0 give 5.5, so dir_z 1000 raises z by 5.5. The transform comes
// after the offset, which is therefore measured in the element's own axes. Coordinates sit at 1 to
// 3; index 0 is filler.
std::array<double, 4> tool_path_position(const machining::ToolPathIndexRecord& idx, const machining::ToolPathRecord& p) {
  const double offset = double(idx.tool_radius) + double(idx.allowance_a) + double(idx.allowance_b);
  const double d = p.code == 29 ? offset : 0.0;
  std::array<double, 4> at{0.0, p.x + p.dir_x * d / 1000, p.y + p.dir_y * d / 1000, p.z + p.dir_z * d / 1000};
  if (idx.transform_number != 0) {
    const auto& m = geometry::model().axis_matrix_list.at(size_t(idx.transform_number));
    at = apply(m, at[1], at[2], at[3]);
  }
  return at;
}

namespace {

// The element's polyline; points of a type above 1 turn the caller's
// colour 5 into 2 for the segments that meet them.
void draw_element(Canvas& canvas, const char* name, bool screen, int element, int colour) {
  rt::Trap t(name);
  rt::trap_globals().error_number = 0;
  const int entry_colour = colour;
  int drawn = 0;
  // An overflow is passed over and restarts the polyline.
  t.pass_over_always({rt::kOverflow}, [&] { drawn = 0; });
  auto step = [&](auto&& f) { return t(f); };
  const int index_file = 443, point_file = 440;
  step([&] { rt::files().close(index_file); });
  step([&] { rt::files().open_random(index_file, machining::kToolPathIndexFile, machining::kToolPathSlot); });
  step([&] { rt::files().close(point_file); });
  step([&] { rt::files().open_random(point_file, machining::kToolPathPointsFile, machining::kToolPathSlot); });
  machining::ToolPathIndexRecord idx;
  step([&] { idx = read_tool_path_index(index_file, element); });
  SurfacePoint previous;
  // The records are read a chunk at a time (one read, not one a record); a
  // chunk that cannot be read so is read record by record, each failure
  // reported as it stands.
  constexpr int kChunk = 4096;
  rt::Bytes chunk;
  int chunk_first = 0, chunk_count = 0;
  for (int r = idx.first_record; r <= idx.last_record; ++r) {
    machining::ToolPathRecord p;
    // Records 1 to 5000 come as blocks of 4096 and 904. After a failed block the count is 0, so
    // this test holds again at the next record and a block is tried from there.
    if (r >= chunk_first + chunk_count) {
      chunk_first = r;
      chunk_count = int(std::min<int64_t>(kChunk, int64_t(idx.last_record) - r + 1));
      try {
        chunk = rt::files().get_block(point_file, r, chunk_count);
      } catch (const std::exception&) {
        chunk_count = 0;
      }
    }
    if (chunk_count > 0) {
      machining::tool_path_point_layout.decode_into(
          std::string_view(chunk).substr(size_t(r - chunk_first) * machining::kToolPathSlot, machining::kToolPathSlot),
          p);
    } else if (!step([&] { p = read_tool_path_point(point_file, r); })) {
      continue;
    }
    // A skipped point does not break the polyline: the next one kept is joined to the last one
    // drawn. Printing ignores check_state, so a page can show points the screen leaves out.
    if (p.code < 0 || p.path_state < 0 || (screen && p.check_state < -1)) continue;
    ++drawn;
    step([&] {
      const auto at = tool_path_position(idx, p);
      const auto s = project(at[1], at[2], at[3]);
      if (colour == 5 && p.path_state > 1) colour = 2;
      if (drawn == 1)
        canvas.dot(s.x, s.y, colour);
      else
        canvas.line(previous.x, previous.y, s.x, s.y, colour);
      previous = s;
    });
    // The colour goes back only after the segment into this point is drawn. With entry colour 5
    // and path states 1, 2, 1, 1 the dot is 5, the next two segments are 2 and the last is 5.
    if (p.path_state <= 1) colour = entry_colour;
  }
  step([&] { rt::files().close(point_file); });
  step([&] { rt::files().close(index_file); });
}

}  // namespace

void dibunmeca(int element, int colour) { draw_element(*picture().canvas, "dibunmeca ", true, element, colour); }

void printunmeca(int element, int colour) {
  if (Canvas* page = print_canvas()) draw_element(*page, "printunmeca ", false, element, colour);
}

// The mark has a fixed size in canvas units, since the offsets are added after projection. Kinds
// outside 1 to 5 draw nothing.
void dibunpto(int record, int colour) {
  rt::Trap t("dibunpto ");
  t.pass_over_always({rt::kOverflow});  // a drawing step that overflows is left out
  rt::trap_globals().error_number = 0;
  Canvas& c = *picture().canvas;
  const int file = commands::kAutoVectorsPath.channel;
  commands::AutoVectorRecord rec;
  if (!t([&] { rec = commands::auto_vector_layout.decode(rt::files().get(file, record)); })) return;
  const int kind = rec.mark_kind;
  SurfacePoint s;
  if (!t([&] { s = project(rec.x, rec.y, rec.z); })) return;
  switch (kind) {
    case 1:
    case 5:
      t([&] { c.line(s.x, s.y - 6, s.x, s.y + 6, colour); });
      t([&] { c.line(s.x - 6, s.y, s.x + 6, s.y, colour); });
      break;
    case 2: t([&] { c.circle(s.x, s.y, 3, colour); }); break;
    case 3:
    case 4: t([&] { c.circle(s.x, s.y, 5, colour); }); break;
    default: break;
  }
}

void printunacurv(int curve, int colour) {
  rt::Trap t("printunacurv ");
  // Drawn on the page of the running print, like any curve of the scene.
  Canvas* page = print_canvas();
  const int k = std::abs(curve);
  const geometry::Model& g = geometry::model();
  if (!page || k == 0 || k > g.curve_table.last_curve()) return;
  // The current picture is read before the redirect replaces it, so that its lines setting carries
  // over to the page. The redirect must stay alive across the dibunew call, which is given no
  // canvas and looks the picture up itself.
  const Picture screen = picture();
  PictureRedirect to_page({page, screen.lines, nullptr});
  CurveScratch scratch = curve_scratch();
  // dibunew changes the colour it is given, hence a variable of its own.
  int c = colour;
  t([&] { dibunew(k, scratch, c); });
}

void dibunorm() {
  rt::Trap t("dibunorm ");
  Canvas& c = *picture().canvas;
  t.pass_over_always({rt::kOverflow});  // a drawing step that overflows is left out
  auto step = [&](auto&& f) { t(f); };
  step([&] { rt::files().close(33); });
  // A missing file is reported at the first repaint only.
  if (state().sampled_file_reported && !rt::file_exists(geometry::kSampledPath)) return;
  // After a failed opening the loop finds the channel closed and draws nothing. The flag silences
  // later calls only while the file is absent; once it exists it is opened again.
  if (!t([&] { rt::files().open_input(33, geometry::kSampledPath); })) state().sampled_file_reported = true;
  const int tool_side_sign = machining::tool_side_sign();
  while (t.value([&] { return rt::files().is_open(33) && !rt::files().eof(33); })) {
    // Nine numbers make one entry and all must be read to stay in step, though v[3] and v[8] are
    // not used.
    std::array<double, 9> v{};
    step([&] {
      for (double& x : v) x = rt::files().input_number(33);
    });
    step([&] {
      const double r = v[7] <= 100 ? v[7] : 100;
      const double ni = v[4] * tool_side_sign, nj = v[5] * tool_side_sign, nk = v[6] * tool_side_sign;
      const auto p = project(v[0], v[1], v[2]);
      // The dot must come first, as line_to is given only the end point and continues from it.
      c.dot(p.x, p.y, 7);
      const auto q = project(v[0] + r * ni, v[1] + r * nj, v[2] + r * nk);
      c.line_to(q.x, q.y, 7);
    });
  }
  step([&] { rt::files().close(33); });
}

}  // namespace view
