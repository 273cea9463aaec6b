/*
 * Turns the cells of an inspection workbook into a text listing and writes it to a file the user
 * chooses. The menu action at the end drives the run: both file names are asked first, then the
 * workbook is opened, its sheets are walked row by row, and the lines are written in one go. The
 * block to read and the spreadsheet application come from frame::state(), the file paths from
 * exchange(). The listing reads whichever workbook is active, so the opening has to come before
 * it.
 */
#include "measurement/workbook_listing.h"

#include <QApplication>
#include <QPushButton>

#include "frame/file_chooser.h"
#include "frame/save_as.h"
#include "forms/forms.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "measurement/exchange_state.h"
#include "platform/dialogs.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "templates/menu_actions.h"

// texts: 624-631 634 637 638 2643

namespace measurement {

using rt::Bytes;

namespace {

// The status button of the main window, shown while the listing is made.
void listing_status(const Bytes& caption) {
  QPushButton* b = forms::Vorlan().lastcommand;
  if (!b) return;
  b->setText(rt::to_qstring(caption));
  // Twips at 15 to a pixel; the integer division puts the button at pixel 26, 6.
  b->move(400 / 15, 100 / 15);
  b->show();
  b->raise();
  // Painted at once: the listing runs on without returning to the event loop, which would
  // otherwise do the drawing.
  b->repaint();
}

}  // namespace

void listing_row(std::vector<Bytes>& out, const Bytes& label, const std::vector<Bytes>& cells) {
  Bytes data;
  for (const Bytes& c : cells) {
    Bytes field = rt::trim(c);
    // Padding and cutting both happen here: "12.5" gains four blanks and "1234567890" becomes
    // "12345678", so column k, counted from 0, starts at offset 8 * k.
    field.resize(8, ' ');
    data += field;
  }
  if (rt::trim(data).empty()) return;
  out.push_back(label);
  out.push_back(data);
}

std::vector<Bytes> workbook_listing(platform::SpreadsheetApp& xl) {
  const auto& p = frame::state().workbook_search_params;
  const int first_column = p[0], last_column = p[1], first_row = p[2], last_row = p[3];
  std::vector<Bytes> out;
  platform::Workbook book = xl.ActiveWorkbook();
  const int sheets = book.Worksheets().Count();
  for (int s = 1; s <= sheets; ++s) {
    const platform::Worksheet sheet = book.Worksheets().Item(s);
    platform::CellGrid block;
    // A reversed block, or one starting below 1, is not read and `block` stays empty. Rows 5 to 24
    // and columns 2 to 4 ask for 20 rows by 3 columns.
    if (last_row >= first_row && last_column >= first_column && first_row >= 1 && first_column >= 1)
      block = sheet.Values(first_row, first_column, last_row - first_row + 1, last_column - first_column + 1);
    for (int r = first_row; r <= last_row; ++r) {
      const Bytes label = frame::text(637) + std::to_string(s) + frame::text(638) + std::to_string(r);
      listing_status(label);
      std::vector<Bytes> cells;
      const size_t i = size_t(r - first_row);
      for (int c = first_column; c <= last_column; ++c) {
        const size_t j = size_t(c - first_column);
        // The grid counts from 0 at the block's corner: with first_row 5, row 7 is index 2. A cell
        // outside the grid returned counts as blank.
        cells.push_back(i < block.size() && j < block[i].size() ? block[i][j].as_text() : Bytes());
      }
      listing_row(out, label, cells);
    }
  }
  return out;
}

void open_inspection_workbook(const Bytes& path) {
  frame::State& s = frame::state();
  if (s.excel_started == 0 || !s.excel_app) {
    s.excel_app = frame::start_spreadsheet(frame::text(2643));
    s.excel_app->SetInteractive(false);
  }
  s.excel_started = 1;
  platform::SpreadsheetApp& xl = *s.excel_app;
  if (s.spreadsheet_visible == 1) xl.SetVisible(true);
  xl.SetDisplayAlerts(false);
  xl.Workbooks().Open(path);
  templates::anade_file_a_la_lista(path);
  xl.SetDisplayAlerts(true);
  xl.SetCalculation(platform::kCalculationManual);
  xl.SetCalculateBeforeSave(true);
}

void coge_excel_de_pci() {
  ExchangeState& x = exchange();
  frame::State& s = frame::state();
  const Bytes book = frame::choose_file(frame::text(624), x.workbook_folder, x.current_workbook_path);
  if (book.empty()) return;
  // Stored before the second dialog, so cancelling the listing file still leaves this workbook as
  // the current one.
  x.output_workbook_path = x.current_workbook_path = book;
  const Bytes name = frame::file_name_of(book);
  x.workbook_folder = frame::folder_of(book);

  frame::SaveAs q;
  q.filter = frame::text(626);
  q.folder = s.last_dialog_folder;
  q.name = x.exchange_file_path;
  q.title = frame::text(625);
  q.read_only_message = frame::text(627, 628);
  q.overwrite_prompt = frame::text(629);
  q.overwrite_title = frame::text(630);
  const Bytes listing = frame::save_as(q);
  if (listing.empty()) return;
  x.exchange_file_path = listing;

  rt::Trap t("coge_excel_de_pci ");
  listing_status(frame::text(631));
  bool opened = false;
  t([&] {
    open_inspection_workbook(book);
    // Set as the last step, so it stays false when the opening fails partway and the listing is
    // then skipped.
    opened = true;
  });
  std::vector<Bytes> lines;
  if (opened) {
    listing_status(frame::text(634) + rt::ltrim(name));
    t([&] { lines = workbook_listing(*s.excel_app); });
    Bytes body;
    for (const Bytes& l : lines) body += l + "\r\n";
    t([&] { rt::replace_file(listing, body); });
  }
  // Outside the test of `opened`, so the status button goes away after a failed opening too.
  if (QPushButton* b = forms::Vorlan().lastcommand) b->hide();
}

}  // namespace measurement
