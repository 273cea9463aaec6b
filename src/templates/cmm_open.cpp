/*
 * Opens a measurement report of one of two kinds and shows it in the results grid. The data goes
 * by way of the result table files: a reader builds a table from the report, the table is written
 * to disk column by column, and the grid is filled from disk. A redisplay leaves out the reading
 * and shows what the files already hold. Row and column counts, filters and the remembered sort
 * are shared through the grid state, so the counts must be set before the grid is filled.
 */
#include "templates/cmm_open.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <filesystem>

#include "commands/options.h"
#include "forms/forms.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "platform/dialogs.h"
#include "platform/drive.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "templates/grid_state.h"
#include "templates/report_open.h"
#include "templates/result_files.h"
#include "templates/results_sort.h"

namespace templates {

namespace {

enum class Kind { kMetrolog, kTutor };

// Only the value filter differs between the two kinds, so it is passed in; the other filters come
// from the shared grid state.
ReportFilters21 filters_with(const std::array<std::array<int, 21>, 21>& value_filter) {
  const GridState& s = grid_state();
  ReportFilters21 f;
  f.value_filter_on = s.value_filter_on;
  f.value_filter = value_filter;
  f.element_filter_on = s.element_filter_on;
  const int count = std::min(s.element_filter_count, 100);
  // The stored names start at index 1, the copied ones at 0. The vector's size is a second limit:
  // a count of 150 with 81 entries gives 80 names.
  for (int i = 1; i <= count && size_t(i) < s.element_filter_names.size(); ++i)
    f.element_filter_names.push_back(s.element_filter_names[size_t(i)]);
  f.data_filter_on = s.data_filter_on;
  f.data_filter_flags = s.data_filter_flags;
  return f;
}

Bytes file_title(const Bytes& path) {
  // Either slash ends the folder part, and a path that ends in one gives an empty title.
  const size_t cut = path.find_last_of("\\/");
  return cut == Bytes::npos ? path : path.substr(cut + 1);
}


}  // namespace

void write_grid_table(const GridTable& t) {
  auto& f = rt::files();
  const size_t rows = t.rows.size();
  for (int c = 0; c < t.shown && c < 20; ++c) {
    // A column is one block of fixed-length records: a short cell is padded with blanks and a long
    // one is cut, so row r starts at r * kResultColumnRecord.
    std::string block(rows * kResultColumnRecord, ' ');
    for (size_t r = 0; r < rows; ++r) {
      const Bytes& cell = t.rows[r][size_t(c)];
      std::copy_n(cell.data(), std::min(cell.size(), size_t(kResultColumnRecord)),
                  block.begin() + std::ptrdiff_t(r * kResultColumnRecord));
    }
    f.put_block(kResultTableFiles[c].channel, 1, block);
  }
}

void show_grid_table(forms::FlexGrid& grid, int fixed_headers) {
  GridState& s = grid_state();
  // Takes the larger count, so the grid does not shrink here; a new report sets results_grid_rows
  // to 0 beforehand.
  s.results_grid_rows = std::max(s.results_grid_rows, s.report_table_rows);
  s.results_grid_cols = std::min(s.shown_value_columns, 20);
  // Held until the function returns, so the sizing and the whole fill fall under it.
  forms::FlexGrid::BulkFill hold(grid);
  grid.set_rows(s.results_grid_rows);
  if (grid.cols() < s.results_grid_cols) grid.set_cols(s.results_grid_cols);
  for (int c = 0; c < s.results_grid_cols; ++c) grid.set_col_alignment(c, forms::FlexGrid::kAlignLeftCentre);
  auto& f = rt::files();
  for (int c = 0; c < s.results_grid_cols; ++c) {
    const Bytes block = f.get_block(kResultTableFiles[c].channel, 1, s.results_grid_rows);
    grid.fill_column(c, 0, s.results_grid_rows, [&](int r) { return record_text(block, r); });
  }
  grid.set_fixed(fixed_headers == 1 ? 1 : 0, fixed_headers == 1 ? 1 : 0);
}

// texts: 202 226
bool clear_stale_file(const Bytes& path, bool tutor) {
  // The leftover companions of earlier runs are listed (and one deleted).
  Bytes stale = stale_file_name(path, ".TXT");
  if (!stale.empty()) frame::list_for_deletion(stale);
  // A .MEA companion replaces the .TXT one as the file to be removed now; both are listed for
  // deletion.
  if (tutor) {
    const Bytes mea = stale_file_name(path, ".MEA");
    if (!mea.empty()) {
      frame::list_for_deletion(mea);
      stale = mea;
    }
  }
  if (stale.empty()) return true;
  std::error_code e;
  const auto host = platform::map_path(stale);
  if (!std::filesystem::exists(host, e)) return true;
  std::filesystem::remove(host, e);
  // The file's absence decides, not the result of the removal, whose errors go into e without an
  // exception.
  if (!std::filesystem::exists(host, e)) return true;
  frame::show_message(frame::text(tutor ? 226 : 202) + stale);
  return false;
}

namespace {

void open_cmm_ascii(const Bytes& path, Kind kind) {
  GridState& s = grid_state();
  auto& v = forms::Vorlan();
  const bool tutor = kind == Kind::kTutor;
  // The destructor closes the files and hides the notice on every way out, early returns and
  // exceptions included. It is declared before the files are opened, so a failure there is covered
  // too.
  struct Scope {
    ~Scope() {
      close_result_files();
      forms::Vorlan().Text4->hide();
    }
  } scope;
  open_result_files();

  QLineEdit* t4 = v.Text4;
  t4->setStyleSheet(QStringLiteral("background-color: rgb(255, 0, 0)"));
  t4->raise();
  t4->setVisible(true);
  t4->setText(rt::to_qstring(frame::text(tutor ? 225 : 201) + file_title(path)));
  // Draws the notice at once; the reading below keeps the event loop from painting it.
  t4->repaint();

  // A changed filter (reread_after_filter_change at 1) forces a full read even when a redisplay is
  // asked for, since the stored table was made with the former filters.
  const bool redisplay = s.redisplay_without_dialog != 0 && s.reread_after_filter_change != 1;
  if (!redisplay) {
    if (!clear_stale_file(path, tutor)) return;
    Bytes content;
    try {
      content = read_whole_file(path);
    } catch (const rt::Error& e) {
      // The previous table stays shown.
      frame::show_message(frame::text(6909) + path + " (" + rt::error_text(e.number(), frame::state().language) + ")");
      return;
    }
    GridTable t;
    if (tutor) {
      t = tutor_grid_table(content, tutor_reader_texts(), tutor_filters(),
                           {frame::text(227), frame::text(228), frame::text(229), frame::text(230), frame::text(231)});
    } else {
      t = metrolog_grid_table(content, metrolog_filters(),
                              {frame::text(203), frame::text(204), frame::text(205), frame::text(206), frame::text(207)},
                              {"Nom. Elem.", "Nom. elem.", "Nome da Car.", "Feat. Name"});
    }
    s.results_page = 1;
    write_grid_table(t);
    s.report_table_rows = int(t.rows.size());
    s.report_table_cols = 8;
    s.shown_value_columns = t.shown;

    forms::FlexGrid& grid = *v.flex1;
    grid.clear_cells();
    grid.set_cols(0);
    grid.set_rows(0);
    // Opening for output and closing at once leaves the picked-cells file empty, so no picks of
    // the former report remain.
    const int n = rt::files().free_number();
    rt::files().open_output(n, kPickedCellsFile.path());
    rt::files().close(n);
    fill_result_pages(*v.hojas1, frame::text(tutor ? 234 : 218), frame::text(tutor ? 235 : 219));
    s.results_grid_cols = 20;
    // Without this zero, show_grid_table would keep the former row count when the new report is
    // shorter.
    s.results_grid_rows = 0;
    grid.set_cols(20);
    grid.set_rows(0);
    // Broken lines do not stop the opening: the first one's number and their count are told once,
    // and the table is still shown.
    if (t.broken_lines > 0)
      frame::show_message(frame::text(6909) + path + frame::text(6910) + std::to_string(t.first_broken_line) + frame::text(7282) +
           std::to_string(t.broken_lines));
  }
  show_grid_table(*v.flex1, commands::options().results_grid_headers);
  s.results_loaded = 1;
  s.metrolog_report_loaded = tutor ? 0 : 1;
  s.tutor_report_loaded = tutor ? 1 : 0;
  s.pcdmis_report_loaded = 0;
  s.report_opened = 1;

  // The remembered sort, as the grid's popup gives it.
  if (!tutor && s.results_sort_column != 0) {
    // The stored column counts from 1 and its sign gives the direction: -3 means column 2 with the
    // direction flag false. 0 means no sort, and a column beyond the grid is passed over.
    s.results_menu_column = std::abs(s.results_sort_column) - 1;
    if (s.results_menu_column < v.flex1->cols())
      sort_results(*v.flex1, s.results_menu_column, s.results_sort_column > 0, frame::text(4560));
  }
}

}  // namespace

ReportFilters21 metrolog_filters() { return filters_with(grid_state().metrolog_value_filter); }
ReportFilters21 tutor_filters() { return filters_with(grid_state().tutor_value_filter); }

TutorTexts tutor_reader_texts() {
  TutorTexts t;
  t.header_keyword = frame::text(232);
  t.block_keyword = frame::text(233);
  for (int i = 0; i < 7; ++i) t.markers[size_t(i)] = frame::text(3788 + i);
  return t;
}

// Keeps the seven markers of the reader's texts and replaces only the two keywords.
TutorTexts tutor_run_texts() {
  TutorTexts t = tutor_reader_texts();
  t.header_keyword = frame::text(3787);
  t.block_keyword = frame::text(3795);
  return t;
}

Bytes stale_file_name(const Bytes& path, std::string_view ext) {
  const Bytes name = rt::ltrim(file_title(path));
  // The name is searched in upper case, so `ext` must be given in upper case. The first match
  // counts, wherever it stands: "part.txt" matches at 4, keeps "part." and gives part.jjj in the
  // temp folder.
  const size_t at = rt::upper(name).find(ext);
  if (at == Bytes::npos) return Bytes();
  return frame::temp_path(name.substr(0, at + 1) + "jjj");
}

void open_metrolog_ascii(const Bytes& path) { open_cmm_ascii(path, Kind::kMetrolog); }
void open_tutor_ascii(const Bytes& path) { open_cmm_ascii(path, Kind::kTutor); }

}  // namespace templates
