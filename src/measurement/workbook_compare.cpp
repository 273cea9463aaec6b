/*
 * Lets the user pick two workbooks, reads the same blocks of sheets 16 to 47 from both and reports
 * the cells whose texts differ. compara_excels drives it: for each pass and sheet, texts_of turns
 * a block into text rows and compare_blocks appends the mismatches to one shared list, which
 * becomes the message and, when long, a file. The spreadsheet application lives in the shared
 * frame state, so a running one is reused and left running, while one started here is quit at the
 * end. Failures stay inside the trapped steps, and flags set as a step's last act tell the later
 * code whether it finished.
 */
#include "measurement/workbook_compare.h"

#include <QPushButton>

#include <algorithm>
#include <optional>

#include "correction/long_run.h"
#include "forms/forms.h"
#include "frame/file_chooser.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "measurement/exchange_state.h"
#include "platform/dialogs.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "templates/menu_actions.h"

// texts: 724-726 731-737 739 2643

namespace measurement {

using rt::Bytes;

namespace {

// The differences a box lists before it only counts the rest.
constexpr size_t kListed = 20;

// Both ends of each range belong to the block, hence the + 1 when texts_of turns them into counts.
struct Pass {
  int first_column, last_column, first_row, last_row;
};
// The first pass asks for 10 rows by 19 columns, the second for 49 rows by 10. The blocks share no
// column, so no cell can be reported twice.
constexpr Pass kPasses[2] = {{1, 19, 8, 17}, {20, 29, 8, 56}};

std::vector<std::vector<Bytes>> texts_of(const platform::Worksheet& sheet, const Pass& p) {
  const platform::CellGrid g =
      sheet.Values(p.first_row, p.first_column, p.last_row - p.first_row + 1, p.last_column - p.first_column + 1);
  std::vector<std::vector<Bytes>> out(g.size());
  for (size_t i = 0; i < g.size(); ++i)
    for (const platform::CellValue& v : g[i]) out[i].push_back(v.as_text());
  return out;
}

// Borrows a button of the main form as a caption. repaint() draws it at once, which matters
// because the spreadsheet calls that follow hold up the event loop.
void status(const Bytes& caption) {
  QPushButton* b = forms::Vorlan().lastcommand;
  if (!b) return;
  b->setText(rt::to_qstring(caption));
  b->show();
  b->raise();
  b->repaint();
}

}  // namespace

// Walks the larger extent of the two blocks and reads a cell that one of them lacks as empty, so
// absent and blank count as equal. Indexes are offsets from the block's first cell: with row 8 and
// column 20, i = 2 and j = 1 report row 10, column 21.
void compare_blocks(const std::vector<std::vector<Bytes>>& a, const std::vector<std::vector<Bytes>>& b, int sheet,
                    int row, int column, std::vector<CellDifference>& out) {
  const size_t rows = std::max(a.size(), b.size());
  for (size_t i = 0; i < rows; ++i) {
    const size_t columns = std::max(i < a.size() ? a[i].size() : 0, i < b.size() ? b[i].size() : 0);
    for (size_t j = 0; j < columns; ++j) {
      const Bytes x = i < a.size() && j < a[i].size() ? rt::trim(a[i][j]) : Bytes();
      const Bytes y = i < b.size() && j < b[i].size() ? rt::trim(b[i][j]) : Bytes();
      if (x != y) out.push_back({sheet, row + int(i), column + int(j), x, y});
    }
  }
}

void compara_excels() {
  ExchangeState& x = exchange();
  frame::State& s = frame::state();
  // A cancelled choice returns empty and leaves the folder alone; a made one stores its folder,
  // which the second call then passes to the chooser.
  auto choose = [&](int filter) {
    const Bytes p = frame::choose_file(frame::text(filter), x.workbook_folder, x.current_workbook_path);
    if (!p.empty()) x.workbook_folder = frame::folder_of(p);
    return p;
  };
  const Bytes a = choose(724);
  if (a.empty()) return;
  const Bytes b = choose(725);
  if (b.empty()) return;
  status(frame::text(726));
  rt::Trap t("compara_excels ");
  // Set only when the application is started here; it decides at the end whether to quit it.
  bool created = false;
  std::optional<platform::Workbook> first, second;
  t([&] {
    if (s.excel_started == 0 || !s.excel_app) {
      s.excel_app = frame::start_spreadsheet(frame::text(2643));
      s.excel_app->SetInteractive(false);
      created = true;
    }
    s.excel_started = 1;
    platform::SpreadsheetApp& xl = *s.excel_app;
    if (s.spreadsheet_visible == 1) xl.SetVisible(true);
    xl.SetDisplayAlerts(false);
    first = xl.Workbooks().Open(a);
    templates::anade_file_a_la_lista(a);
    second = xl.Workbooks().Open(b);
    templates::anade_file_a_la_lista(b);
    xl.SetDisplayAlerts(true);
    xl.SetCalculation(platform::kCalculationManual);
    xl.SetCalculateBeforeSave(true);
  });
  x.output_workbook_path = b;
  t([&] { frame::show_message(kOpeningNote); });
  std::vector<CellDifference> found;
  // Sheets that one of the workbooks lacks: the others are still compared.
  std::vector<int> missing;
  // Stays false when a workbook failed to open, the user stopped or a read failed, so a partial
  // list is never shown as a result.
  bool compared = false;
  if (first && second) {
    // 64 block reads through the office: the window keeps painting with the
    // progress bar, and Esc ends the comparison with nothing listed.
    correction::LongRun run;
    t([&] {
      // The smaller count is the limit, since sheet k must exist in both workbooks to be compared.
      const int sheets = std::min(first->Worksheets().Count(), second->Worksheets().Count());
      int done = 0;
      for (const Pass& p : kPasses)
        for (int k = 16; k <= 47; ++k, ++done) {
          if (run.stopped(done, 64)) return;
          if (k > sheets) {
            // A sheet beyond the limit turns up in both passes but is named once. The continue
            // still advances done, so progress keeps counting towards 64.
            if (std::find(missing.begin(), missing.end(), k) == missing.end()) missing.push_back(k);
            continue;
          }
          status(frame::text(731) + std::to_string(k));
          compare_blocks(texts_of(first->Worksheets().Item(k), p), texts_of(second->Worksheets().Item(k), p), k,
                         p.first_row, p.first_column, found);
        }
      compared = true;
    });
  }
  if (QPushButton* btn = forms::Vorlan().lastcommand) btn->hide();
  if (compared) {
    Bytes all;
    for (const CellDifference& d : found)
      all += frame::text(732) + std::to_string(d.sheet) + frame::text(733) + std::to_string(d.row) + frame::text(734) +
             std::to_string(d.column) + " " + frame::text(735) + d.first + frame::text(736) + d.second + "\r\n";
    Bytes text = found.empty() ? frame::text(737) : Bytes();
    size_t lines = 0;
    // Copies whole entries up to the limit. Each entry in all ends with a line break, so find
    // succeeds for as long as at is inside the text.
    for (size_t at = 0; at < all.size() && lines < kListed; ++lines) {
      const size_t end = all.find("\r\n", at) + 2;
      text += all.substr(at, end - at);
      at = end;
    }
    // With 27 differences the box lists 20 and adds "... 7".
    if (found.size() > kListed) {
      // Every difference goes to a text file that the box names.
      text += "... " + std::to_string(found.size() - kListed) + frame::text(739);
      const Bytes path = frame::temp_path(kDifferencesFile);
      // The path is named in the box only once the file has really been written.
      bool written = false;
      t([&] {
        rt::replace_file(path, all);
        written = true;
      });
      // texts: 8204
      if (written) text += "\r\n" + frame::text(8204) + path;
    }
    if (!missing.empty()) {
      // texts: 8205
      text += "\r\n" + frame::text(8205);
      for (size_t i = 0; i < missing.size(); ++i) text += (i ? ", " : "") + std::to_string(missing[i]);
    }
    frame::show_message(text);
  }
  // Reached after a stop or a failure too, so an application started here does not outlive the
  // comparison. Alerts go off first so that Quit does not wait on a prompt, and the state is reset
  // so that the next user starts a new one.
  if (created) {
    t([&] {
      s.excel_app->SetDisplayAlerts(false);
      s.excel_app->Quit();
    });
    s.excel_app.reset();
    s.excel_started = 0;
  }
}

}  // namespace measurement
