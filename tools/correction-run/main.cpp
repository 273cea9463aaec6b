// correction-run [--vda|--iges FILE] [--keep DIR] < SCRIPT
//
// Starts the curve-correction application on a fresh drive, reads FILE
// through its file menu (the file dialog answers FILE, every question Yes,
// every other box its default), then runs SCRIPT from stdin, one action a
// line, and prints JSON lines: {"kind":"action","text"} for each action,
// then what it produced. Used by the tests and to compare the corrected fit
// with other tools. --keep DIR copies the working files into DIR at the end.
//
// Actions:
//   select N                     curve N becomes the selected curve
//   count N | distance D | tolerance T   the point spacing and its value
//   range A B                    the point range's parameters
//   addrange A B                 the parameters between which points are added
//   create                       "Crear puntos"
//   addpoints                    "Añadir puntos"
//   add X Y Z I J K [D]          one point through anadir_punto (no D: no deviation)
//   delete N...                  the points marked and deleted on the command panel
//   rest                         "Generar resto"
//   fit TOL START END TS TE      the fit's boxes and tangents, then "Calcula curva"
//   store                        "Guarda Curva"; the new curve as geo-dump prints it
//   savepoints                   "Guarda puntos"
//   stored X Y Z VALUE KIND CX CY CZ   a stored point, as crea_punto stores it
//   assoc ORIGIN DEST OA OB DA DB OFFSET forward|inverted   the association's choices
//   assocpoints                  every stored point selected for the association
//   associate                    "Asociar puntos"
//   preview                      "Visualizar relación"
// Output after the actions that change them: record (both point files), grid,
// fit, stored_point, association, marker, curve; message for every box shown,
// with the number of its text (null when it is not one text of the table).
// Exits 2 on a wrong command line, 1 when the program ended or the reader
// refused FILE; a wrong script line prints a message and the run goes on.

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cad_io/file_menu.h"
#include "cad_io/iges_menu.h"
#include "commands/panel.h"
#include "commands/panel_selection.h"
#include "commands/state.h"
#include "correction/asociar.h"
#include "correction/corr_curv.h"
#include "correction/corrected_curve.h"
#include "correction/measured_points.h"
#include "correction/points.h"
#include "correction/state.h"
#include "correction/transfer.h"
#include "forms/forms.h"
#include "frame/command_state.h"
#include "frame/numbered_settings.h"
#include "frame/state.h"
#include "frame/working_files.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "geometry/records.h"
#include "geometry/registration.h"
#include "geometry/store.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "startup/start.h"
#include "toolkit/curve_dump.h"
#include "toolkit/json_lines.h"
#include "toolkit/script.h"
#include "toolkit/session.h"

namespace {

namespace fs = std::filesystem;
using toolkit::json_number;
using toolkit::Line;
using toolkit::numbers;
using toolkit::print_message;

constexpr int kCurveCorrection = 17;
constexpr int kToolChannel = 250;

void click(int index) {
  // The window's button: the store step needs the curve count meanwhile.
  auto& settings = frame::state().int_settings;
  settings[frame::kRegisteredCurveCount] = geometry::model().curve_count;
  int16_t action = int16_t(index);
  correction::corrcurvCommand4_Click(action);
  settings[frame::kRegisteredCurveCount] = 0;
}

void print_records() {
  const int n = correction::state().correction_point_count;
  const std::pair<const char*, const frame::TempFile*> files[] = {{"filepuun", &correction::kEnteredPointsFile},
                                                                  {"filepunt", &correction::kCompletedPointsFile}};
  for (const auto& [name, file] : files) {
    if (n == 0 || !rt::file_exists(*file)) continue;
    const rt::Bytes all = rt::file_bytes(*file);
    for (int i = 1; i <= n && size_t(i) * 100 <= all.size(); ++i) {
      const auto r = correction::measured_point_layout.decode(std::string_view(all).substr(size_t(i - 1) * 100, 100));
      Line("record")
          .text("file", name)
          .integer("n", i)
          .point("nominal", {r.nominal_x, r.nominal_y, r.nominal_z})
          .point("current", {r.current_x, r.current_y, r.current_z})
          .number("curve_distance", r.curve_distance)
          .number("deviation", r.deviation)
          .point("direction", {r.direction_i, r.direction_j, r.direction_k})
          .integer("fix_state", r.fix_state)
          .number("stored_deviation", r.stored_deviation)
          .number("deviation_factor", r.deviation_factor)
          .integer("in_fit", r.in_fit)
          .text("note", correction::note_text(r))
          .print();
    }
  }
  QTableWidget* g = forms::misco().flex1;
  for (int r = 1; g && r < g->rowCount(); ++r) {
    std::vector<std::string> cells;
    for (int c = 0; c < g->columnCount(); ++c) {
      const QTableWidgetItem* it = g->item(r, c);
      cells.push_back(toolkit::json_text(it ? rt::from_qstring(it->text()) : rt::Bytes()));
    }
    Line("grid").integer("row", r).raw("cells", toolkit::json_array(cells)).print();
  }
}

std::string numbers_json(const std::vector<double>& v) {
  std::vector<std::string> out;
  for (double x : v) out.push_back(json_number(x));
  return toolkit::json_array(out);
}

void print_fit() {
  const auto& fit = correction::last_fit();
  const auto& d = correction::last_distances();
  const auto& g = geometry::model();
  std::vector<std::string> points;
  for (int i = 1; i <= g.point_count; ++i)
    points.push_back(toolkit::json_point({g.point_table[size_t(i)][1], g.point_table[size_t(i)][2], g.point_table[size_t(i)][3]}));
  std::vector<double> distances(d.distances.begin() + (d.distances.empty() ? 0 : 1), d.distances.end());
  Line("fit")
      .integer("ier", fit.ier)
      .integer("k", fit.k)
      .number("s", fit.s)
      .number("fp", fit.fp)
      .raw("u", numbers_json(fit.u))
      .raw("points", toolkit::json_array(points))
      .raw("db", numbers_json(fit.db))
      .raw("de", numbers_json(fit.de))
      .raw("knots", numbers_json(fit.curve.t))
      .raw("coefficients", numbers_json(fit.curve.c))
      .raw("distances", numbers_json(distances))
      .number("max_distance", d.greatest)
      .integer("max_point", d.greatest_point)
      .number("mean_distance", d.mean)
      .print();
}

void print_stored_points(int from) {
  const int n = frame::state().int_settings[frame::kStoredPointCount];
  if (n < from) return;
  const rt::Bytes all = rt::file_bytes(geometry::kStoredPointsPath);
  const auto& kinds = geometry::model().point_state_table;
  for (int k = from; k <= n && size_t(k) * geometry::kPointParamRecord <= all.size(); ++k) {
    const auto r = geometry::point_param_layout.decode(
        std::string_view(all).substr(size_t(k - 1) * geometry::kPointParamRecord, geometry::kPointParamRecord));
    const int kind = size_t(k) < kinds.size() ? kinds[size_t(k)][1] : 0;
    const auto& v = kind == 2 ? r.second_vector : r.first_vector;
    Line("stored_point")
        .integer("n", k)
        .point("xyz", {r.point_x, r.point_y, r.point_z})
        .number("value", r.label_value)
        .integer("point_kind", kind)
        .point("companion", {v[0], v[1], v[2]})
        .print();
  }
}

void print_association() {
  const auto& cs = correction::state();
  for (int i = 1; i <= cs.association_point_count; ++i)
    Line("association")
        .integer("row", i)
        .point("foot", {cs.association_points(1, i), cs.association_points(2, i), cs.association_points(3, i)})
        .number("value", cs.association_points(4, i))
        .number("position", cs.association_points(5, i))
        .integer("point_kind", int(cs.association_points(6, i)))
        .print();
}

void set_box(std::map<int, QLineEdit*>& boxes, int index, double v) { boxes.at(index)->setText(QString::number(v, 'g', 17)); }

void spacing(int option, int box, double value) {
  auto& f = correction::Corr_Curv();
  set_box(f.Text15, box, value);
  f.Option2.at(option)->setChecked(true);
  correction::corrcurvOption2_Click(option);
}

// Every point in `marks` marked in the selection file, the rest not.
void mark(commands::SelectionFile file, int count, const std::vector<int>& marks) {
  std::vector<int32_t> records(size_t(std::max(count, 0)), 0);
  for (int n : marks)
    if (n >= 1 && n <= count) records[size_t(n - 1)] = 1;
  commands::clear_selection_file(file, count);
  rt::FileTable& f = rt::files();
  f.close(kToolChannel);
  f.open_random(kToolChannel, commands::selection_path(file), 4);
  rt::Bytes all;
  for (int32_t v : records) all.append(reinterpret_cast<const char*>(&v), 4);
  if (!all.empty()) f.put_block(kToolChannel, 1, all);
  f.close(kToolChannel);
}

void run_line(toolkit::Session& run, const std::string& line) {
  std::istringstream in(line);
  std::string action;
  if (!(in >> action)) return;
  Line("action").text("text", line).print();
  auto wrong = [&] { print_message("wrong line: " + line); };
  auto& f = correction::Corr_Curv();
  auto& cs = correction::state();
  if (action == "select") {
    const auto v = numbers(in, 1);
    if (!v) return wrong();
    frame::state().int_settings[frame::kCurrentCurve] = int((*v)[0]);
  } else if (action == "count" || action == "distance" || action == "tolerance") {
    const auto v = numbers(in, 1);
    if (!v) return wrong();
    if (action == "count") spacing(5, 7, (*v)[0]);
    if (action == "distance") spacing(0, 0, (*v)[0]);
    if (action == "tolerance") spacing(4, 6, (*v)[0]);
  } else if (action == "range" || action == "addrange") {
    const auto v = numbers(in, 2);
    if (!v) return wrong();
    const bool range = action == "range";
    set_box(f.Text15, range ? 4 : 9, (*v)[0]);
    set_box(f.Text15, range ? 5 : 8, (*v)[1]);
    (range ? cs.range_start_parameter : cs.add_start_parameter) = (*v)[0];
    (range ? cs.range_end_parameter : cs.add_end_parameter) = (*v)[1];
  } else if (action == "create") {
    // The question over an existing list is answered Yes.
    if (cs.correction_point_count > 0) run.boxes().queue(platform::kYes);
    click(6);
    print_records();
  } else if (action == "addpoints") {
    click(7);
    print_records();
  } else if (action == "add") {
    const auto v = numbers(in, 6, 1);
    if (!v) return wrong();
    const auto& a = *v;
    correction::anadir_punto(a[0], a[1], a[2], a[3], a[4], a[5], a.size() > 6 ? 1 : 0, a.size() > 6 ? a[6] : 0.0, 0, 0, 0);
    print_records();
  } else if (action == "delete") {
    std::vector<int> marks;
    int n = 0;
    while (in >> n) marks.push_back(n);
    click(8);
    mark(commands::SelectionFile::Corrections, cs.correction_point_count, marks);
    commands::uno_Click(16);
    print_records();
  } else if (action == "rest") {
    click(10);
    print_records();
  } else if (action == "fit") {
    const auto v = numbers(in, 5);
    if (!v) return wrong();
    f.Text13.at(1)->setText(QString::number((*v)[0], 'g', 17));
    f.Check1.at(3)->setChecked((*v)[1] != 0);
    f.Check1.at(2)->setChecked((*v)[2] != 0);
    set_box(f.Text12, 2, (*v)[3]);
    set_box(f.Text12, 3, (*v)[4]);
    click(2);
    print_fit();
    print_records();
  } else if (action == "store") {
    const int before = geometry::model().curve_count;
    click(5);
    const auto& g = geometry::model();
    for (int c = before + 1; c <= g.curve_count; ++c)
      toolkit::dump_curve("CURVE" + std::to_string(c), toolkit::blocks_of(g.curve_table.at(10, c) + 15));
  } else if (action == "savepoints") {
    const int before = frame::state().int_settings[frame::kStoredPointCount];
    click(3);
    print_stored_points(before + 1);
  } else if (action == "stored") {
    const auto v = numbers(in, 8);
    if (!v) return wrong();
    const auto& a = *v;
    const int before = frame::state().int_settings[frame::kStoredPointCount];
    auto& command = frame::command_state().current_command;
    const int kept = command;
    command = -132;
    std::string name;
    geometry::crea_punto(a[0], a[1], a[2], a[3], int(a[4]), a[5], a[6], a[7], a[5], a[6], a[7], name);
    command = kept;
    print_stored_points(before + 1);
  } else if (action == "assoc") {
    const auto v = numbers(in, 7);
    std::string direction;
    in >> direction;
    if (!v || (direction != "forward" && direction != "inverted")) return wrong();
    const auto& a = *v;
    cs.origin_curve = int(a[0]);
    cs.destination_curve = int(a[1]);
    auto& nm = geometry::numerics();
    nm.origin_start_parameter = a[2], nm.origin_end_parameter = a[3];
    nm.destination_start_parameter = a[4], nm.destination_end_parameter = a[5];
    cs.association_offset = a[6];
    cs.association_inverted = direction == "inverted" ? 1 : 0;
  } else if (action == "assocpoints") {
    correction::asociarCommand4_Click(1);
    const int n = frame::state().int_settings[frame::kStoredPointCount];
    std::vector<int> all;
    for (int k = 1; k <= n; ++k) all.push_back(k);
    mark(commands::SelectionFile::Points, n, all);
    commands::uno_Click(16);
    print_association();
  } else if (action == "associate" || action == "preview") {
    const int before = frame::state().int_settings[frame::kStoredPointCount];
    correction::asociarCommand4_Click(action == "associate" ? 2 : 5);
    print_association();
    if (action == "associate") print_stored_points(before + 1);
    for (const auto& p : correction::association_markers()) Line("marker").point("xyz", p).print();
  } else {
    wrong();
  }
}

}  // namespace

int main(int argc, char** argv) {
  return toolkit::run_script_tool(argc, argv, {"correction-run", "correction-run [--vda|--iges FILE] [--keep DIR] < SCRIPT", kCurveCorrection, toolkit::readers({"--vda", "--iges"}), run_line});
}
