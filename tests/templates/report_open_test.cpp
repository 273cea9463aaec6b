// Opening a report into the results grid from the templates menu: the kind
// is known before anything of the user's is dropped, a refused report is
// named with its line, and every way out closes the table files and hides
// the status line.

#include <QComboBox>
#include <fstream>
#include <QLineEdit>
#include <QListWidget>

#include "app/app_fixture.h"
#include "frame/texts.h"
#include "runtime/files.h"
#include "templates/grid_state.h"
#include "templates/report_open.h"
#include "templates/report_state.h"
#include "templates/result_files.h"

namespace {

const char* const kOpenedReport =
    "{\\rtf1\\ansi\r\n"
    "DIM LOC1= LOCATION OF POINT PNT1  UNITS=MM\\par\r\n"
    "AX     NOMINAL     +TOL     -TOL     MEAS     DEV     OUTTOL\\par\r\n"
    "X      10.0000     0.0500   -0.0500  10.0123  0.0123  0.0000 ---#---\\par\r\n"
    "Y      20.0000     0.0500   -0.0500  19.9000  -0.1000 0.0500 #------\\par\r\n"
    "}\r\n";

class ReportOpen : public AppTest {
 protected:
  ReportOpen() {
    templates::grid_state() = {};
    EXPECT_EQ(start(14), std::nullopt);
  }
  ~ReportOpen() override { templates::grid_state() = {}; }

  // Writes `content` as a report and answers the file dialog with it.
  std::string put_report(const std::string& name, const std::string& content) {
    const std::string path = "c:\\K_T_R\\temp\\" + name;
    std::ofstream(drive.host("c:\\K_T_R\\temp") / name, std::ios::binary) << content;
    drive.boxes().queue(rt::Bytes(path));
    return path;
  }
  static forms::FlexGrid& grid() { return *forms::Vorlan().flex1; }
  static bool table_files_closed() {
    for (const auto& f : templates::kResultTableFiles)
      if (rt::files().is_open(f.channel)) return false;
    return true;
  }
  std::string last_message() {
    std::string text;
    for (const auto& r : drive.boxes().records())
      if (r.kind == platform::ScriptedDialogs::Record::kMessage) text = r.message.text;
    return text;
  }
};

TEST_F(ReportOpen, AnRtfReportFillsTheGridAndItsPageList) {
  put_report("pieza.rtf", kOpenedReport);
  templates::openpcdemis_Click();
  auto& s = templates::grid_state();
  EXPECT_EQ(s.results_loaded, 1);
  EXPECT_EQ(s.pcdmis_report_loaded, 1);
  EXPECT_EQ(s.report_table_rows, 3);
  ASSERT_EQ(grid().rows(), 3);
  EXPECT_EQ(grid().text(0, 1), frame::state().language == 2 ? "NAME" : "NOMBRE");
  EXPECT_EQ(grid().text(2, 0), "LOC1");
  EXPECT_EQ(grid().text(2, 8), "-0.1000");
  EXPECT_EQ(grid().fixed_rows(), 1);
  EXPECT_EQ(forms::Vorlan().hojas1->currentText().toStdString(),
            rt::to_utf8(frame::text(4653) + "1" + frame::text(4654)));
  EXPECT_FALSE(forms::Vorlan().Text4->isVisible());
  EXPECT_TRUE(table_files_closed());

  // Shown again without a dialog: the kept table, the report not read.
  std::filesystem::remove(drive.host("c:\\K_T_R\\temp\\pieza.rtf"));
  grid().clear_cells();
  s.redisplay_without_dialog = 1;
  templates::openpcdemis_mClick();
  EXPECT_EQ(grid().text(2, 8), "-0.1000");
}

TEST_F(ReportOpen, AnUnknownFileIsRefusedAndTheAssignmentsStay) {
  auto& s = templates::grid_state();
  put_report("pieza.rtf", kOpenedReport);
  templates::openpcdemis_Click();
  s.assignment_count = 2;
  forms::Vorlan().relacplant->addItem("A1 <- LOC1");
  drive.boxes().queue(platform::kYes);
  const std::string other = put_report("notas.dat", "nothing of a report\r\n");
  templates::openpcdemis_Click();
  EXPECT_EQ(s.assignment_count, 2);
  EXPECT_EQ(forms::Vorlan().relacplant->count(), 1);
  EXPECT_NE(last_message().find(other), std::string::npos);
  EXPECT_EQ(grid().text(2, 0), "LOC1");  // the table shown stays, under no other name
  EXPECT_FALSE(forms::Vorlan().Text4->isVisible());
}

// A file that turns out to be no report, or whose leftover companion cannot
// go, stops before anything of the user's is dropped: the assignments, the
// relation list and the kind of the report in force stay.
TEST_F(ReportOpen, ANonReportRtfOrAStaleFileStopKeepsAssignmentsAndReportKind) {
  auto& s = templates::grid_state();
  std::ifstream in(std::string(TEMPLATES_FIXTURES) + "/PIEZA7.TXT", std::ios::binary);
  const std::string metrolog((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string report = put_report("PIEZA7.TXT", metrolog);
  templates::openpcdemis_Click();
  ASSERT_EQ(s.metrolog_report_loaded, 1);
  s.assignment_count = 2;
  forms::Vorlan().relacplant->addItem("A1 <- P1 X");
  const auto kept = [&] {
    EXPECT_EQ(s.assignment_count, 2);
    EXPECT_EQ(forms::Vorlan().relacplant->count(), 1);
    EXPECT_EQ(s.metrolog_report_loaded, 1);
    EXPECT_EQ(s.pcdmis_report_loaded, 0);
    EXPECT_FALSE(forms::Vorlan().Text4->isVisible());
  };

  drive.boxes().queue(platform::kYes);  // the assignments may go
  put_report("hola.rtf", "{\\rtf1 hello}");
  templates::openpcdemis_Click();
  EXPECT_EQ(last_message(), frame::text(4627, 4628));
  kept();

  // A companion that cannot be deleted: a folder with a file in it.
  const auto stale = drive.host("c:\\K_T_R\\temp\\PIEZA7.jjj");
  std::filesystem::create_directories(stale);
  std::ofstream(stale / "held", std::ios::binary) << "x";
  drive.boxes().queue(platform::kYes);
  drive.boxes().queue(rt::Bytes(report));
  templates::openpcdemis_Click();
  EXPECT_EQ(last_message(), frame::text(202) + "c:\\K_T_R\\temp\\PIEZA7.jjj");
  kept();
}

TEST_F(ReportOpen, AFailedReadNamesFileAndLineAndLeavesNothingOpen) {
  const std::string path = put_report("roto.rtf", std::string(kOpenedReport) + "DIM SIN_IGUAL\\par\r\n");
  templates::openpcdemis_Click();
  EXPECT_EQ(templates::grid_state().results_loaded, 0);
  EXPECT_EQ(last_message(), frame::text(6909) + path + frame::text(6910) + "7");
  EXPECT_EQ(grid().text(2, 0), "");
  EXPECT_FALSE(forms::Vorlan().Text4->isVisible());
  EXPECT_TRUE(table_files_closed());
}

TEST_F(ReportOpen, AMissingFileOrACancelledDialog) {
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\no_such.rtf"));
  templates::openpcdemis_Click();
  EXPECT_EQ(last_message(), frame::text(4614));
  EXPECT_EQ(templates::grid_state().results_loaded, 0);

  const size_t boxes = drive.boxes().count();
  templates::openpcdemis_Click();  // the queue is dry: the dialog is cancelled
  EXPECT_EQ(drive.boxes().count(), boxes + 1);
  EXPECT_EQ(templates::report_state().current_report_path, "c:\\K_T_R\\temp\\no_such.rtf");
}

TEST_F(ReportOpen, KindsByNameAndFirstLines) {
  const auto kind = [&](const std::string& name, const std::string& content) {
    std::ofstream(drive.host("c:\\K_T_R\\temp") / name, std::ios::binary) << content;
    return templates::report_kind("c:\\K_T_R\\temp\\" + name);
  };
  using K = templates::ReportKind;
  // A short .TXT without the Metrolog mark is still looked at for Tutor.
  EXPECT_EQ(kind("a.txt", "x\nRef. Sys 1\n"), K::kTutor);
  EXPECT_EQ(kind("b.txt", "Ref. Sys\nN;Tol-;Tol+;\n"), K::kMetrolog);
  EXPECT_EQ(kind("c.mea", std::string(100, '\n') + "Ref. Sys\n"), K::kUnknown);
  EXPECT_EQ(kind("d.MEA", "Ref. Sys\n"), K::kTutor);
  EXPECT_EQ(kind("e.txt", "plain\n"), K::kUnknown);
  EXPECT_EQ(kind("f.Rtf", "{\\rtf1}"), K::kPcdmisRtf);
}

}  // namespace
