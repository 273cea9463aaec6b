// The RTF report reader on reports laid out as the reports are: dimension
// blocks with their units lines, column heads and value rows with deviation
// bars, in Spanish and English, with the RTF words that end or start lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "templates/pcdmis_rtf.h"

namespace {

using templates::ColumnPositions;
using templates::PcdmisRead;
using templates::ReportFilters;

// A line with each text starting at its (1-based) position.
std::string at(std::initializer_list<std::pair<size_t, std::string>> parts) {
  std::string line;
  for (const auto& [pos, text] : parts) {
    if (line.size() < pos - 1) line.resize(pos - 1, ' ');
    line.replace(pos - 1, text.size(), text);
  }
  return line;
}

// The English head of the documented layout: AX 1-2, NOMINAL 8-14, +TOL
// 20-23, -TOL 29-32, MEAS 38-41, DEV 47-49, OUTTOL 54-59.
const std::string kHead =
    at({{1, "AX"}, {8, "NOMINAL"}, {20, "+TOL"}, {29, "-TOL"}, {38, "MEAS"}, {47, "DEV"}, {54, "OUTTOL"}});

std::string row(const std::string& axis, const std::string& tail = " ---#----") {
  return at({{1, axis}, {9, "10.0000"}, {19, "0.0500"}, {28, "-0.0500"}, {36, "10.0123"}, {45, "0.0123"},
             {55, "0.0000"}}) +
         tail;
}

std::string join(const std::vector<std::string>& lines, const char* end = "\\par\r\n") {
  std::string s = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Courier New;}}\r\n";
  for (const auto& l : lines) s += l + end;
  return s + "}\r\n";
}

PcdmisRead read(const std::string& content, const ReportFilters& f = {}, int language = 2) {
  return templates::read_pcdmis_report(content, templates::value_column_positions(f), f, language);
}

TEST(PcdmisReport, ValuesGoUnderTheHeadWordsTheyStartUnder) {
  const PcdmisRead r = read(join({"PART NUMBER=P-1   DATE=1/2/2026 #3", "DIM LOC1= LOCATION OF POINT PNT1  UNITS=MM",
                                  kHead, row("X"), row("Y", " -#-----")}));
  ASSERT_EQ(r.failed_line, 0);
  ASSERT_EQ(r.rows.size(), 3u);  // the head row and two rows; the part line is no row
  const templates::ReportRow head = {"", "NAME", "AXIS", "MEAS", "NOMINAL", "TOL(PLUS)", "TOL(MINUS)", "ADITIONAL",
                                     "DEV", "OUTTOL", "", ""};
  EXPECT_EQ(r.rows[0], head);
  const templates::ReportRow x = {"LOC1", "PNT1", "X", "10.0123", "10.0000", "0.0500", "-0.0500", "", "0.0123",
                                  "0.0000", "", ""};
  EXPECT_EQ(r.rows[1], x);
  EXPECT_EQ(r.rows[2][2], "Y");
  EXPECT_EQ(r.shown_value_columns, 8);
}

TEST(PcdmisReport, LineEndsAndRtfWordsDoNotChangeTheRows) {
  const std::vector<std::string> lines = {"DIM LOC1= LOCATION OF POINT PNT1  UNITS=MM", kHead, row("X"), row("Z")};
  const PcdmisRead crlf = read(join(lines));
  ASSERT_EQ(crlf.rows.size(), 3u);
  for (const char* end : {"\\par\n", "\r\n", "\n", "\r"}) {
    SCOPED_TRACE(end);
    EXPECT_EQ(read(join(lines, end)).rows, crlf.rows);
  }
  // "\par" opening a line is four blanks, taken off with the others.
  std::string starting;
  for (const auto& l : lines) starting += "\\par " + l + "\n";
  EXPECT_EQ(read(starting).rows, crlf.rows);
}

TEST(PcdmisReport, AValueEndingTheLineIsTaken) {
  const PcdmisRead r = read(join({"DIM LOC1= LOCATION OF POINT PNT1  UNITS=MM", kHead, row("X", "")}, "\n"));
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[1][9], "0.0000");
}

TEST(PcdmisReport, AUnitsLineAloneTakesTheNameFromTheDimensionLine) {
  const PcdmisRead r = read(join({"DIM D1= DIAMETER OF CIRCLE CIR5", "UNITS=MM", kHead, row("D")}));
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[1][0], "D1");
  EXPECT_EQ(r.rows[1][1], "CIR5");
}

TEST(PcdmisReport, SpanishReportEscapesAndDatum) {
  const std::string head_es =
      at({{1, "EJE"}, {8, "NOMINAL"}, {20, "+TOL"}, {29, "-TOL"}, {38, "MED"}, {47, "DESV"}, {54, "FUERATOL"}});
  const PcdmisRead r = read(join({"DIM UBI1= UBICACI\\'d3N DE PUNTO P\\'cdN\\'cdA  UNIDADES=MM", head_es, row("X"),
                                  "DIM UBI2= UBICACION DE DATUM REF\\'e1  UNIDADES=MM", row("Y")}),
                            {}, 1);
  ASSERT_EQ(r.rows.size(), 3u);
  EXPECT_EQ(r.rows[0][1], "NOMBRE");
  EXPECT_EQ(r.rows[0][2], "EJE");
  EXPECT_EQ(r.rows[0][9], "FUERATOL");
  EXPECT_EQ(r.rows[1][1], "PINIA");  // every escape, not only the first
  EXPECT_EQ(r.rows[1][3], "10.0123");
  EXPECT_EQ(r.rows[2][1], "DATUM REFa");
}

TEST(PcdmisReport, LinesItCannotTakeAreLeftOutAndCounted) {
  const std::string thirteen = "AX NOMINAL OUTTOL a b c d e f g h i j";
  const PcdmisRead r = read(join({"DIM LOC1= LOCATION OF POINT PNT1  UNITS=MM", kHead, row("X"),
                                  "----------------------------------", thirteen, "TP1.5#", row("Y"), kHead,
                                  row("Z")}));
  ASSERT_EQ(r.failed_line, 0);
  // The row under the refused head is left out, not placed under the
  // earlier head's words; the next head places its rows again.
  ASSERT_EQ(r.rows.size(), 3u);
  EXPECT_EQ(r.rows[1][2], "X");
  EXPECT_EQ(r.rows[2][2], "Z");
  EXPECT_EQ(r.rows[2][9], "0.0000");
  EXPECT_EQ(r.skipped_lines, 4);
  EXPECT_EQ(r.first_skipped_line, 5);  // counted from the RTF head line
}

// A measured or nominal value no real holds leaves its row out, counted
// with the lines the reader cannot take; the rows around it stay.
TEST(PcdmisReport, RowsWithValuesThatAreNoFiniteNumbersAreLeftOut) {
  auto with = [](const std::string& meas, const std::string& nominal) {
    std::string r = row("Y");
    r.replace(35, 7, meas + std::string(7 - std::min<size_t>(7, meas.size()), ' '));
    r.replace(8, 7, nominal + std::string(7 - std::min<size_t>(7, nominal.size()), ' '));
    return r;
  };
  const PcdmisRead r = read(join({"DIM LOC1= LOCATION OF POINT PNT1  UNITS=MM", kHead, row("X"), with("1e999", "10.0"),
                                  with("10.0", "NaN"), with("-inf", "10.0"), with("10,5", "1e3"), row("Z")}));
  ASSERT_EQ(r.failed_line, 0);
  ASSERT_EQ(r.rows.size(), 4u);
  EXPECT_EQ(r.rows[1][2], "X");
  EXPECT_EQ(r.rows[2][3], "10,5");  // a decimal comma is a number
  EXPECT_EQ(r.rows[3][2], "Z");
  EXPECT_EQ(r.skipped_lines, 3);
  EXPECT_EQ(r.first_skipped_line, 5);
  for (const char* cell : {"", " 2.5 ", "-0,01", "1E-3"}) EXPECT_TRUE(templates::is_report_value(cell)) << cell;
  for (const char* cell : {"1e999", "NaN", "inf", "1.2.3", "12abc", "--"}) EXPECT_FALSE(templates::is_report_value(cell)) << cell;
}

TEST(PcdmisReport, ADimensionLineWithoutEqualsRefusesNamingItsLine) {
  const PcdmisRead r = read(join({"DIM LOC1= LOCATION OF POINT PNT1  UNITS=MM", kHead, row("X"), "DIM BROKEN"}));
  EXPECT_EQ(r.failed_line, 5);
}

TEST(PcdmisReport, EndOfMeasurementEndsTheTable) {
  EXPECT_EQ(read(join({"END OF MEASUREMENT", "DIM LOC1= LOCATION OF POINT PNT1  UNITS=MM", kHead, row("X")})).rows.size(),
            1u);
}

TEST(PcdmisReport, RecognitionNeedsADimensionOrThePartLine) {
  EXPECT_TRUE(templates::is_pcdmis_report("x\r\nDIM A= B\r\n"));
  EXPECT_TRUE(templates::is_pcdmis_report("PART NUMBER=1 DATE=2\n"));
  EXPECT_FALSE(templates::is_pcdmis_report("PART NUMBER=1\nDATE=2\nDIMENSION\n"));
  std::string late(10000, '\n');
  EXPECT_FALSE(templates::is_pcdmis_report(late + "DIM A= B\n"));
}

TEST(ReportFilters, DataFilterClosesUpTheShownColumns) {
  ReportFilters f;
  f.data_filter_on = 1;
  f.data_filter_flags[2] = -1;  // axis
  f.data_filter_flags[5] = -1;  // deviation
  EXPECT_EQ(templates::value_column_positions(f), (ColumnPositions{0, 1, 2, 3, 4, 5, 0, 6}));
  for (int& e : f.data_filter_flags) e = -1;
  EXPECT_EQ(templates::value_column_positions(f), ColumnPositions{});
  f.data_filter_on = 0;
  EXPECT_EQ(templates::value_column_positions(f), (ColumnPositions{1, 2, 3, 4, 5, 6, 7, 8}));

  // All hidden: two value columns still shown, blank.
  f.data_filter_on = 1;
  const PcdmisRead r =
      templates::read_pcdmis_report(join({"DIM L= A B P1 UNITS=MM", kHead, row("X")}),
                                    templates::value_column_positions(f), f, 2);
  EXPECT_EQ(r.shown_value_columns, 2);
  EXPECT_EQ(r.rows[1][2], "");
}

TEST(ReportFilters, ElementAndValueFilters) {
  for (const auto& [name, caught] : std::vector<std::pair<std::string, bool>>{
           {"CIR1", true}, {"CIR12", true}, {"cir3", true}, {"  cir3", true}, {"XCIR1", false}})
    EXPECT_EQ(templates::element_filter_catches(name, {" cir"}), caught) << name;

  std::array<std::array<int, 7>, 7> m{};
  m[3][1] = -1;  // circles, X
  m[3][5] = -1;  // circles, DF
  m[1][5] = -1;  // points have no DF line
  EXPECT_TRUE(templates::value_filter_drops("UBICACION DE CIRC C1 UNIDADES=MM", "X", m));
  EXPECT_TRUE(templates::value_filter_drops("DIAMETRO DE CIRC C1 UNIDADES=MM", "DF", m));
  EXPECT_FALSE(templates::value_filter_drops("UBICACION DE CIRC C1 UNIDADES=MM", "x", m));
  EXPECT_FALSE(templates::value_filter_drops("UBICACION DE CIRC C1 UNIDADES=MM", "D", m));
  EXPECT_FALSE(templates::value_filter_drops("UBICACION DE PUNTO P1 UNIDADES=MM", "DF", m));

  // In a read: the label catches a block, the name a row.
  ReportFilters f;
  f.element_filter_on = 1;
  f.element_filter_names = {"CIR"};
  const PcdmisRead r = read(join({"DIM CIRA= LOCATION OF POINT PNT1  UNITS=MM", kHead, row("X"),
                                  "DIM L2= LOCATION OF CIRCLE CIR4  UNITS=MM", row("X"),
                                  "DIM L3= LOCATION OF CIRCLE XCIR1  UNITS=MM", row("X")}),
                            f);
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[1][1], "XCIR1");
}

}  // namespace
