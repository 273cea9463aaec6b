// template-run --workbook FILE [--sheet N] --template FILE --out FILE
//              (--report FILE... | --single FILE)
//              [--option comments|report-path|numbers|visible]... [--filter NAME]...
//
// A template run as a user makes it, headless on a fresh drive with its own
// office: the reports are copied to c:\K_T_R\informes\ under their own names;
// the workbook is opened into the sheet grid through the templates menu and
// worksheet N (default 1) chosen in Hojas2; the first report (or the single
// one) is loaded into the results grid and the template read through the
// program's template reader; the reports are chosen through cogemult (or the
// single one run alone); items 33 (comments) and 34 (report path), the
// number output, the spreadsheet's visibility and the element filter are set
// as asked; then the run, whose save dialog answers OUT. Every other box
// answers its default. Prints JSON lines: each box as {"kind":"message",
// "first_text":N,"text":..}, the run log and correlacion.dat line by line,
// each assignment, each non-empty sheet-grid cell after the run and the
// saved workbook; the run's own time goes to stderr. Exits 0 whenever the
// program ran, 2 on a wrong command line.

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "forms/forms.h"
#include "frame/numbered_settings.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "runtime/text.h"
#include "startup/start.h"
#include "templates/assignments.h"
#include "templates/grid_state.h"
#include "templates/report_open.h"
#include "templates/template_commands.h"
#include "templates/template_run.h"
#include "templates/workbook_open.h"
#include "toolkit/json_lines.h"
#include "toolkit/session.h"

namespace {

namespace fs = std::filesystem;

int usage() {
  std::fprintf(stderr,
               "usage: template-run --workbook FILE [--sheet N] --template FILE --out FILE\n"
               "                    (--report FILE... | --single FILE)\n"
               "                    [--option comments|report-path|numbers|visible]... [--filter NAME]...\n");
  return 2;
}

struct Options {
  std::string workbook, templ, out, single;
  int sheet = 1;
  std::vector<std::string> reports, options, filters;
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool v = i + 1 < argc;
    if (a == "--workbook" && v) o.workbook = argv[++i];
    else if (a == "--sheet" && v) o.sheet = std::atoi(argv[++i]);
    else if (a == "--template" && v) o.templ = argv[++i];
    else if (a == "--out" && v) o.out = argv[++i];
    else if (a == "--report" && v) o.reports.push_back(argv[++i]);
    else if (a == "--single" && v) o.single = argv[++i];
    else if (a == "--option" && v) o.options.push_back(argv[++i]);
    else if (a == "--filter" && v) o.filters.push_back(argv[++i]);
    else return false;
  }
  for (const std::string& opt : o.options)
    if (opt != "comments" && opt != "report-path" && opt != "numbers" && opt != "visible") return false;
  return !o.workbook.empty() && !o.templ.empty() && !o.out.empty() && o.sheet >= 1 &&
         (o.reports.empty() != o.single.empty());
}

bool has(const Options& o, const char* opt) {
  for (const std::string& s : o.options)
    if (s == opt) return true;
  return false;
}

// The number of the text a box opens with: the longest of the texts below
// that begins the box's text; 0 when none does.
int first_text(const rt::Bytes& box) {
  int best = 0;
  size_t best_size = 0;
  // The texts the boxes of these commands open with.
  for (int n : {163, 2285, 2417, 2465, 2466, 2479, 2521, 2523, 2525, 2529, 2531, 2535, 2539, 2626, 2629, 2633, 2635,
                2637, 4574, 4576, 4586, 4593, 4598, 4610, 4614, 6909, 7281, 7283, 7652}) {
    const rt::Bytes t = frame::text(n);
    if (t.size() > best_size && box.compare(0, t.size(), t) == 0) {
      best = n;
      best_size = t.size();
    }
  }
  return best;
}


}  // namespace

int main(int argc, char** argv) {
  toolkit::Session run(argc, argv);
  Options o;
  if (!parse(argc, argv, o)) return usage();
  if (!run.start(14, startup::start_program)) return 0;
  auto& v = forms::Vorlan();
  auto& g = templates::grid_state();
  size_t shown = 0;
  auto print_boxes = [&] {
    for (; shown < run.boxes().count(); ++shown) {
      const auto& r = run.boxes().asked(shown);
      toolkit::Line("message").integer("first_text", first_text(r.text())).text("text", r.text()).print();
    }
  };

  // The reports under their own names in the reports folder.
  const rt::Bytes folder = "c:\\K_T_R\\informes";
  std::error_code e;
  fs::create_directories(run.host(folder), e);
  std::vector<rt::Bytes> names;
  for (const std::string& r : o.single.empty() ? o.reports : std::vector<std::string>{o.single}) {
    const rt::Bytes name = fs::path(r).filename().string();
    run.put_file(r, folder + "\\" + name);
    names.push_back(name);
  }

  // The workbook into the sheet grid and its sheet chosen.
  run.boxes().queue(rt::Bytes(fs::absolute(o.workbook).string()));
  run.run("openoutput_Click", templates::openoutput_Click);
  if (o.sheet - 1 < v.Hojas2->count()) {
    v.Hojas2->setCurrentIndex(o.sheet - 1);
    run.run("Hojas2_Click", [&] { templates::Hojas2_Click(o.sheet - 1); });
  } else {
    g.output_sheet_index = o.sheet;  // a sheet the workbook does not have
  }

  // The first report shown, the template read against it.
  if (!o.filters.empty()) {
    g.element_filter_on = 1;
    g.element_filter_count = int(o.filters.size());
    for (size_t i = 0; i < o.filters.size() && i < 100; ++i) g.element_filter_names[i + 1] = o.filters[i];
  }
  run.boxes().queue(folder + "\\" + names.front());
  run.run("openpcdemis_Click", templates::openpcdemis_Click);
  run.boxes().queue(rt::Bytes(fs::absolute(o.templ).string()));
  run.run("leeplant_Click", templates::leeplant_Click);

  v.verdos.at(33)->setChecked(has(o, "comments"));
  v.verdos.at(34)->setChecked(has(o, "report-path"));
  frame::state().int_settings[frame::kRunNumbersAsNumbers] = has(o, "numbers") ? 1 : 0;
  frame::state().spreadsheet_visible = has(o, "visible") ? 1 : 0;

  const rt::Bytes out = fs::absolute(o.out).string();
  const auto started = std::chrono::steady_clock::now();
  if (o.single.empty()) {
    rt::Bytes answer = folder + "\\" + names.front();
    if (names.size() > 1) {
      answer = folder;
      for (const rt::Bytes& n : names) answer += '\0' + n;
    }
    run.boxes().queue(answer);
    run.run("cogemult_Click", templates::cogemult_Click);
    run.boxes().queue(out);
    run.run("ejecuplant_Click", templates::ejecuplant_Click);
  } else {
    run.boxes().queue(out);
    run.run("ejecuta_con_uno_solo_Click", templates::ejecuta_con_uno_solo_Click);
  }
  // The run's own time (the choice of the reports included), for benchmarks.
  std::fprintf(stderr, "template-run: the run took %.2f s\n",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  print_boxes();

  try {
    toolkit::print_text_lines("log", "line", templates::read_whole_file(templates::run_log_path()));
  } catch (const rt::Error&) {
  }
  try {
    toolkit::print_text_lines("correlation", "line", templates::read_whole_file(templates::kCorrelationFile.path()));
  } catch (const rt::Error&) {
  }
  for (int k = 1; k <= templates::assignment_count(); ++k) {
    const templates::TemplateAssignment& a = templates::assignment(k);
    std::vector<std::string> fields;
    for (int f : {a.result_col, a.result_row, a.sheet_col, a.sheet_row, a.horizontal, a.sign_mode, a.span})
      fields.push_back(std::to_string(f));
    toolkit::Line("assignment")
        .raw("fields", toolkit::json_array(fields))
        .text("label", a.label)
        .text("value_text", a.value_text)
        .text("column_header", a.column_header)
        .print();
  }
  forms::FlexGrid& grid = *v.Flex2;
  for (int r = 0; r < grid.rows(); ++r)
    for (int c = 0; c < grid.cols(); ++c) {
      const rt::Bytes text = grid.text(r, c);
      if (text.empty()) continue;
      const int fore = grid.cell_fore_color(r, c);
      toolkit::Line("grid")
          .integer("row", r)
          .integer("col", c)
          .text("text", text)
          .boolean("bold", grid.cell_bold(r, c))
          .raw("fore", toolkit::json_array({std::to_string(fore & 0xff), std::to_string((fore >> 8) & 0xff),
                                            std::to_string((fore >> 16) & 0xff)}))
          .print();
    }
  if (fs::exists(o.out, e)) toolkit::Line("saved").text("path", out).print();
  return 0;
}
