#pragma once
// Inspection workbooks in the spreadsheet application: the cell listing
// (customer menu item 0) that the filling reads back. For every sheet and
// every row of the block set by the relation parameters whose cells are
// not all blank, two lines: the label (text 637, sheet, text 638, row) and
// the data line of one 8-character field per column.

#include <vector>

#include "runtime/text.h"

namespace platform {
class SpreadsheetApp;
}

namespace measurement {

// The two lines of one row, or none when its fields are all blank: `cells`
// the texts of columns first..last of the row.
void listing_row(std::vector<rt::Bytes>& out, const rt::Bytes& label, const std::vector<rt::Bytes>& cells);

// The listing of every sheet of the active workbook, the block of each
// sheet read in one call.
std::vector<rt::Bytes> workbook_listing(platform::SpreadsheetApp& xl);

// Opens `path` in the spreadsheet application as the exchange does (alerts
// off for the open, calculation manual, calculated before saving), starting
// the application when the run has none; registers it to be closed at exit.
void open_inspection_workbook(const rt::Bytes& path);

// Customer menu item 0: asks for a workbook and a listing file and writes
// the listing (to a temporary renamed when complete).
void coge_excel_de_pci();

}  // namespace measurement
