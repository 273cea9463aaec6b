// report-dump read [--language 2] [--hide N]... [--element NAME]...
//                  [--drop KIND,CHARACTERISTIC]... REPORT
// report-dump sort REPORT --column C --ascending|--descending
// report-dump copy REPORT --cell R,C [--cell R,C]...
// report-dump merge --kind 1|2 [--digits] --out OUT FILE...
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

#include <QApplication>
#include <QClipboard>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/options.h"
#include "forms/forms.h"
#include "frame/texts.h"
#include "frame/state.h"
#include "frame/working_files.h"
#include "runtime/text.h"
#include "startup/start.h"
#include "templates/grid_state.h"
#include "templates/merge.h"
#include "templates/report_open.h"
#include "templates/result_files.h"
#include "templates/results_sort.h"
#include "toolkit/json_lines.h"
#include "toolkit/session.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: report-dump read [--language 2] [--hide N]... [--element NAME]... "
               "[--drop KIND,CHARACTERISTIC]... REPORT\n"
               "       report-dump sort REPORT --column C --ascending|--descending\n"
               "       report-dump copy REPORT --cell R,C [--cell R,C]...\n"
               "       report-dump merge --kind 1|2 [--digits] --out OUT FILE...\n");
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
};

bool parse(int argc, char** argv, Options& o) {
  if (argc < 3) return false;
  o.command = argv[1];
  if (o.command != "read" && o.command != "sort" && o.command != "copy" && o.command != "merge") return false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "--language" && has_value) o.language = std::atoi(argv[++i]);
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
    else if (o.command == "merge") o.files.push_back(a);
    else o.report = a;
  }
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

}  // namespace

int main(int argc, char** argv) {
  toolkit::Session run(argc, argv);
  Options o;
  if (!parse(argc, argv, o)) return usage();
  for (int n : o.hidden)
    if (n < 1 || n > 30) return usage();
  if (o.command == "merge") return merge(run, o);
  if (!toolkit::file_head(o.report)) {
    std::fprintf(stderr, "report-dump: cannot read %s\n", o.report.c_str());
    return 1;
  }
  if (!run.start(14, startup::start_program)) return 1;
  if (o.language != 0) frame::state().language = o.language;
  auto& s = templates::grid_state();
  if (!o.hidden.empty()) {
    s.data_filter_on = 1;
    for (int n : o.hidden) s.data_filter_flags[size_t(n)] = -1;
  }
  if (!o.elements.empty()) {
    s.element_filter_on = 1;
    s.element_filter_count = int(o.elements.size());
    for (size_t i = 0; i < o.elements.size() && i < 100; ++i) s.element_filter_names[i + 1] = o.elements[i];
  }
  for (auto [k, c] : o.dropped) {
    s.value_filter_on = 1;
    s.pcdmis_value_filter[size_t(k)][size_t(c)] = -1;
  }

  // The report keeps its own name (its extension decides how it is read).
  const std::string name = std::filesystem::path(o.report).filename().string();
  const std::string program_path = frame::temp_path(name);
  run.put_file(o.report, program_path);
  run.boxes().queue(rt::Bytes(program_path));
  const size_t before = run.boxes().count();
  if (!run.run("openpcdemis_Click", templates::openpcdemis_Click)) return 1;
  for (const std::string& t : run.messages_since(before)) std::fprintf(stderr, "%s\n", t.c_str());
  if (s.results_loaded != 1) return 1;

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
  for (int r = 0; r < s.results_grid_rows; ++r) {
    std::vector<std::string> cells;
    for (int c = 0; c < s.results_grid_cols; ++c) cells.push_back(toolkit::json_text(grid.text(r, c)));
    toolkit::Line("row").integer("row", r).raw("cells", toolkit::json_array(cells)).print();
  }
  toolkit::Line("table")
      .integer("rows", s.report_table_rows)
      .integer("cols", s.results_grid_cols)
      .integer("shown_value_columns", s.shown_value_columns)
      .print();
  if (o.command == "sort") toolkit::Line("sort").integer("results_sort_column", s.results_sort_column).print();
  return 0;
}
