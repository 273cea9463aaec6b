// report-dump on the generated reports: the filters from its command line
// act as the filter editor's choices do, and whatever the fuzzers kept is
// read without a crash.

#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <fstream>
#include <string>

#include "templates/pcdmis_rtf.h"

namespace {

struct Out {
  int code = -1;
  std::string text;
};

Out dump(const QStringList& args) {
  QProcess p;
  p.start(REPORT_DUMP, args);
  p.waitForFinished(120000);
  return {p.exitCode(), p.readAllStandardOutput().toStdString()};
}

const std::string kEnglish = std::string(TEMPLATES_FIXTURES) + "/report_en.rtf";

TEST(ReportDump, HeadsAndFilters) {
  const Out all = dump({"read", "--language", "2", QString::fromStdString(kEnglish)});
  ASSERT_EQ(all.code, 0);
  EXPECT_NE(all.text.find(R"({"kind":"row","row":0,"cells":["","NAME","AXIS","MEAS","NOMINAL","TOL(PLUS)","TOL(MINUS)","ADITIONAL","DEV","OUTTOL"]})"),
            std::string::npos);
  EXPECT_NE(all.text.find(R"("cells":["DIA2","CIR2","D",)"), std::string::npos);

  // Data filter entries 2 (axis) and 5 (deviation) hidden; circles left out by name.
  const Out some = dump({"read", "--language", "2", "--hide", "2", "--hide", "5", "--element", "cir",
                         QString::fromStdString(kEnglish)});
  ASSERT_EQ(some.code, 0);
  EXPECT_NE(some.text.find(R"("cells":["","NAME","MEAS","NOMINAL","TOL(PLUS)","TOL(MINUS)","ADITIONAL","OUTTOL"])"),
            std::string::npos);
  EXPECT_EQ(some.text.find("CIR2"), std::string::npos);
  EXPECT_NE(some.text.find("PNT3"), std::string::npos);

  EXPECT_EQ(dump({"read", "--hide", "31", QString::fromStdString(kEnglish)}).code, 2);
}

TEST(ReportDump, KeptFuzzInputsReadWithoutACrash) {
  for (const char* folder : {"rtf", "merge"}) {
    const auto dir = std::filesystem::path(TEMPLATES_FIXTURES) / "fuzz" / folder;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      if (e.path().filename() == "README") continue;
      std::ifstream f(e.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      templates::ReportFilters filters;
      const auto r = templates::read_pcdmis_report(bytes, templates::value_column_positions(filters), filters, 2);
      EXPECT_FALSE(r.rows.empty()) << e.path();
    }
  }
}

}  // namespace
