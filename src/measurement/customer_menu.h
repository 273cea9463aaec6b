#pragma once
// The customer workbook menu "Trevo" of the main window: item 0 the
// workbook's cell listing, 1 the PDF report text into a feature table, 2 and
// 3 filling and checking the workbook, 4 the relation parameters.

namespace measurement {

// Runs the item's operation; any other index does nothing.
void opcionesTrevo_Click(int index);

}  // namespace measurement
