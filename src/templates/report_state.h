#pragma once
// The report-display state of the templates and result grids that the
// measuring-machine exchange reads and sets: the report or result file last
// chosen, the reload of a reordered report, and the unsaved-assignments flag.
// The names list, the sort column and the template file are the results
// grid's (GridState).

#include <functional>

#include "runtime/text.h"

namespace templates {

struct ReportState {
  // The report or result file last chosen; the dialogs propose it.
  rt::Bytes current_report_path;
  // The report that the results grid reloads.
  rt::Bytes reload_report_path;
  // 1 when cell assignments were added and not saved.
  int assignments_changed = 0;
};
ReportState& report_state();

// The results grid's reload of reload_report_path (openpcdemis_Click),
// installed by the grid; empty while there is none.
std::function<void()>& reload_report();

}  // namespace templates
