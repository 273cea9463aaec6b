/*
 * Shows the one shared popup and runs the chosen item for whoever opened it. Opening records the
 * opener in two selectors; a choice reads them and resets the owner, and a clear posted when the
 * menu hides resets both. A choice is offered to the measured-points grid first and goes by owner
 * number only if that grid does not take it.
 */
#include "templates/popup_actions.h"

#include <QCursor>
#include <QMenu>
#include <QTimer>

#include "forms/forms.h"
#include "frame/kept_files.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "measurement/metrolog_order.h"
#include "measurement/points_state.h"
#include "measurement/template_list.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "templates/grid_state.h"
#include "templates/report_state.h"
#include "templates/results_popup.h"

namespace templates {

namespace {

// Bumped by every opener: a close of an earlier popup, handled after the
// next one opened, leaves the new selectors alone.
int popup_generation = 0;

void clear_selectors() {
  frame::state().popup_menu_owner = 0;
  measurement::points_state().misco_popup_context = 0;
}

}  // namespace

void open_shared_popup(int owner, int misco_context, const std::vector<std::pair<int, rt::Bytes>>& shown) {
  forms::VorlanForm& v = forms::Vorlan();
  for (auto& [i, a] : v.contextual1_items) a->setVisible(false);
  for (const auto& [i, caption] : shown) {
    const auto found = v.contextual1_items.find(i);
    // An index the menu does not have is passed over.
    if (found == v.contextual1_items.end()) continue;
    QAction* a = found->second;
    // Set both ways, since the same action may have been a separator in an earlier popup.
    a->setSeparator(caption == "-");
    a->setText(rt::to_qstring(caption));
    a->setVisible(true);
  }
  frame::state().popup_menu_owner = owner;
  measurement::points_state().misco_popup_context = misco_context;
  ++popup_generation;
  static QMenu* watched = nullptr;
  // Connects once for each menu object; otherwise every opening would add one more handler.
  if (watched != v.contextual1) {
    watched = v.contextual1;
    // A choice runs before this posted clear; a dismissal leaves nothing set.
    QObject::connect(v.contextual1, &QMenu::aboutToHide, v.contextual1, rt::trapped("contextual1_Hide ", [] {
      const int at_close = popup_generation;
      QTimer::singleShot(0, rt::trapped("contextual1_Hide ", [at_close] {
        if (at_close == popup_generation) clear_selectors();
      }));
    }));
  }
  v.contextual1->popup(QCursor::pos());
}

void popup_actions_Click(int index) {
  rt::Trap t("contextual_Click ");
  // A reference, so setting it to 0 below clears the shared state itself.
  int& owner = frame::state().popup_menu_owner;
  if (measurement::misco_popup_Click(index)) {
    owner = 0;
    return;
  }
  const int o = owner;
  if (o == kSheetNamesOwner) {
    if (index == 0) write_names_list();
  } else if (o == kResultsPopupOwner) {
    results_popup_Click(index);
  }
  owner = 0;
}

// texts: 4555-4557
void write_names_list() {
  rt::Trap t("contextual_Click ");
  const GridState& gs = grid_state();
  forms::VorlanForm& v = forms::Vorlan();
  // Told when the selection spans several columns and several rows; the list is written all the
  // same.
  if (gs.sheet_sel_col1 != gs.sheet_sel_col2 && gs.sheet_sel_row1 != gs.sheet_sel_row2)
    t([&] { frame::show_message(frame::text(4555, 4556)); });
  const forms::FlexGrid& sheet = *v.Flex2;
  rt::Bytes out = frame::text(4557) + "\r\n";
  // Needs the first column and row not above the second ones, or no cell is added. Columns 2 to 3
  // and rows 1 to 2 give column 2 from top to bottom, then column 3.
  for (int c = gs.sheet_sel_col1; c <= gs.sheet_sel_col2; ++c)
    for (int r = gs.sheet_sel_row1; r <= gs.sheet_sel_row2; ++r) out += ";" + sheet.text(r, c) + ";\r\n";
  // A full temp folder is told once, naming it, and the earlier list stays.
  if (!frame::write_working_file(measurement::kNamesListPath.path(), out)) return;
  // Reached only when the list was written, so a failed write leaves the reorder state alone too.
  frame::list_for_deletion(measurement::kNamesListPath);
  grid_state().names_reorder_state = 1;
}

}  // namespace templates
