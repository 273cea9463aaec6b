// The window-free parts of template runs and assignments: where each
// report's value goes, the lookup by label and axis (the last match wins),
// the sign modes and the one number test, the check's texts, the blocks a
// run writes at once, the kind of a run, the template file and the lists'
// line layouts, where dropped cells land and the sheet grid's small answers.

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>

#include "forms/flex_grid.h"
#include "support/fuzz_inputs.h"
#include "templates/assignments.h"
#include "templates/number_text.h"
#include "templates/run_reader.h"
#include "templates/sheet_assign.h"
#include "templates/template_commands.h"
#include "templates/template_run.h"

namespace {

using templates::TemplateAssignment;

// Only the four placement fields are set; the rest keep their defaults. Column and row count from
// zero, so (2, 5) is cell C6. The column comes first here, while run_cell answers with the row
// first.
TemplateAssignment at_cell(int col, int row, int horizontal, int span) {
  TemplateAssignment a;
  a.sheet_col = col;
  a.sheet_row = row;
  a.horizontal = horizontal;
  a.span = span;
  return a;
}

TEST(TemplateRun, EachReportsBlockLiesSpanPlusOneCellsFurther) {
  // Column 2, row 5, span 1: C6, E6, G6 across; rows 5, 7, 9 when horizontal.
  const TemplateAssignment across = at_cell(2, 5, 0, 1), down = at_cell(2, 5, 1, 1);
  // Report i lies i * (span + 1) cells from the assigned one: with span 1 the third report is 2 *
  // 2 = 4 further, column 6 across or row 9 down. The pairs are row, then column.
  const std::vector<std::pair<int, int>> want_across = {{5, 2}, {5, 4}, {5, 6}}, want_down = {{5, 2}, {7, 2}, {9, 2}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(templates::run_cell(across, i), want_across[size_t(i)]);
    EXPECT_EQ(templates::run_cell(down, i), want_down[size_t(i)]);
  }
}

// Far past a worksheet's end a report's cell stops at one no sheet has: it
// never wraps round to a cell that exists.
// One report read into a fresh table with its fixed head row, and its index.
struct ReadReport {
  templates::RunTable table;
  templates::RunIndex index;
  explicit ReadReport(std::string_view text) {
    // The order matters: begin_report prepares the table and the reader's state, the reader fills
    // them, and the index is built last, from the finished table. Lookups need both, since find
    // takes the table again.
    templates::RunReaderState state;
    templates::begin_report(table, state, true, "*none*");
    templates::read_run_report(text, {}, state, table);
    index.build(table);
  }
};

TEST(TemplateRun, ACellPastTheSheetsEndIsKnownAndNeverWraps) {
  // The span is the largest 32-bit int, so even span + 1 overflows in plain int arithmetic. Column
  // 16383 is a worksheet's last, counted from zero: report 0 still fits there and report 1 would
  // need column 16384.
  const TemplateAssignment huge_span = at_cell(2, 5, 1, 2147483647), wide = at_cell(16383, 0, 0, 0);
  EXPECT_TRUE(templates::beyond_sheet(templates::run_cell(huge_span, 1)));
  EXPECT_TRUE(templates::beyond_sheet(templates::run_cell(huge_span, 3000)));
  EXPECT_FALSE(templates::beyond_sheet(templates::run_cell(wide, 0)));
  EXPECT_TRUE(templates::beyond_sheet(templates::run_cell(wide, 1)));
}

// "DISTANCIA DESDE CIR1 A CIR2" is CIR1 to the run but CIR2 in the results
// grid, where the assignment was dropped from: it finds its value.
TEST(TemplateRun, ADistanceFromOneFeatureToAnotherIsFoundUnderTheGridsName) {
  const ReadReport r("EJE    NOMINAL     +TOL     -TOL     MED      DESV     FUERATOL\\par\r\n"
                     "DIM D1= DISTANCIA DESDE CIR1 A CIR2  UNIDADES=MM\\par\r\n"
                     "M      5.0000      0.0500   -0.0500  5.0100   0.0100   0.0000 #\\par\r\n");
  TemplateAssignment a;
  a.value_text = "M";
  a.column_header = "MED";
  // Only the label changes between the two rounds; both names must lead to the same M row and its
  // MED value.
  for (const char* label : {"D1 CIR2", "D1 CIR1"}) {
    a.label = label;
    EXPECT_EQ(r.index.find(r.table, a, true).value, "5.0100") << label;
  }
}

TEST(TemplateRun, TheLookupTakesTheLastMatchAndReportsWhatItFound) {
  templates::RunTable table;
  templates::RunReaderState state;
  templates::begin_report(table, state, true, "*none*");
  // A1 PLN1 comes twice with axis X, with B1 in between. The expected values below are those of
  // the second block, 3.3000 and not 1.1000, so a lookup that stopped at the first match would
  // fail here.
  templates::read_run_report("EJE    NOMINAL     +TOL     -TOL     MED      DESV     FUERATOL\\par\r\n"
                             "DIM A1= PLANITUD PLN1  UNIDADES=MM\\par\r\n"
                             "X      1.0000      0.0500   -0.0500  1.1000   0.1000   0.0500 #\\par\r\n"
                             "DIM B1= PLANITUD PLN2  UNIDADES=MM\\par\r\n"
                             "X      2.0000      0.0500   -0.0500  2.2000   0.2000   0.1500 #\\par\r\n"
                             "DIM A1= PLANITUD PLN1  UNIDADES=MM\\par\r\n"
                             "X      3.0000      0.0500   -0.0500  3.3000   0.3000   0.2500 #\\par\r\n",
                             {}, state, table);
  templates::RunIndex index;
  index.build(table);
  TemplateAssignment a;
  a.label = "A1 PLN1";
  a.value_text = "X";
  // MEAS finds the column headed MED, yet the found text repeats the header that was asked for.
  // EJE answers with the axis itself. An unknown header such as OTRA gives an empty value and a
  // found text that ends after the axis.
  const struct {
    const char* head;
    const char* value;
    const char* found;
  } cases[] = {{"MED", "3.3000", "A1 PLN1 X MED"},   {"MEAS", "3.3000", "A1 PLN1 X MEAS"},
               {"DESV", "0.3000", "A1 PLN1 X DESV"}, {"NOMINAL", "3.0000", "A1 PLN1 X NOMINAL"},
               {"EJE", "X", "A1 PLN1 X EJE"},       {"OTRA", "", "A1 PLN1 X"}};
  for (const auto& c : cases) {
    a.column_header = c.head;
    const templates::RunValue v = index.find(table, a, true);
    EXPECT_EQ(v.value, c.value) << c.head;
    EXPECT_EQ(templates::found_text(v), c.found) << c.head;
  }
  // The found text shows how far the search came: an unknown axis leaves just the label, an
  // unknown label leaves nothing.
  a.column_header = "MED";
  a.value_text = "Y";
  EXPECT_EQ(templates::found_text(index.find(table, a, true)), "A1 PLN1");
  a.label = "C1 PLN3";
  EXPECT_EQ(templates::found_text(index.find(table, a, true)), "");
}

TEST(TemplateRun, AFoundTextOverAHundredCharactersNeverMatches) {
  templates::RunValue v;
  // The whole text would be 95 + 1 + 1 + 1 + 4 = 102 characters. It is cut to 100, so it differs
  // from the expected text although name, axis and column are the same.
  v.found_name = std::string(95, 'N');
  v.found_axis = "X";
  v.found_column = "DESV";
  const rt::Bytes found = templates::found_text(v);
  EXPECT_EQ(found.size(), 100u);
  EXPECT_NE(templates::expected_text(v.found_name, "X", "DESV"), found);
  EXPECT_EQ(templates::kLogSeparator, std::string(24, ' ') + std::string(22, '-'));
}

TEST(TemplateRun, SignModesAndNumbersWithThePointWhateverTheLocale) {
  std::setlocale(LC_ALL, "de_DE.UTF-8");  // a decimal comma, when the machine has it
  // Mode 0 leaves the text alone, mode 1 takes a leading minus away and mode 2 turns the sign
  // round. A minus that goes leaves a blank in its place, so "-0.012" keeps its six characters.
  // What is no number, such as N/A or "0.012-", passes unchanged.
  const struct {
    const char* text;
    int mode;
    const char* signed_text;
  } cases[] = {{"0.012", 2, "-0.012"}, {"-0.012", 2, " 0.012"}, {"N/A", 2, "N/A"},  {"-0.012", 1, " 0.012"},
               {"0.012-", 1, "0.012-"}, {"0.012-", 2, "0.012-"}, {"1e-3", 2, "-1e-3"}, {"-0.012", 0, "-0.012"}};
  for (const auto& c : cases) EXPECT_EQ(templates::signed_text(c.text, c.mode), c.signed_text) << c.text << c.mode;
  // The whole text must be a number, apart from blanks around it. The C library's strtod would
  // also take inf and 0x10, read 1 from "1e", and under a decimal comma take "1,5"; all of these
  // must give no value.
  const struct {
    const char* text;
    std::optional<double> value;
  } numbers[] = {{"0.25", 0.25}, {" -0.012 ", -0.012}, {"+3", 3.0}, {"1.5e2", 150.0}, {".5", 0.5},
                 {"1,5", std::nullopt}, {"", std::nullopt}, {"N/A", std::nullopt}, {"1.2.3", std::nullopt},
                 {"-", std::nullopt}, {"1e", std::nullopt}, {"inf", std::nullopt}, {"0x10", std::nullopt}};
  for (const auto& n : numbers) EXPECT_EQ(templates::number_of_text(n.text), n.value) << n.text;
  // The locale belongs to the whole process, so it is set back to the one a C program starts in
  // before other tests run.
  std::setlocale(LC_ALL, "C");
}

TEST(TemplateRun, WritesGoOutInRectanglesOfAssignedCellsOnly) {
  templates::StagedSheet cells;
  // Rows 5 to 7 and columns 2 to 4 make one full block. (5, 6) stands apart because column 5 is
  // unassigned. (8, 2) touches the block, but joining it would also write (8, 3) and (8, 4), which
  // have no assignment.
  for (int r = 5; r <= 7; ++r)
    for (int c : {2, 3, 4}) cells[{r, c}] = {};
  cells[{5, 6}] = {};
  cells[{8, 2}] = {};
  const auto blocks = templates::write_blocks(cells);
  // A set, because the order in which the blocks come out is not part of what is checked.
  std::set<std::tuple<int, int, int, int>> got;
  for (const auto& b : blocks) got.insert({b.row, b.col, b.rows, b.cols});
  EXPECT_EQ(got, (std::set<std::tuple<int, int, int, int>>{{5, 2, 3, 3}, {5, 6, 1, 1}, {8, 2, 1, 1}}));
}

TEST(TemplateRun, TheTemplateFileReadsBackAndItsBadLinesAreNamed) {
  std::vector<TemplateAssignment> rows(2);
  rows[0] = {3, 12, 2, 5, 0, 2, 1, "LOC1 CIR1", "X", "MED"};
  rows[1] = {8, 1, 20, 1001, 1, 0, 0, "A VERY LONG DIMENSION NAME PLN1", "TP", "DESV"};
  const rt::Bytes text = templates::template_text("Plantilla", rows);
  // Name, empty line and count take 9 + 2 + 2 + 3 + 2 = 18 characters; the count has a blank
  // before and after it. The assignments start at offset 18.
  EXPECT_EQ(text.substr(0, 18), "Plantilla\r\n\r\n 2 \r\n");
  // Ten items in print zones of 14 characters; an item longer than its zone
  // pushes the next one to the zone after.
  const rt::Bytes first = text.substr(18, text.find('\r', 18) - 18);
  EXPECT_EQ(first.substr(0, 17), " 3" + std::string(12, ' ') + " 12");
  // Seven numbers in zones of 14 put the first text at 7 * 14 = 98.
  EXPECT_EQ(first.substr(98), "LOC1 CIR1     X             MED");
  const rt::Bytes second = text.substr(text.find('\n', 18) + 1);
  // The name has 31 characters and runs into its third zone, so TP starts at 3 * 14 = 42, after 11
  // blanks.
  EXPECT_EQ(second.substr(98, 44), "A VERY LONG DIMENSION NAME PLN1" + std::string(11, ' ') + "TP");
  const templates::TemplateRead back = templates::read_template_text(text);
  EXPECT_EQ(back.rows, rows);
  EXPECT_TRUE(back.skipped_lines.empty());

  const templates::TemplateRead bad =
      templates::read_template_text("T\r\n\r\n3\r\n1 2 3 4 5 6 7 A B C\r\n1 2 x 4 5 6 7 A B C\r\n1,2,3,4,5,6,7, NAME\r\n");
  ASSERT_EQ(bad.rows.size(), 2u);
  EXPECT_EQ(bad.skipped_lines, std::vector<int>{5});
  EXPECT_EQ(bad.rows[1].column_header, "NAME");
  EXPECT_EQ(bad.rows[1].label, "");

  // Cells no worksheet has, and spans past its end, are bad lines too.
  const templates::TemplateRead outside = templates::read_template_text(
      "T\r\n\r\n5\r\n0 0 -1 4 0 0 0 A B C\r\n0 0 2147483647 4 0 0 0 A B C\r\n0 0 16384 4 0 0 0 A B C\r\n"
      "0 0 2 4 0 0 2147483647 A B C\r\n0 0 16383 1048575 0 0 0 A B C\r\n");
  // The third number is the column, the fourth the row and the seventh the span. Only the last row
  // passes: 16383 and 1048575 are the last column and row of a worksheet, counted from zero.
  EXPECT_EQ(outside.skipped_lines, (std::vector<int>{4, 5, 6, 7}));
  ASSERT_EQ(outside.rows.size(), 1u);
  EXPECT_EQ(outside.rows[0].sheet_col, 16383);
}

TEST(TemplateRun, ListLineLayouts) {
  // Each number is right-aligned in four places; a longer one such as 12345 is written whole and
  // pushes the rest along.
  EXPECT_EQ(templates::relation_line(12, 3, 5, 7, " <- "), "  12-   3 <-    5-   7");
  EXPECT_EQ(templates::relation_line(12345, 3, 5, 7, "|"), "12345-   3|   5-   7");
  // The column of the marked-cell list starts at character 15.
  EXPECT_EQ(templates::cell_list_line(2, 3), " 2" + std::string(13, ' ') + "3 ");
  EXPECT_EQ(templates::cell_list_line(2, 3).find('3'), 15u);
  std::vector<int> skipped;
  const auto cells = templates::read_cell_list(" 2" + std::string(13, ' ') + "3 \r\n4, 5\r\nrow 6\r\n7\r\n", &skipped);
  EXPECT_EQ(cells, (std::vector<templates::Cell>{{2, 3}, {4, 5}}));
  EXPECT_EQ(skipped, (std::vector<int>{3, 4}));
}

TEST(TemplateRun, DroppedCellsLandByLayout) {
  const std::vector<templates::Cell> marked = {{2, 1}, {2, 3}, {4, 2}};
  // Unchained cells keep their distances from (2, 1), and horizontal swaps the two: (4, 2) is 2
  // down and 1 right, so it lands at (12, 6), or at (11, 7) when swapped. Chained cells close the
  // gaps, running along the row, or down the column when horizontal.
  const struct {
    bool chain, keep_order, horizontal;
    std::vector<templates::Cell> targets;
  } cases[] = {
      {false, false, false, {{10, 5}, {10, 7}, {12, 6}}},
      {true, false, false, {{10, 5}, {10, 6}, {10, 7}}},
      {true, false, true, {{10, 5}, {11, 5}, {12, 5}}},
      {false, false, true, {{10, 5}, {12, 5}, {11, 7}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(templates::plan_drop(marked, {10, 5}, c.chain, c.keep_order, c.horizontal).targets, c.targets)
        << c.chain << c.horizontal;
  // Without keep_order a chain takes the cells by column, then row, so (4, 2) comes before (2, 3).
  // Targets belong to the cells in this returned order, not in the marked one.
  const auto chained = templates::plan_drop(marked, {10, 5}, true, false, false);
  EXPECT_EQ(chained.cells, (std::vector<templates::Cell>{{2, 1}, {4, 2}, {2, 3}}));
  // Cells marked in a single column are chained downwards even though horizontal is off.
  EXPECT_EQ(templates::plan_drop({{1, 2}, {3, 2}, {7, 2}}, {4, 4}, true, false, false).targets,
            (std::vector<templates::Cell>{{4, 4}, {5, 4}, {6, 4}}));
}

TEST(TemplateRun, MoreRowsAnswersAndTheSheetBlockFile) {
  // Comma and point both work as the decimal sign. 2.6 rounds to 3, while 2.5 goes to the even 2.
  // Answers above 200 and texts that are no number add nothing.
  const struct {
    const char* answer;
    int rows;
  } cases[] = {{"2,6", 3}, {"2.5", 2}, {"10", 10}, {"200", 200}, {"0", 0}, {"201", 0}, {"", 0}, {"abc", 0}};
  for (const auto& c : cases) EXPECT_EQ(templates::added_lines(c.answer), c.rows) << c.answer;

  forms::FlexGrid grid(5, 4);
  grid.set_text(2, 1, "a");
  grid.set_text(2, 2, "b");
  grid.set_text(3, 1, "c");
  grid.set_text(3, 2, "d");
  // Each grid row gives two lines: its position, then its texts, each with a semicolon before it.
  EXPECT_EQ(templates::sheet_block_text(grid, 2, 3, 1, 2), "2;1\r\n;a;b\r\n3;1\r\n;c;d\r\n");
}

TEST(TemplateRun, TheReportListSortsByBytes) {
  // Capital B has a lower byte value than small a, so it sorts first whatever the locale.
  // Duplicates stay in the list.
  std::vector<rt::Bytes> list = {"c:\\r\\b.rtf", "c:\\r\\B.rtf", "c:\\r\\a.rtf", "c:\\r\\b.rtf"};
  templates::sort_report_list(list);
  EXPECT_EQ(list, (std::vector<rt::Bytes>{"c:\\r\\B.rtf", "c:\\r\\a.rtf", "c:\\r\\b.rtf", "c:\\r\\b.rtf"}));
  EXPECT_EQ(templates::search_key({" LOC1 CIR1 ", "X"}), "LOC1 CIR1 X");
  // Unlike the found text, the search key is not cut at 100 characters.
  EXPECT_EQ(templates::search_key({std::string(120, 'A'), "X"}), std::string(120, 'A') + " X");
}

}  // namespace

namespace {

std::vector<std::string> kept_inputs(const char* folder) {
  std::vector<std::string> out;
  for (auto& kept : testing_support::kept_fuzz_inputs(std::filesystem::path(TEMPLATES_FIXTURES) / "fuzz" / folder))
    out.push_back(std::move(kept.bytes));
  return out;
}

TEST(TemplateRun, KeptFuzzInputsReadWithinTheirBounds) {
  for (const std::string& bytes : kept_inputs("template")) {
    const templates::TemplateRead r = templates::read_template_text(bytes);
    // The declared count comes from the input and may be negative. It is raised to 0 before the
    // cast, since a negative value would turn into a huge size_t and the check would hold for
    // nearly everything.
    EXPECT_LE(r.rows.size(), size_t(std::max(0, r.declared_count)));
    // Every row the reader accepts must survive being written and read again on its own.
    for (const auto& a : r.rows) EXPECT_EQ(templates::read_template_text(templates::template_text("T", {a})).rows.size(), 1u);
  }
  for (const std::string& bytes : kept_inputs("run_rtf")) {
    templates::RunTable table;
    templates::RunReaderState state;
    templates::begin_report(table, state, false, "*");
    templates::read_run_report(bytes, {"CIR"}, state, table);
    EXPECT_LE(state.axis_row, 7);
    // The table's row count and the reader's current row must stay in step, however broken the
    // report is.
    EXPECT_EQ(table.rows_in_use, state.dim_row);
  }
}

}  // namespace
