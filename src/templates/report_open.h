#pragma once
// Opening a CMM report into the results grid: the report is chosen (or the
// current one taken again by a caller that asks for a redisplay), its kind
// recognised from its name and first lines, an RTF report read into the
// result table files, and the table shown in the grid with its page list.
// The assignments are dropped only once a report will really be read; a
// refused report is named with its line, and the table files are closed
// and the status line hidden on every way out.

#include <string_view>

#include "runtime/text.h"

namespace templates {

enum class ReportKind { kUnknown, kPcdmisRtf, kMetrolog, kTutor };

// The kind of the report at `path` (program or host path) from its name and
// its first 100 lines: a .TXT with ";Tol-;Tol+;" is a Metrolog report, a .TXT
// or .MEA with "Ref. Sys" a Tutor report, an .RTF a PC-DMIS report.
ReportKind report_kind(const rt::Bytes& path);

// The whole file as bytes; fails with the run time's numbers (53, 76).
rt::Bytes read_whole_file(const rt::Bytes& path);

// Menu handler of the templates menu and the loader the other commands call
// again (GridState's redisplay flags).
void openpcdemis_Click();
void openpcdemis_mClick();

// The report at `path` chosen: the dialogs propose it and the results grid
// reloads it.
void choose_report(const rt::Bytes& path);

// The report shown read again from its file without a dialog, through the
// filters now in force.
void reread_report();

// The report at `path`, rewritten in the names list's order, parsed into the
// results grid again without a dialog; it becomes the current report, shown
// unsorted, and its names list is kept with the template.
void show_reordered_report(const rt::Bytes& path);

// Drops every template assignment: the relation list and the marks of the
// sheet grid.
void borrarasignaciones_mClick();

}  // namespace templates
