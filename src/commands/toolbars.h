#pragma once
// The entity-filter toolbar Selem and the snap toolbar Stipo: their buttons
// keep the flags that every pick reads (app::State select_* and snap_*),
// and show them by colour: red (palette 4) on, the button face off. The
// filters are independent; at most one snap mode is on.

namespace commands {

// Buttons 1..9 toggle one filter, 10 turns all on, 11 all off.
void Selem_dos_Click(int index);
// Buttons 1..4 choose one snap mode; any other button leaves none on.
void Stipo_dos_Click(int index);

}  // namespace commands
