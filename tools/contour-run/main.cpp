// contour-run [--vda|--iges|--iso|--tnc FILE] [--keep DIR] < SCRIPT
//
// Starts the contouring application on a fresh drive, reads FILE through its
// file menu (the file dialog answers FILE, every other box its default; no
// FILE: an empty drive), then runs SCRIPT from stdin, one action a line, and
// prints JSON lines: {"kind":"action","text"} for each action, then what the
// action produced. Used by the tests and to compare contour preparation with
// other tools. --keep DIR copies the working files into DIR at the end.
//
// Actions:
//   contour N                   the contour choice (settings 19, 69, 11, 51)
//   stretch A FA B FB [whole]   the stretch in the curve's parameter record
//   side 1|2                    the tool side
//   reversed 0|1                the normal-reversal option
//   tool R A B [IN OUT]         tool radius and the two allowances, and the
//                               lead-in and lead-out distances (10 unless given)
//   zone A FA B FB              the zone of a zone job; the next job runs as command 45
//   extract                     the contour extraction, as the job driver runs it
//   reverse                     command 53
//   arc MODE SX SY Z CX CY EX EY [s23= s24= s44= s47= s60= s75= s78= nc= sign= clockwise= record=]
//   draw                        the tool drawing on a recording surface
//   job                         a machining job (command 39)
//   loops                       the job driver's further-loop search on the contour and side
// Exits 2 on a wrong command line, 1 when the program ended or the reader
// refused FILE; a wrong script line prints a message and the run goes on.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "startup/start.h"
#include "cad_io/file_menu.h"
#include "cad_io/iges_menu.h"
#include "commands/execution.h"
#include "frame/command_state.h"
#include "frame/state.h"
#include "frame/working_files.h"
#include "geometry/fitting.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "machining/arc_tracing.h"
#include "machining/contour_records.h"
#include "machining/further_loops.h"
#include "machining/path_records.h"
#include "machining/jobs.h"
#include "machining/state.h"
#include "machining/tool_drawing.h"
#include "machining/tool_path_records.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "runtime/trap.h"
#include "toolkit/json_lines.h"
#include "toolkit/script.h"
#include "toolkit/session.h"
#include "view/canvas.h"
#include "view/painting.h"

namespace {

namespace fs = std::filesystem;
using toolkit::json_number;
using toolkit::Line;
using toolkit::numbers;
using toolkit::print_message;

// The application whose file menu reads FILE and whose commands the script
// runs: contouring.
constexpr int kContouring = 18;
// Command 53 of the command runner: the contour reversed.
constexpr int kReverseCommand = 53;
// A free channel for the tool's own reads.
constexpr int kToolChannel = 250;

int contour_curve() { return std::abs(frame::state().int_settings[frame::kCurrentCurve]); }

// Record c of curvas.par, read and (when `change` is given) written back.
geometry::CurveParameterRecord parameter_record(int c,
                                                const std::function<void(geometry::CurveParameterRecord&)>& change = {}) {
  rt::FileTable& f = rt::files();
  f.close(kToolChannel);
  f.open_random(kToolChannel, geometry::kCurveParametersPath, geometry::kCurveParameterSlot);
  geometry::CurveParameterRecord rec = geometry::decode_curve_parameters(f.get(kToolChannel, c));
  if (change) {
    change(rec);
    f.put(kToolChannel, c, geometry::encode_curve_parameters(rec));
  }
  f.close(kToolChannel);
  return rec;
}

// {"kind":"parameters"}: the contour's record, side and table rows; nothing
// without a contour.
void print_parameters() {
  const int c = contour_curve();
  if (c == 0) return;
  const geometry::CurveParameterRecord rec = parameter_record(c);
  const geometry::Model& g = geometry::model();
  std::vector<std::string> state, ends;
  if (c <= g.curve_state_table.last_curve())
    for (int k = 0; k <= g.curve_state_table.width(); ++k) state.push_back(std::to_string(g.curve_state_table.at(k, c)));
  if (c <= g.curve_end_table.last_curve())
    for (int k = 9; k <= 20 && k <= g.curve_end_table.width(); ++k) ends.push_back(json_number(g.curve_end_table.at(k, c)));
  Line("parameters")
      .integer("curve", c)
      .integer("start_index", rec.head.first_segment)
      .number("start_fraction", rec.head.start_parameter)
      .integer("end_index", rec.head.last_segment)
      .number("end_fraction", rec.head.end_parameter)
      .raw("elements", toolkit::json_array({std::to_string(rec.tail.start_option), std::to_string(rec.tail.end_option)}))
      .integer("whole", rec.tail.whole_curve)
      .integer("tool_side", machining::state().tool_side)
      .raw("state", toolkit::json_array(state))
      .raw("ends", toolkit::json_array(ends))
      .print();
}

// The lines of a text file as read by the program; nothing when it is missing.
std::vector<rt::Bytes> text_lines(const rt::Bytes& path) {
  std::vector<rt::Bytes> out;
  rt::FileTable& f = rt::files();
  if (!rt::file_exists(path)) return out;
  f.close(kToolChannel);
  f.open_input(kToolChannel, path);
  while (!f.eof(kToolChannel)) out.push_back(f.line_input(kToolChannel));
  f.close(kToolChannel);
  return out;
}

// The comma-separated numbers of a point line, as JSON.
std::string values_of(const rt::Bytes& line) {
  std::vector<std::string> values;
  std::istringstream in{std::string(line)};
  std::string field;
  while (std::getline(in, field, ',')) values.push_back(json_number(rt::read_number(field)));
  return toolkit::json_array(values);
}

// The point files after an extraction or a reversal: curv1.1mm, the valid
// contour points of paradib.mun, paradib.num and curv1.crd.
void print_point_files() {
  int n = 0;
  for (const rt::Bytes& line : text_lines(geometry::kSampledPath))
    Line("list").integer("n", ++n).raw("values", values_of(line)).print();
  const int count = machining::state().contour_point_count;
  if (count > 0 && rt::file_exists(machining::kContourRecordsPath)) {
    rt::FileTable& f = rt::files();
    f.close(kToolChannel);
    f.open_random(kToolChannel, machining::kContourRecordsPath, machining::kContourRecord);
    for (int r = 1; r <= count; ++r) {
      const machining::ContourPointRecord p = machining::contour_point_layout.decode(f.get(kToolChannel, r));
      Line("contour_point")
          .integer("n", r)
          .point("xyz", {p.x, p.y, p.z})
          .integer("c", p.element)
          .point("ijk", {p.i, p.j, p.k})
          .integer("s", p.signed_element)
          .number("r", p.radius)
          .number("u", p.further)
          .integer("w", p.running)
          .print();
    }
    f.close(kToolChannel);
  }
  for (const rt::Bytes& line : text_lines(geometry::kContourDumpPath)) Line("contour_line").text("text", line).print();
  for (const rt::Bytes& line : text_lines(machining::kCoordinateListFile)) Line("crd").raw("values", values_of(line)).print();
}

// ---------------------------------------------------------------- actions on this tree's routines

// The contour choice as the panel accepts it: the curve sampled into its
// point list when it has none yet, and the settings loaded with it.
void choose(toolkit::Session& run, int n) {
  if (n < 1 || n > geometry::model().curve_count) return print_message("no curve " + std::to_string(n));
  if (toolkit::choose_contour(run, n)) print_parameters();
}

void set_stretch(const std::vector<double>& v, bool whole) {
  const int c = contour_curve();
  if (c == 0) return print_message("no contour");
  parameter_record(c, [&](geometry::CurveParameterRecord& rec) {
    rec.head.first_segment = int32_t(v[0]);
    rec.head.start_parameter = float(v[1]);
    rec.head.last_segment = int32_t(v[2]);
    rec.head.end_parameter = float(v[3]);
    rec.tail.whole_curve = whole ? 1 : 0;
  });
  frame::state().int_settings[frame::kContourPointsCurrent] = 0;
  print_parameters();
}

// The side of the program and of the contour's curve (which the reversal
// takes it from).
void set_side(int side) {
  machining::set_tool_side(side);
  const int c = contour_curve();
  geometry::Model& g = geometry::model();
  if (c != 0 && c <= g.curve_state_table.last_curve() && g.curve_state_table.width() >= 20)
    g.curve_state_table.at(20, c) = side;
  frame::state().int_settings[frame::kContourPointsCurrent] = 0;
}

void set_reversed(int reversed) {
  frame::state().int_settings[frame::kContourOption] = reversed;
  const int c = contour_curve();
  if (c != 0) parameter_record(c, [&](geometry::CurveParameterRecord& rec) { rec.head.contour_option = int16_t(reversed); });
  frame::state().int_settings[frame::kContourPointsCurrent] = 0;
}

void set_tool(const std::vector<double>& v) {
  machining::State& m = machining::state();
  m.machining_tool_radius = v[0];
  m.machining_allowance_a = v[1];
  m.machining_allowance_b = v[2];
  geometry::model().current_radius = v[0] + v[1] + v[2];
  // The lead distances of the machining command, when given.
  if (v.size() == 5) {
    m.pass_limit_a = m.pass_step_a = std::max(v[3], 0.01);
    m.pass_limit_b = m.pass_step_b = std::max(v[4], 0.01);
  }
}

void reverse(toolkit::Session& run) {
  frame::command_state().current_command = kReverseCommand;
  run.run("the reversal", [] { commands::tratamiento(); });
  print_point_files();
  print_parameters();
}

// ---------------------------------------------------------------- actions on the machining routines

struct Zone {
  int start_point = 0, end_point = 0;
  double start_param = 0, end_param = 0;
};

// Set by `zone`: the next extract or job runs as the zone job (command 45)
// instead of command 39.
bool zone_pending = false;
constexpr int kJobCommand = 39;
constexpr int kZoneJobCommand = 45;

// The zone of a zone job in the job driver's fields.
void set_zone(const Zone& zone) {
  machining::State& m = machining::state();
  m.zone_start_point = zone.start_point;
  m.zone_end_point = zone.end_point;
  m.zone_start_param = zone.start_param;
  m.zone_end_param = zone.end_param;
  zone_pending = true;
}

// The extraction as the job driver runs it (cogeori_cerrada first for a
// closed contour whose segment files are out of date, then cogeori), then
// the files. A zone given before makes it a zone extraction.
void extract(toolkit::Session& run) {
  frame::command_state().current_command = zone_pending ? kZoneJobCommand : kJobCommand;
  const int curve = std::abs(frame::state().int_settings[frame::kCurrentCurve]);
  run.run("the extraction", [&] {
    rt::Trap t("extract ");
    machining::extract_contour(t, curve);
  });
  print_point_files();
  print_parameters();
}

struct ArcRequest {
  int mode = 0;
  double sx = 0, sy = 0, z = 0, cx = 0, cy = 0, ex = 0, ey = 0;
  // s23, s24, s44, s47, s60, s75, s78 (int_settings), nc, sign, clockwise, record.
  std::map<std::string, double> options;
};

const std::vector<std::string>& arc_option_names() {
  static const std::vector<std::string> names = {"s23", "s24", "s44", "s47", "s60",  "s75",
                                                 "s78", "nc",  "sign", "clockwise", "record"};
  return names;
}

void print_arc_point(const std::array<double, 3>& xyz, const std::array<double, 3>& normal) {
  Line("arc_point").point("xyz", xyz).point("normal", normal).print();
}
void print_segment(int record, const std::array<double, 3>& start, const std::array<double, 3>& end, int element,
                   const std::array<double, 3>& normal, double radius) {
  Line("segment")
      .integer("record", record)
      .point("start", start)
      .point("end", end)
      .integer("element", element)
      .point("normal", normal)
      .number("radius", radius)
      .print();
}
void print_arc_result(int verdict, int nc_arc_mode, const std::array<double, 3>& end) {
  Line("arc_result").integer("verdict", verdict).integer("nc_arc_mode", nc_arc_mode).point("end", end).print();
}

// A recording surface standing in for Picture1 while it lives.
struct RecordedPicture {
  view::RecordingCanvas canvas;
  std::map<int, view::LineControl> lines;
  view::PictureRedirect redirect{{&canvas, &lines, nullptr}};
};

// machining::circulo1 with the request's switches on a fresh tramos.dat:
// the points it traced on any road (arc_point), the segments it wrote
// (segment) and its verdict. The switches and the side hold for this arc only; a
// switch not given is 0.
void arc(toolkit::Session& run, const ArcRequest& request) {
  frame::State& s = frame::state();
  machining::State& m = machining::state();
  auto option = [&](const char* key) {
    const auto it = request.options.find(key);
    return it == request.options.end() ? 0 : int(it->second);
  };
  const std::pair<const char*, frame::IntSetting> switches[] = {
      {"s23", frame::kArcTraceMode},  {"s24", frame::kArcDrawPoints}, {"s44", frame::kArcDrawOnly},
      {"s47", frame::kArcSegmentCheck}, {"s60", frame::kArcDrawBlack}, {"s75", frame::kArcFourPoints},
      {"s78", frame::kArcAnnounceGouge}};
  std::vector<int> kept_settings;
  for (const auto& [key, setting] : switches) {
    kept_settings.push_back(s.int_settings[setting]);
    s.int_settings[setting] = option(key);
  }
  const int kept_sign = machining::tool_side_sign();
  if (request.options.count("sign")) geometry::numerics().tool_side_sign = option("sign") < 0 ? -1 : 1;
  m.nc_arc_mode = option("nc");
  m.gouge_verdict = 0;

  machining::ArcArgs a;
  a.arc_mode = request.mode;
  a.start_x = request.sx, a.start_y = request.sy, a.arc_z = request.z;
  a.centre_x = request.cx, a.centre_y = request.cy;
  a.end_x = request.ex, a.end_y = request.ey;
  a.clockwise = option("clockwise");
  a.segment_record = std::max(0, option("record"));
  const int first_record = a.segment_record + 1;

  // channel 5 is the routine's segment file; the tool opened it, the tool
  // closes it.
  constexpr int kSegmentsChannel = 5;
  rt::FileTable& f = rt::files();
  std::vector<machining::ArcPoint> points;
  std::vector<std::pair<int, machining::SegmentRecord>> segments;
  run.run("the arc tracing", [&] {
    f.close(kSegmentsChannel);
    if (rt::file_exists(machining::kSegmentsFile)) rt::kill(machining::kSegmentsFile);
    f.open_random(kSegmentsChannel, machining::kSegmentsFile, machining::kSegmentSlot);
    {
      RecordedPicture picture;
      machining::circulo1(a, &points);
    }
    for (int r = first_record; r <= a.segment_record; ++r)
      segments.emplace_back(r, machining::segment_layout.decode(f.get(kSegmentsChannel, r)));
    f.close(kSegmentsChannel);
  });
  for (const machining::ArcPoint& p : points) print_arc_point({p.x, p.y, p.z}, {p.nx, p.ny, 0});
  for (const auto& [r, seg] : segments)
    print_segment(r, seg.start, seg.end, seg.kind, {seg.end_normal[0], seg.end_normal[1], 0}, seg.start_r);
  print_arc_result(m.gouge_verdict, m.nc_arc_mode, {a.end_x, a.end_y, a.arc_z});

  for (size_t k = 0; k < std::size(switches); ++k) s.int_settings[switches[k].second] = kept_settings[k];
  geometry::numerics().tool_side_sign = kept_sign;
  m.nc_arc_mode = 0;
}

void print_primitives(const std::vector<view::Primitive>& ops) {
  for (const view::Primitive& p : ops) {
    if (p.kind == view::Primitive::kCircle) {
      Line("circle").number("x", p.x1).number("y", p.y1).number("radius", p.radius).integer("colour", p.colour).print();
    } else if (p.kind == view::Primitive::kLine || p.kind == view::Primitive::kLineTo || p.kind == view::Primitive::kForeLine) {
      Line("line")
          .number("x1", p.x1)
          .number("y1", p.y1)
          .number("x2", p.x2)
          .number("y2", p.y2)
          .integer("colour", p.colour)
          .print();
    }
  }
}

// machining::dibutil on a recording surface, its lines and circles.
void draw(toolkit::Session& run) {
  RecordedPicture picture;
  run.run("the tool drawing", [] { machining::dibutil(); });
  print_primitives(picture.canvas.ops);
}

// The records of the tool path: {"kind":"path_element"} per record of
// regs44.dat, {"kind":"path_point"} or {"kind":"path_text"} per record of
// reg44.dat.
void print_tool_path() {
  rt::FileTable& f = rt::files();
  const frame::State& s = frame::state();
  auto records = [&](const frame::TempFile& file, int count, const std::function<void(int, const rt::Bytes&)>& each) {
    if (count <= 0 || !rt::file_exists(file)) return;
    f.close(kToolChannel);
    f.open_random(kToolChannel, file, machining::kToolPathSlot);
    for (int r = 1; r <= count; ++r) each(r, f.get(kToolChannel, r));
    f.close(kToolChannel);
  };
  records(machining::kToolPathIndexFile, s.int_settings[frame::kToolPathElementCount], [](int r, const rt::Bytes& b) {
    const machining::ToolPathIndexRecord e = machining::tool_path_index_layout.decode(b);
    Line("path_element")
        .integer("n", r)
        .integer("element_kind", e.element_kind)
        .number("tool_radius", e.tool_radius)
        .integer("first", e.first_record)
        .integer("last", e.last_record)
        .integer("shown", e.element_flag)
        .integer("job_flag", e.job_flag)
        .integer("contour_curve", e.contour_curve)
        .number("allowance_a", e.allowance_a)
        .number("allowance_b", e.allowance_b)
        .print();
  });
  records(machining::kToolPathPointsFile, s.int_settings[frame::kToolPathRecordCount], [](int r, const rt::Bytes& b) {
    const machining::ToolPathRecord p = machining::tool_path_point_layout.decode(b);
    if (p.code < 0) {
      const machining::ToolPathTextRecord t = machining::tool_path_text_layout.decode(b);
      Line("path_text").integer("n", r).text("text", rt::trim(t.text.str())).print();
      return;
    }
    Line("path_point")
        .integer("n", r)
        .integer("code", p.code)
        .point("xyz", {p.x, p.y, p.z})
        .point("dir", {p.dir_x, p.dir_y, p.dir_z})
        .integer("path_state", p.path_state)
        .integer("check_state", p.check_state)
        .print();
  });
}

// A machining job as the command execution runs it (command 39, or 45
// after `zone`), then the tool path and the point files.
void job(toolkit::Session& run) {
  frame::command_state().current_command = zone_pending ? kZoneJobCommand : kJobCommand;
  if (zone_pending) {
    // The zone job: one operation of the tool in force on the zone given,
    // as the panel prepares a job.
    auto& is = frame::state().int_settings;
    is[frame::kContourCurve] = std::abs(is[frame::kCurrentCurve]);
    is[frame::kContourPointsCurrent] = 0;
    run.run("the job", [] {
      int result = 0;
      machining::machine_zone(result);
    });
  } else {
    // Yes to the job's question on the tool, as the user gives it.
    run.boxes().queue(platform::kYes);
    run.run("the job", [] { commands::tratamiento(); });
  }
  zone_pending = false;
  print_tool_path();
  print_point_files();
}

// The job driver's further-loop search on the contour and side in force:
// {"kind":"loops", found, crossings drawn, fields [11..16] of the curve}.
void loops(toolkit::Session& run) {
  const int c = std::abs(frame::state().int_settings[frame::kCurrentCurve]);
  bool found = false;
  size_t marks = 0;
  {
    RecordedPicture picture;
    run.run("the further-loop search", [&] { found = machining::search_further_loops(c); });
    for (const view::Primitive& p : picture.canvas.ops) marks += p.kind == view::Primitive::kCircle ? 1 : 0;
  }
  const auto& st = geometry::model().curve_state_table;
  std::vector<std::string> fields;
  if (c >= 1 && c <= st.last_curve() && st.width() >= 17)
    for (int k = 11; k <= 16; ++k) fields.push_back(std::to_string(st.at(k, c)));
  Line("loops")
      .boolean("found", found)
      .integer("crossing_marks", static_cast<long long>(marks))
      .raw("fields", toolkit::json_array(fields))
      .print();
}

// ---------------------------------------------------------------- the script

void run_line(toolkit::Session& run, const std::string& line) {
  std::istringstream in(line);
  std::string action;
  if (!(in >> action)) return;
  Line("action").text("text", line).print();
  auto wrong = [&] { print_message("wrong line: " + line); };
  if (action == "contour") {
    const auto v = numbers(in, 1);
    if (!v) return wrong();
    choose(run, int((*v)[0]));
  } else if (action == "stretch") {
    const auto v = numbers(in, 4);
    std::string word;
    const bool whole = bool(in >> word) && word == "whole";
    if (!v || (!word.empty() && !whole)) return wrong();
    set_stretch(*v, whole);
  } else if (action == "side" || action == "reversed") {
    const auto v = numbers(in, 1);
    const int lo = action == "side" ? 1 : 0;
    if (!v || ((*v)[0] != lo && (*v)[0] != lo + 1)) return wrong();
    if (action == "side") set_side(int((*v)[0]));
    else set_reversed(int((*v)[0]));
  } else if (action == "tool") {
    const auto v = numbers(in, 3, 2);
    if (!v || v->size() == 4) return wrong();
    set_tool(*v);
  } else if (action == "zone") {
    const auto v = numbers(in, 4);
    if (!v) return wrong();
    set_zone({int((*v)[0]), int((*v)[2]), (*v)[1], (*v)[3]});
  } else if (action == "extract") {
    extract(run);
  } else if (action == "reverse") {
    reverse(run);
  } else if (action == "arc") {
    const auto v = numbers(in, 8);
    if (!v) return wrong();
    ArcRequest r;
    r.mode = int((*v)[0]);
    r.sx = (*v)[1], r.sy = (*v)[2], r.z = (*v)[3], r.cx = (*v)[4], r.cy = (*v)[5], r.ex = (*v)[6], r.ey = (*v)[7];
    std::string word;
    while (in >> word) {
      const size_t eq = word.find('=');
      const std::string key = word.substr(0, eq);
      bool known = eq != std::string::npos;
      if (known) known = std::find(arc_option_names().begin(), arc_option_names().end(), key) != arc_option_names().end();
      std::istringstream value(eq == std::string::npos ? "" : word.substr(eq + 1));
      const auto number = numbers(value, 1);
      if (!known || !number) return wrong();
      r.options[key] = (*number)[0];
    }
    arc(run, r);
  } else if (action == "draw") {
    draw(run);
  } else if (action == "job") {
    job(run);
  } else if (action == "loops") {
    loops(run);
  } else {
    wrong();
  }
}

}  // namespace

int main(int argc, char** argv) {
  return toolkit::run_script_tool(argc, argv, {"contour-run", "contour-run [--vda|--iges|--iso|--tnc FILE] [--keep DIR] < SCRIPT", kContouring, toolkit::readers({"--vda", "--iges", "--iso", "--tnc"}), run_line});
}
