/*
 * Keeps the list of reports for a run and moves the assignments between template files, the
 * assignment table and the two grids. Both readers parse the file with read_template_text, clear
 * the table, append the new assignments and log the skipped lines. One takes the stored result
 * cells as they are, the other finds them again by label, axis text and column heading. The second
 * also serves relink_assignments, which sends the current assignments through a temporary template
 * and raises reload_from_planttemp so that no dialog appears. In both, the file is chosen and read
 * before the table is cleared, so a cancelled or failed read leaves the assignments alone.
 */
#include "templates/template_commands.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unordered_map>

#include "forms/flex_grid.h"
#include "forms/forms.h"
#include "frame/command_codes.h"
#include "frame/command_state.h"
#include "frame/file_chooser.h"
#include "frame/scoped_value.h"
#include "frame/slots.h"
#include "frame/kept_files.h"
#include "frame/save_as.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "forms/side_forms.h"
#include "measurement/metrolog_order.h"
#include "measurement/misco_panel.h"
#include "measurement/points_state.h"
#include "platform/dialogs.h"
#include "platform/drive.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "templates/assignments.h"
#include "templates/grid_state.h"
#include "templates/report_open.h"
#include "templates/report_state.h"
#include "templates/results_popup.h"
#include "templates/results_sort.h"
#include "templates/template_run.h"
#include "templates/workbook_open.h"

namespace cmd = frame::cmd;

namespace templates {

namespace {


// Tests the opening alone, on the path mapped to the host; the contents are not looked at, so an
// empty file passes.
bool readable(const Bytes& path) {
  std::ifstream in(platform::map_path(path), std::ios::binary);
  return bool(in);
}

// The two range commands do not count as armed: while one of them is current, the callers go on to
// their own question instead of refusing.
bool command_armed() {
  const frame::CommandState& c = frame::command_state();
  return c.command_panel_active >= 1 && c.current_command != cmd::kRangeStart && c.current_command != cmd::kRangeEnd;
}

}  // namespace

// A selection sort by bytes, so capitals come before small letters: {"b", "a", "B"} becomes {"B",
// "a", "b"} after one swap. The strict comparison picks the first of equal texts.
void sort_report_list(std::vector<Bytes>& e) {
  for (size_t i = 0; i + 1 < e.size(); ++i) {
    size_t least = i;
    for (size_t j = i + 1; j < e.size(); ++j)
      if (e[j] < e[least]) least = j;
    if (least != i) std::swap(e[i], e[least]);
  }
}

// The files are handled one at a time: an unreadable one is reported and passed over, or ends the
// command when it was the single choice. Entries added earlier in the loop are compared too, so
// the list itself is what prevents duplicates.
void cogemult_Click() {
  rt::Trap t("cogemult_Click ");
  frame::State& s = frame::state();
  TemplateState& ts = template_state();
  QListWidget* list = forms::Vorlan().plantList;
  std::vector<Bytes> paths;
  t([&] { paths = frame::choose_files(frame::text(2282, 2283), s.last_dialog_folder); });
  if (paths.empty()) return;
  // The folder is remembered as soon as a choice is made, even if the files then prove unreadable.
  s.last_dialog_folder = frame::folder_of(paths.front());
  for (const Bytes& path : paths) {
    if (!readable(path)) {
      frame::tell(2285);
      if (paths.size() == 1) return;
      continue;
    }
    list->setVisible(true);
    // Each report once, whatever the letter case and the selection.
    bool listed = false;
    for (int i = 0; i < list->count() && !listed; ++i)
      listed = rt::upper(rt::from_qstring(list->item(i)->text())) == rt::upper(path);
    if (listed) continue;
    list->addItem(rt::to_qstring(path));
    // Holds the zero-based index of the last entry, not a count; the run loops from 0 up to and
    // including it.
    ts.report_list_last = list->count() - 1;
    list->setCurrentRow(ts.report_list_last);
  }
  if (s.ordena_ficheros_flag == 1) {
    std::vector<Bytes> entries;
    for (int i = 0; i < list->count(); ++i) entries.push_back(rt::from_qstring(list->item(i)->text()));
    sort_report_list(entries);
    // The texts are rewritten inside the existing items, so the selected row number is kept while
    // the report shown in that row may be another one.
    const int selected = list->currentRow();
    for (int i = 0; i < list->count(); ++i) list->item(i)->setText(rt::to_qstring(entries[size_t(i)]));
    list->setCurrentRow(selected);
  }
}

void borramultfich_Click() {
  forms::Vorlan().plantList->clear();
  // -1 stands for an empty list, in keeping with the zero-based last index.
  template_state().report_list_last = -1;
}

void borrarasignaciones_Click() {
  rt::Trap t("borrarasignaciones_Click ");
  t([] { borrarasignaciones_mClick(); });
}

void plantList_MouseDown(int button) {
  if (button != 2) return;
  QListWidget* list = forms::Vorlan().plantList;
  if (frame::tell(3106, platform::kOkCancel + platform::kDefault2) != platform::kOk) return;
  // The row is read after the answer and comes from the list's current item, not from the pointer
  // position. With no current item it is -1 and nothing is removed.
  const int row = list->currentRow();
  if (row < 0 || row >= list->count()) return;
  // takeItem gives up the list's ownership of the item, so it has to be deleted here.
  delete list->takeItem(row);
  --template_state().report_list_last;
}

void copiaportap_Click() {
  rt::Trap t("copiaportap_Click");
  t([] { flex1_right_button(0, 0); });
}

// The settings are split into separately trapped steps whose results are not checked, so the later
// steps still run after one has failed.
void plantilla_auto_Click() {
  rt::Trap t("plantilla_auto_Click ");
  // texts: 3100-3105 32 35 4906 4907
  forms::miscoForm& p = forms::misco();
  forms::FlexGrid& g = *p.flex1;
  auto q = [](int n) { return rt::to_qstring(frame::text(n)); };
  t([&] {
    // Rows dropped before stay; the list has at least its 20.
    if (g.rows() < 20) g.set_rows(20);
    g.set_cols(5);
    const int widths[] = {10, 1400, 1200, 1200, 1400};
    for (int c = 0; c < 5; ++c) g.set_col_width_twips(c, widths[c]);
    // Column 0 gets a width but no heading, hence the index c - 1: column 1 takes text 3104 and
    // column 4 takes text 4907.
    const int heads[] = {3104, 3105, 4906, 4907};
    for (int c = 1; c <= 4; ++c) g.set_text(0, c, frame::text(heads[c - 1]));
  });
  t([&] {
    p.setWindowTitle(q(3100));
    // Pairs of button index and text number. Indexes 4 and 6 are absent because those buttons are
    // hidden below.
    const std::pair<int, int> captions[] = {{0, 3101}, {1, 3102}, {2, 32}, {3, 3103}, {5, 35}};
    for (const auto& [b, text] : captions) {
      p.Command1.at(b)->setText(q(text));
      p.Command1.at(b)->show();
    }
    for (int b : {4, 6}) p.Command1.at(b)->hide();
    p.List1->hide();
  });
  t([&] {
    if (measurement::points_state().assign_target_col < 1) p.Command1.at(1)->setCursor(Qt::ForbiddenCursor);
  });
  measurement::misco_fit_from(6000, p.height_twips());
  t([&] {
    forms::place_beside(p, forms::Vorlan());
    forms::show_owned(&p);
    p.show();
    p.raise();
  });
}

void fintablas_Click() {
  rt::Trap t("fintablas_Click ");
  if (command_armed()) {
    frame::tell(2417);
    return;
  }
  // Unsaved assignments change the wording of the question and nothing else; any answer but Yes
  // keeps the program open.
  const Bytes question = report_state().assignments_changed == 1 ? frame::text(2603, 2604) : frame::text(2582);
  if (frame::show_message(question, platform::kYesNo + platform::kQuestion) != platform::kYes) return;
  // The flag has to be up before close(), which delivers the close event at once.
  frame::state().closing_flag = 1;
  auto& v = forms::Vorlan();
  v.Timer2->stop();
  v.close();
}

// Rows and assignments meet through this text, so both sides must build it here. Blanks are the
// joints, which lets a label that already holds two names match two grid columns: {"D1 F1", "X"}
// and {"D1", "F1", "X"} both give "D1 F1 X".
Bytes search_key(const std::vector<Bytes>& parts) {
  Bytes k;
  for (size_t i = 0; i < parts.size(); ++i) k += (i ? " " : "") + rt::trim(parts[i]);
  return k;
}


namespace {
// The lines of a template that were skipped, for the run log: one line each.
Bytes skipped_lines_log(const Bytes& path, const std::vector<int>& lines) {
  // Each entry ends with its own line break, so callers can append to the result directly. No
  // skipped lines give an empty text.
  Bytes log;
  // texts: 6909 6910
  for (int line : lines) log += frame::text(6909) + path + frame::text(6910) + std::to_string(line) + "\r\n";
  return log;
}

// The one message that names the skipped lines of a template, file and line;
// a long list names its first lines and points to the run log for the rest,
// so that the box still fits the screen.
Bytes skipped_lines_message(const Bytes& path, const std::vector<int>& lines) {
  constexpr size_t kShown = 10;
  // texts: 8490 8491 6909 6910
  Bytes m = frame::text(8490);
  // With 12 skipped lines the box names the first 10 and then the log's path. The heading text is
  // there even for an empty list, so callers ask for the message only when lines were skipped.
  for (size_t i = 0; i < lines.size() && i < kShown; ++i)
    m += "\r\n" + frame::text(6909) + path + frame::text(6910) + std::to_string(lines[i]);
  if (lines.size() > kShown) m += "\r\n" + frame::text(8491) + run_log_path();
  return m;
}

// The template files' dialog: the current template offered, in the folder
// of the last dialog; Cancel gives an empty name.
Bytes template_dialog(rt::Trap& t) {
  Bytes path;
  // A failure in this step also leaves the name empty, so the callers treat it like Cancel.
  t([&] { path = frame::choose_file(frame::text(4578), frame::state().last_dialog_folder, grid_state().template_path); });
  return path;
}

// While a template is read: the template's name on a red status box, and
// the sheet grid scrolled back where it was at the end, whatever way out.
class ReadingTemplate {
 public:
  explicit ReadingTemplate(const Bytes& path) {
    QLineEdit* t4 = forms::Vorlan().Text4;
    // The name is cut at the first dot of the whole path: "C:\T\part.v2.txt" is shown as
    // "C:\T\part".
    Bytes shown = rt::ltrim(path);
    if (const size_t dot = shown.find('.'); dot != Bytes::npos) shown.resize(dot);
    t4->setStyleSheet(QStringLiteral("background-color: rgb(255, 0, 0)"));
    t4->raise();
    t4->setVisible(true);
    t4->setText(rt::to_qstring(frame::text(4579) + shown));
    // Painted at once, because the reading that follows does not return to the event loop.
    t4->repaint();
    const forms::FlexGrid& sheet = *forms::Vorlan().Flex2;
    // The scroll position is kept in template_state and not in the object, so the destructor
    // restores whatever stands there at the end.
    template_state().sheet_left_col = sheet.left_col();
    template_state().sheet_top_row = sheet.top_row();
  }
  ~ReadingTemplate() {
    forms::FlexGrid& sheet = *forms::Vorlan().Flex2;
    sheet.set_left_col(template_state().sheet_left_col);
    sheet.set_top_row(template_state().sheet_top_row);
    forms::Vorlan().Text4->hide();
  }
  // A copy would restore the scroll position and hide the box a second time, at the wrong moment.
  ReadingTemplate(const ReadingTemplate&) = delete;
  ReadingTemplate& operator=(const ReadingTemplate&) = delete;
};
}  // namespace

// Trusts the stored result row and column and compares no labels with the results grid. While the
// rows are appended, the list relacplant is filled and the largest sheet cell noted; the sheet
// grid must be grown to that cell before the assigned cells are marked.
void leeplant_Click() {
  rt::Trap t("leeplant_Click ");
  frame::State& s = frame::state();
  GridState& g = grid_state();
  ReportState& rs = report_state();
  auto& v = forms::Vorlan();
  forms::FlexGrid& sheet = *v.Flex2;

  // Saved assignments are replaced without a question. With unsaved ones, an armed command refuses
  // the reading outright, and otherwise a No ends it.
  if (rs.assignments_changed == 1) {
    if (command_armed()) {
      frame::tell(2417);
      return;
    }
    if (frame::show_message(frame::text(4576, 4577), platform::kYesNo + platform::kQuestion) == platform::kNo) return;
  }
  const Bytes path = template_dialog(t);
  if (path.empty()) return;
  g.template_path = path;
  // The folder keeps its closing backslash: "C:\T\a.txt" gives "C:\T\". A name without a backslash
  // leaves the last folder as it was.
  if (const size_t cut = path.find_last_of('\\'); cut != Bytes::npos) s.last_dialog_folder = path.substr(0, cut + 1);

  // Created after the dialog, so a cancelled choice never shows the red box. It lives to the end
  // of the function, past the final message.
  ReadingTemplate reading(path);

  Bytes content;
  // Tells a failed read from an empty file, since both leave content empty.
  bool read = false;
  t([&] {
    content = read_whole_file(path);
    read = true;
  });
  if (!read) return;
  t([] { borrarasignaciones_mClick(); });
  v.relacplant->clear();

  const TemplateRead tr = read_template_text(content);
  // Bad lines are skipped and named in the log; what does not fit the table
  // is named there too.
  Bytes log = skipped_lines_log(path, tr.skipped_lines);
  bool full = false;
  int max_col = 0, max_row = 0;
  for (size_t i = 0; i < tr.rows.size(); ++i) {
    const TemplateAssignment& a = tr.rows[i];
    // A refused row ends the loop, but the rows appended before it stay in the table. The look-up
    // reader differs here: it compares the number with the limit first and takes all or nothing.
    if (!append_assignment(a)) {
      log += frame::text(2629) + " " + path + "\r\n";
      full = true;
      break;
    }
    max_col = std::max(max_col, a.sheet_col);
    max_row = std::max(max_row, a.sheet_row);
    v.relacplant->addItem(
        rt::to_qstring(relation_line(a.result_col, a.result_row, a.sheet_col, a.sheet_row, frame::text(2639))));
  }
  // Written even when empty, so that entries of an earlier reading do not remain.
  t([&] { rt::replace_file(run_log_path(), log); });

  const TemplateTail tail = read_template_tail(tr.rest);
  if (tail.has_names_list) {
    // Registered for deletion before the writing, so a file left by a failed write is covered as
    // well.
    frame::list_for_deletion(measurement::kNamesListPath.path());
    t([&] { rt::replace_file(measurement::kNamesListPath.path(), tail.names_list); });
    g.names_list_on = 1;
    g.names_reorder_state = 1;
  }
  // The results grid in the order the template was made on.
  if (tail.sort_column != 0 && std::abs(tail.sort_column) <= v.flex1->cols() && g.results_loaded == 1) {
    // The stored number counts columns from 1 and carries the direction in its sign: -3 means
    // column 2 with the direction argument false. Zero is left for "no sort".
    const int column = std::abs(tail.sort_column) - 1;
    g.results_menu_column = column;
    t([&] { sort_results(*v.flex1, column, tail.sort_column > 0, frame::text(4560)); });
  }

  // Some room is left beyond the largest cell: with 10 columns and an assignment in column 12 the
  // size becomes 14, and the grid below gets 15 columns, indexes 0 to 14.
  if (max_col > g.sheet_grid_cols) g.sheet_grid_cols = max_col + 2;
  if (max_row > g.sheet_grid_rows) g.sheet_grid_rows = max_row + 2;
  if (g.output_workbook_loaded == 1) {
    // The workbook shown again marks every assigned cell.
    g.redisplay_without_dialog = 1;
    t([] { openoutput_Click(); });
    g.redisplay_without_dialog = 0;
  } else {
    // The grid is only ever enlarged here, so cells already shown are not cut off.
    if (sheet.cols() < g.sheet_grid_cols + 1) sheet.set_cols(g.sheet_grid_cols + 1);
    if (sheet.rows() < g.sheet_grid_rows + 1) sheet.set_rows(g.sheet_grid_rows + 1);
    mark_assigned_cells();
  }
  if (!log.empty()) {
    // The skipped lines come first; the text for a full table starts on a new line only when
    // something stands before it.
    Bytes m = tr.skipped_lines.empty() ? Bytes() : skipped_lines_message(path, tr.skipped_lines);
    if (full) m += (m.empty() ? "" : "\r\n") + frame::text(2629) + " " + path;
    frame::show_message(m);
  }
}

// texts: 4564 4578 1561-1564
void guardaplant_Click() {
  rt::Trap t("guardaplant_Click ");
  GridState& g = grid_state();
  frame::State& s = frame::state();
  frame::SaveAs ask;
  ask.name = g.template_path;
  ask.folder = s.last_dialog_folder;
  ask.filter = frame::text(4578);
  ask.read_only_message = frame::text(1561, 1562);
  ask.overwrite_prompt = frame::text(1563);
  ask.overwrite_title = frame::text(1564);
  Bytes path;
  t([&] { path = frame::save_as(ask); });
  if (path.empty()) return;
  std::vector<TemplateAssignment> rows;
  // Assignment numbers run from 1 up to and including assignment_count().
  for (int k = 1; k <= assignment_count(); ++k) rows.push_back(assignment(k));
  Bytes text = template_text(frame::text(4564), rows);
  // The tail the template readers apply: the results grid's sort, then the
  // names list the report is ordered by (its own heading line replaced by
  // the marker the readers look for).
  if (g.results_sort_column != 0) text += print_zones({"ORDENADO", std::to_string(g.results_sort_column)}) + "\r\n";
  if (g.names_list_on == 1) {
    t([&] {
      const Bytes list = read_whole_file(measurement::kNamesListPath.path());
      // Everything up to the first line break is the list's own heading and is dropped:
      // "Names\r\nA\r\nB\r\n" is saved as the marker line, then A and B. A list without a line
      // break leaves the marker alone.
      const size_t first = list.find('\n');
      text += Bytes(kNamesListMarker) + "\r\n" + (first == Bytes::npos ? Bytes() : list.substr(first + 1));
    });
  }
  // The path, the folder and the changed flag are touched only after a successful write, so a
  // failed save leaves the assignments marked as unsaved.
  if (!frame::write_kept_file(path, text)) return;
  g.template_path = path;
  if (const size_t cut = path.find_last_of('\\'); cut != Bytes::npos) s.last_dialog_folder = path.substr(0, cut + 1);
  report_state().assignments_changed = 0;
}

void leeplantilla_buscando_Click() { leeplantilla_buscando_miClick(); }

// With reload_from_planttemp set, the path is the temporary template, and the checks, the question
// and the dialog are passed over; template_path then still names the user's file. Matches are
// shown in the sheet grid as they are found and appended to the table at the very end, without the
// assignments that found no row or column.
void leeplantilla_buscando_miClick() {
  rt::Trap t("leeplantilla_buscando_miClick ");
  GridState& g = grid_state();
  TemplateState& ts = template_state();
  auto& v = forms::Vorlan();
  forms::FlexGrid& sheet = *v.Flex2;
  forms::FlexGrid& results = *v.flex1;

  // Lowers template_read_running on each of the early returns as well as at the end.
  struct Running {
    ~Running() { grid_state().template_read_running = 0; }
  } running;
  g.template_read_running = 1;
  Bytes path;
  if (ts.reload_from_planttemp == 1) {
    path = kTemplateTempFile.path();
  } else {
    if (g.results_loaded == 0) {
      frame::tell(4574);
      return;
    }
    if (report_state().assignments_changed == 1) {
      if (command_armed()) {
        frame::tell(2417);
        return;
      }
      if (frame::show_message(frame::text(4576, 4577), platform::kYesNo + platform::kQuestion) == platform::kNo) return;
    }
    path = template_dialog(t);
    if (path.empty()) return;
    g.template_path = path;
  }
  ReadingTemplate reading(path);
  // The template is read and checked before the table is cleared: a template
  // that cannot be read, or holds more than the table takes, leaves the
  // assignments as they were.
  Bytes content;
  bool read = false;
  t([&] {
    content = read_whole_file(path);
    read = true;
  });
  if (!read) return;
  const TemplateRead tr = read_template_text(content);
  // Both the count the template declares and the rows really read are held to the limit; either
  // one beyond it refuses the template.
  if (tr.declared_count > kMaxAssignments || std::ssize(tr.rows) > kMaxAssignments) {
    frame::show_message(frame::text(2629) + " " + path);
    return;
  }
  t([] { borrarasignaciones_mClick(); });
  v.relacplant->clear();
  Bytes log = skipped_lines_log(path, tr.skipped_lines);
  // A copy that can be changed: the look-up writes the found row and column into it.
  std::vector<TemplateAssignment> rows(tr.rows.begin(),
                                       tr.rows.begin() + std::min<std::ptrdiff_t>(kMaxAssignments, std::ssize(tr.rows)));
  int max_col = 0, max_row = 0;
  for (const TemplateAssignment& a : rows) {
    max_col = std::max(max_col, a.sheet_col);
    max_row = std::max(max_row, a.sheet_row);
  }
  t([] {
    rt::replace_file(kValueFilterFile.path(), "");
    rt::replace_file(kDataFilterFile.path(), "");
  });
  if (g.data_filter_on == 1) {
    v.Text10->setText(rt::to_qstring(frame::text(4580)));
    v.Text10->setVisible(true);
    v.Text10->raise();
  } else {
    v.Text10->hide();
  }
  bool grew = false;
  if (max_col > g.sheet_grid_cols) {
    g.sheet_grid_cols = max_col + 2;
    sheet.set_cols(g.sheet_grid_cols);
    grew = true;
  }
  if (max_row > g.sheet_grid_rows) {
    g.sheet_grid_rows = max_row + 2;
    sheet.set_rows(g.sheet_grid_rows);
    grew = true;
  }
  // The redisplay has to come before the target cells are reset and filled below, or it could
  // overwrite them. It is needed only when the grid has grown.
  if (grew && g.output_workbook_loaded == 1) {
    g.redisplay_without_dialog = 1;
    t([] { openoutput_mClick(); });
    g.redisplay_without_dialog = 0;
  }
  // The target cells start out empty, in colour 0 and not bold, so an assignment that is not found
  // keeps no earlier value or mark.
  for (const TemplateAssignment& a : rows) {
    sheet.set_text(a.sheet_row, a.sheet_col, Bytes());
    sheet.set_cell_fore_color(a.sheet_row, a.sheet_col, 0);
    sheet.set_cell_bold(a.sheet_row, a.sheet_col, false);
  }

  // The row keys, kept in their file as well; the first row of a key wins.
  const bool metrolog = g.metrolog_report_loaded == 1;
  std::unordered_map<Bytes, int> first_row;
  Bytes keys;
  // Row 0 holds the headings. The smaller of the table's and the grid's row counts ends the loop.
  for (int r = 1; r <= g.report_table_rows - 1 && r < results.rows(); ++r) {
    std::vector<Bytes> parts{results.text(r, 0), results.text(r, 1)};
    // Reports other than Metrolog's spread the label over two columns, so three texts make their
    // key.
    if (!metrolog) parts.push_back(results.text(r, 2));
    const Bytes key = search_key(parts);
    first_row.emplace(key, r);
    // The file keeps the 100-character records its readers know; the look-up
    // compares whole keys, so long names that share their first 100
    // characters stay apart.
    Bytes record = key;
    // Cuts long keys and pads short ones, which gives every record the same length.
    record.resize(100, ' ');
    keys += record;
  }
  t([&] {
    // Records beyond this report keep an earlier report's keys; none is read.
    const auto host = platform::map_path(kRowKeyFile.path());
    // Opening for reading and writing keeps the old contents but fails when the file does not
    // exist; the second open then creates it.
    std::fstream f(host, std::ios::in | std::ios::out | std::ios::binary);
    if (!f) f.open(host, std::ios::out | std::ios::binary);
    f.write(keys.data(), std::streamsize(keys.size()));
  });
  std::unordered_map<Bytes, int> header_col;
  // For a repeated heading the last column wins, the reverse of the row keys. Column 0 is entered
  // too, but the look-up below refuses it.
  for (int c = 0; c < results.cols(); ++c) header_col[rt::trim(results.text(0, c))] = c;

  {
    std::error_code e;
    // The error code is not looked at: a folder that already exists is no failure.
    std::filesystem::create_directories(platform::map_path(frame::text(4581)), e);
  }
  bool missing = false;
  for (TemplateAssignment& a : rows) {
    const Bytes key = search_key({a.label, a.value_text});
    const auto row = first_row.find(key);
    const auto col = header_col.find(rt::trim(a.column_header));
    if (row != first_row.end() && col != header_col.end() && col->second > 0) {
      a.result_col = col->second;
      a.result_row = row->second;
      v.relacplant->addItem(
          rt::to_qstring(relation_line(a.result_col, a.result_row, a.sheet_col, a.sheet_row, frame::text(4583))));
      results.setCurrentCell(a.result_row, a.result_col);
      sheet.set_text(a.sheet_row, a.sheet_col, marked_sheet_text(results.text(a.result_row, a.result_col), a.sign_mode));
      sheet.set_cell_fore_color(a.sheet_row, a.sheet_col, forms::rgb(128, 0, 0));
      sheet.set_cell_bold(a.sheet_row, a.sheet_col, true);
      sheet.set_cell_alignment(a.sheet_row, a.sheet_col, forms::FlexGrid::kAlignLeftCentre);
    } else {
      // -1 marks an assignment without a match; the loop that fills the table leaves it out.
      a.result_row = -1;
      missing = true;
      // Padded to 100 characters but never cut, so the log shows a long key whole.
      Bytes padded = key;
      if (padded.size() < 100) padded.resize(100, ' ');
      log += frame::text(4584) + padded + "\r\n" + frame::text(4585) + "\r\n";
      sheet.set_text(a.sheet_row, a.sheet_col, " ");
    }
  }
  // Assignments without a match drop out of the table for good, also when relink_assignments made
  // the call.
  for (const TemplateAssignment& a : rows)
    if (a.result_row != -1) append_assignment(a);
  t([&] { rt::replace_file(run_log_path(), log); });
  // One message for both: the lines that were skipped and the assignments
  // that were not found.
  Bytes m = tr.skipped_lines.empty() ? Bytes() : skipped_lines_message(path, tr.skipped_lines);
  if (missing) m += (m.empty() ? "" : "\r\n") + frame::text(4586, 4587) + run_log_path();
  if (!m.empty()) frame::show_message(m);
}

// The labels carry the link, not the row numbers: an assignment to row 4 whose key now stands in
// row 9 comes back with row 9. If the temporary file cannot be written, the function ends before
// the table is cleared and the old assignments stay.
void relink_assignments() {
  rt::Trap t("relink_assignments ");
  std::vector<TemplateAssignment> rows;
  for (int k = 1; k <= assignment_count(); ++k) rows.push_back(assignment(k));
  // texts: 4564
  if (!t([&] { rt::replace_file(kTemplateTempFile.path(), template_text(frame::text(4564), rows)); })) return;
  frame::list_for_deletion(kTemplateTempFile.path());
  // The look-up starts by clearing the table, which would forget that the
  // user's assignments are not saved yet.
  const frame::ScopedValue changed(report_state().assignments_changed);
  TemplateState& ts = template_state();
  ts.reload_from_planttemp = 1;
  t([] { leeplantilla_buscando_miClick(); });
  // Lowered again so that the next call from the menu asks for a file.
  ts.reload_from_planttemp = 0;
}

}  // namespace templates
