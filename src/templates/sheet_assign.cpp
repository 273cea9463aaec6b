/*
 * Lets the user pick cells of the results grid and drop them on the sheet grid, writing each value
 * to the output worksheet and recording an assignment that ties the two cells. A release in flex1
 * marks cells by colour and stores their list in a temporary file; a right press or a press on a
 * listed cell starts the carry. Flex2_MouseUp ends it: the list is read back, plan_drop works out
 * the targets, and drop_carried writes them. The remaining handlers colour, scroll to, extend or
 * delete what was assigned. Flags and positions shared by the handlers live in template_state()
 * and grid_state(), so the order of the mouse events matters.
 */
#include "templates/sheet_assign.h"

#include <QCursor>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <algorithm>
#include <filesystem>
#include <optional>

#include "commands/options.h"
#include "forms/forms.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "measurement/points_state.h"
#include "measurement/template_list.h"
#include "platform/dialogs.h"
#include "platform/drive.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "runtime/typed_number.h"
#include "templates/assignments.h"
#include "templates/grid_state.h"
#include "templates/menu_actions.h"
#include "templates/report_open.h"
#include "templates/report_state.h"
#include "templates/result_files.h"
#include "templates/popup_actions.h"
#include "templates/results_popup.h"
#include "templates/results_sort.h"
#include "templates/workbook_open.h"

namespace templates {

// ------------------------------------------------------------ window-free parts

rt::Bytes cell_list_line(int row, int col) {
  // The row text is padded to the next multiple of 14 with at least one blank: 4 characters become
  // 14, and exactly 14 become 28. The two numbers therefore stay apart however long the first is,
  // which read_cell_list needs.
  rt::Bytes line = printed_number(row);
  if (line.size() < 14) line.resize(14, ' ');
  else line.resize((line.size() / 14 + 1) * 14, ' ');
  return line + printed_number(col);
}

// Reads back what cell_list_line writes, and looser forms too: blanks, commas and tabs all
// separate. Blank lines are passed over silently but still counted, so the numbers put in
// `skipped` are true line numbers from 1. A line without exactly two whole numbers is left out and
// reading goes on.
std::vector<Cell> read_cell_list(std::string_view text, std::vector<int>* skipped) {
  std::vector<Cell> out;
  int n = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++n;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (rt::trim(line).empty()) continue;
    int numbers[2] = {};
    int got = 0;
    size_t p = 0;
    bool ok = true;
    while (ok && got < 2) {
      while (p < line.size() && (line[p] == ' ' || line[p] == ',' || line[p] == '\t')) ++p;
      size_t e = p;
      if (e < line.size() && line[e] == '-') ++e;
      while (e < line.size() && line[e] >= '0' && line[e] <= '9') ++e;
      const std::string_view word = line.substr(p, e - p);
      // The limit of nine characters keeps std::stoi within an int, as 999999999 still fits, so it
      // cannot throw here. The character after the digits must be a separator or the end of the
      // line, so "12x" is refused and not read as 12.
      if (word.empty() || word == "-" || word.size() > 9 ||
          (e < line.size() && line[e] != ' ' && line[e] != ',' && line[e] != '\t')) {
        ok = false;
        break;
      }
      numbers[got++] = std::stoi(rt::Bytes(word));
      p = e;
    }
    // Anything left after the second number refuses the line: "3 4 5" leaves "5", and "3,4,"
    // leaves a comma, which trimming does not remove.
    if (!ok || rt::trim(line.substr(p)).size() > 0) {
      if (skipped) skipped->push_back(n);
      continue;
    }
    out.emplace_back(numbers[0], numbers[1]);
  }
  return out;
}

// Without `chain` the cells keep their distances from the anchor, the leftmost cell of the topmost
// row. Cells (5,3) and (7,4) dropped at (10,2) go to (10,2) and (12,3), or to (10,2) and (11,4)
// when horizontal. With `chain` the gaps close up and only changes of column count. An empty list
// gives an empty plan.
DropPlan plan_drop(std::vector<Cell> cells, Cell drop, bool chain, bool keep_order, bool horizontal) {
  DropPlan plan;
  if (cells.empty()) return plan;
  Cell first = cells.front();
  int max_row = first.first, max_col = first.second;
  for (const Cell& c : cells) {
    if (c.first < first.first || (c.first == first.first && c.second < first.second)) first = c;
    max_row = std::max(max_row, c.first);
    max_col = std::max(max_col, c.second);
  }
  plan.height = max_row - first.first + 1;
  plan.width = max_col - first.second + 1;
  if (chain) {
    // Sorting by column, then row, makes one run of each column. With `keep_order` the click order
    // stands, and a return to an earlier column opens a new one: columns 1, 2, 1 fill three target
    // columns.
    if (!keep_order)
      std::sort(cells.begin(), cells.end(),
                [](const Cell& a, const Cell& b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
    // In a chain the extents are steps from the drop cell, not counts of cells. Cells (2,1),
    // (4,1), (9,3) give width 1 and height 1, since the column changes once and the longest run
    // takes one step.
    plan.width = 0;
    plan.height = 0;
    int run = 0;
    for (size_t i = 1; i < cells.size(); ++i) {
      if (cells[i].second != cells[i - 1].second) {
        ++plan.width;
        run = 0;
      } else {
        plan.height = std::max(plan.height, ++run);
      }
    }
  }
  // `l` is the offset along a source column and `m` the offset across columns. In a chain they are
  // carried from cell to cell, so the three cells above get (0,0), (1,0) and (0,1).
  int l = 0, m = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (!chain) {
      l = cells[i].first - first.first;
      m = cells[i].second - first.second;
    } else if (i > 0) {
      if (cells[i].second == cells[i - 1].second) {
        ++l;
      } else {
        ++m;
        l = 0;
      }
    }
    // Horizontal placing swaps the two offsets, so a column of results fills a row of the sheet.
    plan.targets.push_back(horizontal ? Cell{drop.first + m, drop.second + l} : Cell{drop.first + l, drop.second + m});
  }
  // The cells go back in the order used for the targets. Callers pair the two lists by index and
  // must not use their own unsorted list.
  plan.cells = std::move(cells);
  return plan;
}

// Which columns name a row depends on the loaded report: with the metrolog flag at 1, column 0 is
// the label and column 1 the axis; otherwise the label joins columns 0 and 1 and the axis is in
// column 2.
RowNames result_row_names(const forms::FlexGrid& results, int row) {
  if (grid_state().metrolog_report_loaded == 1) return {results.text(row, 0), results.text(row, 1)};
  return {results.text(row, 0) + " " + results.text(row, 1), results.text(row, 2)};
}

// Each grid row becomes two lines, its position and then its cells, each cell with a semicolon in
// front. Row 3, columns 2 to 4 holding a, b, c gives "3;2" and then ";a;b;c". Both ends of the
// ranges are included.
rt::Bytes sheet_block_text(const forms::FlexGrid& grid, int row1, int row2, int col1, int col2) {
  rt::Bytes out;
  for (int r = row1; r <= row2; ++r) {
    out += std::to_string(r) + ";" + std::to_string(col1) + "\r\n";
    for (int c = col1; c <= col2; ++c) out += ";" + grid.text(r, c);
    out += "\r\n";
  }
  return out;
}

int added_lines(std::string_view answer) {
  const rt::Bytes t = rt::decimal_points(rt::Bytes(answer));
  if (rt::trim(t).empty()) return 0;
  // A number past any range (1e400, a long row of digits) adds nothing,
  // like any count out of 1 to 200, instead of an overflow.
  const rt::TypedValue v = rt::leading_value(t);
  if (!v.ok() || !(v.value > -1e9 && v.value < 1e9)) return 0;
  // Halves go to the even number: "2.5" adds 2, "0.5" rounds to 0 and adds nothing, and "200.5"
  // rounds to 200 and still counts.
  const int n = rt::round_half_even(v.value);
  return n < 1 || n > 200 ? 0 : n;
}

// Qt returns -1 for a point outside the rows or columns, which happens when a drag leaves the grid
// or the grid does not fill its view. Such a point is taken to the first or last line on that
// side, so callers get a real cell as long as the grid has any.
Cell cell_at(const forms::FlexGrid& grid, int x, int y) {
  int row = grid.rowAt(y), col = grid.columnAt(x);
  if (row < 0) row = y < 0 ? 0 : grid.rows() - 1;
  if (col < 0) col = x < 0 ? 0 : grid.cols() - 1;
  return {row, col};
}

// ------------------------------------------------------------ handlers

namespace {

// The low three bits hold the modifier keys and 2 is Ctrl; Ctrl with Shift gives 3 and does not
// count.
bool ctrl_alone(int shift) { return (shift & 7) == 2; }

// The background colour in the grid is itself the mark, so whatever recolours a cell also unmarks
// it for this test. The range check lets positions read from the list file be passed in directly.
bool marked(const forms::FlexGrid& g, int r, int c) {
  return r >= 0 && c >= 0 && r < g.rows() && c < g.cols() && g.cell_back_color(r, c) == kMarkColor;
}
// Colour and text style are set together but read apart: flex1_MouseUp tests the colour, while
// drop_carried tests the style, which survives a highlight that changes just the background.
void mark(forms::FlexGrid& g, int r, int c) {
  g.set_cell_back_color(r, c, kMarkColor);
  g.set_cell_text_style(r, c, kPickedTextStyle);
}
// Positions from the list file or from assignments may lie beyond a grid that has since become
// smaller, so those are ignored. Zero clears both the mark and any highlight.
void restore(forms::FlexGrid& g, int r, int c) {
  if (r < 0 || c < 0 || r >= g.rows() || c >= g.cols()) return;
  g.set_cell_back_color(r, c, 0);
  g.set_cell_text_style(r, c, 0);
}

// A list that cannot be read counts as nothing picked, so the handlers need no case of their own
// for it.
std::vector<Cell> picked_cells() {
  try {
    return read_cell_list(read_whole_file(kPickedCellsFile.path()));
  } catch (const rt::Error&) {
    return {};
  }
}

// The file is replaced as a whole; an empty list leaves an empty file, which reads back as no
// cells.
void write_cells(const frame::TempFile& file, const std::vector<Cell>& cells) {
  rt::Bytes text;
  for (const Cell& c : cells) text += cell_list_line(c.first, c.second) + "\r\n";
  rt::replace_file(file.path(), text);
}

// repaint draws at once. The spreadsheet calls that follow block the event loop, so a plain update
// would show the text only after they are done.
void show_sheet_status(const rt::Bytes& text) {
  QLineEdit* t4 = forms::Vorlan().Text4;
  t4->setStyleSheet(QStringLiteral("background-color: rgb(255, 0, 0)"));
  t4->raise();
  t4->setVisible(true);
  t4->setText(rt::to_qstring(text));
  t4->repaint();
}

// Text1 over the block of `cells` of `grid`, as the drag image.
void place_drag_image(forms::FlexGrid& grid, int row1, int row2, int col1, int col2) {
  QPlainTextEdit* image = forms::Vorlan().Text1;
  if (!image) return;
  // visualRect is relative to the viewport, while setGeometry needs the coordinates of the image's
  // parent, hence the mapping. The size is that of the first cell times the number of columns and
  // rows.
  const QRect first = grid.visualRect(grid.model()->index(row1, col1));
  const QPoint at = grid.viewport()->mapTo(image->parentWidget(), first.topLeft());
  image->setGeometry(at.x(), at.y(), (col2 - col1 + 1) * first.width(), (row2 - row1 + 1) * first.height());
  image->raise();
  image->show();
}

void redisplay_workbook() {
  GridState& g = grid_state();
  // The flag is set just for this call, and must go back to 0 so that a later use of
  // openoutput_Click by the user is not affected.
  g.redisplay_without_dialog = 1;
  openoutput_Click();
  g.redisplay_without_dialog = 0;
}

// The worksheet the drops write to, the office and the workbook prepared;
// empty when it cannot be reached (the user was told).
std::optional<platform::Worksheet> drop_worksheet() {
  rt::Trap t("Flex2_MouseUp ");
  GridState& g = grid_state();
  frame::State& s = frame::state();
  if (!s.excel_app) {
    // Set as the last step of the start, so it stays false when any call before it fails, and the
    // drop then ends without a worksheet.
    bool started = false;
    t([&] {
      s.excel_app = frame::start_spreadsheet(frame::text(2643));
      if (!s.excel_app) rt::raise(rt::kCannotCreateObject);
      s.excel_app->SetInteractive(false);
      s.excel_app->SetVisible(s.spreadsheet_visible == 1);
      started = true;
    });
    if (!started) return std::nullopt;
  }
  s.excel_started = 1;
  platform::SpreadsheetApp& xl = *s.excel_app;
  rt::Bytes& file = sheet_workbook_path();
  // Turned off when an old file of the temporary name cannot be removed. The new workbook is then
  // used as it stands, unsaved, instead of being opened from disk.
  bool save_and_open = true;
  std::optional<platform::Workbook> added;
  if (rt::trim(g.output_workbook_path).empty()) {
    t([&] { added = xl.Workbooks().Add(); });
    // `file` refers to the shared workbook path, so this one assignment sets both that and the
    // output path, and later drops find the same workbook.
    file = g.output_workbook_path = frame::temp_path(kNewWorkbookName);
    frame::list_for_deletion(file);
    std::error_code e;
    const auto host = platform::map_path(file);
    if (std::filesystem::exists(host, e) && (!std::filesystem::remove(host, e) || e)) {
      frame::show_message(frame::text(163, 164) + "\r\r" + frame::text(166, 167));
      save_and_open = false;
    } else {
      t([&] { added->Worksheets().Item(1).SaveAs(file); });
      anade_file_a_la_lista(file);
    }
  }
  // If Open fails for a workbook just added, the added one remains in use; for an existing path
  // `book` stays empty and the function gives up below.
  std::optional<platform::Workbook> book = added;
  if (save_and_open) {
    t([&] {
      xl.SetDisplayAlerts(false);
      book = xl.Workbooks().Open(file);
    });
    anade_file_a_la_lista(file);
  }
  t([&] {
    xl.SetDisplayAlerts(true);
    // Manual calculation keeps the spreadsheet from recalculating after each cell written, and
    // calculating before a save still brings the saved formulas up to date.
    xl.SetCalculation(platform::kCalculationManual);
    xl.SetCalculateBeforeSave(true);
    xl.SetVisible(s.spreadsheet_visible == 1);
  });
  if (!book) return std::nullopt;
  try {
    // Worksheets count from 1, so an index not yet set, 0, takes the first sheet.
    platform::Worksheet sheet = book->Worksheets().Item(std::max(1, g.output_sheet_index));
    anade_file_a_la_lista(book->FullName());
    try {
      sheet.Activate();
    } catch (const rt::Error& e) {
      // These two errors mean that the sheet cannot be used, and are told to the user; others are
      // passed on to the caller.
      if (e.number() != rt::kObjectNotSet && e.number() != rt::kApplicationError) throw;
      frame::show_message(frame::text(2635, 2636));
      return std::nullopt;
    }
    return sheet;
  } catch (const rt::Error& e) {
    if (e.number() != rt::kObjectNotSet && e.number() != rt::kApplicationError &&
        e.number() != rt::kSubscriptOutOfRange)
      throw;
    frame::show_message(frame::text(2633) + "\r\r" + frame::text(2634));
    return std::nullopt;
  }
}

// The drop: the carried results cells placed on the sheet grid from `drop`.
void drop_carried(forms::FlexGrid& sheet, Cell drop) {
  GridState& g = grid_state();
  TemplateState& ts = template_state();
  auto& v = forms::Vorlan();
  forms::FlexGrid& results = *v.flex1;
  frame::State& s = frame::state();
  const commands::Options& o = commands::options();

  // What was carried: the entries of the list whose cell is still marked.
  std::vector<Cell> cells;
  // The list may be older than the marks: a cell that lost its picked style, or that lies past the
  // grid's end, is not carried.
  for (const Cell& c : picked_cells())
    if (c.first < results.rows() && c.second < results.cols() &&
        results.cell_text_style(c.first, c.second) == kPickedTextStyle)
      cells.push_back(c);
  write_cells(kCarriedCellsFile, cells);
  const bool chain = s.encadena_celdas_flag == 1;
  const DropPlan plan = plan_drop(cells, drop, chain, o.memorize_click_order == 1, o.assign_horizontal == 1);
  // The chain may have sorted the cells, so the file is written again in the order in which they
  // are placed.
  if (chain) write_cells(kCarriedCellsFile, plan.cells);

  const int across = o.assign_horizontal == 1 ? plan.height : plan.width;
  const int down = o.assign_horizontal == 1 ? plan.width : plan.height;
  // The grid size is enlarged before any cell is placed, so the redisplay cannot undo a placed
  // one. With 10 columns, a block 3 wide dropped at column 8 needs 8 + 3 + 1 = 12, so the size
  // becomes 13.
  if (g.sheet_grid_cols < drop.second + across + 1 || g.sheet_grid_rows < drop.first + down + 1) {
    if (g.sheet_grid_cols < drop.second + across + 1) g.sheet_grid_cols = drop.second + across + 2;
    if (g.sheet_grid_rows < drop.first + down + 1) g.sheet_grid_rows = drop.first + down + 2;
    if (g.output_workbook_loaded == 1) redisplay_workbook();
  }
  std::optional<platform::Worksheet> worksheet = drop_worksheet();
  if (!worksheet) return;

  // 2 inverts the sign, 1 drops it, 0 leaves it; when both options are on, inverting wins.
  const int sign_mode = o.assign_inverted_sign == 1 ? 2 : o.assign_without_sign == 1 ? 1 : 0;
  for (size_t i = 0; i < plan.cells.size(); ++i) {
    const auto [rr, rc] = plan.cells[i];
    const auto [tr, tc] = plan.targets[i];
    if (sheet.rows() < tr + 1) sheet.set_rows(tr + 1);
    if (sheet.cols() < tc + 1) sheet.set_cols(tc + 1);
    sheet.setCurrentCell(tr, tc);
    const rt::Bytes header = results.text(0, rc);
    results.setCurrentCell(rr, rc);
    const rt::Bytes value = results.text(rr, rc);
    sheet.set_text(tr, tc, value);
    restore(results, rr, rc);
    try {
      // The grid counts from 0 and the worksheet from 1, so grid cell (0,0) is worksheet cell
      // (1,1). The worksheet gets the value as the results show it; the sign mode shapes just the
      // grid text below. A failure here ends the drop, and the cells placed before it keep their
      // assignments.
      worksheet->Cells(tr + 1, tc + 1).SetValue(platform::CellValue(std::string(value)));
    } catch (const rt::Error& e) {
      if (e.number() != rt::kObjectNotSet && e.number() != rt::kApplicationError) throw;
      frame::show_message(frame::text(2637, 2638));
      return;
    }
    sheet.set_text(tr, tc, marked_sheet_text(value, sign_mode));
    sheet.set_cell_fore_color(tr, tc, forms::rgb(128, 0, 0));
    sheet.set_cell_bold(tr, tc, true);
    TemplateAssignment a;
    a.result_col = rc;
    a.result_row = rr;
    a.sheet_col = tc;
    a.sheet_row = tr;
    a.horizontal = o.assign_horizontal == 1 ? 1 : 0;
    a.sign_mode = sign_mode;
    // One less than the number of result columns selected, the same for each cell of this drop.
    a.span = ts.results_sel_col2 - ts.results_sel_col1;
    RowNames names = result_row_names(results, rr);
    a.label = std::move(names.label);
    a.value_text = std::move(names.axis);
    a.column_header = header;
    report_state().assignments_changed = 1;
    if (!append_assignment(a)) break;
    sheet.set_cell_alignment(tr, tc, forms::FlexGrid::kAlignLeftCentre);
    // Added after the assignment was accepted, so that list row i stays assignment i + 1, which
    // relacplant_MouseMove and the deletion in Flex2_MouseDown rely on.
    v.relacplant->addItem(rt::to_qstring(relation_line(rc, rr, tc, tr, frame::text(2639))));
    // The placed cell is no longer marked.
    ts.marked_cell_count = std::max(0, ts.marked_cell_count - 1);
  }
}

}  // namespace

void flex1_MouseDown(int button, int shift, int x, int y) {
  rt::Trap t("Flex1_MouseDown ");
  TemplateState& ts = template_state();
  forms::FlexGrid& g = *forms::Vorlan().flex1;
  ts.results_mouse_down = 1;
  g.setToolTip(rt::to_qstring(frame::text(2612)));
  if (button == 2) {
    // A right press moves the current cell only when a single cell is selected; otherwise the
    // selected range would be lost before it is carried.
    if (g.row() == g.row_sel() && g.col() == g.col_sel()) {
      const Cell c = cell_at(g, x, y);
      g.setCurrentCell(c.first, c.second);
    }
    forms::Vorlan().setCursor(Qt::SizeAllCursor);
    ts.results_carry_active = 1;
    return;
  }
  if (button != 1) return;
  ts.results_ctrl_held = ctrl_alone(shift) ? 1 : 0;
  // A press with Ctrl goes on picking, so it must not start a drag; the same holds when nothing is
  // marked.
  if (ts.results_ctrl_held == 1 || ts.marked_cell_count <= 0) return;
  const Cell under = cell_at(g, x, y);
  const std::vector<Cell> list = picked_cells();
  if (std::find(list.begin(), list.end(), under) == list.end()) return;
  // The drag image covers the smallest rectangle around all listed cells, even if some cells
  // inside it are not picked.
  int r1 = list.front().first, r2 = r1, c1 = list.front().second, c2 = c1;
  for (const Cell& c : list) {
    r1 = std::min(r1, c.first);
    r2 = std::max(r2, c.first);
    c1 = std::min(c1, c.second);
    c2 = std::max(c2, c.second);
  }
  g.setCurrentCell(r1, c1);
  place_drag_image(g, r1, r2, c1, c2);
  ts.block_drag_active = 1;
}

void flex1_MouseMove(int, int, int x, int y) {
  TemplateState& ts = template_state();
  auto& v = forms::Vorlan();
  forms::FlexGrid& g = *v.flex1;
  // The current cell follows the pointer only until a press, as moving it later would disturb the
  // selected range. flex1_LostFocus sets the flag back to 0.
  if (ts.results_mouse_down == 0) {
    const Cell c = cell_at(g, x, y);
    g.setCurrentCell(c.first, c.second);
    if (frame::state().app_mode != 145) g.setToolTip(rt::to_qstring(g.text(c.first, c.second)));
  }
  // Removes the red pair left by relacplant_MouseMove; -1 means that no pair is coloured.
  if (ts.drag_cell_col >= 0 && ts.drag_cell_row >= 0) {
    restore(g, ts.drag_cell_row, ts.drag_cell_col);
    v.Flex2->set_cell_back_color(ts.drag_sheet_row, ts.drag_sheet_col, 0);
    ts.drag_cell_col = ts.drag_cell_row = -1;
  }
}

void flex1_MouseUp(int button, int shift, int x, int y) {
  rt::Trap t("flex1_MouseUp ");
  TemplateState& ts = template_state();
  auto& v = forms::Vorlan();
  forms::FlexGrid& g = *v.flex1;
  v.unsetCursor();
  if (button == 2 || (button == 1 && g.row() == g.row_sel() && g.col() == g.col_sel())) {
    const Cell c = cell_at(g, x, y);
    if (button == 2) g.setCurrentCell(c.first, c.second);
  }
  if (button == 2) {
    ts.results_carry_active = 0;
    ts.block_drag_active = 0;
    v.Text1->hide();
    // The heading row, or the row just above the first one scrolled into view, gets the column's
    // action; other rows open the popup.
    if (g.row() == 0 || g.row() == g.top_row() - 1) {
      flex1_right_button(0, g.col());
    } else {
      open_shared_popup(kResultsPopupOwner, 0, {{1, frame::text(2617)}});
    }
    return;
  }
  if (button != 1) return;
  ts.block_drag_active = 0;
  v.Text1->hide();
  ts.results_sel_row1 = g.row();
  ts.results_sel_row2 = g.row_sel();
  ts.results_sel_col1 = g.col();
  ts.results_sel_col2 = g.col_sel();
  ts.results_ctrl_held = ctrl_alone(shift) ? 1 : 0;

  std::vector<Cell> list;
  // With Ctrl the new range is added to the earlier list; without it the earlier marks are cleared
  // and the list starts empty.
  if (ts.results_ctrl_held == 1) {
    list = picked_cells();
  } else {
    std::error_code e;
    if (std::filesystem::exists(platform::map_path(kPickedCellsFile.path()), e)) {
      forms::FlexGrid::BulkFill hold(g);
      for (const Cell& c : picked_cells()) restore(g, c.first, c.second);
      ts.marked_cell_count = 0;
      ts.marked_list_count = 0;
    }
  }
  if (ts.results_sel_row2 < ts.results_sel_row1) std::swap(ts.results_sel_row1, ts.results_sel_row2);
  if (ts.results_sel_col2 < ts.results_sel_col1) std::swap(ts.results_sel_col1, ts.results_sel_col2);
  // Both ends count, so 30 rows by 10 columns is 300 and passes, while 31 by 10 is 310 and asks
  // first. On a refusal nothing is marked, but without Ctrl the earlier marks are already gone.
  const long cells = long(ts.results_sel_row2 - ts.results_sel_row1 + 1) * (ts.results_sel_col2 - ts.results_sel_col1 + 1);
  if (cells <= 300 || platform::msgbox(frame::text(99), platform::kYesNo, "") == platform::kYes) {
    forms::FlexGrid::BulkFill hold(g);
    for (int r = ts.results_sel_row1; r <= ts.results_sel_row2; ++r)
      for (int c = ts.results_sel_col1; c <= ts.results_sel_col2; ++c) {
        if (r < 0 || c < 0) continue;
        // Each cell is toggled, so a second Ctrl click takes it out. It is appended to the list
        // either way, and the rebuild below sorts that out.
        if (marked(g, r, c)) {
          restore(g, r, c);
          --ts.marked_cell_count;
        } else {
          mark(g, r, c);
          ++ts.marked_cell_count;
        }
        list.emplace_back(r, c);
      }
  }
  // The list rebuilt: each marked cell once.
  write_cells(kCarriedCellsFile, list);
  // Keeps the first place of each cell, so the click order survives for a chained drop that asks
  // for it.
  std::vector<Cell> kept;
  for (const Cell& c : list)
    if (marked(g, c.first, c.second) && std::find(kept.begin(), kept.end(), c) == kept.end()) kept.push_back(c);
  write_cells(kPickedCellsFile, kept);
  ts.marked_list_count = int(kept.size());
}

void flex1_KeyDown(int shift) {
  if (ctrl_alone(shift)) template_state().results_ctrl_held = 1;
}
void flex1_KeyUp(int shift) {
  if (ctrl_alone(shift)) template_state().results_ctrl_held = 0;
}
void flex1_LostFocus() {
  template_state().results_mouse_down = 0;
  forms::Vorlan().flex1->setToolTip(QString());
}

void Flex2_DragOver(int x, int y) {
  forms::FlexGrid& g = *forms::Vorlan().Flex2;
  g.setFocus();
  const Cell c = cell_at(g, x, y);
  g.select(c.first, c.second, c.first, c.second);
}

void Flex2_DragDrop(int x, int y) {
  TemplateState& ts = template_state();
  // A block dragged with the left button becomes a carry, so both gestures end in Flex2_MouseUp as
  // a right release.
  if (ts.block_drag_active == 1) ts.results_carry_active = 1;
  Flex2_MouseUp(2, 0, x, y);
}

void Flex2_MouseUp(int button, int, int x, int y) {
  rt::Trap t("Flex2_MouseUp ");
  GridState& g = grid_state();
  TemplateState& ts = template_state();
  auto& v = forms::Vorlan();
  forms::FlexGrid& sheet = *v.Flex2;
  ts.sheet_refresh_pending = 0;
  v.unsetCursor();
  // Only a left release stores a selection; any other button leaves it at zeros.
  g.sheet_sel_col1 = g.sheet_sel_col2 = g.sheet_sel_row1 = g.sheet_sel_row2 = 0;
  if (button == 1) {
    g.sheet_sel_row1 = std::min(sheet.row(), sheet.row_sel());
    g.sheet_sel_row2 = std::max(sheet.row(), sheet.row_sel());
    g.sheet_sel_col1 = std::min(sheet.col(), sheet.col_sel());
    g.sheet_sel_col2 = std::max(sheet.col(), sheet.col_sel());
  }
  if (button != 2 || ts.results_carry_active != 1) {
    v.Text4->hide();
    return;
  }
  // Whatever way the drop ends, the carry is spent and the view kept.
  struct EndDrop {
    forms::FlexGrid& sheet;
    ~EndDrop() {
      TemplateState& ts = template_state();
      ts.results_carry_active = 0;
      ts.block_drag_active = 0;
      sheet.set_left_col(ts.sheet_left_col);
      sheet.set_top_row(ts.sheet_top_row);
      forms::Vorlan().Text4->hide();
      forms::Vorlan().Text1->hide();
    }
  };
  // Stored before `end` is created, since its destructor scrolls back to these values after the
  // drop has moved the current cell.
  ts.sheet_left_col = sheet.left_col();
  ts.sheet_top_row = sheet.top_row();
  EndDrop end{sheet};
  if (g.results_loaded == 0) {
    frame::tell(2626);
    return;
  }
  // Checked for the whole list before anything is written, so a drop that would pass the limit is
  // refused entirely and not cut short.
  if (g.assignment_count + ts.marked_list_count > kMaxAssignments) {
    frame::tell(2629);
    return;
  }
  show_sheet_status(frame::text(2630));
  const Cell drop = cell_at(sheet, x, y);
  sheet.setCurrentCell(drop.first, drop.second);
  t([&] { drop_carried(sheet, drop); });
}

void Flex2_MouseDown(int button, int shift, int x, int y) {
  rt::Trap t("Flex2_MouseDown ");
  GridState& g = grid_state();
  TemplateState& ts = template_state();
  auto& v = forms::Vorlan();
  forms::FlexGrid& sheet = *v.Flex2;
  forms::FlexGrid& results = *v.flex1;
  const Cell under = cell_at(sheet, x, y);
  const bool several = g.sheet_sel_row1 != g.sheet_sel_row2 || g.sheet_sel_col1 != g.sheet_sel_col2;
  if (button == 1) {
    // The press ends a column pick of the template list and starts the drag
    // of a block onto it: both are the list's own state, which its button
    // and its drop read.
    measurement::PointsState& ps = measurement::points_state();
    if (ps.assign_target_col < 0) {
      ps.assign_target_col = under.second;
      v.unsetCursor();
      t([] { forms::misco().Command1.at(1)->unsetCursor(); });
    }
    const bool inside = g.sheet_sel_row1 <= under.first && under.first <= g.sheet_sel_row2 &&
                        g.sheet_sel_col1 <= under.second && under.second <= g.sheet_sel_col2;
    if (inside || several) {
      ps.sheet_drag_pending = 1;
      frame::list_for_deletion(measurement::kSheetDragFile.path());
      t([&] {
        // The block goes to the file before the selection is zeroed below, as its bounds come from
        // there.
        rt::replace_file(measurement::kSheetDragFile.path(),
                         sheet_block_text(sheet, g.sheet_sel_row1, g.sheet_sel_row2, g.sheet_sel_col1, g.sheet_sel_col2));
      });
      sheet.setCurrentCell(g.sheet_sel_row1, g.sheet_sel_col1);
      place_drag_image(sheet, g.sheet_sel_row1, g.sheet_sel_row2, g.sheet_sel_col1, g.sheet_sel_col2);
      g.sheet_sel_col1 = g.sheet_sel_col2 = g.sheet_sel_row1 = g.sheet_sel_row2 = 0;
      ts.sheet_refresh_pending = 1;
    }
    sheet.setCurrentCell(under.first, under.second);
    const bool last_row = under.first == sheet.rows() - 1, last_col = under.second == sheet.cols() - 1;
    // `size` refers to the stored grid size, so the answer enlarges it directly before the
    // redisplay. An answer that adds nothing returns false and ends the press.
    auto ask_more = [&](int prompt, int& size) {
      platform::InputBox box;
      box.prompt = frame::text(prompt);
      box.title = frame::main_caption();
      box.default_text = "10";
      const int n = added_lines(platform::dialogs().input(box));
      if (n == 0) return false;
      size += n;
      redisplay_workbook();
      return true;
    };
    // Asks only on one outer edge, and not in the corner, where it would be unclear which way to
    // grow. With a stored size of 40, the question comes when row 40 is both pressed and the last.
    if (last_row && under.first == g.sheet_grid_rows && !last_col) {
      if (!ask_more(2620, g.sheet_grid_rows)) return;
    } else if (last_col && under.second == g.sheet_grid_cols && !last_row) {
      if (!ask_more(2621, g.sheet_grid_cols)) return;
    }
    // With Shift, the assigned cells in the rectangle between the last press and this one turn
    // green. The anchor moves at the end of the press, so each rectangle starts from the press
    // before.
    const int r1 = std::min(ts.sheet_anchor_row, under.first), r2 = std::max(ts.sheet_anchor_row, under.first);
    const int c1 = std::min(ts.sheet_anchor_col, under.second), c2 = std::max(ts.sheet_anchor_col, under.second);
    const int green = forms::rgb(0, 128, 0);
    for (int k = 1; k <= assignment_count(); ++k) {
      const TemplateAssignment& a = assignment(k);
      if (a.sheet_row == under.first && a.sheet_col == under.second) {
        if (a.result_row < results.rows() && a.result_col < results.cols()) {
          results.setCurrentCell(a.result_row, a.result_col);
          results.set_cell_back_color(a.result_row, a.result_col, green);
        }
        sheet.set_cell_back_color(under.first, under.second, green);
      } else if ((shift & 7) == 1 && r1 <= a.sheet_row && a.sheet_row <= r2 && c1 <= a.sheet_col &&
                 a.sheet_col <= c2) {
        sheet.set_cell_back_color(a.sheet_row, a.sheet_col, green);
      }
    }
    sheet.setCurrentCell(under.first, under.second);
    ts.sheet_anchor_col = under.second;
    ts.sheet_anchor_row = under.first;
    return;
  }
  if (button == 4) {
    int n = 0;
    // Searched from the end, so when several assignments share the cell the latest one is deleted.
    for (int k = assignment_count(); k >= 1 && n == 0; --k)
      if (assignment(k).sheet_row == under.first && assignment(k).sheet_col == under.second) n = k;
    if (n == 0) {
      frame::tell(2622);
      return;
    }
    sheet.set_cell_back_color(under.first, under.second, forms::rgb(128, 0, 0));
    // The second button, Cancel, is the default, so pressing Enter deletes nothing.
    const int answer = frame::tell(2623, platform::kOkCancel + platform::kDefault2);
    sheet.set_cell_back_color(under.first, under.second, 0);
    if (answer != platform::kOk) return;
    if (n - 1 < v.relacplant->count()) delete v.relacplant->takeItem(n - 1);
    sheet.set_text(under.first, under.second, rt::Bytes());
    sheet.set_cell_fore_color(under.first, under.second, 0);
    sheet.set_cell_bold(under.first, under.second, false);
    // A reference into the assignments, so the results cell is restored before remove_assignment
    // changes them.
    const TemplateAssignment& a = assignment(n);
    if (a.result_row < results.rows() && a.result_col < results.cols() &&
        results.cell_back_color(a.result_row, a.result_col) != 0)
      restore(results, a.result_row, a.result_col);
    remove_assignment(n);
    // The deletion is a change the template file does not hold yet.
    report_state().assignments_changed = 1;
    return;
  }
  if (button == 2) {
    if (several) {
      open_shared_popup(kSheetNamesOwner, 0, {{0, frame::text(2619)}});
    }
    // Clears the highlights of all assignments, testing the grid bounds first because an
    // assignment may refer to cells the current grids do not have.
    for (int k = 1; k <= assignment_count(); ++k) {
      const TemplateAssignment& a = assignment(k);
      if (a.result_row < results.rows() && a.result_col < results.cols() &&
          results.cell_back_color(a.result_row, a.result_col) != 0)
        restore(results, a.result_row, a.result_col);
      if (a.sheet_row < sheet.rows() && a.sheet_col < sheet.cols() && sheet.cell_back_color(a.sheet_row, a.sheet_col) != 0)
        sheet.set_cell_back_color(a.sheet_row, a.sheet_col, 0);
    }
  }
}

void Flex2_MouseMove(int, int, int x, int y) {
  TemplateState& ts = template_state();
  auto& v = forms::Vorlan();
  forms::FlexGrid& sheet = *v.Flex2;
  forms::FlexGrid& results = *v.flex1;
  if (ts.sheet_refresh_pending == 1) {
    ts.sheet_refresh_pending = 0;
    sheet.viewport()->update();
  }
  // During a carry the hover colours stay off, as restoring result cells would take away the marks
  // that the drop looks for.
  if (ts.results_carry_active == 1) return;
  if (ts.drag_cell_col >= 0 && ts.drag_cell_row >= 0) {
    restore(results, ts.drag_cell_row, ts.drag_cell_col);
    sheet.set_cell_back_color(ts.drag_sheet_row, ts.drag_sheet_col, 0);
    ts.drag_cell_col = ts.drag_cell_row = -1;
  }
  const Cell at = cell_at(sheet, x, y);
  // Move events come many times within one cell; the work below is done once per cell entered.
  if (at.first == ts.hover_sheet_row && at.second == ts.hover_sheet_col) return;
  const int count = assignment_count();
  for (int k = 1; k <= count; ++k) {
    const TemplateAssignment& a = assignment(k);
    if (a.sheet_row == ts.hover_sheet_row && a.sheet_col == ts.hover_sheet_col) {
      restore(results, a.result_row, a.result_col);
      results.setCurrentCell(a.result_row, a.result_col);
    }
  }
  if (ts.marked_cell_count == 1) restore(results, results.row(), results.col());
  ts.hover_sheet_col = at.second;
  ts.hover_sheet_row = at.first;
  bool any = false;
  // Several assignments may share the cell: each result is coloured, and the last one decides the
  // tooltip and the scrolling.
  for (int k = 1; k <= count; ++k) {
    const TemplateAssignment& a = assignment(k);
    if (a.sheet_row != at.first || a.sheet_col != at.second) continue;
    any = true;
    results.setCurrentCell(a.result_row, a.result_col);
    if (a.result_row < results.rows() && a.result_col < results.cols())
      results.set_cell_back_color(a.result_row, a.result_col, forms::rgb(0, 128, 128));
    sheet.setToolTip(rt::to_qstring(rt::trim(a.label) + " - " + rt::trim(a.value_text) + " - " + rt::trim(a.column_header)));
    // Scrolls the result to about the middle: a height of 400 with rows of 20 gives 400 / 40 = 10,
    // so row 50 is shown with row 40 on top. At most 20 rows are kept above, and the lower bound
    // of 1 avoids a division by zero.
    const int head = std::max(1, results.rowHeight(0));
    const int h = std::min(20, results.height() / (2 * head));
    results.set_top_row(std::max(1, a.result_row - h));
  }
  if (!any) sheet.setToolTip(QString());
}

void relacplant_MouseMove(int index) {
  TemplateState& ts = template_state();
  auto& v = forms::Vorlan();
  // List rows count from 0 and assignments from 1; an index outside the list, such as -1, does
  // nothing.
  const int k = index + 1;
  if (k < 1 || k > assignment_count()) return;
  const TemplateAssignment& a = assignment(k);
  // The pair is already red, so nothing is redrawn while the pointer stays on the same list row.
  if (a.result_col == ts.drag_cell_col && a.result_row == ts.drag_cell_row && a.sheet_col == ts.drag_sheet_col &&
      a.sheet_row == ts.drag_sheet_row)
    return;
  if (ts.drag_cell_col >= 0 && ts.drag_cell_row >= 0) {
    restore(*v.flex1, ts.drag_cell_row, ts.drag_cell_col);
    v.Flex2->set_cell_back_color(ts.drag_sheet_row, ts.drag_sheet_col, 0);
  }
  const int red = forms::rgb(255, 0, 0);
  v.flex1->set_cell_back_color(a.result_row, a.result_col, red);
  v.Flex2->set_cell_back_color(a.sheet_row, a.sheet_col, red);
  v.flex1->set_top_row(std::max(1, a.result_row));
  // Remembered so that the next move, here or over either grid, can remove the red again.
  ts.drag_cell_col = a.result_col;
  ts.drag_cell_row = a.result_row;
  ts.drag_sheet_col = a.sheet_col;
  ts.drag_sheet_row = a.sheet_row;
}

}  // namespace templates
