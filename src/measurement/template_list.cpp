/*
 * Keeps a list of characteristics in the misco grid and turns its rows into assignments from a
 * results cell to a sheet cell. drop_sheet_cells fills rows from the drag file and notes in
 * misco_sheet_rows the sheet row each came from; the popups, pasting and the alias file then edit
 * the columns. The assign button looks up the results column by heading and the results row by
 * name and code, and needs assign_target_col set beforehand. The same grid also serves CAD entity
 * lists, whose column 6 holds SI or NO.
 */
#include "measurement/template_list.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "cad_io/file_menu.h"
#include "cad_io/iges_menu.h"
#include "commands/execution.h"
#include "commands/options.h"
#include "forms/forms.h"
#include "frame/kept_files.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "measurement/list_files.h"
#include "measurement/points_state.h"
#include "platform/dialogs.h"
#include "platform/drive.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "templates/assignments.h"
#include "templates/grid_state.h"
#include "templates/list_dialogs.h"
#include "templates/popup_actions.h"
#include "templates/report_state.h"
#include "templates/sheet_assign.h"

namespace measurement {

namespace {

using forms::FlexGrid;
FlexGrid& template_grid() { return *forms::misco().flex1; }

// One kind of characteristic: codes are the prefixes that select it, each with the number of
// characters compared, and axes are the spellings accepted in the results grid. assign_elements
// indexes the table with kind - 1, so kinds must run from 1 without gaps, in table order.
struct Kind {
  int kind;
  std::vector<std::pair<const char*, size_t>> codes;
  std::vector<const char*> axes;
};
const std::vector<Kind>& kinds() {
  static const std::vector<Kind> table = {
      {1, {{"X", 1}}, {"X"}},
      {2, {{"Y", 1}}, {"Y"}},
      {3, {{"Z", 1}}, {"Z"}},
      {4, {{"V.G", 3}, {"D.N.", 4}, {"DN", 2}}, {"D.N.", "V.G."}},
      {5, {{"LON", 3}}, {"LON", "LONG"}},
      {6, {{"ANC", 3}, {"LARG", 4}}, {"ANC", "LARG"}},
      {7, {{"DIAM", 4}}, {"DIAM"}},
      {8, {{"RAD", 3}, {"RAY", 3}}, {"RAD", "RAY"}},
      {9, {{"DIM", 3}}, {"DIM"}},
      {10, {{"DIST", 4}}, {"DIST"}},
      {11, {{"XOY", 3}}, {"XoY"}},
      {12, {{"YOZ", 3}}, {"YoZ"}},
      {13, {{"ZOX", 3}}, {"ZoX"}},
      {14, {{"E.F.", 4}}, {"E.F."}},
      {15, {{"T", 1}}, {"T"}},
      {16, {{"TP", 2}}, {"TP"}},
  };
  return table;
}

// Pads with spaces on the left to four characters, 7 becoming three spaces and "7"; a longer
// number is kept whole.
Bytes right4(int v) {
  Bytes s = std::to_string(v);
  return s.size() < 4 ? Bytes(4 - s.size(), ' ') + s : s;
}

bool clipboard_has_text() {
  const QMimeData* d = QApplication::clipboard()->mimeData();
  return d && d->hasText();
}

// The selected rows, from the smaller to the larger of the current row and
// the selection's end, whichever way the selection was made.
void fill_column(int col, const Bytes& text) {
  FlexGrid& g = template_grid();
  const int a = std::min(g.row(), g.row_sel()), b = std::max(g.row(), g.row_sel());
  // Row 0 is left out even when the selection reaches it, which keeps the headings.
  for (int r = std::max(1, a); r <= b; ++r) g.set_text(r, col, text);
}

void paste_column(int col) {
  FlexGrid& g = template_grid();
  int r = std::max(1, g.row());
  // One piece goes into each row from the current one down, and the grid grows as needed: four
  // pieces from row 6 of an 8-row grid fill rows 6 to 9 and leave 10 rows.
  for (const Bytes& piece : paste_pieces(rt::from_qstring(QApplication::clipboard()->text()))) {
    if (r >= g.rows()) g.set_rows(r + 1);
    g.set_text(r++, col, piece);
  }
}

std::string read_all(const Bytes& path) {
  std::ifstream in(platform::map_path(path), std::ios::binary);
  if (!in) throw rt::Error(53);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The first two ";"-fields after the first ";" of a cell line.
std::pair<Bytes, std::optional<Bytes>> cell_fields(const Bytes& line) {
  // "5;P1X;X;9" gives "P1X" and "X"; "5;P1X" gives "P1X" and no second field; a line without ";"
  // gives an empty first field and no second.
  const size_t first = line.find(';');
  const Bytes rest = first == Bytes::npos ? Bytes() : line.substr(first + 1);
  const size_t second = rest.find(';');
  if (second == Bytes::npos) return {rest, std::nullopt};
  const Bytes after = rest.substr(second + 1);
  return {rest.substr(0, second), after.substr(0, after.find(';'))};
}

void assign_elements();
void read_alias_file();
void write_alias_file();

}  // namespace

int characteristic_kind(const Bytes& code) {
  const Bytes c = rt::upper(rt::trim(code));
  int kind = 0;
  // The search does not stop at a match, so the last one in table order wins. That is how longer
  // codes beat shorter ones: "TP" matches T (15) and then TP (16), "XOY" matches X (1) and then
  // XOY (11). Without a match the kind is 0.
  for (const Kind& k : kinds())
    for (const auto& [prefix, length] : k.codes)
      if (c.compare(0, length, prefix, length) == 0 && c.size() >= length) kind = k.kind;
  return kind;
}

// texts: 1238
Bytes assignment_line(int result_col, int result_row, int sheet_col, int sheet_row) {
  return right4(result_col) + "-" + right4(result_row) + frame::text(1238) + right4(sheet_col) + "-" + right4(sheet_row);
}

// texts: 1295-1297
void drop_sheet_cells(int row, int col) {
  rt::Trap t("Flex1_DragDrop");
  PointsState& ps = points_state();
  FlexGrid& g = template_grid();
  // Cleared before any return, so a drop that fails or is refused does not leave the drag pending.
  ps.sheet_drag_pending = 0;
  // The headings stay: a block is never written over row 0.
  if (row < 1) return;
  std::string content;
  if (!t([&] { content = read_all(kSheetDragFile); })) return;
  std::vector<Bytes> lines;
  {
    std::istringstream in(content);
    std::string l;
    while (std::getline(in, l)) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      lines.push_back(l);
    }
  }
  // Each cell takes two lines: one that starts with its sheet row and one with its contents. A
  // single line left over at the end is ignored, so 5 lines make 2 cells.
  const size_t pairs = lines.size() / 2;
  if (pairs == 0) return;  // an empty block drops nothing
  // Counts names that look like an element followed by an axis letter, such as "P1X"; a lone "X"
  // is too short to count.
  size_t axis_names = 0;
  for (size_t p = 0; p < pairs; ++p) {
    const Bytes name = rt::upper(rt::trim(cell_fields(lines[2 * p + 1]).first));
    if (name.size() >= 2 && (name.back() == 'X' || name.back() == 'Y' || name.back() == 'Z')) ++axis_names;
  }
  bool split = false;
  // Splitting is offered only for a drop on the name column with more than 70 % such names: 8 of
  // 10 asks, 7 of 10 does not.
  if (col == 1 && double(axis_names) / double(pairs) > 0.7)
    t([&] {
      split = platform::msgbox(frame::text(1295), platform::kYesNo + platform::kQuestion, frame::text(1296, 1297)) ==
              platform::kYes;
    });
  int r = row;
  for (size_t p = 0; p < pairs; ++p, ++r) {
    const Bytes head = lines[2 * p];
    const double sheet_row = number_or_zero(head.substr(0, head.find(';')));
    // Grown with 30 spare entries so that it is not resized for each row: a first drop on row 12
    // makes 42 entries, the new ones 0.
    if (ps.misco_sheet_rows.size() <= size_t(r)) ps.misco_sheet_rows.resize(size_t(r) + 30, 0);
    // Clamped before the conversion to int, which would be undefined for a value out of range; a
    // value that is not finite becomes 0.
    ps.misco_sheet_rows[size_t(r)] = std::isfinite(sheet_row) ? int(std::clamp(std::round(sheet_row), -1e9, 1e9)) : 0;
    const auto [first, second] = cell_fields(lines[2 * p + 1]);
    if (g.rows() - 1 < r) g.set_rows(r + 1);
    // The sheet row is recorded even when the column lies outside the grid; only the text is
    // passed over.
    if (col >= g.cols()) continue;
    if (split) {
      Bytes element, axis;
      if (!first.empty()) {
        const char last = char(std::toupper(static_cast<unsigned char>(first.back())));
        // The letter is stored in upper case whatever the source had: "P1x" becomes element "P1"
        // and axis "X".
        if (last == 'X' || last == 'Y' || last == 'Z') axis = Bytes(1, last), element = first.substr(0, first.size() - 1);
      }
      g.set_text(r, col, element);
      g.set_text(r, col + 1, axis);
    } else {
      g.set_text(r, col, first);
      if (col == 1 && second) g.set_text(r, 2, *second);
    }
    // A default heading for the results column; a heading already in the row is kept.
    if (col == 1 && g.text(r, 3).empty()) g.set_text(r, 3, "DESV");
  }
}

// texts: 1294 1300-1317 4905
void open_list_popup(int mode) {
  FlexGrid& g = template_grid();
  std::vector<std::pair<int, Bytes>> items;
  int context = 0;
  const bool clip = clipboard_has_text();
  // Mode 145 picks the menu by the current column; any other mode gets the menu for switching CAD
  // entities. The item numbers are the ones misco_popup_Click acts on, so both have to change
  // together.
  if (mode == 145) {
    const int col = g.col();
    if (col == 1 || col == 4) {
      items = {{0, frame::text(1301)}};
      // The paste item is offered only when the clipboard holds text, and is numbered last so that
      // the others keep their numbers without it.
      if (clip) items.push_back({1, frame::text(4905)});
      // Columns 1 and 4 share a menu, so the context has to tell them apart: 4 stands for column 1
      // and 5 for column 4.
      context = col == 1 ? 4 : 5;
    } else if (col == 2) {
      items = {{0, frame::text(1302)}, {1, frame::text(1300)}, {2, frame::text(1294)}, {3, frame::text(1303)},
               {4, frame::text(1304)}, {5, frame::text(1305)}, {6, frame::text(1306)}};
      if (clip) items.push_back({7, frame::text(4905)});
      context = 2;
    } else if (col == 3) {
      for (int i = 0; i <= 7; ++i) items.push_back({i, frame::text(1307 + i)});
      if (clip) items.push_back({8, frame::text(4905)});
      context = 3;
    } else {
      return;
    }
  } else {
    for (int i = 0; i <= 2; ++i) items.push_back({i, frame::text(1315 + i)});
    for (int i = 3; i <= 6; ++i) items.push_back({i, "-"});
    context = 1;
  }
  templates::open_shared_popup(0, context, items);
}

// texts: 4549-4553
bool misco_popup_Click(int index) {
  PointsState& ps = points_state();
  const int context = ps.misco_popup_context;
  // False tells the caller that no popup context of this list was set and nothing was done.
  if (context == 0) return false;
  rt::Trap t("contextual_Click ");
  FlexGrid& g = template_grid();
  // Reset before the action runs, so one opened popup answers a single choice even if the action
  // fails.
  ps.misco_popup_context = 0;
  t([&] {
    if (context == 4 || context == 5) {
      const int col = context == 4 ? 1 : 4;
      if (index == 0) fill_column(col, "");
      if (index == 1) paste_column(col);
    } else if (context == 2) {
      // The item number is the index here, so the order must follow the items built for column 2
      // in open_list_popup.
      static const char* codes[] = {"D.N.", "T", "TP", "X", "Y", "Z", ""};
      if (index >= 0 && index <= 6) fill_column(2, codes[index]);
      if (index == 7) paste_column(2);
    } else if (context == 3) {
      // Indexed by the item number as well, in the order of the column 3 menu.
      const Bytes values[] = {frame::text(4549), "MED", frame::text(4550), "DESV", frame::text(4551),
                              frame::text(4552), frame::text(4553), ""};
      if (index >= 0 && index <= 7) fill_column(3, values[index]);
      if (index == 8) paste_column(3);
    } else if (context == 1 && (index == 0 || index == 1)) {
      const int flag = index == 0 ? 1 : 0;
      cad_io::IgesSession& iges = cad_io::iges_session();
      cad_io::State& cad = cad_io::state();
      // The flags belong to the list of the CAD file loaded last; without
      // one only the column changes.
      std::vector<int>* flags = iges.iges_file_loaded  ? &iges.iges_entity_selected
                                : cad.vda_file_loaded ? &cad.entity_import_flags
                                                      : nullptr;
      for (int r = 1; r < g.rows(); ++r) {
        g.set_text(r, 6, index == 0 ? "SI" : "NO");
        if (!flags) continue;
        // In an IGES list the row number is the entity number; otherwise column 3 holds it. Entity
        // 3 sets flags[2], and a number below 1 or beyond the list changes the column only.
        const double e = iges.iges_file_loaded ? r : number_or_zero(g.text(r, 3));
        if (e >= 1 && e <= double(flags->size())) (*flags)[size_t(e) - 1] = flag;
      }
    }
  });
  return true;
}

void toggle_cad_entity(int row) {
  // An IGES list keeps its switches through its own cell click.
  if (cad_io::iges_session().iges_file_loaded) return;
  FlexGrid& g = template_grid();
  // Anything other than "SI", a blank cell included, switches to "SI".
  g.set_text(row, 6, rt::trim(g.text(row, 6)) == "SI" ? "NO" : "SI");
}

// texts: 1246 1247 4906 4907
void template_button(int index) {
  rt::Trap t("Command1_Click ");
  PointsState& ps = points_state();
  FlexGrid& g = template_grid();
  switch (index) {
    case 0:
      t([] { forms::Vorlan().setCursor(Qt::SizeAllCursor); });
      // Drops the former target column: assign_elements does nothing until a column of 1 or more
      // is set.
      ps.assign_target_col = -1;
      return;
    case 1:
      assign_elements();
      return;
    case 2:
      read_alias_file();
      return;
    case 3:
      t([&] {
        g.clear_cells();
        g.set_text(0, 1, frame::text(1246));
        g.set_text(0, 2, frame::text(1247));
        g.set_text(0, 3, frame::text(4906));
        g.set_text(0, 4, frame::text(4907));
      });
      t([] { rt::replace_file(kSheetDragFile, ""); });
      // The rows of the cleared list came from nowhere now.
      std::fill(ps.misco_sheet_rows.begin(), ps.misco_sheet_rows.end(), 0);
      return;
    case 5:
      write_alias_file();
      return;
    default:
      return;
  }
}

namespace {

// texts: 1236-1245 4987-4988 5033
void assign_elements() {
  rt::Trap t("Command1_Click ");
  PointsState& ps = points_state();
  // The assignments go into the workspace's one table, under its options:
  // saved with the template, taken by a run, deleted by hand like any other.
  const commands::Options& o = commands::options();
  if (ps.assign_target_col < 1) return;
  if (o.assign_horizontal == 1) {
    t([] { frame::show_message(frame::text(1236, 1237)); });
    return;
  }
  forms::VorlanForm& v = forms::Vorlan();
  FlexGrid& list = template_grid();
  FlexGrid& results = *v.flex1;
  FlexGrid& sheet = *v.Flex2;
  // The column of the results grid that holds the axis differs when a PC-DMIS report is loaded.
  const int axis_col = templates::grid_state().pcdmis_report_loaded == 1 ? 2 : 1;
  bool name_missing = false, heading_missing = false, heading_empty = false, full = false;
  for (int r = 1; r < list.rows(); ++r) {
    Bytes name = rt::trim(list.text(r, 1));
    const Bytes code = rt::ltrim(list.text(r, 2));
    const Bytes heading = rt::upper(rt::ltrim(list.text(r, 3)));
    // An alternative name in column 4 replaces the name of column 1 for the search in the results.
    if (!rt::trim(list.text(r, 4)).empty()) name = list.text(r, 4);
    // Blank rows are passed over here, so they do not raise the missing-heading message.
    if (name.empty() && code.empty() && heading.empty()) continue;
    const int kind = characteristic_kind(code);
    const Bytes column_heading = list.text(r, 3);
    int j = 0;
    // Headings are compared exactly, case included, and the last equal one wins. Column 0 is not
    // searched, so j = 0 means not found.
    for (int c = 1; c < results.cols(); ++c)
      if (!column_heading.empty() && results.text(0, c) == column_heading) j = c;
    if (j == 0) {
      (column_heading.empty() ? heading_empty : heading_missing) = true;
      continue;
    }
    int k = 0;
    const Kind* accepted = kind > 0 ? &kinds()[size_t(kind - 1)] : nullptr;
    // The first row with the right name and an accepted axis is taken: code "LARGO" is kind 6 and
    // matches a row whose axis reads ANC or LARG. An unknown code has no accepted axes, so the
    // loop does not run and the row is reported with the missing names.
    for (int row = 1; row < results.rows() && k == 0 && accepted; ++row) {
      if (rt::trim(results.text(row, 0)) != name) continue;
      const Bytes axis = rt::trim(results.text(row, axis_col));
      for (const char* ok : accepted->axes)
        if (axis == ok) k = row;
    }
    if (k == 0) {
      name_missing = true;
      continue;
    }
    // A row that did not come from a drop has sheet row 0.
    const int sheet_row = size_t(r) < ps.misco_sheet_rows.size() ? ps.misco_sheet_rows[size_t(r)] : 0;
    // A second press finds the assignment made and leaves it.
    bool made = false;
    for (int n = 1; n <= templates::assignment_count() && !made; ++n) {
      const templates::TemplateAssignment& e = templates::assignment(n);
      made = e.result_col == j && e.result_row == k && e.sheet_col == ps.assign_target_col && e.sheet_row == sheet_row;
    }
    if (made) continue;
    templates::TemplateAssignment e;
    e.result_col = j, e.result_row = k, e.sheet_col = ps.assign_target_col, e.sheet_row = sheet_row;
    // Inversion takes precedence when both options are on: 2 inverted, 1 without sign, 0 as it
    // stands.
    e.sign_mode = o.assign_inverted_sign == 1 ? 2 : (o.assign_without_sign == 1 ? 1 : 0);
    // Named as a drop from that results row is, so that a run finds it: the
    // list's name alone is only the row's first column.
    templates::RowNames names = templates::result_row_names(results, k);
    e.label = std::move(names.label), e.value_text = std::move(names.axis), e.column_header = column_heading;
    if (!templates::append_assignment(e)) {
      // Stops at the first refused assignment; those already made stay, and the message waits
      // until after the loop.
      full = true;
      break;
    }
    templates::report_state().assignments_changed = 1;
    t([&] {
      Bytes value = results.text(k, j);
      // The shown text follows the sign mode: "-0.12" without sign becomes " 0.12 ss".
      if (o.assign_without_sign == 1) {
        if (!value.empty() && value[0] == '-') value[0] = ' ';
        value += " ss";
      }
      if (o.assign_inverted_sign == 1) {
        // Read again from the results, so inversion starts from the plain value even if the sign
        // was just removed: "0.12" becomes "-0.12 si" and "-0.12" becomes " 0.12 si".
        value = results.text(k, j);
        if (!value.empty() && value[0] == '-') value[0] = ' ';
        else value = "-" + value;
        value += " si";
      }
      sheet.set_text(sheet_row, ps.assign_target_col, value);
      sheet.set_current(sheet_row, ps.assign_target_col);
      sheet.set_cell_fore_color(sheet_row, ps.assign_target_col, forms::rgb(128, 0, 0));
      sheet.set_cell_bold(sheet_row, ps.assign_target_col, true);
      sheet.set_cell_alignment(sheet_row, ps.assign_target_col, FlexGrid::kAlignLeftCentre);
      v.relacplant->addItem(rt::to_qstring(assignment_line(j, k, ps.assign_target_col, sheet_row)));
    });
  }
  if (full) t([] { frame::tell(5033); });
  // However many rows failed, at most one of these messages is shown; a missing name hides the
  // heading messages.
  if (name_missing) t([] { frame::show_message(frame::text(4987, 4988)); });
  else if (heading_missing && heading_empty) t([] { frame::show_message(frame::text(1239, 1241)); });
  else if (heading_missing) t([] { frame::show_message(frame::text(1242, 1243)); });
  else if (heading_empty) t([] { frame::show_message(frame::text(1244, 1245)); });
}

// texts: 38
void read_alias_file() {
  rt::Trap t("Command1_Click ");
  Bytes path;
  t([&] { templates::cogefile(path, frame::text(38), 0); });
  if (path.empty()) return;
  std::string content;
  if (!t([&] { content = read_all(path); })) return;
  FlexGrid& g = template_grid();
  // Names are compared trimmed and without regard to case. Each row with the name gets the
  // alternative, and a later entry for the same name replaces an earlier one.
  for (const auto& [name, alternative] : read_alias_list(content))
    for (int r = 1; r < g.rows(); ++r)
      if (rt::upper(rt::trim(g.text(r, 1))) == rt::upper(rt::trim(name))) g.set_text(r, 4, alternative);
}

void write_alias_file() {
  rt::Trap t("Command1_Click ");
  Bytes path;
  t([&] { templates::guardafile(path, frame::text(38)); });
  if (path.empty()) return;
  FlexGrid& g = template_grid();
  std::string out;
  for (int r = 1; r < g.rows(); ++r) {
    const Bytes name = rt::trim(g.text(r, 1)), alternative = rt::trim(g.text(r, 4));
    // Only rows with both names are written, one to a line: "P1" with alternative "H7" gives "P1
    // H7".
    if (!name.empty() && !alternative.empty()) out += name + " " + alternative + "\r\n";
  }
  frame::write_kept_file(path, out);
}

}  // namespace

}  // namespace measurement
