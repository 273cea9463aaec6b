// The grid control: heads as cells, colours by RGB number with 0 the
// default, the selection's far corner whichever way it was dragged, the sort
// settings, columns filled in bulk without a cell object each, and the click
// hooks of a double click.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <functional>
#include <string>
#include <vector>

#include "forms/flex_grid.h"

namespace {

TEST(FlexGrid, FixedCellsColoursAndSelection) {
  forms::FlexGrid g(4, 4);
  g.set_fixed(1, 1);
  g.set_text(0, 2, "HEAD");
  EXPECT_FALSE(g.item(0, 2)->flags() & Qt::ItemIsSelectable);
  EXPECT_EQ(g.cell_back_color(0, 2), 0);
  g.set_rows(6);
  EXPECT_FALSE(g.item(5, 0)->flags() & Qt::ItemIsSelectable);  // a new row's head cell

  g.set_cell_back_color(2, 2, forms::rgb(128, 0, 128));
  g.set_cell_fore_color(2, 2, forms::rgb(128, 0, 0));
  EXPECT_EQ(g.cell_back_color(2, 2), forms::rgb(128, 0, 128));
  EXPECT_EQ(g.cell_fore_color(2, 2), 0x000080);
  g.set_cell_back_color(2, 2, 0);
  EXPECT_EQ(g.cell_back_color(2, 2), 0);

  g.select(3, 3, 1, 1);  // dragged upwards and to the left
  EXPECT_EQ(g.row(), 3);
  EXPECT_EQ(g.row_sel(), 1);
  EXPECT_EQ(g.col_sel(), 1);
  // A Ctrl click adds a range of its own: the selection is that one cell,
  // not the box around both.
  g.select(1, 1, 2, 1);
  g.setRangeSelected(QTableWidgetSelectionRange(3, 1, 3, 1), true);
  g.setCurrentCell(3, 1, QItemSelectionModel::NoUpdate);
  EXPECT_EQ(g.row(), 3);
  EXPECT_EQ(g.row_sel(), 3);
  EXPECT_EQ(g.col_sel(), 1);

  g.set_text(10, 10, "outside");  // nothing, no growth
  EXPECT_EQ(g.rows(), 6);
  g.set_fixed(0, 0);
  EXPECT_TRUE(g.item(0, 2)->flags() & Qt::ItemIsSelectable);
}

// A double click is a click, then the double click: the release that ends
// it is no second click, whose handler hid the cell editor the double click
// had just opened.
TEST(FlexGrid, TheReleaseEndingADoubleClickIsNoClick) {
  forms::FlexGrid g(3, 3);
  g.resize(300, 200);
  g.show();
  std::vector<std::string> events;
  g.on_click = [&] { events.push_back("click"); };
  g.on_dbl_click = [&] { events.push_back("double"); };
  g.on_mouse_up = [&](int, int, int, int) { events.push_back("up"); };
  const QPoint at = g.visualRect(g.model()->index(1, 1)).center();
  auto send = [&](QEvent::Type type) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, g.viewport()->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(g.viewport(), &e);
  };
  // As the window system delivers it: press, release, press and double click, release.
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                            QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
    send(type);
  EXPECT_EQ(events, (std::vector<std::string>{"up", "click", "double", "up"}));
  // The next press and release is a click again.
  send(QEvent::MouseButtonPress);
  send(QEvent::MouseButtonRelease);
  EXPECT_EQ(events.back(), "click");
}

TEST(FlexGrid, SortSettings) {
  const auto sorted = [](int setting) {
    forms::FlexGrid g(5, 2);
    const char* keys[] = {"b", "10", "B", "9", "a"};
    for (int r = 0; r < 5; ++r) {
      g.set_text(r, 0, keys[r]);
      g.set_text(r, 1, std::to_string(r));
    }
    g.sort_rows(0, 4, 0, setting);
    std::string order;
    for (int r = 0; r < 5; ++r) order += g.text(r, 1);
    return order;
  };
  EXPECT_EQ(sorted(forms::FlexGrid::kSortTextAscending), "13240");   // case-sensitive byte order
  EXPECT_EQ(sorted(forms::FlexGrid::kSortTextDescending), "04231");
  EXPECT_EQ(sorted(forms::FlexGrid::kSortNumericAscending), "02431");  // texts read as 0, kept in order
  EXPECT_EQ(sorted(forms::FlexGrid::kSortNumericDescending), "13024");
}

// Texts filled in bulk read, move with their rows and give way to a cell
// object exactly as texts set one by one.
TEST(FlexGrid, BulkColumnsBehaveAsCellsSetOneByOne) {
  forms::FlexGrid g(6, 3);
  g.set_fixed(1, 1);
  g.set_text(2, 2, "kept");
  g.set_cell_bold(2, 2, true);
  const std::vector<std::string> names = {"H", "b", "", "a", "c", "d"};
  g.fill_column(1, 0, 6, [&](int r) { return std::string_view(names[size_t(r)]); });
  g.fill_column(2, 3, 10, [](int r) { return std::string_view(r == 3 ? "x" : "yy"); });  // past the last row: cut
  EXPECT_EQ(g.rows(), 6);
  EXPECT_EQ(g.text(1, 1), "b");
  EXPECT_EQ(g.text(2, 1), "");
  EXPECT_EQ(g.text(2, 2), "kept");  // a cell set one by one stays
  EXPECT_TRUE(g.cell_bold(2, 2));
  EXPECT_EQ(g.text(5, 2), "yy");
  EXPECT_EQ(g.item(2, 1), nullptr);  // an empty ordinary cell has no object
  EXPECT_FALSE(g.item(0, 1)->flags() & Qt::ItemIsSelectable);  // a filled head
  EXPECT_EQ(g.item(0, 1)->text(), "H");

  g.sort_rows(1, 5, 1, forms::FlexGrid::kSortTextAscending);
  const auto column = [&](int c) {
    std::string out;
    for (int r = 1; r < g.rows(); ++r) out += g.text(r, c) + "|";
    return out;
  };
  EXPECT_EQ(column(1), "|a|b|c|d|");
  EXPECT_EQ(column(2), "kept|x||yy|yy|");

  // Rows added or removed, also through the table's own calls, keep the
  // texts on their rows; an item asked for carries its text.
  g.insertRow(1);
  g.removeRow(4);
  EXPECT_EQ(column(1), "||a|c|d|");
  g.item(4, 1)->setText("D");
  g.set_text(3, 1, "C");
  EXPECT_EQ(column(1), "||C|D|d|");
  g.insertColumn(0);
  EXPECT_EQ(g.text(4, 3), "yy");

  g.clear_cells();
  EXPECT_EQ(g.text(3, 3), "");
  EXPECT_EQ(g.rows(), 6);

  // A run of equal texts shares its bytes and still parts row by row; a text
  // too long to keep in bulk is a cell of its own.
  const std::string long_text(300, 'L');
  const std::vector<std::string> texts = {"SI", "SI", long_text, "SI", "NO", "SI"};
  g.fill_column(3, 0, 6, [&](int r) { return std::string_view(texts[size_t(r)]); });
  g.set_text(1, 3, "no");
  for (int r : {0, 3, 5}) EXPECT_EQ(g.text(r, 3), "SI") << r;
  EXPECT_EQ(g.text(1, 3), "no");
  EXPECT_EQ(g.text(2, 3), long_text);
  EXPECT_EQ(g.text(4, 3), "NO");
}

// A fill of thousands of rows (its texts past several steps of the buffer's
// growth), with runs of one text, neighbours alike but for their first byte,
// texts too long to keep and cells that have their objects among them,
// reads as the same texts set cell by cell; and so it goes on reading after
// a cell is formatted, another edited, and the rows sorted. Texts taken from
// a buffer of texts each after its length byte read the same, whole when no
// cell object is in the way and text by text when one is.
TEST(FlexGrid, ALongFillReadsAsTextsSetCellByCell) {
  const int rows = 3000;
  const auto text_of = [](int r) -> std::string {
    if (r % 997 == 5) return std::string(300, 'L');
    if (r % 7 == 0) return "";
    if (r >= 100 && r < 110) return "same";
    if (r % 50 == 3) return std::string(200, 'm') + std::to_string(r);
    return (r % 2 ? "b" : "a") + std::to_string(r / 2);
  };
  // The texts that fit a length byte, in a buffer as a read's index keeps
  // its names, the first at place 1.
  std::string buffer(1, 'x');
  std::vector<size_t> places(rows, 0);
  for (int r = 0; r < rows; ++r) {
    const std::string t = text_of(r);
    if (t.empty() || t.size() > 255) continue;
    buffer += char(t.size());
    places[size_t(r)] = buffer.size();
    buffer += t;
  }
  const auto kept = [&](int r) { return places[size_t(r)] ? text_of(r) : std::string(); };
  struct Fill {
    const char* what;
    bool objects;  // cells with their objects before the fill
    std::function<void(forms::FlexGrid&)> fill;
    std::function<std::string(int)> text;
  };
  const Fill fills[] = {
      {"texts",
       true,
       [&](forms::FlexGrid& g) {
         g.fill_column(1, 0, rows, [&](int r) {
           static std::string t;  // a view that lives only until the next row
           t = text_of(r);
           return std::string_view(t);
         });
       },
       text_of},
      {"a buffer", false,
       [&](forms::FlexGrid& g) { g.fill_column_from(1, 0, rows, buffer, [&](int r) { return places[size_t(r)]; }); },
       kept},
      {"a buffer, with cell objects", true,
       [&](forms::FlexGrid& g) { g.fill_column_from(1, 0, rows, buffer, [&](int r) { return places[size_t(r)]; }); },
       kept},
  };
  for (const Fill& f : fills) {
    forms::FlexGrid bulk(rows, 2), cells(rows, 2);
    for (forms::FlexGrid* g : {&bulk, &cells})
      for (const int r : {10, 2000})
        if (f.objects) {
          g->set_text(r, 1, "old");
          g->set_cell_bold(r, 1, true);
        }
    bulk.fill_numbers(0, 0, rows, [](int r) { return uint32_t(r); });
    f.fill(bulk);
    for (int r = 0; r < rows; ++r) {
      cells.set_text(r, 0, std::to_string(r));
      cells.set_text(r, 1, f.text(r));
    }
    const auto same = [&](const char* when) {
      for (int r = 0; r < rows; ++r) {
        ASSERT_EQ(bulk.text(r, 0), cells.text(r, 0)) << f.what << " " << when << " " << r;
        ASSERT_EQ(bulk.text(r, 1), cells.text(r, 1)) << f.what << " " << when << " " << r;
        ASSERT_EQ(bulk.cell_bold(r, 1), cells.cell_bold(r, 1)) << f.what << " " << when << " " << r;
      }
    };
    same("filled");
    EXPECT_EQ(static_cast<const QTableWidget&>(bulk).item(11, 1), nullptr) << f.what;  // kept, no object
    for (forms::FlexGrid* g : {&bulk, &cells}) {
      g->set_cell_bold(1501, 1, true);
      g->set_text(1502, 1, "edited");
      g->sort_rows(0, rows - 1, 1, forms::FlexGrid::kSortTextAscending);
    }
    same("formatted, edited and sorted");
  }
}

// A bulk fill gives its text to every cell that has its object, however the
// object came and wherever rows added or removed above it moved it; the
// object keeps its formatting.
TEST(FlexGrid, BulkFillsReachCellObjectsWhereverTheyStand) {
  struct Case {
    const char* how;
    std::function<void(forms::FlexGrid&)> place;
    int row;
  };
  const auto bold_cell = [](forms::FlexGrid& g, int row) {
    g.set_text(row, 1, "old");
    g.set_cell_bold(row, 1, true);
  };
  const Case cases[] = {
      {"set one by one", [&](forms::FlexGrid& g) { bold_cell(g, 5); }, 5},
      {"the table's own setItem",
       [](forms::FlexGrid& g) {
         auto* it = new QTableWidgetItem("old");
         QFont f = it->font();
         f.setBold(true);
         it->setFont(f);
         g.setItem(7, 1, it);
       },
       7},
      {"rows added above",
       [&](forms::FlexGrid& g) {
         bold_cell(g, 5);
         for (int i = 0; i < 20; ++i) g.insertRow(0);
       },
       25},
      {"rows removed above",
       [&](forms::FlexGrid& g) {
         bold_cell(g, 30);
         for (int i = 0; i < 10; ++i) g.removeRow(0);
       },
       20},
  };
  const auto by_row = [](int r) { return std::string_view(r % 2 ? "odd" : "even"); };
  for (const Case& c : cases)
    for (const bool one_text : {false, true}) {
      forms::FlexGrid g(40, 2);
      c.place(g);
      if (one_text) g.fill_column(1, 1, g.rows(), "all");
      else g.fill_column(1, 1, g.rows(), by_row);
      const auto want = [&](int r) { return std::string(one_text ? "all" : by_row(r)); };
      ASSERT_NE(g.item(c.row, 1), nullptr) << c.how;
      EXPECT_EQ(g.text(c.row, 1), want(c.row)) << c.how << one_text;
      EXPECT_TRUE(g.cell_bold(c.row, 1)) << c.how << one_text;
      EXPECT_EQ(g.text(0, 1), "") << c.how << one_text;  // outside the fill
      for (const int r : {1, c.row - 1, c.row + 1, g.rows() - 1}) EXPECT_EQ(g.text(r, 1), want(r)) << c.how << one_text << r;
      EXPECT_EQ(g.item(c.row + 1, 1)->font().bold(), false) << c.how << one_text;
    }
}

// A column filled with one text for all its rows (kept once for them all)
// reads, and goes on reading through rows added, removed and sorted, cells
// set and made, other fills and emptying, as one filled row by row.
// A column kept whole (one text for every row, or numbers counting up in
// runs) reads, changes and sorts as the same texts set row by row.
TEST(FlexGrid, AColumnOfOneTextActsAsOneFilledRowByRow) {
  struct Case {
    const char* what;
    std::function<void(forms::FlexGrid&)> change;
  };
  const Case cases[] = {
      {"as filled", [](forms::FlexGrid&) {}},
      {"a row added inside", [](forms::FlexGrid& g) { g.insertRow(5); }},
      {"a row added before", [](forms::FlexGrid& g) { g.insertRow(1); }},
      {"a row added after", [](forms::FlexGrid& g) { g.insertRow(11); }},
      {"a row removed inside", [](forms::FlexGrid& g) { g.removeRow(4); }},
      {"a row removed before", [](forms::FlexGrid& g) { g.removeRow(0); }},
      {"rows cut", [](forms::FlexGrid& g) { g.set_rows(6); }},
      {"sorted", [](forms::FlexGrid& g) { g.sort_rows(1, 10, 1, forms::FlexGrid::kSortTextDescending); }},
      {"sorted by it", [](forms::FlexGrid& g) { g.sort_rows(1, 10, 2, forms::FlexGrid::kSortNumericDescending); }},
      {"a cell set", [](forms::FlexGrid& g) { g.set_text(6, 2, "own"); }},
      {"a cell made", [](forms::FlexGrid& g) { g.item(7, 2)->setText("made"); }},
      {"filled over", [](forms::FlexGrid& g) { g.fill_column(2, 5, 3, [](int) { return std::string_view("NO"); }); }},
      {"filled again", [](forms::FlexGrid& g) { g.fill_column(2, 0, 4, "NO"); }},
      {"numbered over", [](forms::FlexGrid& g) { g.fill_numbers(2, 4, 3, [](int r) { return uint32_t(100 - r); }); }},
      {"emptied", [](forms::FlexGrid& g) { g.clear_cells(); }},
  };
  // Runs of numbers that count up, break, repeat and pass 9 to 10 digits.
  const std::vector<std::string> numbers = {"", "", "7", "8", "9", "20", "21", "21", "4294967295", "", "", ""};
  struct Fill {
    const char* what;
    std::function<void(forms::FlexGrid&)> whole;
    std::function<std::string_view(int)> by_row;
  };
  const Fill fills[] = {
      {"one text", [](forms::FlexGrid& g) { g.fill_column(2, 2, 7, "SI"); }, [](int) { return std::string_view("SI"); }},
      {"numbers",
       [&](forms::FlexGrid& g) { g.fill_numbers(2, 2, 7, [&](int r) { return uint32_t(std::stoul(numbers[size_t(r)])); }); },
       [&](int r) { return std::string_view(numbers[size_t(r)]); }},
  };
  for (const Fill& f : fills)
    for (const Case& c : cases) {
      forms::FlexGrid once(12, 4), by_row(12, 4);
      for (forms::FlexGrid* g : {&once, &by_row}) {
        g->set_text(0, 2, "HEAD");
        g->fill_column(1, 1, 10, [](int r) { return std::string_view(r % 3 ? "b" : "a"); });
      }
      f.whole(once);
      by_row.fill_column(2, 2, 7, f.by_row);
      for (forms::FlexGrid* g : {&once, &by_row}) c.change(*g);
      ASSERT_EQ(once.rows(), by_row.rows()) << f.what << " " << c.what;
      for (int r = 0; r < once.rows(); ++r)
        for (int col = 0; col < 4; ++col) {
          EXPECT_EQ(once.text(r, col), by_row.text(r, col)) << f.what << " " << c.what << " " << r << " " << col;
          EXPECT_EQ(once.item(r, col) == nullptr, by_row.item(r, col) == nullptr)
              << f.what << " " << c.what << " " << r << " " << col;
        }
    }
}

}  // namespace
