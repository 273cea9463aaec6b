#pragma once
// Metrolog and Tutor reports opened into the results grid: the report read
// into memory, filtered and compacted (cmm_reports.h), its table written to
// the result table files one column at a time and shown in the grid in one
// pass; a redisplay shows the kept files again without reading the report.
// A report that cannot be read leaves the previous table shown; lines that
// cannot be taken are left out and named once with their file and line.

#include "runtime/text.h"
#include "templates/cmm_reports.h"

namespace forms {
class FlexGrid;
}

namespace templates {

// The filters in force, as the readers and the Tutor run take them.
ReportFilters21 metrolog_filters();
ReportFilters21 tutor_filters();

// The Tutor keyword texts (232, 233, 3788..3794) and the run's (3787, 3795).
TutorTexts tutor_reader_texts();
TutorTexts tutor_run_texts();

// The name of a report's leftover companion in the temp folder: the file
// name cut after the "." of its first `ext` (".TXT" or ".MEA", found in upper
// case), "jjj" after it. Empty when the name holds no `ext`.
rt::Bytes stale_file_name(const rt::Bytes& path, std::string_view ext);
// Lists a report's leftover companion for deletion and deletes it; false,
// after telling the user, when it cannot be deleted (the read then stops).
bool clear_stale_file(const rt::Bytes& path, bool tutor);

// Writes a table's shown columns into the open result table files (heads in
// record 1), one block per column.
void write_grid_table(const GridTable& t);
// The kept table into the grid in one pass: rows 0 to results_grid_rows - 1,
// columns 0 to shown_value_columns - 1, one block read per column.
void show_grid_table(forms::FlexGrid& grid, int fixed_headers);

// The readers the report command calls (its path kept for redisplays).
void open_metrolog_ascii(const rt::Bytes& path);
void open_tutor_ascii(const rt::Bytes& path);

}  // namespace templates
