// measure-dump displace POINTS EDITS
//
// POINTS: one measuring point a line, "x y z i j k" (nominal position and
// direction), become the point list of the curve-correction application
// (both point files and the grid of the panel misco). EDITS: one action a
// line, run as the panel and the displacement dialog run them:
//   mode 2D_NORM|2D-XY|3D    the dialog's mode button pressed
//   open ROW                 double click on the row's deviation cell
//   type x|y|z|total TEXT    the dialog's field typed (the coupling runs)
//   accept | cancel          the dialog's buttons
//   toggle ROW               double click on the row's "Fijo" cell
//   factor ROW TEXT          double click on the row's factor cell (row 0:
//                            every applied point), the box answered TEXT
// After each change of a point:
//   {"kind":"record","row","nominal","current","deviation","applied",
//    "parked","factor","in_use","same_in_both","grid":[10 texts]}
// after a typed field {"kind":"fields","texts":[x, y, z, total]}, for a
// refusal {"kind":"refused","text":n}, for another box {"kind":"message"}.

#include <QLineEdit>
#include <array>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "correction/measured_points.h"
#include "correction/state.h"
#include "forms/desplazamientos.h"
#include "forms/forms.h"
#include "frame/command_state.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "measurement/displacement.h"
#include "measurement/misco_panel.h"
#include "runtime/text.h"
#include "startup/start.h"
#include "toolkit/json_lines.h"
#include "toolkit/session.h"

namespace measure_dump {

namespace {

using toolkit::Line;
constexpr int kCurveCorrection = 17;

std::vector<std::array<double, 6>> read_points(const char* path, bool& ok) {
  std::vector<std::array<double, 6>> out;
  std::ifstream in(path);
  ok = bool(in);
  std::string line;
  while (ok && std::getline(in, line)) {
    std::istringstream words(line);
    std::array<double, 6> p{};
    int n = 0;
    while (n < 6 && words >> p[size_t(n)]) ++n;
    if (n == 0 && line.find_first_not_of(" \t\r") == std::string::npos) continue;
    if (n != 6) {
      std::cerr << "measure-dump: " << path << ": a point needs x y z i j k: " << line << "\n";
      ok = false;
    }
    out.push_back(p);
  }
  return out;
}

// The point list as the correction creates it: both files and the grid.
void lay_out(const std::vector<std::array<double, 6>>& points) {
  std::vector<correction::MeasuredPointRecord> records;
  forms::miscoForm& m = forms::misco();
  forms::FlexGrid& g = *m.flex1;
  g.set_rows(1);
  g.set_cols(10);
  // texts: 1536-1544
  const char* const fixed = "Fijo";
  for (int c = 0; c < 10; ++c) g.set_text(0, c, c == 4 ? fixed : frame::text(c < 4 ? 1536 + c : 1535 + c));
  for (size_t i = 0; i < points.size(); ++i) {
    const auto& p = points[i];
    correction::MeasuredPointRecord r;
    r.nominal_x = r.current_x = float(p[0]);
    r.nominal_y = r.current_y = float(p[1]);
    r.nominal_z = r.current_z = float(p[2]);
    r.direction_i = float(p[3]), r.direction_j = float(p[4]), r.direction_k = float(p[5]);
    records.push_back(r);
    const std::string n = std::to_string(i + 1);
    g.add_item(n + "\tP" + n + "\t   0.0   \t1\tNO\tSI");
  }
  correction::write_both_point_files(1, records);
  correction::state().correction_point_count = int(points.size());
  m.show();
}

void print_record(int row) {
  const int count = correction::state().correction_point_count;
  const auto a = correction::read_point_file(correction::kEnteredPointsFile, count);
  const auto b = correction::read_point_file(correction::kCompletedPointsFile, count);
  if (!a || row < 1 || row > int(a->size())) return;
  const auto& r = (*a)[size_t(row - 1)];
  const bool same = b && correction::measured_point_layout.encode(r) ==
                             correction::measured_point_layout.encode((*b)[size_t(row - 1)]);
  forms::FlexGrid& g = *forms::misco().flex1;
  std::vector<std::string> grid;
  for (int c = 0; c < 10; ++c) grid.push_back(toolkit::json_text(g.text(row, c)));
  Line("record")
      .integer("row", row)
      .point("nominal", {r.nominal_x, r.nominal_y, r.nominal_z})
      .point("current", {r.current_x, r.current_y, r.current_z})
      .number("deviation", r.deviation)
      .integer("applied", r.fix_state)
      .number("parked", r.stored_deviation)
      .number("factor", r.deviation_factor)
      .integer("in_use", r.in_fit)
      .boolean("same_in_both", same)
      .raw("grid", toolkit::json_array(grid))
      .print();
}

void double_click(int row, int col) {
  forms::FlexGrid& g = *forms::misco().flex1;
  g.set_current(row, col);
  measurement::flex1_DblClick();
}

}  // namespace

int displace(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: measure-dump displace POINTS EDITS\n";
    return 2;
  }
  bool ok = false;
  const auto points = read_points(argv[2], ok);
  if (!ok) return 1;
  std::ifstream edits(argv[3]);
  if (!edits) {
    std::cerr << "measure-dump: cannot read " << argv[3] << "\n";
    return 1;
  }
  int qt_argc = 1;
  toolkit::Session run(qt_argc, argv);
  if (!run.start(kCurveCorrection, startup::start_program)) return 1;
  if (!run.run("points", [&] { lay_out(points); })) return 1;
  auto& d = forms::Desplazamientos();
  std::string line;
  while (std::getline(edits, line)) {
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb)) continue;
    const size_t before = run.boxes().count();
    int changed = 0;
    bool all = false, fields = false;
    int refused = 0;
    const bool ran = run.run(verb.c_str(), [&] {
      if (verb == "mode") {
        std::string mode;
        words >> mode;
        const int index = mode == "3D" ? 2 : mode == "2D-XY" ? 1 : 0;
        // texts: 270-275
        if (!measurement::choose_deviation_mode("Option1_MouseDown", index, measurement::displacement_edit_point(),
                                                {272, 271, 270}, {273, 274, 275}, true))
          refused = 272 - index;
      } else if (verb == "open") {
        int row = 0;
        words >> row;
        d.hide();
        double_click(row, 2);
        if (!d.isVisible()) refused = 1288;
      } else if (verb == "type") {
        std::string which;
        words >> which;
        std::string text;
        std::getline(words, text);
        if (!text.empty() && text[0] == ' ') text.erase(0, 1);
        const int k = which == "x" ? 0 : which == "y" ? 1 : which == "z" ? 2 : 3;
        d.Text1.at(k)->setText(rt::to_qstring(rt::from_utf8(text)));
        fields = true;
      } else if (verb == "accept" || verb == "cancel") {
        changed = measurement::points_state().displaced_point_number;
        measurement::desplazamientos_command_Click(verb == "accept" ? 0 : 1);
      } else if (verb == "toggle") {
        words >> changed;
        double_click(changed, 4);
      } else if (verb == "factor") {
        std::string text;
        words >> changed >> text;
        run.boxes().queue(rt::from_utf8(text));
        double_click(changed, 3);
        all = changed == 0;
      } else {
        std::cerr << "measure-dump: unknown edit: " << line << "\n";
      }
    });
    if (!ran) return 1;
    if (refused != 0) {
      Line("refused").integer("text", refused).print();
      continue;
    }
    for (const std::string& m : run.messages_since(before)) Line("message").text("text", rt::from_utf8(m)).print();
    if (fields) {
      std::vector<std::string> texts;
      for (int k = 0; k <= 3; ++k) texts.push_back(toolkit::json_text(rt::from_qstring(d.Text1.at(k)->text())));
      Line("fields").raw("texts", toolkit::json_array(texts)).print();
    }
    if (all)
      for (int r = 1; r <= correction::state().correction_point_count; ++r) print_record(r);
    else if (changed > 0)
      print_record(changed);
  }
  return 0;
}

}  // namespace measure_dump
