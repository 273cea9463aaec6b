/*
 * Checks which files the program deletes from its temp folder when the main window closes. Most
 * tests start a run, add files to the folder and lines to the open deletion list, queue a yes for
 * the close question, close the window and look at what is left on the drive. The order matters:
 * the list can be printed to only once the run has opened it, and an answer must be queued before
 * the call that asks for it. Other tests cover the path check by itself and the exit of a whole
 * process.
 */
#include <QMenu>
#include <QMenuBar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <system_error>

#include "app/app_files.h"
#include "app/developer_views.h"
#include "startup/application.h"
#include "startup/start.h"
#include "app_fixture.h"
#include "cad_io/curve_commands.h"
#include "cad_io/file_menu.h"
#include "cad_io/iges_menu.h"
#include "commands/auto_vectors.h"
#include "commands/output.h"
#include "commands/panel.h"
#include "commands/panel_create.h"
#include "commands/state.h"
#include "correction/measured_points.h"
#include "geometry/arcs.h"
#include "geometry/chaining.h"
#include "geometry/creation.h"
#include "geometry/fitting.h"
#include "geometry/point_taking.h"
#include "geometry/sampling.h"
#include "geometry/smoothing.h"
#include "geometry/store.h"
#include "geometry/stretch_smoothing.h"
#include "geometry/transforms.h"
#include "machining/contour_records.h"
#include "machining/job_files.h"
#include "machining/path_records.h"
#include "machining/tool_path_records.h"
#include "view/pick_dispatch.h"
#include "view/scene.h"

// The check ignores case and takes either slash. A path that leaves the folder through "..", the
// folder itself and a sibling whose name merely begins with "temp" are all refused.
TEST(WorkingFiles, OnlyFilesInsideTheTempFolderCount) {
  struct Case {
    const char* path;
    bool working;
  };
  const Case cases[] = {{"c:\\K_T_R\\temp\\selec.cur", true},
                        {"C:\\k_t_r\\TEMP\\Selec.Cur", true},
                        {"c:/K_T_R/temp/reg44.dat", true},
                        {"c:\\K_T_R\\data\\activo.prm", false},
                        {"c:\\K_T_R\\temp\\..\\data\\activo.prm", false},
                        {"c:\\K_T_R\\temp\\", false},
                        {"/etc/passwd", false},
                        {"c:\\K_T_R\\tempo\\x.dat", false}};
  for (const auto& c : cases) EXPECT_EQ(forms::is_working_file(c.path), c.working) << c.path;
}

TEST_F(AppTest, ClosingTheMainWindowDeletesTheListedWorkingFilesAndNothingElse) {
  // start returns true when the run did not come up, so a false result is needed before the
  // working files and the list can be used.
  ASSERT_FALSE(start(2));
  // Working files of the run, and a list that also names installation files.
  drive.write_text("c:\\K_T_R\\temp\\selec.cur", "1\n");
  drive.write_text("c:\\K_T_R\\temp\\reg44.dat", "x\n");
  drive.write_text("c:\\K_T_R\\temp\\extra.dat", "made later\n");
  // The list is an open file of the run, so printing a line to it is how a file made later gets
  // deleted. The two lines after this one name files in the data folder, one of them by way of the
  // temp folder, and both must survive.
  rt::files().print(frame::kAborrarFile, "c:\\K_T_R\\temp\\extra.dat");
  rt::files().print(frame::kAborrarFile, "c:\\K_T_R\\data\\activo.prm");
  rt::files().print(frame::kAborrarFile, "c:\\K_T_R\\temp\\..\\data\\jdatos.dat");
  // Made by the start itself; checked here so that its absence after the closing proves a
  // deletion.
  ASSERT_TRUE(drive.exists("c:\\K_T_R\\temp\\geo.boe"));
  drive.boxes().queue(platform::kYes);  // the close question
  forms::Vorlan().close();
  // The deletion list, aborrar.dat, is among the files that must go, so it cannot stay open
  // through the closing on a system that locks open files.
  for (const char* f : {"selec.cur", "reg44.dat", "extra.dat", "aborrar.dat", "geo.boe", "fiche1mm.dat",
                        "mensajes.lis", "enblanko.dat", "enblanco.dat"})
    EXPECT_FALSE(drive.exists(std::string("c:\\K_T_R\\temp\\") + f)) << f;
  // Nothing of the run is left in the temp folder.
  EXPECT_TRUE(std::filesystem::is_empty(drive.host("c:\\K_T_R\\temp")));
  EXPECT_TRUE(drive.exists("c:\\K_T_R\\data\\activo.prm"));
  EXPECT_TRUE(drive.exists("c:\\K_T_R\\data\\jdatos.dat"));
  // Missing listed files are passed over without a report: the question was the only box.
  EXPECT_EQ(drive.boxes().count(), 1u);
  // The message table is open again for the last messages.
  EXPECT_TRUE(rt::files().is_open(frame::kMessageTableFile));
}

TEST_F(AppTest, TheClosingNeverDeletesThroughALinkOutOfTheTempFolder) {
  ASSERT_FALSE(start(2));
  namespace fs = std::filesystem;
  // Lies on the test drive but not in the temp folder, so a deletion that follows a link would
  // show here.
  const fs::path outside = drive.root() / "outside";
  fs::create_directories(outside);
  for (const char* f : {"victim.txt", "target.txt"}) {
    std::ofstream(outside / f) << "keep";
  }
  const fs::path temp = drive.host("c:\\K_T_R\\temp");
  // Two ways out of the folder: a linked directory in the middle of a path and a link as the file
  // itself. By their text alone both listed paths lie inside the temp folder.
  fs::create_directory_symlink(outside, temp / "link");
  fs::create_symlink(outside / "target.txt", temp / "alias.txt");
  drive.write_text("c:\\K_T_R\\temp\\own.dat", "x\n");
  for (const char* line : {"c:\\K_T_R\\temp\\link\\victim.txt", "c:\\K_T_R\\temp\\alias.txt", "c:\\K_T_R\\temp\\own.dat"})
    rt::files().print(frame::kAborrarFile, line);
  drive.boxes().queue(platform::kYes);
  forms::Vorlan().close();
  EXPECT_TRUE(fs::exists(outside / "victim.txt"));
  EXPECT_TRUE(fs::exists(outside / "target.txt"));
  // An ordinary listed file goes, which shows that the list was worked through and the two targets
  // were not kept merely because nothing was deleted.
  EXPECT_FALSE(drive.exists("c:\\K_T_R\\temp\\own.dat"));
}

TEST_F(AppTest, ListLinesMarkedNotToDeleteAreKept) {
  ASSERT_FALSE(start(2));
  struct Case {
    const char* name;
    bool kept;
  };
  // The marker is looked for in the upper-case line.
  const Case cases[] = {{"keep_NO_BORRAR.dat", true}, {"no_borrar_too.dat", true}, {"No_Borrar3.dat", true},
                        {"no borrar.dat", false},     {"plain.dat", false}};
  // All five files are listed, so only the marker in the name decides. It needs the underscore:
  // "No_Borrar3.dat" is kept, while "no borrar.dat" with a blank is deleted.
  for (const auto& c : cases) {
    const std::string path = std::string("c:\\K_T_R\\temp\\") + c.name;
    drive.write_text(path, "x\n");
    rt::files().print(frame::kAborrarFile, path);
  }
  drive.boxes().queue(platform::kYes);
  forms::Vorlan().close();
  for (const auto& c : cases) EXPECT_EQ(drive.exists(std::string("c:\\K_T_R\\temp\\") + c.name), c.kept) << c.name;
}

TEST_F(AppTest, ApplicationModeOneFortyThreeKeepsTheWorkingFiles) {
  struct Case {
    int mode;
    bool touched;
  };
  const char* files[] = {"lisdefil.dat", "repaso.1", "repasu.1", "puntos.dib"};
  // Mode 17 is the counterpart that shows the same files being emptied by the start and removed by
  // the closing, so that the result for 143 means something.
  for (const Case c : {Case{143, false}, Case{17, true}}) {
    SCOPED_TRACE(c.mode);
    // Forms, open files and state are cleared before the files are written, so the second round
    // begins like the first and finds no file still held by the earlier run.
    forms::unload_all_forms();
    rt::files().close_all();
    frame::state() = {};
    for (const char* f : files) drive.write_text(std::string("c:\\K_T_R\\temp\\") + f, "kept\n");
    // The decimal comma must be read as 0.25 in both modes, so skipping the working files does not
    // skip the settings.
    drive.write_text("c:\\K_T_R\\data\\vdatos.dat", "3 0,25 'comma\n");
    ASSERT_FALSE(start(c.mode));
    for (const char* f : files) EXPECT_EQ(drive.read(std::string("c:\\K_T_R\\temp\\") + f).empty(), c.touched) << f;
    // The hover texts are not opened, the message buttons not read.
    EXPECT_EQ(rt::files().is_open(frame::kHoverTableFile), c.touched);
    EXPECT_DOUBLE_EQ(frame::state().real_settings[frame::kCheckedMoveStart], 0.25);
    drive.boxes().queue(platform::kYes);
    forms::Vorlan().close();
    // The closing keeps the run's files in mode 143 only.
    EXPECT_EQ(drive.exists("c:\\K_T_R\\temp\\aborrar.dat"), !c.touched);
    EXPECT_EQ(drive.exists("c:\\K_T_R\\temp\\lisdefil.dat"), !c.touched);
  }
}

TEST_F(AppTest, TheExitEndsTheProcessCleanlyAfterTheMenusWereShown) {
  // In this style the child runs the test program anew up to the death test instead of going on
  // from a fork, which matters when the parent has threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto child = [&] {
    // The test's own application ends; the program's takes its place.
    qApp->~QApplication();
    // QApplication keeps references to argc and argv, so they are declared outside the block and
    // outlive it.
    int argc = 1;
    char name[] = "workbench";
    char* argv[] = {name, nullptr};
    {
      // The block ends the application before the process exits, so the statics are destroyed with
      // no application left.
      startup::Application application(argc, argv);
      drive.write_text(kApplicationList, "17 SI\n");
      // Leaves at once with code 3, so a failed start cannot pass for the expected 0.
      if (run_main()) std::_Exit(3);
      QMenu* menu = forms::Vorlan().menuBar()->actions().front()->menu();
      // Shows a real menu popup, so the exit has to deal with menu windows that were in use.
      menu->popup(QPoint(10, 10));
      QCoreApplication::processEvents();
      drive.boxes().queue(platform::kYes);
      forms::Vorlan().fin_de_programa_Click();
      QCoreApplication::processEvents();
    }
    // The exit skips the fixture's end, which would remove the drive.
    std::error_code ec;
    // The overload with an error code does not throw, so a failed removal cannot change the exit
    // code.
    std::filesystem::remove_all(drive.root().parent_path(), ec);
    std::exit(0);  // the forms' statics end after the application
  };
  // The empty pattern matches any error output; the exit code alone decides.
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

// The declared temp files of a run, each made as the run makes it: those of
// the start list or kept open by the run directly, the others by the routine
// that creates them, which lists them then. After the closing none is left.
TEST_F(AppTest, EveryDeclaredTempFileARunMakesIsGoneAfterTheClosing) {
  // Written before the start, which reads the setting and makes the two laser files only under it.
  drive.write_text("c:\\K_T_R\\data\\jdatos.dat", "81 1 'laser\n");
  ASSERT_FALSE(start(2));
  // Names are compared in upper case, as the same path may be spelled with different case in the
  // lists.
  std::set<std::string> known;
  for (const rt::Bytes& p : startup::working_files()) known.insert(rt::upper(p));
  for (const frame::TempFile& f : frame::kRunFiles) known.insert(rt::upper(f.path()));
  // Files that the closing must know without any routine listing them. The loop below checks that
  // each is known and then writes those the run has not made, so that the closing has something to
  // delete.
  const rt::Bytes named[] = {
      geometry::kIgesHandOverPath, geometry::kIgesPolesPath, geometry::kDensePointsPath,
      geometry::kThinnedPointsPath, geometry::kSampledPath, geometry::kContourDumpPath,
      geometry::kTextBlockPath, geometry::kCurveParametersPath, geometry::kStoredPointsPath,
      geometry::kSmoothingBlockPath, geometry::kReplacementCopyPath, geometry::kStretchSamplesPath,
      geometry::kSecondBlockPath, geometry::kReplacementPath, geometry::zone_copy_path(1),
      geometry::zone_copy_path(2), machining::kPrevMovesFile, machining::kSegmentsFile, machining::kTopBoxesFile,
      machining::kBoxesFile, machining::kZonesFile, machining::repass_path(1), machining::kContourRecordsPath,
      machining::kToolPathPointsFile, machining::kToolPathIndexFile, machining::kOperationsPath,
      machining::kFirstPassPath, correction::kEnteredPointsFile, correction::kCompletedPointsFile,
      view::kDrawingPointsPath, view::kSelectedCurvesPath, view::kSelectedCurvesBPath, view::kSelectedPointsPath,
      view::kSelectedPathsPath, view::kSelectedGuidesPath, view::kSelectedCorrectionPath, view::kBlankingPath,
      view::kCandidateListPath, view::kPickListPath, commands::kAutoVectorsPath, app::kStartNotePath,
      app::kFileListPath, app::kElementFiltersPath, frame::kGeoStore, frame::kCurveCache, frame::kMessageLog,
      frame::kBlankingCopy};
  for (const rt::Bytes& p : named) {
    EXPECT_TRUE(known.count(rt::upper(p))) << p << " is deleted only when listed where it is made";
    if (!drive.exists(p)) drive.write_text(p, "x\n");
  }

  // Programs with LF line ends, as the NC read copies such a file.
  std::ofstream(drive.host("c:\\K_T_R\\temp\\p.iso"), std::ios::binary) << "G0 X0 Y0\nG1 X10\n";
  std::ofstream(drive.host("c:\\K_T_R\\temp\\p.igs"), std::ios::binary) << "not an IGES file\n";
  auto& g = geometry::model();
  // Pairs a path with the action that makes it. Entries run in order, and an empty action means
  // that the start or an earlier entry has already made the file.
  struct Made {
    rt::Bytes path;
    std::function<void()> make;
  };
  const Made made[] = {
      {view::kLaserGroupsPath, [] {}},  // by the start, under setting 81
      {view::kLaserLinePath, [] {}},
      {geometry::kChainPath, [] {
         // Makes the chain file under file number 38; the close that follows gives the number
         // back.
         geometry::open_chain(38);
         rt::files().close(38);
       }},
      {geometry::kResultPath, [] { geometry::take_point(269, 0, 0, 0); }},
      {geometry::kPointListPath, [&] {
         // The points are counted from 1, so slot 0 stays unused and its flag is 0. The three do
         // not lie on one line, as an axis system through three points needs.
         g.axis_points[1] = {0, 0, 0, 0};
         g.axis_points[2] = {0, 10, 0, 0};
         g.axis_points[3] = {0, 0, 10, 0};
         g.axis_point_taken = {0, 1, 1, 1};
         geometry::eje_por_3_ptos();
       }},
      {geometry::kPointListingPath, [&] {
         // The empty first element makes the real points start at index 1; the count of 3 leaves
         // it out.
         g.picked_points = {{}, {0, 0, 0, 0}, {0, 10, 0, 0}, {0, 0, 10, 0}};
         g.picked_point_count = 3;
         int result = 0;
         geometry::crear_curvas(result);
       }},
      {geometry::kArcPath, [] {}},  // beside the point listing
      {machining::kContourStepsFile, [] { app::misco_1(); }},  // the walk of an empty index
      {cad_io::kLineEndCopy, [this] {
         drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\p.iso"));
         cad_io::leeiso_Click();
       }},
      {cad_io::kWorkList, [this] {
         drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\p.igs"));
         cad_io::leeiges_Click();
       }},
      {cad_io::kChainEntriesPath, [] {
         // The command is set before the stage runs, as current and as pending alike. The file is
         // made even though the stage is then cancelled.
         commands::state().current_command = commands::state().pending_command = 139;
         int16_t cancel = 17;
         commands::chain_stage(cancel);
       }},
      {commands::kGuideListPath, [] {
         // The page is reset first, as earlier entries may have left another one. This one
         // sequence of clicks makes all three guide lists, which is why the next two actions are
         // empty.
         commands::state().menu_page = 0;
         commands::uno_Click(9);
         commands::uno_Click(5);  // 149
         commands::uno_Click(16);
       }},
      {commands::kGuideListTadPath, [] {}},
      {commands::kGuideListTaePath, [] {}},
      {app::kControlListPath, [] { app::saca_restrings(); }},
  };
  // The file must exist right after its action, or its absence after the closing would prove
  // nothing. No answer may be left over either: it would be taken by a later question, in the end
  // by the close question.
  for (const Made& m : made) {
    m.make();
    EXPECT_TRUE(drive.exists(m.path)) << m.path;
    ASSERT_EQ(drive.boxes().pending(), 0u) << m.path;
  }
  drive.boxes().queue(platform::kYes);  // the close question
  forms::Vorlan().close();
  for (const rt::Bytes& p : named) EXPECT_FALSE(drive.exists(p)) << p;
  for (const Made& m : made) EXPECT_FALSE(drive.exists(m.path)) << m.path;
}
