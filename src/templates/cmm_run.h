#pragma once
// Template runs over Metrolog and Tutor reports: every chosen report read
// into the run's values table (cmm_reports.h), indexed once, each assignment
// looked up by label and characteristic (the last match winning), its value
// signed and staged in the sheet grid, its found name checked against
// correlacion.dat with mismatches in the run log; then the staged cells
// written into the template workbook a block at a time, with comments, and
// the workbook saved under the name asked. Whatever way a run ends, the
// result pages and the workbook it opened are closed and the single-report
// flags reset.
//
//   ejecuplant_metrolog_run();   // installed as ejecuplant_metrolog_b()
//   ejecuplant_tutor_run();      // installed as ejecuplant_tutor_b()

#include <string_view>

#include "runtime/text.h"
#include "templates/assignments.h"
#include "templates/cmm_reports.h"

namespace templates {

// What an assignment found in a run's table.
struct CmmFound {
  Bytes label, value_text, column, value;
};

// Metrolog: label in column 1, characteristic in column 2; `heads` are
// texts 3739..3748 (pairs of the head and its found name).
CmmFound metrolog_lookup(const CmmRunTable& t, const TemplateAssignment& a, const std::array<Bytes, 10>& heads);
// Tutor: label (name and kind) in column 1, axis in column 3; `heads` are
// texts 3796..3805. Without fixed headers an unnamed head takes column 0.
CmmFound tutor_lookup(const CmmRunTable& t, const TemplateAssignment& a, const std::array<Bytes, 10>& heads,
                      bool fixed_header);

// The texts the name check compares: the found one (uncut) and the expected
// one from the three recorded lines.
Bytes metrolog_found_text(const CmmFound& f);
Bytes tutor_found_text(const CmmFound& f);
Bytes metrolog_expected_text(std::string_view l1, std::string_view l2, std::string_view l3);
Bytes tutor_expected_text(std::string_view l1, std::string_view l2, std::string_view l3);

// The sheet-grid cell (row, column, from 0) of report r of a run.
std::pair<int, int> cmm_run_cell(const TemplateAssignment& a, int report);

void ejecuplant_metrolog_run();
void ejecuplant_tutor_run();

}  // namespace templates
