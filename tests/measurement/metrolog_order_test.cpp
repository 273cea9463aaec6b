// Metrolog programs reordered by an order list, reports by a names list.

#include <gtest/gtest.h>

#include "forms/forms.h"
#include "measurement/customer_menu.h"
#include "measurement/metrolog_order.h"
#include "measurement_fixture.h"
#include "templates/grid_state.h"
#include "templates/report_open.h"
#include "templates/report_state.h"

namespace {

using namespace measurement;

// Checks two reorderings of semicolon-separated text: reorder_program writes a program's elements
// in the order of a numbered list, and reorder_report moves the lines of listed names to the front
// of a report. Both are first tried on strings in memory. The MetrologOrder tests then go through
// orden_metrolog and orden_metrolog_lista, which read and write files on the test drive, and
// SortedReport goes through the menu handlers with a report loaded in the grid. Program lines come
// out 200 characters wide, so the expected ones pass through padded, whose argument must not be
// longer than that.
std::string padded(const std::string& line) { return line + std::string(200 - line.size(), ' '); }

// The last line has to be closed by CR LF like the others; that closing pair adds no empty entry
// to the result.
std::vector<std::string> split_crlf(const std::string& all) {
  std::vector<std::string> out;
  for (size_t pos = 0; pos < all.size();) {
    const size_t end = all.find("\r\n", pos);
    out.push_back(all.substr(pos, end - pos));
    pos = end + 2;
  }
  return out;
}

// An element's number follows the last dash of its second field: CIR-2-7 answers to 7, not to 2.
// The blank before BRD-2 does not keep it from being found.
const std::string kProgram =
    "Cabecera;del;programa\r\n"
    "Borde;BRD-1;a;\r\nBorde;BRD-1;b;\r\nBorde;BRD-1;c;\r\n"
    "Borde; BRD-2;d;\r\nBorde; BRD-2;e;\r\n"
    "Plano;PLN-3;f;\r\n"
    "Circulo;CIR-2-7;g;\r\n";

TEST(ProgramReorder, ElementsFollowTheOrderListPaddedTo200) {
  // Only the number before the dash selects, with a leading blank allowed, and an element moves
  // with all its lines in program order. The heading stays first and unpadded. PLN-3 is not
  // listed, so it is left out without counting as unknown.
  const ProgramReorder r = reorder_program(kProgram, "2-B\r\n 1-A\r\n7-x\r\n");
  EXPECT_EQ(split_crlf(r.output),
            (std::vector<std::string>{"Cabecera;del;programa", padded("Borde; BRD-2;d;"), padded("Borde; BRD-2;e;"),
                                      padded("Borde;BRD-1;a;"), padded("Borde;BRD-1;b;"), padded("Borde;BRD-1;c;"),
                                      padded("Circulo;CIR-2-7;g;")}));
  EXPECT_TRUE(r.unknown.empty());
  EXPECT_EQ(r.bad_line, 0);
}

TEST(ProgramReorder, PlanesUnknownNumbersDuplicatesAndCutLinesAreReported) {
  // 12 characters, 250 x and a semicolon make 263; the output keeps the first 200, that is the 12
  // and 188 x.
  const std::string long_line = "Borde;BRD-4;" + std::string(250, 'x') + ";\r\n";
  const std::string program = kProgram + long_line + "Borde;BRD-1;again;\r\n";
  // 3 is the plane, 9 nothing; 1 twice in the list writes the later BRD-1 twice.
  const ProgramReorder r = reorder_program(program, "3-P\r\n9-N\r\n1-A\r\n1-A\r\n4-L\r\n");
  const std::vector<std::string> out = split_crlf(r.output);
  // The heading, the repeated BRD-1 line twice and the cut line. The earlier lines a, b and c of
  // BRD-1 are not written.
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[1], padded("Borde;BRD-1;again;"));
  EXPECT_EQ(out[2], out[1]);
  EXPECT_EQ(out[3], ("Borde;BRD-4;" + std::string(250, 'x')).substr(0, 200));
  EXPECT_EQ(r.unknown, (std::vector<int>{3, 9}));
  EXPECT_EQ(r.duplicates, (std::vector<int>{1}));
  EXPECT_EQ(r.cut, (std::vector<int>{9}));
}

TEST(ProgramReorder, LinesWithoutTheirSeparatorsAreReportedWithTheirFileAndLine) {
  EXPECT_EQ(reorder_program("h\r\nBorde;BRD-1\r\n", "1-A\r\n").bad_line, 2);
  const ProgramReorder r = reorder_program(kProgram, "1-A\r\n2\r\n");
  // File 2 is the order list; its second line has a number but no dash.
  EXPECT_EQ(r.bad_file, 2);
  EXPECT_EQ(r.bad_line, 2);
}

class MetrologOrder : public MeasurementTest {};

TEST_F(MetrologOrder, KeyFiveWritesTheOutputBesideTheProgramAndEndsOnCancel) {
  const std::string program = "c:\\K_T_R\\temp\\prog.txt";
  put(program, kProgram);
  // The order list has its own fixed path, text 3665, so the dialog is answered with the program
  // alone.
  put(frame::text(3665), "9-A\r\n2-B\r\n");
  drive.boxes().queue(rt::Bytes());  // cancelled: nothing at all
  orden_metrolog();
  EXPECT_FALSE(drive.exists("c:\\K_T_R\\temp\\prog" + frame::text(3662)));
  drive.boxes().queue(rt::Bytes(program));
  orden_metrolog();
  // The heading and the two BRD-2 lines: the unknown 9 does not stop the output, it is only named
  // in the message.
  EXPECT_EQ(file_lines("c:\\K_T_R\\temp\\prog" + frame::text(3662)).size(), 3u);
  ASSERT_FALSE(messages().empty());
  EXPECT_EQ(messages().back(), frame::text(6975) + "9\r\n");
}

TEST(ReportReorder, ListedElementsFirstInListOrderThenTheRest) {
  const std::string report =
      "Tipo;Nombre;Valor\r\nE;P1;1\r\nE;P2;2\r\nE;P3;3\r\nE; P1;4\r\nE;P2;5\r\nE;P3;6\r\nsin nombre\r\n";
  // A name is the field between the first two semicolons, so x;P1;y gives P1. The heading, the
  // blank line and "solo" give none, and a P3 straight after a P3 is merged with it.
  const ReportReorder r = reorder_report("cabecera\r\n;P3;\r\n;P3;\r\n\r\nx;P1;y\r\nsolo\r\n", report);
  EXPECT_EQ(r.names, (std::vector<std::string>{"P3", "P1"}));
  // Within one name the lines keep their report order. "E; P1;4" matches P1 despite its blank and
  // is copied unchanged.
  EXPECT_EQ(split_crlf(r.output), (std::vector<std::string>{"Tipo;Nombre;Valor", "E;P3;3", "E;P3;6", "E;P1;1", "E; P1;4",
                                                            "E;P2;2", "E;P2;5", "sin nombre"}));
  EXPECT_EQ(split_crlf(r.leftovers), (std::vector<std::string>{"E;P2;2", "E;P2;5", "sin nombre"}));
}

TEST(ReportReorder, TheHeaderIsNeverCopiedAgainAndANameCanComeBack) {
  const std::string report = "Tipo;P1;cabecera\r\nE;P1;1\r\nE;P2;2\r\n";
  // The heading carries P1 in its name field and still appears once only. P1 is listed again after
  // P2, not directly after itself, so it is not merged and its line is written twice.
  const ReportReorder r = reorder_report("h\r\n;P1;\r\n;P2;\r\n;P1;\r\n", report);
  EXPECT_EQ(split_crlf(r.output),
            (std::vector<std::string>{"Tipo;P1;cabecera", "E;P1;1", "E;P2;2", "E;P1;1"}));
}

TEST_F(MetrologOrder, ReportReorderingWritesItsFilesInTheTempFolder) {
  const std::string list = "c:\\K_T_R\\temp\\lista_de_nom.txt", report = "c:\\K_T_R\\temp\\informe.csv";
  put(report, "Tipo;Nombre\r\nE;P1;1\r\nE;P2;2\r\n");
  put(list, "cabecera\r\n;P2;\r\n");
  rt::Bytes out;
  // out receives the path of the reordered report: the report's stem with text 3986.
  orden_metrolog_lista(list, report, out);
  EXPECT_EQ(out, "c:\\K_T_R\\temp\\informe" + frame::text(3986));
  EXPECT_EQ(file_lines(out), (std::vector<std::string>{"Tipo;Nombre", "E;P2;2", "E;P1;1"}));
  EXPECT_EQ(file_lines("c:\\K_T_R\\temp\\lista_de_nom" + frame::text(3985)), (std::vector<std::string>{"P2"}));
  EXPECT_EQ(file_lines("c:\\K_T_R\\temp\\no_in_list.txt"), (std::vector<std::string>{"E;P1;1"}));
  // An empty list: the message, an empty output.
  put(list, "cabecera\r\n");
  orden_metrolog_lista(list, report, out);
  EXPECT_EQ(messages().back(), frame::text(3987));
  EXPECT_EQ(drive.read(out), "");
}

}  // namespace

// The report in the results grid, reordered from the templates menu, and the
// workbook filling's guard: both go by the grid's readers.
class SortedReport : public MeasurementTest {
 protected:
  // MeasurementTest's constructor resets report_state but not grid_state, so the grid's state is
  // cleared here before mode 14 starts; nullopt means that the start succeeded.
  SortedReport() {
    templates::grid_state() = {};
    EXPECT_EQ(start(14), std::nullopt);
  }
  ~SortedReport() override { templates::grid_state() = {}; }
  // The path is queued first because the click takes its dialog answer from that queue.
  void open_report(const std::string& path) {
    drive.boxes().queue(rt::Bytes(path));
    templates::openpcdemis_Click();
  }
  // Row 0 holds the headings, so reading starts at row 1; column 0 of the grid shows the element
  // name.
  std::vector<std::string> names() {
    const forms::FlexGrid& g = *forms::Vorlan().flex1;
    std::vector<std::string> out;
    for (int r = 1; r < g.rows(); ++r) out.push_back(g.text(r, 0));
    return out;
  }
};

// P1 stands on the first and last data lines, so a reorder has to bring separated lines together.
const char* const kMetrologReport =
    "Elemento;Nom. Elem.;Car.;Med.;Nom.;Desv.;Tol-;Tol+;FueraTol;\r\n"
    "Punto;P1;X;10.012;10.000;0.012;-0.050;0.050;0.000;\r\n"
    "Punto;P2;X;1.5;1.4;0.1;-0.05;0.05;0.05;\r\n"
    "Punto;P3;Z;3.0;3.0;0.0;-0.05;0.05;0.0;\r\n"
    "Punto;P1;Y;20.1;20.0;0.1;-0.05;0.05;0.05;\r\n";

TEST_F(SortedReport, TheNamesListReordersTheLoadedReportAndTheGridShowsIt) {
  const std::string report = "c:\\K_T_R\\temp\\pieza.txt";
  put(report, kMetrologReport);
  measurement::fileordenado_Click();
  EXPECT_EQ(messages().back(), frame::text(2568, 2569));
  put("c:\\K_T_R\\temp\\lista_de_nom.txt", "lista\r\n;P3;\r\n;P1;\r\n");
  // The list is now in place, but no report is loaded yet, which gives a different message.
  templates::grid_state().names_reorder_state = 1;
  measurement::fileordenado_Click();
  EXPECT_EQ(messages().back(), frame::text(2570));

  open_report(report);
  ASSERT_EQ(templates::grid_state().results_loaded, 1);
  const std::vector<std::string> before = names();
  ASSERT_EQ(before.size(), 4u);
  EXPECT_EQ(before.front(), "P1");
  const size_t boxes = messages().size();
  // No dialog answer is queued for this click: the reordered file is shown again without asking
  // for a path.
  measurement::fileordenado_Click();
  EXPECT_EQ(messages().size(), boxes) << messages().back();
  const auto& g = templates::grid_state();
  EXPECT_EQ(templates::report_state().current_report_path, "c:\\K_T_R\\temp\\pieza" + frame::text(3986));
  EXPECT_EQ(g.results_loaded, 1);
  EXPECT_EQ(g.names_reorder_state, 1);
  EXPECT_EQ(g.redisplay_without_dialog, 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"P3", "P1", "P1", "P2"}));
}

// The assignments are read again after the reorder; edits not yet saved stay
// marked as such, so leaving still asks before they are lost.
TEST_F(SortedReport, ReorderingKeepsUnsavedAssignmentsMarkedUnsaved) {
  const std::string report = "c:\\K_T_R\\temp\\pieza.txt";
  put(report, kMetrologReport);
  put("c:\\K_T_R\\temp\\lista_de_nom.txt", "lista\r\n;P3;\r\n");
  open_report(report);
  ASSERT_EQ(templates::grid_state().results_loaded, 1);
  templates::grid_state().names_reorder_state = 1;
  // Set after opening, so the mark is in place when the reorder reads the report again.
  templates::report_state().assignments_changed = 1;
  measurement::fileordenado_Click();
  EXPECT_EQ(names().front(), "P3");
  EXPECT_EQ(templates::report_state().assignments_changed, 1);
  templates::report_state() = {};
}

TEST_F(SortedReport, FillingAndCheckingAWorkbookNeedAReportReadIntoTheGrid) {
  for (int item : {2, 3}) {
    measurement::opcionesTrevo_Click(item);
    EXPECT_EQ(messages().back(), frame::text(4574));
  }
  const std::string report = "c:\\K_T_R\\temp\\pieza.txt";
  put(report, kMetrologReport);
  open_report(report);
  ASSERT_EQ(templates::grid_state().results_loaded, 1);
  // Past the guard: now the missing cell listing is what stops it.
  for (int item : {2, 3}) {
    measurement::opcionesTrevo_Click(item);
    EXPECT_EQ(messages().back(), frame::text(4767));
  }
  // A report that is not there takes the loaded one away.
  open_report("c:\\K_T_R\\temp\\falta.txt");
  // The failed opening leaves nothing loaded, so the first guard answers again.
  measurement::opcionesTrevo_Click(2);
  EXPECT_EQ(messages().back(), frame::text(4574));
}
