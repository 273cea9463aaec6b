/*
 * Keeps film stretches in the misco grid, one per row from row 1: start, end, film file and a
 * text. Adding and inserting copy the video state's current stretch into a row and open its text
 * for editing; playing hands a row's limits to Ostiva. A row whose first cell holds the marker
 * stands for a numbered group instead, whose members live in combined_elements and not in the
 * grid. sequence_last_row and misco_current_row tell the functions how far the list reaches and
 * where to act, so a change of rows must keep them in step.
 */
#include "measurement/sequence_panel.h"

#include <QLineEdit>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "commands/execution.h"
#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/file_chooser.h"
#include "frame/kept_files.h"
#include "frame/save_as.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "measurement/misco_panel.h"
#include "platform/dialogs.h"
#include "platform/drive.h"
#include "runtime/trap.h"
#include "templates/grid_state.h"
#include "templates/report_open.h"
#include "templates/report_state.h"
#include "video/combined.h"
#include "video/ostiva.h"
#include "video/state.h"

namespace measurement {

namespace {

using forms::FlexGrid;
FlexGrid& sequence_flex() { return sequence_grid(); }

bool row_empty(int r) {
  FlexGrid& g = sequence_flex();
  return rt::trim(g.text(r, 1)).empty() && rt::trim(g.text(r, 2)).empty();
}

void tall_panel() {
  forms::miscoForm& m = forms::misco();
  m.resize_twips(m.width_twips(), 10000);
}

void copy_row(int from, int to) {
  FlexGrid& g = sequence_flex();
  for (int c = 1; c <= 4; ++c) g.set_text(to, c, g.text(from, c));
}

// The current stretch into row c, its text cell open in the editor.
void put_stretch(int c, int text, bool insert) {
  FlexGrid& g = sequence_flex();
  PointsState& ps = points_state();
  const video::State& v = video::state();
  // Row 0 holds the headings, so row c needs c + 1 rows in the grid.
  if (g.rows() - 1 < c) {
    g.set_rows(c + 1);
    if (insert) tall_panel();
  }
  g.set_text(c, 1, video::number_text(v.sequence_start));
  g.set_text(c, 2, video::number_text(v.sequence_end));
  g.set_text(c, 3, v.film_file_name);
  g.set_current(c, 4);
  g.set_text(c, 4, frame::text(text));
  // The cell is made current and given its text first: place_cell_editor is passed no cell, and
  // the editor's text is read back from the grid.
  place_cell_editor();
  QLineEdit* e = forms::misco().Text1;
  e->setText(rt::to_qstring(g.text(c, 4)));
  e->selectAll();
  e->setFrame(true);
  e->show();
  e->raise();
  e->setFocus();
  // The next add starts its search below this row, so repeated adds run down the list.
  ps.misco_current_row = c + 1;
}

// texts: 1249
void add() { put_stretch(take_free_row(points_state().sequence_last_row), 1249, false); }

// texts: 1250 1251
void insert() {
  PointsState& ps = points_state();
  FlexGrid& g = sequence_flex();
  if (ps.misco_current_row == 0) {
    frame::tell(1250);
    return;
  }
  const int c = ps.misco_current_row;
  // Runs from the bottom up so that no row is overwritten before it has been copied. With five
  // rows and the current row 3, rows 5, 4 and 3 move to 6, 5 and 4, and row 3 is free for the new
  // stretch.
  for (int i = ps.sequence_last_row; i >= c; --i) {
    if (g.rows() - 1 < i + 1) {
      g.set_rows(i + 2);
      tall_panel();
    }
    copy_row(i, i + 1);
  }
  // Shifting lengthens the list by one. A stretch put just past the end shifts nothing, and the
  // next line extends the list to it.
  if (c <= ps.sequence_last_row) ++ps.sequence_last_row;
  ps.sequence_last_row = std::max(ps.sequence_last_row, c);
  put_stretch(c, 1251, true);
}

// texts: 1262 4878 5032
void play(rt::Trap& t) {
  PointsState& ps = points_state();
  FlexGrid& g = sequence_flex();
  video::State& v = video::state();
  const int c = ps.misco_current_row;
  const Bytes first = g.text(c, 1);
  const Bytes marker = rt::trim(frame::text(1262));
  double start = 0, end = 0;
  // The marker in the first cell tells a combined row from a plain one; the second cell then holds
  // a number of members instead of an end.
  if (!marker.empty() && first.find(marker) != Bytes::npos) {
    const int group = combined_group_of(first);
    const double count = number_or_zero(g.text(c, 2));
    // A group or a count beyond the tables is refused, not played in part.
    if (group < 1 || group > kMaxCombinedGroups || size_t(group) > ps.combined_elements.size() || !(count >= 0)) {
      t([] { frame::tell(kSequenceTooManyText); });
      return;
    }
    const auto& members = ps.combined_elements[size_t(group - 1)];
    // The row's count is limited to what the group holds: a count of 12 with 9 stored members
    // plays 9. Capping it before lround keeps a huge number out of the integer conversion.
    int n = std::min(int(std::lround(std::min(count, double(kMaxGroupMembers)))), int(members.size()));
    if (n > video::kSequenceTableSize) {
      // The player's table holds 100 stretches: the first 100 play.
      t([] { frame::tell(4878); });
      n = video::kSequenceTableSize;
    }
    if (n < 1) return;
    for (int i = 1; i <= n; ++i) {
      const auto& m = members[size_t(i - 1)];
      const double a = number_or_zero(m[0]), b = number_or_zero(m[1]);
      // The bound of 2e9 lies below 2147483647, so the rounded limits stay within 32 bits.
      if (std::fabs(a) > 2e9 || std::fabs(b) > 2e9) {
        t([] { frame::tell(kSequenceTooManyText); });
        return;
      }
      v.sequence_table[size_t(i)] = {rt::round_half_even(a), rt::round_half_even(b)};
    }
    // Set only once all members are in the table; a refusal above leaves the former count.
    frame::state().sequence_count = n;
    start = v.sequence_table[1].start;
    end = v.sequence_table[1].end;
  } else {
    frame::state().sequence_count = 1;
    start = number_or_zero(first);
    end = number_or_zero(g.text(c, 2));
  }
  t([&] { video::Ostiva().choose_stretch(start, end); });
}

void remove() {
  PointsState& ps = points_state();
  FlexGrid& g = sequence_flex();
  // An empty list keeps its headings.
  if (ps.misco_current_row == 0 || ps.sequence_last_row < 1) return;
  // Runs top down, each row taking the one below: with the current row 3 of 5, row 4 goes to 3 and
  // row 5 to 4. The current row keeps its number, so it now points at the stretch that followed.
  for (int i = ps.misco_current_row + 1; i <= ps.sequence_last_row; ++i) copy_row(i, i - 1);
  for (int c = 1; c <= 4; ++c) g.set_text(ps.sequence_last_row, c, "");
  --ps.sequence_last_row;
}

// texts: 1254-1256
void read_file(rt::Trap& t) {
  Bytes path;
  t([&] {
    path = frame::choose_file(frame::text(1254, 1255), frame::state().last_dialog_folder,
                              templates::report_state().current_report_path);
  });
  if (path.empty()) return;
  templates::choose_report(path);
  frame::state().last_dialog_folder = frame::folder_of(path);
  load_sequence_file(path);
}

// texts: 1265-1270
void write_file(rt::Trap& t) {
  frame::SaveAs ask;
  ask.folder = frame::state().last_dialog_folder;
  ask.title = frame::text(1265);
  ask.name = templates::report_state().current_report_path;
  ask.filter = frame::text(1266);
  ask.read_only_message = frame::text(1267, 1268);
  ask.overwrite_prompt = frame::text(1269);
  ask.overwrite_title = frame::text(1270);
  Bytes path;
  t([&] { path = frame::save_as(ask); });
  // Taken from ask before the test for an empty path, so this happens on Cancel too.
  templates::report_state().current_report_path = ask.name;
  if (path.empty()) return;
  frame::write_kept_file(path, sequence_file_text());
}

}  // namespace

FlexGrid& sequence_grid() { return *forms::misco().flex1; }

// texts: 4832-4843
void show_sequence_list(const QWidget& video) {
  forms::miscoForm& m = forms::misco();
  FlexGrid& g = *m.flex1;
  g.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  g.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  g.set_rows(8);
  g.set_cols(5);
  for (int c = 1; c <= 4; ++c) g.set_text(0, c, frame::text(4831 + c));
  g.set_col_width_twips(3, 2000);
  g.set_col_width_twips(4, 5000);
  g.setSelectionMode(QAbstractItemView::NoSelection);
  for (int i = 0; i <= 6; ++i) {
    m.Command1[i]->setText(rt::to_qstring(frame::text(4836 + i)));
    m.Command1[i]->show();
  }
  m.setWindowTitle(rt::to_qstring(frame::text(4843)));
  // Fitted to its columns and eight rows, then shown beside the video window.
  misco_fit_from(10000, 10000);
  forms::place_beside(m, video);
  m.show();
}

int take_free_row(int last) {
  PointsState& ps = points_state();
  // Without a current row the search starts at the first. With last = 5 and the current row 3, an
  // empty row 4 is taken and the list stays at 5; with no gap the result is 6 and the list grows
  // to 6.
  const int s = ps.misco_current_row == 0 ? 1 : ps.misco_current_row;
  int c = last + 1;
  for (int r = s; r <= last; ++r)
    if (row_empty(r)) {
      c = r;
      break;
    }
  ps.misco_current_row = c;
  ps.sequence_last_row = std::max(last, c);
  return c;
}

int store_sequence_group(const std::vector<SequenceCells>& members) {
  PointsState& ps = points_state();
  // The larger of the two counts is used so that a stored list is not written over: a count of 2
  // with 3 lists stored gives number 4.
  const int number = std::max(ps.combined_count, int(ps.combined_elements.size())) + 1;
  // The list file and play know ten lists: an eleventh is refused whole.
  if (number > kMaxCombinedGroups) return 0;
  if (ps.combined_elements.size() < size_t(number)) ps.combined_elements.resize(size_t(number));
  ps.combined_elements[size_t(number - 1)] = members;
  ps.combined_count = number;
  return number;
}

// texts: 1257 1259 1261 1271-1273
SequenceWords sequence_words_written() {
  return {rt::trim(frame::text(1271)), rt::trim(frame::text(1272)), rt::trim(frame::text(1273))};
}
SequenceWords sequence_words_read() {
  return {rt::trim(frame::text(1257)), rt::trim(frame::text(1259)), rt::trim(frame::text(1261))};
}
SequenceWords sequence_words_written(int language) {
  return {frame::table_text(language, 1271), frame::table_text(language, 1272), frame::table_text(language, 1273)};
}
SequenceWords sequence_words_read(int language) {
  return {frame::table_text(language, 1257), frame::table_text(language, 1259), frame::table_text(language, 1261)};
}

// texts: 1256 1258 1260 5031 5032
bool load_sequence_file(const Bytes& path) {
  rt::Trap t("Command1_Click ");
  std::ifstream in(platform::map_path(path), std::ios::binary);
  if (!in) {
    t([&] { frame::show_message(frame::text(1256) + "\r" + path); });
    return false;
  }
  const std::string content((std::istreambuf_iterator<char>(in)), {});
  const int language = frame::state().language == 1 ? 1 : 2;
  // 3 - language is the other of the two tables, 2 for 1 and 1 for 2; the running language's words
  // stand first.
  const SequenceFile f = read_sequence_file(content, {sequence_words_read(), sequence_words_read(3 - language)});
  // Tested before the first cell is cleared, which is what keeps the old list after a refusal.
  if (f.error_text != 0) {
    t([&] {
      frame::show_message(frame::text(f.error_text) + "\r" + path + " (" + std::to_string(f.error_line) + ")");
    });
    return false;
  }
  PointsState& ps = points_state();
  FlexGrid& g = sequence_flex();
  t([&] {
    for (int r = 1; r < g.rows(); ++r)
      for (int c = 0; c < g.cols(); ++c) g.set_text(r, c, "");
    // One row for the headings and one more when the file ends in an unfinished row: 10 full rows
    // and a partial one need 12. The grid is only enlarged here, not cut down.
    const int needed = int(f.rows.size()) + (f.partial_cells > 0 ? 2 : 1);
    if (g.rows() < needed) {
      g.set_rows(needed);
      tall_panel();
    }
    for (size_t i = 0; i < f.rows.size(); ++i)
      for (int c = 0; c < 4; ++c) g.set_text(int(i) + 1, c + 1, f.rows[i][size_t(c)]);
    for (int c = 0; c < f.partial_cells; ++c) g.set_text(int(f.rows.size()) + 1, c + 1, f.partial[size_t(c)]);
  });
  // The partial row is shown but not counted, so sequence_file_text does not write it.
  ps.sequence_last_row = int(f.rows.size());
  ps.combined_elements = f.groups;
  ps.combined_count = int(f.groups.size());
  return true;
}

std::string sequence_file_text() {
  PointsState& ps = points_state();
  FlexGrid& g = sequence_flex();
  const SequenceWords words = sequence_words_written();
  std::vector<SequenceCells> rows;
  std::vector<std::vector<SequenceCells>> members;
  for (int r = 1; r <= ps.sequence_last_row; ++r) {
    rows.push_back({g.text(r, 1), g.text(r, 2), g.text(r, 3), g.text(r, 4)});
    // Each row gets an entry, empty for a plain stretch, so that members and rows stay parallel
    // lists.
    members.emplace_back();
    if (words.marker.empty() || g.text(r, 1).find(words.marker) == Bytes::npos) continue;
    const int group = combined_group_of(g.text(r, 1));
    // A group number with no stored list leaves its row in the file without members.
    if (group < 1 || size_t(group) > ps.combined_elements.size()) continue;
    members.back() = ps.combined_elements[size_t(group - 1)];
  }
  return write_sequence_file(rows, members, words);
}

// Reading, playing and writing are handed the trap itself because they return between guarded
// steps; the other buttons run whole inside one guarded call.
void sequence_button(int index) {
  rt::Trap t("Command1_Click ");
  switch (index) {
    case 0: t([] { add(); }); return;
    case 1: t([] { insert(); }); return;
    case 2: read_file(t); return;
    case 3: play(t); return;
    case 4: t([] { remove(); }); return;
    case 5: write_file(t); return;
    case 6: t([] { video::open_combined_window(); }); return;
    default: return;
  }
}

}  // namespace measurement
