/*
 * Runs one grid panel that serves several app modes: its handlers look at app_mode() and either
 * act here or hand on to the re-pass, sequence or template code. Points come from point_list(),
 * which keeps the last reading of the point file; an edit copies a record, writes it and then
 * updates the grid, so grid row n must stay record n. The handlers share points_state(): a press
 * sets misco_mouse_down and the release clears it, the marker fields remember what was drawn on
 * the view, and misco_resize_guard marks a size change made by the panel itself.
 */
#include "measurement/misco_panel.h"

#include "commands/repass_form.h"

#include <QFont>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "cad_io/file_menu.h"
#include "cad_io/iges_menu.h"
#include "commands/execution.h"
#include "commands/options.h"
#include "correction/state.h"
#include "forms/corr_curv.h"
#include "forms/forms.h"
#include "frame/formatting.h"
#include "frame/numbered_settings.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "measurement/displacement.h"
#include "measurement/sequence_panel.h"
#include "measurement/template_list.h"
#include "platform/dialogs.h"
#include "platform/drive.h"
#include "frame/typed_fields.h"
#include "runtime/trap.h"
#include "runtime/typed_number.h"
#include "view/curves.h"
#include "view/painting.h"
#include "view/projection.h"

namespace measurement {

// The one instance, made at the first call; the handlers rely on its values lasting from one event
// to the next.
PointsState& points_state() {
  static PointsState s;
  return s;
}

namespace {

using correction::MeasuredPointRecord;
using forms::FlexGrid;

forms::miscoForm& panel() { return forms::misco(); }
FlexGrid& grid() { return *forms::misco().flex1; }
int app_mode() { return frame::state().app_mode; }
// Modes in which the grid rows are measured points; moving over them, double clicks and mouse
// releases branch on this.
bool point_mode(int m) { return m == 17 || m == 18 || m == 20; }

constexpr int kButtonFace = -1;  // the system colour of button faces
constexpr int kMarkerRadius = 5;

void repaint() {
  if (frame::upcalls().repaint) frame::upcalls().repaint();
}

// The list kept from the last read, with the file's size and time then.
struct KeptList {
  std::vector<MeasuredPointRecord> records;
  std::filesystem::file_time_type time{};
  std::uintmax_t size = 0;
  int count = -1;
  // The two are not true together. With both false the next point_list() reads the file again,
  // which is how write_point() drops the list.
  bool valid = false, failed = false;
};
KeptList& kept() {
  static KeptList k;
  return k;
}

// The curve count is reset before the button is looked up, so it happens even when Command4 has no
// button 2. The italic caption shows that the points changed; the tip is set just for a change of
// column 5.
void mark_points_changed(bool in_use_tip) {
  frame::state().int_settings[frame::kRegisteredCurveCount] = 0;
  auto& p = forms::Corr_Curv();
  if (!p.Command4.count(2)) return;
  QFont f = p.Command4.at(2)->font();
  f.setItalic(true);
  p.Command4.at(2)->setFont(f);
  // texts: 1285
  if (in_use_tip) p.Command4.at(2)->setToolTip(rt::to_qstring(frame::text(1285)));
}

// Colours column 0 of the row. A row outside the grid is ignored, because the remembered
// highlighted row can lie past the end once the grid has fewer rows.
void paint_cell(int row, int rgb) {
  FlexGrid& g = grid();
  if (row < 0 || row >= g.rows() || g.cols() < 1) return;
  if (rgb == kButtonFace) g.set_cell_back_color(row, 0, 0);
  else g.set_cell_back_color(row, 0, rgb);
}

// The highlight step: the old row back to the button face, row r red.
void highlight(int r) {
  // The old row is cleared before the new one is painted, so highlighting the same row twice
  // leaves it red. Row 0, the header, is not painted, but r is remembered in any case.
  PointsState& ps = points_state();
  FlexGrid& g = grid();
  if (ps.misco_highlighted_row > 0) paint_cell(ps.misco_highlighted_row, kButtonFace);
  if (r > 0 && r < g.rows()) paint_cell(r, forms::rgb(128, 0, 0));
  ps.misco_highlighted_row = r;
}

// Both markers of point row n drawn where the repaint draws the point and
// its displaced position; the old ones removed first (invert mode).
void draw_markers(int n) {
  PointsState& ps = points_state();
  view::Canvas* c = view::picture().canvas;
  if (!c) return;
  const int before = c->draw_mode();
  c->set_draw_mode(6);
  // In invert mode the same circle drawn a second time restores the picture, so the centres kept
  // in point_markers must be exactly those last drawn, and the flags must tell whether they are on
  // the picture now.
  if (ps.point_marker_1_shown == 1) c->circle(ps.point_markers[0], ps.point_markers[1], kMarkerRadius, 0);
  ps.point_marker_1_shown = 0;
  if (ps.point_marker_2_shown == 1) c->circle(ps.point_markers[2], ps.point_markers[3], kMarkerRadius, 0);
  ps.point_marker_2_shown = 0;
  const auto* list = point_list();
  // Row n is record n - 1. Row 0 or a row past the list ends with the old markers removed and no
  // new ones drawn.
  if (list && n >= 1 && n <= int(list->size())) {
    const MeasuredPointRecord& r = (*list)[size_t(n - 1)];
    const view::SurfacePoint a = view::project(r.nominal_x, r.nominal_y, r.nominal_z);
    c->circle(a.x, a.y, kMarkerRadius, 4);
    ps.point_markers[0] = a.x, ps.point_markers[1] = a.y;
    ps.point_marker_1_shown = 1;
    // The deviation is taken from the text of column 2, not from the record: a cell showing 0 gets
    // the nominal marker alone.
    const double d = number_or_zero(rt::decimal_points(grid().text(n, 2)));
    if (std::fabs(d) > 0) {
      // The record's factor counts only while fix_state is 1; otherwise the displacement is shown
      // at factor 1.
      const double factor = r.fix_state == 1 ? double(r.deviation_factor) : 1.0;
      const auto p = view::shown_measured_point(r, factor, n, int(list->size()), view::correction_magnification());
      const view::SurfacePoint b = view::project(p[0], p[1], p[2]);
      c->circle(b.x, b.y, kMarkerRadius, 4);
      ps.point_markers[2] = b.x, ps.point_markers[3] = b.y;
      ps.point_marker_2_shown = 1;
    }
  }
  // A canvas that was already in invert mode is left in mode 13 instead, so later drawing does not
  // invert.
  c->set_draw_mode(before == 6 ? 13 : before);
  if (view::picture().surface) view::picture().surface->update();
}

// The cell under (x, y) in twips: the first column whose left edge lies
// right of x, less one; the last column when none (rows alike).
std::pair<int, int> cell_under(int x, int y) {
  // With left edges 0, 600 and 1500, x = 700 stops at column 2 (1500 > 700) and gives column 1. A
  // place before the first edge gives -1, which the return raises to 0.
  FlexGrid& g = grid();
  int col = g.cols() - 1, row = g.rows() - 1;
  for (int c = 0; c < g.cols(); ++c)
    if (g.col_pos(c) > x) {
      col = c - 1;
      break;
    }
  for (int r = 0; r < g.rows(); ++r)
    if (g.row_pos(r) > y) {
      row = r - 1;
      break;
    }
  return {std::max(0, row), std::max(0, col)};
}

rt::Bytes ask(int prompt_text, const rt::Bytes& prompt_tail, int title_text, const rt::Bytes& answer) {
  platform::InputBox box;
  box.prompt = frame::text(prompt_text) + prompt_tail;
  box.title = frame::text(title_text);
  box.default_text = answer;
  return platform::dialogs().input(box);
}

// A factor asked until the answer is a number or empty (cancel).
std::optional<rt::Bytes> ask_factor(int prompt_text, const rt::Bytes& tail, int title_text, const rt::Bytes& answer) {
  // Returns the answer in its decimal-point form, or nothing when it is empty or blank. After a
  // refusal the box opens again with the first proposal, not with the refused text.
  for (;;) {
    const rt::Bytes a = rt::trim(ask(prompt_text, tail, title_text, answer));
    if (a.empty()) return std::nullopt;
    const rt::Bytes dotted = rt::decimal_points(a);
    // The factor is a 4-byte real of the point files: a number past it, or
    // past any real (1e400), is told with the range; a text that is no
    // number is asked again.
    if (rt::leading_value(dotted, rt::Holds::kReal4).kind == rt::TypedValue::kOutOfRange) {
      frame::tell_refused_number(frame::field_name(frame::text(title_text)), rt::Holds::kReal4);
      continue;
    }
    if (reads_as_number(dotted)) return dotted;
  }
}

// The column decides the edit: 0 opens the cell editor, 1 and 2 open the point, 3 asks for the
// factor, 4 switches the displacement on or off and 5 switches the use in the fit. Row 0 acts in
// column 3 alone, where the factor goes to the records with fix_state 1. The file is written
// before the grid cells change, so a failed write leaves the old texts standing.
void edit_points(int row, int col) {
  rt::Trap t("flex1_DblClick ");
  FlexGrid& g = grid();
  correction::State& cs = correction::state();
  if (col == 3 && row == 0) {
    // texts: 1283 1284
    t([] { repaint(); });
    t([&] { g.set_current(0, 3); });
    const auto answer = ask_factor(1283, "", 1284, "1");
    if (!answer) {
      t([] { repaint(); });
      return;
    }
    const double factor = number_or_zero(*answer);
    const auto* list = point_list();
    if (!list) return;
    // A copy, so the kept list still matches the file if the write fails.
    std::vector<MeasuredPointRecord> records = *list;
    for (auto& r : records)
      if (r.fix_state == 1) r.deviation_factor = float(factor);
    if (!t([&] { correction::write_both_point_files(1, records); })) return;
    // This write does not go through write_point(), so the kept list has to be dropped here.
    kept().valid = false;
    // Record i stands in grid row i + 1, below the header.
    for (size_t i = 0; i < records.size(); ++i)
      if (records[i].fix_state == 1) g.set_text(int(i) + 1, 3, *answer);
    mark_points_changed(false);
    t([] { repaint(); });
    return;
  }
  if (row < 1) return;
  if (col == 0) {
    t([] { place_cell_editor(); });
    t([] {
      panel().Text1->show();
      panel().Text1->raise();
      panel().Text1->setFocus();
    });
    return;
  }
  if (col == 1 || col == 2) {
    open_point_from_grid(row, commands::options().edit_end_points);
    return;
  }
  const auto* list = point_list();
  if (!list || row > int(list->size())) return;
  MeasuredPointRecord r = (*list)[size_t(row - 1)];
  if (col == 4) {
    rt::Bytes shown;
    auto& parked = points_state().parked_offsets;
    if (rt::trim(g.text(row, 4)) == "SI") {
      // Switching off puts the point back on its nominal place and parks its offset under the row
      // number. Nominal x 10, current x 10.3 and deviation 0.3 park an offset of 0.3 in x; the
      // record then holds x 10, deviation 0 and stored deviation 0.3.
      parked[row] = {{r.current_x - r.nominal_x, r.current_y - r.nominal_y, r.current_z - r.nominal_z}, r.deviation};
      r.fix_state = 2;
      r.stored_deviation = r.deviation;
      r.deviation = 0;
      r.current_x = r.nominal_x, r.current_y = r.nominal_y, r.current_z = r.nominal_z;
      shown.assign(1, '0');
    } else {
      r.fix_state = 1;
      r.deviation = r.stored_deviation;
      const auto at = parked.find(row);
      // The parked offset is used only if its deviation equals the stored one, since the row may
      // hold another point by now. In the example above x returns to 10 + 0.3.
      if (at != parked.end() && at->second.deviation == r.deviation) {
        // Back where it was moved to, whichever way that was.
        r.current_x = r.nominal_x + at->second.offset[0];
        r.current_y = r.nominal_y + at->second.offset[1];
        r.current_z = r.nominal_z + at->second.offset[2];
      } else {
        // Without a matching offset the point is moved along its direction: nominal x 10,
        // deviation 0.5 and direction_i 1 give 10.5.
        r.current_x = float(r.nominal_x + double(r.deviation) * r.direction_i);
        r.current_y = float(r.nominal_y + double(r.deviation) * r.direction_j);
        r.current_z = float(r.nominal_z + double(r.deviation) * r.direction_k);
      }
      // The entry is used up whether it matched or not; the next switching off parks a new one.
      parked.erase(row);
      shown = frame::formato(r.deviation, "####0.0###");
    }
    if (!t([&] { write_point(row, r); })) return;
    g.set_text(row, 4, r.fix_state == 1 ? "SI" : "NO");
    g.set_text(row, 2, shown);
    t([&] { g.set_current(row, 2); });
    mark_points_changed(false);
    t([] { repaint(); });
    return;
  }
  if (col == 5) {
    // Any text other than "SI", an empty cell included, counts as off and is switched on.
    const bool on = rt::trim(g.text(row, 5)) != "SI";
    r.in_fit = on ? 1 : 0;
    if (!t([&] { write_point(row, r); })) return;
    g.set_text(row, 5, on ? "SI" : "NO");
    mark_points_changed(true);
    t([] { repaint(); });
    return;
  }
  if (col == 3) {
    t([&] { g.set_current(row, 4); });
    // A factor can be changed only while column 4 says SI, the state in which draw_markers()
    // applies it.
    if (rt::upper(rt::trim(g.text(row, 4))) != "SI") return;
    t([] { repaint(); });
    t([&] { g.set_current(row, 3); });
    const double old = number_or_zero(rt::decimal_points(g.text(row, 3)));
    // texts: 1286 1287
    const auto answer = ask_factor(1286, frame::formato(old, " ######0.0## "), 1287, g.text(row, 3));
    if (!answer) {
      t([] { repaint(); });
      return;
    }
    const double factor = number_or_zero(*answer);
    if (std::fabs(factor - old) <= 0.01) {
      g.set_text(row, 3, *answer);
      return;
    }
    r.deviation_factor = float(factor);
    if (!t([&] { write_point(row, r); })) return;
    g.set_text(row, 3, *answer);
    mark_points_changed(false);
    t([] { repaint(); });
  }
  (void)cs;
}

// The step before every button outside the templates list: an IGES list
// waiting for its conversion is converted, a VDA-FS load that stopped early
// runs once more.
void complete_cad_import(rt::Trap& t) {
  if (cad_io::iges_session().iges_file_loaded) t([] { cad_io::iges_import_listed(); });
  cad_io::retry_vda_read(t);
}

}  // namespace

// Accepts an optional sign, blanks, an optional point and then a digit, and safe_number() must
// accept the text as well. "-.5" passes the scan; "", "-" and "abc" do not.
bool reads_as_number(const rt::Bytes& answer) {
  const rt::Bytes a = rt::trim(answer);
  size_t i = 0;
  if (i < a.size() && (a[i] == '+' || a[i] == '-')) ++i;
  while (i < a.size() && a[i] == ' ') ++i;
  if (i < a.size() && a[i] == '.') ++i;
  return i < a.size() && a[i] >= '0' && a[i] <= '9' && safe_number(a).has_value();
}

// Returns the kept list, or null when the file cannot be examined or read. The pointer leads into
// the kept storage, whose contents a later call may replace, so callers that change records work
// on copies.
const std::vector<MeasuredPointRecord>* point_list() {
  KeptList& k = kept();
  const int count = correction::state().correction_point_count;
  std::error_code ec;
  const auto host = platform::map_path(correction::kEnteredPointsFile.path());
  const auto time = std::filesystem::last_write_time(host, ec);
  // The size is asked for only if the time could be had; a second call using the same ec could
  // otherwise clear the first error.
  const auto size = ec ? 0 : std::filesystem::file_size(host, ec);
  if (ec) {
    k.valid = false;
    return nullptr;
  }
  // Count, time and size must all match for the kept list to stand. They are remembered after a
  // failed read too, so the file is tried again only once one of them changes or a write clears
  // the failure.
  const bool same_file = k.count == count && k.time == time && k.size == size;
  // A list that could not be read is told once, not at every move.
  if (k.failed && same_file) return nullptr;
  if (!k.valid || !same_file) {
    auto read = correction::read_point_file(correction::kEnteredPointsFile, count);
    k.count = count, k.time = time, k.size = size;
    k.valid = bool(read);
    k.failed = !read;
    if (!read) return nullptr;
    k.records = std::move(*read);
  }
  return &k.records;
}

// Writes the single record r as point n, counted from 1. The kept list is dropped outright because
// rewriting one record can leave the size, and within the clock's resolution the time, as they
// were. The callers here go by the trap's result, not by the returned value.
bool write_point(int n, const MeasuredPointRecord& r) {
  correction::write_both_point_files(n, {r});
  KeptList& k = kept();
  k.valid = k.failed = false;
  return true;
}

void place_cell_editor() {
  forms::miscoForm& m = panel();
  FlexGrid& g = grid();
  // Grid position and cell offset are added in twips and only then turned into pixels, the unit
  // setGeometry() takes.
  const int left = g.x() * FlexGrid::kTwips + g.cell_left(), top = g.y() * FlexGrid::kTwips + g.cell_top();
  m.Text1->setGeometry(left / FlexGrid::kTwips, top / FlexGrid::kTwips, std::max(1, g.cell_width() / FlexGrid::kTwips),
                       std::max(1, g.cell_height() / FlexGrid::kTwips));
  // Without the blocker, loading the cell's text would signal a change of the editor as if it had
  // been typed.
  const QSignalBlocker quiet(m.Text1);
  m.Text1->setText(rt::to_qstring(g.text(g.row(), g.col())));
}

namespace {

// 100 pixels.
constexpr int kUsablePanelTwips = 1500;

// The layout of a panel of width x height twips.
void lay_out(rt::Trap& t, int panel_width, int panel_height) {
  // Adds up the grid's columns and rows, places the buttons below them, allows for scroll bars and
  // then sizes grid and panel. Everything is reckoned in twips and divided by kTwips only when a
  // widget is set. The guard is left at 1 only when the panel is really resized.
  forms::miscoForm& m = panel();
  PointsState& ps = points_state();
  const int mode = app_mode();
  FlexGrid& g = grid();
  int w = g.x() * FlexGrid::kTwips;
  for (int c = 0; c < g.cols(); ++c) w += g.col_width_twips(c);
  int h = g.y() * FlexGrid::kTwips;
  // In mode 19 at most eight rows, 0 to 7, count towards the height; the grid scrolls for the
  // rest.
  const int last = mode == 19 ? std::min(7, g.rows() - 1) : g.rows() - 1;
  for (int r = 0; r <= last; ++r) h += g.row_height_twips(r);
  const int rows_height = h;
  const int r0 = g.rows() > 0 ? g.row_height_twips(0) : 0;
  if (mode == 19 || mode == 3 || mode == 18 || mode == 20 || mode == 21 || mode == 22 || mode == 145) {
    auto top = [&](int i, int twips) {
      if (m.Command1.count(i)) m.Command1[i]->move(m.Command1[i]->x(), twips / FlexGrid::kTwips);
    };
    // With rows ending at 2000 and r0 = 240, buttons 0 to 2 go to 2120, button 6 to 2360 and
    // buttons 3 to 5 to 2480, and h ends at 2720.
    h += r0;
    for (int i : {0, 1, 2}) top(i, h - r0 / 2);
    h += r0 / 2;
    top(6, h);
    h += r0 / 2;
    for (int i : {3, 4, 5}) top(i, h);
    h += r0;
  }
  w += 100, h += 100;
  int sw = 0, sh = 0;
  const int extra = mode == 145 ? 600 : 0;
  // Each scroll bar takes room that can make the other one necessary, so the tests are repeated.
  // For w 2900 and h 3100 in a panel of 3000 by 3000 (not mode 145), the first pass sets sw to
  // 250, and the second finds 3150 > 3000 and sets sh.
  for (int i = 0; i < 4; ++i) {
    if (float(w + sw) > float(panel_width)) sh = 250;
    if (float(h + sh + extra) > float(panel_height)) sw = 250;
    if (mode == 145 && float(h + sh + extra) > float(panel_height)) sw = 280;
  }
  int panel_w = panel_width, panel_h = panel_height;
  int grid_w = w + sw, grid_h;
  // Fitted to its rows and columns, but never below a usable size: an empty
  // grid left a sliver of a window with nothing to grab.
  const int fit_w = std::max(kUsablePanelTwips, w + sw + 100), fit_h = std::max(kUsablePanelTwips, h + sh + 300);
  if (w + sw < panel_w) {
    ps.misco_resize_guard = fit_w == panel_w ? 0 : 1;
    panel_w = fit_w;
  } else {
    grid_w = panel_w - 100;
  }
  // In these modes a list too tall for the panel keeps the panel's height and the grid is cut to
  // it. In the others the panel is always fitted in height, and the grid gets the height of its
  // rows, leaving the buttons free below.
  if (mode == 17 || mode == 21 || mode == 22) {
    grid_h = h + sh;
    if (h + sh < panel_h) {
      if (ps.misco_resize_guard == 0) ps.misco_resize_guard = fit_h == panel_h ? 0 : 1;
      panel_h = fit_h;
    } else {
      grid_h = panel_h - 300;
    }
  } else {
    grid_h = rows_height + sh / 2;
    if (ps.misco_resize_guard == 0) ps.misco_resize_guard = fit_h == panel_h ? 0 : 1;
    panel_h = fit_h;
  }
  t([&] { g.resize(std::max(1, grid_w / FlexGrid::kTwips), std::max(1, grid_h / FlexGrid::kTwips)); });
  // The asked size and the panel's actual size are both compared, as misco_fit_from() may pass one
  // the panel did not take. With nothing to change the guard is cleared; left at 1 it would
  // swallow the user's next resize.
  if (panel_w != panel_width || panel_h != panel_height || panel_w != m.width_twips() || panel_h != m.height_twips())
    t([&] { m.resize_twips(panel_w, panel_h); });
  else ps.misco_resize_guard = 0;
}

}  // namespace

void misco_Form_Resize() {
  rt::Trap t("Form_Resize ");
  forms::miscoForm& m = panel();
  PointsState& ps = points_state();
  const int mode = app_mode();
  if (m.isMinimized() || mode == 2) return;
  // This event comes from a resize made in code, already laid out; it is skipped once and the
  // guard released.
  if (ps.misco_resize_guard == 1) {
    ps.misco_resize_guard = 0;
    return;
  }
  lay_out(t, m.width_twips(), m.height_twips());
}

void misco_fit_from(int width_twips, int height_twips) {
  rt::Trap t("Form_Resize ");
  forms::miscoForm& m = panel();
  if (m.isMinimized() || m.isMaximized()) return;
  // The size event of this change is the panel's own.
  points_state().misco_resize_guard = 1;
  t([&] { m.resize_twips(width_twips, height_twips); });
  // Form_Resize leaves mode 2 before it looks at the guard, so the guard has to be released here.
  if (app_mode() == 2) {
    points_state().misco_resize_guard = 0;
    return;
  }
  lay_out(t, width_twips, height_twips);
}

void misco_Form_QueryUnload(bool& cancel) {
  rt::Trap t("Form_QueryUnload ");
  // The closing is refused and the panel only hidden, so the form and its grid contents last; the
  // menu check mark follows.
  cancel = true;
  t([] { panel().hide(); });
  t([] {
    auto& items = forms::Vorlan().ver_menu;
    if (items.count(1)) items.at(1)->setChecked(false);
  });
}

void miscoText1_Change() {
  rt::Trap t("Text1_Change ");
  FlexGrid& g = grid();
  // Every change goes straight into the grid's current cell, so hiding the editor needs no step to
  // store the text.
  t([&] { g.set_text(g.row(), g.col(), rt::from_qstring(panel().Text1->text())); });
}

void miscoText1_KeyPress(int key) {
  rt::Trap t("Text1_KeyPress ");
  if (key == 13 || key == 10) t([] { panel().Text1->hide(); });
}

void miscoText1_LostFocus() {
  rt::Trap t("Text1_LostFocus ");
  t([] { panel().Text1->hide(); });
}

void Flex1_MouseDown(int button, int, int x, int y) {
  if (button != 1) return;
  rt::Trap t("Flex1_MouseDown ");
  PointsState& ps = points_state();
  FlexGrid& g = grid();
  ps.misco_current_row = g.row();
  const int col = g.col();
  t([&] { highlight(ps.misco_current_row); });
  // Sets the pressed cell as current again after the highlight has painted other rows.
  t([&] { g.set_current(ps.misco_current_row, col); });
  if (app_mode() == 19) t([] { place_cell_editor(); });
  // The last column whose left edge lies before x wins: edges 0, 600 and 1500 with x = 700 leave
  // 1. If there is none, the earlier value stays.
  for (int i = 0; i < g.cols(); ++i)
    if (float(g.col_pos(i)) < float(x)) ps.misco_pressed_col = i;
  for (int i = 0; i < g.rows(); ++i)
    if (float(g.row_pos(i)) < float(y)) ps.misco_pressed_row = i;
  ps.misco_mouse_down = 1;
}

void flex1_Click() {
  rt::Trap t("flex1_Click ");
  PointsState& ps = points_state();
  FlexGrid& g = grid();
  const int mode = app_mode();
  if (mode == 19) {
    ps.misco_current_row = g.row();
    t([&] { highlight(ps.misco_current_row); });
    t([&] { g.set_current(ps.misco_current_row, 0); });
    return;
  }
  // Modes 18 and 20 count as point modes elsewhere, but a click in them goes to the re-pass list
  // and draws no markers here.
  if (mode == 3 || mode == 18 || mode == 20) {
    // A row of the re-pass sets list: the set restored and its passes drawn.
    const int row = g.row();
    t([&] { highlight(row); });
    t([&] { g.set_current(row, 0); });
    if (row >= 1) commands::repass_list_row_click(row);
    return;
  }
  t([] { panel().Text1->hide(); });
  const int n = g.row();
  if (n < 1) return;
  t([&] { draw_markers(n); });
}

void Flex1_MouseMove(int, int, int x, int y) {
  rt::Trap t("Flex1_MouseMove");
  PointsState& ps = points_state();
  FlexGrid& g = grid();
  const int mode = app_mode();
  if (point_mode(mode)) {
    // While the button is held the current cell stays where it was pressed; flex1_MouseUp clears
    // the flag.
    if (ps.misco_mouse_down == 1) return;
    const auto cell = cell_under(x, y);
    const int row = cell.first, col = cell.second;
    t([&] { g.set_current(row, col); });
    if (g.row() <= 0) return;
    t([&] { draw_markers(g.row()); });
    return;
  }
  if (mode == 145 || cad_io::state().vda_file_loaded == 1 || cad_io::iges_session().iges_file_loaded) return;
  const std::pair<int, int> under = cell_under(x, y);
  t([&] { g.set_current(under.first, under.second); });
  const rt::Bytes cell = g.text(g.row(), g.col());
  if (cell.find("SFR") == rt::Bytes::npos) return;
  rt::Bytes number = cell;
  // Blanks the first three characters so that the number can be read: "SFR12" becomes "   12" and
  // gives curve 12. The clamp to 1e9 keeps the rounded value within an int.
  for (size_t i = 0; i < 3 && i < number.size(); ++i) number[i] = ' ';
  const int curve = int(std::lround(std::clamp(number_or_zero(number), -1e9, 1e9)));
  t([&] {
    view::CurveScratch scratch = view::curve_scratch();
    // The curve hovered before is redrawn with colour 4 before the new one gets 7, so one curve at
    // a time stays marked.
    if (ps.hover_curve != 0) {
      int red = 4;
      view::dibunew(ps.hover_curve, scratch, red);
    }
    int grey = 7;
    view::dibunew(curve, scratch, grey);
    ps.hover_curve = curve;
  });
}

void flex1_DblClick() {
  FlexGrid& g = grid();
  const int mode = app_mode();
  int row = g.row();
  if (point_mode(mode)) {
    // The row just above the first visible one is taken as the header, so column 3 there asks for
    // the common factor even when the grid is scrolled.
    if (row == g.top_row() - 1) row = 0;
    edit_points(row, g.col());
    return;
  }
  if ((mode == 19 || frame::template_mode(mode)) && row >= 1) {
    rt::Trap t("flex1_DblClick ");
    t([] { place_cell_editor(); });
    t([] {
      panel().Text1->show();
      panel().Text1->raise();
      panel().Text1->setFocus();
    });
  }
}

void flex1_MouseUp(int button, int, int x, int y) {
  rt::Trap t("flex1_MouseUp");
  PointsState& ps = points_state();
  FlexGrid& g = grid();
  const int mode = app_mode();
  t([] { panel().unsetCursor(); });
  if (mode == 19) return;
  // A release on row 0 or 1 without a press noted by Flex1_MouseDown is ignored in modes 17 and
  // 18. The flag must therefore be tested before it is cleared.
  if ((g.row() == 0 || g.row() == 1) && (mode == 17 || mode == 18) && ps.misco_mouse_down == 0) return;
  ps.misco_mouse_down = 0;
  if (button == 2) {
    if (mode == 17 || mode == 18 || mode == 20) return;
    t([&] { open_list_popup(mode); });
    return;
  }
  if (button != 1 || mode == 145) return;
  int col = g.col(), row = g.row();
  // Unlike cell_under(), a place past the last left edge keeps the grid's current column, and
  // likewise the row.
  for (int c = 0; c < g.cols(); ++c)
    if (g.col_pos(c) > x) {
      col = c - 1;
      break;
    }
  for (int r = 0; r < g.rows(); ++r)
    if (g.row_pos(r) > y) {
      row = r - 1;
      break;
    }
  t([&] { g.set_current(std::max(0, row), std::max(0, col)); });
  if (point_mode(mode)) return;
  if (g.row() > 0 && g.col() == 6) t([&] { toggle_cad_entity(g.row()); });
}

void flex1_DragOver() {
  rt::Trap t("flex1_DragOver");
  FlexGrid& g = grid();
  t([&] {
    g.setFocus();
    // The selection follows the mouse, showing the cell that a drop would land on.
    g.select(g.mouse_row(), g.mouse_col(), g.mouse_row(), g.mouse_col());
  });
}

void Flex1_DragDrop() {
  if (app_mode() != 145 || points_state().sheet_drag_pending != 1) return;
  drop_sheet_cells(grid().mouse_row(), grid().mouse_col());
}

void miscoCommand1_Click(int index) {
  rt::Trap t("Command1_Click ");
  const int mode = app_mode();
  if (mode == 145) {
    template_button(index);
    return;
  }
  if (mode == 3 || mode == 18 || mode == 20) {
    commands::repass_list_button(index);
    return;
  }
  // The modes handled above return before this, so neither the template nor the re-pass buttons
  // start an import. It runs in the remaining modes even though mode 19 alone has an action for
  // the button.
  complete_cad_import(t);
  if (mode == 19) sequence_button(index);
}

}  // namespace measurement
