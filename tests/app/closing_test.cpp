#include <QMenu>
#include <QMenuBar>
#include <fstream>

#include "startup/application.h"
#include "app_fixture.h"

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
  ASSERT_FALSE(start(2));
  // Working files of the run, and a list that also names installation files.
  drive.write_text("c:\\K_T_R\\temp\\selec.cur", "1\n");
  drive.write_text("c:\\K_T_R\\temp\\reg44.dat", "x\n");
  drive.write_text("c:\\K_T_R\\temp\\extra.dat", "made later\n");
  rt::files().print(frame::kAborrarFile, "c:\\K_T_R\\temp\\extra.dat");
  rt::files().print(frame::kAborrarFile, "c:\\K_T_R\\data\\activo.prm");
  rt::files().print(frame::kAborrarFile, "c:\\K_T_R\\temp\\..\\data\\jdatos.dat");
  ASSERT_TRUE(drive.exists("c:\\K_T_R\\temp\\geo.boe"));
  drive.boxes().queue(platform::kYes);  // the close question
  forms::Vorlan().close();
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
  const fs::path outside = drive.root() / "outside";
  fs::create_directories(outside);
  for (const char* f : {"victim.txt", "target.txt"}) {
    std::ofstream(outside / f) << "keep";
  }
  const fs::path temp = drive.host("c:\\K_T_R\\temp");
  fs::create_directory_symlink(outside, temp / "link");
  fs::create_symlink(outside / "target.txt", temp / "alias.txt");
  drive.write_text("c:\\K_T_R\\temp\\own.dat", "x\n");
  for (const char* line : {"c:\\K_T_R\\temp\\link\\victim.txt", "c:\\K_T_R\\temp\\alias.txt", "c:\\K_T_R\\temp\\own.dat"})
    rt::files().print(frame::kAborrarFile, line);
  drive.boxes().queue(platform::kYes);
  forms::Vorlan().close();
  EXPECT_TRUE(fs::exists(outside / "victim.txt"));
  EXPECT_TRUE(fs::exists(outside / "target.txt"));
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
  for (const Case c : {Case{143, false}, Case{17, true}}) {
    SCOPED_TRACE(c.mode);
    forms::unload_all_forms();
    rt::files().close_all();
    frame::state() = {};
    for (const char* f : files) drive.write_text(std::string("c:\\K_T_R\\temp\\") + f, "kept\n");
    drive.write_text("c:\\K_T_R\\data\\vdatos.dat", "3 0,25 'comma\n");
    ASSERT_FALSE(start(c.mode));
    for (const char* f : files) EXPECT_EQ(drive.read(std::string("c:\\K_T_R\\temp\\") + f).empty(), c.touched) << f;
    // The hover texts are not opened, the message buttons not read.
    EXPECT_EQ(rt::files().is_open(frame::kHoverTableFile), c.touched);
    EXPECT_DOUBLE_EQ(frame::state().real_settings[3], 0.25);
    drive.boxes().queue(platform::kYes);
    forms::Vorlan().close();
    // The closing keeps the run's files in mode 143 only.
    EXPECT_EQ(drive.exists("c:\\K_T_R\\temp\\aborrar.dat"), !c.touched);
    EXPECT_EQ(drive.exists("c:\\K_T_R\\temp\\lisdefil.dat"), !c.touched);
  }
}

TEST_F(AppTest, TheExitEndsTheProcessCleanlyAfterTheMenusWereShown) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto child = [&] {
    // The test's own application ends; the program's takes its place.
    qApp->~QApplication();
    int argc = 1;
    char name[] = "workbench";
    char* argv[] = {name, nullptr};
    {
      startup::Application application(argc, argv);
      drive.write_text(kApplicationList, "17 SI\n");
      if (run_main()) std::_Exit(3);
      QMenu* menu = forms::Vorlan().menuBar()->actions().front()->menu();
      menu->popup(QPoint(10, 10));
      QCoreApplication::processEvents();
      drive.boxes().queue(platform::kYes);
      forms::Vorlan().fin_de_programa_Click();
      QCoreApplication::processEvents();
    }
    std::exit(0);  // the forms' statics end after the application
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}
