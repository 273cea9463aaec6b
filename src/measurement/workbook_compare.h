#pragma once
// Two inspection workbooks compared cell by cell (key Y of the drawing
// surface): columns 1 to 19, rows 8 to 17 and columns 20 to 29, rows 8 to
// 56, of sheets 16 to 47, the texts without their end blanks; every
// difference listed once, in one box, after the opening note that the
// passes are two. Past the first 20 the box counts the rest and names the
// text file that holds them all; sheets either workbook lacks are named
// and the others compared.

#include <vector>

#include "runtime/text.h"

namespace measurement {

struct CellDifference {
  int sheet = 0, row = 0, column = 0;
  rt::Bytes first, second;
};

// The differences of two blocks of cell texts (rows x columns) whose first
// cell is (row, column) of sheet `sheet`, in row order.
void compare_blocks(const std::vector<std::vector<rt::Bytes>>& a, const std::vector<std::vector<rt::Bytes>>& b,
                    int sheet, int row, int column, std::vector<CellDifference>& out);

// The file of all the differences, in the temp folder.
inline constexpr const char* kDifferencesFile = "diferencias.txt";

// The note shown once both workbooks are open, before the passes.
inline constexpr const char* kOpeningNote = " hay que hacer el paso dos veces ";

// Asks for the two workbooks, opens them, compares the files opened (not
// whatever other workbook the application holds) and shows the differences.
void compara_excels();

}  // namespace measurement
