#pragma once
// The results grid's items of the shared popup menu: its right button on the
// head row offers sorting the column up or down and copying the marked
// cells; the chosen item's caption selects the action, so the captions set
// here and the texts compared there have equal wording in the text tables.

namespace templates {

// The popup's owner value for the results grid.
inline constexpr int kResultsPopupOwner = -126;

// The right button on the results grid in row `row`, column `column`: on the
// head row it opens the popup for that column.
void flex1_right_button(int row, int column);

// The chosen item of the popup while the results grid owns it.
void results_popup_Click(int index);

}  // namespace templates
