#include "app/frame_slots.h"

#include <QListWidget>
#include <QPushButton>

#include "cad_io/file_menu.h"
#include "commands/options.h"
#include "cad_io/iges_hand_over.h"
#include "app/captions.h"
#include "app/office.h"
#include "correction/corr_curv.h"
#include "forms/forms.h"
#include "frame/slots.h"
#include "geometry/model.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "platform/dialogs.h"
#include "platform/palette.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/painting.h"
#include "view/projection.h"
#include "view/state.h"
#include "view/view_calls.h"
#include "view/zoom.h"
#include "view/surface.h"

namespace app {

namespace {

// The list box shows the frame's message lines; `row` becomes its current line.
void show_message_list(int row) {
  QListWidget* list = forms::Vorlan().masinfo;
  const auto& lines = frame::state().message_lines;
  for (int i = 0; i < int(lines.size()); ++i) {
    const QString text = rt::to_qstring(lines[size_t(i)]);
    if (i == list->count()) list->addItem(text);
    else list->item(i)->setText(text);
  }
  if (row >= 0) list->setCurrentRow(row);
}

// The main window's clean-up runs first when the window exists, then
// rt::ProgramEnd unwinds to the event loop.
[[noreturn]] void end_after_clean_up(int exit_code) {
  if (forms::vorlan_loaded()) {
    forms::unload_main_window();
  } else {
    // Ended before the main window existed: the working files still go, and
    // texts stay at hand for the last messages.
    rt::files().close_all();
    rt::Trap t("Form_Unload ");
    frame::open_message_table(t, frame::state().language);
    forms::delete_working_files();
  }
  throw rt::ProgramEnd{exit_code};
}

}  // namespace

void fill_frame_slots() {
  frame::Upcalls& s = frame::upcalls();
  cad_io::fit_view() = view::encuadrar;
  s.main_caption = forms::main_window_caption;
  s.show_readout = view::show_readout;
  // What the repaint draws on is cleared: the main window's surface, or the
  // target a test or the printer put in its place.
  s.repaint = [] {
    if (view::Canvas* c = view::picture().canvas) c->cls();
    view::painting();
  };
  s.surface_line = view::surface_line;
  s.surface_circle = view::surface_circle;
  s.draw_curve = view::dibunacurv;
  s.project = view::project;
  s.message_list_changed = show_message_list;
  s.morph_decimals = [] { return view::state().morph_decimals; };
  s.convert_iges_entity = cad_io::convert_iges_entity;
  s.curve_storing_done = [] { correction::Corr_Curv().Command4[5]->setEnabled(false); };
  s.hide_point_bar = [] { forms::Stipo().setVisible(false); };
  s.colour_panel_button = [](int button, int colour) {
    QPushButton* b = forms::Vorlan().uno.at(button);
    QPalette p = b->palette();
    p.setColor(QPalette::Button, platform::palette_colour(colour));
    b->setPalette(p);
  };
  s.start_spreadsheet = [](const rt::Bytes& progid) { return started_spreadsheet(progid); };
  s.end_program = end_after_clean_up;
  s.work_at_risk = [] {
    const geometry::Model& g = geometry::model();
    return g.curve_count > 0 || g.point_count > 0;
  };
  // Box buttons speak the program's language: texts 8401 to 8407 by answer.
  // texts: 8401-8407
  platform::QtDialogs::set_button_words([](int answer) { return frame::quiet_text(8400 + answer); });
  platform::QtDialogs::set_language_code([] { return rt::Bytes(frame::state().language == 2 ? "en" : "es"); });
  commands::caption_passes() = captions;
  commands::second_caption_pass() = captions_b;
}

}  // namespace app
