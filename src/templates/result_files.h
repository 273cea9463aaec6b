#pragma once
// The result table files: twenty random-access files of 100-byte text
// records, one per column of the loaded report's table (record 1 the heads,
// then one record per row), from which the results grid is rebuilt without
// reading the report again; and the page list of the results grid. The sizes
// of the table live in GridState (report_table_rows, shown_value_columns).

#include <string_view>
#include <vector>

#include "frame/working_files.h"
#include "runtime/record.h"
#include "templates/pcdmis_rtf.h"

class QComboBox;
namespace forms {
class FlexGrid;
}

namespace templates {

// Column c (1..20) of the table lives in file 370 + c on channel 370 + c.
inline constexpr frame::TempFile kResultTableFiles[20] = {
    {"ifiles371.dat", 371}, {"ifiles372.dat", 372}, {"ifiles373.dat", 373}, {"ifiles374.dat", 374},
    {"ifiles375.dat", 375}, {"ifiles376.dat", 376}, {"ifiles377.dat", 377}, {"ifiles378.dat", 378},
    {"ifiles379.dat", 379}, {"ifiles380.dat", 380}, {"ifiles381.dat", 381}, {"ifiles382.dat", 382},
    {"ifiles383.dat", 383}, {"ifiles384.dat", 384}, {"ifiles385.dat", 385}, {"ifiles386.dat", 386},
    {"ifiles387.dat", 387}, {"ifiles388.dat", 388}, {"ifiles389.dat", 389}, {"ifiles390.dat", 390}};

// One cell: the text at the start, blanks after it, 100 bytes.
inline constexpr int kResultColumnRecord = 100;
struct ResultColumnRecord {
  rt::FixedText<kResultColumnRecord> text;
};
inline constexpr auto result_column_layout = rt::record_layout<ResultColumnRecord, kResultColumnRecord>(
    rt::field(&ResultColumnRecord::text, 0));

// The cells of the table kept by the grids' search (the picked cells).
inline constexpr frame::TempFile kPickedCellsFile{"celdasb.dat"};

// Opens the twenty files (each closed first if open; missing ones created).
void open_result_files();
void close_result_files();

// Writes the table of a PC-DMIS read: data rows blanked then filled in files
// 1..12; the head row writes the label and name columns and the shown value
// columns only, so a hidden column keeps its earlier head.
void write_pcdmis_table(const std::vector<ReportRow>& rows);

// Record r (from 0) of a block read from a result table file without its
// padding: blanks at both ends, and the NULs a record past the file's end
// reads as (an empty text).
std::string_view record_text(std::string_view block, int r);

// Shows the kept table in the results grid (rows and columns from
// GridState); a cell beyond the end of its file shows empty. Fails with 9
// when the table has more columns than files.
void show_result_table(forms::FlexGrid& grid, int fixed_headers);

// The one page of the report: `first` + "1" + `second`, shown.
void fill_result_pages(QComboBox& pages, std::string_view first, std::string_view second);

}  // namespace templates
