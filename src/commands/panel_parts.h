#pragma once
// The pieces of the command panel's click handler that its source files
// share: button helpers, the main-menu pages, the arming step, the selection
// files and the confirmation stages. uno_Click (panel.cpp) calls them in its
// fixed order; nothing outside the panel should need this header.

#include <cstdint>
#include <initializer_list>

#include "commands/execution.h"
#include "runtime/text.h"

class QPushButton;

namespace rt {
class Trap;
}

namespace commands {

// ------------------------------------------------------------ buttons
QPushButton* uno(int b);
// The no-drop pointer marks a button whose click is ignored.
bool unavailable(int b);
void set_available(int b, bool available);
// Shows button b with the default pointer and the caption of text n.
void show_button(int b, int text_number);
void show_button_caption(int b, const rt::Bytes& caption);
void hide_buttons(std::initializer_list<int> buttons);
void hide_all_buttons();
// The face of a button: palette colour n, or the button-face colour for 0.
void set_face(int b, int palette_number);
// Marks buttons 13 and 14 with their colour entries and paints their faces.
void mark_confirm_buttons(int colour13, int colour14);
// Button 13 makes later picks select, button 14 deselect; the two buttons
// are marked accordingly.
void choose_selection_mode(int button);

// ------------------------------------------------------------ pages
void reset_panel_buttons();
void textos_menu_general();
void textos_menu_fichero();
void textos_menu_creacion();
void textos_menu_gestion();
void textos_menu_medicion();
// The page that back (forward) opens from the page shown.
int page_back(int shown, int app_mode);
int page_forward(int shown, int app_mode);
// The main-menu handling of a click: the busy guard, paging, the choice of
// a page and the activation profile. True when the arming step is to run.
bool main_menu(int16_t& index);

// ------------------------------------------------------------ arming
void sacar(int16_t& index);
// The commands of the file page, whose output ends in the output options.
bool file_page_code(int code);
// Lays out the confirm row of the armed command (none for codes without
// one); true when the code has a layout.
bool panel_layout();

// ------------------------------------------------------------ output options
// Shows Label4..Label7 in the looks of the chosen options.
void show_output_options();
// Ends the output options question whatever route leaves it.
void leave_second_question();

// ------------------------------------------------------------ stages
// How a confirmation stage left the click.
enum class Flow {
  NotTaken,  // the next stage is tried
  End,       // the click ends, the panel stays as laid out
  ToPage     // menu_page is 0 and index holds the page to open
};
// Sets the ending values of a stage that returns to page `page`.
Flow return_to_page(int16_t& index, int page);
// Ends a stage: the armed command goes, the drawing is repainted, the pending
// and saved commands go (and with `unmark` the colours of buttons 13 and 14),
// then page `page` opens.
Flow end_stage(rt::Trap& t, int16_t& index, int page, bool unmark);
// The second step of a two-step question; End when it finished the click.
Flow second_step(int16_t& index);
// The confirmation stages in their fixed order.
Flow confirmation_stages(int16_t& index);

}  // namespace commands
