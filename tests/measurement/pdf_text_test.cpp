// PDF report text: the check pass's shown lines, the conversion into a
// feature table, the ends of a text, and reports written by the office as
// PDF and taken back by pdftotext, converted through exchange-dump.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include <QTemporaryDir>

#include "measurement/pdf_text.h"

#include "support/peers.h"

namespace {

using rt::Bytes;

// The keywords of a report, as the text tables give them.
const std::map<int, Bytes> kTexts = {
    {667, "Measuring"}, {668, "report"}, {669, "Operator"}, {670, "VALUE"}, {672, "CIRCLE"}, {673, "PLANE"},
    {674, "POINT"}, {675, "LINE"}, {676, "CYLINDER"}, {677, "SPHERE"}, {678, "SLOT"}, {679, "NOM."},
    {680, "ACTUAL"}, {681, "DEV."}, {682, "TOL"}, {683, "LIMIT"}, {684, "UNIT"}, {685, "AXIS"}, {686, "PAGE"},
    {687, "OF"}, {688, "DATE"}, {693, "DIST "}, {698, "Type;Element;"}, {699, "Axis;"}, {700, "Measuring"},
    {701, "report"}, {702, "Operator"}, {703, "|X"}, {704, "Nom. Actual UpTol LoTol Dev."},
    {705, "Nom. Actual Dev."}, {706, "Nominal Measured Deviation"}, {707, "Actual Dev."}, {708, "Dev."},
    {710, "FORM "}, {711, "NO_NAME"}, {712, "DIST "}, {713, "NO_NAME"}};

struct Passes {
  std::vector<Bytes> shown, asked, rows;
  int unknown = 0;
};

Passes run(const std::string& text, std::vector<Bytes> answers = {}) {
  Passes r;
  measurement::PdfTextHooks h;
  h.text = [](int n) {
    const auto i = kTexts.find(n);
    return i == kTexts.end() ? Bytes() : i->second;
  };
  h.show = [&](const Bytes& l) { r.shown.push_back(l); };
  size_t next = 0;
  h.ask = [&](const Bytes& prompt, const Bytes& proposed) {
    r.asked.push_back(prompt);
    return next < answers.size() ? answers[next++] : proposed;
  };
  h.unknown_layout = [&] { ++r.unknown; };
  const auto lines = measurement::pdf_text_lines(text);
  measurement::check_pdf_text(lines, h);
  r.rows = measurement::convert_pdf_text(lines, h);
  EXPECT_EQ(r.rows.at(0), "Type;Element;Axis;");
  r.rows.erase(r.rows.begin());
  return r;
}

Bytes row(const Bytes& name, const Bytes& axis, const Bytes& value) {
  return "Pnt. Sup.;" + name + ";" + axis + ";0;0;" + value + ";0;0;0;";
}

TEST(PdfText, TheWorkedExampleGivesItsThreeRows) {
  const Passes r = run("CIR3\nNom. Actual Dev.\nX 10.000 10.012 0.012\nY 5.000 4.990 -0.010 CIR4\nNom. Actual Dev.\nDN 0.020\n");
  EXPECT_EQ(r.rows, (std::vector<Bytes>{row("CIR3", "X", "0.012"), row("CIR3", "Y", "-0.010"), row("CIR4", "DN", "0.020")}));
  EXPECT_TRUE(r.asked.empty());
}

TEST(PdfText, ValueLinesByLayoutAndByParity) {
  struct Case {
    const char* text;
    std::vector<Bytes> rows;
  };
  const Case cases[] = {
      // Layout 2: four blanks give the 3rd item and name the next element, cut.
      {"E1\nNom. Actual Dev.\nX 10 10.02 0.02 C7_LOCA_M12\nY 1 2 3\n",
       {row("E1", "X", "0.02"), row("C7", "Y", "3")}},
      // Layout 1: the same line has fewer than six blanks: its last item.
      {"E1\nNom. Actual UpTol LoTol Dev.\nX 10 10.02 0.02 C7_LOCA_M12\n", {row("E1", "X", "C7_LOCA_M12")}},
      // Layout 4: the 2nd item.
      {"E1\nActual Dev.\nZ 3.01 0.01\n", {row("E1", "Z", "0.01")}},
      // No header: 3 blanks the last item, 2 the one before and a name, 1 the rest.
      {"E1\nX 1 2 3\nY 1 E2\nZ 7\nVAL 1 2 3 4 5 6 7\n",
       {row("E1", "X", "3"), row("E1", "Y", "1"), row("E2", "Z", "7"), row("E2", "VAL", "1 2 3 4 5 6 7")}},
      // A number alone; a rotation line with six blanks names the next element.
      {"E1\n0.5\nRx 1 2 3 4 5 E9_LOCA_M1\nD1 4\n", {row("E1", "", "0.5"), row("E9", "D1", "4")}},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.text).rows, c.rows) << c.text;
}

TEST(PdfText, NamesAreAskedWhereTheReportGivesNone) {
  // A header before any name asks, proposing the last other line; a value
  // line under the placeholder asks, proposing the line that set it.
  const Passes r = run("Header line\nNom. Actual Dev.\nX 1 2 3\nsome words here\nDN 0.5\n", {"A1", "B2"});
  ASSERT_EQ(r.asked.size(), 2u);
  EXPECT_EQ(r.asked[0], "   Header line");
  EXPECT_EQ(r.asked[1], "NO_NAME   some words here");
  EXPECT_EQ(r.rows, (std::vector<Bytes>{row("A1", "X", "3"), row("B2", "DN", "0.5")}));
  EXPECT_EQ(run("E\nDev. of something\n").unknown, 1);
}

TEST(PdfText, CheckPassShowsOnlyLinesOfAnUnexpectedShape) {
  const Passes r = run(
      "X 1.5\nX 1.5 2.0\nX 1,5\nD1 1/2\nCIR 12\nCIR12\n1 2\n1 2 3\n"
      "Measuring report\nX bad inside the skipped block\nOperator\n"
      "VALUE\nabc\nVALUE\n12\nCIRCLE C1\nNOM. x\nwrong line\n");
  EXPECT_EQ(r.shown, (std::vector<Bytes>{"X 1.5 2.0", "CIR 12", "1 2 3", "ABC", "wrong line"}));
}

// pdftotext ends each page with an empty line and a form feed; a text may
// end inside a skipped block, after "VALUE" or after an element header.
TEST(PdfText, PageEndsAndTextEndsAreTakenQuietly) {
  const Passes pages = run("E1\n\nX 1.5\n\f\nY 2.5\n\f");
  EXPECT_EQ(pages.rows, (std::vector<Bytes>{row("E1", "X", "1.5"), row("E1", "Y", "2.5")}));
  EXPECT_TRUE(pages.shown.empty());
  for (const char* end : {"E1\nX 1 2 3\nMeasuring report\nX 4 5 6", "VALUE", "VALUE\n\n", "CIRCLE C1", "CIRCLE C1\nNOM.",
                          "CIRCLE C1\n\n\n"}) {
    const Passes r = run(end);
    EXPECT_LE(r.rows.size(), 1u) << end;
  }
}

// A value written as a number no real holds gives no row and is told by
// the line it came from; the other rows stay. A text that is empty, blank or
// binary is no report text at all.
TEST(PdfText, ValuesNoRealHoldsAreLeftOutByLine) {
  measurement::PdfTextHooks h;
  h.text = [](int n) {
    const auto i = kTexts.find(n);
    return i == kTexts.end() ? Bytes() : i->second;
  };
  h.ask = [](const Bytes&, const Bytes& proposed) { return proposed; };
  h.unknown_layout = [] {};
  const auto lines = measurement::pdf_text_lines(
      "CIR3\nNom. Actual Dev.\nX 10.000 10.012 NaN\nY 5.000 4.990 -0.010\n\nZ 1 2 1E999\nDN -inf\nVAL 1e400\nD1 0.5\n");
  std::vector<int> refused;
  const auto rows = measurement::convert_pdf_text(lines, h, &refused);
  EXPECT_EQ(rows, (std::vector<Bytes>{"Type;Element;Axis;", row("CIR3", "Y", "-0.010"), row("CIR3", "D1", "0.5")}));
  EXPECT_EQ(refused, (std::vector<int>{3, 6, 7, 8}));
  for (const std::string& text : std::vector<std::string>{"", " \r\n\f\n", std::string("%PDF\0\x01\x02X 1 2 3\n", 16)})
    EXPECT_FALSE(measurement::could_be_report_text(text)) << text;
  EXPECT_TRUE(measurement::could_be_report_text("CIR3\nX 1 2 3\n"));
}

// ---- reports written by the office, read back by pdftotext ----

struct Report {
  Bytes text;
  std::vector<Bytes> rows;
};

// `elements` elements of the layout's table (0: none), three axes and a DN
// line each; the values written so that each layout takes the last item.
Report report(int layout, int elements) {
  // The Spanish table headers: the installation's language.
  const char* headers[] = {"", "Nom. Real TolSup TolInf Desv.", "Nom. Real Desv.", "Nominal Medido Desviacion",
                           "Real Desv."};
  Report r;
  r.text = "Informe de medicion 2026\nPieza 4711-A\nOperario: J. Ruiz\n";
  for (int e = 1; e <= elements; ++e) {
    const Bytes name = "CIR" + std::to_string(e);
    r.text += name + "\n" + headers[layout] + "\n";
    for (const char* axis : {"X", "Y", "Z"}) {
      const Bytes dev = "0.0" + std::to_string(e % 10) + std::to_string(axis[0] - 'X');
      Bytes items;
      if (layout == 1) items = " 10.000 10.012 0.100 -0.100 " + dev;
      else if (layout == 4) items = " 10.012 " + dev;
      else items = " 10.000 10.012 " + dev;
      r.text += Bytes(axis) + items + "\n";
      r.rows.push_back(row(name, axis, dev));
    }
    r.text += "DN -0.00" + std::to_string(e % 10) + "\n";
    r.rows.push_back(row(name, "DN", "-0.00" + std::to_string(e % 10)));
  }
  return r;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int shell(const std::string& command) { return std::system(command.c_str()); }

TEST(PdfText, OfficePdfsThroughPdftotextGiveTheExpectedTables) {
  KTR_NEED_PEER(shell("command -v pdftotext >/dev/null && command -v soffice >/dev/null") == 0,
                "pdftotext or the office (poppler-utils, libreoffice-writer-nogui)");
  QTemporaryDir dir;
  const std::string d = dir.path().toStdString();
  std::vector<std::pair<std::string, Report>> cases;
  for (int layout = 1; layout <= 4; ++layout)
    for (int elements : {2, 14}) {
      const std::string stem = "report_" + std::to_string(layout) + "_" + std::to_string(elements);
      cases.emplace_back(stem, report(layout, elements));
      std::ofstream(d + "/" + stem + ".txt", std::ios::binary) << cases.back().second.text;
    }
  // One office for every report, with a profile of its own, bounded.
  std::string files;
  for (const auto& c : cases) files += " " + d + "/" + c.first + ".txt";
  ASSERT_EQ(shell("cd " + d + " && timeout 240 soffice -env:UserInstallation=file://" + d +
                  "/profile --headless --convert-to pdf --outdir " + d + files + " >/dev/null 2>&1"),
            0);
  bool two_pages = false;
  for (const auto& [stem, rep] : cases) {
    const std::string base = d + "/" + stem;
    ASSERT_EQ(shell("pdftotext -enc Latin1 " + base + ".pdf " + base + ".pdf.txt"), 0) << stem;
    const std::string text = slurp(base + ".pdf.txt");
    two_pages = two_pages || std::count(text.begin(), text.end(), '\f') >= 2;
    FILE* p = popen((std::string(EXCHANGE_DUMP) + " pdf-text " + base + ".pdf.txt " + base + ".table 2>&1").c_str(), "r");
    char buf[4096];
    std::string out;
    while (fgets(buf, sizeof buf, p)) out += buf;
    ASSERT_EQ(pclose(p), 0) << out;
    EXPECT_EQ(out.find("\"asked\""), std::string::npos) << stem << out;
    std::istringstream table(slurp(base + ".table"));
    std::vector<Bytes> rows;
    std::string line;
    std::getline(table, line);  // the header
    while (std::getline(table, line)) rows.push_back(line.substr(0, line.find('\r')));
    EXPECT_EQ(rows, rep.rows) << stem;
  }
  EXPECT_TRUE(two_pages);
}

}  // namespace
