/*
 * Carries the deviations of the results grid into an inspection workbook, or checks them against
 * it, using a listing file that says which cell belongs to which name and axis.
 * busca_en_excel_de_pci finds the deviation column, opens the workbook, reads the listing into
 * value cells and then looks up each named grid row among them. Column 7 of the grid shows by its
 * colour whether a row found an entry. The workbook is saved only if at least one row did. Paths,
 * folder and options come from the shared exchange and frame states, which later steps also read.
 */
#include "measurement/workbook_fill.h"

#include <QBrush>
#include <QColor>
#include <QLineEdit>
#include <QTableWidget>

#include <cmath>
#include <optional>

#include "forms/forms.h"
#include "frame/file_chooser.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "measurement/exchange_state.h"
#include "measurement/workbook_listing.h"
#include "platform/dialogs.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "templates/grid_state.h"
#include "templates/menu_actions.h"
#include "templates/workbook_save.h"

// texts: 640-643 646 650-657 4574 4767

namespace measurement {

using rt::Bytes;

namespace {

Bytes cell_text(forms::FlexGrid* g, int r, int c) { return g->text(r, c); }

// Grids without a column 7 are left alone. A cell that was never filled has no item, so one is
// created here; the grid owns it after setItem.
void paint(forms::FlexGrid* g, int r, const QColor& colour) {
  if (g->columnCount() <= 7) return;
  QTableWidgetItem* i = g->item(r, 7);
  if (!i) g->setItem(r, 7, i = new QTableWidgetItem);
  i->setBackground(QBrush(colour));
}

// An empty text hides the line, which is how end_step clears it.
void fill_status(const Bytes& text) {
  QLineEdit* t = forms::Vorlan().Text4;
  if (!t) return;
  if (text.empty()) {
    t->hide();
    return;
  }
  t->setText(rt::to_qstring(text));
  t->show();
  t->raise();
  t->repaint();
}

}  // namespace

void busca_en_excel_de_pci(int mode) {
  ExchangeState& x = exchange();
  frame::State& s = frame::state();
  forms::FlexGrid* grid = forms::Vorlan().flex1;
  if (templates::grid_state().results_loaded == 0 || !grid) {
    frame::tell(4574);
    return;
  }
  if (x.current_workbook_path.empty()) {
    frame::tell(4767);
    return;
  }
  rt::Trap t("busca_en_excel_de_pci ");
  // Whatever happens in the pass, the status line goes and a visible
  // application keeps the workbook open.
  auto end_step = [&] {
    fill_status({});
    t([&] {
      if (s.excel_app && s.excel_app->Workbooks().Count() == 0 && s.spreadsheet_visible != 0) {
        fill_status(frame::text(657) + x.current_workbook_path);
        open_inspection_workbook(x.current_workbook_path);
        fill_status({});
      }
    });
  };
  int deviation = -1;
  // The heading is searched in columns 1 to 10 of row 0 and must match exactly; if several match,
  // the rightmost wins.
  for (int c = 1; c <= 10 && c < grid->columnCount(); ++c)
    if (cell_text(grid, 0, c) == "DESV") deviation = c;
  if (deviation < 0) {
    frame::tell(640);
    return end_step();
  }
  const Bytes listing = frame::choose_file(frame::text(641, 642), x.workbook_folder, x.exchange_file_path);
  // Cancelling returns directly: no status line has been shown and the workbook has not been
  // touched.
  if (listing.empty()) return;
  x.output_workbook_path = x.exchange_file_path = listing;
  x.workbook_folder = frame::folder_of(listing);
  fill_status(frame::text(643) + x.current_workbook_path);

  bool opened = false;
  t([&] {
    open_inspection_workbook(x.current_workbook_path);
    platform::SpreadsheetApp& xl = *s.excel_app;
    // Checks that the active workbook is the wanted one, since the pass works on ActiveWorkbook.
    // Capitals are compared because the same path may come back in another case.
    if (rt::upper(xl.ActiveWorkbook().FullName()) != rt::upper(x.current_workbook_path))
      open_inspection_workbook(x.current_workbook_path);
    opened = true;
  });
  if (!opened) return end_step();
  platform::SpreadsheetApp& xl = *s.excel_app;
  platform::Workbook book = xl.ActiveWorkbook();

  fill_status(frame::text(646) + listing);
  std::vector<ValueCell> cells;
  // If reading fails, cells stays empty, so no lookup succeeds and the pass ends with message 651
  // and no save.
  t([&] {
    if (!rt::file_exists(listing)) rt::raise(rt::kFileNotFound, listing);
    cells = read_cell_listing(rt::file_bytes(listing), s.workbook_search_params[4]);
  });

  bool written = false;
  // Number of the sheet now held in sheet; consecutive rows on the same sheet reuse it rather than
  // fetch and activate it again.
  int target = -1;
  std::optional<platform::Worksheet> sheet;
  Bytes last_dn_name;
  bool last_dn = false;
  const bool comments = x.comments_option != 0;
  for (int r = 1; r < grid->rowCount(); ++r) {
    const Bytes name = cell_text(grid, r, 0), axis = cell_text(grid, r, 1);
    if (rt::trim(name).empty()) continue;
    fill_status(frame::text(650) + name);
    // Once a DN row has been handled, the rows right after it with the same name are skipped: for
    // H1 DN, H1 X, H1 Y only the first is looked up.
    if (last_dn && name == last_dn_name) continue;
    last_dn_name = name;
    last_dn = axis == "DN" || axis == "D.N.";
    const int k = find_value_cell(cells, lookup_name(name, axis));
    if (k < 0) {
      // Dark red marks a row whose name and axis are not in the listing.
      paint(grid, r, QColor(128, 0, 0));
      continue;
    }
    const ValueCell& v = cells[size_t(k)];
    written = true;
    grid->setCurrentCell(r, deviation);
    const Bytes value = cell_text(grid, r, deviation);
    t([&] {
      if (v.sheet_number != target || !sheet) {
        sheet = book.Worksheets().Item(v.sheet_number);
        sheet->Activate();
        target = v.sheet_number;
      }
      platform::Cell cell = sheet->Cells(v.row_number, v.column_number);
      // Mode 1 writes the cell; any other mode leaves its value and only colours it.
      if (mode == 1) {
        cell.SetValue(value);
        if (comments) {
          // An old comment must go first, because Excel refuses AddComment on a cell that already
          // has one.
          cell.ClearComments();
          cell.AddComment(rt::trim(name) + " / " + rt::trim(axis) + " / " + rt::trim(value));
        }
      } else {
        const double in_cell = deviation_number(cell.Value().as_text());
        // Index 4 is green and 3 red in the default palette. A cell of 0,125 against a grid value
        // of 0.1254 differs by 0.0004 and turns green; against 0.127 it turns red.
        cell.SetInteriorColorIndex(std::fabs(in_cell - deviation_number(value)) < 0.001 ? 4 : 3);
      }
    });
    paint(grid, r, QColor(0, 255, 0));
  }
  if (!written) {
    frame::tell(651);
    return end_step();
  }
  t([&] { xl.SetDisplayAlerts(true); });
  // Saving goes through a worksheet, so the first one stands in when no row managed to fetch its
  // own.
  if (!sheet) t([&] { sheet = book.Worksheets().Item(1); });
  // texts: 652-656
  if (sheet && !templates::save_filled_workbook(*sheet, x.current_workbook_path, x.output_save_path, {652, 653, 654, 656}).empty())
    t([&] { templates::anade_file_a_la_lista(xl.Workbooks().Item(xl.Workbooks().Count()).FullName()); });
  end_step();
}

}  // namespace measurement
