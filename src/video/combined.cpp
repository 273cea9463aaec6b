#include "video/combined.h"

#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "forms/combinadas.h"
#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/state.h"
#include "frame/slots.h"
#include "frame/texts.h"
#include "measurement/list_files.h"
#include "measurement/points_state.h"
#include "measurement/sequence_panel.h"
#include "platform/dialogs.h"
#include "runtime/trap.h"
#include "templates/popup_actions.h"
#include "video/state.h"

namespace video {

namespace {

using forms::FlexGrid;

// One stretch as its four cells: start, end, film, name.
struct SequenceItem {
  Bytes start, end, film, name;
};

constexpr int kMarkedHead = forms::rgb(128, 0, 0);
// A count cell of a list row is read as a whole number; a damaged one must
// not make the grid grow without bound.
constexpr int kMaxDroppedRows = 100000;

forms::CombinadasForm& window() { return forms::Combinadas(); }
FlexGrid& grid() { return *window().flex1; }
using measurement::sequence_grid;
bool video_mode() { return frame::state().app_mode == 19; }

// The row the sequence list and this grid share as current.
int current_row() { return measurement::points_state().misco_current_row; }
void set_current_row(int r) { measurement::points_state().misco_current_row = r; }

// The last row of the sequence list with a start or an end.
int sequence_last_row() {
  FlexGrid& g = sequence_grid();
  int last = std::max(0, measurement::points_state().sequence_last_row);
  for (int r = last + 1; r < g.rows(); ++r)
    if (!rt::trim(g.text(r, 1)).empty() || !rt::trim(g.text(r, 2)).empty()) last = r;
  return last;
}

// Rows written move a grid's current cell, but the grid stays scrolled
// where the user left it: the start and end columns stay in view.
struct KeepScrolled {
  explicit KeepScrolled(FlexGrid& grid)
      : g(grid), left(grid.horizontalScrollBar()->value()), top(grid.verticalScrollBar()->value()) {}
  ~KeepScrolled() {
    g.horizontalScrollBar()->setValue(left);
    g.verticalScrollBar()->setValue(top);
  }
  KeepScrolled(const KeepScrolled&) = delete;
  KeepScrolled& operator=(const KeepScrolled&) = delete;
  FlexGrid& g;
  const int left, top;
};

// The hourglass over the grid while a drop is written into it: a release
// on the grid meanwhile is told to wait.
struct Busy {
  Busy() { grid().setCursor(Qt::WaitCursor); }
  ~Busy() { grid().unsetCursor(); }
  const KeepScrolled scrolled{grid()};
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;
};

void grow_to(int row) {
  FlexGrid& g = grid();
  if (row <= g.rows() - 1) return;
  g.set_rows(row + 1);
}

// The stored list `number`: group `number` of the sequence list's groups.
std::vector<SequenceItem> members_of(int number) {
  const auto& groups = measurement::points_state().combined_elements;
  std::vector<SequenceItem> out;
  if (number >= 1 && size_t(number) <= groups.size())
    for (const auto& m : groups[size_t(number - 1)]) out.push_back({m[0], m[1], m[2], m[3]});
  return out;
}

// What a drop of sequence-list row `source` carries: one row of four cells,
// or the stretches of the list it stands for.
std::vector<SequenceItem> dropped_rows(int source) {
  FlexGrid& list = sequence_grid();
  const SequenceItem plain{list.text(source, 1), list.text(source, 2), list.text(source, 3), list.text(source, 4)};
  // texts: 133
  const Bytes marker = rt::trim(frame::text(133));
  if (marker.empty() || plain.start.find(marker) == Bytes::npos) return {plain};
  const double count = rt::read_number(rt::ltrim(plain.end));
  const int n = std::isfinite(count) ? int(std::clamp(std::floor(count), 0.0, double(kMaxDroppedRows))) : 0;
  if (n <= 1) return {plain};
  std::vector<SequenceItem> members = members_of(list_number(plain.start));
  if (members.size() > size_t(n)) members.resize(size_t(n));
  if (members.empty()) return {plain};
  return members;
}

void put_row(int r, const SequenceItem& s) {
  grow_to(r);
  FlexGrid& g = grid();
  const Bytes* cells[] = {&s.start, &s.end, &s.film, &s.name};
  for (int c = 1; c <= 4; ++c) {
    g.set_current(r, c);
    g.set_text(r, c, *cells[c - 1]);
  }
}

// The drop waiting for the popup's answer.
std::vector<SequenceItem>& pending_drop() {
  static std::vector<SequenceItem> rows;
  return rows;
}

void bind_once() {
  static bool bound = false;
  if (bound) return;
  bound = true;
  forms::CombinadasForm& f = window();
  for (auto& [i, b] : f.Command1) QObject::connect(b, &QPushButton::clicked, b, rt::trapped("combined_button ", [i = i] { combined_button(i); }));
  f.flex1->on_click = [] { combined_click(); };
  f.flex1->on_mouse_up = [](int, int, int, int) { combined_mouse_up(); };
  f.flex1->on_dbl_click = [] { combined_dbl_click(); };
  // Moving over the grid brings its window forward, so a drag from the
  // sequence list lands on the window the user sees.
  f.flex1->on_mouse_move = [](int, int, int, int) {
    if (!window().isActiveWindow()) window().activateWindow();
  };
  f.flex1->on_drop = [] {
    combined_drop(measurement::points_state().misco_pressed_row, grid().mouse_y_twips());
  };
  f.flex1->setAcceptDrops(true);
  f.flex1->viewport()->setAcceptDrops(true);
  // What is typed goes straight into the current cell.
  QObject::connect(f.Text1, &QLineEdit::textEdited, f.Text1, rt::trapped<const QString&>("Text1_Change ", [](const QString& t) {
    FlexGrid& g = grid();
    g.set_text(g.row(), g.col(), rt::from_qstring(t));
  }));
  QObject::connect(f.Text1, &QLineEdit::editingFinished, f.Text1, rt::trapped("Text1_LostFocus ", [] { window().Text1->hide(); }));
  f.resize_handler = [] { combined_resize(); };
  // The close box hides the window and keeps its rows for the next opening.
  f.close_box_handler = [] {
    window().hide();
    return true;
  };
}

// The layout of a window of width x height twips.
void lay_out(int width, int height) {
  rt::Trap t("Form_Resize ");
  forms::CombinadasForm& f = window();
  FlexGrid& g = grid();
  if (g.rows() < 8) return;
  std::vector<int> widths, heights;
  for (int c = 0; c < g.cols(); ++c) widths.push_back(g.col_width_twips(c));
  for (int r = 0; r < 8; ++r) heights.push_back(g.row_height_twips(r));
  constexpr int k = FlexGrid::kTwips;
  const CombinedLayout l = combined_layout(g.x() * k, g.y() * k, widths, heights, width, height);
  int& guard = measurement::points_state().misco_resize_guard;
  t([&] {
    for (int i : {0, 1, 2}) f.Command1[i]->move(f.Command1[i]->x(), l.buttons_top_1 / k);
    for (int i : {3, 4, 5}) f.Command1[i]->move(f.Command1[i]->x(), l.buttons_top_2 / k);
    g.resize(l.grid_width / k, l.grid_height / k);
    // The window's own size change raises a resize that must not lay it
    // out again; Qt may deliver it at once or not at all, so the guard is
    // dropped once the change is made.
    if (l.window_width / k != f.width() || l.window_height / k != f.height() || l.window_width != width ||
        l.window_height != height) {
      guard = 1;
      f.resize(l.window_width / k, l.window_height / k);
      guard = 0;
    }
  });
}

}  // namespace

CombinedState& combined_state() {
  static CombinedState s;
  return s;
}

int list_number(const Bytes& first_cell) {
  const Bytes t = rt::trim(first_cell);
  if (t.size() <= 5) return 0;
  const double v = rt::read_number(rt::ltrim(t.substr(5)));
  return std::isfinite(v) && std::fabs(v) < 1e9 ? int(v) : 0;
}

// texts: 1274-1280 4932
void open_combined_window() {
  rt::Trap t("Command1_Click ");
  bind_once();
  forms::CombinadasForm& f = window();
  FlexGrid& g = grid();
  t([&] {
    g.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    g.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Rows in use stay when the window opens again.
    g.set_rows(std::max(8, combined_state().combined_row_count + 1));
    g.set_cols(5);
    g.set_fixed(1, 1);
    f.setWindowTitle(rt::to_qstring(frame::text(4932)));
    // Heads and widths before the window is sized, so that it fits the
    // columns it shows.
    for (int c = 1; c <= 4; ++c) g.set_text(0, c, frame::text(1273 + c));
    g.set_col_width_twips(3, 2000);
    g.set_col_width_twips(4, 5000);
    f.Command1[0]->setText(rt::to_qstring(frame::text(1278)));
    f.Command1[2]->setText(rt::to_qstring(frame::text(1279)));
    f.Command1[5]->setText(rt::to_qstring(frame::text(1280)));
    for (int i : {1, 3, 4}) f.Command1[i]->hide();
    for (int i : {0, 2, 5}) f.Command1[i]->show();
    g.setSelectionMode(QAbstractItemView::NoSelection);
  });
  // Laid out from 10000 x 10000 twips at once: the window system may tell
  // the new size only later, and a layout from the old one would keep the
  // window as narrow as it was. Sized, it opens beside the sequence list it
  // takes its rows from.
  t([&] { f.resize(10000 / FlexGrid::kTwips, 10000 / FlexGrid::kTwips); });
  lay_out(10000, 10000);
  t([&] {
    forms::place_beside(f, forms::misco());
    f.show();
  });
  // The sequence list's rows are dragged from now on.
  sequence_grid().set_drags_rows(true);
}

void combined_click() {
  rt::Trap t("flex1_Click ");
  if (!video_mode()) return;
  FlexGrid& g = grid();
  auto& highlighted = measurement::points_state().misco_highlighted_row;
  t([&] {
    const int r = g.row(), c = g.col();
    set_current_row(r);
    // The marked row may be one of the sequence list's, beyond this grid.
    if (highlighted > 0 && highlighted < g.rows()) g.set_cell_back_color(highlighted, 0, 0);
    if (r > 0) g.set_cell_back_color(r, 0, kMarkedHead);
    highlighted = r;
    g.set_current(r, c);
  });
}

void combined_dbl_click() {
  rt::Trap t("flex1_DblClick ");
  if (!video_mode()) return;
  FlexGrid& g = grid();
  if (g.row() <= 0) return;
  QLineEdit* e = window().Text1;
  t([&] {
    e->setGeometry(g.x() + g.cell_left() / FlexGrid::kTwips, g.y() + g.cell_top() / FlexGrid::kTwips,
                   g.cell_width() / FlexGrid::kTwips, g.cell_height() / FlexGrid::kTwips);
    e->setText(rt::to_qstring(g.text(g.row(), g.col())));
    e->show();
    e->raise();
    e->setFocus();
  });
}

// texts: 138
void combined_mouse_up() {
  rt::Trap t("flex1_MouseUp ");
  if (grid().cursor().shape() == Qt::WaitCursor) t([] { frame::tell(138); });
}

// texts: 134 135
void combined_drop(int source_row, int y_twips) {
  rt::Trap t("Flex1_DragDrop");
  if (!video_mode()) return;
  const Busy busy;
  FlexGrid& g = grid();
  CombinedState& s = combined_state();
  int r = 0;
  for (int i = 0; i < g.rows(); ++i)
    if (g.row_pos(i) < y_twips) r = i;
  // The heads are not a place for stretches.
  if (r < 1 || source_row < 1 || source_row >= sequence_grid().rows()) return;
  std::vector<SequenceItem> rows;
  t([&] { rows = dropped_rows(source_row); });
  const int n = int(rows.size());
  if (n == 0) return;
  s.drag_row_count = n;
  bool occupied = false;
  for (int k = 0; k < n && !occupied && r + k < g.rows(); ++k)
    for (int c = 1; c <= 4 && !occupied; ++c) occupied = !g.text(r + k, c).empty();
  if (occupied) {
    s.drop_target_row = r;
    pending_drop() = std::move(rows);
    templates::open_shared_popup(templates::kCombinedDropOwner, 0,
                                 {{0, frame::text(134)}, {1, frame::text(135)}});
    return;
  }
  t([&] {
    for (int k = 0; k < n; ++k) put_row(r + k, rows[size_t(k)]);
  });
  s.combined_row_count = std::max(s.combined_row_count, r + n - 1);
}

void combined_popup_Click(int owner, int index) {
  rt::Trap t("contextual_Click ");
  CombinedState& s = combined_state();
  FlexGrid& g = grid();
  if (owner == templates::kCombinedCloseOwner) {
    if (index != 1) return;
    t([&] {
      for (int r = 0; r < g.rows(); ++r)
        for (int c = 0; c < g.cols(); ++c) g.set_text(r, c, Bytes());
    });
    s.combined_row_count = 0;
    return;
  }
  if (owner != templates::kCombinedDropOwner || (index != 0 && index != 1)) return;
  const Busy busy;
  const std::vector<SequenceItem> rows = std::move(pending_drop());
  pending_drop().clear();
  const int n = int(rows.size());
  if (n == 0) return;
  // Row 0 holds the heads: a drop there lands on the first row.
  const int r = std::max(1, s.drop_target_row);
  t([&] {
    if (index == 0) {
      for (int k = s.combined_row_count; k >= r; --k) {
        grow_to(k + n);
        for (int c = 1; c <= 4; ++c) g.set_text(k + n, c, g.text(k, c));
      }
      if (s.combined_row_count >= r) s.combined_row_count += n;
      s.drop_target_row = r;
    }
    for (int k = 0; k < n; ++k) put_row(r + k, rows[size_t(k)]);
  });
  s.combined_row_count = std::max(s.combined_row_count, r + n - 1);
}

// texts: 125 128 129 5032
void combined_button(int index) {
  rt::Trap t("Command1_Click ");
  if (!video_mode()) return;
  CombinedState& s = combined_state();
  FlexGrid& g = grid();
  if (index == 0) {
    const int cur = current_row();
    // A current row past the rows in use (one of the sequence list's) deletes nothing.
    if (cur < 1 || s.combined_row_count < 1 || cur > s.combined_row_count) return;
    t([&] {
      for (int i = cur + 1; i <= s.combined_row_count; ++i)
        for (int c = 1; c <= 4; ++c) g.set_text(i - 1, c, g.text(i, c));
      for (int c = 1; c <= 4; ++c) g.set_text(s.combined_row_count, c, Bytes());
    });
    --s.combined_row_count;
  } else if (index == 2) {
    std::vector<SequenceItem> members;
    for (int r = 1; r <= s.combined_row_count && r < g.rows(); ++r)
      if (!g.text(r, 1).empty()) members.push_back({g.text(r, 1), g.text(r, 2), g.text(r, 3), g.text(r, 4)});
    if (members.empty()) return;
    std::vector<measurement::SequenceCells> cells;
    for (const auto& m : members) cells.push_back({m.start, m.end, m.film, m.name});
    const int number = measurement::store_sequence_group(cells);
    if (number == 0) {
      t([] { frame::tell(measurement::kSequenceTooManyText); });
      return;
    }

    FlexGrid& list = sequence_grid();
    const KeepScrolled scrolled(list);
    const int row = measurement::take_free_row(sequence_last_row());
    t([&] {
      if (list.rows() < row + 1) list.set_rows(row + 1);
      list.set_text(row, 1, frame::text(125) + " " + std::to_string(number));
      list.set_text(row, 2, " " + std::to_string(members.size()));
      list.set_text(row, 3, state().film_file_name);
      list.set_current(row, 4);
    });
  } else if (index == 5) {
    bool filled = false;
    for (int r = 1; r <= s.combined_row_count && r < g.rows() && !filled; ++r) filled = !g.text(r, 1).empty();
    // Hidden first: hiding the window would close a question already shown,
    // and the answer does not need the window.
    window().hide();
    if (filled)
      templates::open_shared_popup(templates::kCombinedCloseOwner, 0,
                                   {{0, frame::text(128)}, {1, frame::text(129)}});
  }
}

CombinedLayout combined_layout(int left, int top, const std::vector<int>& col_widths,
                               const std::vector<int>& row_heights, int width, int height) {
  CombinedLayout out;
  int w = left, h8 = top;
  for (int cw : col_widths) w += cw;
  for (size_t i = 0; i < 8 && i < row_heights.size(); ++i) h8 += row_heights[i];
  const int r = row_heights.empty() ? 0 : row_heights[0];
  int h = h8 + r;
  out.buttons_top_1 = h - r / 2;
  h += r;
  out.buttons_top_2 = h;
  h += r;
  w += 100;
  h += 100;
  int aw = 0, ah = 0;
  for (int i = 0; i < 4; ++i) {
    if (w + aw > width) ah = 250;
    if (h + ah > height) aw = 250;
  }
  out.grid_width = w + aw;
  out.window_width = width;
  if (w + aw < width) out.window_width = w + aw + 100;
  else out.grid_width = width - 100;
  out.grid_height = h8 + ah / 2;
  out.window_height = h + ah + 300;
  return out;
}

void combined_resize() {
  int& guard = measurement::points_state().misco_resize_guard;
  if (guard == 1) {
    guard = 0;
    return;
  }
  constexpr int k = FlexGrid::kTwips;
  lay_out(window().width() * k, window().height() * k);
}

}  // namespace video
