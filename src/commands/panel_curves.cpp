// The curve-choice stages of the panel: choosing the curve to correct (51),
// exploding a curve (133), the curve stepping sub-step (-123), and the curve
// step that the association and zero-line stages share: buttons 15 and 16
// walk to the previous or next drawn curve and report it; and the zero
// line, which samples the chosen curve and writes it as a line program.
#include <QPushButton>
#include <cstdlib>

#include "frame/formatting.h"
#include "cad_io/explode.h"
#include "cad_io/file_menu.h"
#include "forms/designed_captions.h"
#include "forms/forms.h"
#include "frame/command_codes.h"
#include "frame/message_list.h"
#include "frame/scoped_value.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "commands/panel_curves.h"
#include "commands/panel_parts.h"
#include "commands/state.h"
#include "correction/asociar.h"
#include "correction/points.h"
#include "correction/state.h"
#include "geometry/fitting.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "geometry/records.h"
#include "geometry/sampling.h"
#include "geometry/store.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/curves.h"

namespace cmd = frame::cmd;

namespace commands {

namespace {

// 87 serves the curve parameter records, opened afresh at each read; 88 is used here only to empty
// the dense points file before the zero line is sampled.
constexpr int kCurveParamFile = 87, kCurvePointsFile = 88;

// The record number is the curve number. The file is opened and closed at each call, so no handle
// stays behind, and the record is returned by value. Callers wrap the call in a trapped step, as
// the file access may fail.
geometry::CurveParameterRecord curve_record(int c) {
  rt::FileTable& f = rt::files();
  f.close(kCurveParamFile);
  f.open_random(kCurveParamFile, geometry::kCurveParametersPath, geometry::kCurveParameterSlot);
  geometry::CurveParameterRecord r = geometry::decode_curve_parameters(f.get(kCurveParamFile, c));
  f.close(kCurveParamFile);
  return r;
}

void report_curve(int text_number, int curve) {
  auto& s = frame::state();
  // ges_masinfo gets only a key, so the whole line, fifty blanks, text and number, must be in
  // message_text beforehand.
  s.message_text = rt::Bytes(50, ' ') + frame::text(text_number) + frame::formato(curve, " ###### ");
  const int key = 4;
  frame::ges_masinfo(key);
}

// Clears row 5 for the curves, only when a geometry is loaded, and column 2 for the stored points
// in any case. Both loops stop at the smaller of the count and the table, so a count that runs
// ahead of its table writes nothing outside.
void clear_marks() {
  geometry::Model& g = geometry::model();
  if (g.geometry_loaded == 1) {
    for (int c = 1; c <= g.curve_count && c <= g.curve_table.last_curve(); ++c) g.curve_table.at(5, c) = 0;
  }
  const int points = frame::state().int_settings[frame::kStoredPointCount];
  for (int p = 1; p <= points && size_t(p) < g.point_state_table.size(); ++p)
    g.point_state_table[size_t(p)][2] = 0;
}

// Loads the working values of curve a (entries 11, 51, 63, 69 and the
// whole-curve flag) as an accepted curve; entry 30 takes a picked against
// its run direction; entry 19 keeps its value.
void load_working_curve(rt::Trap& t, int a, bool reversed) {
  State& c = state();
  auto& s = frame::state();
  geometry::Model& g = geometry::model();
  const frame::ScopedValue keep19(s.int_settings[frame::kCurrentCurve]);
  // Written only for a curve picked against its direction; otherwise the entry keeps its earlier
  // value.
  if (reversed) s.int_settings[frame::kCheckedCurve] = a;
  t([&] {
    // Read before anything in this step is written, so a failed read leaves the working values as
    // they were.
    const geometry::CurveParameterRecord r = curve_record(a);
    s.int_settings[frame::kContourEndOption] = r.tail.end_option;
    if (a <= g.curve_state_table.last_curve())
      s.int_settings[frame::kCurrentCurveClosed] = g.curve_state_table.at(7, a);
    s.int_settings[frame::kContourCurve] = a;
    s.int_settings[frame::kContourPointsCurrent] = 0;
    c.whole_curve_flag = r.tail.whole_curve;
  });
}

// The page to open when a curve choice ends: 8 for the exploding, else 7 in application mode 17
// and 3 in the other modes.
int choice_page(int pending) {
  if (pending == 133) return 8;
  return frame::state().app_mode == 17 ? 7 : 3;
}

}  // namespace

// Works in two ways. Under 51 it moves the current curve itself, a reference into the settings;
// under the other codes it moves c.picked_curve and copies it to kPickedElement, which the stages
// read on acceptance. It does not check whether the target is drawn: step_through_curves() has
// already chosen a step that lands on a suitable curve.
void curve_step(int step) {
  rt::Trap t("uno_Click ");
  State& c = state();
  auto& s = frame::state();
  geometry::Model& g = geometry::model();
  int& current = s.int_settings[frame::kCurrentCurve];
  if (c.pending_command == cmd::kMinimisedCurve) {
    int previous = 0, shown = 0;
    // With a geometry loaded, curve numbers are kept negative: from 4 or -4, a step of 1 gives
    // previous -4 and current -5. Without one they keep their sign, so 4 becomes 5.
    if (g.geometry_loaded == 1) {
      previous = -std::abs(current);
      current = -(std::abs(current) + step);
      shown = -std::abs(current);
    } else {
      previous = current;
      current += step;
      shown = current;
    }
    // texts: 3537
    t([&] { report_curve(3537, std::abs(current)); });
    t([&] { view::dibunacurv(shown, 4); });
    t([&] { view::dibunacurv(previous, 10); });
    s.int_settings[frame::kCurvePickValue] = 0;
    // Row 1 is set to 1 by curve_choice_stage() once a curve has been prepared on acceptance. For
    // the others the end option and closed flag are left alone while stepping and are loaded on
    // acceptance.
    const int n = std::abs(current);
    if (n <= g.curve_state_table.last_curve() && g.curve_state_table.at(1, n) == 1) {
      t([&] {
        s.int_settings[frame::kContourEndOption] = curve_record(n).tail.end_option;
        s.int_settings[frame::kCurrentCurveClosed] = g.curve_state_table.at(7, n);
      });
    }
    return;
  }
  // Kept to give the curve left behind its own colour back, but only if the step really moved.
  const int before = c.picked_curve;
  c.picked_curve += step;
  const int registered = s.int_settings[frame::kRegisteredCurveCount];
  // Holds the step at the ends: with 8 registered curves, a step of 1 from 8 stays at 8, and a
  // step of -1 from 1 gives 0, which is put back to 1.
  if (c.picked_curve > registered) c.picked_curve = registered;
  if (c.picked_curve == 0) c.picked_curve = 1;
  // The curve left behind gets its own colour back.
  if (before != 0 && before != c.picked_curve)
    t([&] { view::dibunacurv(before, before == current ? 4 : 10); });
  // The stepped curve is the one the stages accept.
  s.int_settings[frame::kPickedElement] = c.picked_curve;
  // The curve is drawn first in its own colour, 4 for the current curve and 10 for the rest, and
  // then in 15 as the marked one.
  if (c.picked_curve == current) t([&] { view::dibunacurv(c.picked_curve, 4); });
  else if (c.picked_curve > 0) t([&] { view::dibunacurv(c.picked_curve, 10); });
  t([&] { view::dibunacurv(c.picked_curve, 15); });
  // texts: 3538
  t([&] { report_curve(3538, c.picked_curve); });
}

// Looks for the target first and only then calls curve_step(), once and with the whole distance,
// so the skipped curves are neither drawn nor reported. If the walk reaches the end without a
// match, nothing changes.
void step_through_curves(int button) {
  rt::Trap t("uno_Click ");
  State& c = state();
  auto& s = frame::state();
  geometry::Model& g = geometry::model();
  const int d = button == 16 ? 1 : -1;
  // Under 51 the walk moves the current curve; under the other codes it
  // moves the picked curve, and starts from it.
  const int from = c.pending_command == cmd::kMinimisedCurve ? s.int_settings[frame::kCurrentCurve] : c.picked_curve;
  int step = 0;
  // With a geometry loaded, curves whose row 4 is 0 are passed over. From curve 3 of 6, with row 4
  // of curve 4 at 0, button 16 tries -4, then -5, and calls curve_step(2).
  if (g.geometry_loaded == 1) {
    int cur = -std::abs(from);
    // The bound is tested before each step, so the numbers tried stay within 1 and curve_count,
    // and going back never reaches 0.
    while (d > 0 ? std::abs(cur) < g.curve_count : std::abs(cur) > 1) {
      step += d;
      cur = -(std::abs(from) + step);
      const int n = std::abs(cur);
      if (n >= 1 && n <= g.curve_table.last_curve() && g.curve_table.at(4, n) != 0) {
        curve_step(step);
        return;
      }
    }
    return;
  }
  // Without a geometry the curve parameter file decides: the walk stops at the first record whose
  // usable field is 1.
  int cur = from;
  while (d > 0 ? cur < s.int_settings[frame::kRegisteredCurveCount] : cur > 1) {
    step += d;
    cur = std::abs(from) + step;
    // Starts false for each curve, so a record whose failed read is skipped counts as inactive and
    // the walk goes on.
    bool active = false;
    t([&] { active = curve_record(cur).tail.usable == 1; });
    if (active) {
      curve_step(step);
      return;
    }
  }
}

// Shared by three commands: 13 acts only for the exploding, 15 and 16 step, 14 abandons and 17
// accepts. Both ways out clear the marks, then the pending codes, and choose the page from p, the
// copy of the command taken at the start.
Flow curve_choice_stage(int16_t& index) {
  rt::Trap t("uno_Click ");
  State& c = state();
  auto& s = frame::state();
  geometry::Model& g = geometry::model();
  const int p = c.pending_command;
  if (index == 13) {
    if (p == cmd::kExplodeCurve) {
      c.hide_chained_curves = c.hide_chained_curves == 1 ? 0 : 1;
      // texts: 3419 3420
      t([&] { uno(13)->setText(rt::to_qstring(frame::text(c.hide_chained_curves == 1 ? 3420 : 3419))); });
    }
    return Flow::End;
  }
  if (index == 15 || index == 16) {
    step_through_curves(index);
    return Flow::End;
  }
  if (index == 14) {
    // Only the curve choice of 51 changed the current curve.
    if (p == cmd::kMinimisedCurve) s.int_settings[frame::kCurrentCurve] = c.minimisation_curve;
    if (p == cmd::kCurveChoiceStep) s.int_settings[frame::kCurrentCurve] = 0;
    c.command_panel_active = 0;
    clear_marks();
    t([&] { frame::request_repaint(); });
    c.pending_command = c.saved_command = 0;
    return return_to_page(index, choice_page(p));
  }
  if (index != 17) return Flow::End;
  if (p == cmd::kCurveChoiceStep) s.int_settings[frame::kCurrentCurve] = 0;
  c.command_panel_active = 0;
  clear_marks();
  // With the search class at -1 nothing is loaded, and the choice of 51 simply ends through the
  // common lines below.
  if (p == cmd::kMinimisedCurve && s.int_settings[frame::kPickSearchClass] != -1) {
    if (s.int_settings[frame::kCurrentCurve] == 0) {
      // texts: 3421
      t([&] { frame::tell(3421); });
      // Accepting without a curve ends the command after the message; the association stage, by
      // contrast, stays open for another pick.
      c.pending_command = c.saved_command = 0;
      return return_to_page(index, choice_page(p));
    }
    // The sign is dropped only for the tables. The signed setting is read again below, where a
    // negative value loads the curve as reversed.
    const int n = std::abs(s.int_settings[frame::kCurrentCurve]);
    // A curve whose row 8 is 0 is prepared first, and row 1 then records it for curve_step(). This
    // must come before load_working_curve(), which reads the curve's record and closed flag. The
    // bound is tested again in case the call has changed the table.
    if (n <= g.curve_state_table.last_curve() && g.curve_state_table.at(8, n) == 0) {
      t([&] { geometry::nuevacurvatrasmin(n); });
      if (n <= g.curve_state_table.last_curve()) g.curve_state_table.at(1, n) = 1;
    }
    load_working_curve(t, n, s.int_settings[frame::kCurrentCurve] < 0);
  }
  if (p == cmd::kExplodeCurve) t([&] { cad_io::aceptar_explota_curva(); });
  c.pending_command = c.saved_command = 0;
  t([&] { frame::request_repaint(); });
  return return_to_page(index, choice_page(p));
}

// One stage for both ends of the association: origin tells which end is being chosen and selects
// the messages, the field that is written and the caption. The curve may not be the one already
// held by the other end.
Flow association_stage(int16_t& index) {
  rt::Trap t("uno_Click ");
  State& c = state();
  auto& s = frame::state();
  auto& cs = correction::state();
  geometry::Model& g = geometry::model();
  const bool origin = c.pending_command == cmd::kAssociationOriginCurve;
  // Gives both chosen curves colour 11 in the table. An end not chosen yet holds a number outside
  // the range and is skipped.
  auto colour_ends = [&] {
    for (int k : {cs.origin_curve, cs.destination_curve})
      if (k >= 1 && k <= g.curve_table.last_curve()) g.curve_table.at(3, k) = 11;
  };
  // Reads the picked element at the moment of the call, so after stepping it unmarks the curve
  // last stepped to.
  auto unmark = [&] {
    const int k = std::abs(s.int_settings[frame::kPickedElement]);
    if (k >= 1 && k <= g.curve_table.last_curve()) g.curve_table.at(5, k) = 0;
  };
  if (index == 15 || index == 16) {
    step_through_curves(index);
    return Flow::End;
  }
  if (index == 14) {
    c.command_panel_active = 0;
    unmark();
    c.pending_command = c.saved_command = 0;
    colour_ends();
    t([&] { frame::request_repaint(); });
    return return_to_page(index, 3);
  }
  if (index != 17) return Flow::End;
  // The sign says that the curve was picked against its direction and is kept for
  // load_working_curve(); comparing and storing use the absolute value.
  const int picked = s.int_settings[frame::kPickedElement];
  const int a = std::abs(picked);
  // texts: 3424 3425 3427 3428
  if (picked == 0) {
    t([&] { frame::tell(origin ? 3424 : 3427); });
    return Flow::End;
  }
  // Compared without sign: with destination 5, a pick of -5 is refused as well. The refusals
  // return before anything is cleared, so the user can pick another curve at once.
  if (origin && a == cs.destination_curve) {
    t([&] { frame::tell(3425); });
    return Flow::End;
  }
  if (!origin && a == cs.origin_curve) {
    t([&] { frame::tell(3428); });
    return Flow::End;
  }
  (origin ? cs.origin_curve : cs.destination_curve) = a;
  // texts: 3426 3429
  t([&] {
    forms::set_fitted_text(correction::Asociar().Text12.at(origin ? 2 : 0),
                           rt::to_qstring(frame::text(origin ? 3426 : 3429) + frame::formato(a, "######0")));
  });
  c.command_panel_active = 0;
  unmark();
  // Called after the new end has been stored, so that it is coloured along with the other one.
  colour_ends();
  load_working_curve(t, a, picked < 0);
  c.pending_command = c.saved_command = 0;
  t([&] { frame::request_repaint(); });
  return return_to_page(index, s.app_mode == 17 ? 7 : 3);
}

Flow zero_line_stage(int16_t& index) {
  rt::Trap t("uno_Click ");
  State& c = state();
  auto& s = frame::state();
  geometry::Model& g = geometry::model();
  if (index == 15 || index == 16) {
    // The stepping moves the picked curve, which is the one accepted.
    step_through_curves(index);
    return Flow::End;
  }
  if (index != 14 && index != 17) return Flow::End;
  // The absolute value serves the test and the unmarking only; the signed value is what becomes
  // the current curve below.
  const int picked = std::abs(s.int_settings[frame::kPickedElement]);
  // Only the acceptance needs a curve; button 14 goes on with none picked.
  if (index == 17 && picked == 0) {
    // texts: 3421
    t([&] { frame::tell(3421); });
    return Flow::End;
  }
  c.command_panel_active = 0;
  t([&] { forms::Stipo().hide(); });
  if (picked >= 1 && picked <= g.curve_table.last_curve()) g.curve_table.at(5, picked) = 0;
  if (index == 17) {
    // The zero line always samples by chord tolerance (the sampling knows
    // it by its command), whatever the panel's spacing choice.
    {
      // Set to 0 for this block alone: at its closing brace the panel's own choice comes back,
      // already before the line program is written.
      const frame::ScopedValue by_tolerance(geometry::numerics().dense_points_only, 0);
      t([&] {
        // Emptied first, so that a refused sampling writes no old points.
        rt::FileTable& f = rt::files();
        // Closed first, since the number may still be open from an earlier use.
        f.close(kCurvePointsFile);
        f.open_output(kCurvePointsFile, geometry::kDensePointsPath);
        f.close(kCurvePointsFile);
      });
      // crear_puntos takes no argument, so the chosen curve has to be current before the call.
      s.int_settings[frame::kCurrentCurve] = s.int_settings[frame::kPickedElement];
      t([&] { correction::crear_puntos(); });
    }
    // Comes after the sampling, whose points file supplies what is written.
    t([&] { cad_io::escribe_linea_cero(); });
  }
  // Accepted, the chosen curve stays current; abandoned, the current curve
  // of before the stage stays.
  return end_stage(t, index, s.app_mode == 17 ? 7 : 3, false);
}

}  // namespace commands
