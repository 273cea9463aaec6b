// The main-menu pages of the command panel: the general page, the command
// pages with their captions, paging with buttons 6 and 12, the activation
// profile menuacti.tad, and the small button helpers every part of the panel
// uses. Relies on the main window's button array uno(0..18).
#include <QPushButton>

#include "forms/bar_files.h"
#include "forms/forms.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "commands/panel.h"
#include "commands/panel_parts.h"
#include "commands/state.h"
#include "frame/working_files.h"
#include "platform/palette.h"
#include "runtime/files.h"
#include "runtime/record.h"
#include "runtime/trap.h"
#include "view/painting.h"
#include "view/surface.h"

namespace commands {

// ------------------------------------------------------------ buttons

QPushButton* uno(int b) { return forms::Vorlan().uno.at(b); }

// The cursor shape is the only place where availability is kept; there is no flag beside it.
// Changing the cursor of such a button for another reason would change the answer here.
bool unavailable(int b) { return uno(b)->cursor().shape() == Qt::ForbiddenCursor; }

// Does not disable the button: Qt still delivers its clicks, so whoever handles them has to ask
// unavailable().
void set_available(int b, bool available) { uno(b)->setCursor(available ? Qt::ArrowCursor : Qt::ForbiddenCursor); }

// Also makes the button available again, because setting the arrow cursor removes the forbidden
// one.
void show_button_caption(int b, const rt::Bytes& caption) {
  QPushButton* u = uno(b);
  u->setText(rt::to_qstring(caption));
  u->setCursor(Qt::ArrowCursor);
  u->show();
}

void show_button(int b, int text_number) { show_button_caption(b, frame::text(text_number)); }

void hide_buttons(std::initializer_list<int> buttons) {
  for (int b : buttons) uno(b)->hide();
}

// Button 0 of the array is left alone.
void hide_all_buttons() {
  for (int b = 1; b <= 18; ++b) uno(b)->hide();
}

// Palette number 0 stands for the standard face: system colour 15 with no background fill. Any
// other number fills the button with that palette colour.
void set_face(int b, int palette_number) {
  QPushButton* u = uno(b);
  QPalette p = u->palette();
  p.setColor(QPalette::Button, palette_number == 0 ? platform::system_colour(15)
                                                   : platform::palette_colour(palette_number));
  u->setPalette(p);
  u->setAutoFillBackground(palette_number != 0);
}

// Keeps the two colours in the state as well as painting them, which set_face alone does not do.
// Calling it with 0 and 0 puts both buttons back to the standard face.
void mark_confirm_buttons(int colour13, int colour14) {
  State& c = state();
  c.uno_button_colours[13] = colour13;
  c.uno_button_colours[14] = colour14;
  set_face(13, colour13);
  set_face(14, colour14);
}

// Button 13 gives mode 1 and any other button -1; the chosen one gets colour 14 and its partner 7.
void choose_selection_mode(int button) {
  state().selection_mode = button == 13 ? 1 : -1;
  if (button == 13) mark_confirm_buttons(14, 7);
  else mark_confirm_buttons(7, 14);
}

// ------------------------------------------------------------ activation profile

void menuactivo(int16_t page) {
  rt::Trap t("menuactivo ");
  // The general page is opened with button 18 but is page 0 in the state and in the profile.
  if (page == 18) page = 0;
  rt::Bytes bytes;
  // Only read: a read-only installation pages through the panel unasked.
  t([&] { bytes = rt::file_bytes(forms::kPanelProfilePath); });
  // A record past the end of a short profile reads as 0 and hides nothing.
  const forms::PanelProfile profile = forms::read_panel_profile(bytes);
  // Each page has 18 entries in a row: page 0 uses 1 to 18, and button 5 of page 3 is entry 3 * 18
  // + 5 = 59. The profile can only hide buttons, never bring back one that the page has hidden.
  for (int b = 1; b <= 18; ++b)
    if (profile.entry(page * 18 + b) == -1) t([&] { uno(b)->hide(); });
}

// ------------------------------------------------------------ pages

namespace {

// In these application modes paging jumps over pages 3 to 5, and several pages hide some of their
// buttons.
bool skipping_group(int m) { return m == 17 || m == 18 || m == 20; }

// Captions of `buttons` from consecutive texts starting at `first`.
void caption_run(std::initializer_list<int> buttons, int first) {
  // The texts follow the order of the list: {2, 3, 5, 7} from 3462 gives button 5 text 3464. A
  // button inserted in the middle shifts the text of all those after it.
  for (int b : buttons) uno(b)->setText(rt::to_qstring(frame::text(first++)));
}

void literal(int b, const char* caption) { uno(b)->setText(QString::fromLatin1(caption)); }

// The command pages that no caption procedure lays out.
void lay_out_page(int page, int m) {
  // Only sets captions and hides buttons, so it relies on reset_panel_buttons() having shown all
  // of them just before; otherwise buttons hidden by the previous page would stay hidden.
  switch (page) {
    case 3:
      // texts: 3462-3472
      literal(1, "Util");
      caption_run({2, 3, 5, 7}, 3462);
      literal(8, "Fin");
      caption_run({9, 10}, 3466);
      literal(11, "EP");
      caption_run({13, 14, 15, 16, 17}, 3468);
      hide_buttons({4});
      if (m == 3) hide_buttons({5});
      break;
    case 4:
      // texts: 3473-3476
      caption_run({1, 3, 5, 13}, 3473);
      hide_buttons({2, 4, 7, 8, 9, 10, 11, 14, 15, 16, 17});
      break;
    case 7:
      // texts: 3477-3490
      caption_run({1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 13, 14, 15, 16}, 3477);
      uno(17)->setText(QString());
      hide_buttons({17});
      break;
    case 9:
      // texts: 3491-3497
      caption_run({1, 2, 7}, 3491);
      // Four buttons exist only in mode 2; in the other modes they are hidden below without
      // getting a caption.
      if (m == 2) caption_run({3, 5, 9, 11}, 3494);
      hide_buttons({4, 8, 10, 13, 14, 15, 16, 17});
      if (m != 2) hide_buttons({3, 5, 9, 11});
      break;
    case 10:
      // texts: 3498-3508
      caption_run({1, 3, 5, 7, 8, 9, 11, 13, 14, 16}, 3498);
      hide_buttons({2, 4, 10, 15, 17});
      // Hides on top of the list above, after the captions have been set, so these modes keep only
      // 1, 5 and 11 of the captioned buttons.
      if (frame::compensation_mode(m) || skipping_group(m)) hide_buttons({3, 7, 8, 9, 13, 14, 16});
      // Must follow the hiding above, which includes 17; show_button makes it visible again. The
      // same holds for button 15 below.
      if (m == 17) show_button(17, 3508);
      // texts: 7760
      // The affected segments under the pointer (code -151 once armed), in
      // the applications that run machining jobs.
      if (m == 3 || m == 18 || m == 20) show_button(15, 7760);
      break;
    case 11:
      // texts: 3509-3514
      caption_run({1, 2, 3, 7, 13, 17}, 3509);
      hide_buttons({4, 5, 8, 9, 10, 11, 14, 15, 16});
      break;
    case 13:
      // texts: 3515-3527
      caption_run({1, 2, 3, 4, 5, 7, 8, 9, 13, 14, 15, 16, 17}, 3515);
      hide_buttons({10, 11});
      break;
    case 14:
      // texts: 3528-3534
      caption_run({1, 2, 3}, 3528);
      literal(4, "Up");
      literal(5, "Left");
      caption_run({7, 8, 9}, 3531);
      literal(10, "Down");
      caption_run({11}, 3534);
      hide_buttons({13, 14, 15, 16, 17});
      break;
    default:
      break;
  }
}

}  // namespace

// The starting point of each page: all 18 buttons visible and available, from which the page then
// hides what it does not use. The compensation modes lose 6 and 12, the paging buttons.
void reset_panel_buttons() {
  for (int b = 1; b <= 18; ++b) {
    uno(b)->show();
    set_available(b, true);
  }
  if (frame::compensation_mode(frame::state().app_mode)) hide_buttons({6, 12});
}

namespace {

// The page procedures' steps, each button its own statement, so that a
// failure skipped with Ignore leaves the rest of the page drawn.
void page_captions(rt::Trap& t, std::initializer_list<std::pair<int, int>> button_texts) {
  // Takes explicit pairs, for pages whose text numbers do not run in button order.
  for (const auto& bn : button_texts) t([&] { uno(bn.first)->setText(rt::to_qstring(frame::text(bn.second))); });
}
void page_caption_run(rt::Trap& t, std::initializer_list<int> buttons, int first) {
  for (int b : buttons) {
    const int n = first++;  // a retried step fetches its own text again
    t([&] { uno(b)->setText(rt::to_qstring(frame::text(n))); });
  }
}
void page_hide(rt::Trap& t, std::initializer_list<int> buttons) {
  for (int b : buttons) t([&] { uno(b)->hide(); });
}
// The buttons stay visible with their captions but show the forbidden cursor and count as
// unavailable.
void page_no_drop(rt::Trap& t, std::initializer_list<int> buttons) {
  for (int b : buttons) t([&] { set_available(b, false); });
}

}  // namespace

void textos_menu_general() {
  rt::Trap t("textos_menu_general");
  const int m = frame::state().app_mode;
  // texts: 4349-4361
  page_caption_run(t, {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 13, 14, 15}, 4349);
  page_hide(t, {16, 17});
  page_no_drop(t, {4});
  if (m == 17) {
    page_no_drop(t, {3, 4, 5});
    page_hide(t, {15});
  }
  // Together with 16 and 17, hidden above, this leaves 3, 9, 10, 13, 14 and 18 in the compensation
  // modes.
  if (frame::compensation_mode(m)) page_hide(t, {1, 2, 4, 5, 6, 7, 8, 11, 12, 15});
  state().menu_page = 0;
}

void textos_menu_fichero() {
  rt::Trap t("textos_menu_fichero");
  // texts: 4362-4372
  page_caption_run(t, {1, 2, 3, 4, 5, 8, 9, 10, 11, 14, 15}, 4362);
  page_hide(t, {7, 13, 16, 17});
  // In mode 17 only button 1 is left here, beside the paging buttons and 18.
  if (frame::state().app_mode == 17) page_hide(t, {2, 3, 4, 5, 8, 9, 10, 11, 14, 15});
  state().menu_page = 1;
}

void textos_menu_creacion() {
  rt::Trap t("textos_menu_creacion");
  // texts: 4373-4378
  page_captions(t, {{1, 4373}, {3, 4374}, {8, 4375}, {13, 4376}, {15, 4377}, {17, 4378}});
  page_hide(t, {2, 4, 5, 7, 9, 10, 11, 14, 16});
  if (skipping_group(frame::state().app_mode)) page_hide(t, {3, 15, 17});
  state().menu_page = 2;
}

void textos_menu_gestion() {
  rt::Trap t("textos_menu_gestion");
  const int m = frame::state().app_mode;
  // texts: 4379-4383 5074
  page_captions(t, {{1, 4379}, {3, 4382}, {4, 4383}, {7, 4380}, {10, 5074}, {13, 4381}});
  page_hide(t, {2, 5, 8, 9, 11, 14, 15, 16, 17});
  // Mode 2 is the only one that keeps both 1 and 7: the skipping modes lose 1, and the remaining
  // modes lose both.
  if (skipping_group(m)) {
    page_hide(t, {1});
  } else if (m != 2) {
    page_hide(t, {1, 7});
  }
  state().menu_page = 8;
}

void textos_menu_medicion() {
  rt::Trap t("textos_menu_medicion");
  // texts: 4384-4386 5075-5077
  page_captions(t, {{7, 4384}, {13, 5075}, {14, 5076}, {15, 4385}, {16, 5077}, {17, 4386}});
  page_hide(t, {1, 2, 3, 4, 5, 8, 9, 10, 11});
  state().menu_page = 15;
}

// The corrections run in order and feed one another, so their order matters. From page 1, 0
// becomes 17, 16, 15 and finally 14; from page 7, 6 becomes 5 and then 4, or 2 in the skipping
// modes, whose test must therefore come before the last one.
int page_back(int shown, int m) {
  int p = shown - 1;
  if (p == 6) p = 5;
  if (p == 12) p = 11;
  if (p < 1) p = 17;
  if (p == 17) p = 16;
  if (p == 16) p = 15;
  if (p == 15) p = 14;
  if (skipping_group(m) && p >= 3 && p <= 5) p = 2;
  if (p == 5) p = 4;
  return p;
}

// Works as a chain like page_back: page 4 leads through 5 to 7, 11 through 12 to 13, and 15
// through 16 and 17 to 1. In the skipping modes page 2 leads to 7.
int page_forward(int shown, int m) {
  int p = shown + 1;
  if (p == 6) p = 7;
  if (p == 12) p = 13;
  if (p > 17) p = 17;
  if (skipping_group(m) && p >= 3 && p <= 5) p = 7;
  if (p == 5) p = 7;
  if (p == 16) p = 17;
  if (p == 17) p = 1;
  return p;
}

// On page 0 a button opens a page; on an open page it is a command, and the result true tells the
// caller so. Paging returns false, and so does a busy panel, which refuses the button before any
// state has changed.
bool main_menu(int16_t& index) {
  rt::Trap t("uno_Click ");
  State& c = state();
  const int m = frame::state().app_mode;
  // texts: 2417
  const rt::Bytes busy = frame::text(2417);
  if (panel_busy()) {
    t([&] { frame::show_message(busy); });
    return false;
  }
  t([&] { forms::Vorlan().masinfo->hide(); });
  bool arm_on_exit = false;
  c.current_command = 0;
  if (c.menu_page != 0) arm_on_exit = true;
  if (index == 6) {
    // The new page number takes the place of the button, and menu_page 0 makes the switch below
    // open it as if chosen from the general page. From page 4, button 12 gives index 7 and page 7
    // is laid out.
    index = int16_t(page_back(c.menu_page, m));
    c.menu_page = 0;
    arm_on_exit = false;
  }
  if (index == 12) {
    index = int16_t(page_forward(c.menu_page, m));
    c.menu_page = 0;
    arm_on_exit = false;
  }
  if (index == 18) {
    t([&] { reset_panel_buttons(); });
    textos_menu_general();
  }
  if (c.menu_page == 0) {
    switch (index) {
      // The four textos_menu procedures set menu_page and trap their own steps, so they are called
      // directly; the pages laid out by lay_out_page get menu_page set here.
      case 1: t([&] { reset_panel_buttons(); }); textos_menu_fichero(); break;
      case 2: t([&] { reset_panel_buttons(); }); textos_menu_creacion(); break;
      case 8: t([&] { reset_panel_buttons(); }); textos_menu_gestion(); break;
      case 15: t([&] { reset_panel_buttons(); }); textos_menu_medicion(); break;
      case 3: case 4: case 7: case 9: case 10: case 11: case 13: case 14:
        t([&] { reset_panel_buttons(); });
        t([&] { lay_out_page(index, m); });
        c.menu_page = index;
        break;
      case 16: case 17:
        t([&] { reset_panel_buttons(); });
        c.menu_page = index;
        break;
      default:
        break;
    }
  }
  // Comes last, since opening a page shows all buttons again and would undo what the profile
  // hides.
  t([&] { menuactivo(int16_t(c.menu_page)); });
  return arm_on_exit;
}

}  // namespace commands
