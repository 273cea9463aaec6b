// report-dump read [--language 2] [--hide N]... [--element NAME]...
//                  [--drop KIND,CHARACTERISTIC]... REPORT
// report-dump sort REPORT --column C --ascending|--descending
// report-dump copy REPORT --cell R,C [--cell R,C]...
// report-dump merge --kind 1|2 [--digits] --out OUT FILE...
// report-dump [OPTIONS] run --assignments A.jsonl --workbook W --save OUT REPORT...
// report-dump [--sheet N] workbook W
// report-dump search --template T --workbook W REPORT
//
// Opens REPORT into the results grid through the templates menu, exactly as
// a user does (the file dialog answers REPORT, every other box its default),
// on a fresh drive, and prints the grid as JSON lines: one
// {"kind":"row","row":r,"cells":[...]} per grid row (the head row first),
// then {"kind":"table",...} with the sizes. --hide N turns the data filter
// on with entry N hidden; --element adds an element filter name; --drop
// turns the value filter on and drops one pair. The program's boxes go to
// stderr; exits 1 when the report was refused, 2 on a wrong command line.
//
// sort prints the grid rows after sorting column C from the grid's popup and
// {"kind":"sort","results_sort_column":n}; copy picks the cells as a user
// picks them, copies them from the popup and prints
// {"kind":"clipboard","text":...}; merge merges the FILEs where they are
// (their modification times count) into OUT through the options menu's
// merge and prints {"kind":"merge","bytes":n}.
//
// workbook opens W into the sheet grid through the templates menu, chooses
// its sheet N and prints {"kind":"sheets","names":[...]} and one
// {"kind":"cell","row":r,"col":c,"text":...} per non-empty sheet-grid cell.
// search opens W into the sheet grid and REPORT into the results grid, reads
// the template T by looking every assignment up in the report and prints
// each kept assignment ({"kind":"assignment",...}, its ten fields by name),
// each marked sheet cell, each line of the relation list and of the run log,
// then {"kind":"end","sheet_grid_cols":..,"sheet_grid_rows":..}.

#include <QApplication>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QListWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/options.h"
#include "forms/forms.h"
#include "frame/numbered_settings.h"
#include "frame/texts.h"
#include "frame/state.h"
#include "frame/working_files.h"
#include "runtime/text.h"
#include "startup/start.h"
#include "templates/assignments.h"
#include "templates/grid_state.h"
#include "templates/merge.h"
#include "templates/report_open.h"
#include "templates/result_files.h"
#include "templates/results_sort.h"
#include "templates/template_commands.h"
#include "templates/template_run.h"
#include "templates/workbook_open.h"
#include "toolkit/json_lines.h"
#include "toolkit/session.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: report-dump read [--language 2] [--hide N]... [--element NAME]... "
               "[--drop KIND,CHARACTERISTIC]... REPORT\n"
               "       report-dump sort REPORT --column C --ascending|--descending\n"
               "       report-dump copy REPORT --cell R,C [--cell R,C]...\n"
               "       report-dump merge --kind 1|2 [--digits] --out OUT FILE...\n"
               "       report-dump [OPTIONS] run --assignments A.jsonl --workbook W --save OUT REPORT...\n"
               "       report-dump [--sheet N] workbook W\n"
               "       report-dump search --template T --workbook W REPORT\n");
  return 2;
}

struct Options {
  std::string command;
  std::string report;
  int column = -1;
  int ascending = -1;
  std::vector<std::pair<int, int>> cells;
  int kind = 0;
  bool digits = false;
  std::string out;
  std::vector<std::string> files;
  int language = 0;
  std::vector<int> hidden;
  std::vector<std::string> elements;
  std::vector<std::pair<int, int>> dropped;
  // The options of every command.
  std::vector<std::string> element_filter;
  std::vector<std::pair<int, int>> value_filter;
  std::vector<int> data_filter;
  int fixed_headers = -1, sort = 0, sheet = 1;
  bool comments = false, comment_path = false, numbers = false;
  std::string assignments, workbook, save, template_file;
  std::vector<std::string> reports;
};

std::vector<std::string> split_commas(const std::string& s) {
  std::vector<std::string> v;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == ',') {
      if (i > start) v.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  return v;
}

// One option shared by the commands; false when `a` is none of them.
bool common_option(const std::string& a, int& i, int argc, char** argv, Options& o, bool& bad) {
  const bool has_value = i + 1 < argc;
  if (a == "--element-filter" && has_value) o.element_filter = split_commas(argv[++i]);
  else if (a == "--value-filter" && has_value) {
    for (const std::string& e : split_commas(argv[++i])) {
      int k = 0, c = 0;
      if (std::sscanf(e.c_str(), "%d:%d", &k, &c) != 2 || k < 1 || k > 20 || c < 1 || c > 20) bad = true;
      o.value_filter.emplace_back(k, c);
    }
  } else if (a == "--data-filter" && has_value) {
    for (const std::string& e : split_commas(argv[++i])) {
      const int n = std::atoi(e.c_str());
      if (n < 1 || n > 30) bad = true;
      o.data_filter.push_back(n);
    }
  } else if (a == "--fixed-headers" && has_value) o.fixed_headers = std::atoi(argv[++i]);
  else if (a == "--sort" && has_value) o.sort = std::atoi(argv[++i]);
  else if (a == "--sheet" && has_value) o.sheet = std::atoi(argv[++i]);
  else if (a == "--comments") o.comments = true;
  else if (a == "--comment-path") o.comment_path = true;
  else if (a == "--numbers") o.numbers = true;
  else return false;
  return true;
}

bool parse(int argc, char** argv, Options& o) {
  if (argc < 3) return false;
  bool bad = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    if (o.command.empty() && a.rfind("--", 0) != 0) {
      o.command = a;
      if (o.command != "read" && o.command != "sort" && o.command != "copy" && o.command != "merge" &&
          o.command != "run" && o.command != "workbook" && o.command != "search")
        return false;
    } else if (common_option(a, i, argc, argv, o, bad)) {
      if (bad) return false;
    } else if (a == "--assignments" && has_value) o.assignments = argv[++i];
    else if (a == "--workbook" && has_value) o.workbook = argv[++i];
    else if (a == "--save" && has_value) o.save = argv[++i];
    else if (a == "--template" && has_value) o.template_file = argv[++i];
    else if (a == "--language" && has_value) o.language = std::atoi(argv[++i]);
    else if (a == "--hide" && has_value) o.hidden.push_back(std::atoi(argv[++i]));
    else if (a == "--element" && has_value) o.elements.push_back(argv[++i]);
    else if (a == "--drop" && has_value) {
      int k = 0, c = 0;
      if (std::sscanf(argv[++i], "%d,%d", &k, &c) != 2 || k < 1 || k > 6 || c < 1 || c > 6) return false;
      o.dropped.emplace_back(k, c);
    } else if (a == "--column" && has_value) o.column = std::atoi(argv[++i]);
    else if (a == "--ascending") o.ascending = 1;
    else if (a == "--descending") o.ascending = 0;
    else if (a == "--cell" && has_value) {
      int r = 0, c = 0;
      if (std::sscanf(argv[++i], "%d,%d", &r, &c) != 2) return false;
      o.cells.emplace_back(r, c);
    } else if (a == "--kind" && has_value) o.kind = std::atoi(argv[++i]);
    else if (a == "--digits") o.digits = true;
    else if (a == "--out" && has_value) o.out = argv[++i];
    else if (a.rfind("--", 0) == 0) return false;
    else if (o.command.empty()) return false;
    else if (o.command == "merge") o.files.push_back(a);
    else if (o.command == "run") o.reports.push_back(a);
    else if (o.command == "workbook") o.workbook = a;
    else o.report = a;
  }
  if (o.command == "workbook") return !o.workbook.empty();
  if (o.command == "search" && (o.template_file.empty() || o.workbook.empty())) return false;
  if (o.command == "run") return !o.assignments.empty() && !o.workbook.empty() && !o.save.empty() && !o.reports.empty();
  if (o.command == "merge") return (o.kind == 1 || o.kind == 2) && !o.out.empty() && !o.files.empty();
  if (o.command == "sort" && (o.column < 0 || o.ascending < 0)) return false;
  if (o.command == "copy" && o.cells.empty()) return false;
  return !o.report.empty();
}

// The FILEs answer the open dialog as one folder and its names; OUT the save.
int merge(toolkit::Session& run, const Options& o) {
  if (!run.start(14, startup::start_program)) return 1;
  namespace fs = std::filesystem;
  const fs::path folder = fs::absolute(o.files.front()).parent_path();
  std::string answer = folder.string();
  for (const std::string& f : o.files) {
    if (fs::absolute(f).parent_path() != folder) {
      std::fprintf(stderr, "report-dump: the files to merge must share one folder\n");
      return 2;
    }
    answer += '\0' + fs::path(f).filename().string();
  }
  if (o.files.size() == 1) answer = fs::absolute(o.files.front()).string();
  run.boxes().queue(rt::Bytes(answer));
  run.boxes().queue(rt::Bytes(fs::absolute(o.out).string()));
  run.boxes().queue(platform::kYes);  // replacing an existing output
  commands::options().combine_numeric_lines_only = o.digits ? 1 : 0;
  const size_t before = run.boxes().count();
  if (!run.run("combina_txt", [&] { templates::combina_txt(o.kind); })) return 1;
  for (const std::string& t : run.messages_since(before)) std::fprintf(stderr, "%s\n", t.c_str());
  std::error_code e;
  const auto size = fs::file_size(o.out, e);
  if (e) return 1;
  toolkit::Line("merge").integer("bytes", static_cast<long long>(size)).print();
  return 0;
}


// The filters and options of the command line, set as their editors and
// menu items leave them.
void apply_options(const Options& o) {
  auto& s = templates::grid_state();
  if (o.language != 0) frame::state().language = o.language;
  if (!o.hidden.empty() || !o.data_filter.empty()) {
    s.data_filter_on = 1;
    for (int n : o.hidden) s.data_filter_flags[size_t(n)] = -1;
    for (int n : o.data_filter) s.data_filter_flags[size_t(n)] = -1;
  }
  std::vector<std::string> elements = o.elements;
  elements.insert(elements.end(), o.element_filter.begin(), o.element_filter.end());
  if (!elements.empty()) {
    s.element_filter_on = 1;
    s.element_filter_count = int(std::min<size_t>(elements.size(), 100));
    for (size_t i = 0; i < elements.size() && i < 100; ++i) s.element_filter_names[i + 1] = rt::from_utf8(elements[i]);
  }
  for (auto [k, c] : o.dropped) {
    s.value_filter_on = 1;
    s.pcdmis_value_filter[size_t(k)][size_t(c)] = -1;
  }
  for (auto [k, c] : o.value_filter) {
    s.value_filter_on = 1;
    s.metrolog_value_filter[size_t(k)][size_t(c)] = -1;
    s.tutor_value_filter[size_t(k)][size_t(c)] = -1;
    if (k <= 6 && c <= 6) s.pcdmis_value_filter[size_t(k)][size_t(c)] = -1;
  }
  if (o.fixed_headers == 0 || o.fixed_headers == 1) commands::options().results_grid_headers = o.fixed_headers;
  auto& v = forms::Vorlan();
  if (v.verdos.count(33)) v.verdos.at(33)->setChecked(o.comments);
  if (v.verdos.count(34)) v.verdos.at(34)->setChecked(o.comment_path);
  frame::state().int_settings[frame::kRunNumbersAsNumbers] = o.numbers ? 1 : 0;
}

void print_boxes(toolkit::Session& run, size_t from) {
  for (size_t i = from; i < run.boxes().count(); ++i)
    if (run.boxes().asked(i).kind == platform::ScriptedDialogs::Record::kMessage)
      toolkit::Line("box").text("text", run.boxes().asked(i).message.text).print();
}

// A flat JSON object's value of `key`: a whole number or a string (UTF-8,
// with its escapes); false when the key is missing.
bool json_field(const std::string& line, const std::string& key, std::string& out) {
  const std::string k = "\"" + key + "\"";
  size_t at = line.find(k);
  if (at == std::string::npos) return false;
  at = line.find(':', at + k.size());
  if (at == std::string::npos) return false;
  ++at;
  while (at < line.size() && line[at] == ' ') ++at;
  out.clear();
  if (at < line.size() && line[at] == '"') {
    for (++at; at < line.size() && line[at] != '"'; ++at) {
      if (line[at] != '\\' || at + 1 >= line.size()) {
        out += line[at];
        continue;
      }
      const char e = line[++at];
      if (e == 'n') out += '\n';
      else if (e == 't') out += '\t';
      else if (e == 'r') out += '\r';
      else if (e == 'u' && at + 4 < line.size()) {
        const unsigned cp = unsigned(std::strtoul(line.substr(at + 1, 4).c_str(), nullptr, 16));
        at += 4;
        if (cp < 0x80) out += char(cp);
        else if (cp < 0x800) {
          out += char(0xC0 | (cp >> 6));
          out += char(0x80 | (cp & 0x3F));
        } else {
          out += char(0xE0 | (cp >> 12));
          out += char(0x80 | ((cp >> 6) & 0x3F));
          out += char(0x80 | (cp & 0x3F));
        }
      } else out += e;
    }
    return true;
  }
  while (at < line.size() && (line[at] == '-' || (line[at] >= '0' && line[at] <= '9'))) out += line[at++];
  return !out.empty();
}

bool read_assignments(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  auto& g = templates::grid_state();
  g.assignment_count = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find('{') == std::string::npos) continue;
    templates::TemplateAssignment a;
    std::string v;
    int* ints[] = {&a.sheet_col, &a.sheet_row, &a.horizontal, &a.sign_mode, &a.span};
    const char* names[] = {"sheet_col", "sheet_row", "horizontal", "sign_mode", "span"};
    for (int i = 0; i < 5; ++i)
      if (json_field(line, names[i], v)) *ints[i] = std::atoi(v.c_str());
    if (json_field(line, "label", v)) a.label = rt::from_utf8(v);
    if (json_field(line, "value_text", v)) a.value_text = rt::from_utf8(v);
    if (json_field(line, "column_header", v)) a.column_header = rt::from_utf8(v);
    if (!templates::append_assignment(a)) break;
  }
  return true;
}

// The workbook into the sheet grid through the templates menu, its sheet
// `o.sheet` chosen in the worksheet list.
void open_workbook(toolkit::Session& run, const Options& o) {
  auto& v = forms::Vorlan();
  run.boxes().queue(rt::Bytes(std::filesystem::absolute(o.workbook).string()));
  run.run("openoutput_Click", templates::openoutput_Click);
  if (o.sheet - 1 < v.Hojas2->count()) {
    v.Hojas2->setCurrentIndex(o.sheet - 1);
    run.run("Hojas2_Click", [&] { templates::Hojas2_Click(o.sheet - 1); });
  } else {
    templates::grid_state().output_sheet_index = o.sheet;  // a sheet the workbook does not have
  }
}

// Every sheet-grid cell in the assigned-cell look (dark red, bold).
void print_marked_sheet_cells() {
  forms::FlexGrid& sheet = *forms::Vorlan().Flex2;
  for (int r = 0; r < sheet.rows(); ++r)
    for (int c = 0; c < sheet.cols(); ++c)
      if (sheet.cell_bold(r, c) && sheet.cell_fore_color(r, c) == forms::rgb(128, 0, 0))
        toolkit::Line("sheet").integer("row", r).integer("col", c).text("text", sheet.text(r, c)).print();
}

void print_run_log() {
  try {
    toolkit::print_text_lines("log", "text", templates::read_whole_file(templates::run_log_path()));
  } catch (const rt::Error&) {
  }
}

int run_template(toolkit::Session& run, const Options& o) {
  namespace fs = std::filesystem;
  if (!run.start(14, startup::start_program)) return 1;
  apply_options(o);
  auto& v = forms::Vorlan();
  const size_t before = run.boxes().count();
  open_workbook(run, o);
  if (!read_assignments(o.assignments)) {
    std::fprintf(stderr, "report-dump: cannot read %s\n", o.assignments.c_str());
    return 1;
  }
  // The reports under their own names in the reports folder, listed in order.
  const rt::Bytes folder = "c:\\K_T_R\\informes";
  std::error_code e;
  fs::create_directories(run.host(folder), e);
  v.plantList->clear();
  for (const std::string& r : o.reports) {
    const rt::Bytes path = folder + "\\" + fs::path(r).filename().string();
    if (fs::exists(r, e)) run.put_file(r, path);
    v.plantList->addItem(rt::to_qstring(path));
  }
  const rt::Bytes first = rt::from_qstring(v.plantList->item(0)->text());
  const templates::RunKind kind = templates::run_kind(first);
  run.boxes().queue(rt::Bytes(fs::absolute(o.save).string()));
  const auto started = std::chrono::steady_clock::now();
  run.run("ejecuplant_Click", templates::ejecuplant_Click);
  std::fprintf(stderr, "report-dump: the run took %.3f s\n",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  print_marked_sheet_cells();
  print_run_log();
  print_boxes(run, before);
  const char* runner = kind == templates::RunKind::kMetrolog ? "metrolog"
                       : kind == templates::RunKind::kTutor  ? "tutor"
                                                              : "pcdmis";
  toolkit::Line("end")
      .text("runner", runner)
      .integer("mismatch", templates::template_state().label_mismatch_found)
      .print();
  return 0;
}

int show_workbook(toolkit::Session& run, const Options& o) {
  if (!run.start(14, startup::start_program)) return 1;
  const size_t before = run.boxes().count();
  open_workbook(run, o);
  auto& v = forms::Vorlan();
  std::vector<std::string> names;
  for (int k = 0; k < v.Hojas2->count(); ++k) {
    // Each entry is its number's caption, then ": " and the sheet's name.
    const rt::Bytes entry = rt::from_qstring(v.Hojas2->itemText(k));
    const size_t colon = entry.find(": ");
    names.push_back(toolkit::json_text(colon == rt::Bytes::npos ? entry : entry.substr(colon + 2)));
  }
  toolkit::Line("sheets").raw("names", toolkit::json_array(names)).print();
  forms::FlexGrid& sheet = *v.Flex2;
  for (int r = 0; r < sheet.rows(); ++r)
    for (int c = 0; c < sheet.cols(); ++c)
      if (!sheet.text(r, c).empty())
        toolkit::Line("cell").integer("row", r).integer("col", c).text("text", sheet.text(r, c)).print();
  print_boxes(run, before);
  return templates::grid_state().output_workbook_loaded == 1 ? 0 : 1;
}

int search_template(toolkit::Session& run, const Options& o) {
  namespace fs = std::filesystem;
  if (!run.start(14, startup::start_program)) return 1;
  apply_options(o);
  const size_t before = run.boxes().count();
  open_workbook(run, o);
  const std::string program_path = frame::temp_path(fs::path(o.report).filename().string());
  run.put_file(o.report, program_path);
  run.boxes().queue(rt::Bytes(program_path));
  if (!run.run("openpcdemis_Click", templates::openpcdemis_Click) || templates::grid_state().results_loaded != 1) {
    print_boxes(run, before);
    return 1;
  }
  run.boxes().queue(rt::Bytes(fs::absolute(o.template_file).string()));
  run.run("leeplantilla_buscando_Click", templates::leeplantilla_buscando_Click);
  for (int k = 1; k <= templates::assignment_count(); ++k) {
    const templates::TemplateAssignment& a = templates::assignment(k);
    toolkit::Line("assignment")
        .integer("result_col", a.result_col)
        .integer("result_row", a.result_row)
        .integer("sheet_col", a.sheet_col)
        .integer("sheet_row", a.sheet_row)
        .integer("horizontal", a.horizontal)
        .integer("sign_mode", a.sign_mode)
        .integer("span", a.span)
        .text("label", a.label)
        .text("value_text", a.value_text)
        .text("column_header", a.column_header)
        .print();
  }
  print_marked_sheet_cells();
  const QListWidget& relations = *forms::Vorlan().relacplant;
  for (int i = 0; i < relations.count(); ++i)
    toolkit::Line("relation").text("text", rt::from_qstring(relations.item(i)->text())).print();
  print_run_log();
  print_boxes(run, before);
  const auto& g = templates::grid_state();
  toolkit::Line("end").integer("sheet_grid_cols", g.sheet_grid_cols).integer("sheet_grid_rows", g.sheet_grid_rows).print();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  toolkit::Session run(argc, argv);
  Options o;
  if (!parse(argc, argv, o)) return usage();
  for (int n : o.hidden)
    if (n < 1 || n > 30) return usage();
  if (o.command == "merge") return merge(run, o);
  if (o.command == "run") return run_template(run, o);
  if (o.command == "workbook") return show_workbook(run, o);
  if (!toolkit::file_head(o.report)) {
    std::fprintf(stderr, "report-dump: cannot read %s\n", o.report.c_str());
    return 1;
  }
  if (o.command == "search") return search_template(run, o);
  if (!run.start(14, startup::start_program)) return 1;
  apply_options(o);
  auto& s = templates::grid_state();

  // The report keeps its own name (its extension decides how it is read).
  const std::string name = std::filesystem::path(o.report).filename().string();
  const std::string program_path = frame::temp_path(name);
  run.put_file(o.report, program_path);
  run.boxes().queue(rt::Bytes(program_path));
  const size_t before = run.boxes().count();
  if (!run.run("openpcdemis_Click", templates::openpcdemis_Click)) return 1;
  const bool loaded = s.results_loaded == 1;
  if (loaded && o.sort != 0) {
    // The remembered sort, reapplied as a redisplay after a filter change does.
    s.results_sort_column = o.sort;
    s.redisplay_without_dialog = 1;
    run.run("openpcdemis_Click", templates::openpcdemis_Click);
    s.redisplay_without_dialog = 0;
  }
  if (!loaded) {
    print_boxes(run, before);
    return 1;
  }

  forms::FlexGrid& grid = *forms::Vorlan().flex1;
  if (o.command == "sort") {
    if (o.column >= grid.cols()) return usage();
    if (!run.run("sort", [&] { templates::sort_results(grid, o.column, o.ascending == 1, frame::text(4560)); }))
      return 1;
  } else if (o.command == "copy") {
    // Picked as the picking marks and lists them.
    std::ofstream list(run.host(templates::kPickedCellsFile.path()), std::ios::binary);
    for (auto [r, c] : o.cells) {
      grid.set_cell_text_style(r, c, templates::kPickedTextStyle);
      grid.set_cell_back_color(r, c, forms::rgb(128, 0, 128));
      list << r << ", " << c << "\r\n";
    }
    list.close();
    QApplication::clipboard()->clear();
    if (!run.run("copy", templates::copy_marked_results)) return 1;
    toolkit::Line("clipboard").text("text", rt::from_qstring(QApplication::clipboard()->text())).print();
    return 0;
  }
  const char* reader = s.metrolog_report_loaded == 1 ? "metrolog" : s.tutor_report_loaded == 1 ? "tutor" : "pcdmis";
  toolkit::Line("table")
      .text("reader", reader)
      .integer("rows", s.report_table_rows)
      .integer("cols", s.report_table_cols)
      .integer("shown", s.shown_value_columns)
      .print();
  for (int r = 0; r < s.report_table_rows && r < grid.rows(); ++r) {
    std::vector<std::string> cells;
    for (int c = 0; c < s.results_grid_cols; ++c) cells.push_back(toolkit::json_text(grid.text(r, c)));
    toolkit::Line("row").integer("row", r).raw("cells", toolkit::json_array(cells)).print();
  }
  print_boxes(run, before);
  if (o.command == "sort") toolkit::Line("sort").integer("results_sort_column", s.results_sort_column).print();
  return 0;
}
