/*
 * Runs the template over the reports: looks up every assignment's value in each report, stages the
 * values in memory and writes them into the output workbook. ejecuplant_Click records the names to
 * be found in the correlation file and picks a runner by the kind of the first report.
 * ejecuplant_pcdmis then works in two passes: it fills a RunTable per report, indexes it with
 * RunIndex and stages the cells, and only afterwards opens the workbook, writes rectangular
 * blocks, sets the comments and goes on to the save. The fields run_single_file and
 * report_list_last decide which reports take part. RunScope closes what is open on every way out.
 */
#include "templates/template_run.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "commands/options.h"
#include "forms/forms.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "platform/dialogs.h"
#include "platform/drive.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "templates/grid_state.h"
#include "templates/menu_actions.h"
#include "templates/number_text.h"
#include "templates/report_open.h"
#include "templates/result_files.h"
#include "templates/workbook_open.h"
#include "templates/workbook_save.h"
#include "templates/report_state.h"

namespace templates {

// ------------------------------------------------------------ window-free parts

std::pair<int, int> run_cell(const TemplateAssignment& a, int report) {
  return run_cell_of(a.sheet_row, a.sheet_col, a.span, a.horizontal == 1, report);
}

// Report 0 lands on the assignment's own cell and each later report span + 1 cells further on.
// From row 5 with span 2 and down set, reports 0, 1 and 2 go to rows 5, 8 and 11; without down the
// columns move instead.
std::pair<int, int> run_cell_of(int row, int col, int span, bool down, int report) {
  // Far past a worksheet's end stops at a cell no sheet has, never wraps.
  const auto at = [&](int start) {
    // The product is formed in long long, so a large report number times a large span cannot
    // overflow before the limit is applied.
    return int(std::min<long long>(start + (long long)report * ((long long)span + 1), platform::kSheetRows + 1LL));
  };
  return down ? std::pair{at(row), col} : std::pair{row, at(col)};
}

// Cells are counted from 0 here, so the last row allowed is kSheetRows - 1. The 1 is added when
// the worksheet is addressed.
bool beyond_sheet(std::pair<int, int> cell) {
  return cell.first < 0 || cell.second < 0 || cell.first >= platform::kSheetRows || cell.second >= platform::kSheetColumns;
}

// The match is exact, letter case and blanks included: "MED" is found, "med" gives -1 and so no
// value. An empty heading is valid and stands for one of two columns, depending on fixed_header.
int run_column_of_head(std::string_view head, bool fixed_header) {
  if (head.empty()) return fixed_header ? kRunLabel : kRunDimension;
  static const std::pair<std::string_view, int> heads[] = {
      {"NOMBRE", kRunFeature},     {"NAME", kRunFeature},        {"EJE", kRunAxis},          {"AXIS", kRunAxis},
      {"MED", kRunMeasured},       {"MEAS", kRunMeasured},       {"NOMINAL", kRunNominal},   {"TOL(PLUS)", kRunPlusTol},
      {"TOL(MINUS)", kRunMinusTol}, {"ADICIONAL", kRunBonus},    {"ADITIONAL", kRunBonus},   {"DESV", kRunDeviation},
      {"DEV", kRunDeviation},      {"FUERATOL", kRunOutTol},     {"OUTTOL", kRunOutTol}};
  for (const auto& [text, column] : heads)
    if (head == text) return column;
  return -1;
}

namespace {
// The zero byte keeps the two parts apart: without it "A" with "BX" and "AB" with "X" would share
// one key.
Bytes key_of(std::string_view label, std::string_view axis) {
  Bytes k;
  k.reserve(label.size() + axis.size() + 1);
  k.append(label);
  k += '\0';
  k.append(axis);
  return k;
}
}  // namespace

// Enters each element under its label and, if it has one, under its grid label, so an assignment
// may use either name. Later elements overwrite earlier ones of the same name, axis by axis. The
// index holds positions, not values, so it must be built again whenever the table is refilled.
void RunIndex::build(const RunTable& table) {
  cells_.clear();
  labels_.clear();
  for (int d = 1; d <= table.rows_in_use; ++d) {
    for (int column : {kRunLabel, kRunGridLabel}) {
      const Bytes& label = table.at(1, column, d);
      if (column == kRunGridLabel && label.empty()) continue;
      labels_[label] = d;
      // The position is kept as (element, axis slot), while table.at takes the axis slot first.
      // Slots with equal text leave the last one in the index.
      for (int a = 1; a <= 7; ++a) cells_[key_of(label, table.at(a, kRunAxis, d))] = {d, a};
    }
  }
}

// The found_ fields are filled as each part matches. A known label with an unknown axis returns
// the name alone, and the comparison with the expected text then shows in the log how far the
// match went.
RunValue RunIndex::find(const RunTable& table, const TemplateAssignment& a, bool fixed_header) const {
  RunValue v;
  if (labels_.find(a.label) == labels_.end()) return v;
  v.found_name = a.label;
  const auto hit = cells_.find(key_of(a.label, a.value_text));
  if (hit == cells_.end()) return v;
  v.found_axis = a.value_text;
  const int column = run_column_of_head(a.column_header, fixed_header);
  if (column < 0) return v;
  v.value = table.at(hit->second.second, column, hit->second.first);
  v.found_column = a.column_header;
  return v;
}

// When nothing was found the joining blanks are trimmed away and the text is empty.
Bytes found_text(const RunValue& v) {
  Bytes t = rt::trim(v.found_name) + " " + rt::trim(v.found_axis) + " " + rt::trim(v.found_column);
  if (t.size() > 100) t.resize(100);
  return rt::trim(t);
}

// An empty column leaves a blank at the end, which is why the run trims the right side before it
// compares.
Bytes expected_text(std::string_view label, std::string_view axis, std::string_view column) {
  return rt::trim(label) + " " + rt::trim(axis) + " " + rt::trim(column);
}

// Gives for instance "Hole 1 - X - MED / 12.5 - C:\R\a.rtf". With an empty report path the text
// ends after the last dash and blank.
Bytes run_comment(const TemplateAssignment& a, std::string_view staged, std::string_view report_path) {
  return rt::trim(a.label) + " - " + rt::trim(a.value_text) + " - " + rt::trim(a.column_header) + " / " +
         Bytes(staged) + " - " + Bytes(report_path);
}

// Cells (0,0), (0,1), (1,0), (1,1) and (2,0) give two blocks: two rows by two columns, then the
// single cell (2,0). The blocks contain no cell that was not staged, and write_block relies on
// this.
std::vector<WriteBlock> write_blocks(const StagedSheet& cells) {
  // Runs of neighbouring columns, row by row (the map is ordered so).
  std::vector<WriteBlock> runs;
  for (const auto& [at, cell] : cells) {
    if (!runs.empty() && runs.back().row == at.first && runs.back().col + runs.back().cols == at.second)
      ++runs.back().cols;
    else
      runs.push_back({at.first, at.second, 1, 1});
  }
  // A run continues a block that ends just above it with the same columns.
  std::vector<WriteBlock> blocks;
  std::map<std::pair<int, int>, size_t> open;  // (col, cols) -> block
  for (const WriteBlock& r : runs) {
    const auto it = open.find({r.col, r.cols});
    if (it != open.end() && blocks[it->second].row + blocks[it->second].rows == r.row) {
      ++blocks[it->second].rows;
    } else {
      // Also taken after a gap in the rows. The new block then replaces the older one in the map,
      // which cannot grow any more because the rows only rise.
      open[{r.col, r.cols}] = blocks.size();
      blocks.push_back(r);
    }
  }
  return blocks;
}

// Returns false when the worksheet refuses the block with one of three expected errors, so that
// the caller can tell the user. Other errors pass on to the caller's trap.
bool write_block(platform::Worksheet& sheet, const StagedSheet& staged, const WriteBlock& b, bool numbers) {
  platform::CellGrid values(size_t(b.rows), std::vector<platform::CellValue>(size_t(b.cols)));
  for (int r = 0; r < b.rows; ++r)
    for (int c = 0; c < b.cols; ++c) {
      const Bytes& text = staged.at({b.row + r, b.col + c}).text;
      // A text that does not read as a number is still written as text, even when numbers are
      // asked for.
      const std::optional<double> n = numbers ? number_of_text(text) : std::nullopt;
      values[size_t(r)][size_t(c)] = n ? platform::CellValue(*n) : platform::CellValue(std::string(text));
    }
  try {
    // Staged cells count from 0, worksheet cells from 1.
    sheet.SetValues(b.row + 1, b.col + 1, values);
  } catch (const rt::Error& e) {
    if (e.number() != rt::kSubscriptOutOfRange && e.number() != rt::kObjectNotSet &&
        e.number() != rt::kApplicationError)
      throw;
    return false;
  }
  return true;
}

// was_open has to be settled before Open, since afterwards the path would be among the open
// workbooks in any case. An empty result means that the workbook could not be opened.
std::optional<platform::Workbook> open_run_workbook(const RunStep& t, platform::SpreadsheetApp& xl, const Bytes& path,
                                                    bool& was_open) {
  std::optional<platform::Workbook> book;
  was_open = false;
  t([&] {
    xl.SetDisplayAlerts(false);
    platform::Workbooks books = xl.Workbooks();
    for (int i = 1; i <= books.Count(); ++i)
      if (rt::upper(rt::trim(books.Item(i).FullName())) == rt::upper(rt::trim(path))) was_open = true;
    book = books.Open(path);
  });
  if (!book) return book;
  // Listed only once it is really open; the run takes it off the list again after the save.
  anade_file_a_la_lista(path);
  t([&] {
    xl.SetDisplayAlerts(true);
    // With manual calculation the block writes do not each set off a recalculation; the setting
    // below has the workbook calculated when it is saved.
    xl.SetCalculation(platform::kCalculationManual);
    xl.SetCalculateBeforeSave(true);
  });
  return book;
}

std::vector<platform::Worksheet::CellComment> staged_cell_comments(const RunStep& t, platform::Worksheet& sheet,
                                                                   const StagedSheet& staged) {
  std::vector<platform::Worksheet::CellComment> kept;
  t([&] {
    // Comment positions count from 1 and staged cells from 0. This must run before the blocks are
    // written, because the writes drop the comments.
    for (auto& c : sheet.Comments())
      if (staged.count({c.row - 1, c.column - 1})) kept.push_back(std::move(c));
  });
  return kept;
}

// Without the run's own comments, the kept ones go back unchanged. With them, one comment per
// staged cell is added to kept, which the run passes in empty. The staged cells hold assignment
// numbers, so the table must not change between the staging and this call.
void put_run_comments(const RunStep& t, platform::Worksheet& sheet, const StagedSheet& staged,
                      std::vector<platform::Worksheet::CellComment> kept, bool comments, bool with_path,
                      const std::vector<Bytes>& paths) {
  if (comments) {
    kept.reserve(staged.size());
    for (const auto& [at, cell] : staged)
      kept.push_back({at.first + 1, at.second + 1,
                      run_comment(assignment(cell.assignment), cell.text,
                                  with_path ? paths[size_t(cell.report)] : Bytes())});
  }
  t([&] { sheet.SetComments(kept); });
}

namespace {

bool holds_text(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }

// Whether one of the first 100 lines of the file holds `marker`.
bool first_lines_carry(const Bytes& path, std::string_view marker) {
  // A file that cannot be opened yields no lines and so counts as not carrying the marker.
  std::ifstream in(platform::map_path(path), std::ios::binary);
  std::string line;
  // An empty marker would be found in any line, so it is ruled out.
  for (int n = 0; n < 100 && std::getline(in, line); ++n)
    if (!marker.empty() && holds_text(line, marker)) return true;
  return false;
}

}  // namespace

// The extension only decides which markers are tried: two for ".TXT", one for ".MEA". It may stand
// anywhere in the path and in any letter case. Whatever carries no marker, a plain text file
// included, is taken as kPcdmis.
RunKind run_kind(const Bytes& path) {
  const Bytes up = rt::upper(path);
  if (holds_text(up, ".TXT")) {
    if (first_lines_carry(path, frame::text(2471))) return RunKind::kMetrolog;
    if (first_lines_carry(path, frame::text(2472))) return RunKind::kTutor;
  }
  if (holds_text(up, ".MEA") && first_lines_carry(path, frame::text(2473))) return RunKind::kTutor;
  return RunKind::kPcdmis;
}

// "C:\R\part.rtf" gives "part.jjj" in the temporary folder. A path without ".RTF" gives an empty
// name, which the run takes as a report it has to skip.
Bytes run_copy_path(std::string_view report_path) {
  const size_t dot = rt::upper(report_path).find(".RTF");
  if (dot == Bytes::npos) return Bytes();
  Bytes p = Bytes(report_path.substr(0, dot + 1)) + "jjj";
  const size_t cut = p.find_last_of('\\');
  if (cut != Bytes::npos) p.erase(0, cut + 1);
  return frame::temp_path(rt::ltrim(p));
}

Bytes run_log_path() { return "C:\\K_T_R\\TEMP\\" + rt::trim(frame::text(2906)); }

// Errors are swallowed because RunScope's destructor calls this, and an exception leaving a
// destructor would end the program.
void RunLog::write() const {
  try {
    rt::replace_file(run_log_path(), log);
  } catch (const rt::Error&) {
  }
}

// texts: 8151
Bytes skipped_reports_message(const std::vector<Bytes>& skipped) {
  Bytes text = frame::text(8151);
  for (const Bytes& s : skipped) text += "\r" + s;
  return text;
}

// Hands out the function itself by reference, so the display can be replaced; the first one writes
// to the main window's status box.
std::function<void(const Bytes&)>& run_progress() {
  static std::function<void(const Bytes&)> f = [](const Bytes& text) {
    QLineEdit* t4 = forms::Vorlan().Text4;
    t4->setText(rt::to_qstring(text));
    t4->repaint();
  };
  return f;
}

// Empty until a runner is assigned through the returned reference; ejecuplant_Click tests it
// before the call.
std::function<void()>& ejecuplant_metrolog_b() {
  static std::function<void()> f;
  return f;
}
std::function<void()>& ejecuplant_tutor_b() {
  static std::function<void()> f;
  return f;
}

// In a single-file run the index is ignored. Otherwise the entry also becomes the list's current
// row, so the selection follows the run. An index outside the list gives an empty path.
Bytes report_path_at(int i) {
  if (template_state().run_single_file == 1) return report_state().current_report_path;
  QListWidget* list = forms::Vorlan().plantList;
  if (i < 0 || i >= list->count()) return Bytes();
  list->setCurrentRow(i);
  return rt::from_qstring(list->item(i)->text());
}

// ------------------------------------------------------------ the commands

namespace {


// An item that is missing from the map, or has no action, counts as not ticked.
bool item_ticked(int item) {
  const auto& v = forms::Vorlan().verdos;
  const auto it = v.find(item);
  return it != v.end() && it->second && it->second->isChecked();
}

void show_run_status(const Bytes& text) {
  QLineEdit* t4 = forms::Vorlan().Text4;
  t4->setStyleSheet(QStringLiteral("background-color: rgb(255, 0, 0)"));
  t4->raise();
  t4->setVisible(true);
  run_progress()(text);
}

// The status box of a long run, refreshed at most five times a second.
class Progress {
 public:
  Progress() { clock_.start(); }
  void step(const Bytes& text) {
    // The first text is shown at once. A text that comes within 200 ms of the last one shown is
    // dropped, not put off, so the last step of a run may never appear.
    if (shown_ && clock_.elapsed() < 200) return;
    shown_ = true;
    clock_.restart();
    run_progress()(text);
  }

 private:
  QElapsedTimer clock_;
  bool shown_ = false;
};

// The run's trap: a failure that no step expects first names the report
// being run (text 2539) and hides the status box, then goes to the error
// reporter, whose Retry runs the failed step again.
class RunTrap {
 public:
  // Keeps a reference, not a copy, so the message names whichever report the caller has reached.
  // The string has to be declared before the trap and outlive it.
  explicit RunTrap(const Bytes& report) : report_(report) {}
  template <class F>
  bool operator()(F&& step) {
    return trap_([&] {
      try {
        step();
      } catch (const std::exception&) {
        frame::show_message(frame::text(2539) + report_);
        forms::Vorlan().Text4->hide();
        // Thrown on so that the inner trap sees the failure; swallowed here, the step would count
        // as done.
        throw;
      }
    });
  }

 private:
  rt::Trap trap_{"ejecuplant_Click "};
  const Bytes& report_;
};

// What a run holds open, closed on every way out: the result pages, the log
// (written where it is), the workbook the run wrote into unless it was the
// sheet grid's own and nothing was written yet.
struct RunScope : RunLog {
  // Until this is set, the destructor leaves the log of an earlier run as it is.
  bool log_started = false;
  std::optional<platform::Workbook> book;
  bool close_book = false;
  // Errors while closing are swallowed, since a destructor must not throw. The result files are
  // closed here and again by Pages in ejecuplant_Click, so close_result_files has to bear a second
  // call.
  ~RunScope() {
    close_result_files();
    write_log();
    if (book && close_book) {
      try {
        close_workbook_unsaved(*book);
      } catch (const rt::Error&) {
      }
    }
    forms::Vorlan().Text4->hide();
  }
  void write_log() const {
    if (log_started) write();
  }
};

std::vector<Bytes> element_filter_names() {
  const GridState& g = grid_state();
  std::vector<Bytes> names;
  if (g.element_filter_on != 1) return names;
  // The names start at index 1, and at most 100 are used. Blank names are left out; with the
  // filter off the list is empty.
  for (int i = 1; i <= std::min(g.element_filter_count, 100) && size_t(i) < g.element_filter_names.size(); ++i)
    if (!rt::trim(g.element_filter_names[size_t(i)]).empty()) names.push_back(g.element_filter_names[size_t(i)]);
  return names;
}

void stage_run_into_grid(const StagedSheet& staged, int rows, int cols) {
  forms::FlexGrid& grid = *forms::Vorlan().Flex2;
  // Held until the function ends, so it spans the resizing and all the cell changes.
  forms::FlexGrid::BulkFill hold(grid);
  if (grid.cols() < cols) grid.set_cols(cols);
  if (grid.rows() < rows) grid.set_rows(rows);
  for (const auto& [at, cell] : staged) {
    grid.set_text(at.first, at.second, cell.text);
    grid.set_cell_fore_color(at.first, at.second, forms::rgb(128, 0, 0));
    grid.set_cell_bold(at.first, at.second, true);
    grid.set_cell_alignment(at.first, at.second, forms::FlexGrid::kAlignLeftCentre);
  }
  // The staged cells are ordered by row and then column, so the current cell becomes the rightmost
  // one in the lowest row.
  if (!staged.empty()) grid.setCurrentCell(staged.rbegin()->first.first, staged.rbegin()->first.second);
}

}  // namespace

void ejecuta_con_uno_solo_Click() {
  rt::Trap t("ejecuta_con_uno_solo_Click");
  // Makes report_path_at answer with the current report, so the run needs no entry in the list.
  template_state().run_single_file = 1;
  t([] { ejecuplant_Click(); });
}

void ejecuplant_Click() {
  Bytes first;
  // The trap refers to first, which is still empty; a failure before it is set below names no
  // report.
  RunTrap t(first);
  TemplateState& ts = template_state();
  GridState& g = grid_state();
  auto& v = forms::Vorlan();
  // The list box is what the user sees: its entries are the reports.
  if (ts.run_single_file == 0) ts.report_list_last = v.plantList->count() - 1;
  if (ts.run_single_file == 0 && ts.report_list_last < 0) {
    frame::tell(2465);
    return;
  }
  t([] { open_result_files(); });
  // Closes the result files on every return below, whichever runner was used.
  struct Pages {
    ~Pages() { close_result_files(); }
  } pages;
  frame::list_for_deletion(kCorrelationFile.path());
  t([] {
    Bytes lines;
    for (int k = 1; k <= assignment_count(); ++k) {
      const TemplateAssignment& a = assignment(k);
      // Three lines per assignment, in table order. The runner reads them back by position, so
      // their number and order must not change.
      lines += a.label + "\r\n" + a.value_text + "\r\n" + a.column_header + "\r\n";
    }
    rt::replace_file(kCorrelationFile.path(), lines);
  });
  first = report_path_at(0);
  // Asked only when a run has already been made and the workbook is loaded. On Yes the workbook is
  // shown again, without a dialog, before the new run starts.
  if (g.output_workbook_loaded == 1 && g.template_run_done == 1 &&
      frame::tell(2466, platform::kYesNo) == platform::kYes) {
    g.redisplay_without_dialog = 1;
    openoutput_Click();
    g.template_run_done = 0;
    g.redisplay_without_dialog = 0;
  }
  // The first report alone decides the runner for the whole list.
  const RunKind kind = run_kind(first);
  if (kind != RunKind::kPcdmis) {
    std::function<void()>& runner = kind == RunKind::kMetrolog ? ejecuplant_metrolog_b() : ejecuplant_tutor_b();
    if (runner) t([&] { runner(); });
    else frame::show_message(frame::text(7283) + first);
    g.template_run_done = 1;
    return;
  }
  ejecuplant_pcdmis();
}

// All reports are read and staged before the workbook is opened, so a cell beyond the sheet, or a
// temporary copy that cannot be removed, ends the run with the workbook untouched.
void ejecuplant_pcdmis() {
  Bytes path = report_path_at(0);  // the report being run
  RunTrap t(path);
  TemplateState& ts = template_state();
  GridState& g = grid_state();
  frame::State& s = frame::state();
  auto& v = forms::Vorlan();

  // The spreadsheet program is started once and kept in the frame's state, so later runs use the
  // same one.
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
  t([&] { xl.SetVisible(s.spreadsheet_visible == 1); });

  RunScope scope;
  show_run_status(frame::text(2520));
  g.template_run_done = 1;
  ts.label_mismatch_found = 0;
  {
    std::error_code e;
    std::filesystem::create_directories(platform::map_path(frame::text(2475)), e);
  }
  scope.log_started = true;
  const bool single = ts.run_single_file == 1;
  // A single-file run goes through the same loop, with index 0 as its only turn.
  if (single) ts.report_list_last = 0;
  const int last_report = ts.report_list_last;
  const int count = assignment_count();
  const bool fixed_header = commands::options().results_grid_headers == 1;

  // The recorded texts, as the other runners read them too.
  std::vector<Bytes> recorded;
  t([&] {
    const Bytes text = read_whole_file(kCorrelationFile.path());
    size_t start = 0;
    // The loop goes one step past the end to catch a last line without a line break: "A\r\nB"
    // gives A and B. The empty rest after a closing line break is not taken as a line.
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i < text.size() && text[i] != '\n') continue;
      Bytes line = text.substr(start, i - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (i < text.size() || !line.empty()) recorded.push_back(line);
      start = i + 1;
    }
  });
  // Makes sure of three entries per assignment, so the indexes below stay in range even when the
  // file was short or could not be read.
  recorded.resize(size_t(count) * 3);

  // First pass: every report read, every value looked up and staged.
  const std::vector<Bytes> filter = element_filter_names();
  RunTable table;
  RunReaderState reader;
  RunIndex index;
  StagedSheet staged;
  std::vector<Bytes> paths;
  bool written_twice = false;
  int grid_rows = v.Flex2->rows(), grid_cols = v.Flex2->cols();
  Progress progress;
  for (int i = 0; i <= last_report; ++i) {
    path = report_path_at(i);
    paths.push_back(path);
    begin_report(table, reader, fixed_header, frame::text(2478));
    const Bytes copy = run_copy_path(path);
    if (!copy.empty()) {
      const size_t cut = copy.find_last_of('\\');
      // Drops the folder and the four characters ".jjj", then cuts at "_out": "part_out1.jjj" is
      // shown as "part".
      Bytes shown = copy.substr(cut + 1, copy.size() - cut - 5);
      if (const size_t out = shown.find("_out"); out != Bytes::npos) shown.resize(out);
      progress.step(frame::text(2477) + shown);
      frame::list_for_deletion(copy);
      std::error_code e;
      const auto host = platform::map_path(copy);
      // A copy left by an earlier run has to go first. If it cannot be removed, the whole run
      // ends, not just this report.
      if (std::filesystem::exists(host, e) && (!std::filesystem::remove(host, e) || e)) {
        frame::show_message(frame::text(2479) + copy);
        return;
      }
      try {
        const Bytes content = read_whole_file(path);
        for (const SkippedLine& k : read_run_report(content, filter, reader, table))
          scope.line(frame::text(6909) + path + frame::text(6910) + std::to_string(k.line));
      } catch (const rt::Error&) {
        // A report that cannot be read gives empty cells, named once.
        scope.skip(frame::text(7650) + path);
      }
    } else {
      scope.skip(frame::text(7651) + path);
    }
    // Built for skipped reports too, so their look-ups do not use positions from the report
    // before.
    index.build(table);

    for (int k = 1; k <= count; ++k) {
      const TemplateAssignment& a = assignment(k);
      // A skipped report still takes its place i, so the reports after it land in the same cells
      // as they would have otherwise.
      const auto at = run_cell(a, i);
      if (beyond_sheet(at)) {
        // Told before the grids grow to cells no sheet has.
        frame::show_message(a.horizontal == 1 ? frame::text(2525) + "\r\r" + frame::text(2526) : frame::text(2523) + "\r\r" + frame::text(2524));
        return;
      }
      grid_cols = std::max(grid_cols, a.sheet_col + 1);
      grid_rows = std::max(grid_rows, a.sheet_row + 1);
      // Grows with some room to spare: for row 25 in a grid of 20 rows the size becomes 35.
      if (a.horizontal == 1 && grid_rows < at.first + 1) grid_rows = at.first + 10;
      if (a.horizontal != 1 && grid_cols < at.second + 1) grid_cols = at.second + 10;

      const RunValue found = index.find(table, a, fixed_header);
      // Assignment k has its three texts from index (k - 1) * 3 on; assignment 2 uses entries 3, 4
      // and 5.
      const Bytes expected = expected_text(recorded[size_t(k - 1) * 3], recorded[size_t(k - 1) * 3 + 1],
                                           recorded[size_t(k - 1) * 3 + 2]);
      const Bytes got = found_text(found);
      // A mismatch is logged but does not stop the run: the cell is staged all the same, empty
      // when no value was found.
      if (rt::rtrim(expected) != got) {
        ts.label_mismatch_found = 1;
        scope.line(frame::text(2510, 2511));
        scope.line(frame::text(2512) + expected);
        scope.line(frame::text(2513) + path + frame::text(2514) + got);
        scope.line(Bytes(kLogSeparator));
      }
      StagedCell& cell = staged[at];
      // Assignments count from 1, so a number other than 0 means that the cell was already staged.
      // The later value replaces the earlier one, and the user is told after the writing.
      if (cell.assignment != 0) written_twice = true;
      cell = {signed_text(rt::trim(found.value), a.sign_mode), k, i};
    }
  }
  // The grid shows the values before the workbook is opened, so they can be seen even if that
  // fails.
  stage_run_into_grid(staged, grid_rows, grid_cols);

  // Second pass: the workbook.
  show_run_status(frame::text(2520));
  const Bytes template_path = g.output_workbook_path;
  bool was_open = false;
  scope.book = open_run_workbook(step_of(t), xl, template_path, was_open);
  if (!scope.book) return;
  // Nothing has been written yet, so a workbook that was already open is left open if the run
  // stops here.
  scope.close_book = !was_open;
  std::optional<platform::Worksheet> sheet;
  bool no_sheet = false;
  t([&] {
    try {
      sheet = scope.book->Worksheets().Item(g.output_sheet_index);
    } catch (const rt::Error& e) {
      // These two errors mean that the sheet does not exist and get their own message; others go
      // on to the trap.
      if (e.number() != rt::kSubscriptOutOfRange && e.number() != rt::kObjectNotSet) throw;
      no_sheet = true;
    }
  });
  if (no_sheet || !sheet) {
    frame::show_message(frame::text(2521) + "\r\r" + frame::text(2522));
    return;
  }
  // From here on the workbook may be partly filled, so it is closed unsaved when the run breaks
  // off, even if it was open before.
  scope.close_book = true;

  const bool numbers = s.int_settings[frame::kRunNumbersAsNumbers] == 1;
  const bool comments = item_ticked(33);
  // The block writes drop the comments of their cells: the template's own
  // are put back unless the run writes its comments there, all in one sweep.
  std::vector<platform::Worksheet::CellComment> kept;
  if (!comments) kept = staged_cell_comments(step_of(t), *sheet, staged);
  for (const WriteBlock& b : write_blocks(staged)) {
    bool refused = false;
    t([&] { refused = !write_block(*sheet, staged, b, numbers); });
    if (refused) {
      // The assignment of the block's first cell decides whether the message speaks of a run along
      // rows or along columns.
      const bool horizontal = assignment(staged.at({b.row, b.col}).assignment).horizontal == 1;
      frame::show_message(horizontal ? frame::text(2525) + "\r\r" + frame::text(2526) : frame::text(2523) + "\r\r" + frame::text(2524));
      return;
    }
    progress.step(frame::text(2520));
  }
  put_run_comments(step_of(t), *sheet, staged, std::move(kept), comments, item_ticked(34), paths);

  // Written now because the message below refers the user to this file, and the destructor would
  // write it only after that message.
  scope.write_log();
  if (!scope.skipped.empty()) frame::show_message(skipped_reports_message(scope.skipped));
  if (written_twice) frame::show_message(frame::text(2529, 2530));
  if (ts.label_mismatch_found == 1) frame::show_message(frame::text(2531, 2532) + run_log_path());
  // texts: 8492
  if (count == 0) frame::tell(8492);
  // Puts the run back to the list of reports, with -1 as the value for an empty list.
  if (single) {
    ts.report_list_last = -1;
    ts.run_single_file = 0;
  }

  // The save dialog until the workbook is saved or the user lets it go.
  t([&] { xl.SetDisplayAlerts(true); });
  save_filled_workbook(*sheet, template_path, ts.output_save_path, {2533, 2534, 2535, 2537});
  v.Text4->hide();
  // Undoes the entry that open_run_workbook made; when the workbook is opened again below, it is
  // entered once more.
  quita_file_de_la_lista(template_path);
  if (s.spreadsheet_visible == 1) {
    show_run_status(frame::text(2538) + template_path);
    t([&] {
      xl.SetDisplayAlerts(false);
      xl.Workbooks().Open(template_path);
      anade_file_a_la_lista(template_path);
      xl.SetDisplayAlerts(true);
      xl.SetCalculation(platform::kCalculationManual);
      xl.SetCalculateBeforeSave(true);
    });
  }
  g.template_run_done = 1;
}

}  // namespace templates
