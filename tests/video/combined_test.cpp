// The combined-sequences window: drops of stretches and of stored lists,
// the insert and write-over answers of the popup, the buttons that store a
// list, delete a row and close, and the window's layout.

#include <QScrollBar>

#include "forms/combinadas.h"
#include "measurement/points_state.h"
#include "templates/popup_actions.h"
#include "video/combined.h"
#include "video/video_fixture.h"

namespace {

using namespace video_test;
using forms::FlexGrid;

class CombinedTest : public VideoTest {
 protected:
  CombinedTest() {
    measurement::points_state() = {};
    video::combined_state() = {};
    started = start();
    frame::state().app_mode = 19;
    video::open_combined_window();
    FlexGrid& l = list();
    l.set_rows(10);
    l.set_cols(5);
    // Row 1 a stretch, row 2 a stored list of three stretches.
    put(l, 1, {" 10", " 20", "a.mp4", "uno"});
    put(l, 2, {frame::text(125) + " 4", " 3", "b.mp4", ""});
    auto& ps = measurement::points_state();
    ps.combined_elements.resize(4);
    ps.combined_elements[3] = {{" 1", " 2", "b.mp4", "x"}, {" 3", " 4", "b.mp4", "y"}, {" 5", " 6", "b.mp4", "z"}};
    ps.combined_count = 4;
  }

  static FlexGrid& grid() { return *forms::Combinadas().flex1; }
  static FlexGrid& list() { return *forms::misco().flex1; }
  static void put(FlexGrid& g, int r, const std::vector<rt::Bytes>& cells) {
    for (int c = 1; c <= 4; ++c) g.set_text(r, c, cells[size_t(c - 1)]);
  }
  static std::vector<rt::Bytes> row(int r) {
    std::vector<rt::Bytes> out;
    for (int c = 1; c <= 4; ++c) out.push_back(grid().text(r, c));
    return out;
  }
  // A drop of sequence-list row `source` in the middle of grid row `r`.
  static void drop(int source, int r) {
    video::combined_drop(source, grid().row_pos(r) + grid().row_height_twips(r) / 2);
  }
  static int count() { return video::combined_state().combined_row_count; }

  bool started = false;
};

TEST_F(CombinedTest, DropsCopyStretchesAndUnpackListsIntoFreeRows) {
  ASSERT_TRUE(started);
  drop(1, 2);
  EXPECT_EQ(row(2), (std::vector<rt::Bytes>{" 10", " 20", "a.mp4", "uno"}));
  EXPECT_EQ(row(1), (std::vector<rt::Bytes>{"", "", "", ""}));
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(frame::state().popup_menu_owner, 0);

  // A list dropped low in the grid unpacks past its last row: the grid grows.
  drop(2, 6);
  EXPECT_EQ(grid().rows(), 9);
  EXPECT_EQ(row(6)[3], "x");
  EXPECT_EQ(row(8)[3], "z");
  EXPECT_EQ(count(), 8);

  // The head row takes nothing.
  video::combined_drop(1, 1);
  EXPECT_EQ(grid().text(0, 1), frame::text(1274));
  EXPECT_EQ(count(), 8);
}

TEST_F(CombinedTest, AnOccupiedTargetAsksAndTheAnswerInsertsOrWritesOver) {
  ASSERT_TRUE(started);
  for (int r = 1; r <= 3; ++r) put(grid(), r, {"r" + std::to_string(r), "", "", ""});
  video::combined_state().combined_row_count = 3;

  struct Case {
    const char* name;
    int source, item;
    std::vector<const char*> column1;  // rows 1..
    int count;
  };
  const Case cases[] = {
      {"stretch inserted", 1, 0, {"r1", " 10", "r2", "r3"}, 4},
      {"list inserted", 2, 0, {"r1", " 1", " 3", " 5", "r2", "r3"}, 6},
      {"list written over, past the last row", 2, 1, {"r1", " 1", " 3", " 5"}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid().set_rows(4);
    for (int r = 1; r <= 3; ++r) put(grid(), r, {"r" + std::to_string(r), "", "", ""});
    video::combined_state().combined_row_count = 3;
    drop(c.source, 2);
    // Nothing changes before the answer.
    EXPECT_EQ(frame::state().popup_menu_owner, templates::kCombinedDropOwner);
    EXPECT_EQ(video::combined_state().drop_target_row, 2);
    EXPECT_EQ(grid().text(2, 1), "r2");
    forms::Vorlan().contextual1->hide();
    forms::Vorlan().contextual_Click(c.item);
    EXPECT_EQ(frame::state().popup_menu_owner, 0);
    ASSERT_GE(grid().rows(), int(c.column1.size()) + 1);
    for (size_t i = 0; i < c.column1.size(); ++i) EXPECT_EQ(grid().text(int(i) + 1, 1), c.column1[i]) << i + 1;
    EXPECT_EQ(count(), c.count);
  }
}

// A sequence row dropped back on the sequence list is no combination: the
// list's drop takes only worksheet blocks of the templates application, so
// nothing asks, and neither list nor combination grid changes.
TEST_F(CombinedTest, ADropBackOnTheSequenceListAsksNothingAndChangesNothing) {
  ASSERT_TRUE(started);
  for (int r = 1; r <= 3; ++r) put(grid(), r, {"r" + std::to_string(r), "", "", ""});
  video::combined_state().combined_row_count = 3;
  video::combined_state().drop_target_row = 0;
  auto& ps = measurement::points_state();
  ps.misco_pressed_row = 1;
  ps.sheet_drag_pending = 1;  // a worksheet block left pending stays for its own drop
  const auto snapshot = [](FlexGrid& g) {
    std::vector<rt::Bytes> cells;
    for (int r = 0; r < g.rows(); ++r)
      for (int c = 0; c < g.cols(); ++c) cells.push_back(g.text(r, c));
    return cells;
  };
  const auto list_before = snapshot(list());
  const auto grid_before = snapshot(grid());

  ASSERT_TRUE(list().on_drop);
  list().note_mouse(list().col_pos(1) + 30, list().row_pos(2) + 30);
  ASSERT_EQ(list().mouse_row(), 2);
  list().on_drop();

  EXPECT_FALSE(forms::Vorlan().contextual1->isVisible());
  EXPECT_EQ(frame::state().popup_menu_owner, 0);
  EXPECT_EQ(video::combined_state().drop_target_row, 0);
  EXPECT_EQ(ps.sheet_drag_pending, 1);
  EXPECT_EQ(snapshot(list()), list_before);
  EXPECT_EQ(snapshot(grid()), grid_before);
  EXPECT_EQ(count(), 3);
}

TEST_F(CombinedTest, CombineStoresTheFilledRowsAsAListOfTheSequenceList) {
  ASSERT_TRUE(started);
  video::state().film_file_name = "c:\\films\\b.mp4";
  // Nothing filled in column 1: nothing stored.
  video::combined_button(2);
  EXPECT_EQ(measurement::points_state().combined_elements.size(), 4u);

  put(grid(), 1, {"1", "2", "f", "a"});
  put(grid(), 2, {"3", "4", "f", "b"});
  put(grid(), 3, {"", "9", "f", "skipped"});
  put(grid(), 4, {"5", "6", "f", "c"});
  video::combined_state().combined_row_count = 4;
  measurement::points_state().misco_current_row = 1;
  video::combined_button(2);
  ASSERT_EQ(measurement::points_state().combined_elements.size(), 5u);
  const auto& members = measurement::points_state().combined_elements[4];
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[2][3], "c");
  // The first free row of the sequence list from the current row on.
  EXPECT_EQ(list().text(3, 1), frame::text(125) + " 5");
  EXPECT_EQ(list().text(3, 2), " 3");
  EXPECT_EQ(list().text(3, 3), "c:\\films\\b.mp4");
  EXPECT_EQ(measurement::points_state().misco_current_row, 3);
  // The grid keeps its rows for further work.
  EXPECT_EQ(grid().text(4, 4), "c");

  // Dropping the new list's row back unpacks it.
  grid().set_rows(8);
  for (int r = 1; r < 8; ++r) put(grid(), r, {"", "", "", ""});
  video::combined_state().combined_row_count = 0;
  drop(3, 1);
  EXPECT_EQ(grid().text(3, 4), "c");
}

// The list file and play know ten lists: an eleventh is refused whole and
// the sequence list keeps its rows.
TEST_F(CombinedTest, AnEleventhListIsRefused) {
  ASSERT_TRUE(started);
  auto& ps = measurement::points_state();
  put(grid(), 1, {"1", "2", "f", "a"});
  video::combined_state().combined_row_count = 1;
  measurement::points_state().misco_current_row = 1;
  video::combined_button(2);
  ASSERT_EQ(ps.combined_count, 5);
  ps.combined_elements.resize(10, ps.combined_elements[3]);
  ps.combined_count = 10;
  const size_t before = drive.boxes().count();
  const rt::Bytes row4 = list().text(4, 1);
  video::combined_button(2);
  ASSERT_EQ(messages(before).size(), 1u);
  EXPECT_EQ(messages(before)[0], frame::text(5032));
  EXPECT_EQ(ps.combined_count, 10);
  EXPECT_EQ(ps.combined_elements.size(), 10u);
  EXPECT_EQ(list().text(4, 1), row4);
}

TEST_F(CombinedTest, DeleteCloseAndReopenKeepTheRowsInStep) {
  ASSERT_TRUE(started);
  for (int r = 1; r <= 9; ++r) {
    if (r >= grid().rows()) grid().set_rows(r + 1);
    put(grid(), r, {"r" + std::to_string(r), "", "", ""});
  }
  video::combined_state().combined_row_count = 9;
  auto& current = measurement::points_state().misco_current_row;

  current = 9;
  video::combined_button(0);
  EXPECT_EQ(count(), 8);
  EXPECT_EQ(grid().text(9, 1), "");
  current = 2;
  video::combined_button(0);
  EXPECT_EQ(grid().text(2, 1), "r3");
  EXPECT_EQ(grid().text(8, 1), "");
  EXPECT_EQ(count(), 7);
  current = 0;
  video::combined_button(0);
  EXPECT_EQ(count(), 7);

  // Closing with rows filled asks; keeping them, they are there at the next opening.
  video::combined_button(5);
  EXPECT_FALSE(forms::Combinadas().isVisible());
  EXPECT_EQ(frame::state().popup_menu_owner, templates::kCombinedCloseOwner);
  forms::Vorlan().contextual1->hide();
  forms::Vorlan().contextual_Click(0);
  video::combined_state().combined_row_count = 9;  // rows beyond the eighth survive a reopening
  video::open_combined_window();
  EXPECT_EQ(grid().rows(), 10);
  EXPECT_EQ(grid().text(7, 1), "r8");

  video::combined_button(5);
  forms::Vorlan().contextual1->hide();
  forms::Vorlan().contextual_Click(1);
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(grid().text(0, 1), "");
  EXPECT_EQ(grid().text(1, 1), "");

  // The close box only hides.
  video::open_combined_window();
  put(grid(), 1, {"kept", "", "", ""});
  forms::Combinadas().close();
  EXPECT_FALSE(forms::Combinadas().isVisible());
  EXPECT_EQ(grid().text(1, 1), "kept");
}

TEST_F(CombinedTest, AClickMarksTheRowHead) {
  ASSERT_TRUE(started);
  FlexGrid& g = grid();
  auto& marked = measurement::points_state().misco_highlighted_row;
  marked = 5;
  g.set_cell_back_color(5, 0, forms::rgb(128, 0, 0));
  g.set_current(3, 2);
  video::combined_click();
  EXPECT_EQ(g.cell_back_color(3, 0), forms::rgb(128, 0, 0));
  EXPECT_NE(g.cell_back_color(5, 0), forms::rgb(128, 0, 0));
  EXPECT_EQ(measurement::points_state().misco_current_row, 3);
  EXPECT_EQ(g.col(), 2);
  // A marked row of the longer sequence list is not this grid's.
  marked = 400;
  g.set_current(1, 1);
  video::combined_click();
  EXPECT_EQ(marked, 1);
}

TEST(CombinedLayout, ShrinksToItsColumnsAndFollowsEightRows) {
  const std::vector<int> widths{500, 1000, 1000, 2000, 5000}, heights(8, 240);
  struct Case {
    int width, height;
    video::CombinedLayout want;
  };
  const Case cases[] = {
      {10000, 10000, {2040, 2400, 9600, 1920, 9700, 3040}},
      {8000, 3040, {2040, 2400, 7900, 2045, 8000, 3290}},
  };
  for (const Case& c : cases) {
    const video::CombinedLayout l = video::combined_layout(0, 0, widths, heights, c.width, c.height);
    EXPECT_EQ(l.buttons_top_1, c.want.buttons_top_1);
    EXPECT_EQ(l.buttons_top_2, c.want.buttons_top_2);
    EXPECT_EQ(l.grid_width, c.want.grid_width);
    EXPECT_EQ(l.grid_height, c.want.grid_height);
    EXPECT_EQ(l.window_width, c.want.window_width) << c.width;
    EXPECT_EQ(l.window_height, c.want.window_height) << c.width;
  }
}

TEST(CombinedLayout, ListNumbersAreReadFromTheSixthCharacter) {
  EXPECT_EQ(video::list_number("Lista 12"), 12);
  EXPECT_EQ(video::list_number("  Lista 7  "), 7);
  EXPECT_EQ(video::list_number("Lista"), 0);
  EXPECT_EQ(video::list_number("Lista x"), 0);
}

// The rows a drop or a combination writes end on column 4, but the grids
// stay scrolled where the user left them: the start and end columns stay in
// view.
TEST_F(CombinedTest, ADropLeavesTheGridScrolledWhereItWas) {
  ASSERT_TRUE(started);
  QScrollBar* across = grid().horizontalScrollBar();
  ASSERT_GT(across->maximum(), 0);
  across->setValue(0);
  drop(2, 1);
  EXPECT_EQ(grid().text(3, 4), "z");
  EXPECT_EQ(across->value(), 0);
  // So does the sequence list when a combination's row goes into it.
  forms::misco().show();
  forms::misco().resize(300, 300);
  QScrollBar* list_across = list().horizontalScrollBar();
  ASSERT_GT(list_across->maximum(), 0);
  list_across->setValue(0);
  video::combined_button(2);
  EXPECT_EQ(list().text(3, 2), " 3");
  EXPECT_EQ(list_across->value(), 0);
}

// A release on the grid tells to wait only while the grid shows the hourglass.
TEST_F(CombinedTest, AReleaseWhileBusySaysToWait) {
  ASSERT_TRUE(started);
  const size_t before = drive.boxes().count();
  video::combined_mouse_up();
  EXPECT_TRUE(messages(before).empty());
  grid().setCursor(Qt::WaitCursor);
  video::combined_mouse_up();
  ASSERT_EQ(messages(before).size(), 1u);
  EXPECT_EQ(messages(before)[0], frame::text(138));
  // A drop leaves the grid's own pointer behind.
  grid().unsetCursor();
  drop(1, 2);
  EXPECT_NE(grid().cursor().shape(), Qt::WaitCursor);
}

}  // namespace
