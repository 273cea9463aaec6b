#pragma once
// The save of a filled workbook at the end of a run: the name asked through
// the program's save-as road, never the workbook the run was filled from, and
// a save that fails told with its reason and the name asked again. A cancel
// asks whether the run's values, which live only in the office, may go.

#include "platform/spreadsheet/spreadsheet.h"
#include "runtime/text.h"

namespace templates {

// The text numbers of one kind of run; read_only names the first of two.
struct WorkbookSaveTexts {
  int title, filter, read_only, saving;
};

// The path the workbook was saved under; empty when the user let it go.
// `proposed` is offered first and left holding the last name chosen.
rt::Bytes save_filled_workbook(platform::Worksheet& sheet, const rt::Bytes& template_workbook, rt::Bytes& proposed,
                               const WorkbookSaveTexts& texts);

}  // namespace templates
