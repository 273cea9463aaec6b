/*
 * Opens a measurement report and shows its table in the results grid. openpcdemis_mClick carries
 * the whole path: it gets the file name, recognises the kind by name and content, checks that the
 * file can be read, and only then drops the assignments and reads. reread_report and
 * show_reordered_report go through the same path without the dialog, by setting flags in the grid
 * state around the call. Those flags also decide whether the file is parsed again or the kept
 * table is merely shown, so they must be set before the call and reset after it.
 */
#include "templates/report_open.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <fstream>
#include <iterator>

#include "commands/options.h"
#include "forms/forms.h"
#include "frame/file_chooser.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "platform/dialogs.h"
#include "platform/drive.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "templates/assignments.h"
#include "templates/cmm_open.h"
#include "templates/grid_state.h"
#include "templates/report_state.h"
#include "templates/workbook_open.h"
#include "templates/pcdmis_rtf.h"
#include "templates/result_files.h"

namespace templates {

namespace {

bool contains(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }

// Whether one of the file's first 100 lines holds `marker`.
bool first_lines_hold(const Bytes& path, std::string_view marker) {
  // A file that cannot be opened yields no lines and so counts as not holding the marker.
  std::ifstream in(platform::map_path(path), std::ios::binary);
  std::string line;
  for (int n = 0; n < 100 && std::getline(in, line); ++n)
    if (contains(line, marker)) return true;
  return false;
}

Bytes report_title(const Bytes& path) {
  const size_t cut = path.find_last_of("\\/");
  // Cuts after the last separator of either sort; a path without one is its own title.
  return cut == Bytes::npos ? path : path.substr(cut + 1);
}

void status(const Bytes& text, bool reading) {
  QLineEdit* t4 = forms::Vorlan().Text4;
  if (reading) {
    t4->setStyleSheet(QStringLiteral("background-color: rgb(255, 0, 0)"));
    t4->raise();
  }
  t4->setVisible(true);
  t4->setText(rt::to_qstring(text));
  // Paints at once, because the reading that follows keeps the event loop from doing it.
  t4->repaint();
}

// What a read leaves however it ends: the table files closed and the status
// line hidden.
struct ReadScope {
  ~ReadScope() {
    close_result_files();
    forms::Vorlan().Text4->hide();
  }
};

void empty_picked_cells() {
  const int n = rt::files().free_number();
  rt::files().open_output(n, kPickedCellsFile.path());
  rt::files().close(n);
}

// The grid emptied after a failed read.
void failure_clean_up() {
  forms::Vorlan().flex1->clear_cells();
  empty_picked_cells();
  grid_state().results_loaded = 0;
}

ReportFilters filters_in_force() {
  const GridState& s = grid_state();
  ReportFilters f;
  f.data_filter_on = s.data_filter_on;
  f.data_filter_flags = s.data_filter_flags;
  f.element_filter_on = s.element_filter_on;
  // The names are kept from index 1 on, so entry 0 is left out. The count is held to 100 and to
  // the length of the list, and the reader gets them from index 0.
  const int count = std::min(s.element_filter_count, 100);
  for (int i = 1; i <= count && size_t(i) < s.element_filter_names.size(); ++i)
    f.element_filter_names.push_back(s.element_filter_names[size_t(i)]);
  f.value_filter_on = s.value_filter_on;
  f.value_filter = s.pcdmis_value_filter;
  return f;
}

// A report named with the line where it went wrong.
Bytes file_and_line(const Bytes& path, int line) {
  return frame::text(6909) + path + frame::text(6910) + std::to_string(line);
}

Bytes read_failure(const Bytes& path, const rt::Error& e) {
  return frame::text(6909) + path + " (" + rt::error_text(e.number(), frame::state().language) + ")";
}

// The RTF report read and recognised, before anything of the user's is
// dropped; false, after telling the user, when it cannot be read or is no
// report.
bool rtf_report(const Bytes& path, Bytes& content) {
  // A leftover companion copy of an earlier run lies in the temp folder only.
  const Bytes title = report_title(path);
  const size_t dot = rt::upper(title).find(".RTF");
  // For "part1.rtf" `dot` is 5, and the companion is "part1.jjj" in the temp folder.
  const Bytes companion = frame::temp_path(title.substr(0, dot + 1) + "jjj");
  frame::list_for_deletion(companion);
  std::error_code gone;
  // The error code keeps a companion that does not exist from raising anything.
  std::filesystem::remove(platform::map_path(companion), gone);
  try {
    // The content goes back to the caller, which hands it to read_rtf, so the file is read once.
    content = read_whole_file(path);
  } catch (const rt::Error& e) {
    frame::show_message(read_failure(path, e));
    return false;
  }
  if (!is_pcdmis_report(content)) {
    frame::show_message(frame::text(4627, 4628));
    return false;
  }
  return true;
}

// A Metrolog or Tutor report that can be opened, its leftover companion
// gone; false, after telling the user, otherwise.
bool cmm_report(const Bytes& path, bool tutor) {
  if (!clear_stale_file(path, tutor)) return false;
  // Opened only to see whether it can be read; the stream closes on return.
  std::ifstream in(platform::map_path(path), std::ios::binary);
  if (in) return true;
  // Tells a file that exists but cannot be opened apart from one that is not there.
  frame::show_message(read_failure(path, rt::Error(rt::file_exists(path) ? rt::kPathFileAccess : rt::kFileNotFound)));
  return false;
}

// Reads the RTF report into the table files; false when it was refused.
bool read_rtf(const Bytes& path, const Bytes& content) {
  GridState& s = grid_state();
  const PcdmisRead r = read_pcdmis_report(content, value_column_positions(filters_in_force()), filters_in_force(),
                                          frame::state().language);
  if (r.failed_line != 0) {
    frame::show_message(file_and_line(path, r.failed_line));
    // The grid is emptied here, so the caller only has to leave.
    failure_clean_up();
    return false;
  }
  write_pcdmis_table(r.rows);
  s.report_table_rows = int(r.rows.size());
  s.report_table_cols = 8;
  s.shown_value_columns = r.shown_value_columns;
  // Lines left out do not refuse the report: the table stays, and the message names the first of
  // them and how many there were.
  if (r.skipped_lines > 0)
    frame::show_message(file_and_line(path, r.first_skipped_line) + frame::text(7282) + std::to_string(r.skipped_lines));
  return true;
}

}  // namespace

Bytes read_whole_file(const Bytes& path) {
  const auto host = platform::map_path(path);
  // Asked first so that an absent folder gets its own error number; after it, any failure to open
  // is reported as file not found.
  if (!std::filesystem::exists(host.parent_path())) rt::raise(rt::kPathNotFound, path);
  std::ifstream in(host, std::ios::binary);
  if (!in) rt::raise(rt::kFileNotFound, path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The extension is looked for anywhere in the path, and text files need a marker line as well. A
// text file with neither marker goes on to the later tests. An RTF file is taken by name alone
// here; rtf_report checks its content afterwards.
ReportKind report_kind(const Bytes& path) {
  const Bytes up = rt::upper(path);
  if (contains(up, ".TXT")) {
    if (first_lines_hold(path, ";Tol-;Tol+;")) return ReportKind::kMetrolog;
    if (first_lines_hold(path, "Ref. Sys")) return ReportKind::kTutor;
  }
  if (contains(up, ".MEA") && first_lines_hold(path, "Ref. Sys")) return ReportKind::kTutor;
  if (contains(up, ".RTF")) return ReportKind::kPcdmisRtf;
  return ReportKind::kUnknown;
}

void borrarasignaciones_mClick() {
  rt::Trap t("borrarasignaciones_mClick ");
  auto& v = forms::Vorlan();
  GridState& s = grid_state();
  forms::FlexGrid& sheet = *v.Flex2;
  {
    forms::FlexGrid::BulkFill hold(sheet);
    // Assignments count from 1. Their cells must be emptied before the count goes to 0 below, as
    // the list is what says where they are.
    for (int i = 1; i <= s.assignment_count; ++i) {
      const TemplateAssignment& a = assignment(i);
      // The sheet may be smaller now than when the assignment was made.
      if (a.sheet_col >= sheet.cols() || a.sheet_row >= sheet.rows()) continue;
      sheet.set_text(a.sheet_row, a.sheet_col, Bytes());
      sheet.set_cell_fore_color(a.sheet_row, a.sheet_col, 0);
      sheet.set_cell_bold(a.sheet_row, a.sheet_col, false);
    }
  }
  s.assignment_count = 0;
  template_state().marked_cell_count = 0;
  report_state().assignments_changed = 0;
  v.relacplant->clear();
  // Without a workbook the whole sheet is emptied. With one, it is shown again only if a run has
  // put values into it; otherwise emptying the assigned cells above is enough.
  if (s.output_workbook_loaded == 0) {
    sheet.clear_cells();
  } else if (s.template_run_done == 1) {
    s.redisplay_without_dialog = 1;
    t([] { openoutput_mClick(); });
    s.redisplay_without_dialog = 0;
  }
  // Lowered last, because the branch above still asks for it.
  s.template_run_done = 0;
}

void openpcdemis_Click() {
  rt::Trap t("openpcdemis_Click ");
  t([] { openpcdemis_mClick(); });
}

void choose_report(const Bytes& path) {
  // One path is reread without the dialog, the other is what the file chooser gets as the current
  // file.
  report_state().reload_report_path = report_state().current_report_path = path;
}

void reread_report() {
  rt::Trap t("reread_report ");
  GridState& g = grid_state();
  // This flag takes the kept path in place of the dialog and leaves the assignments alone; the
  // next one makes the file be parsed again under the new filters.
  g.redisplay_without_dialog = 1;
  g.reread_after_filter_change = 1;
  t([] { openpcdemis_Click(); });
  g.redisplay_without_dialog = 0;
  g.reread_after_filter_change = 0;
}

void show_reordered_report(const Bytes& path) {
  rt::Trap t("fileordenado_Click");
  GridState& g = grid_state();
  g.results_sort_column = 0;
  choose_report(path);
  // The grid parses the reordered file instead of showing the kept table.
  g.redisplay_without_dialog = 1;
  // With -1, openpcdemis_mClick lowers redisplay_without_dialog once it has the path, and that
  // makes `parse` true. Its dialog_mode was taken earlier and stays false, so the assignments are
  // kept.
  g.names_reorder_state = -1;
  t([] { openpcdemis_Click(); });
  g.redisplay_without_dialog = 0;
  g.names_reorder_state = 1;
  g.names_list_on = 1;
}

void openpcdemis_mClick() {
  rt::Trap t("openpcdemis_mClick ");
  GridState& s = grid_state();
  auto& v = forms::Vorlan();
  Bytes path;
  // Taken once at the start, since redisplay_without_dialog may be lowered below while the call
  // must still count as one without the dialog.
  bool dialog_mode = s.redisplay_without_dialog == 0;
  if (!dialog_mode) {
    path = report_state().reload_report_path;
    t([&] { status(frame::text(4609) + rt::ltrim(path), false); });
    if (s.names_reorder_state == -1) s.redisplay_without_dialog = 0;
  } else {
    s.results_sort_column = 0;
    if (s.assignment_count > 0 &&
        frame::show_message(frame::text(4610, 4611), platform::kYesNo) ==
            platform::kNo)
      return;
    path = frame::choose_file(frame::text(4612, 4613), frame::state().last_dialog_folder,
                              report_state().current_report_path);
    // An empty path means that nothing was chosen, and the report in force stays.
    if (path.empty()) return;
    choose_report(path);
    frame::state().last_dialog_folder = frame::folder_of(path);
    std::error_code e;
    if (!std::filesystem::is_regular_file(platform::map_path(path), e)) {
      frame::tell(4614);
      failure_clean_up();
      return;
    }
  }

  // What the file is decides whether anything of the user's is dropped.
  const ReportKind kind = report_kind(path);
  if (kind == ReportKind::kUnknown) {
    frame::show_message(frame::text(7281) + path);
    v.Text4->hide();
    return;
  }
  // True for a file from the dialog, for a reordered one and after a filter change. A plain
  // redisplay gives false and shows the table files as they stand.
  const bool parse = s.redisplay_without_dialog == 0 || s.reread_after_filter_change == 1;
  // A file that is no report, or cannot be read, stops here: the
  // assignments and the report in force stay.
  Bytes rtf;
  if (parse && !(kind == ReportKind::kPcdmisRtf ? rtf_report(path, rtf) : cmm_report(path, kind == ReportKind::kTutor))) {
    v.Text4->hide();
    return;
  }
  // Only a newly chosen file drops the assignments; a reread of the same report keeps them.
  if (dialog_mode) {
    borrarasignaciones_mClick();
    s.names_list_on = 0;
  }
  // Every way to the end: after a run the workbook is shown again, in the
  // redisplay mode too, so that the sheet grid leaves the run's values.
  const auto common_end = [&] {
    if (s.output_workbook_loaded == 1 && s.template_run_done == 1) {
      s.redisplay_without_dialog = 1;
      t([] { openoutput_mClick(); });
      s.redisplay_without_dialog = 0;
    }
    s.template_run_done = 0;
  };
  if (kind == ReportKind::kMetrolog || kind == ReportKind::kTutor) {
    t([&] { kind == ReportKind::kMetrolog ? open_metrolog_ascii(path) : open_tutor_ascii(path); });
    common_end();
    return;
  }

  status(frame::text(4618) + rt::ltrim(report_title(path)), true);
  s.tutor_report_loaded = 0;
  s.metrolog_report_loaded = 0;
  s.pcdmis_report_loaded = 1;
  // Stands outside the try, so the table files are closed and the status line hidden even when
  // opening them raises.
  ReadScope scope;
  try {
    open_result_files();
    if (parse) {
      s.results_page = 1;
      s.report_table_rows = 20;
      s.report_table_cols = 20;
      // read_rtf has already told the user and emptied the grid, and the scope above closes the
      // files.
      if (!read_rtf(path, rtf)) return;
      forms::FlexGrid& grid = *v.flex1;
      grid.clear_cells();
      grid.set_rows(0);
      grid.set_cols(0);
      empty_picked_cells();
      fill_result_pages(*v.hojas1, frame::text(4653), frame::text(4654));
      s.results_grid_cols = 20;
      s.results_grid_rows = 0;
      grid.set_cols(20);
      grid.set_rows(0);
    }
    // Runs for a fresh table and for a kept one alike.
    show_result_table(*v.flex1, commands::options().results_grid_headers);
  } catch (const rt::Error& e) {
    frame::show_message(read_failure(path, e));
    failure_clean_up();
    return;
  }
  // Set only after the table has been shown; the failure ways return before this.
  s.results_loaded = 1;
  s.report_opened = 1;
  common_end();
}

}  // namespace templates
