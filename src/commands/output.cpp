// The output stage: buttons 13 and 14 choose whether picks select or
// deselect, 16 performs the command on the selection, 17 cancels. Performing
// runs the curve pass, the point pass, the tool-path pass and the guide pass
// in a fixed order, then the last step decides which page follows.
#include "commands/output.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <cmath>

#include "frame/command_codes.h"
#include "frame/formatting.h"
#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "commands/panel_selection.h"
#include "commands/state.h"
#include "frame/working_files.h"
#include "geometry/model.h"
#include "geometry/records.h"
#include "geometry/segments.h"
#include "geometry/store.h"
#include "geometry/transforms.h"
#include "geometry/vec3.h"
#include "runtime/files.h"
#include "runtime/record.h"
#include "runtime/trap.h"
#include "view/elements.h"
#include "view/pick_dispatch.h"
#include "view/pick_state.h"
#include "view/ucs.h"

namespace cmd = frame::cmd;

namespace commands {

namespace {

// Numbers in the shared file table. Blanking and guide work reuse 86 one after the other, so the
// number is closed before each opening.
constexpr int kOutputCurveParamFile = 83, kPointFile = 84, kPathIndexFile = 85, kOutputWorkFile = 86;

OutputWriterFactory& factory() {
  static OutputWriterFactory f;
  return f;
}

// These are the commands for which path_pass numbers the chosen elements and last_step shows the
// output options. The last two are looked for in current_command, the others in pending_command,
// so the answer changes once either is reset.
bool file_page_pending() {
  const State& c = state();
  return view::is_code(c.pending_command, {cmd::kProgram2, cmd::kProgram3, cmd::kProgram4, cmd::kProgram5,
                                           cmd::kProgram6, cmd::kProgram7, cmd::kProgram8, cmd::kProgram9}) ||
         c.current_command == cmd::kProgram10 || c.current_command == cmd::kProgram11;
}

// Zero records 1..count of a blanking file in one write.
void zero_blanking(const frame::TempFile& path, int64_t count) {
  rt::FileTable& f = rt::files();
  f.close(kOutputWorkFile);
  f.open_binary(kOutputWorkFile, path);
  if (count > 0) {
    // One encoded empty record is repeated count times and written from byte 1. A count of 0
    // writes nothing.
    const rt::Bytes empty = view::blanking_layout.encode({});
    rt::Bytes all;
    all.reserve(size_t(count) * empty.size());
    for (int64_t r = 1; r <= count; ++r) all += empty;
    f.put_bytes(kOutputWorkFile, 1, all);
  }
  f.close(kOutputWorkFile);
}

// The marks of the selection: blanking records and the drawn-as-selected
// fields.
void clear_selection_marks(rt::Trap& t, int kind, bool with_path_blanking) {
  // The kind picks the count of records to zero: curves for 1, tool-path elements for 2. The
  // guides, kind 3, get 0, so only the table marks are cleared for them.
  const auto& s = frame::state();
  geometry::Model& g = geometry::model();
  const int n = kind == 1   ? s.int_settings[frame::kRegisteredCurveCount]
                : kind == 2 ? s.int_settings[frame::kToolPathElementCount]
                            : 0;
  t([&] { zero_blanking(view::kBlankingPath, n); });
  if (with_path_blanking) t([&] { zero_blanking(frame::kBlankingCopy, s.int_settings[frame::kToolPathElementCount]); });
  if (g.geometry_loaded == 1) {
    t([&] {
      // The walk is held by both the model's count and the table's last curve, so at() is not
      // asked for a column past the table.
      for (int c = 1; c <= g.curve_count && c <= g.curve_table.last_curve(); ++c) g.curve_table.at(5, c) = 0;
    });
  }
  for (int p = 1; p <= s.int_settings[frame::kStoredPointCount] && size_t(p) < g.point_state_table.size(); ++p)
    g.point_state_table[size_t(p)][2] = 0;
}

// The selection ends: the panel and the entity filters close, the marks go
// and the confirm buttons lose their colours.
void end_selection(rt::Trap& t, int kind, bool with_path_blanking) {
  // Clears what the screen shows as selected. The passes that run afterwards take their picks from
  // read_selection, so perform can call this first.
  State& c = state();
  c.selection_mode = 0;
  c.command_panel_active = 0;
  t([&] { forms::Selem().hide(); });
  clear_selection_marks(t, kind, with_path_blanking);
  t([&] {
    set_face(13, 0);
    set_face(14, 0);
  });
}

// ------------------------------------------------------------ curves

// Command 187: the copy of one curve moved from the first coordinate system
// into the second, stored and registered as a new curve.
void copy_curve(rt::Trap& t, OutputCurve curve) {
  // The image of the origin is the pure shift between the two systems. With a shift of (10, 0, 0)
  // and no turn, a constant term (1, 2, 3) becomes (11, 2, 3), while a higher term (5, 0, 0)
  // becomes (15, 0, 0) and returns to (5, 0, 0) once the shift is taken off.
  double ox = 0, oy = 0, oz = 0;
  t([&] { geometry::transforma_coor(ox, oy, oz); });
  for (auto& seg : curve) {
    for (size_t k = 0; k < seg.size(); ++k) {
      auto& c = seg[k];
      t([&] { geometry::transforma_coor(c[0], c[1], c[2]); });
      // The constant term moves as a point, the higher terms only turn.
      if (k > 0) c[0] -= ox, c[1] -= oy, c[2] -= oz;
    }
  }
  t([&] { geometry::store_segments(curve); });
}

// Returns the number of selected curves the writer could not take.
int curve_pass(rt::Trap& t, int code, OutputWriter* writer) {
  // Walks the selection twice, because the registered parameter records and the curve table are
  // numbered separately and have their own selection files. The first walk changes records on
  // disk, the second the table in memory, or hands curves to the writer.
  auto& s = frame::state();
  geometry::Model& g = geometry::model();
  rt::FileTable& f = rt::files();
  // First walk: the show flag of the curve parameter records.
  const int n20 = s.int_settings[frame::kRegisteredCurveCount];
  std::vector<int32_t> sel;
  t([&] { sel = read_selection(SelectionFile::Curves, n20); });
  if (view::is_code(code, {cmd::kHide, cmd::kDelete, cmd::kShow})) {
    t([&] { f.close(kOutputCurveParamFile); });
    t([&] { f.open_random(kOutputCurveParamFile, geometry::kCurveParametersPath, geometry::kCurveParameterSlot); });
    for (int n = 1; n <= n20 && size_t(n) < sel.size(); ++n) {
      if (sel[size_t(n)] == 0) continue;
      t([&] {
        // The whole record is read, changed in one field and written back, so its other fields
        // survive. Hide and delete both store 0 here.
        geometry::CurveParameterRecord r = geometry::decode_curve_parameters(f.get(kOutputCurveParamFile, n));
        r.tail.usable = code == cmd::kShow ? 1 : 0;
        f.put(kOutputCurveParamFile, n, geometry::encode_curve_parameters(r));
      });
      s.int_settings[frame::kContourPointsCurrent] = 0;
    }
    t([&] { f.close(kOutputCurveParamFile); });
  } else {
    for (int n = 1; n <= n20 && size_t(n) < sel.size(); ++n)
      if (sel[size_t(n)] != 0) s.int_settings[frame::kContourPointsCurrent] = 0;
  }
  // The Metrolog output takes no curves, so it leaves before the second walk with nothing refused.
  if (code == cmd::kSelectionAsMetrologProgram) return 0;

  // Second walk: the curve table and the store.
  const int last = g.curve_count;
  std::vector<int32_t> selb;
  t([&] { selb = read_selection(SelectionFile::CurvesB, last); });
  int refused = 0;
  for (int c = 1; c <= last && size_t(c) < selb.size(); ++c) {
    if (selb[size_t(c)] == 0) continue;
    if (code == cmd::kHide || code == cmd::kDelete || code == cmd::kShow) {
      t([&] {
        int& shown = g.curve_table.at(4, c);
        // The table does tell the two apart: 1 is shown, 0 hidden and -1 deleted.
        shown = code == cmd::kShow ? 1 : code == cmd::kDelete ? -1 : 0;
        int& current = s.int_settings[frame::kCurrentCurve];
        // The current curve's number may carry a minus sign, hence the absolute value. A curve
        // that is hidden or deleted stops being the current one.
        if (code != cmd::kShow && c == std::abs(current)) current = 0;
      });
      continue;
    }
    if (code != cmd::kSelectionAsVdaFs && code != cmd::kSelectionAsIges && code != cmd::kCopyToSystem) continue;
    if (writer && code != cmd::kCopyToSystem) {
      bool written = false;
      // The writer may take the element whole by its number. If it declines, or the call fails,
      // written stays false and the curve is offered again as segments.
      t([&] { written = writer->element(g.curve_table.at(10, c)); });
      if (written) continue;
    }
    OutputCurve curve;
    // A curve that cannot be read, or has no segments, is passed over and does not count as
    // refused.
    if (!t([&] { curve = geometry::read_segments(g.curve_table.at(10, c)); })) continue;
    if (curve.empty()) continue;
    if (code == cmd::kCopyToSystem) {
      copy_curve(t, curve);
    } else if (writer) {
      // Starts false, so a writer that fails in the middle of the call counts as a refusal too.
      bool taken = false;
      t([&] { taken = writer->curve(curve); });
      if (!taken) ++refused;
    }
  }
  return refused;
}

// ------------------------------------------------------------ points

bool point_admitted(int kind) {
  // Each of the kinds 0, 1 and 2 has its own filter switch; a point of another kind is not
  // admitted, even if selected.
  const auto& s = frame::state();
  return (kind == 0 && s.select_points == 1) || (kind == 1 && s.select_measured_points == 1) ||
         (kind == 2 && s.select_saved_points == 1);
}

// Needs kPointFile open, which point_pass sees to when the command writes.
OutputPoint read_point(int p, int kind) {
  geometry::PointParamRecord r = geometry::point_param_layout.decode(rt::files().get(kPointFile, p));
  OutputPoint out;
  out.x = r.point_x, out.y = r.point_y, out.z = r.point_z;
  out.value = r.label_value;
  out.kind = kind;
  out.i = r.first_vector[0], out.j = r.first_vector[1], out.k = r.first_vector[2];
  if (kind == 2 && out.i == 0 && out.j == 0 && out.k == 0) {
    // A saved point without a direction of its own points from its second
    // position to its position.
    using namespace geometry::vector_operators;
    // Vec3 keeps its coordinates in 1 to 3, with a 0 in front. Position (0, 0, 10) and second
    // position (0, 0, 4) differ by (0, 0, 6), of length 6, giving the direction (0, 0, 1). Equal
    // positions have length 0 and keep the zero direction.
    const geometry::Vec3 d = geometry::Vec3{0.0, out.x, out.y, out.z} -
                             geometry::Vec3{0.0, r.second_vector[0], r.second_vector[1], r.second_vector[2]};
    const double len = geometry::norm(d);
    if (len > 0) out.i = d[1] / len, out.j = d[2] / len, out.k = d[3] / len;
  }
  return out;
}

void point_pass(rt::Trap& t, int code, OutputWriter* writer) {
  auto& s = frame::state();
  geometry::Model& g = geometry::model();
  // The count is read once before the loop, so points that a copy might append are not walked in
  // the same pass.
  const int last = s.int_settings[frame::kStoredPointCount];
  std::vector<int32_t> sel;
  t([&] { sel = read_selection(SelectionFile::Points, last); });
  const bool writes =
      writer && view::is_code(code, {cmd::kSelectionAsVdaFs, cmd::kSelectionAsIges, cmd::kSelectionAsMetrologProgram});
  if (writes) {
    t([&] { rt::files().close(kPointFile); });
    t([&] { rt::files().open_random(kPointFile, geometry::kStoredPointsPath, geometry::kPointParamRecord); });
  }
  for (int p = 1; p <= last; ++p) {
    // Points are numbered from 1, and the walk ends at the shorter of the state table and the
    // selection.
    if (size_t(p) >= g.point_state_table.size() || size_t(p) >= sel.size()) break;
    const int kind = g.point_state_table[size_t(p)][1];
    if (!point_admitted(kind) || sel[size_t(p)] == 0) continue;
    // Field 3 is the show flag. Points know no separate deleted state here: hide and delete both
    // set 0.
    if (code == cmd::kHide || code == cmd::kDelete) g.point_state_table[size_t(p)][3] = 0;
    if (code == cmd::kShow) g.point_state_table[size_t(p)][3] = 1;
    if (code == cmd::kCopyToSystem) t([&] { geometry::transforma_puntos(p); });
    // Points of kind 0 are left out of the Metrolog program but still go to the other two outputs.
    if (writes && !(code == cmd::kSelectionAsMetrologProgram && kind == 0)) {
      t([&] { writer->point(read_point(p, kind)); });
    }
    g.point_state_table[size_t(p)][2] = 0;
  }
  if (writes) t([&] { rt::files().close(kPointFile); });
}

// ------------------------------------------------------------ tool paths and guides

// Returns the number of elements numbered for the file page.
int path_pass(rt::Trap& t, int code) {
  // Rewrites the index record of each selected element: the show flag for the hide and show
  // commands, the output order for the file page.
  const auto& s = frame::state();
  const int last = s.int_settings[frame::kToolPathElementCount];
  std::vector<int32_t> sel;
  t([&] { sel = read_selection(SelectionFile::Paths, last); });
  rt::FileTable& f = rt::files();
  t([&] { f.close(kPathIndexFile); });
  t([&] { f.open_random(kPathIndexFile, machining::kToolPathIndexFile, machining::kToolPathSlot); });
  int count = 0, refused = 0;
  const bool page = file_page_pending();
  for (int e = 1; e <= last && size_t(e) < sel.size(); ++e) {
    if (sel[size_t(e)] == 0) continue;
    t([&] {
      machining::ToolPathIndexRecord r = view::read_tool_path_index(kPathIndexFile, e);
      // The first matching case wins. For the file page, selected elements 2, 5 and 9 receive the
      // orders 1, 2 and 3, and 3 is returned. Tool paths are not copied between systems: they are
      // counted and reported once after the loop.
      if (view::is_code(code, {cmd::kHide, cmd::kDelete, cmd::kHidePaths})) r.element_flag = 0;
      else if (code == cmd::kShow || code == cmd::kShowPaths) r.element_flag = 1;
      else if (code == cmd::kCopyToSystem) ++refused;
      else if (page) r.output_order = int16_t(++count);
      f.put(kPathIndexFile, e, machining::tool_path_index_layout.encode(r));
    });
  }
  t([&] { f.close(kPathIndexFile); });
  // texts: 3456
  if (refused > 0) t([&] { frame::tell(3456); });
  return count;
}

// The guides are the elements picked into selec.gui; their numbers go to
// the guide list listdeid.dat.
void guide_pass(rt::Trap& t) {
  // The selection had just been ended by perform; the guides turn it on again.
  state().selection_mode = 1;
  rt::FileTable& f = rt::files();
  int64_t records = 0;
  t([&] {
    f.close(kOutputWorkFile);
    f.open_binary(kOutputWorkFile, selection_path(SelectionFile::Guides));
    // The file holds one four-byte integer per element, so 40 bytes make 10 records.
    records = f.length(kOutputWorkFile) / 4;
    f.close(kOutputWorkFile);
  });
  std::vector<int32_t> sel;
  t([&] { sel = read_selection(SelectionFile::Guides, records); });
  int listed = 0;
  t([&] {
    f.close(kOutputWorkFile);
    f.open_output(kOutputWorkFile, kGuideListPath);
    frame::list_for_deletion(kGuideListPath);
    // Entry 0 of the selection stands for no element, so the numbers printed start at 1.
    for (int64_t n = 1; n < int64_t(sel.size()); ++n) {
      if (sel[size_t(n)] == 0) continue;
      f.print(kOutputWorkFile, std::to_string(n));
      // Any non-zero mark becomes 1 before the selection is written back below.
      sel[size_t(n)] = 1;
      ++listed;
    }
    f.close(kOutputWorkFile);
  });
  t([&] {
    f.close(kOutputWorkFile);
    f.open_binary(kOutputWorkFile, selection_path(SelectionFile::Guides));
    // Skips entry 0 so that element 1 lands on byte 1: eleven entries in memory become 40 bytes in
    // the file. An empty selection writes nothing.
    if (sel.size() > 1)
      f.put_bytes(kOutputWorkFile, 1, std::string_view(reinterpret_cast<const char*>(sel.data() + 1), (sel.size() - 1) * 4));
    f.close(kOutputWorkFile);
  });
  // Both companion lists are opened for output and closed with nothing printed, then registered
  // for deletion like the main list.
  for (const frame::TempFile& path : {kGuideListTadPath, kGuideListTaePath}) {
    t([&] {
      f.close(kOutputWorkFile);
      f.open_output(kOutputWorkFile, path);
      f.close(kOutputWorkFile);
      frame::list_for_deletion(path);
    });
  }
  t([&] { forms::Vorlan().lospuntos->clear(); });
  // texts: 3457
  t([&] {
    forms::aproximacion().Label1.at(6)->setText(rt::to_qstring(frame::formato(listed, "#####0") + frame::text(3457)));
  });
}

// ------------------------------------------------------------ endings

Flow last_step(int16_t& index, int numbered) {
  // Chooses between three endings: the file page asks for output options, the results output waits
  // for one more button, and anything else resets the commands and returns to a page.
  rt::Trap t("uno_Click ");
  State& c = state();
  if (file_page_pending()) {
    // With no element numbered there is nothing to output, so the options are not shown.
    if (numbered == 0) {
      return end_stage(t, index, 1, true);
    }
    t([&] { show_output_options(); });
    c.second_confirm_armed = 1;
    t([&] {
      hide_all_buttons();
      // texts: 3458 3459
      show_button(14, 3458);
      show_button(16, 3459);
    });
    c.uno_button_colours[13] = c.uno_button_colours[14] = 0;
    return Flow::End;
  }
  if (c.current_command == cmd::kResultsOutput || c.current_command == cmd::kResultsOutputFiles) {
    // The command moves on to its end step, for which button 15 alone stays on the panel.
    c.current_command = c.pending_command = cmd::kResultsOutputEnd;
    c.command_panel_active = 1;
    t([&] {
      hide_all_buttons();
      // texts: 3460
      show_button(15, 3460);
    });
    c.uno_button_colours[13] = c.uno_button_colours[14] = 0;
    return Flow::End;
  }
  // Kept before the reset, since the page to return to depends on it: 11 after a copy between
  // systems, otherwise 9.
  const int code = c.current_command;
  c.current_command = c.pending_command = c.saved_command = 0;
  geometry::model().ucs_source = geometry::model().ucs_target = 0;
  t([&] { frame::request_repaint(); });
  c.uno_button_colours[13] = c.uno_button_colours[14] = 0;
  return return_to_page(index, code == cmd::kCopyToSystem ? 11 : 9);
}

// Ends the selection, opens a writer if the command needs one, runs the passes for the kind and
// leaves the rest to last_step. The command code stays in place until then, because path_pass
// still reads it through file_page_pending.
Flow perform(int16_t& index, int kind) {
  rt::Trap t("uno_Click ");
  State& c = state();
  const int code = c.current_command;
  end_selection(t, kind, true);
  std::unique_ptr<OutputWriter> writer;
  if (view::is_code(code, {cmd::kSelectionAsVdaFs, cmd::kSelectionAsIges, cmd::kSelectionAsMetrologProgram})) {
    bool opened = false;
    if (factory()) t([&] { writer = factory()(code); });
    // texts: 3548
    if (!writer) t([&] { frame::tell(3548); });
    // Without a writer, opened stays false as well, so a missing writer, a refused opening and a
    // failed one all leave before any pass has run.
    if (writer) t([&] { opened = writer->open(); });
    // A cancelled file dialog ends the output with nothing written.
    if (!opened) return last_step(index, 0);
  }
  int refused = 0;
  // Kind 1 covers curves and points here and the tool paths below; kind 2 runs the path pass alone
  // and kind 3 the guide pass alone.
  if (kind == 1) {
    refused = curve_pass(t, code, writer.get());
    point_pass(t, code, writer.get());
  }
  // The writer serves curves and points only, so it is closed before the message and the path
  // pass.
  if (writer) t([&] { writer->close(); });
  // texts: 3461
  if (refused > 0)
    t([&] { frame::show_message(frame::formato(refused, "######0") + frame::text(3461)); });
  int numbered = 0;
  if (kind == 1 || kind == 2) numbered = path_pass(t, code);
  if (kind == 3) guide_pass(t);
  return last_step(index, numbered);
}

Flow cancel(int16_t& index, int kind) {
  rt::Trap t("uno_Click ");
  State& c = state();
  geometry::model().ucs_source = geometry::model().ucs_target = 0;
  end_selection(t, kind, false);
  // Worked out before the commands are reset below, because file_page_pending reads them.
  const int page = kind == 2 && file_page_pending() ? 1 : 9;
  c.current_command = 0;
  c.pending_command = c.saved_command = 0;
  c.menu_page = 0;
  c.uno_button_colours[13] = c.uno_button_colours[14] = 0;
  t([&] { frame::request_repaint(); });
  return return_to_page(index, page);
}

}  // namespace

// The factory is kept for the run and called anew with the command code for each output, so no
// writer is shared between two outputs.
void set_output_writer_factory(OutputWriterFactory f) { factory() = std::move(f); }

// Sorts the pending command: 1 for curves, points and paths together, 2 for tool paths alone, 3
// for guides, and 0 when the click does not belong to this stage.
int output_kind() {
  const State& c = state();
  const int p = c.pending_command;
  if (view::is_code(p, {cmd::kStoredPointsOntoCurve, cmd::kSelectionAsVdaFs, cmd::kSelectionAsIges,
                        cmd::kSelectionAsMetrologProgram, cmd::kResultsOutput, cmd::kResultsOutputFiles, cmd::kHide,
                        cmd::kDelete, cmd::kShow, cmd::kCopyToSystem}))
    return 1;
  if (view::is_code(p, {cmd::kHidePaths, cmd::kShowPaths, cmd::kProgram2, cmd::kProgram3, cmd::kProgram4,
                        cmd::kProgram5, cmd::kProgram6, cmd::kProgram7, cmd::kProgram8, cmd::kProgram9}) ||
      c.current_command == cmd::kProgram10 || c.current_command == cmd::kProgram11)
    return 2;
  if (p == cmd::kGuides || p == cmd::kGuidesB) return 3;
  return 0;
}

void arm_selection_output(int code) {
  rt::Trap t("leevda_Click ");
  State& c = state();
  // Both are needed: output_kind looks mainly at the pending command, while perform acts on the
  // current one.
  c.current_command = c.pending_command = code;
  t([&] { clear_curve_and_point_selection(); });
  c.selection_mode = 1;
  t([&] {
    forms::show_owned(&forms::Selem());
    forms::Selem().raise();
    forms::Vorlan().masinfo->show();
    forms::Vorlan().masinfo->raise();
  });
  t([&] {
    hide_all_buttons();
    // texts: 3318-3321
    show_button(13, 3318);
    show_button(14, 3319);
    show_button(16, 3320);
    show_button(17, 3321);
    mark_confirm_buttons(14, 7);
  });
}

// Returns NotTaken only for kind 0. The copy between systems goes through the buttons twice: at
// stage 0 they choose elements, at stage 1 the source and target systems, and button 16 performs
// on its second press.
Flow output_stage(int16_t& index) {
  rt::Trap t("uno_Click ");
  const int kind = output_kind();
  if (kind == 0) return Flow::NotTaken;
  State& c = state();
  geometry::Model& g = geometry::model();
  const bool copy = c.pending_command == cmd::kCopyToSystem;
  // A negative value is a chosen system, 1 waits for a pick and 0 is not chosen. Source -3 with
  // target -5 goes ahead; source 1 or target 0 is refused, and so are two equal systems.
  if (copy && index == 16 && c.ucs_copy_stage == 1) {
    // texts: 3450 3451
    if (g.ucs_source >= 0 || g.ucs_target >= 0) {
      t([&] { frame::tell(3450); });
      return Flow::End;
    }
    if (g.ucs_source == g.ucs_target) {
      t([&] { frame::tell(3451); });
      return Flow::End;
    }
    return perform(index, kind);
  }
  if (copy && index == 16 && c.ucs_copy_stage == 0) {
    t([&] {
      hide_all_buttons();
      // texts: 3452-3455
      show_button(13, 3452);
      show_button(14, 3453);
      show_button(16, 3454);
      show_button(17, 3455);
      set_face(13, 14);
      set_face(14, 7);
    });
    // From here 13 and 14 mean source and target, and the source is the first to wait for a pick.
    c.ucs_copy_stage = 1;
    g.ucs_source = 1;
    g.ucs_target = 0;
    return Flow::End;
  }
  if (copy && index == 13 && c.ucs_copy_stage == 1) {
    t([&] {
      set_face(13, 14);
      set_face(14, 7);
    });
    // A source chosen earlier is redrawn before it is forgotten; -3 is passed as system 3.
    if (g.ucs_source < 0) t([&] { view::dibuucs(-g.ucs_source, 4); });
    g.ucs_source = 1;
    // Only one side waits at a time. A waiting target falls back to 0, while a target already
    // chosen, being negative, is kept.
    if (g.ucs_target == 1) g.ucs_target = 0;
    return Flow::End;
  }
  if (copy && index == 14 && c.ucs_copy_stage == 1) {
    t([&] {
      set_face(13, 7);
      set_face(14, 14);
    });
    if (g.ucs_source == 1) g.ucs_source = 0;
    if (g.ucs_target < 0) t([&] { view::dibuucs(-g.ucs_target, 4); });
    g.ucs_target = 1;
    return Flow::End;
  }
  // The copy command also comes here at stage 0, when its buttons still choose elements.
  if (index == 13 || index == 14) {
    t([&] { choose_selection_mode(index); });
    return Flow::End;
  }
  if (index == 16) return perform(index, kind);
  if (index == 17) return cancel(index, kind);
  // Other buttons are swallowed while a command of this stage is pending, so no later stage acts
  // on them.
  return Flow::End;
}

}  // namespace commands
