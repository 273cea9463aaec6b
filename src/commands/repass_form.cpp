/*
 * Runs the choice of a saved re-pass set and turns that set into a machining job and an NC
 * program. The choice among buttons 0 to 2 is held in their colour, while the row numbers behind
 * buttons 1 and 2 are held in the machining state and filled in from the list panel. Accepting
 * restores the set first, then runs the job, then the postprocessor, each step relying on the
 * state left by the one before. The list's row click only restores and draws a set.
 */
#include "commands/repass_form.h"

#include <QApplication>
#include <QPalette>

#include <cmath>

#include "cad_io/file_menu.h"
#include "commands/execution.h"
#include "commands/state.h"
#include "forms/designed_captions.h"
#include "forms/flex_grid.h"
#include "forms/forms.h"
#include "forms/repasos.h"
#include "forms/side_forms.h"
#include "frame/command_codes.h"
#include "frame/numbered_settings.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "machining/jobs.h"
#include "machining/nc_program_text.h"
#include "machining/postprocessor.h"
#include "machining/repass_sets.h"
#include "machining/state.h"
#include "measurement/misco_panel.h"
#include "measurement/points_state.h"
#include "platform/dialogs.h"
#include "runtime/text.h"
#include "runtime/trap.h"
#include "view/elements.h"
#include "view/painting.h"

namespace cmd = frame::cmd;

namespace commands {

namespace {

// This colour is what marks a button as chosen: colour() sets it and chosen() compares against it,
// so a button given another colour elsewhere would lose the choice.
const QColor kChosen(128, 0, 0);

void colour(int index, bool chosen) {
  QPushButton* b = forms::Repasos().Command1.at(index);
  QPalette p = b->palette();
  p.setColor(QPalette::Button, chosen ? kChosen : QApplication::palette().color(QPalette::Button));
  b->setPalette(p);
}
bool chosen(int index) { return forms::Repasos().Command1.at(index)->palette().color(QPalette::Button) == kChosen; }

// General number text, a blank before values of 0 and above.
rt::Bytes shown(double v) { return (v >= 0 ? " " : "") + machining::nc_plain(v); }

// The saved sets in misco.flex1, one row each.
void open_set_list(rt::Trap& t, int fix_mode) {
  // texts: 4136-4141
  machining::State& m = machining::state();
  // The mode is kept for repass_list_button, which uses it to decide whether the row goes to
  // chosen_repass_row or to selected_repass_set.
  m.repass_list_fix_mode = fix_mode;
  forms::miscoForm& p = forms::misco();
  forms::FlexGrid& g = *p.flex1;
  t([&] {
    g.clear_cells();
    g.set_rows(10);
    g.set_cols(6);
    g.set_col_width_twips(1, 1800);
    g.set_col_width_twips(2, 1200);
  });
  t([&] {
    g.set_text(0, 1, frame::text(4136));
    g.set_text(0, 2, frame::text(4137));
    g.set_text(0, 3, frame::text(4138));
    g.set_text(0, 4, "EP");
    g.set_text(0, 5, "Lado");
  });
  const int sets = m.repass_set_count;
  // Row 0 holds the headings, so the ten rows set above have room for nine sets; twelve sets need
  // thirteen rows.
  if (g.rows() < sets + 1) t([&] { g.set_rows(sets + 1); });
  for (int k = 1; k <= sets; ++k) {
    t([&] {
      const std::vector<rt::Bytes> lines = machining::repass_set_header(k);
      // A header counts as valid only when its first line equals text 4139. Otherwise the row
      // stays, with an empty name and zeros, so that row k still stands for set k.
      const bool marked = !lines.empty() && rt::trim(lines[0]) == frame::text(4139);
      auto number = [&](size_t i) { return marked && i < lines.size() ? rt::read_number(rt::trim(lines[i])) : 0.0; };
      g.set_text(k, 1, marked && lines.size() > 7 ? lines[7] : rt::Bytes());
      // The value of this column is shown doubled: a stored 5 appears as 10.
      g.set_text(k, 2, shown(2 * number(2)));
      g.set_text(k, 3, shown(number(3)));
      g.set_text(k, 4, shown(number(4)));
      g.set_text(k, 5, shown(number(5)));
    });
  }
  t([&] {
    // The two buttons left visible, 3 and 5, are the ones repass_list_button answers to.
    for (int i : {0, 1, 2, 4}) p.Command1.at(i)->hide();
    p.Command1.at(3)->setText(rt::to_qstring(frame::text(4140)));
    p.Command1.at(5)->setText(rt::to_qstring(frame::text(4141)));
    p.Command1.at(3)->show();
    p.Command1.at(5)->show();
  });
  // Fitted to its rows from 10000 x 10000 twips once they are in, then shown
  // beside the main window.
  measurement::misco_fit_from(10000, 10000);
  t([&] {
    forms::place_beside(p, forms::Vorlan());
    p.show();
    p.raise();
  });
}

void clear_picture(rt::Trap& t) { t([] { clear_surface(); }); }

// Aceptar: the chosen set restored, re-passed and written as a program.
void accept(rt::Trap& t) {
  // texts: 4131-4135
  machining::State& m = machining::state();
  frame::State& s = frame::state();
  State& c = state();
  forms::Repasos().hide();
  // Button 0 and no coloured button both give 0, the last saved set.
  int choice = chosen(1) ? 1 : chosen(2) ? 2 : 0;
  auto tell = [&](int n) { t([&] { frame::tell(n); }); };
  if (choice == 0) {
    // The restore works on a local number and reports failure by making it negative, so the stored
    // count is not touched.
    int set = m.repass_set_count;
    machining::restore_repass_set(set);
    if (set < 0) return;
    m.selected_repass_set = m.repass_set_count;
  } else if (choice == 1) {
    // The row can have been dropped in the list after button 1 was coloured, so it is tested again
    // here.
    if (m.chosen_repass_row == 0) return tell(4131);
    // A set that cannot be restored stays the choice (the restore said why).
    int set = m.chosen_repass_row;
    machining::restore_repass_set(set);
    if (set < 0) return;
    m.selected_repass_set = m.chosen_repass_row;
  } else {
    int set = m.selected_repass_set;
    machining::restore_repass_set(set);
    if (set < 0) return;
  }
  c.current_command = cmd::kMachineNewContour;
  if (s.int_settings[frame::kCurrentCurve] == 0) return tell(4132);
  int& cancelled = cad_io::state().operation_cancelled;
  // Reset before the job, so that the -1 tested after it comes from this run.
  cancelled = 0;
  if (m.job_record_written == 0) {
    tell(4133);
    t([] { view::painting(); });
    return;
  }
  // In tool compensation the re-pass starts the path files anew; the
  // paths stay until the checks above have passed.
  if (frame::compensation_mode(s.app_mode))
    s.int_settings[frame::kToolPathElementCount] = s.int_settings[frame::kToolPathRecordCount] = 0;
  int result = 0;
  run_machining_job(t, result);
  clear_picture(t);
  if (cancelled == -1 || m.job_stopped == 1) return;
  const int element = s.int_settings[frame::kToolPathElementCount];
  // The range holds one element, the last of the path, whose number equals the element count after
  // the job.
  t([&] { machining::choose_for_output(element, element); });
  s.auto_file_name = 1;
  m.nc_output_in_work_folder = 1;
  // The postprocessor runs under a program command, so the command is changed before pospro is
  // called.
  c.current_command = s.active_param_8 == 1 ? cmd::kProgram3 : cmd::kProgram2;
  t([] { machining::pospro(); });
  // The caption depends on nc_output_cancelled and must be built before that flag is cleared
  // below.
  const rt::Bytes caption =
      m.nc_output_cancelled == 0 ? frame::text(4134) + rt::Bytes(m.nc_program_path) : frame::text(4135);
  s.message_text = caption;
  t([&] {
    forms::VorlanForm& v = forms::Vorlan();
    forms::set_fitted_caption(v.lastmensajeb, rt::to_qstring(caption));
    v.lastmensajeb->show();
    v.lastmensajeb->raise();
  });
  m.nc_output_cancelled = 0;
  c.current_command = 0;
  m.nc_output_in_work_folder = 0;
  if (!frame::compensation_mode(s.app_mode)) t([] { forms::Vorlan().Picture1->raise(); });
  clear_picture(t);
  t([] { view::painting(); });
}

}  // namespace

void show_repass_form() {
  rt::Trap t("Command1_Click");
  forms::RepasosForm& f = forms::Repasos();
  // Buttons 1 and 2 keep their choice from the last time; otherwise button 0 is coloured.
  if (!chosen(1) && !chosen(2)) colour(0, true);
  t([&] {
    f.show();
    f.raise();
  });
}

void repasosCommand1_Click(int index) {
  rt::Trap t("Command1_Click");
  machining::State& m = machining::state();
  // Without a fixed row, a click on button 1 falls back to button 0.
  if (index == 1 && m.chosen_repass_row == 0) index = 0;
  if (index <= 2) {
    // Colouring all three in one pass leaves exactly one of them chosen.
    for (int i = 0; i <= 2; ++i) colour(i, i == index);
    if (index == 2) open_set_list(t, 0);
    return;
  }
  if (index == 4) return open_set_list(t, 1);
  if (index == 3) return accept(t);
  if (index == 5) t([] { forms::Repasos().hide(); });
}

// Set k stands in row k, so the row number is the set number, and row 0 is the heading. The passes
// are drawn last, because the painting before them redraws the view.
void repass_list_row_click(int row) {
  rt::Trap t("flex1_Click ");
  if (row < 1) return;
  int set = row;
  machining::restore_repass_set(set);
  if (set < 0) return;
  clear_picture(t);
  t([] { view::painting(); });
  t([] { view::dibrepaso(); });
}

void repass_list_button(int index) {
  machining::State& m = machining::state();
  // The reference lets both buttons write to whichever field the list was opened for. Button 5
  // stores 0, which means no row; other buttons leave the panel open.
  int& target = m.repass_list_fix_mode == 1 ? m.chosen_repass_row : m.selected_repass_set;
  if (index == 3) target = measurement::points_state().misco_highlighted_row;
  else if (index == 5) target = 0;
  else return;
  forms::misco().hide();
}

}  // namespace commands
