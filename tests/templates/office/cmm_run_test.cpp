// Template runs over Metrolog and Tutor reports into a real workbook through
// a real headless office: values side by side and down a column, signs,
// comments, a missing feature, a file of another kind, cells written twice,
// a read-only name and a failed save asked again, a cancel, a missing
// sheet, and the workbooks the run opened closed by object while the user's
// own stay. Each saved workbook is read back by python3-openpyxl.

#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QProcess>
#include <filesystem>
#include <fstream>

#include "app/app_fixture.h"
#include "frame/numbered_settings.h"
#include "frame/texts.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "templates/assignments.h"
#include "templates/cmm_run.h"
#include "templates/grid_state.h"
#include "templates/menu_actions.h"
#include "templates/report_state.h"
#include "templates/template_commands.h"
#include "templates/template_run.h"
#include "templates/workbook_open.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::string metrolog(const char* pt1_x, const char* p2_y) {
  std::string r = "Elemento;Nom. Elem.;Car.;Med.;Nom.;Desv.;Tol-;Tol+;FueraTol;\r\n";
  if (pt1_x) r += "Punto;PT1;X;"s + pt1_x + ";10.000;0.012;-0.050;0.050;0.000;\r\n";
  r += "Punto;PT1;Y;20.1;20.0;0.1;-0.05;0.05;0.05;\r\n";
  r += "Punto;P2;Y;"s + p2_y + ";0;0;-0.05;0.05;0;\r\n";
  return r;
}

std::string tutor(const char* x, const char* dev) {
  return "TUTOR RESULTS\r\n\r\n# PT1 PICK Ref. Sys 1\r\n      MED.      TEO.      DEV\r\nX "s + x + " 10.000 " + dev +
         " 0.050 -0.050\r\n\r\n";
}

class CmmRunOffice : public AppTest {
 protected:
  CmmRunOffice() {
    templates::grid_state() = {};
    templates::template_state() = {};
    templates::report_state() = {};
    templates::sheet_workbook_path().clear();
    app::set_spreadsheet_factory(nullptr);
    EXPECT_EQ(start(14), std::nullopt);
    templates::ejecuplant_metrolog_b() = templates::ejecuplant_metrolog_run;
    templates::ejecuplant_tutor_b() = templates::ejecuplant_tutor_run;
    QProcess::execute("/usr/bin/python3", {KTR_SOURCE_DIR "/tests/templates/peer_workbook.py", "make",
                                           QString::fromStdString(host("plantilla.xlsx").string())});
    drive.boxes().queue(rt::Bytes(temp("plantilla.xlsx")));
    templates::openoutput_Click();
    templates::Hojas2_Click(1);
  }
  ~CmmRunOffice() override { frame::state().excel_app.reset(); }

  static std::string temp(const std::string& name) { return "c:\\K_T_R\\temp\\" + name; }
  fs::path host(const std::string& name) { return drive.host("c:\\K_T_R\\temp") / name; }
  void put(const std::string& name, const std::string& text) { std::ofstream(host(name), std::ios::binary) << text; }

  void choose(const std::vector<std::string>& names) {
    std::string answer = "c:\\K_T_R\\temp";
    for (const auto& n : names) answer += "\0"s + n;
    drive.boxes().queue(rt::Bytes(answer));
    templates::cogemult_Click();
  }
  static void assign(int col, int row, int horizontal, int span, const char* label, const char* axis, const char* head,
                     int sign = 0) {
    templates::append_assignment({0, 0, col, row, horizontal, sign, span, label, axis, head});
  }
  std::vector<std::string> messages() {
    std::vector<std::string> m;
    for (const auto& r : drive.boxes().records())
      if (r.kind == platform::ScriptedDialogs::Record::kMessage) m.push_back(r.message.text);
    return m;
  }
  QJsonObject peer(const std::string& name) {
    QProcess p;
    p.start("/usr/bin/python3", {KTR_SOURCE_DIR "/tests/templates/peer_workbook.py", "read",
                                 QString::fromStdString(host(name).string())});
    p.waitForFinished(60000);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
  }
  static QJsonValue field(const QJsonObject& book, const char* cell, const char* f = "value") {
    return book["Datos"].toObject()[cell].toObject()[f];
  }
  std::string log() {
    std::ifstream in(drive.host(templates::run_log_path()), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

TEST_F(CmmRunOffice, MetrologReportsSideBySideWithCommentsAMissingFeatureAndAFileOfAnotherKind) {
  auto& v = forms::Vorlan();
  v.verdos.at(33)->setChecked(true);
  v.verdos.at(34)->setChecked(false);
  put("p1.TXT", metrolog("10.012", "-0.012"));
  put("p2.TXT", metrolog("10.045", "0.012"));
  put("p3.TXT", metrolog(nullptr, "-abc"));
  put("p4.rtf", "{\\rtf1 not a Metrolog report}");
  assign(2, 5, 0, 0, "PT1", "X", "MED");                 // C6, D6, E6, F6
  assign(9, 2, 1, 1, "P2", "Y", "MED", 2);               // J3, J5, J7, J9, sign inverted
  assign(11, 2, 0, 0, "PT1", "X", "TOL(MINUS)", 1);      // L3.., without sign
  choose({"p1.TXT", "p2.TXT", "p3.TXT", "p4.rtf"});
  drive.boxes().queue(rt::Bytes(temp("salida.xlsx")));
  templates::ejecuplant_Click();
  // The file of another kind is told once, before the save.
  ASSERT_EQ(messages(), (std::vector<std::string>{frame::text(8151) + "\r" + frame::text(7690) + temp("p4.rtf"),
                                                  frame::text(2531, 2532) + templates::run_log_path()}));
  ASSERT_TRUE(fs::exists(host("salida.xlsx")));

  auto& sheet = *v.Flex2;
  EXPECT_EQ(sheet.text(5, 2), "10.012");
  EXPECT_EQ(sheet.text(5, 3), "10.045");
  EXPECT_EQ(sheet.text(5, 4), "");  // no PT1 X in the third report
  EXPECT_EQ(sheet.text(5, 5), "");  // not a Metrolog report
  EXPECT_TRUE(sheet.cell_bold(5, 4));
  EXPECT_EQ(sheet.cell_fore_color(5, 4), forms::rgb(128, 0, 0));
  EXPECT_EQ(sheet.text(2, 9), " 0.012");
  EXPECT_EQ(sheet.text(4, 9), "-0.012");
  EXPECT_EQ(sheet.text(6, 9), "");  // "-abc" is no value: its line is left out, and named in the log
  EXPECT_EQ(sheet.text(2, 11), " 0.050");

  // One four-line entry for the missing feature, one line for the other file.
  const std::string l = log();
  EXPECT_NE(l.find(frame::text(3751) + "PT1 X MED\r\n" + frame::text(3752) + "c:\\K_T_R\\temp\\p3.TXT" +
                   frame::text(3753) + "PT1\r\n" + std::string(templates::kLogSeparator) + "\r\n"),
            std::string::npos)
      << l;
  EXPECT_NE(l.find(frame::text(7690) + "c:\\K_T_R\\temp\\p4.rtf"), std::string::npos) << l;
  EXPECT_NE(l.find(frame::text(6909) + "c:\\K_T_R\\temp\\p3.TXT" + frame::text(6910) + "3" + frame::text(7282) + "1"),
            std::string::npos)
      << l;

  const QJsonObject book = peer("salida.xlsx");
  // Numbers, as typed into the office, with the entry for numbers at its default.
  EXPECT_EQ(field(book, "C6").toDouble(), 10.012);
  EXPECT_EQ(field(book, "D6").toDouble(), 10.045);
  EXPECT_EQ(field(book, "J5").toDouble(), -0.012);
  EXPECT_TRUE(field(book, "J5", "number").toBool());
  EXPECT_EQ(field(book, "C6", "comment").toString().toStdString(), "PT1 - X - MED / 10.012 - ");
  EXPECT_EQ(field(book, "A1").toString().toStdString(), "Pieza");
  EXPECT_EQ(field(book, "H6").toString().toStdString(), "keep");

  // The run closed the workbook it opened; the single-report flags are clear.
  auto& xl = *frame::state().excel_app;
  for (int i = 1; i <= xl.Workbooks().Count(); ++i)
    EXPECT_EQ(rt::upper(xl.Workbooks().Item(i).FullName()).find("SALIDA"), std::string::npos);
  EXPECT_EQ(templates::template_state().run_single_file, 0);
  EXPECT_EQ(templates::grid_state().template_run_done, 1);
}

TEST_F(CmmRunOffice, TutorReportsSignsCellsWrittenTwiceAndNumbers) {
  frame::state().int_settings[frame::kRunNumbersAsNumbers] = 1;
  forms::Vorlan().verdos.at(33)->setChecked(false);
  put("t1.MEA", tutor("10.012", "12"));
  put("t2.MEA", tutor("9.988", "-12"));
  put("t3.mea", tutor("10.5", "abc"));
  assign(2, 5, 0, 2, "# PT1 PICK", "X", "MED");     // C6, F6, I6
  assign(2, 8, 0, 0, "# PT1 PICK", "X", "DESV", 2); // C9, D9, E9
  assign(3, 8, 0, 0, "# PT1 PICK", "X", "DESV");    // D9 again
  choose({"t1.MEA", "t2.MEA", "t3.mea"});
  drive.boxes().queue(rt::Bytes(temp("tutor.xlsx")));
  templates::ejecuplant_Click();
  // Written twice: said once, however many cells.
  EXPECT_EQ(messages(), std::vector<std::string>{frame::text(3825, 3826)});
  auto& sheet = *forms::Vorlan().Flex2;
  EXPECT_EQ(sheet.text(5, 2), "10.012");
  EXPECT_EQ(sheet.text(5, 5), "9.988");
  EXPECT_EQ(sheet.text(5, 8), "10.5");
  EXPECT_EQ(sheet.text(8, 2), "-12");
  EXPECT_EQ(sheet.text(8, 3), " 12");  // the value written last
  EXPECT_EQ(sheet.text(8, 4), "abc");

  const QJsonObject book = peer("tutor.xlsx");
  EXPECT_EQ(field(book, "F6").toDouble(), 9.988);
  EXPECT_TRUE(field(book, "F6", "number").toBool());
  EXPECT_EQ(field(book, "D9").toDouble(), 12.0);
  EXPECT_EQ(field(book, "E9").toString().toStdString(), "abc");
  // Without the run's comments the template's own stays.
  EXPECT_EQ(field(book, "C6", "comment").toString().toStdString(), "viejo");
}

TEST_F(CmmRunOffice, AReadOnlyNameAndAFailedSaveAreAskedAgainACancelSavesNothing) {
  put("p1.TXT", metrolog("10.012", "1"));
  assign(2, 5, 0, 0, "PT1", "X", "MED");
  choose({"p1.TXT"});
  std::ofstream(host("fijo.xlsx")) << "x";
  fs::permissions(host("fijo.xlsx"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  drive.boxes().queue(rt::Bytes(temp("fijo.xlsx")));
  drive.boxes().queue(rt::Bytes(temp("no_such_folder\\x.xlsx")));
  drive.boxes().queue(rt::Bytes(temp("bien.ods")));
  templates::ejecuplant_Click();
  const auto m = messages();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0], frame::text(3774, 3775));
  EXPECT_EQ(m[1].rfind(frame::text(7691) + temp("no_such_folder\\x.xlsx"), 0), 0u) << m[1];
  // Why, in the program's own words: no office text in the message.
  EXPECT_NE(m[1].find("\r" + rt::error_text(rt::kPathNotFound, frame::state().language) + ". "), std::string::npos)
      << m[1];
  EXPECT_TRUE(fs::exists(host("bien.ods")));
  EXPECT_EQ(templates::template_state().output_save_path, temp("bien.ods"));

  // Cancelled at once: nothing saved, the name kept, the run done.
  drive.boxes().queue(platform::kNo);  // the sheet grid is not loaded again
  drive.boxes().queue(rt::Bytes());
  templates::ejecuplant_Click();
  EXPECT_EQ(templates::template_state().output_save_path, temp("bien.ods"));
  EXPECT_EQ(templates::grid_state().template_run_done, 1);

  // A single-report run that stops at a missing sheet still clears its flags.
  templates::grid_state().output_sheet_index = 5;
  templates::report_state().current_report_path = temp("p1.TXT");
  drive.boxes().queue(platform::kNo);
  templates::ejecuta_con_uno_solo_Click();
  EXPECT_EQ(messages().back(), frame::text(3760) + "\r\r" + frame::text(3761));
  EXPECT_EQ(templates::template_state().run_single_file, 0);
  EXPECT_EQ(templates::template_state().report_list_last, -1);
}

TEST_F(CmmRunOffice, ARunWithoutAssignmentsSaysSoBeforeTheSave) {
  put("p1.TXT", metrolog("10.012", "1"));
  choose({"p1.TXT"});
  drive.boxes().queue(rt::Bytes(temp("copia.xlsx")));
  templates::ejecuplant_Click();
  EXPECT_EQ(messages(), std::vector<std::string>{frame::text(8492)});
  EXPECT_TRUE(fs::exists(host("copia.xlsx")));
}

TEST_F(CmmRunOffice, AtExitOnlyTheListedWorkbooksAreClosed) {
  auto& xl = *frame::state().excel_app;
  platform::Workbook own = xl.Workbooks().Add();
  own.SaveAs(host("own.ods").string());
  platform::Workbook listed = xl.Workbooks().Add();
  listed.SaveAs(host("listed.ods").string());
  templates::anade_file_a_la_lista(listed.FullName());
  templates::anade_file_a_la_lista(" " + rt::upper(listed.FullName()) + " ");  // the same, once
  const int before = xl.Workbooks().Count();
  templates::cierra_appworldb();
  EXPECT_EQ(xl.Workbooks().Count(), before - 2);  // the listed one and the sheet grid's workbook
  bool own_open = false;
  for (int i = 1; i <= xl.Workbooks().Count(); ++i)
    own_open = own_open || xl.Workbooks().Item(i).FullName() == own.FullName();
  EXPECT_TRUE(own_open);
}

}  // namespace
