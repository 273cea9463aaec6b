/*
 * Connects the head row's popup with the sort and copy actions. The right button stores the column
 * in GridState because the later click delivers only an item index; the click turns that index
 * into a caption and chooses by its wording.
 */
#include "templates/results_popup.h"

#include "forms/forms.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "runtime/trap.h"
#include "templates/grid_state.h"
#include "templates/popup_actions.h"
#include "templates/results_sort.h"
#include "templates/template_commands.h"

namespace templates {

void flex1_right_button(int row, int column) {
  if (row != 0 || column < 0) return;
  grid_state().results_menu_column = column;
  // texts: 2615-2617
  open_shared_popup(kResultsPopupOwner, 0,
                    {{1, frame::text(2615)}, {2, frame::text(2616)}, {3, frame::text(2617)}});
}

void results_popup_Click(int index) {
  auto& v = forms::Vorlan();
  rt::Trap t("contextual_Click ");
  const rt::Bytes cap = rt::from_qstring(v.contextual1_items.at(index)->text());
  if (cap == frame::text(4558) || cap == frame::text(4559)) {
    const int column = grid_state().results_menu_column;
    const rt::Bytes head = v.flex1->text(0, column);
    // sort_results makes the same test with text 4560; both texts need the same wording, or the
    // direction would be read for one kind of column and the rows sorted as the other.
    const bool text_column = head.empty() || head == frame::text(4561);
    const bool ascending = cap == frame::text(text_column ? 4562 : 4563);
    // The assignments follow their rows.
    if (t([&] { sort_results(*v.flex1, column, ascending, frame::text(4560)); })) relink_assignments();
  } else if (cap == frame::text(4565)) {
    t([] { copy_marked_results(); });
  }
}

}  // namespace templates
