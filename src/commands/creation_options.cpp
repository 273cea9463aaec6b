/*
 * Gives buttons 13 to 17 their meaning from one state number: a click is sent to the handler of
 * the current state, and a handler that changes the state also rewrites the captions, so the two
 * must be changed together. Picking (0) leads to the menu (1), the menu to tangents, scales and
 * tolerance (2 to 4), and button 17 leads back one level. The settings live in the shared numerics
 * and frame state, where the curve construction can read them. Arming has to come first, as it
 * records which curves the command may treat as its own.
 */
#include "commands/creation_options.h"

#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "commands/panel_parts.h"
#include "commands/point_chain.h"
#include "commands/state.h"
#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/command_codes.h"
#include "frame/formatting.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/arcs.h"
#include "geometry/creation.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "geometry/registration.h"
#include "geometry/store.h"
#include "geometry/vec3.h"
#include "platform/dialogs.h"
#include "runtime/trap.h"
#include "runtime/typed_number.h"
#include "view/painting.h"
#include "view/surface.h"

namespace cmd = frame::cmd;

namespace commands {

namespace {

constexpr int kNotANumberText = 2549;
constexpr int kYellow = 14;

// The five texts must be numbered in button order: a first text of 4387 gives button 15 text 4389.
void layout(int first_text) {
  for (int b = 13; b <= 17; ++b) show_button(b, first_text + b - 13);
}

// Item 1 is the line of the start tangent and item 2 that of the end tangent. Without a loaded
// main window or its picture there is nothing to switch, and the call does nothing.
void tangent_line(int item, bool visible) {
  if (!forms::vorlan_loaded() || !forms::Vorlan().Picture1) return;
  view::DrawingSurface& s = *forms::Vorlan().Picture1;
  s.Line1[item].Visible = visible;
  s.lines_changed();
}

void repaint(bool render) {
  frame::request_repaint();
  if (!render) return;
  // Only the curves this command made are new to the tables; older ones keep
  // their shown flag (a smoothing or a split may have hidden its source).
  const geometry::Model& g = geometry::model();
  // The inner minimum covers a count that has dropped below the one at arming. With no import,
  // arming at 5 curves and 6 now gives 5; if only 4 are left it gives 4.
  geometry::render_geo(
      std::max(g.curve_count_before_import, std::min(creation_options().curve_count_at_arming, g.curve_count)));
}

// The plain number text of a value on the buttons and as an input box's
// default answer: a blank or the sign, and no zero before the point
// (0.01 gives " .01").
rt::Bytes general_number(double v) {
  rt::Bytes text = rt::rtrim(rt::print_number(v));
  // Position 0 holds the blank or the sign, so " 0.5" becomes " .5" and "-0.5" becomes "-.5",
  // while " 10.5" and " 0" stay as they are.
  if (text.size() >= 3 && text[1] == '0' && text[2] == '.') text.erase(1, 1);
  return text;
}

// Asks for a value; an empty or cancelled answer keeps it, an answer that is
// not one number is refused with a message and keeps it too.
void ask(rt::Trap& t, int prompt, double& value, int button, int caption, const char* mask) {
  // The answer passes through the shared message_text, overwriting what was there. If the input
  // box itself fails, value and caption stay untouched; otherwise the caption is rewritten even
  // when the value was kept. No range is checked here: a tolerance that is too small is caught
  // later, in back().
  frame::State& s = frame::state();
  if (!t([&] { s.message_text = platform::dialogs().input({frame::text(prompt), {}, general_number(value), -1, -1}); }))
    return;
  if (!rt::trim(s.message_text).empty()) {
    if (const auto v = rt::typed_number(s.message_text))
      value = *v;
    else
      t([&] { frame::tell(kNotANumberText); });
  }
  t([&] { show_button_caption(button, frame::text(caption) + frame::formato(value, mask)); });
}

void create(rt::Trap& t) {
  geometry::Model& g = geometry::model();
  CreationOptions& o = creation_options();
  if (g.picked_point_count < 2) {
    // texts: 4437
    t([&] { frame::tell(4437); });
    return;
  }
  // Pressing create again replaces the earlier attempt instead of adding a second curve. The flag
  // is cleared at once, so that a refused fit does not leave it pointing at a curve the user
  // already had.
  if (o.provisional_curve_exists == 1) t([&] { geometry::withdraw_last_curve(); });
  o.provisional_curve_exists = 0;
  // Taken after the withdrawal: with 6 curves, one of them provisional, it is 5, and the new
  // curve's 6 counts as growth. Taken earlier, 6 against 6 would not. The count is compared
  // because result starts at 1 and may still be 1 after a failure.
  const int before = g.curve_count;
  int result = 1;
  t([&] { geometry::crear_curvas(result); });
  // Only a curve that was really added is provisional: an arc withdrawn or
  // a refused fit leaves the user's newest curve alone.
  if (result > 0 && g.curve_count > before) o.provisional_curve_exists = 1;
  t([&] { repaint(true); });
}

void leave(int16_t& index, int& go_on) {
  index = 2;
  go_on = 1;
}

void point_state(rt::Trap& t, int16_t& index, int& go_on) {
  State& c = state();
  geometry::Model& g = geometry::model();
  CreationOptions& o = creation_options();
  switch (index) {
    case 13:
      o.state = 1;
      // texts: 4387-4391
      t([&] { layout(4387); });
      break;
    case 14:
      c.command_panel_active = 0;
      t([&] { forms::Stipo().hide(); });
      c.pending_command = c.saved_command = c.menu_page = 0;
      g.picked_point_count = 0;
      // Only a curve made by create is dropped. Without the test, cancelling before any create
      // would take away the newest curve from before the command.
      if (o.provisional_curve_exists == 1) geometry::lower_curve_counts();
      t([&] { repaint(false); });
      leave(index, go_on);
      break;
    case 15:
      // Keeps the count from going below 0. A provisional curve is left as it is until the next
      // create replaces it.
      if (g.picked_point_count < 1) break;
      --g.picked_point_count;
      t([&] { repaint(false); });
      break;
    case 16:
      create(t);
      break;
    case 17:
      c.command_panel_active = 0;
      t([&] {
        forms::Stipo().hide();
        hide_chain_marks();
      });
      // Accepting leaves the provisional curve in the model simply by not lowering the counts; its
      // flag is reset at the next arming.
      c.current_command = c.pending_command = c.saved_command = c.menu_page = 0;
      g.picked_point_count = 0;
      t([&] { repaint(true); });
      leave(index, go_on);
      break;
    default: break;
  }
}

void menu_state(rt::Trap& t, int16_t index) {
  const geometry::Numerics& n = geometry::numerics();
  const frame::State& s = frame::state();
  CreationOptions& o = creation_options();
  switch (index) {
    case 13:
      o.state = 2;
      // texts: 4397-4403
      t([&] {
        show_button(13, n.start_tangent_on == 1 ? 4398 : 4397);
        show_button(14, 4399);
        // The define buttons 14 and 16 are offered only while their tangent is switched on, and
        // tangent_state makes the same test again before it acts on them.
        uno(14)->setVisible(n.start_tangent_on == 1);
        show_button(15, n.end_tangent_on == 1 ? 4401 : 4400);
        show_button(16, 4402);
        uno(16)->setVisible(n.end_tangent_on == 1);
        show_button(17, 4403);
      });
      break;
    case 14:
      o.state = 3;
      // texts: 4404-4407
      t([&] {
        show_button_caption(13, frame::text(4404) + general_number(n.start_tangent_scale));
        show_button_caption(14, frame::text(4405) + general_number(n.end_tangent_scale));
        hide_buttons({15});
        show_button(16, 4406);
        show_button(17, 4407);
      });
      break;
    case 15:
      o.state = 4;
      // texts: 4408-4410
      t([&] {
        // State 4 answers only to 14, 16 and 17, so the buttons without a function are hidden.
        hide_buttons({13, 15});
        show_button_caption(14, frame::text(4408) + general_number(s.creation_tolerance));
        show_button(16, 4409);
        show_button(17, 4410);
      });
      break;
    case 16:
      create(t);
      break;
    case 17:
      o.state = 0;
      // texts: 4392-4396
      t([&] { layout(4392); });
      break;
    default: break;
  }
}

void toggle(rt::Trap& t, int& on, int button, int define_button, int line, int off_text, int on_text) {
  // Either switch ends a tangent definition in progress, whichever end it was for: picks belong to
  // the curve's points again and the reverse button 18 goes away.
  state().current_command = cmd::kCurveThroughPoints;
  t([&] { hide_buttons({18}); });
  on = on == 1 ? 0 : 1;
  t([&] {
    show_button(button, on == 1 ? on_text : off_text);
    uno(define_button)->setVisible(on == 1);
    tangent_line(line, on == 1);
  });
}

void tangent_state(rt::Trap& t, int16_t index) {
  State& c = state();
  geometry::Numerics& n = geometry::numerics();
  auto define = [&](int caption, int command, int yellow, int plain) {
    t([&] {
      show_button(18, caption);
      set_face(yellow, kYellow);
      set_face(plain, 0);
    });
    // From here redibutang reacts to button 18, since it tells from this command which of the two
    // tangents to turn.
    c.current_command = command;
  };
  switch (index) {
    case 13:
      // texts: 4411 4412
      toggle(t, n.start_tangent_on, 13, 14, 1, 4411, 4412);
      break;
    case 15:
      // texts: 4414 4415
      toggle(t, n.end_tangent_on, 15, 16, 2, 4414, 4415);
      break;
    case 14:
      // texts: 4413
      if (n.start_tangent_on == 1) define(4413, cmd::kStartTangent, 14, 16);
      break;
    case 16:
      // texts: 4416
      if (n.end_tangent_on == 1) define(4416, cmd::kEndTangent, 16, 14);
      break;
    default: break;
  }
}

void back(rt::Trap& t) {
  State& c = state();
  geometry::Numerics& n = geometry::numerics();
  frame::State& s = frame::state();
  // texts: 4423
  t([&] {
    show_button(18, 4423);
    hide_buttons({18});
    set_face(14, 0);
    set_face(16, 0);
  });
  c.current_command = cmd::kCurveThroughPoints;
  creation_options().state = 1;
  // texts: 4429 4430 4431
  if (n.start_tangent_on == 1 && geometry::norm(n.start_tangent) < 1e-6) {
    t([&] { frame::tell(4429); });
    n.start_tangent_on = 0;
  }
  if (n.end_tangent_on == 1 && geometry::norm(n.end_tangent) < 1e-6) {
    t([&] { frame::tell(4430); });
    n.end_tangent_on = 0;
  }
  // Catches zero and negative entries as well: 0.00005 or -1 becomes 0.01, while 0.0001 itself is
  // kept.
  if (s.creation_tolerance < 0.0001) {
    t([&] { frame::tell(4431); });
    s.creation_tolerance = 0.01;
  }
  // texts: 4432-4436
  t([&] { layout(4432); });
}

}  // namespace

CreationOptions& creation_options() {
  static CreationOptions o;
  return o;
}

void arm_creation_options() {
  creation_options() = {};
  // Has to follow the reset above, which would set it back to 0. The tangent scales are kept
  // outside the options and need their own reset; the tangent switches and the tolerance carry
  // over from the last use.
  creation_options().curve_count_at_arming = geometry::model().curve_count;
  geometry::numerics().start_tangent_scale = geometry::numerics().end_tangent_scale = 1.0;
}

void opciones_crear_curvas(int16_t& index, int& go_on) {
  rt::Trap t("opciones_crear_curvas");
  const int st = creation_options().state;
  if (index < 13 || index > 17) return;
  if (st == 0) return point_state(t, index, go_on);
  if (st == 1) return menu_state(t, index);
  if (index == 17) return back(t);
  geometry::Numerics& n = geometry::numerics();
  frame::State& s = frame::state();
  // Must stay ahead of the test for button 16: in this state 16 defines the end tangent, while in
  // states 3 and 4 it creates the curve.
  if (st == 2) return tangent_state(t, index);
  if (index == 16) return create(t);
  if (st == 3 && index == 13) {
    // texts: 4417 4418
    ask(t, 4417, n.start_tangent_scale, 13, 4418, " ######0.0## ");
  } else if (st == 3 && index == 14) {
    // texts: 4419 4420
    ask(t, 4419, n.end_tangent_scale, 14, 4420, " ######0.0## ");
  } else if (st == 4 && index == 14) {
    // texts: 4421 4422
    ask(t, 4421, s.creation_tolerance, 14, 4422, " ######0.0#### ");
  }
}

void redibutang() {
  rt::Trap t("redibutang");
  const int command = state().current_command;
  if (command != cmd::kStartTangent && command != cmd::kEndTangent) return;
  geometry::Numerics& n = geometry::numerics();
  const geometry::Model& g = geometry::model();
  auto& v = command == cmd::kStartTangent ? n.start_tangent : n.end_tangent;
  // The sign is turned before the length is tested, so a vector no longer than 0.0001 is reversed
  // but neither scaled nor drawn. (0, 0, 2) becomes (0, 0, -2) and then (0, 0, -1).
  for (int a = 1; a <= 3; ++a) v[size_t(a)] = -v[size_t(a)];
  const double l = geometry::norm(v);
  if (l <= 0.0001) return;
  for (int a = 1; a <= 3; ++a) v[size_t(a)] /= l;
  // The start tangent's mark stands at the first picked point and the end tangent's at the last,
  // so with 4 points at point 4. The range test that follows keeps the index inside the stored
  // points.
  const int point = command == cmd::kStartTangent ? 1 : g.picked_point_count;
  if (point < 0 || point >= int(g.picked_points.size())) return;
  t([&] { draw_tangent_mark(command == cmd::kStartTangent ? 1 : 2, point, v); });
}

}  // namespace commands
