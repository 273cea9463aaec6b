#include "commands/execution.h"

#include <cmath>
#include <cstdlib>

#include "frame/command_codes.h"
#include "frame/errors.h"
#include "frame/formatting.h"
#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/typed_fields.h"
#include "commands/auto_vectors.h"
#include "commands/panel_process.h"
#include "commands/state.h"
#include "correction/corr_curv.h"
#include "correction/state.h"
#include "geometry/chaining.h"
#include "geometry/evaluation.h"
#include "geometry/fitting.h"
#include "geometry/model.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "machining/jobs.h"
#include "machining/path_records.h"
#include "machining/progress_display.h"
#include "machining/state.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/record.h"
#include "runtime/trap.h"
#include "runtime/typed_number.h"
#include "view/curves.h"
#include "view/elements.h"
#include "view/painting.h"
#include "view/projection.h"
#include "view/state.h"
#include "view/view_ops.h"

namespace cmd = frame::cmd;

namespace commands {

using rt::Bytes;

namespace {

constexpr int kWorkFile = 8;
constexpr int kRunChainFile = 9;

double radians(double degrees) { return degrees * view::kPi / 180; }

// ---------------------------------------------------------------- views

struct StandardView {
  int code;
  double angle_a, angle_b;  // degrees
  int standard_view, readout_view;
};
constexpr StandardView kStandardViews[] = {
    {cmd::kPlan, 0, 90, 1, 1},       {cmd::kFront, 0, 0, 2, 2},     {cmd::kSide, -90, 0, 3, 3},
    {cmd::kIsometric, -135, 45, 4, 4}, {cmd::kPartPlan, 0, 90, 4, 4}};

void run_standard_view(rt::Trap& t, const StandardView& sv) {
  view::State& v = view::state();
  frame::state().standard_view = sv.standard_view;
  v.view_kind = sv.readout_view;
  v.view_angle_a = radians(sv.angle_a);
  v.view_angle_b = radians(sv.angle_b);
  t([&] { view::calcwmat(); });
  t([&] { centre_view(); });
  if (sv.code == cmd::kPartPlan && frame::state().transform_active == 1) {
    t([&] {
      geometry::TransformMatrix turned{};
      view::produmat(geometry::model().axis_matrix_inverse, v.view_matrix, turned);
      v.view_matrix = turned;
    });
  }
  // The fit takes its extents from this drawing.
  t([&] { frame::request_repaint(); });
  t([&] { fit_and_repaint(); });
}

struct StepRotation {
  int code, axis, sign;
};
// In the order the view stage tests them.
constexpr StepRotation kStepRotations[] = {
    {cmd::kDown, 1, +1},         {cmd::kUp, 1, -1},           {cmd::kLeft, 3, -1},         {cmd::kRight, 3, +1},
    {cmd::kRotateXMinus, 1, -1}, {cmd::kRotateXPlus, 1, +1},  {cmd::kRotateZMinus, 3, -1}, {cmd::kRotateZPlus, 3, +1},
    {cmd::kRotateYMinus, 2, -1}, {cmd::kRotateYPlus, 2, +1}};

void run_step_rotation(rt::Trap& t, const StepRotation& r) {
  view::State& v = view::state();
  v.view_kind = 4;
  v.rotation_axis = r.axis;
  const double angle = r.sign * frame::state().view_rotation_step;
  t([&] { view::calcwmat_b(v.rotation_axis, angle); });
  t([&] { centre_view(); });
  t([&] { frame::request_repaint(); });
}

void regenerate(rt::Trap& t) {
  t([&] { reset_curve_drawings(); });
  t([&] { fit_view(); });
  t([&] { clear_surface(); });
  t([&] { view::picture().canvas->set_draw_mode(13); });
  t([&] { view::painting(); });
}

// The view stage: every view code held by either command, in a fixed order;
// a code that ran is cleared where it was held.
void view_stage(rt::Trap& t) {
  State& c = state();
  auto held = [&](int code) { return c.current_command == code || c.view_command == code; };
  auto done = [&](int code) {
    if (c.current_command == code) c.current_command = 0;
    if (c.view_command == code) c.view_command = 0;
  };
  if (held(cmd::kRedraw)) {
    t([&] { frame::request_repaint(); });
    done(cmd::kRedraw);
  }
  if (held(cmd::kExtents)) {
    regenerate(t);
    done(cmd::kExtents);
  }
  for (const auto& sv : kStandardViews) {
    if (!held(sv.code)) continue;
    run_standard_view(t, sv);
    done(sv.code);
  }
  for (const auto& r : kStepRotations) {
    if (!held(r.code)) continue;
    run_step_rotation(t, r);
    done(r.code);
  }
}

// ---------------------------------------------------------------- correction

// Shows a message while keeping the drawing visible behind the box.
void tell_over_drawing(rt::Trap& t, int n) {
  t([&] { frame::request_repaint(); });
  t([&] { frame::tell(n); });
  t([&] { frame::request_repaint(); });
}

void correction_action(rt::Trap& t, int16_t action) {
  t([&] { correction::corrcurvCommand4_Click(action); });
}

// Returns true when the call ends here.
bool correction_stage(rt::Trap& t) {
  State& c = state();
  const correction::State& cs = correction::state();
  switch (c.current_command) {
    case cmd::kStartParameter:
    case cmd::kEndParameter: {
      int16_t label = c.current_command == cmd::kStartParameter ? 9 : 8;
      t([&] { correction::corrcurvLabel10_Click(label); });
      return true;
    }
    case cmd::kAddPoints:
      correction_action(t, 7);
      c.current_command = 0;
      return true;
    case cmd::kAddMeasuredPoints:
      if (cs.correction_points_created == 1) {
        correction_action(t, 9);
        return true;
      }
      // texts: 513
      tell_over_drawing(t, 513);
      return false;
    case cmd::kCreatePoints:
    case cmd::kDeletePoints:
      correction_action(t, c.current_command == cmd::kCreatePoints ? 6 : 8);
      c.current_command = 0;
      return true;
    case cmd::kGenerateTheRest:
      // texts: 514
      if (cs.correction_point_count > 1) correction_action(t, 10);
      else tell_over_drawing(t, 514);
      c.current_command = 0;
      return true;
    case cmd::kCalculateCurve:
      // texts: 515
      if (correction::compute_action_unavailable()) tell_over_drawing(t, 515);
      else correction_action(t, 2);
      c.current_command = 0;
      return true;
    case cmd::kStoreCurve:
      correction_action(t, 5);
      c.current_command = 0;
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------- processes and jobs

void open_process_lists(rt::Trap& t, int code) {
  forms::VorlanForm& v = forms::Vorlan();
  t([&] {
    v.place(v.procesos, -500, -600);
    v.place(v.Labels.at(1), -500, -720);
    v.place(v.procesoptions, 200, -600);
    v.place(v.Labels.at(3), 200, -720);
    v.place(v.proceso, -950, -600);
    v.place(v.Labels.at(2), -950, -720);
    v.place(v.proceso, std::nullopt, std::nullopt, 400);
    for (int l : {1, 2, 3}) v.place(v.Labels.at(l), std::nullopt, std::nullopt, std::nullopt, 50);
    v.place(v.proceso, std::nullopt, std::nullopt, std::nullopt, 100);
    v.place(v.procesos, std::nullopt, std::nullopt, std::nullopt, 250);
    v.place(v.procesoptions, std::nullopt, std::nullopt, std::nullopt, 132);
  });
  t([&] {
    v.procesos->show();
    v.proceso->show();
    v.proceso->clear();
  });
  // The processes to choose from.
  t([&] { refill_process_list(); });
  // The five edit actions, bound to their positions.
  // texts: 7467-7471
  t([&] {
    if (v.procesoptions->count() == 0)
      for (int n = 7467; n <= 7471; ++n) v.procesoptions->addItem(rt::to_qstring(frame::text(n)));
  });
  if (code == cmd::kProcesses || code == cmd::kEditProcess) t([&] { v.procesoptions->show(); });
  t([&] {
    for (int l : {1, 2, 3}) v.Labels.at(l)->show();
    if (code == cmd::kRunProcess) v.Labels.at(3)->hide();
  });
  // The lists stand over the drawing surface, which would hide them.
  t([&] {
    for (QWidget* w : {static_cast<QWidget*>(v.procesos), static_cast<QWidget*>(v.proceso),
                       static_cast<QWidget*>(v.procesoptions), static_cast<QWidget*>(v.Labels.at(1)),
                       static_cast<QWidget*>(v.Labels.at(2)), static_cast<QWidget*>(v.Labels.at(3))})
      w->raise();
  });
  machining::State& m = machining::state();
  m.current_process_item = 0;
  m.process_item_max = 0;
  t([&] { v.proceso->addItem(QString(73, QLatin1Char(' '))); });
  state().pending_command = state().current_command;
  if (code == cmd::kEditProcess) m.chosen_process_index = -1;
  // The lines last edited are what 67 runs; the catalogue holds none of
  // them.
  if (code == cmd::kRunProcess) t([&] { show_edited_lines(); });
  // Page 4 shows none of the buttons that close the lists or run the
  // process: without them the lists could only be left by another page.
  t([&] { show_process_buttons(code); });
}

// Tells message n when no contour is selected; true then.
bool no_contour(rt::Trap& t, int n) {
  if (frame::state().int_settings[frame::kCurrentCurve] != 0) return false;
  t([&] { frame::tell(n); });
  return true;
}

// Returns true when the call ends here (no contour selected).
bool run_single_job(rt::Trap& t) {
  // texts: 516
  if (no_contour(t, 516)) return true;
  frame::State& s = frame::state();
  s.int_settings[frame::kContourCurve] = std::abs(s.int_settings[frame::kCurrentCurve]);
  s.int_settings[frame::kContourPointsCurrent] = 0;
  int result = 0;
  run_machining_job(t, result);
  if (machining::state().job_stopped == 0) {
    t([&] {
      s.message_text = frame::text(517);
      rt::files().print(frame::kMessageLogFile, frame::text(517) + frame::text(518));
    });
  }
  t([&] { frame::request_repaint(); });
  return false;
}

// ---------------------------------------------------------------- machining values

struct ValueCommand {
  int code;
  int prompt, confirmation;
  const char* confirmation_mask;
  int label;        // line of the approximation panel, 0 none
  int label_text;   // text of the line, 0 for the literal "EP: "
};
constexpr ValueCommand kValueCommands[] = {
    {cmd::kToolDiameter, 519, 520, "###0.0######## ", 3, 521},
    {cmd::kAllowance1, 522, 523, "###0.0# ", 4, 524},
    {cmd::kAllowance2, 525, 526, "###0.0# ", 5, 0},
    {cmd::kPassLimit1, 527, 528, "###0.0# ", 0, 0},
    {cmd::kPassLimit2, 529, 530, "###0.0# ", 0, 0}};

// The value of a machining command as shown and typed (the diameter for
// the tool, whose radius is kept).
double shown_value(int code) {
  const machining::State& m = machining::state();
  switch (code) {
    case cmd::kToolDiameter: return m.machining_tool_radius * 2;
    case cmd::kAllowance1: return m.machining_allowance_a;
    case cmd::kAllowance2: return m.machining_allowance_b;
    case cmd::kPassLimit1: return m.pass_limit_a;
    default: return m.pass_limit_b;
  }
}

void store_value(int code, double typed) {
  machining::State& m = machining::state();
  switch (code) {
    case cmd::kToolDiameter: machining::set_tool_value(machining::ToolValue::kRadius, typed / 2); break;
    case cmd::kAllowance1: machining::set_tool_value(machining::ToolValue::kAllowanceA, typed); break;
    case cmd::kAllowance2: machining::set_tool_value(machining::ToolValue::kAllowanceB, typed); break;
    case cmd::kPassLimit1: m.pass_limit_a = std::max(typed, 0.01); m.pass_step_a = m.pass_limit_a; break;
    default: m.pass_limit_b = std::max(typed, 0.01); m.pass_step_b = m.pass_limit_b; break;
  }
}

void enter_value(rt::Trap& t, const ValueCommand& vc) {
  frame::State& s = frame::state();
  // texts: 519-530
  std::optional<double> typed;
  t([&] {
    s.message_text = frame::text(vc.prompt) + frame::formato(shown_value(vc.code), "###0.0# ");
    typed = ask_value(s.message_text, shown_value(vc.code), true);
  });
  // Cancel, an empty answer or a refused one keeps the value in force.
  if (!typed) return;
  if (vc.code == cmd::kToolDiameter && !(*typed > 0)) {
    // A tool has a size: 0 and negative diameters alike are refused.
    // texts: 8302
    t([&] { frame::tell(8302); });
    return;
  }
  t([&] { store_value(vc.code, *typed); });
  t([&] {
    s.message_text = frame::text(vc.confirmation) + frame::formato(shown_value(vc.code), vc.confirmation_mask);
    if (!frame::compensation_mode(s.app_mode)) frame::show_message(s.message_text);
  });
  if (vc.label != 0) {
    // texts: 521 524
    t([&] {
      const Bytes head = vc.label_text != 0 ? frame::text(vc.label_text) : Bytes("EP: ");
      forms::aproximacion().Label1.at(vc.label)->setText(
          rt::to_qstring(head + frame::formato(shown_value(vc.code), "####0.0###")));
    });
  }
  if (vc.code == cmd::kToolDiameter) {
    t([&] { frame::request_repaint(); });
  }
}

// Returns true when the call ends here (no contour selected).
bool switch_tool_side(rt::Trap& t) {
  // texts: 531
  if (no_contour(t, 531)) return true;
  frame::State& s = frame::state();
  machining::State& m = machining::state();
  machining::set_tool_side(m.tool_side == 1 ? 2 : 1);
  s.int_settings[frame::kContourCurve] = s.int_settings[frame::kCurrentCurve];
  s.int_settings[frame::kContourPointsCurrent] = 0;
  t([&] { frame::request_repaint(); });
  return false;
}

// Returns true when the call ends here (no contour selected).
bool invert_contour(rt::Trap& t) {
  // texts: 532
  if (no_contour(t, 532)) return true;
  frame::State& s = frame::state();
  machining::state().repass_set_count = 0;
  s.int_settings[frame::kContourPointsCurrent] = 0;
  int curve = std::abs(s.int_settings[frame::kCurrentCurve]);
  // A contour read from a program has no sampled list yet: sample it as a
  // job would, so that it can be turned round at once.
  auto& st = geometry::model().curve_state_table;
  if (curve >= 1 && curve <= st.last_curve() && st.width() >= 17 && st.at(8, curve) == 0)
    t([&] { geometry::nuevacurvatrasmin(curve); });
  t([&] { machining::invcurv(curve); });
  geometry::CurveParameterRecord rec{};
  t([&] { rt::files().close(kWorkFile); });
  t([&] { rt::files().open_random(kWorkFile, geometry::kCurveParametersPath, geometry::kCurveParameterSlot); });
  t([&] { rec = geometry::decode_curve_parameters(rt::files().get(kWorkFile, curve)); });
  s.int_settings[frame::kContourCurve] = s.int_settings[frame::kCurrentCurve];
  s.int_settings[frame::kContourPointsCurrent] = 0;
  t([&] { rt::files().put(kWorkFile, curve, geometry::encode_curve_parameters(rec)); });
  s.int_settings[frame::kCurvePickValue] = 0;
  // The second element number: the largest the extraction starts from.
  s.int_settings[frame::kContourEndOption] = rec.tail.end_option;
  t([&] { s.int_settings[frame::kCurrentCurveClosed] = geometry::model().curve_state_table.at(7, curve); });
  s.int_settings[frame::kContourPointsCurrent] = 0;
  t([&] { rt::files().close(kWorkFile); });
  t([&] { frame::request_repaint(); });
  return false;
}

// ---------------------------------------------------------------- drawing, chain, portion

void show_path_elements(rt::Trap& t) {
  const int count = frame::state().int_settings[frame::kToolPathElementCount];
  t([&] { clear_surface(); });
  t([&] { rt::files().close(kWorkFile); });
  t([&] { rt::files().open_random(kWorkFile, machining::kToolPathIndexFile, machining::kToolPathSlot); });
  for (int i = 1; i <= count; ++i) {
    int16_t mark = 1;
    t([&] { mark = view::read_tool_path_index(kWorkFile, i).element_flag; });
    if (mark > 0) continue;
    // The element drawing may change its arguments: it gets copies.
    int element = i, colour = mark == 0 ? 5 : 7;
    t([&] { view::dibunmeca(element, colour); });
  }
  t([&] { rt::files().close(kWorkFile); });
}

// The automatic vectors whose last whole number before the name is 0 are
// marked; the walk is bounded by the records the file holds.
void show_automatic_vectors(rt::Trap& t) {
  constexpr int kVectorFile = kAutoVectorsPath.channel;
  t([&] { clear_surface(); });
  t([&] { rt::files().close(kVectorFile); });
  t([&] { rt::files().open_random(kVectorFile, kAutoVectorsPath, kAutoVectorSlot); });
  const int64_t count = t.value([&] { return rt::files().record_count(kVectorFile); }, int64_t(0));
  for (int64_t r = 1; r <= count; ++r) {
    int16_t mark = 1;
    t([&] { mark = auto_vector_layout.decode(rt::files().get(kVectorFile, r)).kind_flag; });
    if (mark == 0) t([&] { view::dibunpto(int(r), 5); });
  }
  t([&] { rt::files().close(kVectorFile); });
}

void reset_chain(rt::Trap& t) {
  frame::State& s = frame::state();
  geometry::Model& g = geometry::model();
  t([&] { rt::files().close(kWorkFile); });
  t([&] { rt::files().open_random(kWorkFile, geometry::kCurveParametersPath, geometry::kCurveParameterSlot); });
  for (int i = 1; i <= s.int_settings[frame::kRegisteredCurveCount]; ++i) {
    t([&] {
      auto rec = geometry::decode_curve_parameters(rt::files().get(kWorkFile, i));
      rec.tail.chain_mark = 0;
      rt::files().put(kWorkFile, i, geometry::encode_curve_parameters(rec));
    });
  }
  for (int i = 1; i <= g.curve_count; ++i) t([&] { g.curve_state_table.at(4, i) = 0; });
  t([&] { rt::files().close(kWorkFile); });
  t([&] { rt::files().close(kRunChainFile); });
  t([&] { geometry::open_chain(kRunChainFile); });
  t([&] { rt::files().put(kRunChainFile, 1, geometry::chain_layout.encode(geometry::ChainRecord{})); });
  t([&] { rt::files().close(kRunChainFile); });
}

// Two curve parameters typed as "a,b": Cancel leaves, and only
// 0 <= a < b <= 1 is cut.
void portion_of_segment(rt::Trap& t) {
  frame::State& s = frame::state();
  for (;;) {
    // texts: 533
    t([&] {
      platform::InputBox box;
      box.prompt = frame::text(533);
      box.x_twips = 0;
      box.y_twips = 0;
      s.message_text = platform::dialogs().input(box);
    });
    if (rt::trim(s.message_text).empty()) return;
    const size_t comma = s.message_text.find(',');
    if (comma != Bytes::npos) {
      const auto a = rt::typed_number(s.message_text.substr(0, comma));
      const auto b = rt::typed_number(s.message_text.substr(comma + 1));
      if (a && b && *a >= 0 && *a < *b && *b <= 1) {
        t([&] { geometry::porcion_cur(*a, *b); });
        return;
      }
    }
    // texts: 5203
    t([&] { frame::tell(5203); });
  }
}

// Returns true when the call ends in this stage.
bool command_stage(rt::Trap& t) {
  State& c = state();
  if (correction_stage(t)) return true;
  const int code = c.current_command;
  if (code == cmd::kProcesses || code == cmd::kEditProcess || code == cmd::kRenameProcess || code == cmd::kRunProcess)
    open_process_lists(t, code);
  if (c.current_command == cmd::kZones) t([&] { view::dibmecanizado(); });
  if (c.current_command == cmd::kRepasses) t([&] { view::dibrepaso(); });
  if (c.current_command == cmd::kShowPaths) show_path_elements(t);
  if (c.current_command == cmd::kGuidesB) show_automatic_vectors(t);
  if (c.current_command == cmd::kMachine || c.current_command == cmd::kMachineNewContour) {
    if (run_single_job(t)) return true;
  }
  if (c.current_command == cmd::kRunProcessListJob) {
    int result = 0;
    run_machining_job(t, result);
    t([&] { frame::request_repaint(); });
  }
  for (const auto& vc : kValueCommands) {
    if (c.current_command == vc.code) enter_value(t, vc);
  }
  if (c.current_command == cmd::kSwitchSide && switch_tool_side(t)) return true;
  if (c.current_command == cmd::kReverseDirection && invert_contour(t)) return true;
  if (c.current_command == cmd::kNormals) t([&] { view::dibunorm(); });
  if (c.current_command == cmd::kChain) reset_chain(t);
  if (c.current_command == cmd::kValues) portion_of_segment(t);
  return false;
}

}  // namespace

// ---------------------------------------------------------------- public

bool is_execution_view_command(int code) {
  return (code >= cmd::kPlan && code <= cmd::kPartPlan) || code == cmd::kRedraw || code == cmd::kExtents ||
         (code >= cmd::kRotateXMinus && code <= cmd::kLeft) || (code >= cmd::kRotateXPlus && code <= cmd::kRight);
}

void clear_surface() { view::picture().canvas->cls(); }

void centre_view() {
  view::State& v = view::state();
  const auto& m = v.view_matrix;
  const auto& p = v.view_centre_point;
  v.view_origin_x = p[1] * m[1] + p[2] * m[2] + p[3] * m[3] + m[4];
  v.view_origin_y = p[1] * m[9] + p[2] * m[10] + p[3] * m[11] + m[12];
}

bool fit_view() {
  view::State& v = view::state();
  const geometry::Model& g = geometry::model();
  const auto& d = g.drawn_extents;
  // A repaint that drew nothing leaves its extents inverted: there is
  // nothing to fit, and zooming out to them would lose the drawing.
  if (d[0] > d[1] || d[2] > d[3]) return false;
  auto& f = v.fit_extents;
  f = d;
  v.view_origin_x += ((f[0] + f[1]) / 2 - v.view_screen_centre_x) / v.view_scale_x;
  v.view_origin_y -= ((f[2] + f[3]) / 2 - v.view_screen_centre_y) / v.view_scale_y;
  if (f[1] - f[0] < 0.01) f[1] += 1.0;
  if (f[3] - f[2] < 0.01) f[3] += 1.0;
  view::set_scales(v.view_scale_x / ((f[1] - f[0]) / v.view_screen_width),
                   v.view_scale_y / ((f[3] - f[2]) / v.view_screen_height));
  return true;
}

void fit_and_repaint() {
  fit_view();
  frame::request_repaint();
}

// The point cache starts afresh: its count goes back to 0 and its pool to
// the start size, so that regenerating again and again does not grow it.
void reset_curve_drawings() { view::reset_curve_cache(); }

void run_machining_job(rt::Trap& t, int& result) {
  auto& counts = frame::state().int_settings;
  const int elements = counts[frame::kToolPathElementCount], records = counts[frame::kToolPathRecordCount];
  if (frame::stopping_at_write_failure([&] { t([&] { machining::opciones_mecanizado(result); }); })) return;
  machining::state().job_stopped = 1;
  counts[frame::kToolPathElementCount] = elements;
  counts[frame::kToolPathRecordCount] = records;
  // The statements that would have closed the job's files did not run.
  t([] { rt::files().close(machining::kZonesChannel); });
  t([] { rt::files().close(machining::kRepassEntryChannel); });
  t([] { machining::hide_progress(); });
}


std::optional<double> ask_value(const Bytes& prompt, double current, bool allow_negative) {
  platform::InputBox box;
  box.prompt = prompt;
  box.default_text = rt::trim(rt::print_number(current));
  const Bytes answer = platform::dialogs().input(box);
  if (rt::trim(answer).empty()) return std::nullopt;
  const auto value = rt::typed_number(answer);
  // texts: 5201 5202
  if (!value) frame::tell(5201);
  else if (!allow_negative && *value < 0) frame::tell(5202);
  // The tool path elements keep these values as 4-byte reals.
  else if (!rt::holds(rt::Holds::kReal4, *value)) frame::tell_refused_number(frame::field_name(prompt), rt::Holds::kReal4);
  else return value;
  return std::nullopt;
}

void tratamiento() {
  rt::Trap t("tratamiento ");
  frame::state().int_settings[frame::kToolDrawingErase] = 0;
  if (state().view_command == 0 && command_stage(t)) return;
  view_stage(t);
}

}  // namespace commands
