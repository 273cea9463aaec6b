/*
 * Turns clicks and typed numbers on the association panel into shared state and armed commands.
 * Buttons and labels that start a pick first make sure that the panel is free, then set the flags
 * the pick depends on, and arm the command last through arm_side_step. Typed offsets and curve
 * parameters go straight into the correction state and geometry::numerics() as the text changes. A
 * parameter pick also needs its origin or destination curve to be chosen beforehand.
 */
#include "correction/asociar.h"

#include <QGridLayout>
#include <cstdlib>
#include <QMouseEvent>

#include "commands/panel.h"
#include "commands/panel_selection.h"
#include "commands/state.h"
#include "correction/panel_help.h"
#include "correction/state.h"
#include "frame/command_codes.h"
#include "geometry/model.h"
#include "correction/transfer.h"
#include "frame/slots.h"
#include "geometry/numerics.h"
#include "forms/forms.h"
#include "frame/formatting.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "platform/dialogs.h"
#include "platform/palette.h"
#include "runtime/trap.h"
#include "runtime/typed_number.h"

namespace cmd = frame::cmd;

namespace correction {

namespace {

void set_label_colour(QLabel* l, int palette_number) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, platform::palette_colour(palette_number));
  l->setPalette(p);
}

// Tells the user and returns true when the panel is busy. With parameter_pick set, a busy panel is
// accepted if one of the four parameter picks is what is waiting, so the user can move from one
// box to another without ending the first pick.
bool refused_as_busy(rt::Trap& t, bool parameter_pick) {
  const auto& c = commands::state();
  const bool picking = c.pick_origin_start == 1 || c.pick_origin_end == 1 || c.pick_destination_start == 1 ||
                       c.pick_destination_end == 1;
  if (!commands::panel_busy() || (parameter_pick && picking)) return false;
  // texts: 2417
  t([&] { frame::tell(2417); });
  return true;
}

}  // namespace


// texts: 87 88 89 112
void asociarCommand4_Click(int index) {
  rt::Trap t("Command4_Click ");
  if (index == 2) {
    t([&] { asociados_origen(1); });
    t([&] { frame::upcalls().repaint(); });
    return;
  }
  if (index == 5) {
    t([&] { asociados_origen(0); });
    return;
  }
  if (index == 4) {
    t([&] {
      QPushButton* b = Asociar().Command4.at(4);
      const rt::Bytes now = rt::upper(rt::trim(rt::from_qstring(b->text())));
      // The caption itself holds the toggle's state: text 87 changes to text 88, and anything else
      // changes to text 89. Trimming and upper case keep padding or letter case from upsetting the
      // comparison.
      b->setText(rt::to_qstring(frame::text(now == rt::upper(rt::trim(frame::text(87))) ? 88 : 89)));
      // The flag is derived from the caption just set rather than flipped on its own, so the two
      // cannot drift apart.
      state().association_inverted =
          rt::upper(rt::trim(rt::from_qstring(b->text()))) == rt::upper(rt::trim(frame::text(112))) ? 1 : 0;
    });
    return;
  }
  if (index != 8 && index != 0 && index != 1) return;
  // Only the buttons that arm a command get this far; 2, 4 and 5 have already returned and work
  // even while the panel is busy.
  if (refused_as_busy(t, false)) return;
  auto& c = commands::state();
  // A mode of -1 left from an earlier deselection would limit the curve pass to curves already
  // listed, so selecting is restored before arming.
  c.selection_mode = 1;
  if (index == 1) {
    // The point selection file is cleared before the command is armed, so the new choice does not
    // start with points from an earlier one.
    state().association_point_select = 1;
    t([&] {
      commands::clear_selection_file(commands::SelectionFile::Points,
                                     frame::state().int_settings[frame::kStoredPointCount]);
    });
    // texts: 94 95
    t([&] {
      commands::arm_side_step(
          cmd::kStoredPointsOntoCurve,
          {{14, "<<<<<<", false}, {15, ">>>>>>", false}, {16, frame::text(94)}, {17, frame::text(95)}});
    });
    return;
  }
  // The stage steps the candidate with 15 and 16, so both stay available.
  // texts: 91 92
  t([&] {
    commands::arm_side_step(index == 8 ? cmd::kAssociationOriginCurve : cmd::kAssociationDestinationCurve,
                            {{14, frame::text(91)}, {15, "<<<<<<"}, {16, ">>>>>>"}, {17, frame::text(92)}});
  });
}

void asociarText12_Change(int index) {
  rt::Trap t("Text12_Change ");
  if (index != 3) return;
  // A text no offset can be keeps the last one.
  const rt::TypedValue v = rt::leading_value(rt::from_qstring(Asociar().Text12.at(3)->text()));
  if (v.ok()) state().association_offset = v.value;
}

void asociarText15_Change(int index) {
  rt::Trap t("Text15_Change ");
  geometry::Numerics& nm = geometry::numerics();
  // The box numbers match those of Label10: 9 and 8 are the start and end on the origin curve, 0
  // and 1 those on the destination curve. Other boxes have no target and are ignored.
  double* target = index == 9 ? &nm.origin_start_parameter
                   : index == 8 ? &nm.origin_end_parameter
                   : index == 0 ? &nm.destination_start_parameter
                   : index == 1 ? &nm.destination_end_parameter
                                : nullptr;
  if (!target) return;
  const rt::TypedValue v = rt::leading_value(rt::from_qstring(Asociar().Text15.at(index)->text()));
  // Text that does not begin with a usable number, such as an emptied box, leaves the last
  // parameter in force.
  if (v.ok()) *target = v.value;
}

void asociarCommand4_RightClick() {
  rt::Trap t("Command4_MouseDown ");
  // Starting from cancel means that the point count survives if the question yields no answer.
  int answer = platform::kCancel;
  // texts: 97 98
  t([&] {
    answer = frame::tell(97, platform::kOkCancel + platform::kDefault2);
  });
  // The answer is stored in the shared message text even when it is cancel.
  frame::state().message_text = std::to_string(answer);
  if (answer == platform::kCancel) return;
  state().association_point_count = 0;
  t([&] { Asociar().Text12.at(1)->setText(rt::to_qstring(frame::text(98) + frame::formato(0, "######0"))); });
}

void asociarLabel10_Click(int index) {
  rt::Trap t("Label10_Click ");
  if (index != 9 && index != 8 && index != 0 && index != 1) return;
  if (refused_as_busy(t, true)) return;
  const bool origin = index == 9 || index == 8;
  // A parameter only has meaning on a chosen curve, and 0 stands for none; the message names the
  // side that is lacking.
  const State& cs = state();
  if ((origin ? cs.origin_curve : cs.destination_curve) == 0) {
    // texts: 106 107
    t([&] { frame::tell(origin ? 106 : 107); });
    return;
  }
  using commands::AssociationPick;
  // Setting one box clears the other three flags, so a pick that moves from box 9 to box 0 can no
  // longer fill the origin start.
  commands::set_association_pick(index == 9   ? AssociationPick::kOriginStart
                                 : index == 8 ? AssociationPick::kOriginEnd
                                 : index == 0 ? AssociationPick::kDestinationStart
                                              : AssociationPick::kDestinationEnd);
  auto& c = commands::state();
  t([&] {
    // The box waiting for its pick is marked with palette colour 4 and the others go back to 0,
    // which also removes the mark of an earlier box.
    for (const auto& [i, l] : Asociar().Label10) set_label_colour(l, i == index ? 4 : 0);
  });
  // texts: 108
  t([&] { commands::arm_side_step(index == 9 || index == 0 ? 38 : 44, {{15, frame::text(108)}}); });
  // Copied after arming, so it keeps the stage that arm_side_step has left pending, not the one
  // before the click.
  c.saved_command = c.pending_command;
}

// Only takes the colour mark off the labels; the pick flags are not touched here.
void asociar_parameter_pick_ended() {
  rt::Trap t("uno_Click ");
  t([] {
    for (const auto& [i, l] : Asociar().Label10) set_label_colour(l, 0);
  });
}

// texts: 2417
void asociarForm_QueryUnload(bool& cancel, int unload_mode) {
  rt::Trap t("Form_QueryUnload ");
  if (commands::panel_busy()) {
    t([&] { frame::tell(2417); });
    cancel = true;
    return;
  }
  // Only mode 0, the user closing the window, is turned into hiding, so the panel keeps its
  // contents; other modes let the unload go ahead.
  if (unload_mode != 0) return;
  cancel = true;
  t([&] { Asociar().hide(); });
  t([&] {
    if (forms::vorlan_loaded() && forms::Vorlan().ver_menu.count(2)) forms::Vorlan().ver_menu.at(2)->setChecked(false);
  });
  geometry::Model& g = geometry::model();
  for (int curve : {state().origin_curve, state().destination_curve}) {
    // The sign is dropped because the table is indexed by the plain curve number: -7 resets the
    // entry of curve 7. The range test skips 0, meaning no curve chosen, and numbers above the
    // present curve count.
    const int k = std::abs(curve);
    if (k >= 1 && k <= g.curve_count) t([&] { g.curve_table.at(3, k) = 10; });
  }
  t([&] { frame::upcalls().repaint(); });
}

// texts: 100 101
void asociar_MouseMove(const std::string& array, int index) {
  // Record 0 means that there is no help for this control, so the help shown for the previous one
  // is cleared instead of being left standing.
  const int record = asociar_help_record(array, index);
  if (record == 0) {
    clear_panel_help(array == "Form" ? "Form_LostFocus" : "Form_MouseMove");
    return;
  }
  if (array == "Command4" && index == 1) {
    rt::Trap t("Command4_MouseMove");
    t([&] { Asociar().Command4.at(1)->setToolTip(rt::to_qstring(frame::text(100, 101))); });
  }
  show_panel_help(record, array + "_MouseMove");
}

}  // namespace correction
