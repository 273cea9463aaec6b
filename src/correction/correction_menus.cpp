/*
 * Turns clicks in the main window's correction menus into work on the panel Corr_Curv and on the
 * fit. A typed value goes through one path: an input box, a check that it is a number, then the
 * panel's box or the shared settings, and often the item's caption. Actions are passed to the
 * panel's own procedures, while the fit and its sampled stretch are started directly, the fit
 * first since the stretch needs its knots. The item handlers refuse to start while the command
 * panel is busy. Modes and marks live in one menu state that the approximation panel and the fit
 * share.
 */
#include "correction/correction_menus.h"

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <optional>

#include "commands/state.h"
#include "commands/panel.h"
#include "correction/corr_curv.h"
#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/command_codes.h"
#include "frame/command_state.h"
#include "frame/formatting.h"
#include "frame/scoped_value.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "geometry/messages.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "platform/dialogs.h"
#include "platform/palette.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "runtime/typed_number.h"
#include "frame/slots.h"
#include "view/pick_dispatch.h"
#include "view/surface.h"

namespace cmd = frame::cmd;

namespace correction {

using rt::Bytes;

namespace {

// The mask carries a blank at each end, so text made with it is trimmed where the blanks would
// show or be read back.
const Bytes kValueMask = " ######0.0## ";

int message(const Bytes& text, int style = platform::kOkOnly) {
  return frame::show_message(text, style);
}

// The answer replaces whatever message_text held, including a prompt the caller has just put
// there. With top_left the box opens at position 0,0; otherwise the place is left to the dialog.
Bytes ask(const Bytes& prompt, const Bytes& title = {}, const Bytes& default_text = {}, bool top_left = false) {
  platform::InputBox box{prompt, title, default_text};
  if (top_left) box.x_twips = box.y_twips = 0;
  Bytes answer = platform::dialogs().input(box);
  frame::state().message_text = answer;
  return answer;
}

// An answer read as one number, comma or point; an empty answer (Cancel
// too) gives nothing and changes nothing; anything else is refused with a
// message and changes nothing either.
// texts: 2549
std::optional<double> typed_value(const Bytes& answer) {
  if (rt::trim(answer).empty()) return std::nullopt;
  const std::optional<double> v = rt::typed_number(answer);
  // The user has been told by the time this returns nothing, so callers just leave without a
  // message of their own.
  if (!v) message(frame::text(2549));
  return v;
}

void clear_view() {
  if (forms::Vorlan().Picture1) forms::Vorlan().Picture1->clear();
}


void set_caption(QAction* item, const Bytes& caption) { item->setText(rt::to_qstring(caption)); }

Bytes box_text(const QLineEdit* box) { return rt::from_qstring(box->text()); }

// Edits one spacing value of the correction panel (count, distance or
// tolerance) through an input box.
void edit_spacing_value(rt::Trap& t, int box_index, int prompt_text, int title_text) {
  // The prompt shows the number read from the box, but the input starts from the box's text as it
  // stands. Only an accepted number is written back, and it goes to the box alone: the box's
  // change handler is what keeps the menu captions in step.
  QLineEdit* box = Corr_Curv().Text15.at(box_index);
  t([&] { frame::request_repaint(); });
  const double current = rt::leading_value(box_text(box)).value;
  frame::state().message_text = frame::text(prompt_text) + frame::formato(current, kValueMask);
  const Bytes answer = ask(frame::state().message_text, frame::text(title_text), box_text(box));
  if (const std::optional<double> v = typed_value(answer)) box->setText(rt::to_qstring(geometry::listing_number(*v)));
  t([&] { frame::request_repaint(); });
}

// Selects a spacing unless its menu item is already checked.
void choose_spacing(QAction* item, int option) {
  // In Qt, setChecked does not count as a click, so the panel's click handler is called by hand
  // after it. Without that call the option would be set but the menus' check marks would not
  // follow.
  if (item->isChecked()) return;
  Corr_CurvForm& f = Corr_Curv();
  f.Option2.at(option)->setChecked(true);
  corrcurvOption2_Click(option);
}

// The panel's procedure takes its number by reference, so it needs a variable of its own; a value
// it writes back is dropped here.
void action(int index) {
  int16_t i = int16_t(index);
  corrcurvCommand4_Click(i);
}

void label_action(int index) {
  int16_t i = int16_t(index);
  corrcurvLabel10_Click(i);
}

}  // namespace

// One instance for the whole program, made on first use. The fit reads its end tangents here and
// the approximation panel writes them, so a reference may be kept but not a copy.
MenuState& menu_state() {
  static MenuState m;
  return m;
}

void clear_point_markers() {
  MenuState& m = menu_state();
  m.point_marker1_shown = m.point_marker2_shown = 0;
}

// Turns the approximation mode on as iniciar_Click(0) does, but shows no panel and leaves the
// start and end marks of the stretch as they are.
void pick_points() {
  menu_state().correction_approx_mode = 1;
  clear_point_markers();
}

// A choice by count wins even when point_spacing_mode[1] is also 1. With neither set the spacing
// falls back to the chord.
geometry::PointSpacing point_spacing() {
  const MenuState& m = menu_state();
  if (m.points_by_count == 1) return geometry::PointSpacing::ByCount;
  return m.point_spacing_mode[1] == 1 ? geometry::PointSpacing::ByDistance : geometry::PointSpacing::ByChord;
}

// The floor holds for a stored value that never went through linea_cero_Click's check: with 0
// stored, callers still get kZeroLineMinimum.
double zero_line_tolerance() { return std::max(menu_state().zero_line_tolerance, kZeroLineMinimum); }

// texts: 2417
bool refused_while_busy() {
  const Bytes busy = frame::text(2417);
  if (!commands::panel_busy()) return false;
  message(busy);
  return true;
}

// Here and in the four handlers below the answer is dropped because nothing follows it. Each
// item's own handler asks again before it acts.
void crearpuntos_Click() {
  rt::Trap t("crearpuntos_Click");
  t([&] { refused_while_busy(); });
}
void anadirpuntos_Click() {
  rt::Trap t("anadirpuntos_Click");
  t([&] { refused_while_busy(); });
}
void curvacorregida_Click() {
  rt::Trap t("curvacorregida_Click");
  t([&] { refused_while_busy(); });
}
void lineacero_Click() {
  rt::Trap t("lineacero_Click");
  t([&] { refused_while_busy(); });
}
void geometria_Click() {
  rt::Trap t("geometria_Click");
  t([&] { refused_while_busy(); });
}

// texts: 2787-2805
void iniciar_Click(int index) {
  rt::Trap t("iniciar_Click ");
  // Ahead of everything else, so that a refused click changes neither the marks nor the files
  // below.
  if (refused_while_busy()) return;
  frame::State& s = frame::state();
  commands::State& c = commands::state();
  geometry::Numerics& nm = geometry::numerics();
  geometry::Model& g = geometry::model();
  MenuState& m = menu_state();
  switch (index) {
    case 0: {
      forms::aproximacionForm& f = forms::aproximacion();
      // The last figure allows 436 for each of the nine labels shown below, 3924 in all. Another
      // line in the menu means another 436.
      t([&] { forms::set_form_tw(&f, std::nullopt, std::nullopt, 2650.0, 9 * 436.0); });
      t([&] {
        forms::show_owned(&f);
        f.setWindowTitle(rt::to_qstring(frame::text(2787)));
      });
      t([&] {
        // All 17 labels are hidden first and only 1 to 9 shown again, so leftovers of another use
        // of the form do not stay visible.
        for (int i = 1; i <= 17; ++i) {
          QLabel* l = f.Label1.at(i);
          l->hide();
          // A QLabel paints its palette's window colour only with this switched on.
          l->setAutoFillBackground(true);
          QPalette p = l->palette();
          p.setColor(QPalette::Window, platform::system_colour(15));
          l->setPalette(p);
        }
        for (int i = 1; i <= 9; ++i) {
          // Text 2787 is the window title, so label i takes text 2787 + i: 2788 to 2796. Label 7
          // also carries the fixed point count, which ask_fixed_points rewrites when it changes.
          Bytes caption = frame::text(2787 + i);
          if (i == 7) {
            caption += rt::trim(geometry::listing_number(nm.fixed_point_count));
            s.message_text = caption;
          }
          f.Label1.at(i)->setText(rt::to_qstring(caption));
          f.Label1.at(i)->show();
        }
      });
      m.correction_approx_mode = 1;
      // A new round starts without a stretch: both ends must be picked again. Closing the menu
      // clears the same marks and sets the mode back to 0.
      m.correction_start_marked = m.correction_end_marked = 0;
      m.point_marker1_shown = m.point_marker2_shown = 0;
      break;
    }
    case 1: {
      constexpr int kFile = 70;
      t([&] { rt::files().close(kFile); });
      t([&] {
        rt::files().open_random(kFile, view::kSelectedPointsPath, 4);
        // One record of four zero bytes for each stored point, numbered from 1, wipes an earlier
        // selection before the pick begins.
        for (int r = 1; r <= s.int_settings[frame::kStoredPointCount]; ++r) rt::files().put(kFile, r, Bytes(4, '\0'));
      });
      t([&] { rt::files().close(kFile); });
      c.selection_mode = 1;
      // The step leaves the panel's active flag as it was.
      const frame::ScopedValue active(c.command_panel_active);
      t([&] {
        commands::arm_side_step(
            cmd::kStoredPointsOntoCurve,
            {{14, "<<<<<<", false}, {15, ">>>>>>", false}, {16, frame::text(2797)}, {17, frame::text(2798)}});
      });
      break;
    }
    case 2: {
      int status = 1;
      t([&] { clear_view(); });
      t([&] { curvas_corregidas(status); });
      t([&] { frame::request_repaint(); });
      break;
    }
    case 3: {
      const double kept = nm.smoothing_factor;
      const std::optional<double> v = typed_value(ask(frame::text(2799), {}, {}, true));
      // Nothing typed, or the value already held, ends here without the question about a new fit.
      if (!v || *v == kept) break;
      nm.smoothing_factor = *v;
      // The fit takes its tolerance from the panel's box: the typed value
      // goes there too.
      t([&] { Corr_Curv().Text13.at(1)->setText(rt::to_qstring(frame::formato(*v, kValueMask))); });
      s.message_text = frame::text(2800);
      // Either answer keeps the new tolerance. Yes fits at once, and the fit reads the box again
      // and halves it: 0.2 typed becomes s = 0.1.
      if (message(s.message_text, platform::kYesNo) == platform::kYes) {
        int status = 1;
        t([&] { clear_view(); });
        t([&] { curvas_corregidas(status); });
        t([&] { frame::request_repaint(); });
      }
      break;
    }
    case 4: {
      const Bytes answer = ask(frame::text(2801), {}, {}, true);
      int n = 0;
      // An empty answer leaves n at 0 and so ends at message 2803. Text that is no number has been
      // refused by typed_value already and leaves without a second message.
      if (!rt::trim(answer).empty()) {
        const std::optional<double> v = typed_value(answer);
        if (!v) break;
        // Far past any count the clamp still tells "too many", without an overflow.
        if (!t([&] { n = rt::round_half_even(std::clamp(*v, -2e9, 2e9)); })) break;
      }
      // The list can only be shortened, and to no fewer than 3. With 12 points, 15 brings message
      // 2802, 2 brings 2803, and 7 keeps the first seven.
      if (n > g.point_count) message(frame::text(2802));
      else if (n >= 3) g.point_count = n;
      else message(frame::text(2803));
      break;
    }
    case 5: {
      t([&] { clear_view(); });
      const Bytes answer = rt::trim(ask(frame::text(2804), {}, {}, true));
      // The first comma separates the two numbers, a blank only if there is no comma. "0.25,0.75"
      // gives 0.25 and 0.75; decimals therefore need a point here, since a decimal comma would be
      // taken for the separator.
      size_t cut = answer.find(',');
      if (cut == Bytes::npos) cut = answer.find(' ');
      if (cut == Bytes::npos) {
        message(frame::text(2805));
      } else {
        const rt::TypedValue a = rt::leading_value(answer.substr(0, cut)), b = rt::leading_value(answer.substr(cut + 1));
        // Only a stretch inside the curve, from its start towards its end.
        if (a.ok() && b.ok() && a.value >= 0 && b.value <= 1 && a.value < b.value) t([&] { dibu_nurbs(a.value, b.value); });
        else message(frame::text(2805));
      }
      t([&] { frame::request_repaint(); });
      break;
    }
    case 6: action(1); break;
    default: break;
  }
}

// The item numbers are the menu's order; the numbers passed on are the panel's own for its
// options, boxes and buttons. The two orders differ, so moving a menu item means changing its case
// here and not the panel's number.
void crea_puntos_Click(int index) {
  rt::Trap t("crea_puntos_Click ");
  if (refused_while_busy()) return;
  forms::VorlanForm& v = forms::Vorlan();
  switch (index) {
    case 0: action(1); break;
    case 1: label_action(6); break;
    case 2: label_action(7); break;
    case 3: choose_spacing(v.crea_puntos.at(3), 5); break;
    case 4: choose_spacing(v.crea_puntos.at(4), 0); break;
    case 5: choose_spacing(v.crea_puntos.at(5), 4); break;
    // texts: 2418-2423
    case 6: edit_spacing_value(t, 7, 2418, 2419); break;
    // These are the same three boxes that anade_puntos_Click edits, with other prompts, so a value
    // set in one menu holds for the other.
    case 7: edit_spacing_value(t, 0, 2420, 2421); break;
    case 8: edit_spacing_value(t, 6, 2422, 2423); break;
    case 9: action(6); break;
    case 10: action(8); break;
    case 11: action(0); break;
    default: break;
  }
}

// Works like crea_puntos_Click on the same spacing options and boxes, but picks start and end
// parameters (labels 9 and 8) and creates its points with action 7.
void anade_puntos_Click(int index) {
  rt::Trap t("anade_puntos_Click ");
  if (refused_while_busy()) return;
  forms::VorlanForm& v = forms::Vorlan();
  switch (index) {
    case 0: label_action(9); break;
    case 1: label_action(8); break;
    case 2: choose_spacing(v.anade_puntos.at(2), 5); break;
    case 3: choose_spacing(v.anade_puntos.at(3), 0); break;
    case 4: choose_spacing(v.anade_puntos.at(4), 4); break;
    // texts: 2117-2122
    case 5: edit_spacing_value(t, 7, 2117, 2118); break;
    case 6: edit_spacing_value(t, 0, 2119, 2120); break;
    case 7: edit_spacing_value(t, 6, 2121, 2122); break;
    case 8: action(7); break;
    // Two items share this action, and the two below share action 0; both cases of a pair must
    // stay together.
    case 9: case 10: action(9); break;
    case 11: case 12: action(0); break;
    default: break;
  }
}

// texts: 2427 2428 2430 2431 2433 2434
void curva_corregida_Click(int index) {
  rt::Trap t("curva_corregida_Click ");
  if (refused_while_busy()) return;
  frame::State& s = frame::state();
  forms::VorlanForm& v = forms::Vorlan();
  MenuState& m = menu_state();
  Corr_CurvForm& f = Corr_Curv();
  // Sets a menu item and its check box to the same state. Where a flag is given, the flag decides
  // the new state and not the item's check mark: 0 turns both on and stores 1.
  auto toggle = [&](QAction* item, QCheckBox* box, int* flag) {
    // The guard covers both setChecked calls, as each may set off handlers that would otherwise
    // answer the change. It must be 0 again before the next click.
    m.menu_sync_guard = 1;
    const bool on = flag ? *flag == 0 : !item->isChecked();
    t([&] {
      item->setChecked(on);
      box->setChecked(on);
    });
    if (flag) *flag = on ? 1 : 0;
    m.menu_sync_guard = 0;
  };
  switch (index) {
    case 0: action(10); break;
    // Start goes with Check1(3) and end with Check1(2). The fit reads these boxes again and
    // overwrites the two flags from them, so box and flag have to agree.
    case 1: toggle(v.curva_corregida.at(1), f.Check1.at(3), &s.tangent_at_start); break;
    case 2: toggle(v.curva_corregida.at(2), f.Check1.at(2), &s.tangent_at_end); break;
    case 3:
    case 4: {
      // Both ends share the code: Text12(2) holds the start tension and Text12(3) the end tension.
      // The start offers the box's text unchanged, the end the number read from it.
      const bool start = index == 3;
      QLineEdit* box = f.Text12.at(start ? 2 : 3);
      const Bytes offered = start ? box_text(box) : geometry::listing_number(rt::leading_value(box_text(box)).value);
      const std::optional<double> typed = typed_value(ask(frame::text(start ? 2427 : 2430), {}, offered));
      if (!typed) break;
      // The box's change handler takes the tension back as shown.
      t([&] { box->setText(rt::to_qstring(frame::formato(*typed, kValueMask))); });
      // Read only after the box was set, because its change handler updates the tension. Read any
      // earlier, the caption would show the old value.
      const double tension = start ? s.start_tension : s.end_tension;
      t([&] {
        set_caption(v.curva_corregida.at(index), frame::text(start ? 2428 : 2431) + frame::formato(tension, kValueMask));
      });
      break;
    }
    case 5: {
      geometry::Numerics& nm = geometry::numerics();
      const std::optional<double> typed =
          typed_value(ask(frame::text(2433), {}, rt::trim(frame::formato(nm.smoothing_factor, ""))));
      if (!typed) break;
      // Setting the factor alone would not reach the fit, which takes its tolerance from
      // Text13(1); the box is therefore written next.
      nm.smoothing_factor = *typed;
      t([&] { f.Text13.at(1)->setText(rt::to_qstring(frame::formato(*typed, kValueMask))); });
      // The caption repeats what the box now holds, less the blanks of the mask.
      t([&] { set_caption(v.curva_corregida.at(5), frame::text(2434) + rt::trim(box_text(f.Text13.at(1)))); });
      break;
    }
    // There is no flag for this box, so the item's own check mark is what gets reversed.
    case 6: toggle(v.curva_corregida.at(6), f.Check1.at(1), nullptr); break;
    case 8: action(2); break;
    case 9: action(5); break;
    case 10: action(3); break;
    default: break;
  }
}

// texts: 2993-2997 5341
void linea_cero_Click(int index) {
  rt::Trap t("linea_cero_Click ");
  if (refused_while_busy()) return;
  frame::State& s = frame::state();
  forms::VorlanForm& v = forms::Vorlan();
  MenuState& m = menu_state();
  // Item 0 only arms the step and leaves the tolerance alone; item 1 edits the tolerance; other
  // numbers do nothing.
  if (index == 0) {
    t([&] {
      commands::arm_side_step(cmd::kZeroLine,
                              {{14, frame::text(2993)}, {15, "<<<<<<"}, {16, ">>>>>>"}, {17, frame::text(2994)}});
    });
    return;
  }
  if (index != 1) return;
  t([&] { frame::request_repaint(); });
  const double current = m.zero_line_tolerance;
  const Bytes caption = rt::from_qstring(v.linea_cero.at(1)->text());
  // The value offered is read back from the menu caption, after its colon: "x: 0.5" offers 0.5. A
  // caption without a colon offers the stored tolerance, so a changed caption text still works.
  const size_t colon = caption.find(':');
  const Bytes offered = rt::trim(colon == Bytes::npos ? frame::formato(current, "") : caption.substr(colon + 1));
  s.message_text = frame::text(2995) + frame::formato(current, kValueMask);
  const std::optional<double> typed = typed_value(ask(s.message_text, frame::text(2996), offered));
  if (!typed) return;
  // A step this small (or none) would never reach the end of the curve.
  if (*typed < kZeroLineMinimum) {
    message(frame::text(5341));
    return;
  }
  // The number is stored as typed, while the caption may show fewer decimals. The next call offers
  // the caption's figure, so accepting it unchanged can store the rounded value.
  m.zero_line_tolerance = *typed;
  t([&] { set_caption(v.linea_cero.at(1), frame::text(2997) + frame::formato(*typed, "#####0.0##")); });
  t([&] { frame::request_repaint(); });
}

// texts: 1793-1835 1843 1876-1879
}  // namespace correction
