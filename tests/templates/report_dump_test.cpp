// report-dump on the generated reports: the filters from its command line
// act as the filter editor's choices do, and whatever the fuzzers kept is
// read without a crash.

#include <gtest/gtest.h>

#include <QProcess>
#include <chrono>
#include <sstream>
#include <vector>
#include <filesystem>
#include <fstream>
#include <string>

#include "templates/assignments.h"
#include "templates/pcdmis_rtf.h"

#include "support/fuzz_inputs.h"
#include "support/peers.h"

namespace {

struct ReportOut {
  int code = -1;
  std::string text;
};

ReportOut report_dump(const QStringList& args) {
  QProcess p;
  p.start(REPORT_DUMP, args);
  p.waitForFinished(120000);
  return {p.exitCode(), p.readAllStandardOutput().toStdString()};
}

const std::string kEnglish = std::string(TEMPLATES_FIXTURES) + "/report_en.rtf";

TEST(ReportDump, HeadsAndFilters) {
  const ReportOut all = report_dump({"read", "--language", "2", QString::fromStdString(kEnglish)});
  ASSERT_EQ(all.code, 0);
  EXPECT_NE(all.text.find(R"j({"kind":"row","row":0,"cells":["","NAME","AXIS","MEAS","NOMINAL","TOL(PLUS)","TOL(MINUS)","ADITIONAL","DEV","OUTTOL"]})j"),
            std::string::npos);
  EXPECT_NE(all.text.find(R"("cells":["DIA2","CIR2","D",)"), std::string::npos);

  // Data filter entries 2 (axis) and 5 (deviation) hidden; circles left out by name.
  const ReportOut some = report_dump({"read", "--language", "2", "--hide", "2", "--hide", "5", "--element", "cir",
                         QString::fromStdString(kEnglish)});
  ASSERT_EQ(some.code, 0);
  EXPECT_NE(some.text.find(R"j("cells":["","NAME","MEAS","NOMINAL","TOL(PLUS)","TOL(MINUS)","ADITIONAL","OUTTOL"])j"),
            std::string::npos);
  EXPECT_EQ(some.text.find("CIR2"), std::string::npos);
  EXPECT_NE(some.text.find("PNT3"), std::string::npos);

  EXPECT_EQ(report_dump({"read", "--hide", "31", QString::fromStdString(kEnglish)}).code, 2);
}

std::string shell(const std::string& command) {
  QProcess p;
  p.start("sh", {"-c", QString::fromStdString(command)});
  p.waitForFinished(60000);
  return p.readAllStandardOutput().toStdString();
}

// Cell `col` of every data row line, in order (the escapes the dump writes
// for quotes and backslashes undone; the fixtures' values need no others).
std::vector<std::string> cells_of(const std::string& out, size_t col) {
  std::vector<std::string> v;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    size_t at = line.find("\"cells\":[");
    if (at == std::string::npos || line.find("\"row\":0,") != std::string::npos) continue;
    at += 9;
    std::vector<std::string> cells;
    while (at < line.size() && line[at] == '"') {
      std::string cell;
      for (++at; at < line.size() && line[at] != '"'; ++at) cell += line[at] == '\\' ? line[++at] : line[at];
      cells.push_back(cell);
      at += 2;  // the closing quote and the comma or bracket
    }
    if (col < cells.size()) v.push_back(cells[col]);
  }
  return v;
}

// A text column sorts as GNU sort -V orders it, a numeric one as sort -g.
TEST(ReportDump, SortAgreesWithGnuSort) {
  const struct {
    const char* column;
    const char* order;
    const char* peer;
  } cases[] = {{"1", "--ascending", "sort -V"}, {"3", "--ascending", "sort -g"}, {"3", "--descending", "sort -g -r"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.column) + c.order);
    const ReportOut sorted = report_dump({"sort", QString::fromStdString(kEnglish), "--column", c.column, c.order});
    ASSERT_EQ(sorted.code, 0);
    const int stored = (std::stoi(c.column) + 1) * (std::string(c.order) == "--ascending" ? 1 : -1);
    EXPECT_NE(sorted.text.find(R"({"kind":"sort","results_sort_column":)" + std::to_string(stored) + "}"),
              std::string::npos);
    const std::vector<std::string> got = cells_of(sorted.text, std::stoul(c.column));
    ASSERT_GT(got.size(), 10u);
    std::string plain;
    for (const auto& n : got) plain += n + "\n";
    const std::string tmp = testing::TempDir() + "/column.txt";
    std::ofstream(tmp) << plain;
    EXPECT_EQ(shell(std::string("LC_ALL=C ") + c.peer + " " + tmp), plain);
  }
}

TEST(ReportDump, CopyAndMerge) {
  const ReportOut copied = report_dump({"copy", QString::fromStdString(kEnglish), "--cell", "2,3", "--cell", "2,5", "--cell", "4,3"});
  ASSERT_EQ(copied.code, 0);
  EXPECT_NE(copied.text.find(R"({"kind":"clipboard","text":"10.9883\u0009\u00090.0500\u000d\u000d21.0857"})"), std::string::npos)
      << copied.text;

  // Kind 1 equals the data lines in `ls -tr` order after the oldest title.
  const std::string dir = testing::TempDir() + "/merge_peer";
  std::filesystem::create_directories(dir);
  const char* names[] = {"c.txt", "a.txt", "b.txt"};
  for (int i = 0; i < 3; ++i) {
    std::ofstream(dir + "/" + names[i], std::ios::binary)
        << "TITLE " << names[i] << "\r\nPT;P" << i << ";X;" << i << ";\r\nPT;Q" << i << ";Y;1;\r\n";
    std::filesystem::last_write_time(dir + "/" + names[i], std::filesystem::file_time_type::clock::now() -
                                                              std::chrono::minutes(10 * (3 - i)));
  }
  const ReportOut merged = report_dump({"merge", "--kind", "1", "--out", QString::fromStdString(dir + "/out.dat"),
                           QString::fromStdString(dir + "/a.txt"), QString::fromStdString(dir + "/b.txt"),
                           QString::fromStdString(dir + "/c.txt")});
  ASSERT_EQ(merged.code, 0);
  const std::string expected =
      shell("cd " + dir + " && f=$(ls -tr *.txt) && head -n 1 $(echo $f | cut -d' ' -f1) && for x in $f; do tail -n +2 $x; done");
  std::ifstream out(dir + "/out.dat", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(out), {}), expected);
}

// The merge's kept inputs are result files, not reports: merge_test.cpp
// replays them through the merge.
TEST(ReportDump, KeptFuzzInputsReadWithoutACrash) {
  for (const auto& [path, bytes] :
       testing_support::kept_fuzz_inputs(std::filesystem::path(TEMPLATES_FIXTURES) / "fuzz" / "rtf")) {
    templates::ReportFilters filters;
    const auto r = templates::read_pcdmis_report(bytes, templates::value_column_positions(filters), filters, 2);
    EXPECT_FALSE(r.rows.empty()) << path;
  }
}

// A three-sheet workbook as its worksheet list names it and the chosen
// sheet's cells where the grid shows them (worksheet B2 in cell 1, 1); a
// template read by search keeps what the report holds, names the rest in
// the log and tells the user once.
TEST(ReportDump, WorkbookSheetsAndATemplateReadBySearch) {
  const std::string book = testing::TempDir() + "/three.xlsx";
  if (QProcess::execute("/usr/bin/python3", {KTR_SOURCE_DIR "/tests/templates/peer_workbook.py", "sheets",
                                             QString::fromStdString(book)}) != 0)
    KTR_NEED_PEER(false, "openpyxl (python3-openpyxl)");
  const ReportOut shown = report_dump({"--sheet", "3", "workbook", QString::fromStdString(book)});
  ASSERT_EQ(shown.code, 0) << shown.text;
  EXPECT_NE(shown.text.find(R"({"kind":"sheets","names":["Medidas","Segunda","Tercera"]})"), std::string::npos);
  EXPECT_NE(shown.text.find(R"({"kind":"cell","row":1,"col":1,"text":"B2 three"})"), std::string::npos);

  const std::vector<templates::TemplateAssignment> rows = {
      {9, 9, 2, 5, 0, 0, 0, "DIA2 CIR2", "D", "MEAS"},
      {9, 9, 2, 6, 0, 0, 0, "DIA9 CIR9", "D", "MEAS"},
  };
  const std::string plt = testing::TempDir() + "/search.plt";
  std::ofstream(plt, std::ios::binary) << templates::template_text("T", rows);
  const ReportOut found = report_dump({"--language", "2", "search", "--template", QString::fromStdString(plt), "--workbook",
                          QString::fromStdString(book), QString::fromStdString(kEnglish)});
  ASSERT_EQ(found.code, 0) << found.text;
  EXPECT_NE(found.text.find(R"({"kind":"assignment","result_col":3,)"), std::string::npos) << found.text;
  EXPECT_NE(found.text.find(R"("label":"DIA2 CIR2","value_text":"D","column_header":"MEAS"})"), std::string::npos);
  EXPECT_EQ(found.text.find("\"label\":\"DIA9 CIR9\""), std::string::npos);
  EXPECT_NE(found.text.find(R"({"kind":"sheet","row":5,"col":2,"text":")"), std::string::npos);
  EXPECT_EQ(found.text.find(R"({"kind":"sheet","row":6,)"), std::string::npos);
  EXPECT_NE(found.text.find(R"({"kind":"relation","text":"   3-)"), std::string::npos);
  EXPECT_NE(found.text.find("DIA9 CIR9 D"), std::string::npos);
  size_t boxes = 0;
  for (size_t at = found.text.find("\"kind\":\"box\""); at != std::string::npos;
       at = found.text.find("\"kind\":\"box\"", at + 1))
    ++boxes;
  EXPECT_EQ(boxes, 1u);
  EXPECT_NE(found.text.find(R"({"kind":"end","sheet_grid_cols":)"), std::string::npos);
}

}  // namespace
