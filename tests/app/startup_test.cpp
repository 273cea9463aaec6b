/*
 * Runs the program's start-up against a test drive and scripted message boxes, then reads back
 * what it left: state values, open files, windows, boxes and error reports. A test first writes or
 * removes input files, then calls run_main, or start with an application number; the result is
 * empty when the program would go on running and holds the exit code when it ends. State, forms
 * and open files belong to the whole process, so a test that starts up twice closes and unloads
 * them in between. The tests that launch the built binary see it from outside, through files on
 * the drive, its error output and its exit status.
 */
#include <array>
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QDate>
#include <QProcess>
#include <QThread>

#include <QLabel>

#include "forms/chooser.h"
#include "app/startup.h"
#include "commands/panel.h"
#include "startup/start.h"
#include "frame/texts.h"
#include "app_fixture.h"
#include "video/barraminima.h"
#include "video/ostiva.h"

using Reply = platform::ScriptedDialogs::Reply;

namespace {
// The start-up reads sixteen lines from this file, each a value followed by an apostrophe and a
// comment.
const char* kActivo = "c:\\K_T_R\\data\\activo.prm";
// The start-up writes this list and a normal end removes it, so the tests take its presence as a
// sign of how far a run came and its absence as proof of the clean-up.
const char* kAborrar = "c:\\K_T_R\\temp\\aborrar.dat";

std::string activo_with(const std::string& line12) {
  std::string s;
  const char* values[] = {"200.0", "1", "150.0", "150.0", "0", "0", "0", "0", "1.0", "5.0", "0.0", nullptr,
                          "0",     "0", "0",     "0"};
  // Entry 11 of the values is null and must not reach std::string; the conditional evaluates one
  // branch only, so k == 12 takes line12 and never touches it. The parentheses make the line end
  // apply to both branches: k = 1 gives "200.0 'c" and its line end.
  for (int k = 1; k <= 16; ++k) s += (k == 12 ? line12 : std::string(values[k - 1]) + " 'c") + "\n";
  return s;
}
}  // namespace

// Calls the parser directly, without files or windows. Each row gives one line and the three
// results expected from it.
TEST(ApplicationList, LinesDecideByTheFirstWordAndIgnoreTheComment) {
  struct Case {
    const char* line;
    int enabled;
    int mode;
    // Index into the 31 flags, not the application number: "2 NOSI" clears entry 4 and "3 NO"
    // clears entry 1. These are the same indexes as the chooser's Text1 entries.
    int cleared_entry;  // -1 none
  };
  const Case cases[] = {
      {"17 SI 'curve correction", 1, 17, -1},
      {"18 si 'lower case counts", 1, 18, -1},
      {"2 SI NO", 1, 2, -1},          // the first of the two words wins
      {"2 NOSI", 0, 0, 4},            // run together, NO first
      {"18 'SI only in the comment", 0, 0, -1},
      {"18", 0, 0, -1},
      {"3 NO 'tool compensation off", 0, 0, 1},
      {"99 NO", 0, 0, -1},            // not a chooser application: nothing to clear
      {"SI", 1, 0, -1},               // no number reads 0
  };
  for (const auto& c : cases) {
    // List and flags are made anew for each case, so that a mode or a cleared entry cannot carry
    // over from the line before.
    startup::ApplicationList list;
    std::array<int, 31> flags;
    // The flags begin at 1 because the parser is expected to clear one at most; from 0 a cleared
    // entry could not be told from an untouched one.
    flags.fill(1);
    startup::parse_application_line(c.line, list, flags);
    EXPECT_EQ(list.enabled, c.enabled) << c.line;
    EXPECT_EQ(list.last_mode, c.mode) << c.line;
    // Checks the whole array, so a line that clears a second entry or the wrong one fails too.
    // With cleared_entry at -1 no index matches and every flag has to be 1 still.
    for (int i = 0; i < 31; ++i) EXPECT_EQ(flags[size_t(i)], i == c.cleared_entry ? 0 : 1) << c.line << " entry " << i;
  }
}

// With one "SI" line there is nothing to choose, so its number becomes the mode at once. The "NO"
// line shows that enabled lines are counted, not lines.
TEST_F(AppTest, OneEnabledApplicationStartsWithoutTheChooser) {
  drive.write_text(kApplicationList, "17 SI 'correction\n2 NO 'general\n");
  int chooser_shown = 0;
  // The hook is called in place of a modal dialog, so the count stays 0 only if none was opened.
  platform::set_modal_hook([&](QDialog&) { ++chooser_shown; });
  EXPECT_FALSE(run_main());
  EXPECT_EQ(chooser_shown, 0);
  EXPECT_EQ(frame::state().app_mode, 17);
  // No help file is chosen without the chooser.
  EXPECT_EQ(frame::state().help_file, "c:\\K_T_R\\data\\Ostiva_sp.chm");
  EXPECT_TRUE(forms::Vorlan().isVisible());
  EXPECT_TRUE(forms::Vorlan().Timer2->isActive());
  EXPECT_EQ(drive.boxes().count(), 0u);
  // The settings, the view and the start values are in place.
  EXPECT_EQ(frame::state().active_param_13, 1);
  EXPECT_EQ(frame::state().language, 1);
  EXPECT_DOUBLE_EQ(frame::state().magnify_factor, 1.0);
  EXPECT_DOUBLE_EQ(frame::state().tolerance_band_low, -0.5);
  EXPECT_EQ(forms::Vorlan().factormet->text(), QStringLiteral(" factor: 1.0"));
  EXPECT_EQ(frame::state().snap_nearest, 1);
  EXPECT_EQ(frame::state().snap_end + frame::state().snap_point + frame::state().snap_screen, 0);
  EXPECT_EQ(geometry::model().curve_table.rows(), 1u);
  // The geometry store of a geometry application is open.
  EXPECT_TRUE(rt::files().is_open(frame::kGeoStoreFile));
  EXPECT_TRUE(rt::files().is_open(frame::kGeoStoreBytesFile));
}

// The captions are copied before anything is clicked, because the clicks below lay the page out
// again and would hide a difference in what the start-up itself wrote.
TEST_F(AppTest, TheFirstPageAfterStartUpIsTheGeneralPageItsButtonsOpen) {
  ASSERT_FALSE(start(2));
  auto& v = forms::Vorlan();
  auto& c = commands::state();
  std::array<QString, 19> first;
  for (int b = 1; b <= 18; ++b) first[size_t(b)] = v.uno[b]->text();
  // The general page as its own button lays it out reads the same.
  commands::uno_Click(18);
  for (int b = 1; b <= 18; ++b) EXPECT_EQ(v.uno[b]->text(), first[size_t(b)]) << b;
  // And each caption names the page its button opens.
  int k = 0;
  // The thirteen captions have consecutive text numbers although the button numbers have gaps:
  // button 5 reads text 4353 and button 7 reads 4354. The counter therefore advances in the
  // comparison, before buttons 4 and 5 are skipped, or the later captions would be compared with
  // the wrong texts.
  for (int b : {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 13, 14, 15}) {
    EXPECT_EQ(first[size_t(b)], rt::to_qstring(frame::text(4349 + k++))) << b;
    if (b == 4 || b == 5) continue;  // unavailable, opens nothing
    // Back to the general page first: the click before has opened another page, and the captions
    // compared are those of the general one.
    commands::uno_Click(18);
    commands::uno_Click(b);
    EXPECT_EQ(c.menu_page, b);
  }
}

TEST_F(AppTest, TheListOfWorkingFilesHoldsItsLinesAfterStartUp) {
  ASSERT_FALSE(start(2));
  // The list is still open in the running program; without the flush, lines held in the buffer
  // could be absent when the file is read from the drive.
  rt::files().flush(frame::kAborrarFile);
  const auto l = lines(kAborrar);
  ASSERT_EQ(l.size(), 118u);
  EXPECT_EQ(l.front(), "c:\\K_T_R\\temp\\prqs.dat");
  EXPECT_EQ(l[12], "c:\\K_T_R\\temp\\repaso.pre");
  // The same path stands at two positions, 12 and 43. The repetition is part of the expected list,
  // so removing duplicates would shift the later lines and change the count of 118.
  EXPECT_EQ(l[43], "c:\\K_T_R\\temp\\repaso.pre");
  EXPECT_EQ(l[44], "c:\\K_T_R\\temp\\repasp.1");
  EXPECT_EQ(l[98], "c:\\K_T_R\\temp\\ifiles371.dat");
  // The last index is 117, which is 19 past index 98, just as 390 is 19 past 371.
  EXPECT_EQ(l.back(), "c:\\K_T_R\\temp\\ifiles390.dat");
  // geo.boe is not in the list, so its removal cannot depend on it.
  EXPECT_EQ(std::count(l.begin(), l.end(), "c:\\K_T_R\\temp\\geo.boe"), 0);
}

TEST_F(AppTest, StartUpSetsTheFirstCoordinateSystemAndLoadsTheFittingMatrices) {
  ASSERT_FALSE(start(2));
  const auto& g = geometry::model();
  EXPECT_EQ(g.ucs_count, 1);
  for (int e = 1; e <= 12; ++e) {
    // Elements count from 1 and run in three rows of four, so the diagonal falls on 1, 6 and 11,
    // five apart. The fourth column, elements 4, 8 and 12, is zero: no shift of the origin.
    const double identity = (e == 1 || e == 6 || e == 11) ? 1.0 : 0.0;
    EXPECT_EQ(g.ucs_matrices[1][size_t(e)], identity) << e;
    EXPECT_EQ(g.ucs_matrices_inverse[1][size_t(e)], identity) << e;
  }
  EXPECT_EQ(g.coefficient_matrices(1, 1, 1), 1.0f);
  EXPECT_EQ(g.coefficient_matrices_b(1, 1, 1), 1.0f);
  // The Bernstein polynomials of degree 3 in powers of t: row i belongs to t to the power i - 1,
  // and each column to one polynomial. The first column 1, -3, 3, -1 is (1 - t) cubed. The second
  // set of matrices holds the transpose, hence the swapped indexes below.
  const float order4[4][4] = {{1, 0, 0, 0}, {-3, 3, 0, 0}, {3, -6, 3, 0}, {-1, 3, -3, 1}};
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) {
      EXPECT_EQ(g.coefficient_matrices(4, i, j), order4[i - 1][j - 1]);
      EXPECT_EQ(g.coefficient_matrices_b(4, i, j), order4[j - 1][i - 1]);
    }
  // Order 30 means degree 29, and the factor of t in (1 - t) to the 29th is -29.
  EXPECT_EQ(g.coefficient_matrices(30, 2, 1), -29.0f);
  // Row 16, column 8 is C(29,7) * C(22,8) = 1560780 * 319770 = 499090620600, with a plus sign as
  // 15 - 7 is even. Floats are 32768 apart at this size and the nearest one is 499090620416, so
  // the exact comparison holds.
  EXPECT_EQ(g.coefficient_matrices(30, 16, 8), 499090620416.0f);
  // Outside the n x n corner nothing is loaded.
  EXPECT_EQ(g.coefficient_matrices(2, 3, 2), 0.0f);
}

// Language 1 alone selects the Spanish tables; 0 and 3 take the English ones just as 2 does.
TEST_F(AppTest, TheLanguageLineSelectsTheMessageTable) {
  drive.write_text(kApplicationList, "2 SI\n");
  struct Case {
    const char* line12;
    int language;
    bool english;
  };
  // The fractional values fix the rounding: 1.6 would give 1 if it were cut off, and 2.5 would
  // give 3 if halves were rounded up.
  const Case cases[] = {{"1 'idioma", 1, false}, {"2 'language", 2, true}, {"1.6 'rounded", 2, true},
                        {"2.5 'half to even", 2, true}, {"0 '", 0, true}, {"3 '", 3, true}};
  for (const auto& c : cases) {
    // Each case has to begin like a new process. Files are closed, forms unloaded and the state
    // reset before the next run, otherwise the language or an open table of the case before could
    // satisfy the checks.
    rt::files().close_all();
    forms::unload_all_forms();
    frame::state() = {};
    drive.write_text(kActivo, activo_with(c.line12));
    ASSERT_FALSE(run_main()) << c.line12;
    EXPECT_EQ(frame::state().language, c.language) << c.line12;
    EXPECT_EQ(rt::files().path(frame::kMessageTableFile),
              c.english ? "c:\\K_T_R\\data\\text_gen_i.dat" : "c:\\K_T_R\\data\\text_gen.dat")
        << c.line12;
    // The help tables follow the language only from the main window on.
    EXPECT_EQ(rt::files().path(frame::kHelpTableFile),
              c.english ? "c:\\K_T_R\\data\\textinfo_i.dat" : "c:\\K_T_R\\data\\textinfo.dat");
  }
  EXPECT_EQ(drive.boxes().count(), 0u);
}

TEST_F(AppTest, AMissingActiveSettingsFileAnsweredWithIgnoreLeavesEveryLineAtZero) {
  drive.remove(kActivo);
  ASSERT_FALSE(start(2));  // every box is answered with Ignore
  const auto reports = error_reports();
  // The open, then the read and the cut of each of the sixteen lines.
  ASSERT_EQ(reports.size(), 33u);
  EXPECT_EQ(reports[0], rt::error_text(53, 1) + " en Main  ");
  EXPECT_EQ(frame::state().language, 0);
  EXPECT_DOUBLE_EQ(frame::state().active_param_1, 0.0);
  EXPECT_EQ(frame::state().active_param_2, 0);
  // Language 0 is not 1, so a run without settings continues with the English message table.
  EXPECT_EQ(rt::files().path(frame::kMessageTableFile), "c:\\K_T_R\\data\\text_gen_i.dat");
}

TEST_F(AppTest, ALineWithoutItsApostropheIsReportedAndReadWhole) {
  drive.write_text(kActivo, activo_with("2"));
  ASSERT_FALSE(start(2));
  const auto reports = error_reports();
  ASSERT_EQ(reports.size(), 1u);
  // The language is not known yet when the line is read: the report is Spanish.
  EXPECT_EQ(reports[0], rt::error_text(5, 1) + " en Main  ");
  // The report does not discard the value: with no apostrophe to cut at, the whole line "2" is the
  // number.
  EXPECT_EQ(frame::state().language, 2);
}

// An end for want of an application gives an exit code other than 0, unlike closing the chooser,
// which gives 0.
TEST_F(AppTest, NoEnabledApplicationEndsWithItsMessage) {
  drive.write_text(kApplicationList, "17 NO\n2 NO\n");
  auto end = run_main();
  ASSERT_TRUE(end);
  EXPECT_NE(*end, 0);
  ASSERT_EQ(drive.boxes().count(), 1u);
  const auto& box = drive.boxes().asked(0).message;
  EXPECT_EQ(box.text, frame::text(4930));
  EXPECT_EQ(box.buttons, platform::kOkOnly);
  EXPECT_EQ(frame::state().message_text, frame::text(4930));
  // Nothing of the run is left behind.
  EXPECT_FALSE(drive.exists(kAborrar));
}

TEST_F(AppTest, AMissingApplicationListIsReportedOnceAndTheProgramEnds) {
  drive.remove(kApplicationList);
  auto end = run_main();  // Ignore to the report
  ASSERT_TRUE(end);
  const auto reports = error_reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], rt::error_text(53, 1) + " en Main  ");
  // After the report the missing list counts as one that enables nothing, so the same closing
  // message follows. It is looked up as the last box because the report's own box comes before it.
  EXPECT_EQ(drive.boxes().records().back().message.text, frame::text(4930));
}

// Reading the elements has to stop at the first failure; one report per element would bury the
// user in boxes.
TEST_F(AppTest, AMissingFittingMatrixFileIsReportedWithoutOneBoxPerElement) {
  drive.remove("c:\\K_T_R\\data\\matrices.dat");
  ASSERT_FALSE(start(2));
  const auto reports = error_reports();
  ASSERT_EQ(reports.size(), 2u);  // the open and the read
  EXPECT_EQ(reports[0], rt::error_text(53, 1) + " en Main  ");
  // The failed open must not leave an empty file behind, which the next start would find and try
  // to read.
  EXPECT_FALSE(drive.exists("c:\\K_T_R\\data\\matrices.dat"));
  EXPECT_EQ(geometry::model().coefficient_matrices(4, 2, 1), 0.0f);
  // The matrix of order 1 is present even without the file, whereas order 4 stays at zero.
  EXPECT_EQ(geometry::model().coefficient_matrices(1, 1, 1), 1.0f);
}

TEST_F(AppTest, AMissingTextTableIsReportedAndNotCreated) {
  drive.write_text(kActivo, activo_with("2 'english"));
  drive.remove("c:\\K_T_R\\data\\text_gen_i.dat");
  ASSERT_FALSE(start(2));
  const auto reports = error_reports();
  ASSERT_FALSE(reports.empty());
  // Here the language line has already been read, so the report is in English, " in " where the
  // earlier failures say " en ".
  EXPECT_EQ(reports[0], rt::error_text(53, 2) + " in Main  ");
  EXPECT_FALSE(drive.exists("c:\\K_T_R\\data\\text_gen_i.dat"));
}

// The order of the lines matters: "2 SI" comes last, and that is what makes the general entry
// available. The next test ends its "SI" lines with 18 and finds that entry hidden.
TEST_F(AppTest, SeveralApplicationsOpenTheChooserWhoseChoiceSetsTheModeAndHelpFile) {
  drive.write_text(kApplicationList, "17 SI\n18 SI\n2 SI\n");
  bool general_offered = false, unmentioned_offered = false;
  // The hook plays the user while the chooser is open. What the entries look like is copied into
  // outer variables there and checked after run_main has returned.
  platform::set_modal_hook([&](QDialog& d) {
    auto& chooser = static_cast<forms::frmdemo&>(d);
    general_offered = !chooser.Text1[4]->isHidden() && chooser.Text1[4]->isEnabled();
    unmentioned_offered = !chooser.Text1[3]->isHidden();  // 145 has no line: still offered
    // Entry 3 stands for application 145, which becomes the mode although no line of the list
    // names it.
    chooser.Text1_Click(3);
  });
  ASSERT_FALSE(run_main());
  EXPECT_TRUE(general_offered);
  EXPECT_TRUE(unmentioned_offered);
  EXPECT_EQ(frame::state().app_mode, 145);
  EXPECT_EQ(frame::state().help_file, "c:\\K_T_R\\data\\plantillas_sp.chm");
  EXPECT_EQ(drive.boxes().count(), 0u);
}

TEST_F(AppTest, ChoosingCurveCorrectionShowsItsNotice) {
  drive.write_text(kApplicationList, "17 SI\n18 SI\n3 NO\n");
  bool compensation_hidden = false;
  platform::set_modal_hook([&](QDialog& d) {
    auto& chooser = static_cast<forms::frmdemo&>(d);
    // Entry 1 is the one that "3 NO" clears.
    compensation_hidden = chooser.Text1[1]->isHidden();
    EXPECT_TRUE(chooser.Text1[4]->isHidden());  // the last "SI" line is not the general one
    chooser.Text1_Click(0);
  });
  ASSERT_FALSE(run_main());
  EXPECT_TRUE(compensation_hidden);
  EXPECT_EQ(frame::state().app_mode, 17);
  EXPECT_EQ(frame::state().help_file, "c:\\K_T_R\\data\\correcciones_sp.chm");
  ASSERT_EQ(drive.boxes().count(), 1u);
  EXPECT_EQ(drive.boxes().asked(0).message.text, frame::text(2107));
}

TEST_F(AppTest, ClosingTheChooserEndsTheProgramWithoutAMessage) {
  drive.write_text(kApplicationList, "17 SI\n18 SI\n");
  // Closes the dialog without a click on any entry, so no mode is chosen.
  platform::set_modal_hook([](QDialog& d) { d.close(); });
  auto end = run_main();
  ASSERT_TRUE(end);
  // The user's own decision to leave is a normal end, so the code is 0.
  EXPECT_EQ(*end, 0);
  EXPECT_EQ(drive.boxes().count(), 0u);
  EXPECT_FALSE(drive.exists(kAborrar));
}

// The date goes into the title block's "Fecha" box, the one the user sees and
// the printout prints.
TEST_F(AppTest, TheSheetApplicationDatesItsTitleBlock) {
  ASSERT_FALSE(start(15));
  auto& v = forms::Vorlan();
  QLineEdit* date = v.Text11.at(4);
  EXPECT_EQ(date->parentWidget(), v.Frame2);
  EXPECT_EQ(date->text(), QDate::currentDate().toString(QStringLiteral("MM-dd-yyyy")));
  // Five boxes share this object name. A box added for the date alone would show up here as a
  // sixth.
  EXPECT_EQ(v.findChildren<QLineEdit*>(QStringLiteral("Text11")).size(), 5);
}

TEST_F(AppTest, TheVideoApplicationLoadsButNeverShowsTheMainWindow) {
  ASSERT_FALSE(start(19));
  // Asked before the form is used below, so that the answer describes what the start-up left.
  EXPECT_TRUE(forms::vorlan_loaded());
  EXPECT_FALSE(forms::Vorlan().isVisible());
  EXPECT_FALSE(forms::Vorlan().Timer2->isActive());
  EXPECT_TRUE(video::Ostiva().isVisible());
  EXPECT_EQ(forms::misco().flex1->rowCount(), 8);
  EXPECT_FALSE(rt::files().is_open(frame::kGeoStoreFile));
  // The help tables stay the Spanish ones opened at start.
  EXPECT_EQ(rt::files().path(frame::kHelpTableFile), "c:\\K_T_R\\data\\textinfo.dat");
}

TEST_F(AppTest, TheVideoApplicationShowsItsVideoWindowWithItsBarBelowIt) {
  ASSERT_FALSE(start(19));
  video::OstivaForm& o = video::Ostiva();
  ASSERT_TRUE(o.isVisible());
  EXPECT_EQ(o.windowTitle(), rt::to_qstring(frame::text(4931)));
  EXPECT_EQ(o.cmdopen->text(), rt::to_qstring(frame::text(5011)));
  EXPECT_TRUE(o.Timer1->isActive());
  EXPECT_EQ(o.clock_interval(), 1);
  EXPECT_TRUE(video::barraminima().isVisible());
  EXPECT_GE(video::barraminima().y(), o.height());  // under the window
  // It is a window of its own, which the user can see and close.
  EXPECT_TRUE(o.isWindow());
  // With this setting Qt ends the event loop when the last visible window closes, which is how
  // closing the video window can end a program whose main window is never shown.
  EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
}

// Two runs in one test: without the configuration file the start-up shows one message, notes that
// there is no machine and has 9600 in the serial settings; with the file its numbers take effect.
TEST_F(AppTest, TheMeasurementApplicationWithoutMachineConfigurationWorksWithoutAMachine) {
  ASSERT_FALSE(start(22));
  ASSERT_EQ(drive.boxes().count(), 1u);
  EXPECT_EQ(drive.boxes().asked(0).message.text, frame::text(1339, 1340));
  EXPECT_EQ(frame::state().no_machine, 1);
  EXPECT_EQ(measurement::machine().serial_settings[2], 9600);

  rt::files().close_all();
  forms::unload_all_forms();
  // The 4800 on the fourth line is expected in serial_settings[2], replacing the 9600 of the first
  // run. The first run also left no_machine at 1, so the 0 below has to come from this one.
  drive.write_text("c:\\K_T_R\\data\\machine_config.dat", " 1 \n 1 \n 2 \n 4800 \n 3 \n 7 \n 2 \n 2 \n 0 \n 0 \n 0 \n 0 \n");
  ASSERT_FALSE(run_main());
  EXPECT_EQ(frame::state().no_machine, 0);
  EXPECT_EQ(measurement::machine().serial_settings[1], 2);
  EXPECT_EQ(measurement::machine().serial_settings[2], 4800);
}

TEST_F(AppTest, TheEntityAndSnapToolbarsAreReadyAfterStartUp) {
  ASSERT_FALSE(start(2));
  auto& selem = forms::Selem();
  for (int i = 1; i <= 9; ++i) EXPECT_FALSE(selem.dos[i]->isHidden()) << i;
  // "Todos" and "Ninguno" are not entity types.
  EXPECT_TRUE(selem.dos[10]->isHidden());
  EXPECT_TRUE(selem.dos[11]->isHidden());
  // The same dark red is expected on one button of each toolbar, the first here and the third on
  // the other.
  EXPECT_EQ(selem.dos[1]->palette().color(QPalette::Button), QColor(128, 0, 0));
  auto& stipo = forms::Stipo();
  for (int i = 1; i <= 4; ++i) EXPECT_FALSE(stipo.dos[i]->isHidden()) << i;
  EXPECT_EQ(stipo.dos[3]->palette().color(QPalette::Button), QColor(128, 0, 0));
  EXPECT_EQ(frame::state().select_groups, 1);
}

// Needs no fixture, as the binary runs in its own process and fails before it uses any installed
// file.
TEST(Binary, AMissingInstallationFolderEndsWithAMessageNamingIt) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KTR_DRIVE_C", "/nonexistent/ktr-drive");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  // The environment has to be set before the start, because a running child does not take over
  // later changes. The offscreen platform lets it run without a display.
  p.setProcessEnvironment(env);
  p.start(KTR_WORKBENCH_BINARY, {});
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_NE(p.exitCode(), 0);
  const QString err = QString::fromLocal8Bit(p.readAllStandardError());
  EXPECT_TRUE(err.contains("/nonexistent/ktr-drive/K_T_R/data")) << err.toStdString();
  EXPECT_TRUE(err.contains("make-installation")) << err.toStdString();
}

namespace {
// The program run as a child on the test's drive.
class ChildRun {
 public:
  // Starts the binary at once, with the drive's root passed in the environment, so a test has to
  // finish its input files before it makes this object.
  explicit ChildRun(const testing_support::TestDrive& drive) : drive_(drive) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KTR_DRIVE_C", QString::fromStdString(drive.root().string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(KTR_WORKBENCH_BINARY, {});
  }
  // Covers a test that stops at a failed assertion: the child would otherwise outlive it and go on
  // using the drive. After a clean end there is nothing to do.
  ~ChildRun() {
    if (p.state() != QProcess::NotRunning) {
      p.kill();  // only the child this test started
      p.waitForFinished(5000);
    }
  }
  // Polls for a file as the sign of progress, since the child reports nothing else: 800 rounds of
  // 25 ms, about 20 seconds. A file left by an earlier run would satisfy it at once, so such files
  // must be removed before the child starts.
  bool wait_for(const char* program_path) {
    for (int i = 0; i < 800 && !drive_.exists(program_path); ++i) {
      // A child that has already ended will not write the file, so the wait is given up early.
      if (p.state() == QProcess::NotRunning) return false;
      QThread::msleep(25);
    }
    // Looks once more, for a file that appeared during the last sleep.
    return drive_.exists(program_path);
  }
  // A termination request ends the run normally, with its clean-up.
  void terminate_and_expect_clean_end() {
    // Shows that the child was still waiting for work; one that had already ended by itself would
    // make the checks below meaningless.
    EXPECT_EQ(p.state(), QProcess::Running);
    p.terminate();
    // A failed ASSERT leaves this function only, not the test that called it, so the caller's
    // remaining checks still run.
    ASSERT_TRUE(p.waitForFinished(10000));
    // A process killed by the signal would count as a crash exit; NormalExit shows that the
    // request was handled inside the program.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_FALSE(drive_.exists(kAborrar));
  }
  QProcess p;

 private:
  // Held by reference, so the drive must outlive the child run.
  const testing_support::TestDrive& drive_;
};
}  // namespace

TEST_F(AppTest, TheProgramStartsItsOnlyApplicationAndCleansUpWhenAskedToEnd) {
  // Curve correction: an application that starts no office.
  drive.write_text(kApplicationList, "17 SI\n");
  // The same start-up in this process shows no box: the child has nothing
  // to wait on but the end of its start-up.
  ASSERT_FALSE(run_main());
  EXPECT_EQ(drive.boxes().count(), 0u);
  // The run in this process leaves forms, open files and both marker files behind. They are
  // cleared away, files closed before they are removed, so that what wait_for finds below can only
  // come from the child.
  forms::unload_all_forms();
  rt::files().close_all();
  drive.remove(kAborrar);
  drive.remove("c:\\K_T_R\\temp\\puntos.dib");
  ChildRun run(drive);
  ASSERT_TRUE(run.p.waitForStarted(10000));
  // puntos.dib is emptied at the end of the main window's start-up.
  ASSERT_TRUE(run.wait_for("c:\\K_T_R\\temp\\puntos.dib"));
  // The list must exist before the request to end, otherwise its absence afterwards would prove
  // nothing.
  ASSERT_TRUE(drive.exists(kAborrar));
  run.terminate_and_expect_clean_end();
  EXPECT_FALSE(drive.exists("c:\\K_T_R\\temp\\puntos.dib"));
}

TEST_F(AppTest, TerminatingTheProgramWhileTheChooserIsOpenCleansUp) {
  drive.write_text(kApplicationList, "17 SI\n18 SI\n");
  ChildRun run(drive);
  ASSERT_TRUE(run.p.waitForStarted(10000));
  // The list of working files is written just before the chooser opens; a
  // request that comes earlier waits for the chooser's event loop.
  ASSERT_TRUE(run.wait_for(kAborrar));
  run.terminate_and_expect_clean_end();
  EXPECT_FALSE(drive.exists("c:\\K_T_R\\temp\\geo.boe"));
}

// A fresh state is the program's fresh start: every start value that the
// start-up relies on before a settings file is read, and the same values
// after a start-up whose activo.prm holds the built-in defaults.
TEST_F(AppTest, AFreshStateHoldsTheStartValuesThatStartUpKeeps) {
  struct Case {
    const char* name;
    // Returning double lets whole numbers, reals and container sizes share one table. The
    // comparisons are exact, so a value that was computed a little off fails.
    std::function<double(const frame::State&, const geometry::Model&)> value;
    double expected;
  };
  using S = const frame::State&;
  using G = const geometry::Model&;
  const Case cases[] = {
      {"active_param_1", [](S s, G) { return s.active_param_1; }, 200.0},
      {"active_param_2", [](S s, G) { return s.active_param_2; }, 1},
      {"active_param_3", [](S s, G) { return s.active_param_3; }, 150.0},
      {"safety_plane_z", [](S s, G) { return s.safety_plane_z; }, 150.0},
      {"active_param_9", [](S s, G) { return s.active_param_9; }, 1.0},
      {"active_param_10", [](S s, G) { return s.active_param_10; }, 5.0},
      {"photo_slot_count", [](S s, G) { return s.photo_slot_count; }, 9},
      {"sequence_count", [](S s, G) { return s.sequence_count; }, 1},
      {"current_sequence", [](S s, G) { return s.current_sequence; }, 1},
      {"geo_header_length", [](S s, G) { return s.geo_header_length; }, 15},
      {"template_sheet_index", [](S s, G) { return s.template_sheet_index; }, 1},
      {"metrolog_conversion_option", [](S s, G) { return s.metrolog_conversion_option; }, 1},
      {"workbook_search_params[3]", [](S s, G) { return s.workbook_search_params[3]; }, 56},
      {"point_check_mode[0]", [](S s, G) { return s.point_check_mode[0]; }, 1},
      {"correction_range_a[1]", [](S s, G) { return s.correction_range_a[1]; }, 1.0},
      {"association_destination_range[1]", [](S s, G) { return s.association_destination_range[1]; }, 1.0},
      {"displacement_row", [](S s, G) { return s.displacement_row; }, -1},
      {"select_points", [](S s, G) { return s.select_points; }, 1},
      {"select_tool_paths", [](S s, G) { return s.select_tool_paths; }, 1},
      {"snap_nearest", [](S s, G) { return s.snap_nearest; }, 1},
      {"snap_end", [](S s, G) { return s.snap_end; }, 0},
      {"start_tension", [](S s, G) { return s.start_tension; }, 1.0},
      {"end_tension", [](S s, G) { return s.end_tension; }, 1.0},
      {"creation_tolerance", [](S s, G) { return s.creation_tolerance; }, 0.01},
      {"view_item_8_flag", [](S s, G) { return s.view_item_8_flag; }, 1},
      {"ordena_ficheros_flag", [](S s, G) { return s.ordena_ficheros_flag; }, 1},
      {"encadena_celdas_flag", [](S s, G) { return s.encadena_celdas_flag; }, 1},
      {"standard_view", [](S s, G) { return s.standard_view; }, 1},
      {"draw_from_store", [](S s, G) { return s.draw_from_store; }, 1},
      {"report_view_option", [](S s, G) { return s.report_view_option; }, 1},
      {"curve_edit_option", [](S s, G) { return s.curve_edit_option; }, 1},
      {"chain_option", [](S s, G) { return s.chain_option; }, 1},
      {"pick_distance_limit", [](S s, G) { return s.pick_distance_limit; }, 0.3},
      {"metrolog_factor", [](S s, G) { return s.metrolog_factor; }, 1.0},
      {"pcdmis_factor", [](S s, G) { return s.pcdmis_factor; }, 1.0},
      {"misco_column_map size", [](S s, G) { return double(s.misco_column_map.size()); }, 101},
      {"opened_workbooks size", [](S s, G) { return double(s.opened_workbooks.size()); }, 11},
      {"view_max_scale", [](S, G g) { return g.view_max_scale; }, 4000.0},
      {"drawn_extents[0]", [](S, G g) { return g.drawn_extents[0]; }, -1000.0},
      {"drawn_extents[3]", [](S, G g) { return g.drawn_extents[3]; }, 1000.0},
      {"iges_extent_table[5][2]", [](S, G g) { return g.iges_extent_table[5][2]; }, 9999.0},
      {"iges_extent_table[6][3]", [](S, G g) { return g.iges_extent_table[6][3]; }, -9999.0},
  };
  // Constructed here and never handed to the start-up, so these values come from the initialisers
  // alone.
  const frame::State fresh;
  const auto model = std::make_unique<geometry::Model>();
  for (const auto& c : cases) EXPECT_EQ(c.value(fresh, *model), c.expected) << c.name << " of a fresh state";

  // The start-up sets nothing else over them.
  drive.write_text(kActivo, activo_with("1"));
  ASSERT_FALSE(start(2));
  for (const auto& c : cases) {
    // rfind from position 0 matches at the beginning only, so this skips both drawn_extents
    // entries and nothing else.
    if (std::string(c.name).rfind("drawn_extents", 0) == 0) continue;  // the first repaint draws the scene
    EXPECT_EQ(c.value(frame::state(), geometry::model()), c.expected) << c.name << " after start-up";
  }
}
