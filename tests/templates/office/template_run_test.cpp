// Template runs into a real workbook through a real headless office: three
// reports side by side (C6, E6, G6) and down a column, the comments with the
// report's path, cells written twice, values written as numbers that the
// template's formulas compute with, an old
// comment kept when comments are off, a read-only name refused and asked
// again, a cancelled save asked about, a sheet the workbook lacks, and an
// automatic and a distance-from assignment made on the user's road. Each
// saved workbook is read back by independent peers: python3-openpyxl (values,
// kinds, comments, formulas and their recalculated values) and the office's
// own CSV conversion; every cell the run did not assign is unchanged.

#include <QAction>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "app/app_fixture.h"
#include "frame/numbered_settings.h"
#include "frame/texts.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "templates/assignments.h"
#include "templates/grid_state.h"
#include "templates/menu_actions.h"
#include "templates/report_open.h"
#include "templates/report_state.h"
#include "templates/sheet_assign.h"
#include "templates/template_commands.h"
#include "templates/template_run.h"
#include "templates/workbook_open.h"

#include "support/peers.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A report under its part-number line: `body`, its lines after that one,
// holds four values, the measured one and the deviation of two axes.
std::string report_of(const char* body, double a, double da, double b, double db) {
  const std::string format = "{\\rtf1\\ansi\r\n\\f0 PART NUMBER=PIEZA    DATE=1/1/2026\\par\r\n"s + body + "}\r\n";
  char out[2048];
  std::snprintf(out, sizeof out, format.c_str(), a, da, b, db);
  return out;
}

std::string report(double x, double y) {
  return report_of("DIM LOC1= LOCATION OF POINT PNT1  UNITS=MM\\par\r\n"
                   "AX     NOMINAL     +TOL     -TOL     MEAS     DEV     OUTTOL\\par\r\n"
                   "X      10.0000     0.0500   -0.0500  %.4f  %.4f  0.0000 ---#---\\par\r\n"
                   "Y      20.0000     0.0500   -0.0500  %.4f  %.4f 0.0000 #------\\par\r\n",
                   x, x - 10.0, y, y - 20.0);
}

// A Spanish report: a point and the distance from one circle to another.
std::string report_es(double x, double d) {
  return report_of("EJE    NOMINAL     +TOL     -TOL     MED      DESV     FUERATOL\\par\r\n"
                   "DIM LOC1= PUNTO PNT1  UNIDADES=MM\\par\r\n"
                   "X      10.0000     0.0500   -0.0500  %.4f  %.4f  0.0000 #\\par\r\n"
                   "DIM D1= DISTANCIA DESDE CIR1 A CIR2  UNIDADES=MM\\par\r\n"
                   "M      5.0000      0.0500   -0.0500  %.4f   %.4f   0.0000 #\\par\r\n",
                   x, x - 10.0, d, d - 5.0);
}

class TemplateRunOffice : public AppTest {
 protected:
  // Application `mode`, its template workbook written by the peer's `kind`.
  explicit TemplateRunOffice(int mode = 14, const char* kind = "make") {
    templates::grid_state() = {};
    templates::template_state() = {};
    templates::report_state() = {};
    templates::sheet_workbook_path().clear();
    app::set_spreadsheet_factory(nullptr);
    EXPECT_EQ(start(mode), std::nullopt);
    QProcess::execute("/usr/bin/python3", {KTR_SOURCE_DIR "/tests/templates/peer_workbook.py", kind,
                                           QString::fromStdString(host("plantilla.xlsx").string())});
    drive.boxes().queue(rt::Bytes(temp("plantilla.xlsx")));
    templates::openoutput_Click();
    templates::Hojas2_Click(1);
    const double xs[] = {10.0123, 10.0456, 9.9789}, ys[] = {19.9, 20.01, 20.0};
    for (int i = 0; i < 3; ++i)
      std::ofstream(host("p" + std::to_string(i + 1) + ".rtf"), std::ios::binary) << report(xs[i], ys[i]);
  }
  ~TemplateRunOffice() override { frame::state().excel_app.reset(); }

  static std::string temp(const std::string& name) { return "c:\\K_T_R\\temp\\" + name; }
  fs::path host(const std::string& name) { return drive.host("c:\\K_T_R\\temp") / name; }

  void choose_reports(int n, const char* stem = "p") {
    std::string answer = "c:\\K_T_R\\temp";
    for (int i = 1; i <= n; ++i) answer += "\0"s + stem + std::to_string(i) + ".rtf";
    drive.boxes().queue(rt::Bytes(answer));
    templates::cogemult_Click();
  }
  static void assign(int col, int row, int horizontal, int span, const char* axis, const char* head, int sign = 0) {
    templates::append_assignment({0, 0, col, row, horizontal, sign, span, "LOC1 PNT1", axis, head});
  }
  std::vector<std::string> messages() {
    std::vector<std::string> m;
    for (const auto& r : drive.boxes().records())
      if (r.kind == platform::ScriptedDialogs::Record::kMessage) m.push_back(r.message.text);
    return m;
  }
  // The saved workbook as openpyxl reads it: sheet -> cell -> fields.
  QJsonObject peer(const std::string& name) {
    QProcess p;
    p.start("/usr/bin/python3", {KTR_SOURCE_DIR "/tests/templates/peer_workbook.py", "read",
                                 QString::fromStdString(host(name).string())});
    p.waitForFinished(60000);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
  }
  // The office's own CSV of each sheet (text cells quoted).
  std::map<std::string, std::string> csv(const std::string& name) {
    QTemporaryDir dir;
    QProcess::execute("soffice", {"-env:UserInstallation=file://" + dir.path() + "/profile", "--headless",
                                  "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true,false,false,false,-1",
                                  "--outdir", dir.path(), QString::fromStdString(host(name).string())});
    std::map<std::string, std::string> sheets;
    for (const auto& f : fs::directory_iterator(dir.path().toStdString())) {
      if (f.path().extension() != ".csv") continue;
      std::ifstream in(f.path(), std::ios::binary);
      sheets[f.path().stem().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return sheets;
  }
  static std::string text_of(const QJsonObject& book, const char* sheet, const char* cell, const char* field = "value") {
    return book[sheet].toObject()[cell].toObject()[field].toVariant().toString().toStdString();
  }
};

TEST_F(TemplateRunOffice, ThreeReportsSideBySideAndDownWithTheirComments) {
  auto& v = forms::Vorlan();
  v.verdos.at(33)->setChecked(true);
  v.verdos.at(34)->setChecked(true);
  assign(2, 5, 0, 1, "X", "MEAS");     // C6, E6, G6
  assign(9, 2, 1, 1, "Y", "DEV", 2);   // J3, J5, J7, sign inverted
  choose_reports(3);
  drive.boxes().queue(rt::Bytes(temp("salida.xlsx")));
  templates::ejecuplant_Click();
  EXPECT_TRUE(messages().empty()) << messages().front();
  ASSERT_TRUE(fs::exists(host("salida.xlsx")));

  auto& sheet = *v.Flex2;
  EXPECT_EQ(sheet.text(5, 2), "10.0123");
  EXPECT_EQ(sheet.text(5, 4), "10.0456");
  EXPECT_EQ(sheet.text(5, 6), "9.9789");
  EXPECT_TRUE(sheet.cell_bold(5, 4));
  EXPECT_EQ(sheet.cell_fore_color(5, 4), forms::rgb(128, 0, 0));
  EXPECT_EQ(sheet.text(2, 9), " 0.1000");
  EXPECT_EQ(sheet.text(4, 9), "-0.0100");

  // The values are numbers, as typed into the office: the template's own
  // formula over them computes.
  const QJsonObject book = peer("salida.xlsx");
  const std::pair<const char*, double> values[] = {{"C6", 10.0123}, {"E6", 10.0456}, {"G6", 9.9789},
                                                   {"J3", 0.1},     {"J5", -0.01},   {"J7", 0.0}};
  for (const auto& [cell, value] : values) {
    const QJsonObject entry = book["Datos"].toObject()[cell].toObject();
    EXPECT_TRUE(entry["number"].toBool()) << cell;
    EXPECT_DOUBLE_EQ(entry["value"].toDouble(), value) << cell;
  }
  EXPECT_EQ(text_of(book, "Datos", "C8", "raw"), "=SUM(C6:G6)");
  EXPECT_NEAR(book["Datos"].toObject()["C8"].toObject()["value"].toDouble(), 30.0368, 1e-9);
  EXPECT_EQ(text_of(book, "Datos", "E6", "comment"),
            "LOC1 PNT1 - X - MEAS / 10.0456 - c:\\K_T_R\\temp\\p2.rtf");
  // What the run did not assign stays as it was, the formula too.
  EXPECT_EQ(text_of(book, "Datos", "A1"), "Pieza");
  EXPECT_EQ(text_of(book, "Datos", "H6"), "keep");
  EXPECT_EQ(text_of(book, "Datos", "D9"), "7.5");
  EXPECT_EQ(text_of(book, "Datos", "B2", "raw"), "=1+1");
  EXPECT_EQ(text_of(book, "Datos", "B2"), "2");
  EXPECT_EQ(text_of(book, "Portada", "A1"), "Cliente");
  EXPECT_EQ(book["Datos"].toObject().size(), 11);

  const auto sheets = csv("salida.xlsx");
  KTR_NEED_PEER(!QStandardPaths::findExecutable("soffice").isEmpty(), "the office (libreoffice-calc-nogui)");
  ASSERT_EQ(sheets.size(), 2u);
  const std::string& data = sheets.at("salida-Datos");
  EXPECT_NE(data.find("\"Pieza\""), std::string::npos);
  EXPECT_NE(data.find(",,10.0123,,10.0456,,9.9789,\"keep\""), std::string::npos) << data;
  EXPECT_NE(data.find(",,30.0368"), std::string::npos) << data;
  EXPECT_NE(data.find(",0.1\n"), std::string::npos) << data;
  EXPECT_NE(sheets.at("salida-Portada").find("\"Cliente\""), std::string::npos);
}

// An .xls output as the office's CSV conversion reads it, its comments as
// the office reads them back.
TEST_F(TemplateRunOffice, AnXlsOutputHoldsTheValuesAndCommentsWhereTheyBelong) {
  KTR_NEED_PEER(!QStandardPaths::findExecutable("soffice").isEmpty(), "the office (libreoffice-calc-nogui)");
  forms::Vorlan().verdos.at(33)->setChecked(true);
  assign(2, 5, 0, 1, "X", "MEAS");  // C6, E6, G6
  choose_reports(3);
  drive.boxes().queue(rt::Bytes(temp("salida.xls")));
  templates::ejecuplant_Click();
  EXPECT_TRUE(messages().empty()) << messages().front();
  const auto sheets = csv("salida.xls");
  ASSERT_EQ(sheets.size(), 2u);
  const std::string& data = sheets.at("salida-Datos");
  EXPECT_NE(data.find(",,10.0123,,10.0456,,9.9789,\"keep\""), std::string::npos) << data;
  EXPECT_NE(data.find("\"Pieza\""), std::string::npos) << data;
  EXPECT_NE(data.find("\n,2,"), std::string::npos) << data;  // B2's formula, recalculated
  EXPECT_NE(data.find(",,,7.5"), std::string::npos) << data;
  EXPECT_NE(sheets.at("salida-Portada").find("\"Cliente\""), std::string::npos);

  platform::Worksheet back = frame::state().excel_app->Workbooks().Open(temp("salida.xls")).Worksheets().Item(2);
  ASSERT_TRUE(back.Cells(6, 7).Comment().has_value());
  EXPECT_EQ(back.Cells(6, 7).Comment()->Text(), "LOC1 PNT1 - X - MEAS / 9.9789 - ");
  EXPECT_EQ(back.Comments().size(), 3u);
}

TEST_F(TemplateRunOffice, CellsWrittenTwiceNumbersAndAnOldCommentKept) {
  frame::state().int_settings[frame::kRunNumbersAsNumbers] = 1;
  forms::Vorlan().verdos.at(33)->setChecked(false);
  assign(2, 5, 0, 0, "X", "MEAS");  // C6, D6
  assign(3, 5, 0, 0, "Y", "MEAS");  // D6, E6: D6 twice
  choose_reports(2);
  drive.boxes().queue(rt::Bytes(temp("dos.xlsx")));
  templates::ejecuplant_Click();
  ASSERT_EQ(messages(), std::vector<std::string>{frame::text(2529, 2530)});
  const QJsonObject book = peer("dos.xlsx");
  EXPECT_EQ(text_of(book, "Datos", "C6"), "10.0123");
  EXPECT_TRUE(book["Datos"].toObject()["C6"].toObject()["number"].toBool());
  EXPECT_EQ(text_of(book, "Datos", "C6", "comment"), "viejo");
  EXPECT_EQ(text_of(book, "Datos", "D6"), "10.0456");  // the value written last
  EXPECT_EQ(text_of(book, "Datos", "E6"), "20.01");
}

TEST_F(TemplateRunOffice, AReadOnlyNameIsRefusedACancelIsAskedAboutAMissingSheetStops) {
  assign(2, 5, 0, 0, "X", "MEAS");
  choose_reports(1);
  std::ofstream(host("fijo.xlsx")) << "x";
  fs::permissions(host("fijo.xlsx"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  drive.boxes().queue(rt::Bytes(temp("fijo.xlsx")));
  drive.boxes().queue(rt::Bytes(temp("nuevo.ods")));
  templates::ejecuplant_Click();
  EXPECT_EQ(messages(), std::vector<std::string>{frame::text(2535, 2536)});
  EXPECT_TRUE(fs::exists(host("nuevo.ods")));
  EXPECT_EQ(templates::template_state().output_save_path, temp("nuevo.ods"));
  // The office reads the .ods back: the value at C6, the template's cells kept.
  const bool office = !QStandardPaths::findExecutable("soffice").isEmpty();
  EXPECT_TRUE(office || !testing_support::peers_required())
      << "the office (libreoffice-calc-nogui) is missing and KTR_REQUIRE_PEERS is set";
  if (office) {
    const auto sheets = csv("nuevo.ods");
    ASSERT_EQ(sheets.count("nuevo-Datos"), 1u);
    const std::string& data = sheets.at("nuevo-Datos");
    EXPECT_NE(data.find(",,10.0123,,,,,\"keep\""), std::string::npos) << data;
    EXPECT_NE(data.find("\"Pieza\""), std::string::npos) << data;
  }

  // A cancelled dialog asks before the values go; Yes shows the dialog again.
  const size_t before = messages().size();
  drive.boxes().queue(rt::Bytes());
  drive.boxes().queue(platform::kYes);
  drive.boxes().queue(rt::Bytes());
  drive.boxes().queue(platform::kNo);
  templates::ejecuplant_Click();
  ASSERT_EQ(messages().size(), before + 3);  // the reload question, then the two
  EXPECT_EQ(messages()[before + 1], frame::text(7652, 7653));
  EXPECT_EQ(messages()[before + 2], frame::text(7652, 7653));

  templates::grid_state().output_sheet_index = 5;
  templates::ejecuplant_Click();
  EXPECT_EQ(messages().back(), frame::text(2521) + "\r\r" + frame::text(2522));
  // The run closed what it opened: only the sheet grid's workbook stays.
  auto& xl = *frame::state().excel_app;
  for (int i = 1; i <= xl.Workbooks().Count(); ++i)
    EXPECT_EQ(rt::upper(xl.Workbooks().Item(i).FullName()).find("NUEVO"), std::string::npos);
}

// A run never replaces the workbook it was filled from, and tells once,
// before the save, which reports it left out.
TEST_F(TemplateRunOffice, ARunKeepsItsTemplateAndNamesTheReportsItLeftOut) {
  assign(2, 5, 0, 0, "X", "MEAS");
  std::ofstream(host("notas.txt"), std::ios::binary) << "nothing of a report\r\n";
  auto& list = *forms::Vorlan().plantList;
  list.clear();
  for (const char* name : {"p1.rtf", "falta.rtf", "notas.txt"}) list.addItem(QString::fromStdString(temp(name)));
  templates::template_state().report_list_last = 2;
  const auto bytes = [&](const std::string& name) {
    std::ifstream in(host(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = bytes("plantilla.xlsx");
  drive.boxes().queue(rt::Bytes(temp("plantilla.xlsx")));
  drive.boxes().queue(rt::Bytes(temp("otra.xlsx")));
  templates::ejecuplant_Click();
  // Told: the reports left out, the values that differ from the record
  // (they found nothing), then the refused name.
  const std::vector<std::string> told = messages();
  ASSERT_EQ(told.size(), 3u) << told.back();
  EXPECT_EQ(told[0], frame::text(8151) + "\r" + frame::text(7650) + temp("falta.rtf") + "\r" + frame::text(7651) +
                         temp("notas.txt"));
  EXPECT_EQ(told[1], frame::text(2531, 2532) + templates::run_log_path());
  EXPECT_EQ(told[2], frame::text(8150) + temp("plantilla.xlsx"));
  // The log the message points to is there before the save is asked.
  EXPECT_TRUE(drive.exists(templates::run_log_path()));
  EXPECT_EQ(bytes("plantilla.xlsx"), before);
  const QJsonObject book = peer("otra.xlsx");
  EXPECT_DOUBLE_EQ(book["Datos"].toObject()["C6"].toObject()["value"].toDouble(), 10.0123);
}

// With no assignment the run writes nothing and says so before the save,
// which keeps an unchanged copy.
TEST_F(TemplateRunOffice, ARunWithoutAssignmentsSaysSoBeforeTheSave) {
  choose_reports(1);
  drive.boxes().queue(rt::Bytes(temp("copia.xlsx")));
  templates::ejecuplant_Click();
  EXPECT_EQ(messages(), std::vector<std::string>{frame::text(8492)});
  const QJsonObject book = peer("copia.xlsx");
  EXPECT_EQ(text_of(book, "Datos", "C6"), "old");
}

// The report shown again without its dialog after a run shows the workbook
// again too, as the dialog's way does.
TEST_F(TemplateRunOffice, AReportShownAgainAfterARunShowsTheWorkbookAgain) {
  drive.boxes().queue(rt::Bytes(temp("p1.rtf")));
  templates::openpcdemis_Click();
  auto& g = templates::grid_state();
  ASSERT_EQ(g.results_loaded, 1);
  assign(2, 5, 0, 0, "X", "MEAS");
  choose_reports(1);
  drive.boxes().queue(rt::Bytes(temp("r.xlsx")));
  templates::ejecuplant_Click();
  ASSERT_EQ(g.template_run_done, 1);
  g.sheet_sel_col1 = 3;  // a workbook shown again starts without a sheet selection
  g.redisplay_without_dialog = 1;
  templates::openpcdemis_Click();
  g.redisplay_without_dialog = 0;
  EXPECT_EQ(g.sheet_sel_col1, 0);
  EXPECT_EQ(g.template_run_done, 0);
  EXPECT_EQ(g.output_workbook_loaded, 1);
}

TEST_F(TemplateRunOffice, AMarkedBlockDroppedOnTheSheetBecomesAssignmentsAndWorksheetValues) {
  auto& v = forms::Vorlan();
  drive.boxes().queue(rt::Bytes(temp("p1.rtf")));
  templates::openpcdemis_Click();
  forms::FlexGrid& results = *v.flex1;
  // The measured values (MED) of the two rows marked, then the deviation (DESV), of the first with Ctrl.
  int meas = 0, dev = 0;
  for (int c = 0; c < results.cols(); ++c) {
    if (results.text(0, c) == "MED") meas = c;
    if (results.text(0, c) == "DESV") dev = c;
  }
  ASSERT_GT(meas, 0);
  results.select(1, meas, 2, meas);
  templates::flex1_MouseUp(1, 0, 0, 0);
  results.select(1, dev, 1, dev);
  templates::flex1_MouseUp(1, 2, 0, 0);
  EXPECT_EQ(templates::template_state().marked_list_count, 3);

  frame::state().encadena_celdas_flag = 1;
  templates::template_state().results_carry_active = 1;
  forms::FlexGrid& sheet = *v.Flex2;
  const QPoint drop = sheet.visualRect(sheet.model()->index(9, 4)).center();
  templates::Flex2_MouseUp(2, 0, drop.x(), drop.y());
  EXPECT_TRUE(messages().empty()) << messages().front();
  ASSERT_EQ(templates::assignment_count(), 3);
  EXPECT_EQ(templates::template_state().results_carry_active, 0);
  const templates::TemplateAssignment& first = templates::assignment(1);
  EXPECT_EQ(first.sheet_row, 9);
  EXPECT_EQ(first.sheet_col, 4);
  EXPECT_EQ(first.label, "LOC1 PNT1");
  EXPECT_EQ(first.value_text, "X");
  EXPECT_EQ(first.column_header, "MED");
  EXPECT_EQ(sheet.text(9, 4), "10.0123");
  EXPECT_EQ(sheet.cell_fore_color(9, 4), forms::rgb(128, 0, 0));
  EXPECT_TRUE(sheet.cell_bold(9, 4));
  EXPECT_EQ(sheet.text(10, 4), "19.9000");
  // Chained (the option's start value): the DEV column comes next.
  EXPECT_EQ(sheet.text(9, 5), "0.0123");
  ASSERT_EQ(v.relacplant->count(), 3);
  EXPECT_EQ(v.relacplant->item(0)->text().toStdString(),
            templates::relation_line(meas, 1, 4, 9, rt::to_utf8(frame::text(2639))));
  EXPECT_EQ(results.cell_back_color(1, meas), 0);
  // The worksheet of the sheet grid holds the values too.
  auto& xl = *frame::state().excel_app;
  platform::Worksheet data = xl.Workbooks().Open(temp("plantilla.xlsx")).Worksheets().Item(2);
  EXPECT_EQ(data.Cells(10, 5).Value(), platform::CellValue(10.0123));
  EXPECT_EQ(data.Cells(6, 3).Value().as_text(), "old");
}

// The templates application over a template that names two elements.
class TemplateRunOfficeElements : public TemplateRunOffice {
 protected:
  TemplateRunOfficeElements() : TemplateRunOffice(145, "elements") {}
  static QPoint centre(forms::FlexGrid& g, int row, int col) {
    return g.visualRect(g.model()->index(row, col)).center();
  }
};

// The user's road through the element list and the results grid, then a run
// over two reports: the element rows dragged from the sheet into the list, a
// target column chosen and the automatic assignment pressed; the distance
// from CIR1 to CIR2 dropped by hand from the results grid, which names it
// after CIR2 while the run's reading names it after CIR1. Each value reaches
// its cell for each report, as a number.
TEST_F(TemplateRunOfficeElements, AnAutomaticAndADistanceFromAssignmentReachTheirCellsInARun) {
  auto& v = forms::Vorlan();
  forms::FlexGrid& sheet = *v.Flex2;
  forms::FlexGrid& results = *v.flex1;
  forms::FlexGrid& list = *forms::misco().flex1;
  const double xs[] = {10.0123, 9.9876}, ds[] = {5.0100, 4.9800};
  for (int i = 0; i < 2; ++i)
    std::ofstream(host("q" + std::to_string(i + 1) + ".rtf"), std::ios::binary) << report_es(xs[i], ds[i]);
  drive.boxes().queue(rt::Bytes(temp("q1.rtf")));
  templates::openpcdemis_Click();
  ASSERT_EQ(templates::grid_state().results_loaded, 1);
  ASSERT_EQ(sheet.text(12, 0), "LOC1");

  // The element list from its menu item, A13:B13 marked and dragged onto
  // its first row.
  QAction* auto_list = v.findChild<QAction*>("plantilla_auto");
  ASSERT_TRUE(auto_list);
  auto_list->trigger();
  sheet.select(12, 0, 12, 1);
  templates::Flex2_MouseUp(1, 0, 0, 0);
  const QPoint block = centre(sheet, 12, 0);
  templates::Flex2_MouseDown(1, 0, block.x(), block.y());
  const QRect first = list.visualRect(list.model()->index(1, 1));
  list.note_mouse((first.center().x() + list.viewport()->x()) * forms::FlexGrid::kTwips,
                  (first.center().y() + list.viewport()->y()) * forms::FlexGrid::kTwips);
  ASSERT_TRUE(list.on_drop);
  list.on_drop();
  ASSERT_EQ(list.text(1, 1), "LOC1");
  EXPECT_EQ(list.text(1, 2), "X");
  EXPECT_EQ(list.text(1, 3), "DESV");
  // The target column E, then the automatic assignment.
  forms::misco().Command1.at(0)->click();
  const QPoint column = centre(sheet, 3, 4);
  templates::Flex2_MouseDown(1, 0, column.x(), column.y());
  templates::Flex2_MouseUp(1, 0, column.x(), column.y());
  forms::misco().Command1.at(1)->click();
  EXPECT_TRUE(messages().empty()) << messages().front();
  ASSERT_EQ(templates::assignment_count(), 1);
  EXPECT_EQ(sheet.text(12, 4), "0.0123");
  // Named as a drop from the same row would be, which is what a run looks up.
  EXPECT_EQ(templates::assignment(1).label, "LOC1 PNT1");
  EXPECT_EQ(templates::assignment(1).value_text, "X");

  // The distance's measured value dropped on G15.
  int meas = 0, row = 0;
  for (int c = 0; c < results.cols(); ++c)
    if (results.text(0, c) == "MED") meas = c;
  for (int r = 1; r < results.rows(); ++r)
    if (rt::trim(results.text(r, 1)) == "CIR2") row = r;
  ASSERT_GT(meas, 0);
  ASSERT_GT(row, 0);
  results.select(row, meas, row, meas);
  templates::flex1_MouseUp(1, 0, 0, 0);
  templates::template_state().results_carry_active = 1;
  const QPoint drop = centre(sheet, 14, 6);
  templates::Flex2_MouseUp(2, 0, drop.x(), drop.y());
  EXPECT_TRUE(messages().empty()) << messages().front();
  ASSERT_EQ(templates::assignment_count(), 2);
  EXPECT_EQ(templates::assignment(2).label, "D1 CIR2");

  choose_reports(2, "q");
  drive.boxes().queue(rt::Bytes(temp("elementos.xlsx")));
  templates::ejecuplant_Click();
  EXPECT_TRUE(messages().empty()) << messages().front();
  const QJsonObject book = peer("elementos.xlsx");
  const std::pair<const char*, double> values[] = {{"E13", 0.0123}, {"F13", -0.0124}, {"G15", 5.01}, {"H15", 4.98}};
  for (const auto& [cell, value] : values) {
    const QJsonObject entry = book["Datos"].toObject()[cell].toObject();
    EXPECT_TRUE(entry["number"].toBool()) << cell;
    EXPECT_DOUBLE_EQ(entry["value"].toDouble(), value) << cell;
  }
  EXPECT_EQ(text_of(book, "Datos", "A13"), "LOC1");
  const auto sheets = csv("elementos.xlsx");
  KTR_NEED_PEER(!QStandardPaths::findExecutable("soffice").isEmpty(), "the office (libreoffice-calc-nogui)");
  const std::string& data = sheets.at("elementos-Datos");
  EXPECT_NE(data.find("\"LOC1\",\"X\",,,0.0123,-0.0124"), std::string::npos) << data;
  EXPECT_NE(data.find(",,,,,,5.01,4.98"), std::string::npos) << data;
}

}  // namespace
