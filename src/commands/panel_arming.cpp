// The arming step `sacar`: turns a panel click (or a code handed over by the
// second-level bar) into the armed command, refuses commands whose
// precondition is missing, resets the working state the command's picks and
// stages start from, clears the selection files of the selecting commands,
// lays out the confirm row and hands the code to the command runner.
#include <QFont>
#include <QGuiApplication>
#include <QPushButton>
#include <algorithm>

#include "frame/formatting.h"
#include "forms/forms.h"
#include "forms/puntosurf.h"
#include "forms/side_forms.h"
#include "frame/command_codes.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "commands/creation_options.h"
#include "commands/panel.h"
#include "commands/panel_parts.h"
#include "commands/panel_selection.h"
#include "commands/state.h"
#include "correction/corr_curv.h"
#include "correction/state.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "geometry/registration.h"
#include "geometry/transforms.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/record.h"
#include "runtime/trap.h"
#include "view/elements.h"
#include "view/pick_dispatch.h"
#include "view/pick_state.h"
#include "view/state.h"

namespace cmd = frame::cmd;

namespace commands {

// The ten program codes that sacar treats as one family: they share the selection's confirm row,
// start with an empty path selection and have the file-page marks of the path elements reset.
bool file_page_code(int code) {
  return view::is_code(code, {cmd::kProgram2, cmd::kProgram3, cmd::kProgram4, cmd::kProgram5, cmd::kProgram6,
                              cmd::kProgram7, cmd::kProgram8, cmd::kProgram9, cmd::kProgram10, cmd::kProgram11});
}

namespace {

// The 57 codes that get a confirm row.
bool has_layout(int code) {
  // Membership here also decides the hand-over: for a code outside the list panel_layout returns
  // false and sacar leaves pending_command as it was. A new command with a confirm row therefore
  // has to be added here as well as in panel_layout.
  return file_page_code(code) ||
         view::is_code(code, {cmd::kPoints, cmd::kPathCurve, cmd::kLinesThroughPoints, cmd::kCurveThroughPoints,
                              cmd::kCurveThroughPoles, cmd::kRangeStart, cmd::kReverseElement, cmd::kRangeEnd,
                              cmd::kWholeCurve, cmd::kMinimisedCurve, cmd::kAddPoint, cmd::kExplodeCurve, cmd::kChain,
                              cmd::kHide, cmd::kDelete, cmd::kGuides, cmd::kShow, cmd::kGuidesB, cmd::kCheck,
                              cmd::kCheckSegments, cmd::kNormals, cmd::kCheckTrajectory, cmd::kCheckRetract,
                              cmd::kCheckElements, cmd::kCheckPoint, cmd::kSegmentStep, cmd::kCopyToSystem,
                              cmd::kPointsOnCurve, cmd::kCurveChoiceStep, cmd::kSelectionAsVdaFs,
                              cmd::kAssociationOriginCurve, cmd::kAssociationDestinationCurve, cmd::kMenuCheck,
                              cmd::kDeleteCorrectionPoints, cmd::kSplitCurve, cmd::kResultsOutput,
                              cmd::kResultsOutputFiles, cmd::kZeroLine, cmd::kSplitPickCurve, cmd::kSplitPickPoint,
                              cmd::kSelectionAsIges, cmd::kStartTangent, cmd::kEndTangent,
                              cmd::kSelectionAsMetrologProgram, cmd::kSmoothingPickCurve, cmd::kSmoothingFirstLimit,
                              cmd::kSmoothingSecondLimit});
}

void raise_form(QWidget* w) {
  w->show();
  w->raise();
}

void clear_correction_list() {
  // The count is reset even when the form has no grid. One row stays in the grid, so an emptied
  // list has a row count of 1, not 0.
  correction::state().correction_point_count = 0;
  QTableWidget* grid = forms::misco().flex1;
  if (grid) grid->setRowCount(1);
}

// A refusal arms nothing: the message, then the codes and the hand-over flag
// cleared, so that the next click does not arm code 0 as a bar command.
void refuse(int text_number, bool clear_saved) {
  // clear_saved tells whether the remembered commands go too. With false, saved_command and
  // previous_command keep what they held before the refused click. pending_command is not touched
  // in either case, and the caller has to return by itself.
  State& c = state();
  frame::tell(text_number);
  c.current_command = 0;
  if (clear_saved) c.saved_command = c.previous_command = 0;
  c.arm_from_dos_bar = 0;
}

// Step 20: the 0 or 1 option of the segment check.
void ask_segment_option(rt::Trap& t) {
  // message_text serves twice: it carries the current option into the box as the default and
  // brings the answer back, so confirming without typing keeps the setting.
  auto& s = frame::state();
  t([&] { s.message_text = frame::formato(s.int_settings[frame::kSegmentPickOption], ""); });
  t([&] {
    platform::InputBox box;
    // texts: 4469
    box.prompt = frame::text(4469);
    box.default_text = s.message_text;
    box.x_twips = 0;
    box.y_twips = 0;
    s.message_text = platform::dialogs().input(box);
  });
  // Only the exact answers "0" and "1" are taken. An empty answer, "2" or "0,5" (turned into "0.5"
  // here) leaves the option unchanged.
  std::replace(s.message_text.begin(), s.message_text.end(), ',', '.');
  if (s.message_text == "0" || s.message_text == "1")
    s.int_settings[frame::kSegmentPickOption] = s.message_text[0] - '0';
}

// The selection's four confirm buttons: select (13), deselect (14), perform
// (16) and leave (17).
void show_selection_buttons() {
  // texts: 4512-4515
  show_button(13, 4512);
  // Button 15 has to be hidden explicitly, because the second group of panel_layout shows it with
  // a general caption before it calls this for the selecting commands.
  show_button(14, 4513);
  hide_buttons({15});
  show_button(16, 4514);
  show_button(17, 4515);
  mark_confirm_buttons(14, 7);
}

// The file-page mark of every path element of regs44.dat back to 0: bytes
// 18 and 19 of each 83-byte record.
void clear_file_page_marks(rt::Trap& t) {
  // The file number is closed before it is opened, in case an earlier step left it open, and
  // closed again at the end.
  constexpr int kFile = 44;
  const int n = frame::state().int_settings[frame::kToolPathElementCount];
  t([&] { rt::files().close(kFile); });
  t([&] { rt::files().open_random(kFile, machining::kToolPathIndexFile, machining::kToolPathSlot); });
  // Records count from 1, and with no path elements the loop does nothing. Each record is read
  // whole, changed in one field and written back, so the other fields of the element survive.
  for (int e = 1; e <= n; ++e) {
    t([&] {
      machining::ToolPathIndexRecord r = view::read_tool_path_index(kFile, e);
      r.output_order = 0;
      rt::files().put(kFile, e, machining::tool_path_index_layout.encode(r));
    });
  }
  t([&] { rt::files().close(kFile); });
}

}  // namespace

// Builds the row in layers, and the last layer wins: a common row for each code with a layout,
// then overrides for single commands, then the second group. For kHide the common row shows 14 to
// 17, the second group leaves only 15, and show_selection_buttons ends with 13, 14, 16 and 17.
// Returns false, with the buttons untouched, for a code without a layout.
bool panel_layout() {
  State& c = state();
  const int code = c.current_command;
  forms::VorlanForm& v = forms::Vorlan();
  if (view::is_code(code, {cmd::kCurveThroughPoints, cmd::kCurveThroughPoles, cmd::kLinesThroughPoints}))
    raise_form(&forms::Stipo());
  if (!has_layout(code)) return false;

  // The entity toolbar is raised before the message list, so that the message list ends up in
  // front of it.
  if (view::is_code(code, {cmd::kHide, cmd::kDelete, cmd::kShow, cmd::kCopyToSystem, cmd::kSelectionAsVdaFs,
                           cmd::kAssociationOriginCurve, cmd::kAssociationDestinationCurve, cmd::kResultsOutput,
                           cmd::kResultsOutputFiles, cmd::kSelectionAsIges, cmd::kSelectionAsMetrologProgram}))
    raise_form(&forms::Selem());
  raise_form(v.masinfo);
  hide_all_buttons();
  // Button 14 leaves the stage and 17 accepts it: each says so.
  // texts: 4471 4472
  show_button(14, 4472);
  show_button_caption(15, "<<<<<<");
  show_button_caption(16, ">>>>>>");
  show_button(17, 4471);
  // Buttons 15 and 16 step through curves under the curve-choice, zero-line
  // and association codes and the segment check, and drop or add the picked
  // points of 119; elsewhere they stay unavailable until a layout below
  // shows them.
  if (!view::is_code(code,
                     {cmd::kMinimisedCurve, cmd::kExplodeCurve, cmd::kCurveChoiceStep, cmd::kAssociationOriginCurve,
                      cmd::kAssociationDestinationCurve, cmd::kZeroLine, cmd::kSegmentStep, cmd::kAddPoint})) {
    set_available(15, false);
    set_available(16, false);
  }
  c.command_panel_active = 1;

  // First overrides.
  if (code == cmd::kSplitPickCurve || code == cmd::kSplitPickPoint) {
    // The split row replaces the common one completely. Button 15 is a switch whose caption
    // follows hide_source_curve, so the row has to be laid out with the flag already at its
    // current value.
    hide_all_buttons();
    // texts: 4473-4478
    show_button(13, 4473);
    show_button(14, 4474);
    show_button(16, 4475);
    show_button(17, 4476);
    show_button(15, c.hide_source_curve == 1 ? 4478 : 4477);
    if (code == cmd::kSplitPickCurve) mark_confirm_buttons(14, 7);
    else mark_confirm_buttons(7, 14);
  } else if (code == cmd::kSmoothingPickCurve || code == cmd::kSmoothingFirstLimit ||
             code == cmd::kSmoothingSecondLimit) {
    hide_all_buttons();
    // texts: 4479-4485
    show_button(13, 4479);
    show_button(14, 4480);
    show_button(15, 4481);
    show_button(16, 4482);
    show_button(17, 4483);
    show_button(18, c.hide_source_curve == 1 ? 4485 : 4484);
    // Whichever of the three smoothing codes arrives, the command goes back to picking the curve;
    // a limit cannot be armed without that step. sacar reads current_command again after the
    // layout and so sees this change, while the local code keeps the value it entered with.
    c.current_command = cmd::kSmoothingPickCurve;
    mark_confirm_buttons(14, 7);
    set_face(15, 7);
    c.command_panel_active = 1;
  } else if (code == cmd::kChain) {
    // texts: 4486-4491
    show_button(13, c.hide_chained_curves == 1 ? 4486 : 4487);
    // Button 13 shows the state of hide_chained_curves. The explode command below uses the same
    // flag with captions of its own, so a change made under one command carries over to the other.
    set_face(13, 0);
    show_button(14, 4488);
    show_button(15, 4489);
    show_button(16, 4490);
    show_button(17, 4491);
  } else if (code == cmd::kExplodeCurve) {
    // texts: 4492 4493
    show_button(13, c.hide_chained_curves == 1 ? 4492 : 4493);
    set_face(13, 0);
  } else if (code == cmd::kAddPoint) {
    // texts: 4494-4498
    show_button(13, 4494);
    // Only the caption changes here, since the common row has already shown button 14.
    uno(14)->setText(rt::to_qstring(frame::text(4495)));
    show_button(15, 4496);
    show_button(16, 4497);
    show_button(17, 4498);
    hide_buttons({17});
  } else if (code == cmd::kCheckElements) {
    // texts: 4499
    show_button(15, 4499);
  } else if (view::is_code(code, {cmd::kNormals, cmd::kPoints, cmd::kPointsOnCurve})) {
    // These commands have a single confirm button. It is shown again below because the common row
    // made button 15 unavailable for them.
    hide_buttons({14, 16, 17});
    // texts: 4500
    show_button(15, 4500);
  } else if (code == cmd::kDeleteCorrectionPoints) {
    // The point deletion selects (13), deselects (14), deletes (16) or
    // leaves (17), as the output stage does: its captions say so.
    show_selection_buttons();
  }

  // Second group: one confirm button, then the commands that need more.
  if (view::is_code(code, {cmd::kSplitCurve, cmd::kRangeStart, cmd::kRangeEnd, cmd::kWholeCurve, cmd::kSelectionAsVdaFs,
                           cmd::kSelectionAsIges, cmd::kSelectionAsMetrologProgram, cmd::kResultsOutput,
                           cmd::kResultsOutputFiles, cmd::kHide, cmd::kDelete, cmd::kCopyToSystem, cmd::kGuides,
                           cmd::kShow, cmd::kGuidesB, cmd::kCheckPoint, cmd::kMenuCheck, cmd::kCheck,
                           cmd::kCheckTrajectory, cmd::kCheckRetract, cmd::kCurveThroughPoints, cmd::kCurveThroughPoles,
                           cmd::kLinesThroughPoints}) ||
      file_page_code(code)) {
    c.command_panel_active = 1;
    // The group starts from one button, 15, and the branches below either give it another caption
    // or replace the row. Codes without a branch, such as kRangeStart or kCheck, keep the single
    // button.
    hide_buttons({14, 16, 17});
    // texts: 4501
    show_button(15, 4501);
    if (code == cmd::kCurveThroughPoints) {
      // The creation options are armed before the captions are set, so the five texts below have
      // the last word: button 13 takes text 4502 and button 17 takes 4506.
      arm_creation_options();
      // texts: 4502-4506
      for (int b = 13; b <= 17; ++b) show_button(b, 4502 + b - 13);
    } else if (code == cmd::kCurveThroughPoles) {
      // texts: 4507
      show_button(15, 4507);
    } else if (code == cmd::kLinesThroughPoints) {
      // texts: 4508
      show_button(15, 4508);
    } else if (code == cmd::kSplitCurve) {
      // texts: 4510 4511
      show_button(14, 4510);
      show_button(16, 4511);
      hide_buttons({15, 17});
    } else if (view::is_code(
                   code, {cmd::kHide, cmd::kDelete, cmd::kGuides, cmd::kShow, cmd::kGuidesB, cmd::kCopyToSystem,
                          cmd::kSelectionAsVdaFs, cmd::kResultsOutput, cmd::kResultsOutputFiles, cmd::kSelectionAsIges,
                          cmd::kSelectionAsMetrologProgram}) ||
               file_page_code(code)) {
      show_selection_buttons();
    }
  }
  return true;
}

// Takes the code from the click unless the second-level bar has already put one in
// current_command: button 7 of page 11 gives 10 * 18 + 7 = 187. The code may then be replaced by
// an alias or by the first step of a longer command, so later tests must read current_command, not
// index. A refusal that returns early skips the layout and the command runner.
void sacar(int16_t& index) {
  rt::Trap t("sacar");
  State& c = state();
  frame::State& s = frame::state();
  geometry::Model& g = geometry::model();
  forms::VorlanForm& v = forms::Vorlan();

  leave_second_question();
  // 1. The code.
  if (c.arm_from_dos_bar == 0) c.current_command = (c.menu_page - 1) * 18 + index;
  // 3. Command 187 starts by choosing its elements.
  if (c.current_command == cmd::kCopyToSystem) c.ucs_copy_stage = 0;
  // 4. The axis by three points sets up its own confirm row.
  if (c.current_command == cmd::kSystemBy3Points) {
    t([&] {
      forms::Stipo().show();
      raise_form(v.masinfo);
      hide_all_buttons();
    });
    // This code has no entry in has_layout, so the general hand-over near the end of sacar skips
    // it. Its pending code and the active flag are therefore set here, and panel_layout does not
    // overwrite the row.
    c.pending_command = cmd::kSystemBy3Points;
    c.command_panel_active = 1;
    t([&] {
      // texts: 4439-4443
      const bool keep15 = unavailable(15);
      // Whether button 15 was unavailable is read before this loop and put back after it, because
      // showing a button makes it available again.
      for (int b = 13; b <= 17; ++b) show_button(b, 4439 + b - 13);
      set_available(15, !keep15);
      mark_confirm_buttons(14, 7);
    });
    geometry::start_axis_points();
  }
  // 5. Aliases of pages 7 and 10.
  switch (c.current_command) {
    case cmd::kChooseCurve:
      // From here on the click counts as kMinimisedCurve, so it also runs step 11, which records
      // the current curve, and gets that command's confirm row.
      c.current_command = cmd::kMinimisedCurve;
      t([&] { clear_correction_list(); });
      break;
    case cmd::kCorrectionRangeStart: c.current_command = cmd::kRangeStart; break;
    case cmd::kCorrectionRangeEnd: c.current_command = cmd::kRangeEnd; break;
    // kCheck keeps its own code, while kCheckB turns into kMenuCheck; both leave check_from_menu
    // at 1 for the stages that follow.
    case cmd::kCheck: c.check_from_menu = 1; break;
    case cmd::kCheckB:
      c.current_command = cmd::kMenuCheck;
      c.check_from_menu = 1;
      break;
    // Page 10's button 15: the affected segments follow the pointer.
    case cmd::kAffectedSegmentsButton: c.current_command = cmd::kAffectedSegments; break;
    default: break;
  }
  // 2. The correction range needs a picked curve; tested on the code as the
  // aliases left it, so that 110 and 111 are tested too.
  if (view::is_code(c.current_command, {cmd::kRangeStart, cmd::kRangeEnd, cmd::kWholeCurve}) &&
      s.int_settings[frame::kCurrentCurve] == 0) {
    // texts: 4438
    t([&] { refuse(4438, false); });
    // Leaving here comes before step 13, so saved_command still names the command armed earlier,
    // which is why this refusal does not clear it.
    return;
  }
  // 6. The split waits under -140.
  if (c.current_command == cmd::kSplit) {
    // Two codes are kept apart: pending_command names the split as a whole, and current_command
    // the pick it is waiting for. The hand-over after the layout restores the same pair.
    c.current_command = c.pending_command = cmd::kSplitWait;
    c.current_command = cmd::kSplitPickCurve;
  }
  // 7. Smoothing as a straight line.
  if (c.current_command == cmd::kSmoothAsLine || c.current_command == cmd::kSmoothByDistance) {
    c.line_smoothing_mode = c.current_command == cmd::kSmoothAsLine ? 1 : 2;
    c.edited_curve = 0;
    // The zone and the limits of an earlier smoothing are dropped together with its curve, so the
    // new one starts without any of them.
    c.zone_parameter_start = c.zone_parameter_end = -1.0;
    view::state().smoothing_limits = {};
    // The choice has to be read now, because the next line overwrites the code it is taken from.
    const bool by_distance = c.current_command == cmd::kSmoothByDistance;
    c.current_command = c.pending_command = cmd::kSmoothingWait;
    if (by_distance) {
      t([&] {
        forms::EntradadatosForm& e = forms::Entradadatos();
        s.entry_panel_last_row = 0;
        const double left = forms::form_left_tw(&v);
        const double top = v.box(v.dos.at(48)).top;
        // The entry form is placed relative to the main window, in twips: 200 to the right of its
        // left edge and 400 below the top of bar button 48.
        forms::set_form_tw(&e, left + 200, top + 400);
        // texts: 4450
        e.Label1.at(0)->setText(rt::to_qstring(frame::text(4450)));
        // A distance below 0.01, zero and negative values included, is replaced by 5.0 before it
        // is offered; a larger one from an earlier run is offered again.
        if (c.line_smoothing_distance < 0.01) c.line_smoothing_distance = 5.0;
        e.Text1.at(0)->setText(rt::to_qstring(rt::trim(frame::formato(c.line_smoothing_distance, "#########0.0##"))));
        e.Text1.at(0)->selectAll();
        forms::show_owned(&e);
        e.raise();
        // The focus is set last, once the form is visible. With the text already selected, typing
        // replaces the offered distance.
        e.Text1.at(0)->setFocus();
      });
    }
    c.current_command = cmd::kSmoothingPickCurve;
  }
  // 8. A waiting pick on another curve is taken.
  if (c.current_command == cmd::kAddPoint) correction::take_other_curve_ends();
  // 9. Check commands of page 10 in correction, contouring and punches.
  const int m = s.app_mode;
  if ((m == 17 || m == 18 || m == 20) && c.current_command >= cmd::page_code(10, 2) &&
      c.current_command <= cmd::kSegmentStep) {
    if (s.int_settings[frame::kCurrentCurve] == 0) {
      // texts: 4458
      t([&] { frame::tell(4458); });
      // This refusal does not return. Code 0 runs on through the remaining steps, where step 13
      // stores 0 in saved_command and clears the bar flag.
      c.current_command = 0;
    } else {
      s.int_settings[frame::kRegisteredCurveCount] = 0;
      t([&] {
        auto& f = correction::Corr_Curv();
        // The buttons are looked up with find, so a form without button 2 or 5 is passed over
        // instead of raising an error. Button 2 turns italic and button 5 is disabled.
        if (auto it = f.Command4.find(2); it != f.Command4.end()) {
          QFont font = it->second->font();
          font.setItalic(true);
          it->second->setFont(font);
        }
        if (auto it = f.Command4.find(5); it != f.Command4.end()) it->second->setEnabled(false);
      });
      t([&] { frame::request_repaint(); });
    }
  }
  // 10. Pages 9 to 11 start from a clean view.
  const int k = c.current_command;
  if ((k >= cmd::kHide && k <= cmd::page_code(9, 17)) || (k >= cmd::kCheck && k <= cmd::kCheckB) ||
      k == cmd::kMenuCheck || (k >= cmd::kSystems && k <= cmd::kSystemBy3Points))
    t([&] { frame::request_repaint(); });
  // 11. Curve after minimisation.
  if (c.current_command == cmd::kMinimisedCurve) {
    c.minimisation_curve = s.int_settings[frame::kCurrentCurve];
    // With this flag at 0, step 12 refuses kAddPoint until it is 1 again. The flag and the list
    // are reset together, so no points of the former curve can be extended.
    correction::state().correction_points_created = 0;
    t([&] { clear_correction_list(); });
  }
  // 12. Adding a point needs points on the curve.
  if (c.current_command == cmd::kAddPoint && correction::state().correction_points_created != 1) {
    // The refusal below also clears the saved codes, so the refused command does not stay behind
    // as the one to go back to.
    c.add_point_from_panel = 0;
    // texts: 4459
    t([&] { refuse(4459, true); });
    return;
  }
  // 13.
  c.saved_command = c.current_command;
  // The flag holds for one arming only. Left set, it would make the next panel click keep the old
  // current_command instead of working out its own code.
  c.arm_from_dos_bar = 0;
  // 14. The curve through poles.
  if (c.current_command == cmd::kCurveThroughPoles) {
    c.poles_on_approximation_panel = 1;
    t([&] {
      forms::aproximacionForm& a = forms::aproximacion();
      raise_form(&a);
      c.poles_curve_done = 0;
      raise_form(&forms::cogepun());
      // texts: 4460-4467
      a.Label1.at(1)->setText(rt::to_qstring(frame::text(4460) + frame::formato(c.fit_degree, "")));
      a.Label1.at(2)->setText(rt::to_qstring(frame::text(4461)));
      a.Label1.at(3)->setText(rt::to_qstring(frame::text(s.tangent_at_start == 0 ? 4462 : 4463)));
      a.Label1.at(4)->setText(rt::to_qstring(frame::text(s.tangent_at_end == 0 ? 4464 : 4465)));
      a.Label1.at(6)->setText(rt::to_qstring(frame::text(4466)));
      // Labels 1 to 4 are shown together once their texts are set, and label 5 follows with a
      // count that starts at 0. Label 6 only gets its text here.
      for (int i = 1; i <= 4; ++i) a.Label1.at(i)->show();
      a.Label1.at(5)->setText(rt::to_qstring(frame::text(4467) + frame::formato(0, "")));
      a.Label1.at(5)->show();
    });
  }
  // 15. Command 50 needs its second value.
  if (c.current_command == cmd::kWholeCurve && s.int_settings[frame::kCurrentCurveClosed] == 0) {
    // texts: 4468
    t([&] { refuse(4468, true); });
    // Step 13 has already stored the code by now, so the refusal has to clear saved_command,
    // unlike the one for a missing curve.
    return;
  }
  // 16. The snap toolbar.
  if (view::is_code(c.current_command, {cmd::kPoints, cmd::kPointsOnCurve, cmd::kSplitPickPoint,
                                        cmd::kSmoothingFirstLimit, cmd::kSmoothingSecondLimit}))
    t([&] { forms::Stipo().show(); });
  // 17. Chaining starts empty.
  if (c.current_command == cmd::kChain) {
    g.chain_state = 0;
    g.chain_curve_count = 0;
  }
  // 18. Selection files of the selecting commands.
  switch (c.current_command) {
    // The stage that runs later walks these selection files, so entries left from an earlier
    // command would be written out with the new selection. The outputs empty curves and points
    // only; their path selection is kept.
    case cmd::kSelectionAsVdaFs:
    case cmd::kResultsOutput:
    case cmd::kResultsOutputFiles:
    case cmd::kSelectionAsIges:
    case cmd::kSelectionAsMetrologProgram: clear_curve_and_point_selection(); break;
    case cmd::kDeleteCorrectionPoints:
      clear_correction_selection();
      break;
    // These commands empty all three selections, since a leftover element would be hidden,
    // deleted, shown or copied along with the newly picked ones.
    case cmd::kHide: case cmd::kDelete: case cmd::kShow: case cmd::kCopyToSystem:
      clear_curve_and_point_selection();
      clear_path_selection();
      clear_correction_selection();
      break;
    case cmd::kGuides: case cmd::kGuidesB:
      clear_correction_selection();
      break;
    default: break;
  }
  // 19.
  if (view::is_code(c.current_command, {cmd::kRangeStart, cmd::kCurveThroughPoles, cmd::kSplitCurve}))
    t([&] { raise_form(&forms::Stipo()); });
  // 20. The option of the segment check.
  if (c.current_command == cmd::kSegmentStep) ask_segment_option(t);

  // Side steps around the layout.
  if (c.current_command == cmd::kSurfacePoints) {
    // The switch to the by-hand code comes after step 13, so saved_command keeps kSurfacePoints
    // while current_command carries the variant.
    if (s.no_machine == 1) c.current_command = cmd::kSurfacePointsByHand;
    c.measurement_type = 1;
    t([&] {
      // Places in twips, 15 to a pixel.
      forms::PuntosurfForm& f = forms::Puntosurf();
      // Only the left edge and the width are set, to 112 and 73 pixels; the vertical place and the
      // height stay as the form has them.
      f.MorphDisplay1->setGeometry(1680 / 15, f.MorphDisplay1->y(), 1095 / 15, f.MorphDisplay1->height());
      f.MorphDisplay1->setDigitCount(2);
      f.Command1.at(0)->resize(1335 / 15, f.Command1.at(0)->height());
    });
    c.measured_point_count = 0;
    t([&] { forms::Puntosurf().MorphDisplay1->display(QStringLiteral("0")); });
  }
  // The path selection is emptied before the call of gestiona below, which may work on it;
  // clearing it later would undo what that call does.
  if (file_page_code(c.current_command)) clear_path_selection();
  switch (c.current_command) {
    case cmd::kSplitPickCurve: case cmd::kSplitPickPoint:
      c.picked_curve_parameter = -1.0;
      c.edited_curve = 0;
      break;
    case cmd::kCurveThroughPoints:
      geometry::clear_point_list(true);
      // Both tangent scales go back to 1.0, so a scale set for an earlier curve does not bend the
      // new one.
      geometry::numerics().start_tangent_scale = geometry::numerics().end_tangent_scale = 1.0;
      break;
    case cmd::kCurveThroughPoles:
      geometry::clear_point_list(true);
      break;
    case cmd::kLinesThroughPoints:
      geometry::clear_point_list();
      break;
    default: break;
  }
  // Starts false, so pending_command stays unchanged if the layout fails before it returns.
  bool laid_out = false;
  t([&] { laid_out = panel_layout(); });
  if (file_page_code(c.current_command)) {
    if (view::is_code(c.current_command,
                      {cmd::kProgram2, cmd::kProgram3, cmd::kProgram4, cmd::kProgram5, cmd::kProgram10})) {
      // Set before gestiona is called, so that the call finds it. The values in kind, found and
      // the three coordinates are not read afterwards; the call is made for its effect alone.
      c.restore_selection_list = 1;
      int kind = 0, found = 0;
      double px = 0, py = 0, pz = 0;
      t([&] { view::gestiona(kind, 0, 0, px, py, pz, found); });
    }
    // The counter and the marks in the file belong together: both go back to 0 for each program
    // code, so the numbering of the new selection does not mix with an earlier one.
    c.selection_order_counter = 0;
    clear_file_page_marks(t);
  }
  if (laid_out) {
    // Most codes are pending under their own number. A pick step is pending under its waiting code
    // instead, so kSplitPickPoint is stored as kSplitWait and current_command alone tells which
    // pick is due.
    c.pending_command = c.current_command;
    if (c.pending_command == cmd::kSplitPickCurve || c.pending_command == cmd::kSplitPickPoint)
      c.pending_command = cmd::kSplitWait;
    if (c.pending_command == cmd::kSmoothingPickCurve || c.pending_command == cmd::kSmoothingFirstLimit ||
        c.pending_command == cmd::kSmoothingSecondLimit)
      c.pending_command = cmd::kSmoothingWait;
  }
  if (m == 2) {
    t([&] { show_help_line("       " + std::to_string(c.current_command)); });
  }
  if (view::is_code(c.current_command, {cmd::kCheckPoint, cmd::kSegmentStep, cmd::kRangeStart, cmd::kAddPoint,
                                        cmd::kRangeEnd, cmd::kWholeCurve}))
    t([&] { frame::request_repaint(); });
  // Runs last, because the runner works from the state prepared above: the final code, the pending
  // code, the emptied selections and the confirm row.
  t([&] { tratamiento(); });
}

}  // namespace commands
