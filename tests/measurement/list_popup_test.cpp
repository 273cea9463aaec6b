// The list panel's popup actions: column fills over the selected rows in
// either direction, pastes cut at TABs and line breaks, and the take/leave
// marks with the flags of the CAD file listed.

#include <QApplication>
#include <QClipboard>

#include "cad_io/file_menu.h"
#include "cad_io/iges_menu.h"
#include "forms/forms.h"
#include "measurement/list_files.h"
#include "measurement/points_state.h"
#include "measurement/template_list.h"
#include "measurement_fixture.h"

namespace {

class ListPopupTest : public MeasurementTest {
 protected:
  ListPopupTest() {
    measurement::points_state() = {};
    started = !start(17);
    frame::state().app_mode = 145;
    grid().set_rows(10);
    grid().set_cols(7);
  }
  ~ListPopupTest() override {
    cad_io::iges_session().iges_file_loaded = 0;
    cad_io::iges_session().iges_entity_selected.clear();
    cad_io::state().vda_file_loaded = 0;
    cad_io::state().entity_import_flags.clear();
  }
  static forms::FlexGrid& grid() { return *forms::misco().flex1; }
  // Item `index` of context `context` with the current row `row` and the
  // selection ending on `row_sel`.
  static void choose(int context, int index, int row, int row_sel, int col) {
    grid().clearSelection();
    grid().select(row, col, row_sel, col);
    measurement::points_state().misco_popup_context = context;
    forms::Vorlan().contextual_Click(index);
  }
  static std::vector<rt::Bytes> column(int col) {
    std::vector<rt::Bytes> out;
    for (int r = 1; r < grid().rows(); ++r) out.push_back(grid().text(r, col));
    return out;
  }
  bool started = false;
};

TEST_F(ListPopupTest, FillsCoverTheSelectedRowsWhicheverWayTheyWereSelected) {
  ASSERT_TRUE(started);
  for (int r = 1; r < 10; ++r) grid().set_text(r, 1, "n" + std::to_string(r));
  choose(2, 3, 7, 4, 2);  // upwards
  choose(3, 1, 7, 4, 3);  // upwards too
  choose(4, 0, 3, 5, 1);
  EXPECT_EQ(column(2), (std::vector<rt::Bytes>{"", "", "", "X", "X", "X", "X", "", ""}));
  EXPECT_EQ(column(3), (std::vector<rt::Bytes>{"", "", "", "MED", "MED", "MED", "MED", "", ""}));
  EXPECT_EQ(column(1), (std::vector<rt::Bytes>{"n1", "n2", "", "", "", "n6", "n7", "n8", "n9"}));
  EXPECT_EQ(measurement::points_state().misco_popup_context, 0);
}

TEST_F(ListPopupTest, APasteGoesDownTheColumnCellByCellAndGrowsTheGrid) {
  ASSERT_TRUE(started);
  grid().set_rows(6);
  QApplication::clipboard()->setText("a\tb\tc\r\nd\te\tf\r\n");
  choose(5, 1, 2, 2, 4);
  EXPECT_EQ(grid().rows(), 8);
  EXPECT_EQ(column(4), (std::vector<rt::Bytes>{"", "a", "b", "c", "d", "e", "f"}));
  EXPECT_EQ(grid().text(1, 4), "");
}

TEST(PastePieces, TabsAndEveryKindOfLineBreakCut) {
  struct Case {
    const char* clip;
    std::vector<rt::Bytes> pieces;
  };
  const Case cases[] = {
      {"a\tb\tc\r\nd\te\tf", {"a", "b", "c", "d", "e", "f"}},
      {"one\ntwo\nthree\n", {"one", "two", "three"}},  // LF alone breaks
      {"x\ry", {"x", "y"}},
      {"  p\r\n   q  ", {"p", "q"}},  // blanks after a break dropped
      {"a\t\tb", {"a", "", "b"}},
      {"\tb", {"", "b"}},
      {"", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(measurement::paste_pieces(c.clip), c.pieces) << c.clip;
}

TEST_F(ListPopupTest, TakeAndLeaveSetTheFlagsOfTheListedCadFile) {
  ASSERT_TRUE(started);
  frame::state().app_mode = 2;
  grid().set_rows(5);
  // No CAD file: only the column, and no error.
  choose(1, 1, 1, 1, 6);
  EXPECT_EQ(column(6), (std::vector<rt::Bytes>(4, "NO")));
  EXPECT_TRUE(error_reports().empty());

  // IGES: the row is the element.
  auto& iges = cad_io::iges_session();
  iges.iges_file_loaded = 1;
  iges.iges_entity_selected.assign(3, 1);
  choose(1, 1, 1, 1, 6);
  EXPECT_EQ(iges.iges_entity_selected, (std::vector<int>{0, 0, 0}));
  iges.iges_file_loaded = 0;

  // VDA-FS: column 3 names the element; one beyond the list changes no flag.
  auto& cad = cad_io::state();
  cad.vda_file_loaded = 1;
  cad.entity_import_flags.assign(5, 0);
  const char* elements[] = {"2", "5", "9", "4"};
  for (int r = 1; r <= 4; ++r) grid().set_text(r, 3, elements[r - 1]);
  choose(1, 0, 1, 1, 6);
  EXPECT_EQ(cad.entity_import_flags, (std::vector<int>{0, 1, 0, 1, 1}));
  EXPECT_EQ(column(6), (std::vector<rt::Bytes>(4, "SI")));
}

}  // namespace
