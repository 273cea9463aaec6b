/*
 * Fills a spreadsheet template from a list of Metrolog or Tutor reports. Each report is read into
 * a run table and indexed, each assignment is looked up in it, and the value found is staged under
 * its sheet cell. Once the last report is through, the staged cells go into the grid on screen and
 * then in blocks into the workbook, which is offered for saving. Both kinds of run share one
 * function that chooses texts, parser and lookup by kind. One scope object does the cleaning up,
 * so the run can return at any step.
 */
#include "templates/cmm_run.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <filesystem>
#include <optional>
#include <tuple>
#include <vector>

#include "commands/options.h"
#include "forms/forms.h"
#include "frame/numbered_settings.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "platform/dialogs.h"
#include "platform/drive.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "templates/cmm_open.h"
#include "templates/grid_state.h"
#include "templates/menu_actions.h"
#include "templates/number_text.h"
#include "templates/report_open.h"
#include "templates/result_files.h"
#include "templates/template_run.h"
#include "templates/workbook_save.h"
#include "templates/report_state.h"

namespace templates {

// ------------------------------------------------------------ window-free parts

namespace {

// Picks the value column by the assignment's head: rows of (head, column,
// found name) tried in order, the last that applies winning.
void pick_column(const CmmRunTable& t, std::pair<int, int> at, std::string_view head,
                 const std::vector<std::tuple<Bytes, int, Bytes>>& rows, CmmFound& f) {
  // `at` must be a pair that was found, as both of its numbers count from 1. When no head matches,
  // `f` keeps the value it came with, which the Tutor lookup relies on for its defaults.
  for (const auto& [h, column, name] : rows) {
    if (head != h) continue;
    f.value = t.row(at.first)[size_t(at.second - 1)][size_t(column)];
    f.column = name;
  }
}

}  // namespace

// The result is filled in step by step, so it shows how far the lookup came: a label found without
// its value leaves just the label. In `h` the even entries are the heads an assignment may name
// and the odd ones the names reported for them. An empty head takes column 1, the feature's name.
CmmFound metrolog_lookup(const CmmRunTable& t, const TemplateAssignment& a, const std::array<Bytes, 10>& h) {
  CmmFound f;
  if (t.row_of(a.label) == 0) return f;
  f.label = a.label;
  const auto at = t.cell_of(a.label, a.value_text);
  if (at.first == 0) return f;
  f.value_text = a.value_text;
  pick_column(t, at, a.column_header,
              {{Bytes(), 1, Bytes()}, {h[0], 2, h[1]}, {"MED", 3, "MED"}, {h[2], 4, h[3]}, {"DESV", 5, "DESV"},
               {h[4], 6, h[5]}, {h[6], 7, h[7]}, {h[8], 8, h[9]}},
              f);
  return f;
}

CmmFound tutor_lookup(const CmmRunTable& t, const TemplateAssignment& a, const std::array<Bytes, 10>& h,
                      bool fixed_header) {
  CmmFound f;
  if (t.row_of(a.label) == 0) return f;
  f.label = a.label;
  const auto at = t.cell_of(a.label, a.value_text);
  if (at.first == 0) return f;
  f.value_text = a.value_text;
  const auto& cells = t.row(at.first)[size_t(at.second - 1)];
  // Defaults that pick_column replaces when the head names a column. For a feature "# P1" of kind
  // "CIRCLE" and an empty head, a fixed header gives "# P1 CIRCLE"; without one the second line
  // overrides the first and gives "# P1".
  if (a.column_header.empty()) f.value = cells[1];
  if (!fixed_header) f.value = cells[0];
  pick_column(t, at, a.column_header,
              {{h[0], 2, h[1]}, {"EJE", 3, "EJE"}, {"MED", 4, "MED"}, {h[2], 5, h[3]}, {"DESV", 6, "DESV"},
               {h[4], 7, h[5]}, {h[6], 8, h[7]}, {h[8], 9, h[9]}},
              f);
  return f;
}

// The text is trimmed as a whole, so a label found alone gives "P1" and nothing found gives an
// empty text. The run compares it with metrolog_expected_text, so change the two together.
Bytes metrolog_found_text(const CmmFound& f) {
  return rt::trim(rt::trim(f.label) + " " + rt::trim(f.value_text) + " " + rt::trim(f.column));
}
// Blanks at the ends stay here: a label found alone gives "P1" with two blanks after it.
// tutor_expected_text joins its parts the same way, and trimming one of them alone would log a
// mismatch for such a label.
Bytes tutor_found_text(const CmmFound& f) {
  return rt::trim(f.label) + " " + rt::trim(f.value_text) + " " + rt::trim(f.column);
}
Bytes metrolog_expected_text(std::string_view l1, std::string_view l2, std::string_view l3) {
  return rt::trim(rt::trim(rt::trim(l1) + " " + rt::trim(l2)) + " " + rt::trim(l3));
}
Bytes tutor_expected_text(std::string_view l1, std::string_view l2, std::string_view l3) {
  return rt::trim(l1) + " " + rt::trim(l2) + " " + rt::trim(l3);
}

std::pair<int, int> cmm_run_cell(const TemplateAssignment& a, int report) {
  return run_cell_of(a.sheet_row, a.sheet_col, a.span, a.horizontal != 0, report);
}

// ------------------------------------------------------------ the runs

namespace {

enum class CmmKind { kMetrolog, kTutor };

// The text numbers where the two runs differ.
struct RunTexts {
  const char* name;
  // `log_head`, `no_sheet`, `vertical`, `horizontal` and `twice` each give the first of two
  // consecutive texts that are shown together. The values below are set by position, so a new
  // member needs its place in both lists.
  int folder, status, stale, log_head, log_expected, log_report, log_found;
  int writing, no_sheet, vertical, horizontal, twice, save_title, save_filter, read_only, saving, reopening;
};
constexpr RunTexts kMetrologTexts{"ejecuplant_metrolog_b ", 3731, 3733, 3735, 3749, 3751, 3752, 3753, 3759, 3760,
                                  3762, 3764, 3768, 3772, 3773, 3774, 3776, 3777};
constexpr RunTexts kTutorTexts{"ejecuplant_tutor_b ", 3782, 3784, 3786, 3806, 3808, 3809, 3810, 3816, 3817,
                               3819, 3821, 3825, 3829, 3830, 3831, 3833, 3834};

Bytes two(int a, int b) { return frame::text(a) + "\r\r" + frame::text(b); }

// An item that is missing from the map, or has no action, counts as not checked.
bool item_checked(int item) {
  const auto& v = forms::Vorlan().verdos;
  const auto it = v.find(item);
  return it != v.end() && it->second && it->second->isChecked();
}

// The box stays up after the call; a run relies on Scope to hide it at the end.
void show_status(const Bytes& text) {
  QLineEdit* t4 = forms::Vorlan().Text4;
  t4->setStyleSheet(QStringLiteral("background-color: rgb(255, 0, 0)"));
  t4->raise();
  t4->setVisible(true);
  run_progress()(text);
}

// What a run leaves however it ends: the result pages closed, the log
// written, the workbook it opened closed and taken off the list, the
// single-report flags reset, the status box hidden, the run done.
struct Scope : RunLog {
  std::optional<platform::Workbook> book;
  // Off until the run knows that the workbook is its own to close, so a failure before that leaves
  // a workbook the user had open alone.
  bool close_book = false;
  // Switched off before the messages that end a run early, which leaves the status box on screen
  // after them.
  bool hide_status = true;
  ~Scope() {
    close_result_files();
    write();
    if (book && close_book) {
      try {
        // The name is asked for while the workbook is still open, as the list entry is found by
        // it. An error is swallowed here because an exception leaving a destructor would end the
        // program.
        const Bytes name = book->FullName();
        quita_file_de_la_lista(name);
        book->Close(false);
      } catch (const rt::Error&) {
      }
    }
    TemplateState& ts = template_state();
    // The flag is read before it is cleared. After a complete run it is already 0, and the list is
    // left as it is.
    if (ts.run_single_file == 1) ts.report_list_last = -1;
    ts.run_single_file = 0;
    if (hide_status) forms::Vorlan().Text4->hide();
    grid_state().template_run_done = 1;
  }
};

void stage_into_grid(const StagedSheet& staged, int rows, int cols) {
  forms::FlexGrid& grid = *forms::Vorlan().Flex2;
  forms::FlexGrid::BulkFill hold(grid);
  // The grid grows when it is too small but is not shrunk, so larger contents already shown keep
  // their cells.
  if (grid.cols() < cols) grid.set_cols(cols);
  if (grid.rows() < rows) grid.set_rows(rows);
  for (const auto& [at, cell] : staged) {
    grid.set_text(at.first, at.second, cell.text);
    grid.set_cell_fore_color(at.first, at.second, forms::rgb(128, 0, 0));
    grid.set_cell_bold(at.first, at.second, true);
    grid.set_cell_alignment(at.first, at.second, forms::FlexGrid::kAlignLeftCentre);
  }
  // The cell staged last in the map's order becomes the current one. With nothing staged there is
  // no last entry to read, hence the test.
  if (!staged.empty()) grid.setCurrentCell(staged.rbegin()->first.first, staged.rbegin()->first.second);
}

std::vector<Bytes> correlation_lines(int count) {
  std::vector<Bytes> recorded;
  const Bytes text = read_whole_file(kCorrelationFile.path());
  ReportLines lines(text);
  std::string_view l;
  while (lines.next(l)) recorded.emplace_back(l);
  // Brings the list to three lines for each assignment, adding empty ones when the file is short
  // and cutting off what is too many. With 4 assignments it has 12 entries, and assignment 2 reads
  // entries 3, 4 and 5.
  recorded.resize(size_t(count) * 3);
  return recorded;
}

// The ten texts run in pairs, a head and then the name reported for it, in the order the lookups
// expect: `first` 3739 reads 3739 to 3748.
std::array<Bytes, 10> texts_from(int first) {
  std::array<Bytes, 10> t;
  for (int i = 0; i < 10; ++i) t[size_t(i)] = frame::text(first + i);
  return t;
}

void run_cmm(CmmKind kind) {
  const RunTexts& tx = kind == CmmKind::kMetrolog ? kMetrologTexts : kTutorTexts;
  const bool tutor = kind == CmmKind::kTutor;
  rt::Trap t(tx.name);
  TemplateState& ts = template_state();
  GridState& g = grid_state();
  frame::State& s = frame::state();
  auto& v = forms::Vorlan();

  // Declared ahead of the first return, so that each way out passes through its clean-up, even
  // when the spreadsheet program does not start.
  Scope scope;
  if (!s.excel_app) {
    bool started = false;
    t([&] {
      s.excel_app = frame::start_spreadsheet(frame::text(2643));
      if (!s.excel_app) rt::raise(rt::kCannotCreateObject);
      s.excel_app->SetInteractive(false);
      // Set last, so an error in any step before it leaves it false and the run ends here.
      started = true;
    });
    if (!started) return;
  }
  s.excel_started = 1;
  platform::SpreadsheetApp& xl = *s.excel_app;
  if (s.spreadsheet_visible == 1) t([&] { xl.SetVisible(true); });
  show_status(frame::text(tx.status));
  ts.label_mismatch_found = 0;
  {
    // With the error code given, a folder that cannot be made does not throw, and one that already
    // exists is no error.
    std::error_code e;
    std::filesystem::create_directories(platform::map_path(frame::text(tx.folder)), e);
  }
  // A single report is the list's entry 0, so the loop below runs once. Scope sets the last index
  // back to -1 when the run ends early.
  if (ts.run_single_file == 1) ts.report_list_last = 0;
  const int last_report = ts.report_list_last;
  const int count = assignment_count();
  const bool fixed_header = commands::options().results_grid_headers == 1;

  std::vector<Bytes> recorded;
  // The size must be right even when the file cannot be read, as the loop points into this list
  // for each assignment. The expected texts are then made of empty lines.
  if (!t([&] { recorded = correlation_lines(count); })) recorded.resize(size_t(count) * 3);

  const std::array<Bytes, 10> heads = texts_from(tutor ? 3796 : 3739);
  const std::vector<Bytes> title_texts = {frame::text(3736), frame::text(3737), frame::text(3738)};
  const TutorTexts tutor_texts = tutor_run_texts();
  // The value and element filters apply to a Tutor run; a Metrolog run takes its lines unfiltered.
  ReportFilters21 filters = tutor_filters();
  filters.data_filter_on = 0;
  CmmRunTable::Cells run_heads;
  // The heads must stand in the columns where the two readers put the values, because without a
  // fixed header they form row 1 and can be looked up like a feature: an empty label with the
  // value "VALOR" finds the Metrolog head row, and " NOMBRE" with "EJE" the Tutor one.
  if (tutor) run_heads = {"", " NOMBRE", "NOMBRE", "EJE", "MED", "NOMINAL", "DESV", "TOL(PLUS)", "TOL(MINUS)", "FUERATOL"};
  else run_heads = {"", "", "VALOR", "MED", "NOMINAL", "DESV", "TOL(MINUS)", "TOL(PLUS)", "FUERATOL"};

  CmmRunTable table;
  StagedSheet staged;
  std::vector<Bytes> paths;
  bool written_twice = false;
  // Starting from the present size makes the maxima below grow the grid and not shrink it.
  int grid_rows = v.Flex2->rows(), grid_cols = v.Flex2->cols();
  QElapsedTimer clock;
  clock.start();
  for (int r = 0; r <= last_report; ++r) {
    const Bytes path = report_path_at(r);
    // Skipped reports are listed too, so that the report number kept in each staged cell is also
    // its index in `paths`.
    paths.push_back(path);
    const Bytes up = rt::upper(path);
    const bool its_kind = up.find(".TXT") != Bytes::npos || (tutor && up.find(".MEA") != Bytes::npos);
    // Emptied before the kind is tested; otherwise a skipped report would be given the values of
    // the one before it.
    table.reset(!fixed_header, run_heads);
    bool read = false;
    if (!its_kind) {
      // Not a report of this run: its cells stay empty.
      scope.skip(frame::text(7690) + path);
    } else {
      Bytes stale = stale_file_name(path, ".TXT");
      if (tutor && !stale_file_name(path, ".MEA").empty()) stale = stale_file_name(path, ".MEA");
      // The first report shows at once, later ones when more than 200 ms have passed, so a long
      // list of small reports is not slowed down by repainting.
      if (r == 0 || clock.elapsed() > 200) {
        show_status(frame::text(tx.status) + path);
        clock.restart();
      }
      frame::list_for_deletion(stale);
      std::error_code e;
      const auto host = platform::map_path(stale);
      if (std::filesystem::exists(host, e) && !std::filesystem::remove(host, e)) {
        platform::msgbox(frame::text(tx.stale) + stale, platform::kOkOnly, tutor ? frame::main_caption() : Bytes());
        // The run ends before the workbook is opened, and the cells staged so far are dropped with
        // it.
        return;
      }
      try {
        const Bytes content = read_whole_file(path);
        if (tutor) {
          tutor_run_table(content, tutor_texts, filters, table);
        } else {
          const RunSkips k = metrolog_run_table(content, title_texts, table);
          if (k.count > 0)
            scope.line(frame::text(6909) + path + frame::text(6910) + std::to_string(k.first) + frame::text(7282) +
                       std::to_string(k.count));
        }
        // Set once the whole report is in the table. A report that fails before this is named as
        // skipped, and its labels are not compared, which would log a mismatch for each of them.
        read = true;
      } catch (const rt::Error&) {
        scope.skip(frame::text(7650) + path);
      }
      g.report_table_rows = table.lines() + 1;
      g.report_table_cols = 8;
    }
    // Done for skipped reports as well, as the lookups below run for them too. The label is column
    // 1 in both kinds; the value looked for is the characteristic in column 2 for Metrolog and the
    // axis in column 3 for Tutor.
    table.index(1, tutor ? 3 : 2);

    for (int k = 1; k <= count; ++k) {
      const TemplateAssignment& a = assignment(k);
      const auto at = cmm_run_cell(a, r);
      if (beyond_sheet(at)) {
        // Told before the grids grow to cells no sheet has.
        scope.hide_status = false;
        frame::show_message(a.horizontal != 0 ? two(tx.horizontal, tx.horizontal + 1) : two(tx.vertical, tx.vertical + 1));
        return;
      }
      grid_cols = std::max(grid_cols, a.sheet_col + 1);
      grid_rows = std::max(grid_rows, a.sheet_row + 1);
      // The step of 10 saves a new size for each report: with 20 rows and a cell in row 20 the
      // count becomes 30, which lasts until a cell falls in row 30.
      if (a.horizontal != 0 && grid_rows < at.first + 1) grid_rows = at.first + 10;
      if (a.horizontal == 0 && grid_cols < at.second + 1) grid_cols = at.second + 10;
      const CmmFound found = tutor ? tutor_lookup(table, a, heads, fixed_header) : metrolog_lookup(table, a, heads);
      const Bytes* l = &recorded[size_t(k - 1) * 3];
      if (read) {
        const Bytes expected = tutor ? tutor_expected_text(l[0], l[1], l[2]) : metrolog_expected_text(l[0], l[1], l[2]);
        const Bytes got = tutor ? tutor_found_text(found) : metrolog_found_text(found);
        // A mismatch is logged and announced at the end, but the value found is staged all the
        // same.
        if (expected != got) {
          ts.label_mismatch_found = 1;
          scope.line(frame::text(tx.log_head, tx.log_head + 1));
          scope.line(frame::text(tx.log_expected) + expected);
          scope.line(frame::text(tx.log_report) + path + frame::text(tx.log_found) + got);
          scope.line(Bytes(kLogSeparator));
        }
      }
      StagedCell& cell = staged[at];
      // Assignments count from 1, so 0 marks an entry the map has just made. When two values meet
      // in one cell the later one stays, and the user is told after the run.
      if (cell.assignment != 0) written_twice = true;
      cell = {signed_text(rt::trim(found.value), a.sign_mode), k, r};
    }
  }
  // Shown before the workbook is opened, so the values are on screen even when the template or its
  // sheet cannot be had.
  stage_into_grid(staged, grid_rows, grid_cols);

  // The workbook: the template opened, the staged cells written in blocks.
  show_status(frame::text(tx.writing));
  const Bytes template_path = g.output_workbook_path;
  bool was_open = false;
  scope.book = open_run_workbook(step_of(t), xl, template_path, was_open);
  if (!scope.book) return;
  // Up to the first write, a workbook that was already open is not the run's to close.
  scope.close_book = !was_open;
  std::optional<platform::Worksheet> sheet;
  try {
    sheet = scope.book->Worksheets().Item(g.output_sheet_index);
  } catch (const rt::Error& e) {
    // These two errors mean that the sheet is not there and become a message; any other goes on to
    // the caller.
    if (e.number() != rt::kSubscriptOutOfRange && e.number() != rt::kObjectNotSet) throw;
    scope.hide_status = false;
    frame::show_message(two(tx.no_sheet, tx.no_sheet + 1));
    return;
  }
  // Written into from here on: closed at the end even when the sheet grid
  // had it open, as the template file itself is never rewritten.
  scope.close_book = true;

  const bool numbers = s.int_settings[frame::kRunNumbersAsNumbers] == 1;
  const bool comments = item_checked(33);
  // The block writes drop the comments of their cells: the template's own
  // are put back unless the run writes its comments there.
  std::vector<platform::Worksheet::CellComment> kept;
  // Read before the first block is written, as after it the comments would be gone.
  if (!comments) kept = staged_cell_comments(step_of(t), *sheet, staged);
  for (const WriteBlock& b : write_blocks(staged)) {
    if (!write_block(*sheet, staged, b, numbers)) {
      // The message follows the direction of the assignment behind the block's first cell, which
      // therefore has to be a staged one. Scope then closes the partly filled workbook without
      // saving it.
      const bool horizontal = assignment(staged.at({b.row, b.col}).assignment).horizontal != 0;
      scope.hide_status = false;
      frame::show_message(horizontal ? two(tx.horizontal, tx.horizontal + 1) : two(tx.vertical, tx.vertical + 1));
      return;
    }
  }
  put_run_comments(step_of(t), *sheet, staged, std::move(kept), comments, item_checked(34), paths);

  // The log is written before the messages, as one of them gives the user its path.
  scope.write();
  if (!scope.skipped.empty()) frame::show_message(skipped_reports_message(scope.skipped));
  if (written_twice) frame::show_message(frame::text(tx.twice, tx.twice + 1));
  if (ts.label_mismatch_found == 1) frame::show_message(frame::text(2531, 2532) + run_log_path());
  // texts: 8492
  if (count == 0) frame::tell(8492);
  if (ts.run_single_file == 1) ts.report_list_last = -1;
  ts.run_single_file = 0;

  // The save dialog until the workbook is saved or the user lets it go.
  t([&] { xl.SetDisplayAlerts(true); });
  save_filled_workbook(*sheet, template_path, ts.output_save_path, {tx.save_title, tx.save_filter, tx.read_only, tx.saving});
  v.Text4->hide();
  if (s.spreadsheet_visible == 1) {
    // The template shown again for the user; the run's copy goes at the end.
    show_status(frame::text(tx.reopening) + template_path);
    // The run's copy is taken off the list and closed before the template is opened again.
    // Emptying `scope.book` keeps Scope from closing it a second time.
    t([&] {
      if (scope.book && scope.close_book) {
        quita_file_de_la_lista(scope.book->FullName());
        scope.book->Close(false);
        scope.book.reset();
      }
      // Alerts are off just for the opening, so that no question from the spreadsheet program
      // holds it up, and come back on for the user.
      xl.SetDisplayAlerts(false);
      xl.Workbooks().Open(template_path);
      anade_file_a_la_lista(template_path);
      xl.SetDisplayAlerts(true);
      xl.SetCalculation(platform::kCalculationManual);
      xl.SetCalculateBeforeSave(true);
    });
  }
}

}  // namespace

void ejecuplant_metrolog_run() { run_cmm(CmmKind::kMetrolog); }
void ejecuplant_tutor_run() { run_cmm(CmmKind::kTutor); }

}  // namespace templates
