#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/drive.h"
#include "runtime/files.h"
#include "runtime/text.h"

namespace fs = std::filesystem;

namespace {

class Drive : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    root_ = fs::path(dir_.path().toStdString()) / "drive_c";
    fs::create_directories(root_ / "K_T_R" / "Temp");
    fs::create_directories(root_ / "K_T_R" / "data");
    std::ofstream(root_ / "K_T_R" / "Temp" / "Geo.Boe") << "x";
    std::ofstream(root_ / "K_T_R" / "data" / "Ñandú.dat") << "x";
    platform::set_drive_c_root(root_);
  }
  void TearDown() override {
    rt::files().close_all();
    rt::set_path_resolver([](const std::string& p) { return fs::path(p); });
    platform::set_drive_c_root({});
  }

  QTemporaryDir dir_;
  fs::path root_;
};

TEST_F(Drive, MapsProgramPathsUnderTheDriveFolder) {
  struct Case {
    const char* path;  // code page 1252
    fs::path host;     // below the drive folder
  } cases[] = {
      {"c:\\K_T_R\\temp\\geo.boe", "K_T_R/Temp/Geo.Boe"},
      {"C:\\k_t_r\\TEMP\\GEO.BOE", "K_T_R/Temp/Geo.Boe"},
      {"C:/K_T_R/temp/geo.boe", "K_T_R/Temp/Geo.Boe"},
      {"c:\\K_T_R\\temp\\Nuevo.DAT", "K_T_R/Temp/Nuevo.DAT"},         // a new file keeps its case
      {"c:\\K_T_R\\Otra\\Sub\\x.txt", "K_T_R/Otra/Sub/x.txt"},        // so do new folders
      {"c:\\K_T_R\\DATA\\\xF1\x41ND\xDA.DAT", "K_T_R/data/Ñandú.dat"},  // accents without regard to case
      {"c:\\K_T_R\\.\\temp\\\\geo.boe", "K_T_R/Temp/Geo.Boe"},
      {"c:\\K_T_R\\data\\..\\temp\\geo.boe", "K_T_R/Temp/Geo.Boe"},
      {"c:\\..\\..\\etc\\passwd", "etc/passwd"},                      // never above the drive
      {"c:\\K_T_R\\..\\..\\..\\x", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::map_path(c.path), root_ / c.host) << c.path;
  EXPECT_EQ(platform::map_path("c:\\"), root_);
}

// The folders of a path are looked up once; the file itself and another
// drive folder never come from that memory.
TEST_F(Drive, FilesMadeLaterAndAnotherDriveFolderAreMatchedAfresh) {
  const std::string program = "c:\\K_T_R\\data\\nuevo.dat";
  EXPECT_EQ(platform::map_path(program), root_ / "K_T_R/data/nuevo.dat");
  std::ofstream(root_ / "K_T_R" / "data" / "Nuevo.DAT") << "x";
  EXPECT_EQ(platform::map_path(program), root_ / "K_T_R/data/Nuevo.DAT");
  fs::remove(root_ / "K_T_R" / "data" / "Nuevo.DAT");
  EXPECT_EQ(platform::map_path(program), root_ / "K_T_R/data/nuevo.dat");

  const fs::path other = fs::path(dir_.path().toStdString()) / "other_c";
  fs::create_directories(other / "k_t_r" / "DATA");
  platform::set_drive_c_root(other);
  EXPECT_EQ(platform::map_path(program), other / "k_t_r/DATA/nuevo.dat");
  platform::set_drive_c_root(root_);
  EXPECT_EQ(platform::map_path(program), root_ / "K_T_R/data/nuevo.dat");

  // A folder made again under another case is found under its new name.
  fs::remove_all(root_ / "K_T_R" / "data");
  fs::create_directories(root_ / "K_T_R" / "DATA");
  EXPECT_EQ(platform::map_path(program), root_ / "K_T_R/DATA/nuevo.dat");
  // And so is a file in it while the folder met before is gone, or back
  // under its first name beside it.
  std::ofstream(root_ / "K_T_R" / "DATA" / "nuevo.dat") << "x";
  EXPECT_EQ(platform::map_path(program), root_ / "K_T_R/DATA/nuevo.dat");
  fs::create_directories(root_ / "K_T_R" / "data");
  EXPECT_EQ(platform::map_path(program), root_ / "K_T_R/data/nuevo.dat");
}

TEST_F(Drive, DotDotStaysInsideADriveFolderGivenWithATrailingSlash) {
  platform::set_drive_c_root(root_.string() + "/");
  const fs::path mapped = platform::map_path("c:\\K_T_R\\..\\..\\x");
  EXPECT_EQ(fs::weakly_canonical(mapped), fs::weakly_canonical(root_ / "x"));
}

TEST_F(Drive, HostPathsPassThrough) {
  EXPECT_FALSE(platform::is_drive_path("/home/u/pieza.igs"));
  EXPECT_FALSE(platform::is_drive_path("d:\\x"));
  EXPECT_TRUE(platform::is_drive_path("C:/x"));
  EXPECT_EQ(platform::map_path("/home/u/Pieza \xE9.igs"), fs::path("/home/u/Pieza é.igs"));
  EXPECT_EQ(platform::map_path("relativo/a.txt"), fs::path("relativo/a.txt"));
}

TEST_F(Drive, TheEnvironmentChoosesTheFolderUnlessOverridden) {
  const char* old = std::getenv("KTR_DRIVE_C");
  const std::string saved = old ? old : "";
  platform::set_drive_c_root({});
  setenv("KTR_DRIVE_C", "/srv/ktr/drive_c", 1);
  EXPECT_EQ(platform::drive_c_root(), fs::path("/srv/ktr/drive_c"));
  unsetenv("KTR_DRIVE_C");
  EXPECT_EQ(platform::drive_c_root().filename(), "drive_c");
  platform::set_drive_c_root(root_);
  EXPECT_EQ(platform::drive_c_root(), root_);
  if (old) setenv("KTR_DRIVE_C", saved.c_str(), 1);
}

TEST_F(Drive, FileChannelsUseTheMapping) {
  platform::install_path_mapping();
  rt::files().open_output(3, "c:\\K_T_R\\TEMP\\lista.TXT");
  rt::files().print(3, "uno");
  rt::files().close(3);
  EXPECT_TRUE(fs::exists(root_ / "K_T_R" / "Temp" / "lista.TXT"));
  EXPECT_TRUE(rt::file_exists("C:/k_t_r/temp/LISTA.txt"));
  EXPECT_EQ(rt::dir("c:\\k_t_r\\temp", "*.txt"), std::vector<std::string>{"lista.TXT"});
  EXPECT_EQ(rt::dir("c:\\K_T_R\\data", "\xD1*"), std::vector<std::string>{"\xD1\x61nd\xFA.dat"});
  rt::files().open_input(4, "c:\\k_t_r\\temp\\lista.txt");
  EXPECT_EQ(rt::files().line_input(4), "uno");
  rt::files().close(4);
  rt::kill("c:\\K_T_R\\temp\\LISTA.TXT");
  EXPECT_FALSE(fs::exists(root_ / "K_T_R" / "Temp" / "lista.TXT"));
}

// What a file dialog gives back is named as the program names its files:
// inside the drive folder (as set, or as the file system resolves a link to
// it) in the drive's form; elsewhere, or where that form could not name the
// file, as it came.
TEST_F(Drive, DialogAnswersInsideTheDriveFolderTakeTheDriveForm) {
  const fs::path link = root_.parent_path() / "link_c";
  fs::create_directory_symlink(root_, link);
  platform::set_drive_c_root(link);
  const QString l = QString::fromStdString(link.string());
  const QString real = QString::fromStdString(fs::canonical(root_).string());
  struct Case {
    QString host;
    std::string expected;  // code page 1252
  } cases[] = {
      {l + "/K_T_R/Temp/Geo.Boe", "c:\\K_T_R\\Temp\\Geo.Boe"},
      {real + "/K_T_R/Temp/Geo.Boe", "c:\\K_T_R\\Temp\\Geo.Boe"},
      {l + "/K_T_R/data/" + QString::fromUtf8("Ñandú.dat"), "c:\\K_T_R\\data\\\xd1" "and\xfa.dat"},
      {l + "//K_T_R/./Temp/", "c:\\K_T_R\\Temp"},
      {l, "c:\\"},
      {l + "_other/x.txt", (l + "_other/x.txt").toStdString()},
      {"/tmp/informe.rtf", "/tmp/informe.rtf"},
      {l + "/K_T_R/a\\b.txt", (l + "/K_T_R/a\\b.txt").toStdString()},
      {l + QString::fromUtf8("/K_T_R/日本.txt"), rt::from_qstring(l + QString::fromUtf8("/K_T_R/日本.txt"))},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::drive_path_of(c.host), c.expected) << c.host.toStdString();
  // The drive form reads back to the very file.
  EXPECT_TRUE(fs::equivalent(platform::map_path(platform::drive_path_of(real + "/K_T_R/data/" + QString::fromUtf8("Ñandú.dat"))),
                             root_ / "K_T_R" / "data" / "Ñandú.dat"));
}

}  // namespace
