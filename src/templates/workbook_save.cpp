/*
 * Runs the dialog and save loop that ends a run, with Text4 of the Vorlan form as a red notice
 * while the sheet is being written. One SaveAs request is filled from the text numbers and the
 * last dialog folder, then reused on every round. The loop ends with a path after a successful
 * save, or with an empty one when the user gives up.
 */
#include "templates/workbook_save.h"

#include <QLineEdit>

#include "forms/forms.h"
#include "frame/kept_files.h"
#include "frame/save_as.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "platform/dialogs.h"
#include "runtime/errors.h"
#include "templates/template_run.h"

namespace templates {

// texts: 1563 1564 7652-7653 8150
rt::Bytes save_filled_workbook(platform::Worksheet& sheet, const rt::Bytes& template_workbook, rt::Bytes& proposed,
                               const WorkbookSaveTexts& texts) {
  QLineEdit* status = forms::Vorlan().Text4;
  frame::SaveAs ask;
  ask.title = frame::text(texts.title);
  ask.filter = frame::text(texts.filter);
  ask.folder = frame::state().last_dialog_folder;
  ask.read_only_message = frame::text(texts.read_only, texts.read_only + 1);
  ask.overwrite_prompt = frame::text(1563);
  ask.overwrite_title = frame::text(1564);
  ask.kept = {template_workbook};
  ask.kept_message = frame::text(8150);
  ask.name = proposed;
  for (;;) {
    // After a failed save the red notice is still up; it goes before the name is asked again.
    status->hide();
    const rt::Bytes chosen = frame::save_as(ask);
    // Copied before the cancel test, so the caller has the last name even when nothing is saved.
    proposed = ask.name;
    if (chosen.empty()) {
      // Yes returns to the name dialog; another answer gives the save up.
      if (frame::show_message(frame::text(7652, 7653), platform::kYesNo + platform::kQuestion) ==
          platform::kYes)
        continue;
      return {};
    }
    status->setStyleSheet(QStringLiteral("background-color: rgb(255, 0, 0)"));
    status->raise();
    status->setVisible(true);
    run_progress()(frame::text(texts.saving) + chosen);
    try {
      sheet.SaveAs(chosen);
      status->hide();
      return chosen;
    } catch (const rt::Error&) {
      // Whatever stopped the save is said in the program's words (the old
      // workbook is kept), and the name asked again.
      frame::show_message(frame::workbook_save_failure_text(chosen));
    }
  }
}

}  // namespace templates
