// Sorting the results grid by a column and copying its marked cells, on a
// grid laid out as a report leaves it (head row 0, twenty columns).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/flex_grid.h"
#include "templates/grid_state.h"
#include "templates/results_sort.h"

namespace {

// A results grid whose column `col` holds `cells` under `head`; column 1
// says which row each was.
std::unique_ptr<forms::FlexGrid> grid_with(int col, const std::string& head, const std::vector<std::string>& cells) {
  // One row more than the cells, for the head in row 0. With twenty columns the last index is 19.
  auto owned = std::make_unique<forms::FlexGrid>(int(cells.size()) + 1, 20);
  forms::FlexGrid& g = *owned;
  g.set_fixed(1, 1);
  g.set_text(0, col, head);
  for (size_t i = 0; i < cells.size(); ++i) {
    g.set_text(int(i) + 1, col, cells[i]);
    // When column 1 is itself the one under test, the row marks are left out so they don't
    // overwrite its cells.
    if (col != 1) g.set_text(int(i) + 1, 1, "row" + std::to_string(i + 1));
  }
  return owned;
}

// Reads from row 1 down, so the head row never appears in a compared column.
std::vector<std::string> column(const forms::FlexGrid& g, int col) {
  std::vector<std::string> out;
  for (int r = 1; r < g.rows(); ++r) out.push_back(g.text(r, col));
  return out;
}

// Each run of digits is filled with zeros to nine places, so P9 comes before P10 when compared as
// text. A run already longer than nine is kept whole, and the characters between runs stay.
TEST(ResultsSort, PaddedKeys) {
  for (const auto& [in, key] : std::vector<std::pair<std::string, std::string>>{
           {"P10", "P000000010"}, {"P9", "P000000009"}, {"A2-3", "A000000002-000000003"},
           {"1234567890", "1234567890"}, {"", ""}, {"x", "x"}})
    EXPECT_EQ(templates::padded_key(in), key) << in;
}

TEST(ResultsSort, TextColumnsByPaddedKeysNumericByValueHeadRowStays) {
  // The sort records its column in this shared state, so the test starts from a fresh one.
  templates::grid_state() = {};
  const auto g_owned = grid_with(2, "", {"P10", "P9", "P100"});
  auto& g = *g_owned;
  templates::sort_results(g, 2, true, "NAME");
  EXPECT_EQ(column(g, 2), (std::vector<std::string>{"P9", "P10", "P100"}));
  EXPECT_EQ(column(g, 1), (std::vector<std::string>{"row2", "row1", "row3"}));  // whole rows move
  EXPECT_EQ(column(g, 19), (std::vector<std::string>{"", "", ""}));
  // The record counts columns from one and carries the direction as its sign: column 2 ascending
  // gives 3, column 4 descending below gives -5. Counting from one lets column 0 have a sign too.
  EXPECT_EQ(templates::grid_state().results_sort_column, 3);

  // Values read with "." whatever the locale; descending.
  const auto n_owned = grid_with(4, "MEAS", {"1.5", "10.25", "2", "-3"});
  auto& n = *n_owned;
  templates::sort_results(n, 4, false, "NAME");
  // Compared as plain text, 2 would stand above 10.25.
  EXPECT_EQ(column(n, 4), (std::vector<std::string>{"10.25", "2", "1.5", "-3"}));
  EXPECT_EQ(n.text(0, 4), "MEAS");
  EXPECT_EQ(templates::grid_state().results_sort_column, -5);

  // Column 0 is keyed together with column 1.
  const auto z_owned = grid_with(0, "", {"A2", "A2", "A1"});
  auto& z = *z_owned;
  // The two A2 rows tie on column 0. Y starts above X, so only a key that includes column 1 puts X
  // first.
  z.set_text(1, 1, "Y");
  z.set_text(2, 1, "X");
  templates::sort_results(z, 0, true, "NAME");
  EXPECT_EQ(column(z, 1), (std::vector<std::string>{"row3", "X", "Y"}));
}

TEST(ResultsSort, TwentyThousandRowsAgreeWithAStableSortOfTheKeys) {
  std::vector<std::string> cells;
  // 5003 is prime, so the numbers repeat only after 5003 rows and each key turns up three or four
  // times, well scattered.
  for (int i = 0; i < 20000; ++i) cells.push_back("P" + std::to_string((i * 7919) % 5003));
  const auto g_owned = grid_with(2, "", cells);
  auto& g = *g_owned;
  templates::sort_results(g, 2, true, "NAME");
  std::vector<std::string> expected = cells;
  std::stable_sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
    return templates::padded_key(a) < templates::padded_key(b);
  });
  EXPECT_EQ(column(g, 2), expected);
}

TEST(ResultsCopy, MarkedCellsMakeABlockAnchoredAtTheFirst) {
  forms::FlexGrid g(6, 8);
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 8; ++c) g.set_text(r, c, std::to_string(r) + "." + std::to_string(c));
  for (auto [r, c] : {std::pair{2, 3}, {2, 5}, {4, 3}}) g.set_cell_text_style(r, c, templates::kPickedTextStyle);
  // Listed twice, one no longer marked, one outside the grid.
  const auto cells = templates::marked_cells(g, {{4, 3}, {2, 5}, {2, 3}, {2, 5}, {3, 3}, {40, 1}});
  // The answer runs by row, then column, whatever the order of the list; the repeat, the unmarked
  // 3,3 and row 40 of a six-row grid drop out.
  ASSERT_EQ(cells, (std::vector<std::pair<int, int>>{{2, 3}, {2, 5}, {4, 3}}));
  // Tabs count columns and returns count rows from the first cell: 2.5 lies two columns right of
  // 2.3, and the unmarked row 3 leaves an empty line.
  EXPECT_EQ(templates::marked_cells_text(g, cells), "2.3\t\t2.5\r\r4.3");
  EXPECT_EQ(templates::marked_cells_text(g, {}), "");

  // Blanks around the numbers are ignored, and the line with a single number yields no pair.
  EXPECT_EQ(templates::read_cell_pairs(" 2 , 3\r\n4, 5\r\n7"), (std::vector<std::pair<int, int>>{{2, 3}, {4, 5}}));
}

}  // namespace
