#pragma once
// The thickness and the correction factors of the CMM-result correction
// menus ("Correcciones Metrolog", "Correcciones PcDmis"): asked in input
// boxes, kept for the run and shown in the items' captions.

namespace correction {

enum class CmmMenu { Metrolog, PcDmis };

// Asks the thickness; a number (comma or point) is stored, confirmed and
// captioned; Cancel or an empty answer keeps the old value; anything else is
// refused with text 2549 and keeps it too.
void ask_cmm_thickness(CmmMenu menu);
// Asks the menu's factor until a number within -100..100 is typed or the
// question is cancelled (the old value kept).
void ask_cmm_factor(CmmMenu menu);

// Connects the four items of the two menus to the questions (once) and
// shows the menus in the applications that use them.
void connect_cmm_factor_menus();

}  // namespace correction
