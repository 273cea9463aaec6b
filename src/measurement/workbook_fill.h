#pragma once
// Filling and checking an inspection workbook (customer menu items 2 and
// 3): the deviations of the results grid flex1 go into the workbook cells
// that the cell listing names, or are checked against them (green within
// 0.001, red otherwise); the workbook is then saved under a name of the
// user's.
//
// The listing is read as label lines ("Hoja n" sheet, "fila n" row),
// column lines ("Relevés") and data lines of 8-character fields; field 2
// and field 4 make a key "A-B" / "A_B", the axis of field 5 ends it.

#include <string_view>
#include <vector>

#include "runtime/text.h"

namespace measurement {

struct ValueCell {
  rt::Bytes dash_key, underscore_key;
  int sheet_number = 0, row_number = 0, column_number = 0;
};

// The value cells of a listing, in file order; `base_column` is added to
// the column index of the last column line.
std::vector<ValueCell> read_cell_listing(std::string_view text, int base_column);

// The name a grid row looks up: name and axis as the Data model builds it;
// empty when the name is nothing but the letters X, Y and Z (it finds no
// cell).
rt::Bytes lookup_name(const rt::Bytes& name, const rt::Bytes& axis);

// The first entry the lookup name matches (case ignored), -1 for none.
int find_value_cell(const std::vector<ValueCell>& cells, const rt::Bytes& lookup);

// The number a grid or cell text holds, a decimal comma taken as a point.
double deviation_number(const rt::Bytes& text);

// Customer menu items 2 (mode 1, fill) and 3 (mode 2, check).
void busca_en_excel_de_pci(int mode);

}  // namespace measurement
