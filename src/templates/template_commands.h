#pragma once
// The templates menu's commands around a run: choosing the reports of a run
// into plantList (each report once, whatever the letter case; sorted when the
// option asks), clearing the list or all assignments, removing one report
// with the right button, reading a template into the assignments (as saved,
// or by looking every one of them up again in the report of the results
// grid), the copy popup from the menu and the end of the program.

#include <string_view>
#include <vector>

#include "runtime/text.h"

namespace templates {

void cogemult_Click();
void borramultfich_Click();
void borrarasignaciones_Click();
void plantList_MouseDown(int button);
void copiaportap_Click();
void fintablas_Click();

// The automatic template: the list panel misco set up as the template's
// element list (20 rows, captions, headings, widths, 6000 twips wide) and
// shown beside the main window; its assignment button shows the no-drop
// pointer until a sheet column is picked.
void plantilla_auto_Click();

// The ordinary template reader: every assignment kept where the template
// put it, the sheet grid marked, the template's sort applied to the results
// grid and its names list kept for ordering reports.
void leeplant_Click();

// The template writer: the assignments in the template layout, then the
// results grid's sort and the names list in use, under a name the user
// chooses; the assignments count as saved afterwards.
void guardaplant_Click();

// The template reader that looks the assignments up in the results grid:
// the menu item and the call with TemplateState::reload_from_planttemp.
void leeplantilla_buscando_Click();
void leeplantilla_buscando_miClick();

// After the results grid changed its rows (a sort, a reorder by names): the
// current assignments written to planttemp.dat and looked up again, so each
// follows its row. Unsaved assignments stay marked as changed.
void relink_assignments();

// The list's order after a choice: for each entry in turn the first of the
// smallest following texts below it (bytes compared) changes place with it.
void sort_report_list(std::vector<rt::Bytes>& entries);

// The key of a results row or an assignment: the texts trimmed, joined by
// blanks, whole (however long).
rt::Bytes search_key(const std::vector<rt::Bytes>& parts);

}  // namespace templates
