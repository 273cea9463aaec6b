// report-dump read [--language 2] [--hide N]... [--element NAME]...
//                  [--drop KIND,CHARACTERISTIC]... REPORT
//
// Opens REPORT into the results grid through the templates menu, exactly as
// a user does (the file dialog answers REPORT, every other box its default),
// on a fresh drive, and prints the grid as JSON lines: one
// {"kind":"row","row":r,"cells":[...]} per grid row (the head row first),
// then {"kind":"table",...} with the sizes. --hide N turns the data filter
// on with entry N hidden; --element adds an element filter name; --drop
// turns the value filter on and drops one pair. The program's boxes go to
// stderr; exits 1 when the report was refused, 2 on a wrong command line.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "forms/forms.h"
#include "frame/state.h"
#include "frame/working_files.h"
#include "runtime/text.h"
#include "startup/start.h"
#include "templates/grid_state.h"
#include "templates/report_open.h"
#include "toolkit/json_lines.h"
#include "toolkit/session.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: report-dump read [--language 2] [--hide N]... [--element NAME]... "
               "[--drop KIND,CHARACTERISTIC]... REPORT\n");
  return 2;
}

struct Options {
  std::string report;
  int language = 0;
  std::vector<int> hidden;
  std::vector<std::string> elements;
  std::vector<std::pair<int, int>> dropped;
};

bool parse(int argc, char** argv, Options& o) {
  if (argc < 3 || std::string(argv[1]) != "read") return false;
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
    } else if (a.rfind("--", 0) == 0) return false;
    else o.report = a;
  }
  return !o.report.empty();
}

}  // namespace

int main(int argc, char** argv) {
  toolkit::Session run(argc, argv);
  Options o;
  if (!parse(argc, argv, o)) return usage();
  for (int n : o.hidden)
    if (n < 1 || n > 30) return usage();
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

  const forms::FlexGrid& grid = *forms::Vorlan().flex1;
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
  return 0;
}
