// The main window's start-up: its two stages and the language marks.
#include <QIcon>
#include <QPointer>
#include <algorithm>

#include "app/about.h"
#include "app/app_files.h"
#include "app/captions.h"
#include "app/main_window.h"
#include "app/iges_wiring.h"
#include "frame/command_codes.h"
#include "frame/errors.h"
#include "forms/form_texts.h"
#include "frame/formatting.h"
#include "frame/slots.h"
#include "forms/forms.h"
#include "app/menu_help.h"
#include "app/menu_sets.h"
#include "app/office.h"
#include "frame/settings_files.h"
#include "forms/puntosurf.h"
#include "forms/side_forms.h"
#include "forms/machine_forms.h"
#include "frame/state.h"
#include "app/system_info.h"
#include "frame/texts.h"
#include "app/view_calls.h"
#include "commands/menus.h"
#include "commands/panel.h"
#include "commands/state.h"
#include "correction/cmm_factors.h"
#include "frame/working_files.h"
#include "geometry/model.h"
#include "machining/job_files.h"
#include "machining/path_records.h"
#include "machining/state.h"
#include "platform/cmm.h"
#include "platform/dialogs.h"
#include "platform/drive.h"
#include "platform/palette.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/painting.h"
#include "view/projection.h"
#include "view/scene.h"
#include "view/state.h"
#include "view/surface.h"
#include "view/view_ops.h"

namespace cmd = frame::cmd;

namespace app {

using namespace frame;
using namespace forms;

namespace {

// Both stages are declared ahead because Form_Load calls them and stands before their definitions
// in the reopened unnamed namespace. They share the caller's trap, and each gets the guard
// variable it needs by reference.
void load_first_stage(VorlanForm& win, rt::Trap& t, int& automation_failed);
void load_second_stage(VorlanForm& win, rt::Trap& t, int& end_of_input_guard);

// Keeps two copies of a two-way menu choice in step: item 1 carries the mark when `second` is
// true, item 0 when it is false, so exactly one item per menu is marked. Both maps must hold the
// keys 0 and 1 with real actions, since operator[] would add a null entry for an absent key.
void check_pair(std::map<int, QAction*>& a, std::map<int, QAction*>& b, bool second) {
  a[1]->setChecked(second);
  b[1]->setChecked(second);
  a[0]->setChecked(!second);
  b[0]->setChecked(!second);
}

// Leaves the file at `path` present and empty, and the channel free again. The first close
// releases a channel that may still be in use. Each call is a trap step of its own, so an error in
// one does not keep the next from running.
void empty_file(rt::Trap& t, int number, const Bytes& path) {
  t([&] { rt::files().close(number); });
  t([&] { rt::files().open_output(number, path); });
  t([&] { rt::files().close(number); });
}

// The fatal start-up failures: the message, then the program ends through
// the window's clean-up without a question.
[[noreturn]] void fatal_start(const Bytes& message, const Bytes& title) {
  // The answer to the message box is kept as text in message_text, which other start-up steps also
  // use as scratch space.
  State& s = state();
  s.message_text = std::to_string(platform::msgbox(message, platform::kOkOnly, title));
  // The flag has to be up before end_program, because that call does not come back.
  s.closing_flag = 1;
  end_program(1);
}
}  // namespace

namespace {
// Brings the language marks and the help file name in line with s.language. Language 1 marks item
// 0 and turns a name such as "help_EN.chm" into "help_sp.chm"; language 2 marks item 1 and turns
// "help_SP.chm" into "help_en.chm". With other values the first-stage call changes nothing, and
// the second-stage call treats them like 2.
void language_marks(VorlanForm& win, bool first_stage) {
  State& s = state();
  auto help_with = [&](const char* marker, const char* suffix) {
    // The search runs on an upper-case copy, so "_en" is found too, while the part kept comes from
    // the original and retains its case. Everything from the marker on is replaced, and a name
    // without the marker stays as it is.
    const auto p = rt::upper(s.help_file).find(marker);
    if (p != Bytes::npos) s.help_file = s.help_file.substr(0, p) + suffix;
  };
  if (s.language == 1) {
    check_pair(win.verdost, win.para_metros_c, false);
    help_with("_EN", "_sp.chm");
  } else if (s.language == 2 || !first_stage) {
    check_pair(win.verdost, win.para_metros_c, true);
    // A name that already contains "_EN" is left alone, so a repeated call in the second stage
    // does no harm.
    if (rt::upper(s.help_file).find("_EN") == Bytes::npos) help_with("_SP", "_en.chm");
  }
}

}  // namespace

// Sets up the error trap and its two guards, then runs the stages in order. The second stage
// relies on forms, texts and menus prepared by the first, and wire_iges comes last, when both are
// through.
void Form_Load(VorlanForm& win) {
  State& s = state();
  // In mode 19 the window is only hidden: no trap is set up, and neither stage nor the IGES wiring
  // runs.
  if (s.app_mode == 19) {
    win.hide();
    return;
  }
  rt::Trap t(text(2701));
  int automation_failed = 0;
  // A guard works by value: a step sets it to 1 just before a risky call, and -1 afterwards means
  // that one of the listed errors came. It is put back to 0 here so that it stays out of play
  // until a step arms it.
  t.probe(automation_failed, {rt::kCannotCreateObject, 463}, 1, -1);
  automation_failed = 0;
  int end_of_input_guard = 0;
  t.probe(end_of_input_guard, {rt::kInputPastEnd}, 1, -1);
  end_of_input_guard = 0;
  load_first_stage(win, t, automation_failed);
  load_second_stage(win, t, end_of_input_guard);
  wire_iges();
}

namespace {
void load_first_stage(VorlanForm& win, rt::Trap& t, int& automation_failed) {
  State& s = state();
  const int m = s.app_mode;
  // The marks follow the stored parameters. Some need exactly 1, others any value but 0: a 3 in
  // active_param_5 leaves its items unmarked, while a 3 in active_param_13 marks them.
  t([&] {                                                                   // 2
    check_pair(win.para_metros_b, win.verdosx, s.active_param_2 == 1);
    win.para_metros[3]->setChecked(s.active_param_5 == 1);
    win.verdos[31]->setChecked(s.active_param_5 == 1);
    check_pair(win.para_metros_a, win.verdoswa, s.active_param_6 == 1);
    // The sense is turned round here: a value of 1 marks item 0, and any other value marks item 1.
    check_pair(win.verdosv, win.verdosw, s.active_param_8 != 1);
    win.verdos[6]->setChecked(s.active_param_13 != 0);
    win.para_metros[9]->setChecked(s.active_param_13 != 0);
  });
  // Comes before this stage's first text() call; the captions, messages and window titles below
  // all fetch their words by number.
  reopen_text_tables(t, s.language);                                        // 3
  // The office starts while the forms of step 5 load: step 6 waits only
  // what is left of its bound.
  if (m == 2) begin_spreadsheet_check(text(2643));
  t([&] { platform::QtDialogs::set_owner(&win); });                         // 4
  t([&] { hook_menu_select(win); });
  InitExample3();
  t([&] {                                                                   // 5
    // Each form is shown once and hidden again, so that its first-show work is done before later
    // steps use it, as the second stage does with Entradadatos and resultados. The list is one
    // trap step: an error in one form ends the loop and passes over the forms after it.
    for (QWidget* f : std::initializer_list<QWidget*>{&Stipo(), &Selem(), &Entradadatos(), &misco(), &resultados(),
                                                      &Sin_Maquina(), &Puntosurf(), &maquinas(), &conexion()}) {
      f->show();
      f->raise();
      f->hide();
    }
  });
  if (m == 2) {                                                             // 6
    // Starting the office takes seconds: the window is painted and answers
    // meanwhile, and a failure found later ends the program as one found now.
    check_spreadsheet_start(text(2643), std::chrono::milliseconds(150), [self = QPointer<VorlanForm>(&win)](
                                                                             std::exception_ptr failure) {
      // The callback may come long after this function has returned. A null `failure` means the
      // check went well; the QPointer turns null if the window has been destroyed, and unloaded()
      // covers a window that still exists but is already closed.
      if (!failure || !self || self->unloaded()) return;
      // The callback needs a trap of its own, because the one passed to this stage lives in
      // Form_Load and may be gone by now. Rethrowing inside it lets the same error list decide
      // whether the failure is fatal.
      rt::Trap check(text(2701));
      int failed = 0;
      check.probe(failed, {rt::kCannotCreateObject, 463}, 1, -1);
      check([&] { std::rethrow_exception(failure); });
      if (failed == -1) {
        // The message box runs an event loop, in which the repaint timer would go on firing; it is
        // stopped first.
        self->Timer2->stop();
        fatal_start(text(2644), rt::from_qstring(self->windowTitle()));
      }
    });
    automation_failed = 0;
  }
  t([&] { win.Text3->hide(); });                                                // 7
  // Mode 143 starts without the message log and the button bar. The same test further on passes
  // over the start note, the icon, the hover table, the placement file, the numbered settings and
  // the emptying of work files.
  if (m != 143) {                                                           // 8
    t([&] { rt::files().close(kMessageLogFile); });
    t([&] {
      rt::files().open_output(kMessageLog.channel, kMessageLog);
      // Each line leaves the program's buffer as it is written, so the log still holds the last
      // messages if the run ends abruptly.
      rt::files().flush_each_line(kMessageLog.channel);
    });
    fill_button_bar(win);
  }
  t([&] { win.Picture1->setWindowTitle(rt::to_qstring(text(2646))); });       // 9
  FillSysInfo();                                                            // 10
  t([&] { apply_form_texts(win); });                                      // 11
  win.restore_placement(t);                                                     // 12
  // Raised only after restore_placement, so code that looks at the flag finds the window at its
  // restored place.
  s.layout_ready = 1;
  if (m != 143) {                                                           // 13
    const Bytes line = text(2651);
    constexpr int kNoteFile = kStartNotePath.channel;
    t([&] { rt::files().close(kNoteFile); });
    t([&] { rt::files().open_output(kNoteFile, kStartNotePath); });
    t([&] { rt::files().print(kNoteFile, line); });
    t([&] { rt::files().close(kNoteFile); });
  }
  t([&] {                                                                   // 14
    win.TreeView1->hide();
    win.TreeView2->hide();
    win.TreeView3->hide();
  });
  if (m != 143) {                                                           // 15
    t([&] {
      const Bytes icon = kIconPath;
      // QIcon raises no error for a path that does not exist, it just gives an empty icon. The
      // explicit test turns a missing file into an error that the trap can handle.
      if (!rt::file_exists(icon)) rt::raise(rt::kFileNotFound, icon);
      win.setWindowIcon(QIcon(QString::fromStdString(platform::map_path(icon).string())));
    });
  }
  t([&] { win.ver_menus->setChecked(false); });                                 // 16
  t([&] { win.setWindowTitle(rt::to_qstring(text(2652))); });                  // 17
  t([&] {                                                                   // 18
    QFont f(QStringLiteral("Arial"), 10);
    f.setBold(true);
    win.lastcommand->setFont(f);
  });
  if (m == 8 || m == 88) {                                                  // 19
    // Armed just for the creation of the application object. One of the two listed errors gives -1
    // and ends the program here; with another error cmm_app stays empty, the search below does not
    // start, and the run ends with text 2656 instead.
    automation_failed = 1;
    t([&] { s.cmm_app = platform::CmmApplication::create(text(2653), text(2654)); });
    if (automation_failed == -1) {
      automation_failed = 0;
      fatal_start(text(2655), rt::from_qstring(win.windowTitle()));
    }
    // Disarmed before the search, where a failing Item() call must not count as a failed start.
    automation_failed = 0;
    bool found = false;
    // Looks from item 50 down to item 1 for a command whose property 6 equals 1 and stops at the
    // first match. Each item is a separate trap step, so an index that raises an error is passed
    // over and the next lower one is tried.
    for (int i = 50; i >= 1 && s.cmm_app && !found; --i) {
      t([&] { found = s.cmm_app->PartProgram().Commands().Item(i).property(6) == 1; });
    }
    // Ended from here too, the run still goes through its clean-up.
    if (!found) fatal_start(text(2656), rt::from_qstring(win.windowTitle()));
  }
  t([&] { win.Timer1->stop(); });                                               // 20
  t([&] { captions(); });                                                   // 22
  t([&] { language_marks(win, true); });                                         // 23
  t([&] {                                                                   // 24
    for (int i : {1, 2, 3, 5, 7}) win.tbButtons[i]->setVisible(false);
    for (int i : {9, 11}) {
      // These two are disabled as well as hidden, so making them visible again is not enough to
      // use them.
      win.tbButtons[i]->setEnabled(false);
      win.tbButtons[i]->setVisible(false);
    }
  });
  t([&] { aplicaciones(); });                                               // 25
  t([&] {
    frmAboutForm& about = frmAbout();
    about.setWindowTitle(rt::to_qstring("About:" + s.about_title));
    about.lblDisclaimer->setText(QString());
    const QIcon icon(QString::fromStdString(platform::map_path(kIconPath.path()).string()));
    about.setWindowIcon(icon);
    about.picIcon->setPixmap(icon.pixmap(32, 32));
    about.cmdSysInfo->hide();
    about.lblTitle->setText(rt::to_qstring(text(2657) + s.about_title));
    s.message_text = text(2658);
    about.lblVersion->setText(rt::to_qstring(s.message_text + "v2.1.006"));
    // A QLabel breaks lines at a line feed, not at a carriage return, so every "\r" is exchanged,
    // including those inside the texts themselves.
    about.lblDescription->setText(
        rt::to_qstring(text(2659) + s.about_description + "\r" + s.about_contact).replace('\r', '\n'));
  });
  t([&] { win.mnuHelpSearchForHelpOn->setVisible(false); });                    // 26
  if (m == 2) {                                                             // 27
    t([&] {
      win.opciones_frame[0]->hide();
      win.opciones_frame[1]->hide();
    });
  }
  t([&] { apply_menu_set_first_stage(); });                                 // 28
  if (template_mode(m)) {                                                   // 29
    // One application object serves the run. Its office takes seconds to
    // start: the window is painted and answers meanwhile, the object is
    // handed over once there (or at once to a command that needs it), and a
    // failure ends the program as one found now (mode 143 passes over it).
    start_run_spreadsheet(text(2660), std::chrono::milliseconds(150), [self = QPointer<VorlanForm>(&win), m](
                                                                          std::exception_ptr failure) {
      if (!self || self->unloaded()) return;
      rt::Trap check(text(2701));
      int failed = 0;
      check.probe(failed, {rt::kCannotCreateObject, 463}, 1, -1);
      check([&] { std::rethrow_exception(failure); });
      if (failed == -1 && m != 143) {
        self->Timer2->stop();
        fatal_start(text(2661), rt::from_qstring(self->windowTitle()));
      }
    });
    automation_failed = 0;
    // Does not wait for the application object: the start above may still be under way when the
    // menus are set.
    t([&] { menus_4_14_141_142_143_144_145(); });
  }
}

void load_second_stage(VorlanForm& win, rt::Trap& t, int& end_of_input_guard) {
  State& s = state();
  commands::State& c = commands::state();
  view::State& v = view::state();
  const int m = s.app_mode;
  if (template_mode(m)) {                                                   // 1
    t([&] {
      // The stored number is rounded before the test, with halves going to the even neighbour: 0.5
      // becomes 0 and leaves the item unmarked, 0.6 becomes 1 and marks it.
      win.verdos[33]->setChecked(rt::round_half_even(active_line_value(t, 15)) != 0);
      win.verdos[34]->setChecked(rt::round_half_even(active_line_value(t, 16)) != 0);
    });
    s.entry_panel_last_row = 4;
    t([&] { set_form_tw(&Entradadatos(), std::nullopt, std::nullopt, std::nullopt, 12000.0); });
  }
  t([&] { apply_menu_set_second_stage(); });                                // 2
  t([&] {                                                                   // 3
    // The two menu marks and the two tangent values describe the same choice and have to be
    // changed together.
    win.curva_corregida[1]->setChecked(true);
    win.curva_corregida[2]->setChecked(true);
    s.tangent_at_start = 1;
    s.tangent_at_end = 1;
  });
  t([&] {                                                                   // 4
    resultados().hide();
    win.Text2->hide();
    win.ProgressBar1->hide();
    win.place(win.ProgressBar1, -990, 500, 1000, 100);
    win.lastlistb->hide();
  });
  t([&] {                                                                   // 5
    // The marker lines: the design holds the first elements, the others up
    // to 300 are loaded here; all start hidden.
    for (int i = 0; i <= 300; ++i) win.Picture1->Line1[i].Visible = false;
    // The loop writes the Visible fields directly, so the picture is told once at the end instead
    // of 301 times.
    win.Picture1->lines_changed();
  });
  t([&] { win.List1->hide(); });
  s.message_list_count = -1;                                                // 6
  machining::set_tool_value(machining::ToolValue::kRadius, 35.0);
  s.auto_file_name = 1;
  s.element_order_mode = 1;
  if (m != 143) open_hover_table(t);                                        // 7
  t([&] {                                                                   // 8
    win.Picture1->set_back_colour(platform::palette_colour(3));
    QPalette p = win.Text1->palette();
    p.setColor(QPalette::Base, platform::palette_colour(0));
    win.Text1->setPalette(p);
    // Window and picture get the same scale, from -1000 to 1000 both ways. The placements further
    // down are given in these units as left, top, width and height.
    win.set_scale(-1000, -1000, 1000, 1000);
    picture_scale(*win.Picture1, -1000, -1000, 1000, 1000);
  });
  t([&] {                                                                   // 9
    // texts: 2664-2679
    const std::pair<int, int> first[] = {{1, 2664}, {2, 2665}, {3, 2666}, {4, 2667}, {5, 2668}, {7, 2669},
                                         {8, 2670}, {9, 2671}, {10, 2672}, {11, 2673}, {13, 2674}, {14, 2675},
                                         {15, 2676}};
    // The text numbers do not run along with the button numbers: 6 and 12 are left out of the
    // table and take 2677 and 2678 below, so button 7 has 2669 and button 13 has 2674.
    for (auto [b, n] : first) win.uno[b]->setText(rt::to_qstring(text(n)));
    // The cursor is only a sign to the user and does not disable the button.
    win.uno[4]->setCursor(Qt::ForbiddenCursor);
    if (m == 17) {
      for (int b : {3, 4, 5}) win.uno[b]->setCursor(Qt::ForbiddenCursor);
    }
    win.uno[6]->setText(rt::to_qstring(text(2677)));
    win.uno[12]->setText(rt::to_qstring(text(2678)));
    win.uno[18]->setText(rt::to_qstring(text(2679)));
    win.uno[16]->hide();
    win.uno[17]->hide();
    if (compensation_mode(m)) {
      // Of the buttons given a text above, 3, 4, 9, 10, 13, 14 and 18 stay available in the
      // compensation modes.
      for (int b : {1, 2, 5, 7, 8, 11, 6, 12, 15}) win.uno[b]->hide();
    }
  });
  t([&] { commands::menuactivo(0); });                                      // 10
  t([&] { view::module1_1(); });
  t([&] {                                                                   // 11
    for (QWidget* w : std::initializer_list<QWidget*>{win.masinfo, win.procesos, win.proceso, win.procesoptions}) w->hide();
    for (int i = 1; i <= 7; ++i) win.Labels[i]->hide();
  });
  t([&] {                                                                   // 12
    for (int i = 1; i <= 17; ++i) aproximacion().Label1[i]->hide();
    // The order of the raise calls decides what covers what: Frame4 comes last and ends up on top.
    win.Frame1->raise();
    win.textoinf->raise();
    win.Frame4->show();
    win.Frame4->raise();
  });
  t([&] {                                                                   // 13
    cogepunForm& f = cogepun();
    // Only label 0 is hidden: the window's own load shows labels 1 to 12,
    // and hiding them left nothing to click when the window is shown.
    f.Label12[0]->hide();
    // texts: 2680-2694
    f.Label12[1]->setText(rt::to_qstring(text(2680)));
    f.Label12[2]->setText(QStringLiteral("Fin"));
    // Label 3 takes text 2681 and label 12 takes 2690. The tool tips go on from there, 2691 to
    // 2694 for labels 1 to 4.
    for (int i = 3; i <= 12; ++i) f.Label12[i]->setText(rt::to_qstring(text(2678 + i)));
    for (int i = 1; i <= 4; ++i) f.Label12[i]->setToolTip(rt::to_qstring(text(2690 + i)));
  });
  t([&] {                                                                   // 14
    for (int i = 1; i <= 17; ++i) {
      QLabel* l = aproximacion().Label1[i];
      l->hide();
      // A QLabel does not paint its own background by default; without this the Window colour set
      // below would not show.
      l->setAutoFillBackground(true);
      QPalette p = l->palette();
      p.setColor(QPalette::Window, platform::system_colour(15));
      l->setPalette(p);
    }
  });
  t([&] {                                                                   // 15
    win.lospuntos->hide();
    win.place(win.lastmensaje, -990, -940);
    win.lastmensaje->hide();
  });
  // These zeros stay in force for values that cannot be read, and for all four in mode 143, which
  // reads no placement file.
  int left = 0, top = 0, height = 0, width = 0;                             // 16
  if (m != 143) {
    constexpr int kPlacementFile = kOwnPlacementPath.channel;
    t([&] { rt::files().close(kPlacementFile); });
    t([&] { rt::files().open_input(kPlacementFile, kOwnPlacementPath); });
    t([&] { left = rt::round_half_even(rt::files().input_number(kPlacementFile)); });
    t([&] { top = rt::round_half_even(rt::files().input_number(kPlacementFile)); });
    // The file gives the height before the width, unlike the argument order of place().
    t([&] { height = rt::round_half_even(rt::files().input_number(kPlacementFile)); });
    // The fourth number may be absent. The guard is armed for that read alone, so a file ending
    // after three numbers gives -1 and `fourth` becomes false.
    end_of_input_guard = 1;
    t([&] { width = rt::round_half_even(rt::files().input_number(3)); });
    const bool fourth = end_of_input_guard != -1;
    end_of_input_guard = 0;
    // A missing or zero width falls back to 364. The width is set by itself, and the next step
    // leaves it untouched while it sets left, top and height.
    t([&] { win.place(win.lastmensajeb, std::nullopt, std::nullopt, fourth && width != 0 ? width : 364); });
    t([&] { win.place(win.lastmensajeb, left, top, std::nullopt, height); });
    t([&] { rt::files().close(3); });
  } else {
    t([&] { win.place(win.lastmensajeb, std::nullopt, std::nullopt, 364); });
  }
  t([&] {
    win.lastmensajeb->hide();
    // Puts the third message field 20 units to the right of the second. The width is read back
    // from the widget, so this must follow the placements above: with left -900 and width 364 it
    // starts at -516.
    win.place(win.lastmensajec, win.box(win.lastmensajeb).width + left + 20, top, std::nullopt, height);
    win.lastmensajec->hide();
  });
  t([&] {                                                                   // 17
    // The two grids stand side by side, flex1 from -990 to -90 and Flex2 from 0 to 900, both from
    // -900 down to 100.
    win.place(win.flex1, -990, -900, 900, 1000);
    win.place(win.Flex2, 0, -900, 900, 1000);
    win.place(win.relacplant, std::nullopt, 120, 250, 400);
    s.results_page = 1;
    s.output_sheet_index = 1;
    win.place(win.hojas1, -500, 120, 300);
    win.place(win.Hojas2, 200, 120, 300);
    win.hojas1->setEditText(QString());
    win.Hojas2->setEditText(QString());
    for (QWidget* w : std::initializer_list<QWidget*>{win.flex1, win.Flex2, win.relacplant, win.hojas1, win.Hojas2, win.plantList}) w->hide();
    if (template_mode(m)) {
      // Only the template modes show these widgets at start. plantList is raised along with them
      // but stays hidden, as it is not in the list that follows.
      for (QWidget* w : std::initializer_list<QWidget*>{win.flex1, win.Flex2, win.relacplant, win.hojas1, win.Hojas2, win.plantList}) w->raise();
      for (QWidget* w : std::initializer_list<QWidget*>{win.flex1, win.Flex2, win.relacplant, win.hojas1, win.Hojas2}) w->show();
    }
  });
  t([&] {                                                                   // 18
    // Starting at -125 with a width of 250, the button lies centred on the scale's zero.
    win.place(win.lastcommand, -125, -500, 250, 30);
    QPalette p = win.lastcommand->palette();
    p.setColor(QPalette::Button, platform::palette_colour(4));
    win.lastcommand->setPalette(p);
  });
  s.drag_cell_col = s.drag_cell_row = s.sheet_drag_col = s.sheet_drag_row = -1;  // 19
  s.results_grid_cols = s.results_grid_rows = s.sheet_grid_cols = s.sheet_grid_rows = 20;
  t([&] { commands::menus_contorneado(); });                                       // 20
  t([&] { tomadatos(); });
  t([&] {                                                                   // 21
    s.message_text = text(2695) + formato(s.cmm_thickness, "####0.0##");
    win.ep_pcdmis->setText(rt::to_qstring(s.message_text));
    win.ep_metrolog->setText(rt::to_qstring(s.message_text));
  });
  t([&] { correction::connect_cmm_factor_menus(); });
  if (m != 143) empty_file(t, 5, kFileListPath);      // 22
  s.real_settings[frame::kCornerJoinTolerance] = 0.02;                                               // 23
  v.view_aspect_ratio = 1.0;
  s.view_rotation_step = 5.0;
  machining::set_tool_side(1);
  s.job_radius_a = s.job_radius_b = 30000.0;
  if (m != 143) {                                                           // 24
    // Both files can use channel 45 in turn because empty_file closes it again at the end.
    empty_file(t, 45, machining::kFirstPassPath);
    empty_file(t, 45, machining::repass_path(1));
  }
  s.job_distance_default_a = s.job_distance_default_b = s.job_distance_a = s.job_distance_b = 10.0;  // 25
  s.job_counter = 1;
  s.curve_fit_flag = 0;
  t([&] { rt::files().close(3); });
  t([&] { rt::files().close(11); });
  // Screen size and world size together give the drawing scale, 1 to 1 as set here. A marked
  // verdos[0] makes the width 1810 to 2000, and mode 15, tested last, overrides either width with
  // 290 by 290.
  v.view_screen_width = 2000;                                               // 26
  v.view_screen_height = 1636;
  if (win.verdos[0]->isChecked()) v.view_screen_width = 1810;
  if (m == 15) v.view_screen_width = v.view_screen_height = 290;
  // Must be set before view_angle_b, which is worked out from it as 90 degrees in radians, about
  // 1.5708.
  s.pi_value = 3.14159265;
  v.view_world_width = 2000;
  v.view_world_height = 1636;
  v.view_centre_point = {0, 0, 0, 0};
  v.view_angle_a = 0;
  v.view_angle_b = s.pi_value * 90 / 180;
  s.standard_view = 1;
  v.view_kind = 1;
  // Comes after the angles and the centre are set, and before the next step reads view_matrix.
  t([&] { view::calcwmat(); });
  t([&] {                                                                   // 27
    view::set_scales(v.view_screen_width / v.view_world_width, v.view_screen_height / v.view_world_height);
    const auto& mx = v.view_matrix;
    const auto& cp = v.view_centre_point;
    // Applies the view matrix to the centre point, counting from 1: elements 1 to 4 give the
    // horizontal value and 9 to 12 the vertical one. With the centre at 0, 0, 0 only mx[4] and
    // mx[12] are left.
    v.view_origin_x = mx[1] * cp[1] + mx[2] * cp[2] + mx[3] * cp[3] + mx[4];
    v.view_origin_y = mx[9] * cp[1] + mx[10] * cp[2] + mx[11] * cp[3] + mx[12];
  });
  if (m != 143) read_numbered_settings_again(t);                            // 28
  // The laser read-out follows setting 81, which is known only from here on.
  t([&] {
    if (s.int_settings[frame::kLaserPoints] == 0) win.leevda[4]->setVisible(false);
  });
  // Only the value 1 creates the laser files, while the read-out above is hidden only at 0;
  // another value keeps the read-out but makes no files.
  if (m != 143 && s.int_settings[frame::kLaserPoints] == 1) {
    // Not in the start list: listed here, where the run creates them.
    for (const frame::TempFile& laser : {view::kLaserGroupsPath, view::kLaserLinePath}) {
      empty_file(t, 5, laser);
      frame::list_for_deletion(laser);
    }
  }
  if (template_mode(m)) {                                                   // 29
    t([&] {
      // Brings a setting into the 0 to 255 range that QColor accepts: -40 becomes 40, and 300
      // becomes 255.
      auto channel = [&](int i) { return std::min(255, std::abs(s.int_settings[size_t(i)])); };
      // Replaces the palette colour given to the picture in step 8, so it has to stay after that
      // step and after the settings are read again.
      win.Picture1->set_back_colour(QColor(channel(96), channel(97), channel(98)));
    });
  }
  if (m != 143) empty_file(t, 77, view::kDrawingPointsPath);      // 30
  if (compensation_mode(m)) {                                               // 31
    t([&] { aproximacion().show(); });
    t([&] { win.ver_menus->setChecked(true); });
    // tratamiento takes no argument, so the command has to be in place before the call.
    c.current_command = cmd::kPlan;
    t([&] { commands::tratamiento(); });
  }
  t([&] { language_marks(win, false); });                                        // 32
  t([&] { view::painting(); });                                             // 33
  // Gives the picture the area from -1000 to 830 across and from -940 to 660 down. Template modes
  // and mode 15 keep the placement they already have.
  if (!template_mode(m) && m != 15) t([&] { win.place(win.Picture1, -1000, -940, 1830, 1600); });  // 34
  t([&] {                                                                   // 35
    win.raise();
    win.Picture1->show();
    // A docked picture keeps its place in the stacking order; only a free one is brought to the
    // front.
    if (!win.picture_docked()) win.Picture1->raise();
    // Only asks for a repaint, which Qt carries out once control is back in the event loop.
    win.Picture1->update();
  });
}

}  // namespace

}  // namespace app
