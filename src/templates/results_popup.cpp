#include "templates/results_popup.h"

#include <QCursor>
#include <QMenu>

#include "forms/forms.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "runtime/trap.h"
#include "templates/grid_state.h"
#include "templates/results_sort.h"

namespace templates {

void flex1_right_button(int row, int column) {
  auto& v = forms::Vorlan();
  if (row != 0 || column < 0) return;
  grid_state().results_menu_column = column;
  auto& items = v.contextual1_items;
  // texts: 2615-2617
  const int captions[] = {2615, 2616, 2617};
  for (int i = 0; i < 3; ++i) {
    items[i]->setText(rt::to_qstring(frame::text(captions[i])));
    items[i]->setVisible(true);
  }
  for (int i = 3; i <= 11 && items.count(i); ++i) items[i]->setVisible(false);
  // The popup is ours from now on, whatever opened it before and was dismissed.
  frame::state().popup_menu_owner = kResultsPopupOwner;
  v.contextual1->popup(QCursor::pos());
}

void results_popup_Click(int index) {
  auto& v = forms::Vorlan();
  rt::Trap t("contextual_Click ");
  const rt::Bytes cap = rt::from_qstring(v.contextual1_items.at(index)->text());
  if (cap == frame::text(4558) || cap == frame::text(4559)) {
    const int column = grid_state().results_menu_column;
    const rt::Bytes head = v.flex1->text(0, column);
    const bool text_column = head.empty() || head == frame::text(4561);
    const bool ascending = cap == frame::text(text_column ? 4562 : 4563);
    t([&] { sort_results(*v.flex1, column, ascending, frame::text(4560)); });
  } else if (cap == frame::text(4565)) {
    t([] { copy_marked_results(); });
  }
}

}  // namespace templates
