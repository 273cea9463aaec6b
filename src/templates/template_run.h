#pragma once
// The template run: every chosen report (or the report loaded in the results
// grid alone) carried through the assignments into the template workbook, one
// block of values per report. The first report decides the kind of run; each
// kind has its own runner entry (PC-DMIS here; Metrolog and Tutor plug in
// through their entries). The PC-DMIS run reads each report (run_reader),
// looks every assignment up by (label, axis) in an index of the report's
// table, the last match winning, stages the signed value in a model of the
// sheet grid, checks it against correlacion.dat and logs what differs; then
// it shows the staged cells in the sheet grid, writes them into the workbook a
// block at a time through the spreadsheet layer, adds the comments, saves the
// workbook under the name asked and closes what it opened, on every way out.
//
//   ejecuplant_Click();          // the templates menu's run
//   ejecuta_con_uno_solo_Click();

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/spreadsheet/spreadsheet.h"
#include "runtime/text.h"
#include "templates/assignments.h"
#include "templates/run_reader.h"

namespace templates {

// ---- the parts of a run that need no window ----

// Where report i of a run puts the value of an assignment: (row, column) of
// the sheet grid, from 0.
std::pair<int, int> run_cell(const TemplateAssignment& a, int report);
// The same for a cell, span and direction (down: successive reports go down).
std::pair<int, int> run_cell_of(int row, int col, int span, bool down, int report);
// True when a run cell lies outside every worksheet.
bool beyond_sheet(std::pair<int, int> cell);

// The value of an assignment in a report's table, found by label, axis and
// column head. `found_*` are what the check compares with the recorded texts.
struct RunValue {
  Bytes value, found_name, found_axis, found_column;
};

// The index of a report's table: (label, axis) to the last (dimension row,
// axis row) holding them, and the labels present.
class RunIndex {
 public:
  void build(const RunTable& table);
  RunValue find(const RunTable& table, const TemplateAssignment& a, bool fixed_header) const;

 private:
  std::unordered_map<Bytes, std::pair<int, int>> cells_;
  std::unordered_map<Bytes, int> labels_;
};

// The table column of a column head (Spanish or English words); -1 none.
// An empty head takes column 1 (0 when the run wrote its own head row).
int run_column_of_head(std::string_view head, bool fixed_header);

// The found text of the check: name, axis and column joined by blanks, in a
// field of 100 characters, outer blanks removed.
Bytes found_text(const RunValue& v);
// The expected text: the three recorded lines, each trimmed, joined by blanks.
Bytes expected_text(std::string_view label, std::string_view axis, std::string_view column);
// The run log's separator line.
inline constexpr std::string_view kLogSeparator = "                        ----------------------";

// The comment of a written cell; `report_path` empty when item 34 is off.
Bytes run_comment(const TemplateAssignment& a, std::string_view staged, std::string_view report_path);

// A staged cell of the run: the text and what the comment needs.
struct StagedCell {
  Bytes text;
  int assignment = 0;  // the assignment that wrote it last
  int report = 0;
};
// The staged cells by (row, column) of the sheet grid.
using StagedSheet = std::map<std::pair<int, int>, StagedCell>;

// Rectangles of cells to write at once: runs of neighbouring columns in a
// row, joined with the rows below that have the same run. Cells outside the
// given set are never inside a block.
struct WriteBlock {
  int row = 0, col = 0;  // from 0, sheet grid
  int rows = 0, cols = 0;
};
std::vector<WriteBlock> write_blocks(const StagedSheet& cells);

// ---- the workbook phase that every kind of run shares ----

// A run's trap: runs a step, true when it went through (each run reports
// its failures its own way).
using RunStep = std::function<bool(const std::function<void()>&)>;
template <class Trap>
RunStep step_of(Trap& t) {
  return [&t](const std::function<void()>& step) { return bool(t(step)); };
}

// Opens the run's template workbook, the office's alerts off while it opens;
// lists it for closing at exit and leaves the office calculating by hand and
// before saving. `was_open`: the office had it open already. Empty when the
// office refused it (reported through `t`).
std::optional<platform::Workbook> open_run_workbook(const RunStep& t, platform::SpreadsheetApp& xl, const Bytes& path,
                                                    bool& was_open);
// Writes block `b` of the staged cells into `sheet` in one office call, a
// number's text as a number when `numbers`; false when the office refuses
// the block (a target off the sheet or protected), other errors go on.
bool write_block(platform::Worksheet& sheet, const StagedSheet& staged, const WriteBlock& b, bool numbers);
// The sheet's own comments on the staged cells, taken before the block
// writes drop them.
std::vector<platform::Worksheet::CellComment> staged_cell_comments(const RunStep& t, platform::Worksheet& sheet,
                                                                   const StagedSheet& staged);
// Leaves the run's comments in one sweep: `kept` (the template's own) or,
// with `comments`, every staged cell's run comment (with its report's path
// when `with_path`).
void put_run_comments(const RunStep& t, platform::Worksheet& sheet, const StagedSheet& staged,
                      std::vector<platform::Worksheet::CellComment> kept, bool comments, bool with_path,
                      const std::vector<Bytes>& paths);

// The kind of run the first report asks for: the path decides (".TXT",
// ".MEA", in any case and anywhere in it) and, for those, the first 100 lines
// (texts 2471, 2472, 2473). Everything else, short ".TXT" and ".MEA" reports
// without a marker included, is a PC-DMIS run.
enum class RunKind { kPcdmis, kMetrolog, kTutor };
RunKind run_kind(const Bytes& path);

// The temporary copy's path of an RTF report: its file name up to and with
// the "." of ".RTF", "jjj" after, in the temp folder.
Bytes run_copy_path(std::string_view report_path);

// ---- the commands ----

void ejecuplant_Click();
void ejecuta_con_uno_solo_Click();

// The runner of each kind of report, over the report list and the
// assignments, called after correlacion.dat is written and the result pages
// are open. The Metrolog and Tutor runners are installed by their readers;
// without one the run names the report and ends.
void ejecuplant_pcdmis();
std::function<void()>& ejecuplant_metrolog_b();
std::function<void()>& ejecuplant_tutor_b();

// Report i of a run: the current report when the run takes that one alone
// (`run_single_file`), else entry i of the report list, which is selected.
Bytes report_path_at(int i);

// The run log's path ("C:\K_T_R\TEMP\" and text 2906).
Bytes run_log_path();

// The one message that names the reports a run left out, a line each.
Bytes skipped_reports_message(const std::vector<Bytes>& skipped);

// The log of a run as it grows, and the reports it left out.
struct RunLog {
  Bytes log;
  std::vector<Bytes> skipped;
  void line(const Bytes& text) { log += text + "\r\n"; }
  // A report left out of the run: logged, and told once before the save.
  void skip(const Bytes& text) {
    line(text);
    skipped.push_back(text);
  }
  // The log file as it stands, so that a message can point to it; a log
  // that cannot be written is passed over.
  void write() const;
};

// Reports how far a long run is (the status box), at most a few times a
// second; tests may replace it.
std::function<void(const Bytes&)>& run_progress();

}  // namespace templates
