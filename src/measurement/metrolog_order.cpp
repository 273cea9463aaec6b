/*
 * Drives two reorderings of semicolon-separated text: files are read whole into memory, handed to
 * reorder_program() or reorder_report(), and written out again. The program path asks the user for
 * its input and ends with one message gathering the findings. The report path takes its input from
 * the templates' state through fileordenado_Click() and writes working files; the menu handler
 * then shows the result and links the assignments anew.
 */
#include "measurement/metrolog_order.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "cad_io/file_menu.h"
#include "frame/file_chooser.h"
#include "frame/slots.h"
#include "frame/kept_files.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "measurement/save_loop.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "templates/grid_state.h"
#include "templates/report_open.h"
#include "templates/report_state.h"
#include "templates/template_commands.h"

namespace measurement {

namespace {
// An empty vector adds no heading, so a report without findings stays empty and no message is
// shown. At most 40 numbers are written: 41 of them give the first 40 and then ", ...".
void list_numbers(rt::Bytes& out, int text, const std::vector<int>& numbers) {
  if (numbers.empty()) return;
  out += frame::text(text);
  for (size_t i = 0; i < numbers.size() && i < 40; ++i) out += (i ? ", " : "") + std::to_string(numbers[i]);
  if (numbers.size() > 40) out += ", ...";
  out += "\r\n";
}

}  // namespace

void orden_metrolog() {
  rt::Trap t("orden_metrolog ");
  rt::Bytes path;
  // texts: 3661 3662 3665
  t([&] { path = frame::choose_file(frame::text(3661), cad_io::state().program_folder); });
  if (path.empty()) return;
  const size_t sep = path.find_last_of("\\/"), dot = path.find_last_of('.');
  // A dot counts as an extension only after the last separator: "a.b\prog" has none, and the
  // suffix is put behind the whole path.
  const bool has_ext = dot != rt::Bytes::npos && (sep == rt::Bytes::npos || dot > sep);
  const rt::Bytes out_path = (has_ext ? path.substr(0, dot) : path) + frame::text(3662);
  const rt::Bytes order_path = frame::text(3665);
  rt::Bytes program, order;
  if (!t([&] { program = read_whole_file(path); })) return;
  if (!t([&] { order = read_whole_file(order_path); })) return;
  const ProgramReorder r = reorder_program(program, order);
  // An empty program with the bad line in file 1 ends here, before the output is touched; any
  // other bad line still gets its output written and is named in the report below.
  if (r.bad_file == 1 && program.empty()) {
    // texts: 6909 6910
    t([&] { frame::show_message(frame::text(6909) + path + frame::text(6910) + "1"); });
    return;
  }
  if (!frame::write_kept_file(out_path, r.output)) return;
  rt::Bytes report;
  if (r.bad_line > 0)
    report += frame::text(6909) + (r.bad_file == 1 ? path : order_path) + frame::text(6910) + std::to_string(r.bad_line) + "\r\n";
  // texts: 6975 6976 6977
  list_numbers(report, 6975, r.unknown);
  list_numbers(report, 6976, r.duplicates);
  list_numbers(report, 6977, r.cut);
  if (!report.empty()) t([&] { frame::show_message(report); });
}

namespace {
// "c:\K_T_R\temp\" + the file name of `path` without its extension + `suffix`.
rt::Bytes temp_name(const rt::Bytes& path, const rt::Bytes& suffix) {
  const size_t sep = path.find_last_of("\\/");
  rt::Bytes name = sep == rt::Bytes::npos ? path : path.substr(sep + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != rt::Bytes::npos) name.resize(dot);
  return frame::temp_path(name + suffix);
}
}  // namespace

void orden_metrolog_lista(const rt::Bytes& filnam, const rt::Bytes& filnamb, rt::Bytes& fileoutb) {
  rt::Trap t("orden_metrolog_lista ");
  // texts: 3985 3986 3987
  const rt::Bytes names_path = temp_name(filnam, frame::text(3985));
  // Set before the first read, so the caller has the path even when a read below fails.
  fileoutb = temp_name(filnamb, frame::text(3986));
  rt::Bytes list, report;
  if (!t([&] { list = read_whole_file(filnam); })) return;
  if (!t([&] { report = read_whole_file(filnamb); })) return;
  const ReportReorder r = reorder_report(list, report);
  rt::Bytes names;
  for (const std::string& n : r.names) names += n + "\r\n";
  // The working files of the reorder: the first that cannot be written is
  // told once, naming the folder, and the reorder stops there.
  if (!frame::write_working_file(names_path, names)) return;
  frame::list_for_deletion(kLeftoversPath);
  // Without names both outputs are written as empty texts before the user is told.
  if (r.names.empty()) {
    if (!frame::write_working_file(fileoutb, "") || !frame::write_working_file(kLeftoversPath, "")) return;
    t([&] { frame::tell(3987); });
    return;
  }
  // The || stops at the first failed write: the report is not written once the leftovers could not
  // be.
  if (!frame::write_working_file(kLeftoversPath, r.leftovers) || !frame::write_working_file(fileoutb, r.output)) return;
  frame::list_for_deletion(names_path);
  frame::list_for_deletion(fileoutb);
}

void fileordenado_Click() {
  rt::Trap t("fileordenado_Click");
  const templates::GridState& g = templates::grid_state();
  // texts: 2568-2569 2570
  if (g.names_reorder_state == 0) {
    t([&] { frame::show_message(frame::text(2568, 2569)); });
    return;
  }
  if (g.results_loaded != 1) {
    t([&] { frame::tell(2570); });
    return;
  }
  rt::Bytes out;
  orden_metrolog_lista(kNamesListPath, templates::report_state().reload_report_path, out);
  templates::show_reordered_report(out);
  // The assignments are linked again to the rows where their names now stand.
  templates::relink_assignments();
}

}  // namespace measurement
