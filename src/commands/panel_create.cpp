// The curve-creation stages of the panel: the end of the output of results
// (-137), straight lines through picked points (26) and the curve through
// picked poles (33).
#include <QPushButton>
#include <cstdlib>

#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/command_codes.h"
#include "frame/slots.h"
#include "frame/texts.h"
#include "cad_io/curve_commands.h"
#include "cad_io/explode.h"
#include "commands/chain.h"
#include "commands/creation_options.h"
#include "commands/panel_create.h"
#include "commands/panel_parts.h"
#include "commands/point_chain.h"
#include "commands/state.h"
#include "correction/points.h"
#include "correction/state.h"
#include "frame/formatting.h"
#include "frame/message_list.h"
#include "frame/state.h"
#include "frame/working_files.h"
#include "geometry/chaining.h"
#include "geometry/model.h"
#include "geometry/records.h"
#include "runtime/files.h"
#include "geometry/smoothing.h"
#include "geometry/stretch_smoothing.h"
#include "geometry/registration.h"
#include "runtime/trap.h"
#include "view/curves.h"
#include "runtime/typed_number.h"
#include "view/pick_state.h"
#include "view/state.h"

namespace cmd = frame::cmd;

namespace commands {

namespace {

// Ends the curve through poles; the next curve command starts afresh.
void end_poles_curve() {
  State& c = state();
  // poles_curve_done tells the two steps of the poles command apart: at 0 creation_stage waits for
  // button 15, at 1 for button 16. Left at 1, the next button 15 would not be taken, neither for
  // poles nor for straight lines, which also ask for 0.
  c.poles_curve_done = 0;
  c.poles_on_approximation_panel = 0;
  forms::aproximacion().hide();
}

}  // namespace

// Serves the creation commands by the pending code, copied into p so that clearing
// c.pending_command further down does not change which branch runs. NotTaken hands the button on;
// every path that ends a command clears the pending and saved codes before it opens a page.
Flow creation_stage(int16_t& index) {
  rt::Trap t("uno_Click ");
  State& c = state();
  geometry::Model& g = geometry::model();
  const int p = c.pending_command;
  if (p == cmd::kResultsOutputEnd) {
    if (index != 15) return Flow::NotTaken;
    c.command_panel_active = 0;
    t([&] { forms::Stipo().hide(); });
    c.pending_command = c.saved_command = 0;
    return return_to_page(index, 1);
  }
  if (p == cmd::kLinesThroughPoints) {
    if (index != 15 || c.poles_curve_done != 0) return Flow::NotTaken;
    c.command_panel_active = 0;
    t([&] {
      forms::Stipo().hide();
      forms::cogepun().hide();
    });
    // A line needs two points. With 0 or 1 the user is only told so, but the command ends all the
    // same and the picks are dropped, so the next command starts with none.
    if (g.picked_point_count >= 2) {
      t([&] { geometry::crea_linea(); });
    } else {
      // texts: 3430
      t([&] { frame::tell(3430); });
    }
    c.pending_command = c.saved_command = 0;
    g.picked_point_count = 0;
    return return_to_page(index, 2);
  }
  if (p == cmd::kCurveThroughPoints) {
    // opciones_crear_curvas reports through go_on. Only the value 1 opens page 2; with any other
    // value the button is spent and this stage leaves the pending command as it stands.
    int go_on = 0;
    opciones_crear_curvas(index, go_on);
    return go_on == 1 ? return_to_page(index, 2) : Flow::End;
  }
  // From here on the command is the curve through poles, which takes two presses: button 15 builds
  // the curve and swaps the buttons, then button 16 closes the command.
  if (p != cmd::kCurveThroughPoles) return Flow::NotTaken;
  bool first_step = false;
  if (index == 15 && c.poles_curve_done == 0) {
    c.command_panel_active = 0;
    t([&] {
      forms::Stipo().hide();
      forms::cogepun().hide();
    });
    // Set before the curve is built, so a second press of 15 finds neither branch open and comes
    // back as NotTaken instead of building the curve again.
    c.poles_curve_done = 1;
    t([&] {
      hide_all_buttons();
      // texts: 3431 3432
      show_button(14, 3431);
      show_button(16, 3432);
      forms::aproximacion().Label1.at(6)->show();
    });
    first_step = true;
  } else if (index == 16 && c.poles_curve_done == 1) {
    c.command_panel_active = 0;
    t([&] { forms::Stipo().hide(); });
    c.pending_command = c.saved_command = 0;
    t([&] { end_poles_curve(); });
    return return_to_page(index, 2);
  }
  // Reached by the other buttons too, so the armed pick is dropped even when the stage then
  // answers NotTaken.
  c.current_command = 0;
  if (!first_step) return Flow::NotTaken;
  // On success the pending command and poles_curve_done stay set, because button 16 needs both to
  // find its branch. Only the picks are used up.
  if (g.picked_point_count >= 2) {
    t([&] { geometry::curva_por_polos(); });
    g.picked_point_count = 0;
    return Flow::End;
  }
  // Takes back the flag set above and hides the approximation panel again. With fewer than two
  // poles there is no second step to wait for, so the command ends here.
  t([&] { end_poles_curve(); });
  // texts: 3433
  t([&] { frame::tell(3433); });
  c.pending_command = c.saved_command = 0;
  return return_to_page(index, 2);
}

// Serves the split and the pick step together. Button 15 works for both, 13 and 14 only while the
// split waits, and 16 and 17 leave the command; any other button is swallowed with Flow::End.
Flow split_stage(int16_t& index) {
  rt::Trap t("uno_Click ");
  State& c = state();
  geometry::Model& g = geometry::model();
  const bool split = c.pending_command == cmd::kSplitWait;
  if (index == 15) {
    // Any value other than 1 becomes 1, and the caption is then chosen from the new value.
    c.hide_source_curve = c.hide_source_curve == 1 ? 0 : 1;
    // texts: 3441 3442
    t([&] { uno(15)->setText(rt::to_qstring(frame::text(c.hide_source_curve == 1 ? 3442 : 3441))); });
    return Flow::End;
  }
  if (split && (index == 13 || index == 14)) {
    // Button 13 arms the pick of the curve and 14 the pick of the point. The armed button gets
    // colour 14 and its partner 7, and the Stipo form is up only for the point pick.
    c.current_command = index == 13 ? cmd::kSplitPickCurve : cmd::kSplitPickPoint;
    t([&] {
      if (index == 13) {
        mark_confirm_buttons(14, 7);
        forms::Stipo().hide();
      } else {
        mark_confirm_buttons(7, 14);
        forms::Stipo().show();
        forms::Stipo().raise();
      }
    });
    return Flow::End;
  }
  if (index != 16 && index != 17) return Flow::End;
  // The edited curve may carry a negative sign, so the tables are indexed by its absolute value; 0
  // means no curve.
  const int n = std::abs(c.edited_curve);
  // Field 5 goes to curve_table and any other field to row 4 of curve_state_table. A number
  // outside 1 to last_curve() is ignored, so the calls need no check when no curve was chosen.
  auto marked = [&](int field, int value) {
    if (n >= 1 && n <= g.curve_table.last_curve()) {
      if (field == 5) g.curve_table.at(5, n) = value;
      else g.curve_state_table.at(4, n) = value;
    }
  };
  c.command_panel_active = 0;
  t([&] { forms::Stipo().hide(); });
  if (index == 17) {
    marked(5, 0);
    // The parameter must lie strictly inside the curve: 0.5 passes, while 0 and 1, the two ends,
    // are refused, as is a missing curve (n = 0).
    if (!(c.picked_curve_parameter > 0 && c.picked_curve_parameter < 1) || n < 1) {
      // texts: 3443
      t([&] { frame::tell(3443); });
      // The refused split goes on as if button 16 had been pressed. As index is a reference, the
      // caller sees the change too.
      index = 16;
    } else {
      t([&] { cad_io::trocea_curva(); });
    }
  }
  c.current_command = 0;
  // Common end of buttons 16 and 17: both marks go before the repaint is requested, so that the
  // curve is not drawn as marked.
  marked(5, 0);
  marked(4, 0);
  c.edited_curve = 0;
  t([&] { frame::request_repaint(); });
  c.pending_command = c.saved_command = 0;
  // Colour 0 gives buttons 13 and 14 their standard face back.
  mark_confirm_buttons(0, 0);
  for (auto& line : view::state().marker_lines) line.shown = 0;
  return return_to_page(index, 8);
}

namespace {

// This number is used for two files in turn: the chain file, and in chain_stage the entries file.
// That is why it is closed before each opening and after each use.
constexpr int kCreatedChainFile = 61;

// The chain-present field of the chain file's first record: 0 no chain.
int chain_present() {
  rt::FileTable& f = rt::files();
  f.close(kCreatedChainFile);
  geometry::open_chain(kCreatedChainFile);
  const geometry::ChainRecord h = geometry::chain_layout.decode(f.get(kCreatedChainFile, 1));
  f.close(kCreatedChainFile);
  return h.curve_number;
}

// Deletes no records. It rewrites the first record with curve_number 0, which chain_present()
// reads as no chain; decoding the record first keeps its other fields.
void drop_chain() {
  rt::FileTable& f = rt::files();
  f.close(kCreatedChainFile);
  geometry::open_chain(kCreatedChainFile);
  geometry::ChainRecord h = geometry::chain_layout.decode(f.get(kCreatedChainFile, 1));
  h.curve_number = 0;
  f.put(kCreatedChainFile, 1, geometry::chain_layout.encode(h));
  f.close(kCreatedChainFile);
}

}  // namespace

// Buttons 13, 15 and 16 work on the chain and leave the command open; 14 and 17 end it and open
// page 8. The chain lives in its file, not in the state, so the stage asks chain_present() before
// it continues or accepts one.
Flow chain_stage(int16_t& index) {
  rt::Trap t("uno_Click ");
  State& c = state();
  geometry::Model& g = geometry::model();
  if (index == 13) {
    c.hide_chained_curves = c.hide_chained_curves == 1 ? 0 : 1;
    // texts: 3434 3435
    t([&] { uno(13)->setText(rt::to_qstring(frame::text(c.hide_chained_curves == 1 ? 3435 : 3434))); });
    return Flow::End;
  }
  if (index == 14) {
    c.command_panel_active = 0;
    // Abandoning marks the chain as absent in the file, otherwise a later chain_present() would
    // still report it.
    t([&] { drop_chain(); });
    c.pending_command = c.saved_command = 0;
    t([&] { frame::request_repaint(); });
    return return_to_page(index, 8);
  }
  if (index == 15) {
    t([&] { anulalast(); });
    g.chain_state = 2;
    t([&] { view::dibuintermed(); });
    return Flow::End;
  }
  if (index == 16) {
    // Starts at 0 so that a failed read that is skipped counts as no chain, and the button then
    // does nothing.
    int present = 0;
    t([&] { present = chain_present(); });
    if (present == 0) return Flow::End;
    // Stays at 1 through both searches and goes back to 0 before the message is shown. Each search
    // is its own trapped step, so skipping a failed one still reaches the reset.
    g.chain_quiet = 1;
    g.chain_candidate = 0;
    t([&] { geometry::buscacurvas(); });
    frame::state().int_settings[frame::kPickedElement] = 0;
    t([&] { buscalast(); });
    g.chain_state = 2;
    g.chain_quiet = 0;
    // ges_masinfo takes only the key, so the text has to be in message_text before the call.
    frame::state().message_text = g.chain_text;
    int key = 1;
    t([&] { frame::ges_masinfo(key); });
    return Flow::End;
  }
  if (index == 17) {
    int present = 0;
    // Opening for output and closing at once leaves the entries file empty, so entries of an
    // earlier chain cannot mix with this one. This comes before chain_present(), which reuses the
    // same file number.
    t([&] {
      rt::FileTable& f = rt::files();
      f.close(kCreatedChainFile);
      f.open_output(kCreatedChainFile, cad_io::kChainEntriesPath);
      f.close(kCreatedChainFile);
      frame::list_for_deletion(cad_io::kChainEntriesPath);
    });
    t([&] { present = chain_present(); });
    if (present != 0) {
      // The chain is finished before it is dropped, since dropping it clears the mark that says it
      // exists. With no chain both steps are skipped and the command still ends.
      t([&] { cad_io::fin_encadenado(); });
      t([&] { drop_chain(); });
    }
    c.command_panel_active = 0;
    c.pending_command = c.saved_command = 0;
    t([&] { frame::request_repaint(); });
    return return_to_page(index, 8);
  }
  return Flow::End;
}

// Button 15 takes back the last pick and stays; 14 abandons and 16 adds the points, both through
// the common end that clears the picks and opens page 7.
Flow add_points_stage(int16_t& index) {
  rt::Trap t("uno_Click ");
  State& c = state();
  auto& cs = correction::state();
  if (index == 15) {
    // Only the count goes down; the row stays in the table but button 16 no longer reaches it.
    // With 3 picks, one press leaves rows 1 and 2 to be added. At 0 the press changes nothing.
    if (c.added_point_picks > 0) --c.added_point_picks;
    t([&] { frame::request_repaint(); });
    return Flow::End;
  }
  if (index != 14 && index != 16) return Flow::End;
  c.add_point_from_panel = 0;
  c.command_panel_active = 0;
  t([&] { forms::Stipo().hide(); });
  if (index == 16) {
    if (c.added_point_picks > 0) frame::state().int_settings[frame::kRegisteredCurveCount] = 0;
    correction::reset_added_point_counts();
    // Picks are numbered from 1 and row 0 is not read. The second test stops at the end of the
    // table, so a table of size 101 gives at most picks 1 to 100. Each point is a step of its own,
    // so one skipped failure does not lose the rest.
    for (int p = 1; p <= c.added_point_picks && size_t(p) < c.added_point_table.size(); ++p) {
      const auto& a = c.added_point_table[size_t(p)];
      t([&] { correction::anadir_punto(a[1], a[2], a[3], a[4], a[5], a[6], 0, 0, 0, 0, 0); });
    }
    // Only the points the list took are told as added.
    if (cs.taken_point_count != 0) {
      // texts: 3436
      t([&] { frame::show_message("  " + frame::formato(cs.taken_point_count, "#####0") + frame::text(3436)); });
    }
  }
  c.added_point_picks = 0;
  c.pending_command = c.saved_command = 0;
  t([&] { frame::request_repaint(); });
  return return_to_page(index, 7);
}

// Buttons 13, 14 and 15 arm the picks of the curve and of its two limits, after which
// run_stretch_smoothing() leaves a tentative replacement. Button 17 accepts it and 16 abandons it;
// a refused acceptance mostly runs on into the abandon path, which does the whole clean-up.
Flow smoothing_stage(int16_t& index) {
  rt::Trap t("uno_Click ");
  State& c = state();
  geometry::Model& g = geometry::model();
  auto faces = [&](int f13, int f14, int f15) {
    c.uno_button_colours[13] = f13 == 14 ? 14 : 7;
    c.uno_button_colours[14] = f13 == 14 ? 7 : 14;
    set_face(13, f13);
    set_face(14, f14);
    set_face(15, f15);
  };
  if (index == 13 || index == 14 || index == 15) {
    c.current_command = index == 13   ? cmd::kSmoothingPickCurve
                        : index == 14 ? cmd::kSmoothingFirstLimit
                                      : cmd::kSmoothingSecondLimit;
    t([&] {
      if (index == 13) faces(14, 7, 7);
      else if (index == 14) faces(7, 14, 7);
      else faces(7, 7, 14);
      if (index == 13) {
        forms::Stipo().hide();
      } else {
        forms::Stipo().show();
        forms::Stipo().raise();
      }
    });
    return Flow::End;
  }
  if (index == 18) {
    c.hide_source_curve = c.hide_source_curve == 1 ? 0 : 1;
    // texts: 3444 3445
    t([&] { uno(18)->setText(rt::to_qstring(frame::text(c.hide_source_curve == 1 ? 3445 : 3444))); });
    return Flow::End;
  }
  if (index != 16 && index != 17) return Flow::End;
  const int n = std::abs(c.edited_curve);
  // Like the helper of the split, it ignores a curve number outside the tables, so it can be
  // called with no curve chosen.
  auto unmark = [&](int field) {
    if (n < 1 || n > g.curve_table.last_curve()) return;
    if (field == 5) g.curve_table.at(5, n) = 0;
    else g.curve_state_table.at(4, n) = 0;
  };
  auto markers_off = [&] {
    for (int i = 2; i <= 4; ++i) view::state().marker_lines[size_t(i)].shown = 0;
  };
  if (index == 17) {
    view::state().smoothing_limits = {};
    c.command_panel_active = 0;
    t([&] {
      forms::Stipo().hide();
      forms::Entradadatos().hide();
    });
    c.current_command = 0;
    // texts: 3447
    t([&] {
      uno(18)->setText(rt::to_qstring(frame::text(3447)));
      uno(18)->hide();
    });
    markers_off();
    unmark(5);
    const auto& seg = g.smoothing_limit_segments;
    // Both limits must be picked and differ: segments 4 and 7 pass, 4 and 4 are refused, and so is
    // 0, the value the clean-up below leaves.
    if (c.edited_curve == 0 || seg[1] <= 0 || seg[2] <= 0 || seg[1] == seg[2]) {
      // texts: 3448
      t([&] { frame::tell(3448); });
      index = 16;
    } else if (c.zone_parameter_start < 0 || c.zone_parameter_end < 0) {
      // texts: 3449
      t([&] { frame::tell(3449); });
      // Returns ahead of the clean-up, so the pending command, the edited curve, the limit
      // segments and the tentative replacement stay in place.
      return Flow::End;
    } else {
      // A refusal here is told but does not return: accepted or not, the run goes on to the common
      // clean-up below.
      const bool accepted = t.value([&] {
        return geometry::suaviza_como_recta_aceptar(c.edited_curve, seg[1], seg[2], c.zone_parameter_start,
                                                    c.zone_parameter_end, c.line_smoothing_mode,
                                                    c.hide_source_curve);
      });
      if (!accepted) t([&] { frame::tell(3448); });
    }
  }
  // Whatever was not accepted leaves the store as it was.
  t([&] { geometry::discard_tentative(); });
  frame::state().int_settings[frame::kDrawPendingCurve] = 0;
  c.command_panel_active = 0;
  c.line_smoothing_mode = 0;
  view::state().smoothing_limits = {};
  // With the segments at zero, a 17 pressed before new limits are picked fails the test above. The
  // local seg refers to this same array, so it must not be read for the old limits after this
  // point.
  g.smoothing_limit_segments = {};
  frame::state().int_settings[frame::kRegisteredCurveCount] = 0;
  markers_off();
  t([&] {
    forms::Entradadatos().hide();
    forms::Stipo().hide();
    // texts: 3446
    uno(18)->setText(rt::to_qstring(frame::text(3446)));
    uno(18)->hide();
  });
  c.current_command = 0;
  // Works on n, copied at the start of this part, and not on c.edited_curve, which is cleared
  // next.
  unmark(5);
  unmark(4);
  c.edited_curve = 0;
  t([&] { frame::request_repaint(); });
  c.pending_command = c.saved_command = 0;
  mark_confirm_buttons(0, 0);
  // mark_confirm_buttons covers only 13 and 14, so the face of button 15 is put back separately.
  t([&] { set_face(15, 0); });
  return return_to_page(index, 8);
}

namespace {
constexpr int kNotANumberNote = 2549;
}  // namespace

// The run record carries values both ways: it is filled from the state, suaviza_como_recta may
// alter it, and the results are copied back. Button 17 of smoothing_stage later accepts with
// exactly these stored limits and zone parameters, so they must match the replacement on show.
void run_stretch_smoothing() {
  rt::Trap t("ptoinicio ");
  State& c = state();
  geometry::Model& g = geometry::model();
  geometry::SmoothingRun run;
  run.curve = c.edited_curve;
  run.segment_start = g.smoothing_limit_segments[1];
  run.segment_end = g.smoothing_limit_segments[2];
  run.kind = c.line_smoothing_mode;
  // Null while the main window is not loaded, which is why each use of the entry panel tests it
  // first.
  forms::EntradadatosForm* entry = forms::vorlan_loaded() ? &forms::Entradadatos() : nullptr;
  if (run.kind == 2 && entry && entry->Text1.count(0)) {
    // The radius typed in the data-entry panel, comma or point; anything
    // else is refused and the radius stays as it was.
    if (const auto typed = rt::typed_number(rt::from_qstring(entry->Text1.at(0)->text())))
      c.line_smoothing_distance = *typed;
    else
      t([&] { frame::tell(kNotANumberNote); });
  }
  // Read after the typed value has been stored, so that a new radius counts in this very run.
  run.radius = c.line_smoothing_distance;
  const geometry::SmoothingOutcome outcome = geometry::suaviza_como_recta(run);
  g.smoothing_limit_segments[1] = run.segment_start;
  g.smoothing_limit_segments[2] = run.segment_end;
  // run.radius started equal to the stored distance, so a difference means that the smoothing
  // itself changed it. The panel then shows the radius really used.
  if (run.kind == 2 && run.radius != c.line_smoothing_distance) {
    c.line_smoothing_distance = run.radius;
    if (entry && entry->Text1.count(0))
      t([&] { entry->Text1.at(0)->setText(rt::to_qstring(rt::trim(frame::formato(run.radius, "#########0.0##")))); });
  }
  // An Ended outcome leaves the earlier zone parameters alone; button 17 refuses the acceptance
  // when either of them is negative.
  if (outcome != geometry::SmoothingOutcome::Ended) {
    c.zone_parameter_start = run.zone_parameter_start;
    c.zone_parameter_end = run.zone_parameter_end;
  }
  auto& markers = view::state().marker_lines;
  for (size_t i = 2; i <= 4; ++i) {
    if (run.kind != 1) break;
    markers[i].shown = run.line_shown ? 1 : 0;
    markers[i].start = run.line_from[i - 2];
    markers[i].end = run.line_to[i - 2];
  }
}

Flow unconfirmed_check_stage(int16_t& index) {
  State& c = state();
  const int p = c.pending_command;
  // Anything but button 17 under these two commands is passed on untouched, before any state is
  // changed.
  if ((p != cmd::kCheckSegments && p != cmd::kCheckElements) || index != 17) return Flow::NotTaken;
  rt::Trap t("uno_Click ");
  c.command_panel_active = c.current_command = c.pending_command = c.saved_command = 0;
  mark_confirm_buttons(0, 0);
  t([&] { frame::request_repaint(); });
  return return_to_page(index, 10);
}

}  // namespace commands
