#pragma once
// The re-pass sequence form Repasos and the list of saved re-pass sets it
// lays out in the list panel misco: the choice of the last, the fixed or a
// listed set, Aceptar (restore the set, run the re-pass job, write its NC
// program), and in the contouring applications the panel's row click (the
// set restored and its passes drawn) and its two buttons (take or drop the
// highlighted row).

namespace commands {

// Shows Repasos beside the contouring panel, button 0 chosen when none is.
void show_repass_form();
void repasosCommand1_Click(int index);

// The panel misco while it lists the re-pass sets.
void repass_list_row_click(int row);
void repass_list_button(int index);

}  // namespace commands
