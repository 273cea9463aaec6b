// Whole-file rewrites of the installation's data keep the old file when a
// write fails.
#include <QPlainTextEdit>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <limits>

#include "app/presets.h"
#include "app_fixture.h"
#include "cad_io/file_menu.h"
#include "measurement/metrolog_order.h"
#include "templates/popup_actions.h"
#include "templates/template_commands.h"
#include "forms/side_forms.h"
#include "frame/settings_files.h"
#include "frame/texts.h"
#include "frame/kept_files.h"
#include "machining/datos.h"
#include "commands/options.h"
#include "support/write_fault.h"

using testing_support::FileSizeLimit;

// A value that is no number never reaches the parameters file: it is
// reported once and the file keeps every line as it was.
TEST_F(AppTest, ANonFiniteParameterIsRefusedBeforeTheFileIsTouched) {
  std::string activo;
  for (int i = 1; i <= 16; ++i) activo += std::to_string(100 + i) + ".5 ' line " + std::to_string(i) + "\n";
  drive.write_text("c:\\K_T_R\\data\\activo.prm", activo);
  const std::string before = drive.read("c:\\K_T_R\\data\\activo.prm");
  for (double bad : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    const size_t boxes = error_reports().size();
    frame::rewrite_active_line(12, bad);
    EXPECT_EQ(error_reports().size(), boxes + 1);
    EXPECT_EQ(drive.read("c:\\K_T_R\\data\\activo.prm"), before);
  }
}

TEST_F(AppTest, AFailedRewriteKeepsTheOldFileAndIsReported) {
  rt::Trap t("test ");
  frame::open_message_table(t, 1);
  std::string activo;
  for (int i = 1; i <= 16; ++i) activo += std::to_string(100 + i) + ".5 ' the comment of line " + std::to_string(i) + "\n";
  std::string preset;
  for (int i = 0; i < 342; ++i) preset += "item\n";
  drive.write_text("c:\\K_T_R\\data\\menuacti.tot", preset);
  std::string bar;
  for (int i = 1; i <= 48; ++i) {
    // Appended piece by piece: GCC misreads the sum of these strings as a
    // copy past the end of one.
    bar += std::string(4, '1');
    bar += " jtna ";
    bar += std::string(90, 'a' + char(i % 26));
  }
  struct Case {
    const char* file;
    std::string content;
    rlim_t limit;  // within the old file, so that an in-place write would half succeed
    std::function<void()> rewrite;
  };
  const Case cases[] = {
      {"c:\\K_T_R\\data\\activo.prm", activo, 100, [] { frame::rewrite_active_line(12, 2); }},
      {"c:\\K_T_R\\data\\menuacti.tad", std::string(700, '\x01'), 100, [] { app::opcion1(); }},
      {"c:\\K_T_R\\data\\menudos.dat", bar, 150,
       [] {
         frame::state().current_dos_button = 2;
         forms::Inputtext().Text1->setPlainText("new caption");
         forms::Inputtext().Command1_Click();
       }},
  };
  for (const auto& c : cases) {
    const size_t boxes = drive.boxes().count();
    drive.write_text(c.file, c.content);
    const std::string before = drive.read(c.file);
    {
      FileSizeLimit limit(c.limit);
      c.rewrite();
    }
    EXPECT_EQ(drive.read(c.file), before) << c.file;
    EXPECT_FALSE(testing_support::messages_from(drive.boxes(), boxes).empty()) << c.file;
    // Without the limit the same rewrite goes through.
    c.rewrite();
    EXPECT_NE(drive.read(c.file), before) << c.file;
  }
  // Nothing written on the side is left behind.
  for (const auto& e : std::filesystem::directory_iterator(drive.host("c:\\K_T_R\\data")))
    EXPECT_EQ(e.path().extension().string().find(".new"), std::string::npos) << e.path();
}

// A setting changed through the value dialog whose file cannot be written
// is told once, and the program goes on with the value the file holds.
TEST_F(AppTest, ASettingItsFileCannotKeepKeepsItsOldValue) {
  ASSERT_FALSE(start(2));
  const std::string activo = frame::activo_path();
  auto& s = frame::state();
  const double before = s.safety_plane_z;
  const std::string file = drive.read(activo);
  auto accept = [](const char* typed) {
    commands::open_value_dialog(1, frame::state().safety_plane_z, 5044, 3059, 3060);
    machining::Datos().Text1[0]->setText(typed);
    machining::datosCommand1_Click(0);
  };
  const size_t from = drive.boxes().count();
  {
    testing_support::WriteFault full(ENOSPC, drive.host(activo));
    accept("123.5");
  }
  EXPECT_EQ(s.safety_plane_z, before);
  EXPECT_EQ(drive.read(activo), file);
  EXPECT_EQ(testing_support::messages_from(drive.boxes(), from),
            std::vector<std::string>{frame::write_failure_text(activo, rt::kDiskFull)});
  accept("123.5");
  EXPECT_EQ(s.safety_plane_z, 123.5);
  EXPECT_EQ(lines(activo).at(3), " 123.5  '");
}

// A language switch the parameters file cannot keep is told once, in the
// language in use, and not taken: the next start would speak the old one.
TEST_F(AppTest, ALanguageTheParametersFileCannotKeepIsNotTaken) {
  ASSERT_FALSE(start(2));
  const std::string activo = frame::activo_path();
  const std::string file = drive.read(activo);
  const std::string refused = frame::write_failure_text(activo, rt::kPermissionDenied);
  const size_t from = drive.boxes().count();
  {
    testing_support::WriteFault read_only(EROFS, drive.host(activo));
    commands::verdost_Click(1);
  }
  EXPECT_EQ(frame::state().language, 1);
  EXPECT_EQ(frame::text(8251), rt::from_utf8("El fichero que había antes queda como estaba."));
  EXPECT_EQ(drive.read(activo), file);
  EXPECT_EQ(testing_support::messages_from(drive.boxes(), from), std::vector<std::string>{refused});
  EXPECT_TRUE(forms::Vorlan().verdost.at(0)->isChecked());
  EXPECT_FALSE(forms::Vorlan().verdost.at(1)->isChecked());
  commands::verdost_Click(1);
  EXPECT_EQ(frame::state().language, 2);
  EXPECT_EQ(lines(activo).at(11).rfind(" 2 ", 0), 0u) << lines(activo).at(11);
  EXPECT_TRUE(forms::Vorlan().verdost.at(1)->isChecked());
}

// A start-up whose blanking file cannot be written says so once, naming
// the temp folder, and the program starts all the same.
TEST_F(AppTest, AStartUpThatCannotWriteItsBlankingFileSaysSoOnce) {
  const std::string blanking = "c:\\K_T_R\\temp\\enblanco.dat";
  {
    testing_support::WriteFault full(ENOSPC, drive.host(blanking));
    ASSERT_FALSE(start(2));
  }
  const auto shown = testing_support::messages_from(drive.boxes(), 0);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), frame::working_write_failure_text(blanking, rt::kDiskFull)), 1);
  EXPECT_TRUE(error_reports().empty());
  EXPECT_FALSE(testing_support::anything_beside(drive.host(blanking)));
  EXPECT_TRUE(forms::Vorlan().isVisible());
}

// The exit deletes every working file the run listed, even those the list
// file could not take (its disk full), and the list's failures stopped
// nothing on the way.
TEST_F(AppTest, TheExitDeletesWhatTheRunListedThoughTheListCouldNotTakeIt) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  ASSERT_FALSE(start(2));
  rt::files().close(frame::kAborrarFile);
  rt::files().open_output(frame::kAborrarFile, "/dev/full");
  std::vector<std::string> made;
  for (int k = 0; k < 3000; ++k) {  // more names than the list's buffer holds
    made.push_back("c:\\K_T_R\\temp\\made_by_the_run_" + std::to_string(k) + ".dat");
    if (k % 1000 == 0) drive.write_text(made.back(), "x\n");
    frame::list_for_deletion(made.back());
  }
  drive.boxes().queue(platform::kYes);
  forms::Vorlan().close();
  for (int k = 0; k < 3000; k += 1000) EXPECT_FALSE(drive.exists(made[size_t(k)])) << k;
  EXPECT_TRUE(error_reports().empty());
}

// A start-up on a temp folder with no room left (a small memory filesystem
// mounted there and filled, which needs root) says so once and the main
// window comes up: the list of working files cannot take its names, and
// the blanking file is not left half-written.
TEST_F(AppTest, AStartUpOnAFullTempFolderSaysSoOnceAndGoesOn) {
  const std::string blanking = "c:\\K_T_R\\temp\\enblanco.dat";
  testing_support::SmallFilesystem small(drive.host(blanking).parent_path().string(), "size=64k");
  if (!small.why_not().empty()) GTEST_SKIP() << small.why_not();
  small.fill();
  ASSERT_FALSE(start(2));
  EXPECT_EQ(testing_support::messages_from(drive.boxes(), 0),
            std::vector<std::string>{frame::working_write_failure_text("c:\\K_T_R\\temp\\", rt::kDiskFull)});
  EXPECT_TRUE(forms::Vorlan().isVisible());
  EXPECT_EQ(drive.read(blanking), "");  // as the repaint makes it, no record of it
  EXPECT_FALSE(testing_support::anything_beside(drive.host(blanking)));
}

// The outputs a user keeps and the working lists of the templates, written
// over an earlier one on a full disk and in a folder that refuses writing:
// the earlier file stays byte for byte, nothing is left beside it, and the
// failure is told once, naming the file or the working folder (after the
// question whether to replace it, where one is asked).
TEST_F(AppTest, KeptOutputsOverAnEarlierOneKeepItWhenTheWriteFails) {
  ASSERT_FALSE(start(2));
  const std::string program = "c:\\K_T_R\\temp\\prog.txt";
  drive.write_text(program, "Cabecera\r\nBorde;BRD-1;a;\r\n");
  drive.write_text(frame::text(3665), "1-A\r\n");
  drive.write_text("c:\\K_T_R\\temp\\curv0.mm1", "12.5,-3,0,9\n");
  const std::string list = "c:\\K_T_R\\temp\\orden.txt", report = "c:\\K_T_R\\temp\\informe.csv";
  drive.write_text(list, "cabecera\r\n;P2;\r\n");
  drive.write_text(report, "Tipo;Nombre\r\nE;P1;1\r\nE;P2;2\r\n");
  using Reply = platform::ScriptedDialogs::Reply;
  const struct {
    const char* what;
    std::string path;
    std::vector<Reply> answers;
    std::function<void()> write;
    bool working;  // a working file of the temp folder: the operation stops
  } cases[] = {
      {"Metrolog order", "c:\\K_T_R\\temp\\prog" + frame::text(3662), {rt::Bytes(program)}, measurement::orden_metrolog,
       false},
      {"template", "c:\\K_T_R\\temp\\kept.plt", {rt::Bytes("c:\\K_T_R\\temp\\kept.plt"), platform::kYes},
       templates::guardaplant_Click, false},
      {"zero line program", "c:\\K_T_R\\temp\\zero.iso", {rt::Bytes("c:\\K_T_R\\temp\\zero.iso"), platform::kYes},
       cad_io::escribe_linea_cero, false},
      {"names list", measurement::kNamesListPath.path(), {}, templates::write_names_list, true},
      {"report order's names", "c:\\K_T_R\\temp\\orden" + frame::text(3985), {},
       [&] {
         rt::Bytes out;
         measurement::orden_metrolog_lista(list, report, out);
       },
       true},
  };
  for (const auto& c : cases)
    for (const auto& [err, cause] : {std::pair(ENOSPC, rt::kDiskFull), std::pair(EROFS, rt::kPermissionDenied)}) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(err));
      drive.write_text(c.path, "an earlier output\r\n");
      const std::string old = drive.read(c.path);
      const size_t reports = error_reports().size();
      const auto shown = testing_support::messages_of_refused_write(drive.boxes(), c.answers, drive.host(c.path), err, c.write);
      EXPECT_EQ(drive.read(c.path), old);
      EXPECT_FALSE(testing_support::anything_beside(drive.host(c.path)));
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(shown.back(), c.working ? frame::working_write_failure_text(c.path, cause) : frame::write_failure_text(c.path, cause));
      EXPECT_EQ(std::count(shown.begin(), shown.end(), shown.back()), 1);
      EXPECT_LE(shown.size(), 2u);
      EXPECT_EQ(error_reports().size(), reports);
      // With room on the disk the same output takes the earlier one's place.
      for (const auto& a : c.answers) drive.boxes().queue(a);
      c.write();
      EXPECT_NE(drive.read(c.path), old);
    }
}
