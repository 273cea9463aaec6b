// path-run [--curve N] --radius R [--allowance A] [--side 1|2] [--lead-in D]
//          [--lead-out D] [--setting int:N=V|real:N=V|active:N=V]...
//          [--check-only] [--grid] [--contour-points] [--moves FILE] [--program FILE]
//          CONTOUR.vda
//
// Reads CONTOUR.vda through the VDA-FS reader into a fresh drive (every box
// answering its default), takes curve N (1) as the contour, enters the tool
// diameter 2R and the allowance as the machining commands do, and runs a
// single machining through the job driver. With --check-only it prepares
// the contour as the job driver's first step does (the whole sampled curve
// split, then the grid) and runs no job. Prints JSON lines by kind:
//   message    {number (in the message table, or null), text} per box
//   contour    {segments, steps, grid [level-1, level-2], closed}
//   with --grid: segment {n, a, b, element}, step {n, box, first, last},
//              grid {level, n, box, first, last}
//   move       per line "x1 y1 x2 y2" of --moves: {from, to, veriseg
//              {distance, interferes}, verisegu {...}, repass, crossing
//              {t, segment} or null}
//   element    {element, first, last, radius, curve} for each element the
//              job wrote or the ISO reader read from --program, then per
//              record point {element, record, code, xyz, ijk, centre, state};
//              per element its trajectory check, trajectory {element, min,
//              gouges [{record, xyz, distance, segment}]}, and for a program's
//              elements the retract check, turns {element, at [[x,y,z]...]}
//   zone       {n, start [segment, parameter], end [segment, parameter]} per
//              re-pass zone file repasu.<n> the job left (1 .. repass_count)
//   with --contour-points: contour_point {xyz, c, ij} per point of the point
//              list the job used (curv1.1mm, or curv1.crd for a closed
//              contour), after the further-loop search
//   result     {failed, cancelled, further_loop, repass_count}, last
// Exits 0 when the run ended, 1 when a file was refused or nothing started,
// 2 on a wrong command line.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cad_io/file_menu.h"
#include "commands/execution.h"
#include "commands/state.h"
#include "frame/command_state.h"
#include "frame/numbered_settings.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "machining/arc_tracing.h"
#include "machining/grid_check.h"
#include "machining/move_checks.h"
#include "machining/trajectory_check.h"
#include "frame/working_files.h"
#include "geometry/fitting.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "geometry/records.h"
#include "geometry/sampling.h"
#include "geometry/store.h"
#include "machining/contour_extraction.h"
#include "machining/contour_index.h"
#include "machining/contour_segments.h"
#include "machining/state.h"
#include "machining/tool_path_records.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "runtime/trap.h"
#include "startup/start.h"
#include "toolkit/json_lines.h"
#include "toolkit/script.h"
#include "toolkit/session.h"

namespace {

using toolkit::json_number;
using toolkit::Line;
using toolkit::number;

// The application whose commands machine a contour: contouring.
constexpr int kContouring = 18;
constexpr int kJobCommand = 39;
// A free channel for the tool's own reads.
constexpr int kToolChannel = 250;
// The message table, open while the program runs.
constexpr int kMessageChannel = 406;

struct Options {
  int curve = 1;
  std::optional<double> radius;
  double allowance = 0;
  int side = 1;
  std::optional<double> lead_in, lead_out;
  // kind ("int", "real", "active"), number, value
  std::vector<std::tuple<std::string, int, double>> settings;
  bool check_only = false, grid = false, contour_points = false;
  std::string moves, program, contour;
};

int usage(const char* why) {
  std::fprintf(stderr,
               "path-run: %s\nusage: path-run [--curve N] --radius R [--allowance A] [--side 1|2] [--lead-in D] "
               "[--lead-out D] [--setting int:N=V|real:N=V|active:N=V] [--check-only] [--grid] [--contour-points] "
               "[--moves FILE] "
               "[--program FILE] CONTOUR.vda\n",
               why);
  return 2;
}

// The command line; nothing (after a line on stderr) when it is wrong.
std::optional<Options> parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    auto real = [&]() -> std::optional<double> {
      const auto v = value();
      return v ? number(*v) : std::nullopt;
    };
    if (a == "--check-only") {
      o.check_only = true;
    } else if (a == "--grid") {
      o.grid = true;
    } else if (a == "--contour-points") {
      o.contour_points = true;
    } else if (a == "--curve" || a == "--side") {
      const auto v = real();
      if (!v || *v != std::floor(*v) || *v < 1 || (a == "--side" && *v > 2)) return usage(("bad " + a).c_str()), std::nullopt;
      (a == "--curve" ? o.curve : o.side) = int(*v);
    } else if (a == "--radius" || a == "--allowance" || a == "--lead-in" || a == "--lead-out") {
      const auto v = real();
      if (!v || (a == "--radius" && *v <= 0)) return usage(("bad " + a).c_str()), std::nullopt;
      if (a == "--radius") o.radius = v;
      else if (a == "--allowance") o.allowance = *v;
      else if (a == "--lead-in") o.lead_in = v;
      else o.lead_out = v;
    } else if (a == "--setting") {
      const auto v = value();
      const size_t colon = v ? v->find(':') : std::string::npos;
      const size_t eq = v ? v->find('=') : std::string::npos;
      if (colon == std::string::npos || eq == std::string::npos || eq < colon) return usage("bad --setting"), std::nullopt;
      const std::string kind = v->substr(0, colon);
      const auto n = number(v->substr(colon + 1, eq - colon - 1));
      const auto x = number(v->substr(eq + 1));
      const int limit = kind == "int" ? 150 : kind == "real" ? 100 : kind == "active" ? 14 : 0;
      if (!n || !x || *n != std::floor(*n) || *n < 1 || *n > limit) return usage("bad --setting"), std::nullopt;
      o.settings.emplace_back(kind, int(*n), *x);
    } else if (a == "--moves" || a == "--program") {
      const auto v = value();
      if (!v) return usage(("no file after " + a).c_str()), std::nullopt;
      (a == "--moves" ? o.moves : o.program) = *v;
    } else if (!a.empty() && a[0] != '-' && o.contour.empty()) {
      o.contour = a;
    } else {
      return usage(("unknown argument " + a).c_str()), std::nullopt;
    }
  }
  if (!o.radius) return usage("--radius is required"), std::nullopt;
  if (o.contour.empty()) return usage("no contour file"), std::nullopt;
  return o;
}

// The number of a text in the message table (the first record holding it),
// or nothing when the text is no whole record of it.
std::optional<int> text_number(const rt::Bytes& text) {
  static std::map<rt::Bytes, int> numbers;
  static bool read = false;
  if (!read) {
    read = true;
    rt::FileTable& f = rt::files();
    const int64_t count = f.is_open(kMessageChannel) ? f.record_count(kMessageChannel) : 0;
    // The table in one read; a record without its closing mark goes through
    // the program's own reader, which tells of it.
    const int slot = count > 0 ? f.record_length(kMessageChannel) : 0;
    const rt::Bytes table = count > 0 ? f.get_block(kMessageChannel, 1, count) : rt::Bytes();
    for (int n = 1; n <= count; ++n) {
      const std::string_view record = std::string_view(table).substr(size_t(n - 1) * size_t(slot), size_t(slot));
      const size_t mark = record.find('#');
      const rt::Bytes t = mark == std::string_view::npos ? frame::text(n) : rt::Bytes(record.substr(0, mark));
      if (!t.empty()) numbers.emplace(t, n);
    }
  }
  const auto it = numbers.find(text);
  if (it == numbers.end()) return std::nullopt;
  return it->second;
}

// {"kind":"message"} for each box shown from box `from` on (message boxes
// and the input boxes that carry the computation's warnings).
void print_messages(toolkit::Session& run, size_t from) {
  using Record = platform::ScriptedDialogs::Record;
  for (size_t i = from; i < run.boxes().count(); ++i) {
    const Record& rec = run.boxes().asked(i);
    if (rec.kind != Record::kMessage && rec.kind != Record::kInput) continue;
    const rt::Bytes text = rec.text();
    Line line("message");
    if (const auto n = text_number(text)) line.integer("number", *n);
    else line.raw("number", "null");
    line.text("text", text).print();
  }
}

std::string box_json(double x0, double y0, double x1, double y1) {
  return toolkit::json_array({json_number(x0), json_number(y0), json_number(x1), json_number(y1)});
}

// {"kind":"contour"}, and with --grid every segment, step and grid box, as
// the checks search them.
void print_contour(bool grid) {
  const machining::ContourIndex& c = machining::contour_index();
  Line("contour")
      .integer("segments", c.segment_records())
      .integer("steps", static_cast<long long>(c.steps().size()))
      .raw("grid", toolkit::json_array({std::to_string(c.level1().size()), std::to_string(c.level2().size())}))
      .boolean("closed", frame::state().int_settings[frame::kCurrentCurveClosed] == 1)
      .print();
  if (!grid) return;
  for (int n = 1; n <= c.segment_records(); ++n) {
    const machining::ContourSegmentRecord& s = c.segment(n);
    Line("segment")
        .integer("n", n)
        .point("a", {s.start_x, s.start_y, s.start_z})
        .point("b", {s.end_x, s.end_y, s.end_z})
        .integer("element", s.element)
        .print();
  }
  int n = 0;
  for (const machining::ContourStepRecord& s : c.steps())
    Line("step").integer("n", ++n).raw("box", box_json(s.x1, s.y1, s.x2, s.y2)).integer("first", s.first).integer("last", s.last).print();
  int level = 0;
  for (const auto* records : {&c.level1(), &c.level2()}) {
    ++level, n = 0;
    for (const machining::PathSampleRecord& r : *records)
      Line("grid")
          .integer("level", level)
          .integer("n", ++n)
          .raw("box", box_json(r.min_x, r.min_y, r.max_x, r.max_y))
          .integer("first", r.first_record)
          .integer("last", r.last_record)
          .print();
  }
}

// The moves of --moves, one "x1 y1 x2 y2" a line; nothing when a line is
// not four numbers.
std::optional<std::vector<std::array<double, 4>>> read_moves(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::vector<std::array<double, 4>> out;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::array<double, 4> m{};
    std::string w;
    size_t k = 0;
    while (words >> w) {
      const auto v = number(w);
      if (!v || k >= 4) return std::nullopt;
      m[k++] = *v;
    }
    if (k == 0) continue;
    if (k != 4) return std::nullopt;
    out.push_back(m);
  }
  return out;
}

// {"kind":"move"} for one move of --moves: the gouge check of single moves
// (veriseg), the grid check (verisegu), the re-pass path check and the
// first crossing of the contour, each asked silently.
void print_move(const std::array<double, 4>& mv) {
  frame::State& s = frame::state();
  machining::State& m = machining::state();
  auto& rs = s.real_settings;
  auto check = [&](void (*run)()) {
    rs[frame::kCheckedMoveStart] = mv[0], rs[frame::kCheckedMoveStart + 1] = mv[1];
    rs[frame::kCheckedMoveEnd] = mv[2], rs[frame::kCheckedMoveEnd + 1] = mv[3];
    m.gouge_verdict = 0;
    m.silent_check = 1;
    run();
    m.silent_check = 0;
    const std::string out = toolkit::json_object({{"distance", json_number(rs[frame::kCheckedMoveClearance])},
                                                  {"interferes", m.gouge_verdict == 1 ? "true" : "false"}});
    m.gouge_verdict = 0;
    return out;
  };
  const std::string seg = check(machining::veriseg), segu = check(machining::verisegu);
  double repass = 0;
  m.silent_check = 1;
  machining::check_repass_path(mv[0], mv[1], mv[2], mv[3], repass);
  m.silent_check = 0;
  const machining::LineCrossing c = machining::first_line_crossing(
      machining::contour_index(), {mv[0], mv[1]}, {mv[2], mv[3]}, m.active_range_first_segment, m.active_range_last_segment);
  const std::string crossing =
      c.segment == 0 ? "null" : toolkit::json_object({{"t", json_number(c.t)}, {"segment", std::to_string(c.segment)}});
  Line("move").raw("from", toolkit::json_array({json_number(mv[0]), json_number(mv[1])}))
      .raw("to", toolkit::json_array({json_number(mv[2]), json_number(mv[3])}))
      .raw("veriseg", seg)
      .raw("verisegu", segu)
      .number("repass", repass)
      .raw("crossing", crossing)
      .print();
}

// {"kind":"trajectory"} of one element's trajectory check.
void print_trajectory(int element, const machining::TrajectoryReport& r) {
  std::vector<std::string> gouges;
  for (const machining::TrajectoryGouge& g : r.gouges)
    gouges.push_back(toolkit::json_object({{"record", std::to_string(g.record)},
                                           {"xyz", toolkit::json_array({json_number(g.x), json_number(g.y), json_number(g.z)})},
                                           {"distance", json_number(g.distance)},
                                           {"segment", g.has_segment ? std::to_string(g.segment) : "null"}}));
  Line("trajectory").integer("element", element).number("min", r.min).raw("gouges", toolkit::json_array(gouges)).print();
}

// {"kind":"turns"} of one element's retract check.
void print_turns(int element, const std::vector<machining::ElementPoint>& turns) {
  std::vector<std::string> at;
  for (const auto& p : turns) at.push_back(toolkit::json_array({json_number(p.x), json_number(p.y), json_number(p.z)}));
  Line("turns").integer("element", element).raw("at", toolkit::json_array(at)).print();
}

// The element records of regs44.dat and the point records of reg44.dat.
struct PathElement {
  int number = 0;
  machining::ToolPathIndexRecord index;
};

std::vector<PathElement> read_elements(int from, int to) {
  std::vector<PathElement> out;
  if (to < from || !rt::file_exists(machining::kToolPathIndexFile)) return out;
  rt::FileTable& f = rt::files();
  f.close(kToolChannel);
  f.open_random(kToolChannel, machining::kToolPathIndexFile, machining::kToolPathSlot);
  for (int e = from; e <= to && e <= f.record_count(kToolChannel); ++e)
    out.push_back({e, machining::tool_path_index_layout.decode(f.get(kToolChannel, e))});
  f.close(kToolChannel);
  return out;
}

// {"kind":"element"} and its {"kind":"point"} lines; the tool centre is the
// point moved by the element's radius (tool radius and both allowances)
// along its stored direction.
void print_element(const PathElement& e) {
  const machining::ToolPathIndexRecord& x = e.index;
  const double radius = double(x.tool_radius) + x.allowance_a + x.allowance_b;
  Line("element")
      .integer("element", e.number)
      .integer("first", x.first_record)
      .integer("last", x.last_record)
      .number("radius", radius)
      .integer("curve", x.contour_curve)
      .print();
  if (!rt::file_exists(machining::kToolPathPointsFile)) return;
  rt::FileTable& f = rt::files();
  f.close(kToolChannel);
  f.open_random(kToolChannel, machining::kToolPathPointsFile, machining::kToolPathSlot);
  const int64_t held = f.record_count(kToolChannel);
  // The element's records in one read: a long element has tens of thousands.
  const int first = std::max(x.first_record, 1);
  const int64_t count = std::min<int64_t>(x.last_record, held) - first + 1;
  const rt::Bytes block = count > 0 ? f.get_block(kToolChannel, first, count) : rt::Bytes();
  for (int r = first; r <= x.last_record && r <= held; ++r) {
    const machining::ToolPathRecord p = machining::tool_path_point_layout.decode(
        std::string_view(block).substr(size_t(r - first) * machining::kToolPathSlot, machining::kToolPathSlot));
    if (p.code < 0) continue;  // a program line
    Line("point")
        .integer("element", e.number)
        .integer("record", r)
        .integer("code", p.code)
        .point("xyz", {p.x, p.y, p.z})
        .point("ijk", {p.dir_x, p.dir_y, p.dir_z})
        .point("centre", {p.x + radius * p.dir_x / 1000, p.y + radius * p.dir_y / 1000, p.z + radius * p.dir_z / 1000})
        .integer("state", p.check_state)
        .print();
  }
  f.close(kToolChannel);
}

// The tool, side, leads and settings of the command line, entered as the
// machining commands enter them.
void enter_job(const Options& o) {
  machining::State& m = machining::state();
  frame::State& s = frame::state();
  m.machining_tool_radius = *o.radius;
  m.machining_allowance_a = o.allowance;
  m.machining_allowance_b = 0;
  machining::use_tool_radius();
  machining::set_tool_side(o.side);
  const int c = o.curve;
  geometry::Model& g = geometry::model();
  if (c <= g.curve_state_table.last_curve() && g.curve_state_table.width() >= 20) g.curve_state_table.at(20, c) = o.side;
  if (o.lead_in) m.pass_limit_a = m.pass_step_a = std::max(*o.lead_in, 0.01);
  if (o.lead_out) m.pass_limit_b = m.pass_step_b = std::max(*o.lead_out, 0.01);
  for (const auto& [kind, n, v] : o.settings) {
    if (kind == "int") s.int_settings[size_t(n)] = int(v);
    else if (kind == "real") s.real_settings[size_t(n)] = v;
    else {
      double* reals[] = {&s.active_param_1, nullptr, &s.active_param_3, &s.safety_plane_z, nullptr, nullptr,
                         &s.path_output_z, nullptr, &s.active_param_9, &s.active_param_10, &s.active_param_11,
                         nullptr, nullptr, &s.active_param_14};
      int* wholes[] = {nullptr, &s.active_param_2, nullptr, nullptr, &s.active_param_5, &s.active_param_6, nullptr,
                       &s.active_param_8, nullptr, nullptr, nullptr, nullptr, &s.active_param_13, nullptr};
      if (double* r = reals[n - 1]) *r = v;
      else if (int* w = wholes[n - 1]) *w = int(v);
    }
  }
}

// The contour as the job driver's first step prepares it: the curve's own
// sampled points split whole, then the grid over them.
void prepare_whole_curve(int curve) {
  rt::Trap t("path-run ");
  bool copied = false;
  t([&] { copied = machining::copy_cached_points(curve); });
  if (!copied) return;
  machining::State& m = machining::state();
  m.whole_curve_split = 1;
  t([] { machining::tramossolo(); });
  t([] { machining::cuadricula(); });
  m.whole_curve_split = 0;
}

// Reads a program through the ISO reader (its file dialog answering the
// program's path in the temp folder).
bool read_program(toolkit::Session& run, const std::string& file) {
  const std::string program_path = frame::temp_path("program.iso");
  run.put_file(file, program_path);
  run.boxes().queue(rt::Bytes(program_path));
  return run.run("the ISO reader", [] { cad_io::leeiso_Click(); });
}

// The four values of re-pass zone file n, as the job driver reads them.
void print_zone(int n) {
  std::vector<double> v;
  const rt::Bytes text = rt::file_bytes(machining::repass_path(n));
  size_t at = 0;
  while (at < text.size() && v.size() < 4) {
    while (at < text.size() && (text[at] == '\r' || text[at] == '\n' || text[at] == ' ' || text[at] == ',')) ++at;
    size_t end = at;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n' && text[end] != ',') ++end;
    if (end > at) v.push_back(rt::read_number(text.substr(at, end - at)));
    at = end;
  }
  while (v.size() < 4) v.push_back(std::nan(""));
  Line("zone")
      .integer("n", n)
      .raw("start", toolkit::json_array({json_number(v[0]), json_number(v[1])}))
      .raw("end", toolkit::json_array({json_number(v[2]), json_number(v[3])}))
      .print();
}

// The point list the job's contour came from.
void print_contour_points() {
  const bool closed = frame::state().int_settings[frame::kCurrentCurveClosed] == 1;
  const rt::Bytes path = closed ? rt::Bytes(machining::kCoordinateListFile) : rt::Bytes(geometry::kSampledPath);
  std::vector<machining::ListPoint> points;
  int64_t bad = 0;
  if (!machining::parse_point_list(rt::file_bytes(path), points, bad)) return;
  for (const auto& p : points)
    Line("contour_point")
        .raw("xyz", toolkit::json_array({json_number(p.x), json_number(p.y), json_number(p.z)}))
        .integer("c", p.c)
        .raw("ij", toolkit::json_array({json_number(p.i), json_number(p.j)}))
        .print();
}

}  // namespace

int main(int argc, char** argv) {
  // Declared first: every return below ends the run in the program's order.
  toolkit::Session run(argc, argv);
  const std::optional<Options> parsed = parse(argc, argv);
  if (!parsed) return 2;
  const Options& o = *parsed;
  for (const std::string* file : {&o.contour, &o.program, &o.moves}) {
    if (!file->empty() && !toolkit::file_head(*file)) {
      std::fprintf(stderr, "path-run: cannot read %s\n", file->c_str());
      return 1;
    }
  }
  std::vector<std::array<double, 4>> moves;
  if (!o.moves.empty()) {
    const auto read = read_moves(o.moves);
    if (!read) return usage("a line of the moves file is not four numbers");
    moves = *read;
  }

  if (!run.start(kContouring, startup::start_program)) return 1;
  const std::string contour_path = frame::temp_path("contour.vda");
  run.put_file(o.contour, contour_path);
  run.boxes().queue(rt::Bytes(contour_path));
  size_t seen = run.boxes().count();
  if (!run.run("the VDA-FS reader", cad_io::gesvdb_new)) return 1;
  print_messages(run, seen);
  seen = run.boxes().count();
  if (!toolkit::choose_contour(run, o.curve)) {
    print_messages(run, seen);
    std::fprintf(stderr, "path-run: no curve %d in %s\n", o.curve, o.contour.c_str());
    return 1;
  }
  frame::State& s = frame::state();
  // A curve the sampling refused (it said why) leaves nothing to machine.
  const auto& states = geometry::model().curve_state_table;
  if (geometry::sampling_refused() && o.curve <= states.last_curve() && states.at(8, o.curve) == 0) {
    print_messages(run, seen);
    Line("result")
        .boolean("failed", true)
        .boolean("cancelled", false)
        .boolean("further_loop", false)
        .integer("repass_count", 0)
        .print();
    return 0;
  }
  enter_job(o);

  const int elements_before = s.int_settings[frame::kToolPathElementCount];
  bool ended = true;
  if (o.check_only) {
    ended = run.run("the contour preparation", [&] { prepare_whole_curve(o.curve); });
  } else {
    frame::command_state().current_command = kJobCommand;
    // Yes to the job's question on the tool, as the user gives it.
    run.boxes().queue(platform::kYes);
    ended = run.run("the job", [] { commands::tratamiento(); });
  }
  print_messages(run, seen);
  if (!ended) return 1;
  seen = run.boxes().count();
  print_contour(o.grid);
  print_messages(run, seen);
  for (const auto& m : moves) print_move(m);

  const int elements_after_job = s.int_settings[frame::kToolPathElementCount];
  for (const PathElement& e : read_elements(elements_before + 1, elements_after_job)) {
    print_element(e);
    // The job's trajectory check, as the job driver ran it.
    seen = run.boxes().count();
    machining::TrajectoryReport r;
    if (run.run("the trajectory check", [&] { r = machining::veritray(e.number); })) print_trajectory(e.number, r);
    print_messages(run, seen);
  }
  if (!o.program.empty()) {
    seen = run.boxes().count();
    const bool read = read_program(run, o.program);
    print_messages(run, seen);
    if (!read) return 1;
    const std::vector<PathElement> program = read_elements(elements_after_job + 1, s.int_settings[frame::kToolPathElementCount]);
    // Commands 169 and 170 on each element of the program.
    for (const PathElement& e : program) {
      print_element(e);
      seen = run.boxes().count();
      machining::TrajectoryReport r;
      std::vector<machining::ElementPoint> turns;
      frame::command_state().current_command = 169;
      // A program's element names no contour: the check asks for the curve
      // and the tool radius, answered with those of the command line.
      if (e.index.contour_curve == 0) {
        run.boxes().queue(rt::Bytes(std::to_string(o.curve)));
        run.boxes().queue(rt::Bytes(json_number(*o.radius)));
      }
      if (run.run("the trajectory check", [&] { r = machining::veritray(e.number); })) print_trajectory(e.number, r);
      frame::command_state().current_command = 170;
      if (run.run("the retract check", [&] { turns = machining::veriretro(e.number); })) print_turns(e.number, turns);
      frame::command_state().current_command = 0;
      print_messages(run, seen);
    }
  }

  const machining::State& m = machining::state();
  for (int n = 1; n <= m.repass_count; ++n) print_zone(n);
  if (o.contour_points) print_contour_points();
  const auto& st = geometry::model().curve_state_table;
  const int loop_field = machining::tool_side_sign() == -1 ? 12 : 11;
  const bool further_loop =
      o.curve <= st.last_curve() && st.width() >= 17 && st.at(loop_field, o.curve) == 1;
  Line("result")
      .boolean("failed", !o.check_only && (s.int_settings[frame::kMachiningFailed] == 1 || m.job_stopped == 1))
      .boolean("cancelled", commands::state().long_operation_state == -1)
      .boolean("further_loop", further_loop)
      .integer("repass_count", m.repass_count)
      .print();
  return 0;
}
