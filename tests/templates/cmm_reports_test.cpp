// Metrolog and Tutor reports read without windows: the line ends, the
// Metrolog splitter and its filters, the Tutor parse with its blocks and
// filters, the compaction of the data filter, the run's values table and
// its lookups, and the findings of the fuzzers replayed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/fuzz_inputs.h"
#include "templates/cmm_open.h"
#include "templates/cmm_reports.h"
#include "templates/cmm_run.h"

namespace {

using templates::Bytes;
using namespace templates;

// Runs ReportLines to its end and copies each line into a string, so that the result can be
// compared as a whole. An empty line is an entry of its own; the loop ends when next() returns
// false.
std::vector<std::string> lines_of(std::string_view s) {
  std::vector<std::string> v;
  ReportLines lines(s);
  std::string_view l;
  while (lines.next(l)) v.emplace_back(l);
  return v;
}

TEST(CmmReports, LinesEndAtCrLfLfOrCrAndALastLineWithoutOneCounts) {
  // A CR followed by LF is one line end, not two, or an empty line would appear between "a" and
  // "b". An end at the very end of the text opens no further line, so "\r\r" is two empty lines
  // and not three.
  EXPECT_EQ(lines_of("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(lines_of("a\r\n\r\nb\n"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(lines_of("\r\r"), (std::vector<std::string>{"", ""}));
  EXPECT_TRUE(lines_of("").empty());
}

TEST(CmmReports, MetrologSplitter) {
  // One line and what the splitter makes of it. The name, code and values count only for kRow; for
  // the other outcomes they are left blank here and not compared.
  struct Case {
    const char* line;
    MetrologSplit split;
    const char* name;
    const char* code;
    std::array<const char*, 6> values;
  };
  const Case cases[] = {
      {"   ", MetrologSplit::kSkip, "", "", {}},
      {"no separator here", MetrologSplit::kSkip, "", "", {}},
      {"Punto;P1", MetrologSplit::kNoName, "", "", {}},
      {"Punto;P1;X", MetrologSplit::kNoCode, "", "", {}},
      // Leading blanks go, trailing ones stay; what follows the ninth ";" is not read.
      {"Punto;  P1 ; X;  1.5;1.4 ;0.1;-0.05;0.05;0;tail;", MetrologSplit::kRow, "P1 ", "X",
       {"1.5", "1.4 ", "0.1", "-0.05", "0.05", "0"}},
      // A field without its closing ";" is empty: never the previous line's.
      {"Punto;P2;Y;2.5;2.4;", MetrologSplit::kRow, "P2", "Y", {"2.5", "2.4", "", "", "", ""}},
      // A value no real holds, or no number at all, is no value.
      {"Punto;P3;X;1e999;1;0;0;0;0;", MetrologSplit::kNotAValue, "", "", {}},
      {"Punto;P3;X;1;NaN;0;0;0;0;", MetrologSplit::kNotAValue, "", "", {}},
      {"Punto;P3;X;1;1;0;-0,05;0,05;abc;", MetrologSplit::kNotAValue, "", "", {}},
  };
  // The same fields object serves all the cases and is filled with "stale" before each one, so a
  // value that the splitter fails to overwrite shows up in the comparison.
  MetrologFields f;
  for (const Case& c : cases) {
    f.values = {"stale", "stale", "stale", "stale", "stale", "stale"};
    ASSERT_EQ(split_metrolog_line(c.line, f), c.split) << c.line;
    if (c.split != MetrologSplit::kRow) continue;
    EXPECT_EQ(f.name, c.name);
    EXPECT_EQ(f.code, c.code);
    // The values start at the fourth field of the line, after the kind, the name and the code,
    // hence i + 4 in the message.
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(f.values[i], c.values[i]) << c.line << " field " << i + 4;
  }
}

TEST(CmmReports, MetrologValueFilterNeedsTheKindWordStandingAlone) {
  ValueFilterMatrix m{};
  // The first index is the kind of element, the second the code of the value, and -1 means that
  // the pair is dropped. Pairs left at 0 are kept.
  m[4][1] = -1;   // slots, X
  m[3][12] = -1;  // circles, DIAM
  struct Case {
    const char* raw;
    const char* code;
    bool dropped;
  };
  // The whole raw line is passed, so the kind word could also turn up inside a name; GRANITO
  // checks that it has to stand alone. The byte \xED is an accented i in Windows-1252, and the
  // escape ends at the r because r is no hex digit.
  const Case cases[] = {
      {"RAN;R1;X;1;1;0;0;0;0;", "X", true},
      {"Plano;GRANITO;X;1;1;0;0;0;0;", "X", false},  // "RAN" inside a word
      {"C\xEDrculo;C1;DIAM;1;1;0;0;0;0;", "DIAM", true},
      {"C\xEDrculos;C1;DIAM;1;1;0;0;0;0;", "DIAM", false},
      {"Circle;C1;DIAM;1;1;0;0;0;0;", "DIAM", true},
      {"Circle;C1;x;1;1;0;0;0;0;", "x", false},      // codes compare exactly
      {"Circle;C1;DIAM ;1;1;0;0;0;0;", "DIAM ", false},
      {"Circle;C1;X;1;1;0;0;0;0;", "X", false},      // (3, 1) is kept
  };
  for (const Case& c : cases) EXPECT_EQ(metrolog_value_dropped(c.raw, c.code, m), c.dropped) << c.raw;
}

TEST(CmmReports, ElementFilterTakesTheStartOfTheNameWithoutRegardToCase) {
  // Blanks before the filter or the name do not count, so " p1" matches both "P10" and " p12".
  for (const char* name : {"P1", "P10", " p12"}) EXPECT_TRUE(element_dropped(name, {" p1"})) << name;
  EXPECT_FALSE(element_dropped("Q1", {"p1"}));
  // An empty filter entry is the start of any name and drops Q1 below, but a name of blanks alone
  // is kept even then.
  EXPECT_FALSE(element_dropped("   ", {""}));
  EXPECT_TRUE(element_dropped("Q1", {"", "x"}));
}

// Only five heads are handed in; MED and DESV appear in the finished tables without being passed.
const std::array<Bytes, 5> kMetrologHeads = {"VALOR", "NOMINAL", "TOL(MINUS)", "TOL(PLUS)", "FUERATOL"};
// A line holding one of these column titles is the report's own head and gives no row.
const std::vector<Bytes> kTitles = {"Nom. Elem.", "Nom. elem.", "Nome da Car.", "Feat. Name"};
const char* const kMetrolog =
    "Elemento;Nom. Elem.;Car.;Med.;Nom.;Desv.;Tol-;Tol+;FueraTol;\r\n"
    "Punto;P1;X;1.5;1.4;0.1;-0.05;0.05;0.05;\r\n"
    "Punto;P1;Y;2.5;2.4;0.1;-0.05;0.05;0.05;\r\n"
    "\r\n"
    "Punto;P10;X;3.5\r\n"
    "Plano;BAD;\r\n"
    "Plano;WORSE;XOY\r\n"
    "C\xEDrculo;C1;DIAM;10;10;0;-0.1;0.1;0;\r\n";

TEST(CmmReports, MetrologGridTableWithTheDataFilter) {
  ReportFilters21 f;
  GridTable all = metrolog_grid_table(kMetrolog, f, kMetrologHeads, kTitles);
  EXPECT_EQ(all.shown, 8);
  // The heads and four rows: P1 twice, P10 and C1. P10 stays although its 3.5 has no closing ";",
  // but that value is left empty.
  ASSERT_EQ(all.rows.size(), 5u);
  EXPECT_EQ(all.rows[0], (std::vector<Bytes>{"", "VALOR", "MED", "NOMINAL", "DESV", "TOL(MINUS)", "TOL(PLUS)", "FUERATOL"}));
  EXPECT_EQ(all.rows[3], (std::vector<Bytes>{"P10", "X", "", "", "", "", "", ""}));
  // The lines with one or two ";" are left out and named once.
  EXPECT_EQ(all.broken_lines, 2);
  EXPECT_EQ(all.first_broken_line, 6);

  f.data_filter_on = 1;
  // Flags are numbered like the columns, counted from 1: 2 is VALOR and 5 is DESV. Removing both
  // leaves 8 - 2 = 6 columns.
  f.data_filter_flags[2] = f.data_filter_flags[5] = -1;
  const GridTable six = metrolog_grid_table(kMetrolog, f, kMetrologHeads, kTitles);
  EXPECT_EQ(six.shown, 6);
  EXPECT_EQ(six.rows[0], (std::vector<Bytes>{"", "MED", "NOMINAL", "TOL(MINUS)", "TOL(PLUS)", "FUERATOL"}));
  EXPECT_EQ(six.rows[1], (std::vector<Bytes>{"P1", "1.5", "1.4", "-0.05", "0.05", "0.05"}));

  f.data_filter_flags = {};
  // Flag 8 works differently from the others: the last column stays in the table with its head and
  // cells blank, so 8 columns are still shown.
  f.data_filter_flags[8] = -1;
  const GridTable blank = metrolog_grid_table(kMetrolog, f, kMetrologHeads, kTitles);
  EXPECT_EQ(blank.shown, 8);
  EXPECT_EQ(blank.rows[0][7], "");
  EXPECT_EQ(blank.rows[1][7], "");
  EXPECT_EQ(blank.rows[1][6], "0.05");

  // A report with no kept row still shows the heads of its own filter.
  f.data_filter_flags[3] = -1;
  // Flag 3 removes MED while flag 8 only blanks its column, so 8 - 1 = 7 columns are shown. The
  // only line is a head of the report, so no data row follows.
  const GridTable none = metrolog_grid_table("Elemento;Nom. Elem.;x;\r\n", f, kMetrologHeads, kTitles);
  EXPECT_EQ(none.rows.size(), 1u);
  EXPECT_EQ(none.shown, 7);
}

// Rows whose values are no finite numbers reach neither the grid nor a run:
// they are left out and counted with the broken lines, from the first.
TEST(CmmReports, MetrologRowsWithValuesThatAreNoNumbersAreLeftOut) {
  const std::string report =
      "Elemento;Nom. Elem.;Car.;Med.;Nom.;Desv.;Tol-;Tol+;FueraTol;\n"
      "Punto;P1;X;1.5;1.4;0.1;-0.05;0.05;0.05;\n"
      "Punto;P2;X;1e999;1.4;0.1;-0.05;0.05;0.05;\n"
      "Punto;P3;X;1.5;NaN;0.1;-0.05;0.05;0.05;\n"
      "Plano;MAL;\n";
  const GridTable t = metrolog_grid_table(report, {}, kMetrologHeads, kTitles);
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[1][0], "P1");
  EXPECT_EQ(t.broken_lines, 3);
  EXPECT_EQ(t.first_broken_line, 3);
  CmmRunTable run;
  run.reset(false, {});
  // The run's reader has to skip the same lines as the grid's, or a run would use values the user
  // was never shown.
  const RunSkips skips = metrolog_run_table(report, kTitles, run);
  EXPECT_EQ(skips.count, 3);
  EXPECT_EQ(skips.first, 3);
  EXPECT_EQ(run.lines(), 1);
}

TEST(CmmReports, MetrologGridTableCutsLongCellsAndTakesBinaryJunk) {
  const std::string long_name(5000, 'N');
  ReportFilters21 f;
  // The second line is given with its length because it holds null characters; the 6 takes in the
  // literal's own terminator. It has two ";" and so counts as a broken line, while the long name
  // before it is cut to 100 characters.
  const GridTable t = metrolog_grid_table("x;" + long_name + ";X;1;2;3;4;5;6;\n" + std::string("\0\xff;\0;", 6), f,
                                          kMetrologHeads, kTitles);
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[1][0].size(), 100u);
  EXPECT_EQ(t.broken_lines, 1);
}

// The texts the parser compares with: the keyword that marks the header of a block, and the words
// that tell the kinds of element apart. The header lines of kTutor hold "Ref. Sys".
TutorTexts tutor_texts() {
  TutorTexts t;
  t.header_keyword = t.block_keyword = "Ref. Sys";
  t.markers = {"PLANE", "PLANE", "PLANE", "PLANE", "CIRCLE", "CIRCLE", "CIRCLE"};
  return t;
}

// Three blocks with 3, 1 and 1 value lines. The lines vary on purpose: one starts with a blank,
// one has a seventh word, one stops after two words, and the last has no line end.
const char* const kTutor =
    "TUTOR RESULTS PART-1\r\n"
    "\r\n"
    "# P12 PICK Ref. Sys 1\r\n"
    "      MED.      TEO.      DEV\r\n"
    "X  10.012  10.000  0.012  0.050  -0.050\r\n"
    " Y 20.1 20.0 0.1 0.05 -0.05 ***\r\n"
    "Z 5\r\n"
    "\r\n"
    "# C1 CIRCLE Ref. Sys 2\r\n"
    "X 1 1 0 0.1 -0.1\r\n"
    "\r\n"
    "# P2 PICK Ref. Sys 1\r\n"
    "X 7 7 0 0.1 -0.1";

// parse_tutor returns no table but calls back for each value line that passes the filters; this
// gathers those lines in the order of the report.
std::vector<TutorValueLine> tutor_lines(std::string_view content, const ReportFilters21& f) {
  std::vector<TutorValueLine> v;
  parse_tutor(content, tutor_texts(), f, [&](const TutorValueLine& l) { v.push_back(l); });
  return v;
}

TEST(CmmReports, TutorHeadersBlocksAndWords) {
  const auto v = tutor_lines(kTutor, {});
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[0].name, "# P12");
  EXPECT_EQ(v[0].kind, "PICK");
  EXPECT_EQ(v[0].words, (std::array<Bytes, 6>{"X", "10.012", "10.000", "0.012", "0.050", "-0.050"}));
  // A leading blank does not shift the words; the last word may end the
  // line and missing words are empty.
  EXPECT_EQ(v[1].words[0], "Y");
  // The axis and five values make the six words; whatever follows them, here the out-of-tolerance
  // mark, goes to `rest`.
  EXPECT_EQ(v[1].rest, "***");
  EXPECT_EQ(v[2].words, (std::array<Bytes, 6>{"Z", "5", "", "", "", ""}));
  EXPECT_EQ(v[3].name, "# C1");
  EXPECT_EQ(v[4].name, "# P2");
  EXPECT_EQ(v[4].words[1], "7");
}

TEST(CmmReports, TutorElementFilterDropsTheWholeBlockOfTheNamedElement) {
  ReportFilters21 f;
  f.element_filter_on = 1;
  // The "# " in front of the name is passed over and case does not count, so "p2" finds "# P2".
  // Its one value line goes, leaving 5 - 1 = 4.
  f.element_filter_names = {"p2"};
  auto v = tutor_lines(kTutor, f);
  ASSERT_EQ(v.size(), 4u);
  for (const auto& l : v) EXPECT_NE(l.name, "# P2");
  // "#" names no element and drops nothing; "p1" drops P12 and its lines.
  f.element_filter_names = {"#"};
  EXPECT_EQ(tutor_lines(kTutor, f).size(), 5u);
  // The filter is the start of a name, so "p1" takes P12 with its three lines: 5 - 3 = 2 are left,
  // from C1 and P2.
  f.element_filter_names = {"p1"};
  v = tutor_lines(kTutor, f);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].name, "# C1");
}

TEST(CmmReports, TutorValueFilterByMarkerAndAxis) {
  ReportFilters21 f;
  f.value_filter_on = 1;
  // Two lines are PICK with X, one in P12 and one in P2, which leaves 5 - 2 = 3. The X of C1 stays
  // because the kind has to match as well as the axis.
  f.value_filter[1][1] = -1;  // PICK, X
  f.value_filter[3][2] = -1;  // CIRCLE, Y: no such line
  auto v = tutor_lines(kTutor, f);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].words[0], "Y");
  EXPECT_EQ(v[2].name, "# C1");
  // Markers compare with case: "pick" is not "PICK".
  const auto lower = tutor_lines("# P1 pick Ref. Sys 1\nX 1 1 0 0 0\n", f);
  EXPECT_EQ(lower.size(), 1u);
}

TEST(CmmReports, TutorGridTableHeadsAndDataFilter) {
  ReportFilters21 f;
  // The plus tolerance comes before the minus one here, the other way round from the Metrolog
  // heads.
  const std::array<Bytes, 5> heads = {"NOMBRE", "NOMINAL", "TOL(PLUS)", "TOL(MINUS)", "FUERATOL"};
  const GridTable t = tutor_grid_table(kTutor, tutor_texts(), f, heads);
  EXPECT_EQ(t.shown, 9);
  EXPECT_EQ(t.rows[0], (std::vector<Bytes>{"", "NOMBRE", "EJE", "MED", "NOMINAL", "DESV", "TOL(PLUS)", "TOL(MINUS)", "FUERATOL"}));
  EXPECT_EQ(t.rows[2], (std::vector<Bytes>{"# P12", "PICK", "Y", "20.1", "20.0", "0.1", "0.05", "-0.05", "***"}));
  f.data_filter_on = 1;
  // With nine columns, flag 8 again blanks the last one and does not remove the eighth,
  // TOL(MINUS). Flag 7 removes TOL(PLUS), so 9 - 1 = 8 are shown.
  f.data_filter_flags[8] = -1;
  f.data_filter_flags[7] = -1;  // plus tolerance, the seventh column
  const GridTable d = tutor_grid_table(kTutor, tutor_texts(), f, heads);
  EXPECT_EQ(d.shown, 8);
  EXPECT_EQ(d.rows[0], (std::vector<Bytes>{"", "NOMBRE", "EJE", "MED", "NOMINAL", "DESV", "TOL(MINUS)", ""}));
  // A report that ends inside a block does not open the next one's.
  EXPECT_EQ(tutor_grid_table("X 1 1 1 1 1\n", tutor_texts(), {}, heads).rows.size(), 1u);
}

TEST(CmmReports, RunTableRowsSubEntriesAndTheLastMatch) {
  std::string report = "Elemento;Nom. Elem.;Car.;Med.;Nom.;Desv.;Tol-;Tol+;FueraTol;\n";
  for (const char* c : {"X", "Y", "Z"}) report += "Punto;PT1;" + std::string(c) + ";1;1;0;0;0;0;\n";
  report += "Punto;PT2;X;2;2;0;0;0;0;\n";
  report += "Punto;PT1;X;3;3;0;0;0;0;\n";  // PT1 again: a third row, found last
  for (int i = 0; i < 9; ++i) report += "Plano;PL;DIST;" + std::to_string(i) + ";0;0;0;0;0;\n";
  CmmRunTable t;
  t.reset(false, {});
  const RunSkips skips = metrolog_run_table(report, {"Nom. Elem.", "Nome da Car.", "Feat. Name"}, t);
  EXPECT_EQ(skips.count, 0);
  // Lines in a row with the same name share one row of the table, so 3 + 1 + 1 + 9 = 14 lines make
  // four rows: PT1, PT2, PT1 again and PL.
  EXPECT_EQ(t.lines(), 14);
  ASSERT_EQ(t.rows(), 4);
  EXPECT_EQ(t.row(1).size(), 3u);
  EXPECT_EQ(t.row(1)[2][2], "Z");
  // The look-ups work on an index over two columns counted from 1, the name and the code, so it is
  // built after the table is filled.
  t.index(1, 2);
  EXPECT_EQ(t.row_of("PT1"), 3);
  // Rows and entries count from 1 in the answer. X is in both rows of PT1 and the later one wins;
  // Y is only in the first row, as its second entry.
  EXPECT_EQ(t.cell_of("PT1", "X"), std::pair(3, 1));
  EXPECT_EQ(t.cell_of("PT1", "Y"), std::pair(1, 2));
  // Nine lines of one feature all stay; the last of them is found.
  EXPECT_EQ(t.row(4).size(), 9u);
  EXPECT_EQ(t.cell_of("PL", "DIST"), std::pair(4, 9));

  // The 1001st feature and beyond.
  std::string many;
  for (int i = 1; i <= 1002; ++i) many += "x;F" + std::to_string(i) + ";X;" + std::to_string(i) + ";0;0;0;0;0;\n";
  // With true and a set of heads, row 1 is taken by the heads. So 1002 features give 1003 rows,
  // and F1 is in row 2.
  t.reset(true, {"", "", "VALOR"});
  metrolog_run_table(many, {}, t);
  EXPECT_EQ(t.rows(), 1003);
  t.index(1, 2);
  EXPECT_EQ(t.row(t.cell_of("F1001", "X").first)[0][3], "1001");
  EXPECT_EQ(t.row(2)[0][3], "1");
}

TEST(CmmReports, LookupsAndTheNameCheck) {
  const std::array<Bytes, 10> mh = {"VALOR", "VALOR", "NOMINAL", "NOMINAL", "TOL(MINUS)", "TOL(MINUS)", "TOL(PLUS)",
                                    "TOL(PLUS)", "FUERATOL", "FUERATOL"};
  CmmRunTable t;
  t.reset(false, {});
  const std::string long_name(90, 'L');
  metrolog_run_table("x;PT1;X;10.012;10;0.012;-0.05;0.05;0;\nx;" + long_name + ";DIAM;5;5;0;0;0;0;\n", {}, t);
  t.index(1, 2);
  // `found` is the text built from the parts that were matched; nullptr means that it has to equal
  // the whole text expected for the assignment.
  struct Case {
    Bytes label, value_text, head;
    const char* value;
    const char* found;
  };
  // The found text stops at the first part that fails: "PT1" when the axis is missing, nothing
  // when the feature is. With an empty head the look-up gives the name itself as the value.
  const Case cases[] = {
      {"PT1", "X", "MED", "10.012", "PT1 X MED"},
      {"PT1", "X", "TOL(MINUS)", "-0.05", "PT1 X TOL(MINUS)"},
      {"PT1", "X", "", "PT1", "PT1 X"},
      {"PT1", "Z", "MED", "", "PT1"},
      {"PT9", "X", "MED", "", ""},
      // Compared uncut, however long the name.
      {long_name, "DIAM", "NOMINAL", "5", nullptr},
  };
  for (const Case& c : cases) {
    TemplateAssignment a;
    a.label = c.label;
    a.value_text = c.value_text;
    a.column_header = c.head;
    const CmmFound f = metrolog_lookup(t, a, mh);
    EXPECT_EQ(f.value, c.value) << c.label << " " << c.head;
    const Bytes expected = metrolog_expected_text(c.label, c.value_text, c.head);
    if (c.found) EXPECT_EQ(metrolog_found_text(f), c.found);
    else EXPECT_EQ(metrolog_found_text(f), expected);
  }

  // Tutor: label is name and kind, the axis in column 3; a missing feature
  // gives the found string of two blanks.
  const std::array<Bytes, 10> th = {"NOMBRE", "NOMBRE", "NOMINAL", "NOMINAL", "TOL(PLUS)", "TOL(PLUS)", "TOL(MINUS)",
                                    "TOL(MINUS)", "FUERATOL", "FUERATOL"};
  CmmRunTable tt;
  tt.reset(false, {});
  tutor_run_table("# PT1 PICK Ref. Sys 1\nX 10.012 10 0.012 0.05 -0.05\n", tutor_texts(), {}, tt);
  // Tutor rows have the kind in column 2, so the axis to index is in column 3 and not 2 as for
  // Metrolog.
  tt.index(1, 3);
  TemplateAssignment a;
  a.label = "# PT1 PICK";
  a.value_text = "X";
  a.column_header = "TOL(MINUS)";
  EXPECT_EQ(tutor_lookup(tt, a, th, true).value, "-0.05");
  a.column_header = "UNKNOWN";
  // The last argument decides about a head that is not known: true gives an empty value, false
  // falls back to the name, "# PT1".
  EXPECT_EQ(tutor_lookup(tt, a, th, true).value, "");
  EXPECT_EQ(tutor_lookup(tt, a, th, false).value, "# PT1");
  a.label = "# PT2 PICK";
  EXPECT_EQ(tutor_found_text(tutor_lookup(tt, a, th, true)), "  ");
  // Blanks around the label are trimmed, but the one before an empty head stays at the end of the
  // text.
  EXPECT_EQ(tutor_expected_text(" # PT2 PICK ", "X", ""), "# PT2 PICK X ");
}

TEST(CmmReports, TargetsOfSuccessiveReports) {
  struct Case {
    int horizontal, span;
    std::pair<int, int> cells[3];  // (row, column)
  };
  // The first report goes to row 5, column 2. With `horizontal` at 0 the next ones move right by
  // span + 1 columns, so a span of 2 gives columns 2, 5 and 8; with 1 they go down a row at a
  // time.
  const Case cases[] = {{0, 0, {{5, 2}, {5, 3}, {5, 4}}}, {0, 2, {{5, 2}, {5, 5}, {5, 8}}}, {1, 0, {{5, 2}, {6, 2}, {7, 2}}}};
  for (const Case& c : cases) {
    TemplateAssignment a;
    a.sheet_col = 2;
    a.sheet_row = 5;
    a.horizontal = c.horizontal;
    a.span = c.span;
    for (int r = 0; r < 3; ++r) EXPECT_EQ(cmm_run_cell(a, r), c.cells[r]) << c.horizontal << "/" << c.span << "/" << r;
  }
}

TEST(CmmReports, StaleFileNames) {
  // The folder is replaced by the temp folder and only the final extension is changed, without
  // regard to case, so a.TXT.MEA keeps its ".TXT". A file with another extension gives an empty
  // name.
  EXPECT_EQ(stale_file_name("D:\\Medidas\\PIEZA7.TXT", ".TXT"), "c:\\K_T_R\\temp\\PIEZA7.jjj");
  EXPECT_EQ(stale_file_name("D:\\res\\PART7.MEA", ".MEA"), "c:\\K_T_R\\temp\\PART7.jjj");
  EXPECT_EQ(stale_file_name("D:\\res\\part7.mea", ".MEA"), "c:\\K_T_R\\temp\\part7.jjj");
  EXPECT_EQ(stale_file_name("D:\\res\\a.TXT.MEA", ".MEA"), "c:\\K_T_R\\temp\\a.TXT.jjj");
  EXPECT_EQ(stale_file_name("D:\\res\\p1.RTF", ".TXT"), "");
}

// Whatever the fuzzers kept is read to its end by both parses.
TEST(CmmReports, FuzzFindingsAreReadToTheEnd) {
  namespace fs = std::filesystem;
  int seen = 0;
  // Inputs kept for one reader are given to all four, since a menu choice can hand either kind of
  // file to either parser.
  for (const char* folder : {"metrolog_report", "tutor_report", "metrolog_run", "tutor_run"})
  for (const auto& [path, bytes] : testing_support::kept_fuzz_inputs(fs::path(TEMPLATES_FIXTURES) / "fuzz" / folder)) {
    SCOPED_TRACE(path.string());
    ReportFilters21 f;
    f.value_filter_on = f.element_filter_on = f.data_filter_on = 1;
    f.element_filter_names = {"P", ""};
    f.data_filter_flags[8] = -1;
    const GridTable m = metrolog_grid_table(bytes, f, kMetrologHeads, kTitles);
    const GridTable t = tutor_grid_table(bytes, tutor_texts(), f, kMetrologHeads);
    // Each row must be exactly as wide as the number of columns shown, whatever the input and with
    // all the filters on.
    for (const auto& r : m.rows) EXPECT_EQ(int(r.size()), m.shown);
    for (const auto& r : t.rows) EXPECT_EQ(int(r.size()), t.shown);
    CmmRunTable run;
    run.reset(false, {});
    metrolog_run_table(bytes, kTitles, run);
    // The Tutor lines are added to the table that already holds the Metrolog ones, and the index
    // is then built over both.
    tutor_run_table(bytes, tutor_texts(), f, run);
    run.index(1, 3);
    ++seen;
  }
  SUCCEED() << seen << " findings";
}

}  // namespace
