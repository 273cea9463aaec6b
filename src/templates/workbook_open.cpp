/*
 * Shows one worksheet of a template workbook in the sheet grid and lays the assigned results over
 * it. A load either asks for a workbook or, with redisplay_without_dialog at 1, shows the current
 * one again, which is how a sheet picked in the list reaches the grid. Both ways share one path:
 * get the office running, open the workbook, close the one shown before, size the grid, copy the
 * used range, then mark the assigned cells. The paths, sheet index and grid size live in the
 * shared grid state, so they carry over from one load to the next.
 */
#include "templates/workbook_open.h"

#include <QComboBox>
#include <QLineEdit>
#include <filesystem>

#include "forms/forms.h"
#include "frame/file_chooser.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "platform/dialogs.h"
#include "platform/drive.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "runtime/errors.h"
#include "runtime/trap.h"
#include "templates/assignments.h"
#include "templates/grid_state.h"
#include "templates/menu_actions.h"
#include "templates/number_text.h"
#include "templates/report_open.h"

namespace templates {

namespace {

constexpr frame::TempFile kNewWorkbook{kNewWorkbookName};
// A workbook with no sheet to show.
constexpr int kNoSheet = 8359;
// Cells whose text was cut to what a cell holds, and where the first is.
constexpr int kCutCells = 8830, kCutCellsColumn = 8831;


// The repaint is immediate because the load that follows keeps the event loop from drawing the
// text. With `red` false the style is left as it was, not reset.
void show_status(const rt::Bytes& text, bool red) {
  QLineEdit* t4 = forms::Vorlan().Text4;
  if (red) t4->setStyleSheet(QStringLiteral("background-color: rgb(255, 0, 0)"));
  t4->raise();
  t4->setVisible(true);
  t4->setText(rt::to_qstring(text));
  t4->repaint();
}

}  // namespace

// Mode 1 adds its suffix even to an empty result, while mode 2 leaves a text that is no number
// unchanged. Other modes return the result as it is.
rt::Bytes marked_sheet_text(std::string_view result, int sign_mode) {
  if (sign_mode == 1) return signed_text(result, 1) + " ss";
  if (sign_mode == 2) return number_of_text(result) ? signed_text(result, 2) + " si" : rt::Bytes(result);
  return rt::Bytes(result);
}

// The range counts from 1 and the grid from 0: a used range starting at row 3, column 2 puts its
// first text in grid cell (2, 1). Empty texts are skipped, so the caller must clear the grid first
// or old texts would remain. What falls beyond the grid is dropped.
void fill_sheet_grid(forms::FlexGrid& grid, const platform::UsedRangeTexts& range) {
  forms::FlexGrid::BulkFill hold(grid);
  for (int i = 0; i < range.rows && i < int(range.texts.size()); ++i) {
    const int r = range.row + i;
    if (r < 1 || r > grid.rows()) break;
    const auto& row = range.texts[size_t(i)];
    for (int j = 0; j < range.columns && j < int(row.size()); ++j) {
      const int c = range.column + j;
      if (c < 1 || c > grid.cols()) break;
      if (!row[size_t(j)].empty()) grid.set_text(r - 1, c - 1, row[size_t(j)]);
    }
  }
}

// Runs after the fill, since it replaces the workbook's own text in those cells. An assignment
// whose result lies outside the results grid is still marked, with an empty result; when two share
// a cell, the later one stays.
void mark_assigned_cells() {
  auto& v = forms::Vorlan();
  forms::FlexGrid& sheet = *v.Flex2;
  const forms::FlexGrid& results = *v.flex1;
  for (int k = 1; k <= assignment_count(); ++k) {
    const TemplateAssignment& a = assignment(k);
    if (a.sheet_row < 0 || a.sheet_col < 0 || a.sheet_row >= sheet.rows() || a.sheet_col >= sheet.cols()) continue;
    const bool in_results = a.result_row >= 0 && a.result_col >= 0 && a.result_row < results.rows() &&
                            a.result_col < results.cols();
    sheet.set_text(a.sheet_row, a.sheet_col,
                   marked_sheet_text(in_results ? results.text(a.result_row, a.result_col) : rt::Bytes(), a.sign_mode));
    sheet.set_cell_fore_color(a.sheet_row, a.sheet_col, forms::rgb(128, 0, 0));
    sheet.set_cell_bold(a.sheet_row, a.sheet_col, true);
    sheet.set_cell_alignment(a.sheet_row, a.sheet_col, forms::FlexGrid::kAlignLeftCentre);
  }
}

void openoutput_Click() {
  rt::Trap t("openoutput_Click ");
  t([] { openoutput_mClick(); });
}

// The list counts from 0 and worksheets from 1, so entry 2 shows sheet 3.
void Hojas2_Click(int index) {
  GridState& g = grid_state();
  if (index < 0 || g.output_workbook_loaded != 1) return;
  g.output_sheet_index = index + 1;
  g.redisplay_without_dialog = 1;
  openoutput_Click();
}

void openoutput_mClick() {
  rt::Trap t("openoutput_mClick ");
  GridState& g = grid_state();
  frame::State& s = frame::state();
  auto& v = forms::Vorlan();
  g.sheet_sel_col1 = g.sheet_sel_col2 = g.sheet_sel_row1 = g.sheet_sel_row2 = 0;
  const bool choice = g.redisplay_without_dialog != 1;
  // This is a reference: assigning to it changes the shared path at once, so the old value has to
  // be copied before anything else.
  rt::Bytes& excel_workbook_path = sheet_workbook_path();
  // The workbook the grid showed before this load: the one to close after.
  const rt::Bytes previous = excel_workbook_path;
  rt::Bytes path;
  if (!choice) {
    path = g.output_workbook_path;
    show_status(frame::text(4592) + rt::ltrim(path), false);
  } else {
    // Answering no leaves before any path or assignment changes.
    if (g.assignment_count > 0 &&
        frame::show_message(frame::text(4593, 4594), platform::kYesNo) == platform::kNo)
      return;
    path = frame::choose_file(frame::text(4595), g.workbook_folder, excel_workbook_path);
    if (path.empty()) return;
    g.output_workbook_path = excel_workbook_path = path;
    g.workbook_folder = frame::folder_of(path);
    std::error_code e;
    if (!std::filesystem::is_regular_file(platform::map_path(path), e)) {
      frame::tell(4598);
      v.Text4->hide();
      return;
    }
    show_status(frame::text(4599) + rt::ltrim(frame::file_name_of(path)), true);
    borrarasignaciones_mClick();
    g.picked_sheet_column = 0;
  }

  // From here on every return hides the status box, early ones included.
  struct HideStatus {
    ~HideStatus() { forms::Vorlan().Text4->hide(); }
  } hide_status;
  if (!s.excel_app) {
    bool started = false;
    t([&] {
      s.excel_app = frame::start_spreadsheet(frame::text(2643));
      if (!s.excel_app) rt::raise(rt::kCannotCreateObject);
      s.excel_app->SetInteractive(false);
      started = true;
    });
    if (!started) return;
  }
  s.excel_started = 1;
  platform::SpreadsheetApp& xl = *s.excel_app;

  // A blank path gets a new workbook, saved under the temporary name so that the open below can
  // find it like any other.
  if (rt::trim(path).empty()) {
    platform::Workbook added = xl.Workbooks().Add();
    excel_workbook_path = g.output_workbook_path = path = kNewWorkbook.path();
    frame::list_for_deletion(path);
    std::error_code e;
    std::filesystem::remove(platform::map_path(path), e);
    // Removing a file that does not exist sets no error, so `e` means a real failure.
    if (e || std::filesystem::exists(platform::map_path(path))) {
      frame::show_message(frame::text(163, 164) + "\r\r" + frame::text(166, 167));
      // The added workbook would stay open and unlisted.
      t([&] { added.Close(false); });
      return;
    }
    t([&] { added.Worksheets().Item(1).SaveAs(path); });
    anade_file_a_la_lista(excel_workbook_path);
  }

  // An empty file holds no sheet, though the office would open it as a new
  // workbook: said once, and the grid keeps showing the workbook it showed.
  std::error_code size_error;
  // A size that cannot be read is not taken for empty; the open below then decides.
  if (std::filesystem::file_size(platform::map_path(excel_workbook_path), size_error) == 0 && !size_error) {
    frame::show_message(frame::text(kNoSheet) + "\r" + excel_workbook_path);
    if (choice) g.output_workbook_path = excel_workbook_path = previous;
    return;
  }
  // A workbook the office cannot open (damaged, or no workbook at all) is
  // named once; the grid keeps showing the workbook it showed.
  bool opened = false;
  try {
    xl.SetDisplayAlerts(false);
    xl.Workbooks().Open(excel_workbook_path);
    opened = true;
  } catch (const rt::Error&) {
  }
  if (!opened) {
    t([&] { xl.SetDisplayAlerts(true); });
    frame::show_message(frame::text(4598) + "\r" + excel_workbook_path);
    if (choice) g.output_workbook_path = excel_workbook_path = previous;
    return;
  }
  anade_file_a_la_lista(excel_workbook_path);
  t([&] {
    xl.SetDisplayAlerts(true);
    xl.SetCalculation(platform::kCalculationManual);
    xl.SetCalculateBeforeSave(true);
    xl.SetVisible(s.spreadsheet_visible == 1);
  });

  // Only the workbook the grid showed before goes; others the user or the
  // runs opened stay.
  if (!previous.empty() && rt::upper(rt::trim(previous)) != rt::upper(rt::trim(excel_workbook_path))) {
    t([&] { close_workbook_unsaved(xl, previous); });
  }

  forms::FlexGrid& grid = *v.Flex2;
  int sheets = 0;
  t([&] { sheets = xl.ActiveWorkbook().Worksheets().Count(); });
  grid.clear_cells();
  grid.set_rows(0);
  grid.set_cols(0);
  if (choice) {
    g.output_sheet_index = 1;
    s.template_sheet_index = 1;
    v.Hojas2->clear();
    t([&] {
      platform::Worksheets all = xl.ActiveWorkbook().Worksheets();
      for (int k = 1; k <= sheets; ++k)
        v.Hojas2->addItem(rt::to_qstring(frame::text(4602) + std::to_string(k) + ": " + all.Item(k).Name()));
    });
    v.Hojas2->setCurrentIndex(g.output_sheet_index - 1);
    g.sheet_grid_cols = g.sheet_grid_rows = 20;
  }
  g.output_workbook_path = path;
  grid.set_fixed(0, 0);
  // The extra row and column make room for the two texts set after the fill: at size 20 the grid
  // is 21 by 21 and they go to (0, 20) and (20, 0).
  grid.set_cols(g.sheet_grid_cols + 1);
  grid.set_rows(g.sheet_grid_rows + 1);
  platform::UsedRangeTexts range;
  t([&] {
    // The inner max keeps the clamp's bounds in order when the count failed and stayed 0. With 3
    // sheets, index 5 shows sheet 3.
    range = xl.ActiveWorkbook().Worksheets().Item(std::clamp(g.output_sheet_index, 1, std::max(1, sheets))).UsedRange();
    fill_sheet_grid(grid, range);
  });
  // A text longer than a cell holds reached the grid cut: said once.
  if (range.cut_cells > 0)
    frame::show_message(frame::text(kCutCells) + " " + std::to_string(range.first_cut_row) + ", " + frame::text(kCutCellsColumn) +
                         " " + std::to_string(range.first_cut_column) + "\r" + excel_workbook_path);
  grid.set_text(0, g.sheet_grid_cols, frame::text(4603));
  grid.set_text(g.sheet_grid_rows, 0, frame::text(4604));
  grid.set_cell_alignment(g.sheet_grid_rows, 0, forms::FlexGrid::kAlignLeftCentre);
  if (g.template_read_running != 1) mark_assigned_cells();
  // Set only once the grid is filled, as Hojas2_Click ignores picks until then. Clearing the
  // redisplay flag makes the next load ask for a file again.
  g.output_workbook_loaded = 1;
  g.redisplay_without_dialog = 0;
}

}  // namespace templates
