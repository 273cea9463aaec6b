// Metrolog and Tutor reports opened through the templates menu by
// report-dump: the reader chosen, the heads, the filters of its command
// line, the remembered sort, the names as iconv decodes them, the lines left
// out named once, and a refused file leaving a non-zero exit.

#include <gtest/gtest.h>

#include <QProcess>
#include <string>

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

QString fixture(const char* name) { return QString(TEMPLATES_FIXTURES) + "/" + name; }

bool has(const Out& o, const std::string& what) { return o.text.find(what) != std::string::npos; }

}  // namespace

TEST(CmmDump, MetrologInThreeLanguagesWithHeadsAndTheLinesLeftOut) {
  const Out es = dump({"read", fixture("PIEZA7.TXT")});
  ASSERT_EQ(es.code, 0) << es.text;
  EXPECT_TRUE(has(es, R"j({"kind":"table","reader":"metrolog","rows":9,"cols":8,"shown":8})j")) << es.text;
  EXPECT_TRUE(has(es, R"j({"kind":"row","row":0,"cells":["","VALOR","MED","NOMINAL","DESV","TOL(MINUS)","TOL(PLUS)","FUERATOL"]})j"));
  // Blanks before a field go, those after it stay until the grid trims them.
  EXPECT_TRUE(has(es, R"j("cells":["P1","Y","20.100","20.000","0.100","-0.050","0.050","0.050"])j"));
  EXPECT_TRUE(has(es, "\"kind\":\"box\"") && has(es, "PIEZA7.TXT, línea 10"));

  // The names come out as iconv decodes the report's bytes.
  QProcess iconv;
  iconv.start("iconv", {"-f", "WINDOWS-1252", "-t", "UTF-8", fixture("PIEZA7.TXT")});
  iconv.waitForFinished();
  const std::string decoded = iconv.readAllStandardOutput().toStdString();
  EXPECT_NE(decoded.find("CÍRC1"), std::string::npos);
  EXPECT_TRUE(has(es, "\"CÍRC1\",\"DIAM\",\"12.004\""));

  const Out pt = dump({"read", fixture("pieza_pt.txt")});
  ASSERT_EQ(pt.code, 0);
  EXPECT_TRUE(has(pt, R"j("rows":4,)j"));
  EXPECT_TRUE(has(pt, "\"RETÂNG1\",\"LAR\""));
  const Out en = dump({"read", "--language", "2", fixture("part_en.TXT")});
  ASSERT_EQ(en.code, 0);
  EXPECT_TRUE(has(en, R"j("rows":4,)j"));
  EXPECT_FALSE(has(en, "Feat. Name"));
}

TEST(CmmDump, MetrologFiltersAndTheRememberedSort) {
  const Out six = dump({"read", "--data-filter", "2,5", fixture("PIEZA7.TXT")});
  EXPECT_TRUE(has(six, R"j("shown":6})j"));
  EXPECT_TRUE(has(six, R"j({"kind":"row","row":0,"cells":["","MED","NOMINAL","TOL(MINUS)","TOL(PLUS)","FUERATOL"]})j"));
  const Out eighth = dump({"read", "--data-filter", "8", fixture("PIEZA7.TXT")});
  EXPECT_TRUE(has(eighth, R"j("shown":8})j"));
  EXPECT_TRUE(has(eighth, R"j("cells":["P1","X","10.012","10.000","0.012","-0.050","0.050",""])j"));

  const Out p1 = dump({"read", "--element-filter", "p1", fixture("PIEZA7.TXT")});
  EXPECT_TRUE(has(p1, R"j("rows":5,)j")) << p1.text;
  EXPECT_FALSE(has(p1, "\"P10\""));
  EXPECT_FALSE(has(p1, "\"P12\""));
  EXPECT_TRUE(has(p1, "\"P2\""));

  // Slots' X dropped: the RAN line goes, GRANITO's X stays.
  const Out slot_x = dump({"read", "--value-filter", "4:1", fixture("PIEZA7.TXT")});
  EXPECT_FALSE(has(slot_x, "\"R1\""));
  EXPECT_TRUE(has(slot_x, "\"GRANITO\""));

  // -3: descending on the third grid column (MED).
  const Out sorted = dump({"read", "--sort", "-3", fixture("PIEZA7.TXT")});
  ASSERT_EQ(sorted.code, 0);
  const std::string t = sorted.text;
  const size_t a = t.find("\"GRANITO\""), b = t.find("\"R1\""), c = t.find("\"P2\"");
  ASSERT_NE(c, std::string::npos);
  EXPECT_LT(t.find("\"CÍRC1\""), a);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
}

TEST(CmmDump, TutorHeadersBlocksAndFilters) {
  const Out all = dump({"read", fixture("PART7.MEA")});
  ASSERT_EQ(all.code, 0) << all.text;
  EXPECT_TRUE(has(all, R"j({"kind":"table","reader":"tutor","rows":9,"cols":8,"shown":9})j")) << all.text;
  EXPECT_TRUE(has(all, R"j({"kind":"row","row":0,"cells":["","NOMBRE","EJE","MED","NOMINAL","DESV","TOL(PLUS)","TOL(MINUS)","FUERATOL"]})j"));
  EXPECT_TRUE(has(all, R"j("cells":["# P12","PICK","Y","20.100","20.000","0.100","0.050","-0.050","***"])j"));
  EXPECT_TRUE(has(all, "\"# CÍRC1\",\"CIRCLE\",\"D\""));

  const Out some = dump({"read", "--element-filter", "p1", "--value-filter", "2:5", fixture("PART7.MEA")});
  EXPECT_TRUE(has(some, R"j("rows":4,)j")) << some.text;
  EXPECT_FALSE(has(some, "\"# P1"));
  EXPECT_FALSE(has(some, "\"AXY\""));
  EXPECT_TRUE(has(some, "\"DS\""));

  const Out lf = dump({"read", fixture("tutor_lf.txt")});
  EXPECT_TRUE(has(lf, R"j("reader":"tutor","rows":2,)j")) << lf.text;
}

TEST(CmmDump, ARefusedFileExitsNonZero) {
  const Out none = dump({"read", fixture("result_a.txt")});
  EXPECT_NE(none.code, 0);
  EXPECT_TRUE(has(none, "\"kind\":\"box\""));
}
