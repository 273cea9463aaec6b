/*
 * A table grid that keeps bulk-filled texts outside Qt's cell objects and makes an object only
 * when a cell needs one. The texts lie in one byte buffer; a column refers to them by a place per
 * row, or in a compact form for one repeated text or for counted numbers. The delegate paints kept
 * texts directly, while cell() moves a text into an object. The model's signals keep this store in
 * step with rows and columns. Code here calls QTableWidget::item to look at a cell, because
 * FlexGrid::item may create its object.
 */
#include "forms/flex_grid.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QDropEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace forms {

namespace {
// One above Qt::UserRole, which the column headers use for their alignment.
constexpr int kTextStyleRole = Qt::UserRole + 1;
const QColor kFixedShade(0xE0, 0xE0, 0xE0);
}  // namespace

// Red is the lowest byte: 0xFF8040 gives red 64, green 128, blue 255.
QColor color_of_rgb(int rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }
int rgb_of_color(const QColor& c) { return rgb(c.red(), c.green(), c.blue()); }

// Paints the texts fill_column keeps and the head shading of cells that
// have no cell object: the same look an item would give them.
class FlexGridDelegate : public QStyledItemDelegate {
 public:
  explicit FlexGridDelegate(FlexGrid* g) : QStyledItemDelegate(g), g_(g) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(o, index);
    const int r = index.row(), c = index.column();
    // The base call has already taken everything from the object, which wins over the store.
    if (g_->QTableWidget::item(r, c)) return;
    const std::string_view kept = g_->stored(r, c);
    if (!kept.empty()) {
      o->text = rt::to_qstring(kept);
      // The model has no text for this cell, so the base class leaves this flag unset, and a style
      // draws the text only when it is set.
      o->features |= QStyleOptionViewItem::HasDisplay;
      if (const int a = g_->col_alignment(c))
        o->displayAlignment = a == FlexGrid::kAlignLeftCentre ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter;
    }
    if (r < g_->fixed_rows_ || c < g_->fixed_cols_) o->backgroundBrush = kFixedShade;
  }

 private:
  FlexGrid* g_;
};

FlexGrid::FlexGrid(QWidget* parent) : QTableWidget(parent) { follow_model(); }
FlexGrid::FlexGrid(int rows, int cols, QWidget* parent) : QTableWidget(rows, cols, parent) { follow_model(); }
// The model goes after the grid's own members: it must not reach them then.
FlexGrid::~FlexGrid() { model()->disconnect(this); }

// The kept texts follow rows and columns however they are added or removed
// (also through QTableWidget's own calls); emptying the contents drops them.
void FlexGrid::follow_model() {
  // The view does not own its delegate; the grid as its parent deletes it.
  setItemDelegate(new FlexGridDelegate(this));
  QAbstractItemModel* m = model();
  // Every cell object comes in through the model's setItem, which reports
  // its cell as changed; rows added or removed move the objects below them,
  // a sort moves them anywhere, and emptying the contents deletes them all.
  // no trap: the grid's own bookkeeping of its stored cells
  connect(m, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
    // The two bounds enclose every row that may hold an object. They may be too wide but must not
    // be too narrow, or a fill would put texts behind objects that hide them.
    item_rows_first_ = std::min(item_rows_first_, std::max(from.row(), 0));
    item_rows_last_ = std::max(item_rows_last_, to.row());
  });
  // no trap: the grid's own bookkeeping of its stored cells
  connect(m, &QAbstractItemModel::layoutChanged, this, [this] {
    item_rows_first_ = 0;
    item_rows_last_ = INT_MAX;
  });
  // no trap: the grid's own bookkeeping of its stored cells
  connect(m, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
    const int n = last - first + 1;
    // With objects in rows 10 to 20, three rows inserted at 5 give 13 to 23, at 15 they give 10 to
    // 23. INT_MAX stands for no objects or for an unknown end and must not be added to.
    if (item_rows_first_ >= first && item_rows_first_ != INT_MAX) item_rows_first_ += n;
    if (item_rows_last_ >= first && item_rows_last_ != INT_MAX) item_rows_last_ += n;
    // The signal comes after the count has changed, so the compact columns are spelled out for the
    // old count first. Then the places shift: 10 rows plus 2 at row 3 gives 10 places, with two
    // zeros put in at index 3.
    for (size_t c = 0; c < store_.size(); ++c) spell_out(c, rowCount() - n);
    for (std::vector<uint32_t>& places : store_)
      if (!places.empty())
        places.insert(places.begin() + std::min<ptrdiff_t>(first, ptrdiff_t(places.size())), size_t(n), 0);
  });
  // no trap: the grid's own bookkeeping of its stored cells
  connect(m, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
    const int n = last - first + 1;
    // With objects in rows 10 to 20, removing 12 to 14 gives 10 to 17 and removing 8 to 12 gives 8
    // to 15. Removing 18 to 25 leaves the end at 20, wider than needed but still valid.
    if (item_rows_first_ > last && item_rows_first_ != INT_MAX) item_rows_first_ -= n;
    else item_rows_first_ = std::min(item_rows_first_, first);
    if (item_rows_last_ > last && item_rows_last_ != INT_MAX) item_rows_last_ -= n;
    for (size_t c = 0; c < store_.size(); ++c) spell_out(c, rowCount() + n);
    for (std::vector<uint32_t>& places : store_) {
      const size_t from = std::min(size_t(first), places.size()), to = std::min(size_t(last) + 1, places.size());
      places.erase(places.begin() + ptrdiff_t(from), places.begin() + ptrdiff_t(to));
    }
  });
  // no trap: the grid's own bookkeeping of its stored cells
  connect(m, &QAbstractItemModel::columnsInserted, this, [this](const QModelIndex&, int first, int last) {
    // store_ may be shorter than the column count, as it grows only on a fill; columns beyond its
    // end need no entry yet. same_ must always change with it, since both are read with the same
    // index.
    if (size_t(first) < store_.size()) {
      store_.insert(store_.begin() + first, size_t(last - first + 1), {});
      same_.insert(same_.begin() + first, size_t(last - first + 1), {});
    }
  });
  // no trap: the grid's own bookkeeping of its stored cells
  connect(m, &QAbstractItemModel::columnsRemoved, this, [this](const QModelIndex&, int first, int last) {
    const size_t from = std::min(size_t(first), store_.size()), to = std::min(size_t(last) + 1, store_.size());
    store_.erase(store_.begin() + ptrdiff_t(from), store_.begin() + ptrdiff_t(to));
    same_.erase(same_.begin() + ptrdiff_t(from), same_.begin() + ptrdiff_t(to));
  });
  // no trap: the grid's own bookkeeping of its stored cells
  connect(m, &QAbstractItemModel::modelReset, this, [this] {
    store_.clear();
    same_.clear();
    store_bytes_.clear();
    item_rows_first_ = INT_MAX;
    item_rows_last_ = -1;
  });
}

// A place is the offset of a text's first byte, and the byte before it holds the length. The first
// text kept, "abc", makes the buffer 0, 3, a, b, c with place 2; place 0 means no text. Without
// places the compact form answers: one shared place, or a number worked out for the row. The view
// points into a buffer, so use or copy it before the store changes or another counted number is
// read.
std::string_view FlexGrid::stored(int row, int col) const {
  if (row < 0 || col < 0 || size_t(col) >= store_.size()) return {};
  const std::vector<uint32_t>& places = store_[size_t(col)];
  const SameText& same = same_[size_t(col)];
  uint32_t at = 0;
  if (size_t(row) < places.size()) at = places[size_t(row)];
  else if (places.empty() && same.first <= row && row <= same.last) {
    if (same.at == 0) return same.counts.empty() ? std::string_view() : counted(same, row);
    at = same.at;
  }
  if (at == 0) return {};
  return std::string_view(store_bytes_).substr(at, uint8_t(store_bytes_[at - 1]));
}

// The runs must be sorted by row, and the first must start at or before the row asked for. With
// runs (row 1, number 1) and (row 5, number 10), row 7 gives 10 + 2 = 12. Each call overwrites the
// same number_text_.
std::string_view FlexGrid::counted(const SameText& same, int row) const {
  // The run the row lies in: the last that starts at or before it.
  const auto run = std::upper_bound(same.counts.begin(), same.counts.end(), row,
                                    [](int r, const SameText::Count& c) { return r < c.row; }) - 1;
  const auto r = std::to_chars(number_text_, number_text_ + sizeof number_text_,
                               uint32_t(run->number + uint32_t(row - run->row)));
  return std::string_view(number_text_, size_t(r.ptr - number_text_));
}

// Turns a column's compact form into one place per row, which any change to a single row needs.
// `rows` is the row count the compact form was made for, which during a model signal is not
// rowCount().
void FlexGrid::spell_out(size_t col, int rows) {
  if (col >= same_.size() || !same_[col].any()) return;
  // Emptied before anything else, so that the calls to cell() below, which come back here through
  // forget_stored, find nothing left to spell out.
  const SameText same = std::exchange(same_[col], {});
  std::vector<uint32_t>& places = store_[col];
  places.assign(size_t(std::max(rows, 0)), 0);
  const int last = std::min(same.last, rows - 1);
  // All rows can share the one place; no bytes are copied.
  if (same.at != 0) {
    for (int r = same.first; r <= last; ++r) places[size_t(r)] = same.at;
    return;
  }
  // Each number into the buffer, as fill_column keeps a text.
  size_t total = 0;
  for (int r = same.first; r <= last; ++r) total += counted(same, r).size() + 1;
  if (store_bytes_.size() + total + 1 > UINT32_MAX) {
    // Beyond what a place can address: cell objects, as fill_column makes them.
    for (int r = same.first; r <= last; ++r)
      if (QTableWidgetItem* it = cell(r, int(col))) it->setText(rt::to_qstring(counted(same, r)));
    return;
  }
  if (store_bytes_.empty()) store_bytes_.push_back('\0');  // place 0 is no text
  store_bytes_.reserve(store_bytes_.size() + total);
  for (int r = same.first; r <= last; ++r) {
    const std::string_view t = counted(same, r);
    store_bytes_.push_back(char(uint8_t(t.size())));
    places[size_t(r)] = uint32_t(store_bytes_.size());
    store_bytes_.append(t);
  }
}

// Only the place is cleared. The bytes stay in the buffer, since other rows may share them; a
// model reset empties it.
void FlexGrid::forget_stored(int row, int col) {
  if (row < 0 || col < 0 || size_t(col) >= store_.size()) return;
  spell_out(size_t(col), rowCount());
  std::vector<uint32_t>& places = store_[size_t(col)];
  if (size_t(row) < places.size()) places[size_t(row)] = 0;
}

// Returns the cell's object, making it on first need with the kept text, the column's alignment
// and the head shading. The text is copied into the object before its place is cleared, so each
// cell's text has one owner. Outside the grid the result is null, which the setters take as
// nothing to do.
QTableWidgetItem* FlexGrid::cell(int row, int col) {
  if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount()) return nullptr;
  QTableWidgetItem* it = QTableWidget::item(row, col);
  if (!it) {
    it = new QTableWidgetItem;
    const std::string_view kept = stored(row, col);
    if (!kept.empty()) it->setText(rt::to_qstring(kept));
    if (const int a = col_alignment(col))
      it->setTextAlignment(a == kAlignLeftCentre ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
    if (row < fixed_rows_ || col < fixed_cols_) {
      it->setBackground(kFixedShade);
      it->setFlags(Qt::ItemIsEnabled);
    }
    setItem(row, col, it);
    forget_stored(row, col);
  }
  return it;
}

// Gives null for an ordinary cell without text, as QTableWidget does for a cell without an object.
// A kept text or a head cell gets its object here, so even this const call can change the grid.
QTableWidgetItem* FlexGrid::item(int row, int col) const {
  if (QTableWidgetItem* it = QTableWidget::item(row, col)) return it;
  if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount()) return nullptr;
  if (stored(row, col).empty() && row >= fixed_rows_ && col >= fixed_cols_) return nullptr;
  return const_cast<FlexGrid*>(this)->cell(row, col);
}

QTableWidgetItem* FlexGrid::takeItem(int row, int col) {
  // Makes the object for a kept text first; otherwise the caller would get null and the text would
  // stay behind.
  item(row, col);
  return QTableWidget::takeItem(row, col);
}

// Prepares a column for writing places row by row: one entry per row, 0 where there is no text.
// `col` must be a valid column. The spelling out may append to store_bytes_, so take offsets into
// the buffer only after this call.
std::vector<uint32_t>& FlexGrid::kept_places(int col) {
  if (store_.size() < size_t(columnCount())) {
    store_.resize(size_t(columnCount()));
    same_.resize(store_.size());
  }
  spell_out(size_t(col), rowCount());
  std::vector<uint32_t>& places = store_[size_t(col)];
  places.resize(size_t(rowCount()), 0);
  if (store_bytes_.empty()) store_bytes_.push_back('\0');  // place 0 is no text
  return places;
}

// Handles the cells of a fill that cannot take a kept text, and returns false when the caller can
// keep it. During a fill the buffer may be longer than the `used` bytes really written, so it is
// cut back before set_text can touch the store, and `used` is read again afterwards.
bool FlexGrid::fill_cell(int row, int col, std::string_view text, uint32_t* places, size_t& used) {
  QTableWidgetItem* it = may_hold_items(row) ? QTableWidget::item(row, col) : nullptr;
  const bool kept_whole = text.size() > UINT8_MAX || used + text.size() + 1 > UINT32_MAX;
  if (!it && !kept_whole) return false;
  store_bytes_.resize(used);
  if (it) {
    // A cell that has its object keeps it, and its formatting.
    it->setText(rt::to_qstring(text));
  } else {
    // Too long for its length byte, or beyond what a place can address: a
    // cell object, as set_text makes it.
    places[size_t(row)] = 0;
    set_text(row, col, rt::Bytes(text));
  }
  used = store_bytes_.size();
  return true;
}

// Writes the length byte at `used` and the text after it, so the new place is used + 1; the caller
// moves `used` on. The text may have at most 255 bytes, the size of `copy`. With 4096 bytes of
// which 4090 are used, a text of 10 grows the buffer to 8192.
void FlexGrid::grow_texts(size_t used, std::string_view text) {
  // The text may lie in the buffer itself, which growing moves.
  char copy[UINT8_MAX];
  std::memcpy(copy, text.data(), text.size());
  // Zeros a few pages at a time: none past the texts is touched.
  store_bytes_.resize(std::max(used + text.size() + 1, store_bytes_.size() + 4096));
  char* const into = store_bytes_.data() + used;
  into[0] = char(uint8_t(text.size()));
  std::memcpy(into + 1, copy, text.size());
}

void FlexGrid::end_texts(size_t used) {
  store_bytes_.resize(used);
  // Writing places sends no model signal, so the repaint has to be asked for.
  viewport()->update();
}

// Cuts the request to the rows that exist, with `end` exclusive: first -2 and count 5 give 0 to 3.
// The sum is made in long long, so a huge count cannot overflow. False means there is nothing to
// fill; after true, store_ and same_ have an entry for `col`.
bool FlexGrid::fill_rows(int col, int first, int count, int& begin, int& end) {
  if (col < 0 || col >= columnCount()) return false;
  begin = std::max(first, 0), end = int(std::min<long long>(0LL + first + count, rowCount()));
  if (begin >= end) return false;
  if (store_.size() < size_t(columnCount())) {
    store_.resize(size_t(columnCount()));
    same_.resize(store_.size());
  }
  return true;
}

// True when the column is empty and the rows miss the range that may hold objects. With objects in
// rows 10 to 20, a fill of 0 to 10 passes because `end` is exclusive, while 0 to 11 does not.
bool FlexGrid::may_keep_once(int col, int begin, int end) const {
  return store_[size_t(col)].empty() && !same_[size_t(col)].any() && (end <= item_rows_first_ || begin > item_rows_last_);
}

void FlexGrid::fill_column(int col, int first, int count, std::string_view text) {
  // The 2 covers the length byte and the '\0' at place 0. An empty, too long or no longer
  // addressable text goes through the row by row fill.
  if (text.empty() || text.size() > UINT8_MAX || store_bytes_.size() + text.size() + 2 > UINT32_MAX)
    return fill_column(col, first, count, [text](int) { return text; });
  int begin = 0, end = 0;
  if (!fill_rows(col, first, count, begin, end)) return;
  // A column that keeps no text yet, with no cell object in the rows
  // filled, keeps the one text once for them all.
  if (may_keep_once(col, begin, end)) {
    if (store_bytes_.empty()) store_bytes_.push_back('\0');  // place 0 is no text
    store_bytes_.push_back(char(uint8_t(text.size())));
    // "ab" for rows 0 to 999 in an empty store takes 4 bytes of buffer and place 2, instead of a
    // thousand places.
    same_[size_t(col)] = {uint32_t(store_bytes_.size()), begin, end - 1, {}};
    store_bytes_.append(text);
    viewport()->update();
    return;
  }
  std::vector<uint32_t>& places = kept_places(col);
  store_bytes_.push_back(char(uint8_t(text.size())));
  const uint32_t at = uint32_t(store_bytes_.size());
  store_bytes_.append(text);
  // Rows outside those that may hold objects take the text in one sweep; a
  // cell that has its object keeps it, and its formatting.
  for (int r = begin; r < end;) {
    if (may_hold_items(r)) {
      if (QTableWidgetItem* it = QTableWidget::item(r, col)) it->setText(rt::to_qstring(text));
      else places[size_t(r)] = at;
      ++r;
      continue;
    }
    // With objects possible in rows 40 to 45, a fill of 0 to 99 sweeps 0 to 39, goes through 40 to
    // 45 singly and sweeps the rest.
    const int stop = r < item_rows_first_ ? std::min(end, item_rows_first_) : end;
    std::fill(places.begin() + r, places.begin() + stop, at);
    r = stop;
  }
  viewport()->update();
}

// Takes a ready block of texts in one copy, or returns null when objects may be in the way or the
// offsets would not fit. The block goes in unchanged, so each text in it must already follow its
// length byte. `base` is where it starts, to be added to offsets within it when the caller writes
// the places.
uint32_t* FlexGrid::take_texts(int col, int begin, int end, std::string_view texts, size_t& base) {
  if (!(end <= item_rows_first_ || begin > item_rows_last_) || store_bytes_.size() + texts.size() + 1 > UINT32_MAX)
    return nullptr;
  uint32_t* const places = kept_places(col).data();
  base = store_bytes_.size();
  store_bytes_.append(texts);
  return places;
}

// The caller fills the returned list with runs sorted by row, the first at `begin` or before it,
// as counted needs. The column must have no shared text, because stored looks at the runs only
// while `at` is 0.
std::vector<FlexGrid::SameText::Count>& FlexGrid::start_counts(int col, int begin, int end) {
  SameText& same = same_[size_t(col)];
  same.first = begin;
  same.last = end - 1;
  return same.counts;
}

void FlexGrid::reserve_texts(size_t bytes) {
  // One byte more for the '\0' at place 0 that the first kept text brings.
  if (store_bytes_.size() + bytes + 1 > store_bytes_.capacity()) store_bytes_.reserve(store_bytes_.size() + bytes + 1);
}

void FlexGrid::shade_fixed(int row, int col) {
  QTableWidgetItem* it = QTableWidget::item(row, col);
  if (!it) return;  // the delegate shades a cell without its object
  it->setBackground(kFixedShade);
  it->setFlags(Qt::ItemIsEnabled);
}

void FlexGrid::set_rows(int n) { setRowCount(std::max(0, n)); }

void FlexGrid::set_cols(int n) { setColumnCount(std::max(0, n)); }

// The old heads are reset while the old counts still apply, then the new ones are shaded. A colour
// of its own on a head cell is lost in both steps.
void FlexGrid::set_fixed(int rows, int cols) {
  // Former heads become ordinary cells again.
  for (int r = 0; r < rowCount(); ++r)
    for (int c = 0; c < columnCount(); ++c)
      if (r < fixed_rows_ || c < fixed_cols_)
        if (QTableWidgetItem* it = QTableWidget::item(r, c)) {
          it->setBackground(QBrush());
          it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
  fixed_rows_ = std::max(0, rows);
  fixed_cols_ = std::max(0, cols);
  for (int r = 0; r < rowCount(); ++r)
    for (int c = 0; c < columnCount(); ++c)
      if (r < fixed_rows_ || c < fixed_cols_) shade_fixed(r, c);
  viewport()->update();
}

// clearContents resets the model, which empties the store as well. Going through 0 rows also drops
// what belongs to the rows themselves, such as their heights. The column headers stay, and the
// alignments with them.
void FlexGrid::clear_cells() {
  const int r = rowCount(), c = columnCount();
  clearContents();
  setRowCount(0);
  setRowCount(r);
  setColumnCount(c);
  set_fixed(fixed_rows_, fixed_cols_);
}

// Reads without making an object, so reading a whole column costs no cells.
rt::Bytes FlexGrid::text(int row, int col) const {
  if (const QTableWidgetItem* it = QTableWidget::item(row, col)) return rt::from_qstring(it->text());
  if (row >= rowCount()) return {};
  return rt::Bytes(stored(row, col));
}

void FlexGrid::set_text(int row, int col, const rt::Bytes& text) {
  if (QTableWidgetItem* it = cell(row, col)) it->setText(rt::to_qstring(text));
}

// The header item remembers the value for cells made later and for the delegate. Any value but
// kAlignLeftCentre centres; col_alignment gives 0 while none has been set.
void FlexGrid::set_col_alignment(int col, int alignment) {
  if (col < 0 || col >= columnCount()) return;
  const Qt::Alignment a = alignment == kAlignLeftCentre ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter;
  horizontalHeaderItem(col) ? void() : setHorizontalHeaderItem(col, new QTableWidgetItem);
  horizontalHeaderItem(col)->setData(Qt::UserRole, alignment);
  // Cells made later take the column's alignment when they are made.
  for (int r = 0; r < rowCount(); ++r)
    if (QTableWidgetItem* it = QTableWidget::item(r, col)) it->setTextAlignment(a);
}

void FlexGrid::set_cell_alignment(int row, int col, int alignment) {
  if (QTableWidgetItem* it = cell(row, col))
    it->setTextAlignment(alignment == kAlignLeftCentre ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
}

int FlexGrid::col_alignment(int col) const {
  const QTableWidgetItem* h = horizontalHeaderItem(col);
  return h ? h->data(Qt::UserRole).toInt() : 0;
}

// 0 means the default colour, so black as 0 cannot be set on its own.
void FlexGrid::set_cell_fore_color(int row, int col, int rgb) {
  if (QTableWidgetItem* it = cell(row, col)) it->setForeground(rgb == 0 ? QBrush() : QBrush(color_of_rgb(rgb)));
}

void FlexGrid::set_cell_back_color(int row, int col, int rgb) {
  QTableWidgetItem* it = cell(row, col);
  if (!it) return;
  if (rgb != 0) it->setBackground(color_of_rgb(rgb));
  else if (row < fixed_rows_ || col < fixed_cols_) it->setBackground(kFixedShade);
  else it->setBackground(QBrush());
}

int FlexGrid::cell_fore_color(int row, int col) const {
  const QTableWidgetItem* it = QTableWidget::item(row, col);
  return it && it->foreground().style() != Qt::NoBrush ? rgb_of_color(it->foreground().color()) : 0;
}

int FlexGrid::cell_back_color(int row, int col) const {
  const QTableWidgetItem* it = QTableWidget::item(row, col);
  if (!it || it->background().style() == Qt::NoBrush) return 0;
  // The head shading counts as no colour, matching set_cell_back_color, where 0 brings the shading
  // back.
  if ((row < fixed_rows_ || col < fixed_cols_) && it->background().color() == kFixedShade) return 0;
  return rgb_of_color(it->background().color());
}

void FlexGrid::set_cell_bold(int row, int col, bool bold) {
  if (QTableWidgetItem* it = cell(row, col)) {
    QFont f = it->font();
    f.setBold(bold);
    it->setFont(f);
  }
}

bool FlexGrid::cell_bold(int row, int col) const {
  const QTableWidgetItem* it = QTableWidget::item(row, col);
  return it && it->font().bold();
}

void FlexGrid::set_cell_text_style(int row, int col, int style) {
  if (QTableWidgetItem* it = cell(row, col)) it->setData(kTextStyleRole, style);
}

int FlexGrid::cell_text_style(int row, int col) const {
  const QTableWidgetItem* it = QTableWidget::item(row, col);
  return it ? it->data(kTextStyleRole).toInt() : 0;
}

namespace {
// The selected range the current cell belongs to, the latest first: a Ctrl
// click adds a range of its own beside the earlier ones.
std::optional<QTableWidgetSelectionRange> current_range(const QTableWidget& t) {
  const auto ranges = t.selectedRanges();
  for (auto it = ranges.crbegin(); it != ranges.crend(); ++it)
    if (it->topRow() <= t.currentRow() && t.currentRow() <= it->bottomRow() &&
        it->leftColumn() <= t.currentColumn() && t.currentColumn() <= it->rightColumn())
      return *it;
  // The current cell lies in no range, for example after set_current, which leaves the selection
  // alone.
  if (ranges.isEmpty()) return std::nullopt;
  return ranges.front();
}
}  // namespace

// The end of the range opposite the current cell: for rows 3 to 7 it is 7 with the current cell in
// row 3, and 3 with it in row 7.
int FlexGrid::row_sel() const {
  const auto s = current_range(*this);
  if (!s) return currentRow();
  return s->topRow() == currentRow() ? s->bottomRow() : s->topRow();
}

int FlexGrid::col_sel() const {
  const auto s = current_range(*this);
  if (!s) return currentColumn();
  return s->leftColumn() == currentColumn() ? s->rightColumn() : s->leftColumn();
}

// The current cell moves without selecting, so it stays at the corner given first. select(7, 0, 3,
// 2) marks rows 3 to 7 and row_sel then gives 3.
void FlexGrid::select(int row, int col, int row_sel, int col_sel) {
  clearSelection();
  setCurrentCell(row, col, QItemSelectionModel::NoUpdate);
  setRangeSelected(QTableWidgetSelectionRange(std::min(row, row_sel), std::min(col, col_sel), std::max(row, row_sel),
                                              std::max(col, col_sel)),
                   true);
}

// Measured from the grid's own edge, headers included, and moving with the scrolling: a column
// scrolled out on the left gives a smaller value than the first one in view.
int FlexGrid::col_pos(int col) const {
  return (viewport()->x() + columnViewportPosition(std::clamp(col, 0, std::max(0, columnCount() - 1)))) * kTwips;
}

int FlexGrid::row_pos(int row) const {
  return (viewport()->y() + rowViewportPosition(std::clamp(row, 0, std::max(0, rowCount() - 1)))) * kTwips;
}

void FlexGrid::note_mouse(int x_twips, int y_twips) {
  // The last column (row) whose edge lies before the pointer.
  int c = 0, r = 0;
  for (int i = 0; i < columnCount(); ++i)
    if (col_pos(i) <= x_twips) c = i;
  for (int i = 0; i < rowCount(); ++i)
    if (row_pos(i) <= y_twips) r = i;
  // A pointer beyond the last column or row gives the last one, a pointer before the first gives
  // 0.
  mouse_col_ = c;
  mouse_row_ = r;
  mouse_y_ = y_twips;
}

// Tabs separate the columns. "a\tb" in a grid of three columns fills two and leaves the third
// without an object; texts beyond the last column are dropped. An index out of range appends the
// row.
void FlexGrid::add_item(const rt::Bytes& text, int index) {
  if (index < 0 || index > rowCount()) index = rowCount();
  insertRow(index);
  size_t at = 0;
  for (int c = 0; c < columnCount(); ++c) {
    const size_t tab = text.find('\t', at);
    set_text(index, c, text.substr(at, tab == rt::Bytes::npos ? rt::Bytes::npos : tab - at));
    if (tab == rt::Bytes::npos) break;
    at = tab + 1;
  }
}

void FlexGrid::remove_item(int index) {
  if (index >= 0 && index < rowCount()) removeRow(index);
}

void FlexGrid::set_current(int row, int col) {
  if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount()) return;
  setCurrentCell(row, col, QItemSelectionModel::NoUpdate);
}

namespace {
// The values are bits, so held buttons add up: left and right together give 3.
int button_of(Qt::MouseButton b) { return b == Qt::LeftButton ? 1 : b == Qt::RightButton ? 2 : b == Qt::MiddleButton ? 4 : 0; }
int buttons_of(Qt::MouseButtons b) {
  return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}
int shift_of(Qt::KeyboardModifiers m) {
  return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}
}  // namespace

// Events reach the viewport; the hooks get the place in the grid's own twips.
void FlexGrid::mousePressEvent(QMouseEvent* e) {
  // The base class goes first, so the hook already finds the new current cell and selection.
  QTableWidget::mousePressEvent(e);
  press_point_ = e->position().toPoint();
  // A flag left from a double click whose release never arrived must not swallow this click.
  ends_double_click_ = false;
  const QPoint p = e->position().toPoint() + viewport()->pos();
  note_mouse(p.x() * kTwips, p.y() * kTwips);
  if (on_mouse_down) on_mouse_down(button_of(e->button()), shift_of(e->modifiers()), p.x() * kTwips, p.y() * kTwips);
}

void FlexGrid::mouseReleaseEvent(QMouseEvent* e) {
  QTableWidget::mouseReleaseEvent(e);
  const QPoint p = e->position().toPoint() + viewport()->pos();
  note_mouse(p.x() * kTwips, p.y() * kTwips);
  if (on_mouse_up) on_mouse_up(button_of(e->button()), shift_of(e->modifiers()), p.x() * kTwips, p.y() * kTwips);
  // The release that ends a double click is no click of its own: its click
  // would undo what the double click opened (the cell editor).
  const bool ends_double_click = std::exchange(ends_double_click_, false);
  if (e->button() == Qt::LeftButton && on_click && !ends_double_click) on_click();
}

void FlexGrid::mouseMoveEvent(QMouseEvent* e) {
  QTableWidget::mouseMoveEvent(e);
  const QPoint p = e->position().toPoint() + viewport()->pos();
  note_mouse(p.x() * kTwips, p.y() * kTwips);
  if (on_mouse_move) on_mouse_move(buttons_of(e->buttons()), shift_of(e->modifiers()), p.x() * kTwips, p.y() * kTwips);
  if (drags_rows_ && (e->buttons() & Qt::LeftButton) &&
      (e->position().toPoint() - press_point_).manhattanLength() >= QApplication::startDragDistance()) {
    // mouse_row_ has just been noted for this move, so the drag carries the row now under the
    // pointer. exec returns only when the drag has ended.
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setData(QStringLiteral("application/x-ktr-grid-row"), QByteArray::number(mouse_row_));
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
  }
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent* e) {
  QTableWidget::mouseDoubleClickEvent(e);
  // Set before the hook, so that a release arriving while the hook runs already counts as the
  // double click's.
  ends_double_click_ = e->button() == Qt::LeftButton;
  if (e->button() == Qt::LeftButton && on_dbl_click) on_dbl_click();
}

void FlexGrid::dragEnterEvent(QDragEnterEvent* e) {
  if (on_drop) e->acceptProposedAction();
  else QTableWidget::dragEnterEvent(e);
}

void FlexGrid::dragMoveEvent(QDragMoveEvent* e) {
  const QPoint p = e->position().toPoint() + viewport()->pos();
  note_mouse(p.x() * kTwips, p.y() * kTwips);
  if (!on_drop) return QTableWidget::dragMoveEvent(e);
  e->acceptProposedAction();
  if (on_drag_over) on_drag_over();
}

void FlexGrid::dropEvent(QDropEvent* e) {
  const QPoint p = e->position().toPoint() + viewport()->pos();
  // on_drop takes no arguments, so the target row and column have to be noted before it runs.
  note_mouse(p.x() * kTwips, p.y() * kTwips);
  if (!on_drop) return QTableWidget::dropEvent(e);
  e->acceptProposedAction();
  on_drop();
}

int FlexGrid::top_row() const { return std::max(0, rowAt(0)); }
int FlexGrid::left_col() const { return std::max(0, columnAt(0)); }

void FlexGrid::set_top_row(int row) {
  // Scrolling to a cell in the present left column keeps the horizontal position.
  const int col = std::max(0, left_col());
  if (row >= 0 && row < rowCount() && col < columnCount())
    scrollTo(model()->index(row, col), QAbstractItemView::PositionAtTop);
}

void FlexGrid::set_left_col(int col) {
  if (col >= 0 && col < columnCount()) horizontalScrollBar()->setValue(columnViewportPosition(col) + horizontalOffset());
}

// Sorts the rows first to last, both included, by one column. `order` holds for each new place the
// old row: keys 3, 1, 2 sorted upwards give 1, 2, 0. Equal keys keep their order. A setting that
// is none of the four named ones sorts as text, ascending.
void FlexGrid::sort_rows(int first, int last, int key, int setting) {
  first = std::max(first, 0);
  last = std::min(last, rowCount() - 1);
  if (first >= last || key < 0 || key >= columnCount()) return;
  const int n = last - first + 1;
  // Keys are read once up front: reading is costly inside a comparison, and the cells move later.
  std::vector<rt::Bytes> keys(static_cast<size_t>(n));
  std::vector<double> values(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    keys[size_t(i)] = text(first + i, key);
    values[size_t(i)] = rt::read_number(rt::ltrim(keys[size_t(i)]));
  }
  std::vector<int> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  const bool numeric = setting == kSortNumericAscending || setting == kSortNumericDescending;
  const bool descending = setting == kSortNumericDescending || setting == kSortTextDescending;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    if (numeric) return descending ? values[size_t(a)] > values[size_t(b)] : values[size_t(a)] < values[size_t(b)];
    return descending ? keys[size_t(a)] > keys[size_t(b)] : keys[size_t(a)] < keys[size_t(b)];
  });
  BulkFill hold(*this);
  const int cols = columnCount();
  // All objects are taken out before any is put back, since setItem deletes the object it
  // replaces. Until then this list alone holds them. The base takeItem is used so that kept texts
  // do not become objects.
  std::vector<QTableWidgetItem*> taken(static_cast<size_t>(n) * static_cast<size_t>(cols));
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < cols; ++c)
      taken[size_t(i) * size_t(cols) + size_t(c)] = QTableWidget::takeItem(first + i, c);
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < cols; ++c)
      if (QTableWidgetItem* it = taken[size_t(order[size_t(i)]) * size_t(cols) + size_t(c)]) setItem(first + i, c, it);
  // The kept texts move with their rows.
  for (size_t c = 0; c < store_.size(); ++c) spell_out(c, rowCount());
  std::vector<uint32_t> before(static_cast<size_t>(n));
  for (std::vector<uint32_t>& places : store_) {
    if (places.size() <= size_t(last)) continue;
    // The same order as for the objects: places 5, 9, 12 with order 1, 2, 0 become 9, 12, 5. They
    // are read from a copy, as writing in place would overwrite entries still needed.
    std::copy_n(places.begin() + first, n, before.begin());
    for (int i = 0; i < n; ++i) places[size_t(first + i)] = before[size_t(order[size_t(i)])];
  }
  viewport()->update();
}

QItemSelectionModel::SelectionFlags FlexGrid::selectionCommand(const QModelIndex& index, const QEvent* event) const {
  // A head cell without its object is not selectable, as one with it.
  if (index.isValid() && (index.row() < fixed_rows_ || index.column() < fixed_cols_) &&
      !QTableWidget::item(index.row(), index.column()))
    return QItemSelectionModel::NoUpdate;
  return QTableWidget::selectionCommand(index, event);
}

// Holds back repainting and the grid's own signals during a long change. The model is a separate
// sender, so the bookkeeping from follow_model still runs. The former states are saved, so an
// inner hold ends without releasing the outer one. Sorting goes off because it could move rows
// between two writes, and it stays off afterwards.
FlexGrid::BulkFill::BulkFill(FlexGrid& g) : g_(g), updates_(g.updatesEnabled()), signals_(g.signalsBlocked()) {
  g_.setUpdatesEnabled(false);
  g_.blockSignals(true);
  g_.setSortingEnabled(false);
}

FlexGrid::BulkFill::~BulkFill() {
  g_.blockSignals(signals_);
  g_.setUpdatesEnabled(updates_);
}

}  // namespace forms
