#pragma once
// The one grid control of the forms: a QTableWidget that keeps what the
// program's grids rely on and Qt spells differently: fixed rows and columns
// drawn as heads (cells, so row 0 holds the titles the files give it), the
// current cell and the far corner of the selection, the first visible row
// and column, colours by RGB number (0 the grid's default), bold, a per-cell
// text style, column alignment, and the sort settings the grids use. Bulk
// fills hold repaints and signals through a BulkFill guard; a whole column
// of texts goes in through fill_column, which keeps the texts in one buffer
// of the grid and makes no cell object for them (a cell gets its object,
// text and all, only when something formats, edits or asks for its item).
//
//   forms::FlexGrid::BulkFill hold(grid);
//   grid.set_rows(n);
//   grid.set_text(r, c, bytes);
//   grid.fill_column(c, 0, n, [&](int r) { return std::string_view(...); });
//   grid.fill_column(c, 0, n, "SI");

#include <QTableWidget>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runtime/text.h"

namespace forms {

class FlexGrid : public QTableWidget {
 public:
  explicit FlexGrid(QWidget* parent = nullptr);
  FlexGrid(int rows, int cols, QWidget* parent = nullptr);
  ~FlexGrid() override;

  // Alignment values the program gives: 1 left and vertically centred.
  static constexpr int kAlignLeftCentre = 1;
  // Sort settings: 3/4 numeric ascending/descending (numbers read with "."),
  // 7/8 text ascending/descending, case-sensitive.
  static constexpr int kSortNumericAscending = 3, kSortNumericDescending = 4, kSortTextAscending = 7,
                       kSortTextDescending = 8;

  int rows() const { return rowCount(); }
  int cols() const { return columnCount(); }
  void set_rows(int n);
  void set_cols(int n);
  int fixed_rows() const { return fixed_rows_; }
  int fixed_cols() const { return fixed_cols_; }
  // Rows 0 .. rows-1 and columns 0 .. cols-1 become heads: shaded, not selectable.
  void set_fixed(int rows, int cols);
  // Empties every cell (text and formatting); rows and columns stay.
  void clear_cells();

  rt::Bytes text(int row, int col) const;
  // Outside the grid: nothing happens (a stored cell may lie past the rows).
  void set_text(int row, int col, const rt::Bytes& text);
  // Rows first .. first+count-1 of column `col` (those inside the grid) take
  // the texts text_of(r) gives, asked once each in row order and copied
  // into the grid's buffer: no cell object each (reserve_texts first for a
  // large fill). The views need only live through the call.
  // text_of is called inline, not through a std::function: a fill runs over
  // a million rows.
  template <class TextOf>
    requires std::is_invocable_r_v<std::string_view, TextOf&, int>
  void fill_column(int col, int first, int count, TextOf&& text_of);
  // The same with one text for every row, kept once.
  void fill_column(int col, int first, int count, std::string_view text);
  // The same with texts that stand in `texts` each after its length byte,
  // as the grid keeps them: row r takes the one at place place_of(r) of it
  // (0: none), asked once each in row order. With no cell object among the
  // rows the buffer goes into the grid's whole, in one copy, and each row
  // keeps only its place (a million names of a read's index).
  template <class PlaceOf>
    requires std::is_invocable_r_v<size_t, PlaceOf&, int>
  void fill_column_from(int col, int first, int count, std::string_view texts, PlaceOf&& place_of);
  // The same with the decimal text of number_of(r) for each row (asked once
  // each in row order); a column that keeps no text yet keeps only where
  // each run of numbers counting up by one a row starts (a row number, a
  // list's running number), spelled out row by row only when a row or a
  // cell of it changes.
  template <class NumberOf>
    requires std::is_invocable_r_v<uint32_t, NumberOf&, int>
  void fill_numbers(int col, int first, int count, NumberOf&& number_of);
  // Room for `bytes` more of the texts fill_column keeps (a text takes its
  // length and a byte more), taken at once: a fill of several long columns
  // then grows and copies the buffer of the columns before no more.
  void reserve_texts(size_t bytes);
  // A cell's item, made (with its text and head shading) when the cell holds
  // a text or is a head; nullptr for an empty ordinary cell or outside.
  QTableWidgetItem* item(int row, int col) const;
  QTableWidgetItem* takeItem(int row, int col);

  void set_col_alignment(int col, int alignment);
  int col_alignment(int col) const;
  void set_cell_alignment(int row, int col, int alignment);
  // RGB numbers as the program gives them (red in the low byte); 0 resets.
  void set_cell_fore_color(int row, int col, int rgb);
  void set_cell_back_color(int row, int col, int rgb);
  int cell_fore_color(int row, int col) const;
  int cell_back_color(int row, int col) const;
  void set_cell_bold(int row, int col, bool bold);
  bool cell_bold(int row, int col) const;
  void set_cell_text_style(int row, int col, int style);
  int cell_text_style(int row, int col) const;

  // Current cell (Row, Col) and the far corner of the selection (RowSel,
  // ColSel); the selection runs between them whichever way it was dragged.
  int row() const { return currentRow(); }
  int col() const { return currentColumn(); }
  int row_sel() const;
  int col_sel() const;
  void select(int row, int col, int row_sel, int col_sel);
  int top_row() const;
  int left_col() const;
  void set_top_row(int row);
  void set_left_col(int col);

  // Sorts rows first .. last by the text of column `key` with a sort setting
  // above; equal keys keep their order. Every cell of a row moves with it.
  void sort_rows(int first, int last, int key, int setting);

  // Positions and sizes in twips, as the program counts them: edges from
  // the grid's own top-left corner, as the rows and columns are scrolled.
  static constexpr int kTwips = 15;
  int col_pos(int col) const;
  int row_pos(int row) const;
  int col_width_twips(int col) const { return columnWidth(col) * kTwips; }
  int row_height_twips(int row) const { return rowHeight(row) * kTwips; }
  void set_col_width_twips(int col, int twips) { setColumnWidth(col, twips / kTwips); }
  // The current cell's place and size (CellLeft, CellTop, ...).
  int cell_left() const { return col_pos(col()); }
  int cell_top() const { return row_pos(row()); }
  int cell_width() const { return col_width_twips(col()); }
  int cell_height() const { return row_height_twips(row()); }
  // The cell under the pointer at the grid's last mouse event (MouseRow,
  // MouseCol); a point in twips is noted by the form's event hooks.
  int mouse_row() const { return mouse_row_; }
  int mouse_col() const { return mouse_col_; }
  // The pointer's height in twips at that event.
  int mouse_y_twips() const { return mouse_y_; }
  void note_mouse(int x_twips, int y_twips);
  // A left press moved past the drag distance starts a drag of the grid
  // (the receiving grid's on_drop reads what it needs from the program).
  void set_drags_rows(bool on) { drags_rows_ = on; }
  // AddItem: a row whose cells are the tab-separated pieces of `text`,
  // inserted at `index` (appended when -1 or past the end).
  void add_item(const rt::Bytes& text, int index = -1);
  void remove_item(int index);
  // The current cell, column first then row, without touching the selection.
  void set_current(int row, int col);

  // Mouse hooks of the forms' handlers, run after the grid has moved its
  // current cell: button (1 left, 2 right, 4 middle), shift state, x and y
  // in twips. A left release runs on_mouse_up and then on_click, except the
  // one that ends a double click (after on_dbl_click); a drop
  // of a drag runs on_drop with the pointer's place noted.
  std::function<void(int button, int shift, int x, int y)> on_mouse_down, on_mouse_up, on_mouse_move;
  std::function<void()> on_click, on_dbl_click, on_drag_over, on_drop;

  // Holds repaints and signals while a grid is filled.
  class BulkFill {
   public:
    explicit BulkFill(FlexGrid& g);
    ~BulkFill();
    BulkFill(const BulkFill&) = delete;
    BulkFill& operator=(const BulkFill&) = delete;

   private:
    FlexGrid& g_;
    bool updates_, signals_;
  };

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override;

 private:
  friend class FlexGridDelegate;
  QTableWidgetItem* cell(int row, int col);
  void shade_fixed(int row, int col);
  void follow_model();
  // The column texts fill_column keeps: each text once in one buffer (a run
  // of equal texts once), its length in the byte before it, and for each
  // column that keeps any the place of each row's text (0: none).
  std::string_view stored(int row, int col) const;
  void forget_stored(int row, int col);
  // The places of column col's kept texts, one per row, ready to be set.
  std::vector<uint32_t>& kept_places(int col);
  // Whether row r may hold a cell object: the rows between the first and
  // the last any object was set in, as the model reports them, so a bulk
  // fill asks the table for each cell only there (a million rows otherwise).
  bool may_hold_items(int row) const { return item_rows_first_ <= row && row <= item_rows_last_; }
  // A column whose rows first..last all keep the text at place `at`, or
  // the numbers of `counts`, not yet spelled out row by row in its places
  // (which are then empty): a million equal texts or running numbers take
  // no memory a row. Beside store_, column by column.
  struct SameText {
    uint32_t at = 0;  // 0: none
    int first = 0, last = -1;
    // With no text at `at`: from each row on, numbers counting up by one.
    struct Count {
      int row;
      uint32_t number;
    };
    std::vector<Count> counts;
    bool any() const { return at != 0 || !counts.empty(); }
  };
  // The text of row `row` in a column of counts, in number_text_ (valid
  // until the next call).
  std::string_view counted(const SameText& same, int row) const;
  mutable char number_text_[12] = {};
  // The rows begin..end - 1 that a fill of `count` rows from `first` takes
  // in column `col`, with room kept for every column; false when none.
  bool fill_rows(int col, int first, int count, int& begin, int& end);
  // Whether the column keeps no text yet and no cell object lies in rows
  // begin..end - 1: then it may keep what fills them once for them all.
  bool may_keep_once(int col, int begin, int end) const;
  // A column's same text into its places, for a grid of `rows` rows.
  void spell_out(size_t col, int rows);
  // A text fill writes its texts straight into store_bytes_, whose size runs
  // ahead of them in zeros: `used` is where the texts end. Outside code runs
  // (a cell's object takes a text) only with the buffer cut back to `used`.
  // fill_cell takes a row the fill does not keep itself: a cell with its
  // object, a text too long for its length byte or past what a place can
  // address (then a cell object); false for any other row.
  bool fill_cell(int row, int col, std::string_view text, uint32_t* places, size_t& used);
  // Puts text (with its length byte before it) at `used`, with more room.
  void grow_texts(size_t used, std::string_view text);
  void end_texts(size_t used);
  // The places of column col's texts, `texts` appended to the kept ones
  // whole, where `base` (its place 0) lies; nullptr, with nothing taken,
  // when a cell object lies in rows begin..end - 1 or a place could not
  // address the texts.
  uint32_t* take_texts(int col, int begin, int end, std::string_view texts, size_t& base);
  // The runs of numbers of a column kept whole from row begin to end - 1.
  std::vector<SameText::Count>& start_counts(int col, int begin, int end);
  std::string store_bytes_;
  std::vector<std::vector<uint32_t>> store_;
  std::vector<SameText> same_;
  int item_rows_first_ = INT_MAX, item_rows_last_ = -1;
  int fixed_rows_ = 0, fixed_cols_ = 0;
  int mouse_row_ = 0, mouse_col_ = 0, mouse_y_ = 0;
  bool drags_rows_ = false;
  bool ends_double_click_ = false;
  QPoint press_point_;
};

template <class TextOf>
  requires std::is_invocable_r_v<std::string_view, TextOf&, int>
void FlexGrid::fill_column(int col, int first, int count, TextOf&& text_of) {
  if (col < 0 || col >= columnCount()) return;
  const int begin = std::max(first, 0), end = int(std::min<long long>(0LL + first + count, rowCount()));
  if (begin >= end) return;
  uint32_t* const places = kept_places(col).data();
  size_t used = store_bytes_.size();
  uint32_t last = 0;  // the place of the text before, which a repeat shares
  for (int r = begin; r < end; ++r) {
    const std::string_view t = text_of(r);
    const size_t n = t.size();
    if ((may_hold_items(r) || n > UINT8_MAX || used + n + 1 > UINT32_MAX) && fill_cell(r, col, t, places, used))
      continue;
    if (n == 0) {
      places[r] = 0;
      continue;
    }
    const char* const kept = store_bytes_.data() + last;
    // A run of names mostly parts at the last byte.
    if (last == 0 || uint8_t(kept[-1]) != n || kept[n - 1] != t[n - 1] || std::memcmp(kept, t.data(), n) != 0) {
      if (used + n + 1 > store_bytes_.size()) {
        grow_texts(used, t);
      } else {
        char* const into = store_bytes_.data() + used;
        into[0] = char(uint8_t(n));
        std::memcpy(into + 1, t.data(), n);
      }
      last = uint32_t(used + 1);
      used += n + 1;
    }
    places[r] = last;
  }
  end_texts(used);
}

template <class PlaceOf>
  requires std::is_invocable_r_v<size_t, PlaceOf&, int>
void FlexGrid::fill_column_from(int col, int first, int count, std::string_view texts, PlaceOf&& place_of) {
  int begin = 0, end = 0;
  if (!fill_rows(col, first, count, begin, end)) return;
  size_t base = 0;
  uint32_t* const places = take_texts(col, begin, end, texts, base);
  if (!places) {
    return fill_column(col, first, count, [&](int r) {
      const size_t at = place_of(r);
      return at == 0 ? std::string_view() : std::string_view(texts.data() + at, uint8_t(texts[at - 1]));
    });
  }
  for (int r = begin; r < end; ++r) {
    const size_t at = place_of(r);
    places[r] = at == 0 ? 0 : uint32_t(base + at);
  }
  viewport()->update();
}

template <class NumberOf>
  requires std::is_invocable_r_v<uint32_t, NumberOf&, int>
void FlexGrid::fill_numbers(int col, int first, int count, NumberOf&& number_of) {
  int begin = 0, end = 0;
  if (!fill_rows(col, first, count, begin, end)) return;
  // As for one text: a column that keeps none yet, with no cell object in
  // the rows filled, keeps where each run of numbers starts.
  if (may_keep_once(col, begin, end)) {
    std::vector<SameText::Count>& counts = start_counts(col, begin, end);
    uint32_t next = 0;  // the number that goes on the run before
    for (int r = begin; r < end; ++r) {
      const uint32_t n = number_of(r);
      if (r == begin || n != next) counts.push_back({r, n});
      next = n + 1;
    }
    viewport()->update();
    return;
  }
  char text[12];
  fill_column(col, first, count, [&](int r) {
    const auto n = std::to_chars(text, text + sizeof text, number_of(r));
    return std::string_view(text, size_t(n.ptr - text));
  });
}

// RGB numbers of the program (0x00BBGGRR) to and from Qt colours.
QColor color_of_rgb(int rgb);
int rgb_of_color(const QColor& c);
inline constexpr int rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

}  // namespace forms
