// The reading of a PC-DMIS RTF report during a template run: feature names
// from their keywords and escapes, the rows and dimension rows of the table,
// values placed under the head words by position (the last one too), both
// languages' words, the element filter, the table growing past its last
// row, and lines the reader cannot take skipped and named.

#include <gtest/gtest.h>

#include "templates/run_reader.h"

namespace {

using templates::RunReaderState;
using templates::RunTable;
using templates::SkippedLine;

struct Read {
  RunTable table;
  RunReaderState state;
  std::vector<SkippedLine> skipped;
  explicit Read(const std::string& report, std::vector<rt::Bytes> filter = {}, bool fixed_header = true) {
    templates::begin_report(table, state, fixed_header, "*none*");
    skipped = templates::read_run_report(report, filter, state, table);
  }
  const rt::Bytes& at(int axis, int column, int dim) const { return table.at(axis, column, dim); }
};

TEST(RunReader, FeatureNamesFromTheirKeywordsAndTheFirstOfEachEscape) {
  const struct {
    const char* text;
    const char* name;
  } cases[] = {
      {"LOC1= UBICACI\\'d3N DE C\\'cdRCULO CIR1", "CIR1"},
      {"POSICI\\'d3N VERDADERA DE C\\'cdRCULO CIR2", "CIR2"},
      {"DISTANCIA DESDE CIR1 A CIR2", "CIR1"},
      {"PLANITUD PLN1", "PLN1"},
      {"DI\\'c1METRO DE C\\'cdRCULO C\\'cdR3", "CIR3"},
      {"PLANITUD C\\'cdR\\'cdR", "CIR\\'cdR"},
      {"DATUM A", "DATUM A"},
      {"SOLO", "SOLO"},
  };
  for (const auto& c : cases) {
    rt::Bytes name;
    ASSERT_TRUE(templates::feature_name_of(c.text, name)) << c.text;
    EXPECT_EQ(name, c.name) << c.text;
  }
  rt::Bytes name = "kept";
  EXPECT_FALSE(templates::feature_name_of("DISTANCIA DESDE", name));
  EXPECT_FALSE(templates::feature_name_of("DISTANCIA DESDE CIR1", name));
}

const char* const kSpanish =
    "{\\rtf1\\ansi\r\n"
    "\\f0 PART NUMBER=PIEZA    DATE=1/1/2026\\par\r\n"
    "DIM UBI1= UBICACI\\'d3N DE PUNTO P\\'cdN1  UNIDADES=MM\\par\r\n"
    "EJE    NOMINAL     +TOL     -TOL     MED      DESV     FUERATOL\\par\r\n"
    "X      10.0000     0.0500   -0.0500  10.0123  0.0123   0.0000 ---#---\\par\r\n"
    "Y      20.0000     0.0500   -0.0500  19.9000  -0.1000  0.0500 #------\\par\r\n"
    "DIM DIAM2= DI\\'c1METRO DE C\\'cdRCULO C\\'cdR2\\par\r\n"
    "UNIDADES=MM\\par\r\n"
    "D      5.0000      0.0100   -0.0100  5.0020   0.0020   0.0000 ---#---\\par\r\n"
    "M      5.0000      0.0100   -0.0100  5.0020   0.0020   0.0000#\\par\r\n"
    "DIM UBI1= UBICACI\\'d3N DE PUNTO P\\'cdN9  UNIDADES=MM\\par\r\n"
    "Z      30.0000     0.0500   -0.0500  30.5000  0.5000   0.4500 ------>\\par\r\n"
    "END OF MEASUREMENT\\par\r\n"
    "DIM NUNCA= PLANITUD PLN9  UNIDADES=MM\\par\r\n"
    "X      1.0000      0.0500   -0.0500  1.0000   0.0000   0.0000 ---#---\\par\r\n";

TEST(RunReader, RowsByDimensionValuesByPositionAndTheReadStopsAtTheEndLine) {
  Read r(kSpanish);
  EXPECT_TRUE(r.skipped.empty());
  ASSERT_EQ(r.table.rows_in_use, 3);
  EXPECT_EQ(r.at(1, 0, 1), "UBI1");
  EXPECT_EQ(r.at(1, 1, 1), "UBI1 PIN1");
  EXPECT_EQ(r.at(1, 10, 1), "PIN1");
  EXPECT_EQ(r.at(1, 2, 1), "X");
  EXPECT_EQ(r.at(1, 3, 1), "10.0123");
  EXPECT_EQ(r.at(1, 4, 1), "10.0000");
  EXPECT_EQ(r.at(1, 5, 1), "0.0500");
  EXPECT_EQ(r.at(1, 6, 1), "-0.0500");
  EXPECT_EQ(r.at(1, 8, 1), "0.0123");
  EXPECT_EQ(r.at(2, 2, 1), "Y");
  EXPECT_EQ(r.at(2, 8, 1), "-0.1000");
  EXPECT_EQ(r.at(2, 9, 1), "0.0500");
  // The units on a line of their own join the dimension line before them.
  EXPECT_EQ(r.at(1, 1, 2), "DIAM2 CIR2");
  // A row that ends without a blank keeps its last value.
  EXPECT_EQ(r.at(2, 2, 2), "M");
  EXPECT_EQ(r.at(2, 9, 2), "0.0000");
  // The same dimension name after another dimension opens a new row.
  EXPECT_EQ(r.at(1, 1, 3), "UBI1 PIN9");
  EXPECT_EQ(r.at(1, 3, 3), "30.5000");
  EXPECT_EQ(r.state.row_count, 1 + 5);
}

TEST(RunReader, EnglishWordsAsTheResultsGridShowsThem) {
  Read r("DIM LOC1= LOCATION OF POINT PNT1  UNITS=MM\\par\r\n"
         "AX     NOMINAL     +TOL     -TOL     MEAS     DEV     OUTTOL\\par\r\n"
         "X      10.0000     0.0500   -0.0500  10.0123  0.0123  0.0000 ---#---\\par\r\n");
  EXPECT_EQ(r.at(1, 1, 1), "LOC1 PNT1");
  EXPECT_EQ(r.at(1, 2, 1), "X");
  EXPECT_EQ(r.at(1, 3, 1), "10.0123");
  EXPECT_EQ(r.at(1, 8, 1), "0.0123");
  EXPECT_EQ(r.at(1, 9, 1), "0.0000");
}

TEST(RunReader, TheRunsOwnHeadRowComesFirstAndTheFilteredDimensionLeavesNoTrace) {
  Read r(kSpanish, {" ubi"}, false);
  EXPECT_EQ(r.at(1, 1, 1), " NOMBRE");
  EXPECT_EQ(r.at(1, 3, 1), "MED");
  EXPECT_EQ(r.at(1, 1, 2), "DIAM2 CIR2");
  EXPECT_EQ(r.at(2, 2, 2), "M");
  EXPECT_EQ(r.table.rows_in_use, 2);
  EXPECT_EQ(r.state.row_count, 1 + 2);
}

TEST(RunReader, LinesItCannotTakeAreSkippedAndNamed) {
  std::string report = "DIM A1= PLANITUD PLN1  UNIDADES=MM\\par\r\n"
                       "EJE NOMINAL +TOL -TOL MED DESV FUERATOL W8 W9 W10 W11 W12 W13\\par\r\n"
                       "EJE    NOMINAL     +TOL     -TOL     MED      DESV     FUERATOL\\par\r\n"
                       "DIM SIN_IGUAL\\par\r\n"
                       "--------------\\par\r\n"
                       "TPX\r\n";
  for (int i = 0; i < 8; ++i) report += "T      1.0000      0.0500   -0.0500  1.0" + std::to_string(i) + "00   0.0000   0.0000 #\\par\r\n";
  Read r(report);
  std::vector<std::pair<int, SkippedLine::Why>> got;
  for (const auto& s : r.skipped) got.emplace_back(s.line, s.why);
  const std::vector<std::pair<int, SkippedLine::Why>> want = {
      {2, SkippedLine::kLongHead}, {4, SkippedLine::kNoEquals}, {5, SkippedLine::kEmptyRow},
      {6, SkippedLine::kNoBlank},  {14, SkippedLine::kEighthAxis}};
  EXPECT_EQ(got, want);
  // The thirteen-word head was refused: the values stand under the good one.
  EXPECT_EQ(r.at(7, 3, 1), "1.0600");
  EXPECT_EQ(r.at(1, 1, 2), "");
}

// A value no real holds keeps its whole row out of the run: nothing of it
// reaches the workbook, and the next row takes its place.
TEST(RunReader, RowsWithValuesThatAreNoFiniteNumbersAreSkippedAndNamed) {
  Read r("DIM UBI1= UBICACION DE PUNTO PIN1  UNIDADES=MM\\par\r\n"
         "EJE    NOMINAL     +TOL     -TOL     MED      DESV     FUERATOL\\par\r\n"
         "X      10.0000     0.0500   -0.0500  1e999    0.0123   0.0000 ---#---\\par\r\n"
         "Y      NaN         0.0500   -0.0500  19.9000  -0.1000  0.0500 #------\\par\r\n"
         "Z      30.0000     0.0500   -0.0500  30.5000  0.5000   0.4500 ------>\\par\r\n");
  ASSERT_EQ(r.skipped.size(), 2u);
  EXPECT_EQ(r.skipped[0].line, 3);
  EXPECT_EQ(r.skipped[0].why, SkippedLine::kNotAValue);
  EXPECT_EQ(r.skipped[1].line, 4);
  EXPECT_EQ(r.at(1, 2, 1), "Z");
  EXPECT_EQ(r.at(1, 3, 1), "30.5000");
  EXPECT_EQ(r.at(2, 2, 1), "");
  EXPECT_EQ(r.state.row_count, 2);
}

TEST(RunReader, TheTableGrowsPastItsLastRowByAHundredKeepingEveryRow) {
  std::string report = "EJE    NOMINAL     +TOL     -TOL     MED      DESV     FUERATOL\\par\r\n";
  for (int d = 1; d <= 1001; ++d)
    report += "DIM D" + std::to_string(d) + "= PLANITUD PLN1  UNIDADES=MM\\par\r\nX      1.0000      0.0500   -0.0500  " +
              std::to_string(d) + "   0.0000   0.0000 #\\par\r\n";
  Read r(report);
  EXPECT_EQ(r.table.rows_in_use, 1001);
  EXPECT_EQ(r.table.last_index(), 1101);
  EXPECT_EQ(r.at(1, 3, 1), "1");
  EXPECT_EQ(r.at(1, 3, 1000), "1000");
  EXPECT_EQ(r.at(1, 3, 1001), "1001");
}

}  // namespace
