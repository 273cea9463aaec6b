#pragma once
// The main window's one popup menu as every grid and button uses it: the
// opener that captions the items and records who opened it, the owners'
// numbers, and the actions of the chosen items of the openers here (the
// sheet grid's names list, the results grid, the measured-points grid). The
// main window dispatches a choice to its opener: the bar buttons' and the
// video utility's (the combined-sequences grid, the clips' pictures) go to
// their own folders, every other one to popup_actions_Click.
//
//   templates::open_shared_popup(templates::kSheetNamesOwner, 0, {{0, frame::text(2619)}});

#include <utility>
#include <vector>

#include "runtime/text.h"

namespace templates {

// Owner values of the menu (popup_menu_owner).
inline constexpr int kBarButtonOwner = 1;
inline constexpr int kCombinedDropOwner = -123;
inline constexpr int kCombinedCloseOwner = -124;
inline constexpr int kSheetNamesOwner = -125;
// Picture i of the clips window opens the menu as kFramePictureOwner - i.
inline constexpr int kFramePictureOwner = -300;
inline constexpr int kFramePictureCount = 10;

// Shows the popup with the items `shown` (index, caption; "-" a separator),
// every other item hidden, after recording `owner` or the measured-points
// grid's `misco_context`: the other selector is cleared, so whatever an
// earlier popup left behind runs nothing, and both are cleared again when
// the popup closes without a choice.
void open_shared_popup(int owner, int misco_context, const std::vector<std::pair<int, rt::Bytes>>& shown);

// The chosen item `index` for the openers here; the selectors are 0
// afterwards.
void popup_actions_Click(int index);

// The sheet grid's names list: "c:\K_T_R\temp\lista_de_nom.txt" from the
// sheet grid's selection, column by column.
void write_names_list();

}  // namespace templates
