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
