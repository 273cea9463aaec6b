#include "machining/jobs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "frame/command_codes.h"
#include "frame/command_state.h"
#include "frame/formatting.h"
#include "frame/scoped_value.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "geometry/fitting.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "geometry/contour_points.h"
#include "geometry/records.h"
#include "geometry/sampling.h"
#include "geometry/segments.h"
#include "geometry/store.h"
#include "geometry/vec3.h"
#include "machining/job_files.h"
#include "machining/job_messages.h"
#include "machining/path_writers.h"
#include "machining/progress_display.h"
#include "machining/curve_reversal.h"
#include "machining/contour_extraction.h"
#include "machining/contour_index.h"
#include "machining/contour_records.h"
#include "machining/contour_segments.h"
#include "machining/further_loops.h"
#include "machining/state.h"
#include "machining/tool_path.h"
#include "machining/trajectory_check.h"
#include "machining/move_checks.h"
#include "machining/repass_sets.h"
#include "machining/nc_program_text.h"
#include "cad_io/file_menu.h"
#include "forms/designed_captions.h"
#include "forms/forms.h"
#include "platform/dialogs.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace cmd = frame::cmd;

namespace machining {

namespace {
constexpr int kOperationFile = 87;

// An operation: the tool radius, the two allowances and the element kind.
struct JobOperation {
  double tool_radius = 0, allowance_a = 0, allowance_b = 0;
  int16_t kind = 1;
};

// The operations of a process list: (tool diameter, allowance) pairs; a
// negative diameter runs with its magnitude.
std::vector<std::pair<double, double>> listed_operations() {
  rt::FileTable& f = rt::files();
  f.close(kOperationFile);
  f.open_input(kOperationFile, kOperationsPath);
  auto number = [&] { return std::stod(f.line_input(kOperationFile)); };
  const int count = int(number()) + 1;
  std::vector<std::pair<double, double>> ops;
  for (int i = 0; i < count && !f.eof(kOperationFile); ++i) {
    const double diameter = number();
    ops.emplace_back(diameter, number());
  }
  f.close(kOperationFile);
  return ops;
}
// One message naming the curve and what failed.
void refuse_curve(rt::Trap& t, int curve, int why) {
  // texts: 6900 6904
  t([&] {
    frame::show_message(frame::text(6900) + std::to_string(curve) + frame::text(why));
  });
}

}  // namespace

bool extract_contour(rt::Trap& t, int curve) {
  frame::State& s = frame::state();
  geometry::Model& g = geometry::model();
  auto& st = g.curve_state_table;
  // The sampled points of the curve, as the contour choice takes them.
  if (curve <= st.last_curve() && st.width() >= 17 && st.at(8, curve) == 0) {
    t([&] { geometry::nuevacurvatrasmin(curve); });
    // Refused as too long: its message was the job's one.
    if (geometry::sampling_refused()) return false;
  }
  // More sampled points than a contour holds: the extraction would refuse
  // them after the whole curve had been split and walked for minutes.
  if (curve <= st.last_curve() && st.width() >= 17 && st.at(8, curve) == 1 &&
      st.at(10, curve) - st.at(9, curve) + 1 > kContourPointLimit) {
    refuse_curve(t, curve, 6904);
    return false;
  }
  // A curve not yet searched for further loops on this side is searched
  // first (split whole, gridded and walked); a loop-free path it finds is
  // what the contour is then prepared from.
  const int loop_field = state().tool_side == 2 ? 12 : 11;
  const bool split_whole = curve <= st.last_curve() && st.width() >= 17 && st.at(loop_field, curve) == 0;
  if (split_whole) t([&] { search_further_loops(curve); });
  if (curve <= st.last_curve() && st.width() >= 17 && (split_whole || st.at(17, curve) == 0)) {
    if (s.int_settings[frame::kCurrentCurveClosed] == 1) {
      t([&] { cogeori_cerrada(); });
      // A loop that gave no point has said so: the extraction below would
      // say it again.
      if (state().contour_point_count == 0) return false;
    } else {
      bool copied = false;
      t([&] { copied = copy_cached_points(curve); });
      if (copied) {
        t([&] { tramossolo(); });
        t([&] { cuadricula(); });
      }
    }
    if (curve <= st.last_curve()) st.at(17, curve) = 1;
  }
  if (s.int_settings[frame::kContourPointsCurrent] == 0 ||
      frame::command_state().current_command == cmd::kMachineNewContour) {
    t([&] { cogeori(); });
    if (state().contour_point_count == 0) return false;
    s.int_settings[frame::kContourPointsCurrent] = 1;
  }
  return true;
}

namespace {

// The element of an operation: its index record appended before the path is
// generated (the assembly reviews from its first record) and completed after.
struct ElementSlot {
  int number = 0;
  ToolPathIndexRecord rec;
};

void put_index(int number, const ToolPathIndexRecord& rec) {
  rt::FileTable& f = rt::files();
  const int ch = f.free_number();
  f.open_random(ch, kToolPathIndexFile, kToolPathSlot);
  try {
    f.put(ch, number, tool_path_index_layout.encode(rec));
  } catch (...) {
    f.close(ch);
    throw;
  }
  f.close(ch);
}

ElementSlot open_element(const JobOperation& op) {
  frame::State& s = frame::state();
  ElementSlot e;
  {
    ToolPathWriter w;  // only for the template of the last element
    e.rec = w.element_template();
  }
  e.rec.element_kind = op.kind;
  e.rec.tool_radius = rt::single(op.tool_radius);
  e.rec.allowance_a = rt::single(op.allowance_a);
  e.rec.allowance_b = rt::single(op.allowance_b);
  e.rec.element_flag = 1;
  // A re-pass element counts as complete from its start.
  e.rec.job_flag = op.kind == 2 ? 1 : 0;
  e.rec.contour_curve = s.int_settings[frame::kCurrentCurve];
  e.rec.transform_number = s.transform_active == 1 ? int16_t(geometry::model().axis_matrix_count) : 0;
  auto& count = s.int_settings[frame::kToolPathRecordCount];
  e.rec.first_record = count + 1;
  e.rec.last_record = count;
  e.number = s.int_settings[frame::kToolPathElementCount] + 1;
  put_index(e.number, e.rec);
  s.int_settings[frame::kToolPathElementCount] = e.number;
  // The element's program head, one text record a line.
  rt::FileTable& f = rt::files();
  const int ch = f.free_number();
  f.open_random(ch, kToolPathPointsFile, kToolPathSlot);
  try {
    for (const rt::Bytes& line : element_header_lines(offset_radius(op.tool_radius, op.allowance_a, op.allowance_b))) {
      ToolPathTextRecord text;
      text.text.set("  " + line);
      f.put(ch, count + 1, tool_path_text_layout.encode(text));
      ++count;
    }
  } catch (...) {
    f.close(ch);
    throw;
  }
  f.close(ch);
  return e;
}

// The element completed with what the operation wrote; one whose operation
// gave up stays, hidden (state 0), so that its records belong to an element,
// and marked, so that no program is made of its moves even when shown.
void close_element(ElementSlot& e, bool done) {
  frame::State& s = frame::state();
  e.rec.last_record = s.int_settings[frame::kToolPathRecordCount];
  e.rec.job_flag = 1;
  if (!done) e.rec.element_flag = 0, e.rec.given_up = 1;
  put_index(e.number, e.rec);
  if (done) state().job_record_written = 1;
}

// Four values of a zone file: start segment, start parameter, end segment,
// end parameter. False when it holds fewer.
bool read_zone(int n, std::array<double, 4>& v) {
  rt::FileTable& f = rt::files();
  const rt::Bytes path = repass_copy_path(n);
  if (!rt::file_exists(path)) return false;
  const int ch = f.free_number();
  f.open_input(ch, path);
  int got = 0;
  try {
    for (; got < 4 && !f.eof(ch); ++got) v[size_t(got)] = f.input_number(ch);
  } catch (...) {
    f.close(ch);
    throw;
  }
  f.close(ch);
  return got == 4;
}

// The zone of re-pass n read from its copy, its contour taken as the zone
// mode takes it.
bool prepare_zone(rt::Trap& t, int n) {
  State& m = state();
  std::array<double, 4> v{};
  if (!read_zone(n, v)) return false;
  m.zone_start_point = std::abs(int(std::lround(v[0])));
  m.zone_start_param = v[1];
  m.zone_end_point = std::abs(int(std::lround(v[2])));
  m.zone_end_param = v[3];
  bool ok = false;
  {
    const frame::ScopedValue new_contour(frame::command_state().current_command, cmd::kMachineNewContour);
    ok = t([&] { cogeori(); });
  }
  return ok && m.contour_point_count > 0;
}

}  // namespace

int contour_refusal(double radius) {
  // texts: 6901-6903 8902
  if (!(radius > 0) || !std::isfinite(radius)) return 6901;
  // The path file keeps 4-byte reals: beyond this a step of 0.01 mm is lost
  // in their rounding, and the path would be placed on coordinates it
  // cannot hold.
  constexpr double kCoordinateLimit = 100000;
  if (radius > kCoordinateLimit) return 8902;
  // The lines are looked at in place: a copy of each would cost more than
  // the check itself on contours of many thousand points.
  rt::Bytes bytes = rt::file_bytes(geometry::kContourDumpPath);
  const std::string_view text(bytes);
  // What each line read as is handed to the generation, which reads the
  // same file next.
  std::vector<geometry::ReadPointLine> read;
  read.reserve(text.size() / 64 + 1);
  double x0 = 0, y0 = 0;
  bool first = true, apart = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = at;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.find_first_not_of(' ') == std::string_view::npos) continue;
    geometry::ContourPoint p;
    uint32_t letters = 0;
    bool g07 = false;
    try {
      p = geometry::parse_contour_line(line, &letters, &g07);
    } catch (const rt::Error&) {
      return 6903;  // a whole number beyond its range
    }
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(p.i) ||
        !std::isfinite(p.j))
      return 6903;
    if (std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}) + radius > kCoordinateLimit) return 8902;
    if (first) x0 = p.x, y0 = p.y, first = false;
    else if (std::hypot(p.x - x0, p.y - y0) > 0.001) apart = true;
    if (line.find(',') == std::string_view::npos)
      read.push_back({size_t(line.data() - text.data()), line.size(), p, letters, g07});
  }
  geometry::keep_read_point_lines(std::move(bytes), std::move(read));
  return apart ? 0 : 6902;
}

namespace {

// A lead whose sum with the radius reaches past the deepest skipped
// material found so far would start a re-pass inside it: it is cut to
// that depth less the radius and half a millimetre. Told once a job, and
// only when the lead changes.
void shorten_lead(rt::Trap& t, double& lead, double radius, double skipped) {
  // texts: 932 933
  if (!(skipped > 0) || lead + radius <= skipped) return;
  const double shorter = std::max(skipped - radius - 0.5, 0.01);
  if (!(shorter < lead)) return;
  lead = shorter;
  if (!tell_once(932)) return;
  t([&] {
    frame::show_message(frame::text(932) + rt::trim(frame::formato(lead, "#####0.00")) + frame::text(933));
  });
}

}  // namespace

namespace {

// The result button lastmensajec: a text and a distance in millimetres.
void show_result(rt::Trap& t, int text, double distance) {
  if (!forms::vorlan_loaded()) return;
  const rt::Bytes caption = frame::text(text) + frame::formato(distance, "#####0.0") + " mm";
  t([&] {
    forms::VorlanForm& v = forms::Vorlan();
    forms::set_fitted_caption(v.lastmensajec, rt::to_qstring(caption));
    v.lastmensajec->show();
    v.lastmensajec->raise();
  });
}

// The re-pass files of zones new to this run, listed once for deletion at exit.
void list_repass_files() {
  State& m = state();
  for (int n = m.listed_repass_files + 1; n <= m.repass_count; ++n)
    for (const rt::Bytes& path : {repass_path(n), repass_copy_path(n), repass_entry_path(n), repass_entry_copy_path(n)})
      frame::list_for_deletion(path);
  m.listed_repass_files = std::max(m.listed_repass_files, m.repass_count);
}

bool repass_operation(std::optional<double> listed_radius);

// The question before a machining operation: the tool's diameter and both
// allowances, worded for an operation of a list or a single one; Yes goes on.
// texts: 941-946
bool confirm_machining(rt::Trap& t, const JobOperation& op, bool listed) {
  const rt::Bytes question = frame::text(listed ? 941 : 944) + frame::formato(2 * op.tool_radius, "###0.0# ") +
                             frame::text(listed ? 942 : 945) + frame::formato(op.allowance_a, "###0.0# ") +
                             frame::text(listed ? 943 : 946) + frame::formato(op.allowance_b, "###0.0# ");
  int answer = platform::kCancel;
  t([&] { answer = frame::show_message(question, platform::kYesNoCancel); });
  return answer == platform::kYes;
}

// One operation with the tool in force (39; 45 on the zone set before, the
// zone job) or the operations of operac.dat (-67).
void run_operations(int& result, bool zone_job = false) {
  // texts: 884 939 940 947 948
  rt::Trap t("opciones_mecanizado ");
  State& m = state();
  frame::State& s = frame::state();
  geometry::Model& g = geometry::model();
  rt::FileTable& f = rt::files();
  result = 0;
  m.job_stopped = 0;
  m.pass_step_a = std::min(m.pass_limit_a, 10.0);
  m.pass_step_b = std::min(m.pass_limit_b, 10.0);
  double lead_in = std::max(m.pass_step_a, 0.01), lead_out = std::max(m.pass_step_b, 0.01);
  const int curve = std::abs(s.int_settings[frame::kCurrentCurve]);
  auto& command = frame::command_state().current_command;
  const int job_command = command;
  if (curve == 0) {
    m.job_stopped = 1;
    return;
  }
  // One operation with the tool in force, or the operations of the list.
  std::vector<JobOperation> ops;
  if (job_command == cmd::kRunProcessListJob) {
    std::vector<std::pair<double, double>> listed;
    if (!t([&] { listed = listed_operations(); }) || listed.empty()) {
      m.job_stopped = 1;
      return;
    }
    for (auto [diameter, allowance] : listed)
      ops.push_back({std::fabs(diameter) / 2, allowance, m.machining_allowance_b, int16_t(diameter < 0 ? 2 : 1)});
  } else if (job_command == cmd::kMachineNewContour) {
    const double total = g.current_radius;
    ops.push_back({total - m.machining_allowance_a - m.machining_allowance_b, m.machining_allowance_a,
                   m.machining_allowance_b, 2});
  } else {
    // The tool in force, not the offset of the last operation: a re-pass
    // before leaves its smaller radius there.
    ops.push_back({m.machining_tool_radius, m.machining_allowance_a, m.machining_allowance_b, 1});
  }
  // A whole loop starts where the largest tool of the job fits with its
  // leads; a contour prepared for a smaller one is prepared again.
  m.start_reach_radius = 0;
  for (const JobOperation& op : ops)
    if (op.kind == 1)
      m.start_reach_radius =
          std::max(m.start_reach_radius, offset_radius(op.tool_radius, op.allowance_a, op.allowance_b));
  m.start_reach_lead = std::max(lead_in, lead_out);
  m.moved_start_told = 0;
  if (s.int_settings[frame::kCurrentCurveClosed] == 1 && m.start_reach_radius > m.start_reach_used)
    s.int_settings[frame::kContourPointsCurrent] = 0;
  if (!extract_contour(t, curve)) {
    m.job_stopped = 1;
    return;
  }
  m.prepared_contour_curve = curve;
  s.int_settings[frame::kContourPointsCurrent] = 1;
  // The active range of the contour curve, which the lead checks pass over.
  t([&] {
    const int ch = f.free_number();
    f.open_random(ch, geometry::kCurveParametersPath, geometry::kCurveParameterSlot);
    const rt::Bytes slot = f.get(ch, curve);
    f.close(ch);
    const geometry::CurveParameterRecord rec = geometry::decode_curve_parameters(slot);
    m.active_range_first_segment = rec.head.first_segment;
    m.active_range_last_segment = rec.head.last_segment;
  });
  // A closed contour is prepared from its start point round to it again: the
  // segments that bound its range, which the lead lines start beside, are
  // the first and the last of the loop.
  if (s.int_settings[frame::kCurrentCurveClosed] == 1) {
    m.active_range_first_segment = 1;
    m.active_range_last_segment = contour_index().segment_records();
  }
  const double kept_radius = g.current_radius;
  // A list's operations set the tool and the first allowance each; the
  // job's are in force again afterwards, and after a job that stopped. A
  // single operation done leaves its offset radius for a re-pass to follow.
  struct Restore {
    const bool listed;
    const int& stopped;
    double& radius;
    double r;
    double& allowance;
    double a;
    int& command;
    int c;
    ~Restore() {
      if (!listed && stopped == 0) return;
      radius = r;
      allowance = a;
      command = c;
    }
  } restore{job_command == cmd::kRunProcessListJob, m.job_stopped, g.current_radius, kept_radius,
            m.machining_allowance_a, m.machining_allowance_a, command, job_command};
  t([&] { f.close(kZonesChannel); });
  t([&] { f.open_output(kZonesChannel, kZonesFile); });
  m.repass_count = 0;
  bool contour_current = true;
  // The set the last operation leaves is saved by that operation itself
  // when it is a re-pass.
  bool repass_last = false;
  for (size_t k = 0; k < ops.size() && m.job_stopped == 0; ++k) {
    const JobOperation& op = ops[k];
    if (job_command == cmd::kRunProcessListJob) m.machining_allowance_a = op.allowance_a;
    if (job_command == cmd::kRunProcessListJob && op.kind == 2) {
      // A listed re-pass runs over the zones the operations before it left;
      // when it cannot, the rest of the list is dropped.
      t([&] { f.close(kZonesChannel); });
      command = cmd::kMachineNewContour;
      const bool went_on = repass_operation(op.tool_radius);
      s.int_settings[frame::kContourPointsCurrent] = 0;
      contour_current = false;
      repass_last = true;
      if (!went_on) break;
      continue;
    }
    repass_last = false;
    if (!contour_current) {
      s.int_settings[frame::kContourPointsCurrent] = 0;
      // A re-pass of the list before it left its last zone extracted: this
      // operation takes the job's contour again, not that zone.
      command = cmd::kMachine;
      if (!extract_contour(t, curve)) {
        m.job_stopped = 1;
        break;
      }
      contour_current = true;
    }
    // A tool whose stock leaves an offset radius below zero cannot run; the
    // user confirms the tool and its stock before anything is written.
    if (offset_radius(op.tool_radius, op.allowance_a, op.allowance_b) < 0) {
      t([&] { frame::show_message(frame::text(939) + frame::text(940)); });
      m.job_stopped = 1;
      break;
    }
    if (op.kind == 1 && !zone_job && !confirm_machining(t, op, job_command == cmd::kRunProcessListJob)) {
      m.job_stopped = 1;
      cad_io::state().operation_cancelled = -1;
      break;
    }
    // Each machining operation leaves its own zones, in a zone file of its own.
    if (k > 0) {
      m.repass_count = 0;
      t([&] { f.close(kZonesChannel); });
      t([&] { f.open_output(kZonesChannel, kZonesFile); });
    }
    g.current_radius = offset_radius(op.tool_radius, op.allowance_a, op.allowance_b);
    int why = 0;
    t([&] { why = contour_refusal(g.current_radius); });
    if (why != 0) {
      refuse_curve(t, curve, why);
      m.job_stopped = 1;
      break;
    }
    if (job_command == cmd::kRunProcessListJob) command = op.kind == 2 ? cmd::kMachineNewContour : cmd::kMachine;
    m.current_repass = 1;
    m.job_pass_count = 1;
    s.int_settings[frame::kMachiningFailed] = 0;
    const int first_element = s.int_settings[frame::kToolPathElementCount] + 1;
    ElementSlot e;
    if (!t([&] { e = open_element(op); })) {
      m.job_stopped = 1;
      break;
    }
    OperationOutcome out = OperationOutcome::kFailed;
    t([&] { out = mecaniza(lead_in, lead_out, 0, m.current_repass, m.repass_count, 0); });
    const bool done = out == OperationOutcome::kDone && s.int_settings[frame::kMachiningFailed] == 0;
    // An operation stopped with Esc is no path: its element stays hidden,
    // and no re-pass can be started on it.
    t([&] { close_element(e, done); });
    if (out == OperationOutcome::kCancelled) {
      // Stopped with Esc: the job ends as cancelled, nothing more is written.
      m.job_stopped = 1;
      t([&] { frame::tell(884); });
      break;
    }
    if (!done) {
      m.job_stopped = 1;
      break;
    }
    // The operation is one element: the zones it leaves are for a smaller
    // tool, machined only by a re-pass operation.
    if (m.job_stopped == 0) check_job_elements(first_element);
    // A zone job machines what a set left: its result is not the contour's.
    if (m.job_stopped == 0 && m.repass_count == 0 && !zone_job) t([&] { frame::tell(947); });
    // The result of a single operation: how far its path reached.
    if (m.job_stopped == 0 && job_command != cmd::kRunProcessListJob && !zone_job)
      show_result(t, 948, std::max(m.largest_skip_distance, g.current_radius) - g.current_radius);
  }
  t([&] { hide_progress(); });
  t([&] { f.close(kZonesChannel); });
  t([&] { f.close(kRepassEntryChannel); });
  // The zones left for a smaller tool are kept as a set the user can return to.
  if (m.job_stopped == 0 && m.repass_count > 0 && !repass_last) t([&] { guardarepas(m.repass_count); });
}

}  // namespace

std::vector<rt::Bytes> element_header_lines(double offset_radius) {
  const rt::Bytes d = nc_plain(2 * offset_radius), r = nc_plain(offset_radius);
  return {"%1",          "($$INIT=DIS.INT;)", "N2T1D1M6",
          "N3G15D1ED" + d + "R", "($$TOOL/T1D" + d + "R0.E" + r + "F0.A0.B0.L100.G0.)",
          "N5G90F1000", "N6G17", "N7G16R Z150", "N8G16IJK1", "N9G16NF0.02"};
}

std::optional<double> repass_diameter(const rt::Bytes& answer) {
  rt::Bytes text = rt::ltrim(answer);
  std::replace(text.begin(), text.end(), ',', '.');
  size_t used = 0;
  double v = 0;
  try {
    v = std::stod(text, &used);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (used == 0 || !std::isfinite(v) || std::isspace((unsigned char)text[0]) || text[0] == '+') return std::nullopt;
  return v;
}

void machine_zone(int& result) { run_operations(result, true); }

namespace {

// A re-pass operation: the zones of the set in force machined one after the
// other by a smaller tool, as one element, each entered from the end of the
// last. `listed_radius` is the tool radius of an operation list's entry
// (asked for when within 1 of the last); true when the operation ran to its
// end, so that a list may go on.
bool repass_operation(std::optional<double> listed_radius) {
  // texts: 884 923-931 934-938
  rt::Trap t("opciones_mecanizado ");
  State& m = state();
  frame::State& s = frame::state();
  geometry::Model& g = geometry::model();
  rt::FileTable& f = rt::files();
  int& cancelled = cad_io::state().operation_cancelled;
  m.job_stopped = 0;
  m.pass_step_a = m.pass_limit_a;
  m.pass_step_b = m.pass_limit_b;
  m.job_pass_count = 1;
  auto tell = [&](const rt::Bytes& text) { t([&] { frame::show_message(text); }); };
  t([&] {
    rt::replace_file(kRepassLinksPath, "");
    frame::list_for_deletion(kRepassLinksPath);
  });
  s.int_settings[frame::kRepassStartFlag] = 0;
  ++s.int_settings[frame::kRepassOperationsRun];
  if (m.job_record_written == 0) {
    tell(frame::text(923));
    return false;
  }
  if (m.repass_count == 0) {
    tell(frame::text(924));
    cancelled = -1;
    return false;
  }
  const int curve = std::abs(s.int_settings[frame::kCurrentCurve]);
  if (curve == 0) {
    m.job_stopped = 1;
    return false;
  }
  // The contour prepared once; each zone takes its own points below (no
  // zone is in force yet: a machining operation sets none).
  {
    const frame::ScopedValue machine(frame::command_state().current_command, cmd::kMachine);
    extract_contour(t, curve);
  }
  m.prepared_contour_curve = curve;
  const int zones = m.repass_count;
  const double a1 = m.machining_allowance_a, a2 = m.machining_allowance_b;
  const double previous = g.current_radius;
  m.previous_radius = previous;
  if (s.int_settings[frame::kAskToolRadius] == 1)
    t([&] { platform::dialogs().input({frame::text(925), {}, {}, -1, -1}); });
  // The diameter of the smaller tool: asked until it is a number whose tool
  // is at least 1 smaller than the last and leaves a margin. A listed tool
  // that is so is taken without a question.
  double radius = previous;
  if (listed_radius && std::fabs(*listed_radius - previous) >= 1 && previous - *listed_radius - 0.1 >= 0)
    radius = *listed_radius;
  else for (;;) {
    const double largest = 2 * (previous - a1 - a2);
    const rt::Bytes prompt = frame::text(926) + frame::formato(a1, "###0.0##") + frame::text(927) +
                             frame::formato(a2, "###0.0##") + frame::text(928) + frame::formato(largest, "####0.0## ") +
                             ")";
    const double proposal = 2 * (previous - a1 - a2 - std::max(m.pass_step_a, m.pass_step_b));
    rt::Bytes answer;
    t([&] { answer = platform::dialogs().input({prompt, frame::text(929), rt::trim(rt::print_number(proposal)), -1, -1}); });
    if (answer.empty()) {
      cancelled = -1;
      return false;
    }
    const std::optional<double> d = repass_diameter(answer);
    if (!d || !(*d > 0)) continue;
    radius = *d / 2;
    if (std::fabs(radius - previous) < 1) continue;
    if (previous - radius - 0.1 < 0) {
      tell(frame::text(930));
      continue;
    }
    break;
  }
  const RepassMargins margins = repass_margins(previous, radius, m.pass_limit_a, m.pass_limit_b);
  m.pass_step_a = margins.first;
  m.pass_step_b = margins.second;
  if (margins.first < 0.1) tell(frame::text(930));
  if (margins.second < 0.1) tell(frame::text(931));
  for (int n = 1; n <= zones; ++n) {
    t([&] {
      if (rt::file_exists(repass_path(n))) rt::file_copy(repass_path(n), repass_copy_path(n));
      if (rt::file_exists(repass_entry_path(n))) rt::file_copy(repass_entry_path(n), repass_entry_copy_path(n));
    });
  }
  const rt::Bytes question = frame::text(934) + frame::formato(2 * radius, "###0.0# ") + frame::text(935) +
                             frame::formato(a1, "###0.0# ") + frame::text(936) + frame::formato(a2, "###0.0# ");
  int answer = platform::kCancel;
  t([&] { answer = frame::show_message(question, platform::kYesNoCancel); });
  if (answer == platform::kCancel) {
    cancelled = -1;
    return false;
  }
  // Only now is the set in force given up for the zones this job leaves.
  const int path_flag = s.int_settings[frame::kRepassPathFlag];
  g.current_radius = offset_radius(radius, a1, a2);
  m.repass_count = 0;
  s.int_settings[frame::kRepassPathFlag] = 0;
  const int first_element = s.int_settings[frame::kToolPathElementCount] + 1;
  ElementSlot e;
  if (!t([&] { e = open_element({radius, a1, a2, 2}); })) {
    g.current_radius = previous;
    m.repass_count = zones;
    m.job_stopped = 1;
    return false;
  }
  t([&] { f.close(kZonesChannel); });
  t([&] { f.open_output(kZonesChannel, kZonesFile); });
  double lead_in = std::max(m.pass_step_a, 0.01), lead_out = std::max(m.pass_step_b, 0.01);
  double deepest = 0;
  int passes_leaving_zones = 0;
  m.job_pass_count = zones;
  bool gave_up = false, stopped = false;
  for (int k = 1; k <= zones; ++k) {
    if (k == 1) {
      t([&] { f.close(kRepassEntryChannel); });
      t([&] { f.open_output(kRepassEntryChannel, repass_entry_path(m.repass_count)); });
    }
    if (k > 1) {
      shorten_lead(t, lead_in, g.current_radius, deepest);
      shorten_lead(t, lead_out, g.current_radius, deepest);
    }
    if (!prepare_zone(t, k)) continue;
    double x = 0, y = 0, z = 0;
    siguiente_repas(x, y, z, tool_side_sign());
    if (k > 1) {
      t([&] { f.close(kRepassEntryChannel); });
      entrerepasos(k, x, y, z);
    }
    t([&] { f.close(kRepassEntryChannel); });
    m.current_repass = k;
    s.int_settings[frame::kMachiningFailed] = 0;
    const int zones_before = m.repass_count;
    OperationOutcome out = OperationOutcome::kFailed;
    t([&] { out = mecaniza(lead_in, lead_out, 1, k, m.repass_count, 0); });
    if (out == OperationOutcome::kFailed || s.int_settings[frame::kMachiningFailed] == 1) {
      gave_up = true;
      break;
    }
    if (out == OperationOutcome::kCancelled) {
      stopped = true;
      break;
    }
    deepest = std::max(deepest, m.largest_skip_distance);
    if (m.repass_count != zones_before) ++passes_leaving_zones;
  }
  t([&] { close_element(e, !gave_up && !stopped); });
  t([&] { f.close(kZonesChannel); });
  t([&] { f.close(kRepassEntryChannel); });
  if (gave_up || stopped) {
    // What was written stays as a hidden element; the tool in force is the
    // one before the job.
    g.current_radius = previous;
    m.job_stopped = 1;
    if (stopped) {
      // Stopped with Esc: no path, and the set in force as it was, from the
      // copies taken before the run, so that the re-pass can be run again.
      for (int n = 1; n <= zones; ++n)
        t([&] {
          if (rt::file_exists(repass_copy_path(n))) rt::file_copy(repass_copy_path(n), repass_path(n));
          if (rt::file_exists(repass_entry_copy_path(n))) rt::file_copy(repass_entry_copy_path(n), repass_entry_path(n));
        });
      m.repass_count = zones;
      s.int_settings[frame::kRepassPathFlag] = path_flag;
      t([&] { frame::tell(884); });
    }
    t([&] { hide_progress(); });
    return false;
  }
  if (passes_leaving_zones == 0) tell(frame::text(937));
  check_job_elements(first_element);
  for (int n = 1; n <= zones; ++n)
    t([&] {
      if (rt::file_exists(repass_path(n))) rt::file_copy(repass_path(n), repass_copy_path(n));
    });
  if (m.repass_count > 0) t([&] { guardarepas(m.repass_count); });
  // Within a list the next operation follows instead of the result.
  if (!listed_radius) show_result(t, 938, std::max(deepest, g.current_radius) - g.current_radius);
  t([&] { hide_progress(); });
  return true;
}

}  // namespace

void opciones_mecanizado(int& result) {
  result = 0;
  const JobMessages once;
  if (frame::command_state().current_command == cmd::kMachineNewContour) repass_operation(std::nullopt);
  else run_operations(result);
  list_repass_files();
}

void invcurv(int& curve) {
  // texts: 5371-5373
  rt::Trap t("invcurv ");
  rt::FileTable& f = rt::files();
  geometry::Model& g = geometry::model();
  frame::State& s = frame::state();
  curve = std::abs(curve);
  const int c = curve;

  // Everything is read and reversed in memory first: a refusal or a failed
  // read leaves the lists, the tables and the record as they were.
  auto refused = [&](const ReversalRefused& r) {
    rt::Bytes text = frame::text(5371);
    if (r.kind == ReversalRefused::kBadRecord)
      text = frame::text(5372) + rt::Bytes(r.file) + frame::text(5373) + std::to_string(r.record);
    t([&] { frame::show_message(text); });
  };
  ReversalInput in;
  in.curve = c;
  if (c < 1 || c > g.curve_state_table.last_curve() || c > g.curve_end_table.last_curve() ||
      g.curve_state_table.width() < 20 || g.curve_end_table.width() < 20) {
    refused(ReversalRefused(ReversalRefused::kNoMainList, frame::kCurveCache.view(), 0));
    return;
  }
  for (int k = 0; k <= 20; ++k) {
    in.state[size_t(k)] = g.curve_state_table.at(k, c);
    in.ends[size_t(k)] = g.curve_end_table.at(k, c);
  }
  int64_t file_records = 0;
  if (!t([&] { file_records = f.record_count(frame::kFicheFile); })) return;
  std::pair<int64_t, int64_t> span;
  try {
    span = reversal_span(in.state, file_records);
  } catch (const ReversalRefused& r) {
    refused(r);
    return;
  }
  in.block_first = span.first;
  if (!t([&] { in.block = f.get_block(frame::kFicheFile, span.first, span.second - span.first + 1); })) return;
  const int channel = f.free_number();
  bool readable = true;
  if (!t([&] { f.open_random(channel, geometry::kCurveParametersPath, geometry::kCurveParameterSlot); })) return;
  rt::Bytes old_record;
  if (!t([&] {
        old_record = f.get(channel, c);
        try {
          in.record = geometry::decode_curve_parameters(old_record);
        } catch (const rt::Error& e) {
          if (e.number() != rt::kBadRecordLength) throw;
          readable = false;
        }
      })) {
    f.close(channel);
    return;
  }
  CurveReversal r;
  try {
    if (!readable) throw ReversalRefused(ReversalRefused::kBadRecord, geometry::kCurveParametersPath.view(), c);
    r = reverse_curve(std::move(in));
  } catch (const ReversalRefused& why) {
    f.close(channel);
    refused(why);
    return;
  }

  // The record, then the lists in one write; a list write that fails puts
  // the old record back, so the stretch always matches the lists' direction.
  if (!t([&] { f.put(channel, c, geometry::encode_curve_parameters(r.record)); })) {
    f.close(channel);
    return;
  }
  if (!t([&] { f.put_block(frame::kFicheFile, span.first, r.block); })) {
    t([&] { f.put(channel, c, old_record); });
    f.close(channel);
    return;
  }
  t([&] { f.close(channel); });
  for (int k = 0; k <= 20; ++k) {
    g.curve_state_table.at(k, c) = r.state[size_t(k)];
    g.curve_end_table.at(k, c) = r.ends[size_t(k)];
  }
  set_tool_side(r.tool_side);
  s.int_settings[frame::kContourOption] = r.normals_reversed;
  s.int_settings[frame::kContourPointsCurrent] = 0;
  auto write_text = [&](const rt::Bytes& path, const rt::Bytes& text) {
    const int ch = f.free_number();
    t([&] { f.open_output(ch, path); });
    t([&] { f.print_part(ch, text); });
    t([&] { f.close(ch); });
  };
  write_text(kReversedListPath, r.last_reversed);
  write_text(geometry::kSampledPath, r.working_list);
}

}  // namespace machining
