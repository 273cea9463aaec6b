#include "commands/approximation_panel.h"

#include "commands/repass_form.h"

#include <functional>
#include <optional>

#include "cad_io/file_menu.h"
#include "commands/execution.h"
#include "commands/state.h"
#include "forms/designed_captions.h"
#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/command_codes.h"
#include "frame/formatting.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/typed_fields.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "machining/jobs.h"
#include "machining/path_checks.h"
#include "machining/postprocessor.h"
#include "machining/state.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/record.h"
#include "runtime/trap.h"
#include "runtime/typed_number.h"
#include "view/elements.h"
#include "view/painting.h"
#include "view/surface.h"

namespace cmd = frame::cmd;

namespace commands {

using rt::Bytes;

int& whole_contour_flag();

namespace {

int message(int text) { return frame::tell(text); }

void caption(int entry, const Bytes& text) {
  forms::aproximacion().Label1.at(entry)->setText(rt::to_qstring(text));
}

Bytes entry_caption(int entry) { return rt::from_qstring(forms::aproximacion().Label1.at(entry)->text()); }

// An answer read as one number, comma or point; empty (Cancel) or anything
// else gives nothing, the latter after a message.
// texts: 2549
std::optional<double> typed_value(const Bytes& answer) {
  if (rt::trim(answer).empty()) return std::nullopt;
  const std::optional<double> v = rt::typed_number(answer);
  if (!v) message(2549);
  return v;
}

constexpr int kParametersFile = 33;
const Bytes kLengthMask = "####0.0###";

// Reads, changes and writes back the contour's parameter record.
void update_contour_record(rt::Trap& t, int curve, const std::function<void(geometry::CurveParameterRecord&)>& change) {
  rt::FileTable& f = rt::files();
  t([&] { f.close(kParametersFile); });
  t([&] {
    f.open_random(kParametersFile, geometry::kCurveParametersPath, geometry::kCurveParameterSlot);
    geometry::CurveParameterRecord r = geometry::decode_curve_parameters(f.get(kParametersFile, curve));
    change(r);
    f.put(kParametersFile, curve, geometry::encode_curve_parameters(r));
  });
  t([&] { f.close(kParametersFile); });
}

// texts: 58
bool read_contour_program(rt::Trap& t) {
  frame::State& s = frame::state();
  geometry::Model& g = geometry::model();
  if (frame::compensation_mode(s.app_mode)) {
    s.int_settings[frame::kToolPathElementCount] = s.int_settings[frame::kToolPathRecordCount] = 0;
    s.int_settings[frame::kCurrentCurve] = s.int_settings[frame::kRegisteredCurveCount] = 0;
    // The store's row follows: the new contour must land in row 1, not
    // after the curves just dropped.
    geometry::set_curve_counts(0);
  }
  const int before = s.int_settings[frame::kToolPathElementCount];
  cad_io::state().operation_cancelled = 0;
  t([&] { cad_io::apro_leeiso(); });
  if (cad_io::state().operation_cancelled == -1) return true;
  s.int_settings[frame::kCurrentCurve] = 1;
  s.int_settings[frame::kRegisteredCurveCount] = 0;
  if (s.int_settings[frame::kToolPathElementCount] == before) {
    s.message_text = rt::trim(frame::formato(double(message(58)), ""));
    return true;
  }
  // Only the first path element read becomes the contour.
  int& elements = s.int_settings[frame::kToolPathElementCount];
  if (elements > before + 1) elements = before + 1;
  t([&] { machining::curvademec(s.int_settings[frame::kToolPathElementCount]); });
  --s.int_settings[frame::kToolPathElementCount];
  state().current_command = 0;
  const int curve = std::abs(s.int_settings[frame::kCurrentCurve]);
  // The contour is chosen by the read, not by a pick: whether it closes is
  // taken here, or a closed zero line is machined as an open one that meets
  // itself, and the whole contour cannot be taken.
  if (curve <= g.curve_state_table.last_curve() && g.curve_state_table.width() >= 7)
    s.int_settings[frame::kCurrentCurveClosed] = int(g.curve_state_table.at(7, curve));
  update_contour_record(t, curve, [&](geometry::CurveParameterRecord& r) {
    s.int_settings[frame::kContourCurve] = s.int_settings[frame::kCurrentCurve];
    if (s.transform_active == 1) s.int_settings[frame::kContourEndOption] = r.tail.end_option;
    s.int_settings[frame::kContourPointsCurrent] = 0;
    whole_contour_flag() = r.tail.whole_curve;
    if (s.transform_active != 1) r.tail.job_mark = 0;
  });
  // Fitted to what the repaint draws now (the contour and its tool), not to
  // what was drawn before the read.
  t([&] { cad_io::paint_fitted(); });
  return false;
}

// texts: 62 63 64
void ask_allowance(rt::Trap& t, int entry) {
  frame::State& s = frame::state();
  const machining::State& m = machining::state();
  const double value = entry == 4 ? m.machining_allowance_a : m.machining_allowance_b;
  const Bytes shown = frame::formato(value, "###0.0## ");
  s.message_text = (entry == 4 ? frame::text(62) : frame::text(64)) + shown;
  const Bytes answer = platform::dialogs().input({s.message_text, {}, shown});
  s.message_text = answer;
  const std::optional<double> v = typed_value(answer);
  if (!v) return;
  // The tool keeps its diameter: the offset radius takes the stock on top.
  machining::set_tool_value(entry == 4 ? machining::ToolValue::kAllowanceA : machining::ToolValue::kAllowanceB, *v);
  caption(entry, (entry == 4 ? frame::text(63) : Bytes("EP: ")) + frame::formato(*v, kLengthMask));
  t([&] { frame::request_repaint(); });
}

// texts: 65 66 67 68
void take_contour(rt::Trap& t, int entry) {
  frame::State& s = frame::state();
  if (s.int_settings[frame::kCurrentCurve] == 0) {
    message(entry == 6 ? 65 : entry == 7 ? 66 : 67);
    return;
  }
  const int curve = std::abs(s.int_settings[frame::kCurrentCurve]);
  const int whole = entry == 8 ? 1 : 0;
  if (entry == 8 && s.int_settings[frame::kCurrentCurveClosed] == 0) {
    s.message_text = rt::trim(frame::formato(double(message(68)), ""));
    return;
  }
  if (entry != 8) {
    state().current_command = entry == 6 ? cmd::kRangeStart : cmd::kRangeEnd;
    t([&] { tratamiento(); });
  } else {
    state().current_command = cmd::kWholeCurve;
  }
  whole_contour_flag() = whole;
  update_contour_record(t, curve, [&](geometry::CurveParameterRecord& r) {
    r.tail.whole_curve = int16_t(whole);
    s.int_settings[frame::kContourPointsCurrent] = 0;
  });
  if (entry == 8) t([&] { tratamiento(); });
}

// texts: 71 72 73 74 75
bool run_job(rt::Trap& t) {
  frame::State& s = frame::state();
  State& c = state();
  forms::VorlanForm& v = forms::Vorlan();
  c.current_command = entry_caption(2) == frame::text(71) ? cmd::kMachine : cmd::kMachineNewContour;
  // A re-pass keeps the path files until its form has checked its choice.
  if (frame::compensation_mode(s.app_mode) && c.current_command != cmd::kMachineNewContour)
    s.int_settings[frame::kToolPathElementCount] = s.int_settings[frame::kToolPathRecordCount] = 0;
  if (s.int_settings[frame::kCurrentCurve] == 0) {
    s.message_text = rt::trim(frame::formato(double(message(72)), ""));
    return true;
  }
  cad_io::state().operation_cancelled = 0;
  // A job with re-passes runs from the re-pass form once an operation
  // record exists; none is written before the first job.
  if (c.current_command == cmd::kMachineNewContour) {
    if (machining::state().job_record_written == 1) {
      show_repass_form();
      return true;
    }
    message(73);
    t([&] { view::painting(); });
    return true;
  }
  const int elements_before = s.int_settings[frame::kToolPathElementCount];
  int status = 0;
  run_machining_job(t, status);
  t([&] { clear_surface(); });
  if (s.int_settings[frame::kMachiningFailed] == 1 || cad_io::state().operation_cancelled == -1 ||
      machining::state().job_stopped == 1)
    return true;
  // Every element the job wrote is the program's: the operation's own and
  // one for each zone it left.
  t([&] { machining::choose_for_output(elements_before + 1, s.int_settings[frame::kToolPathElementCount]); });
  machining::State& m = machining::state();
  s.auto_file_name = 1;
  m.nc_output_in_work_folder = 1;
  c.current_command = (s.app_mode == 34 || s.app_mode == 35 || s.active_param_8 == 1) ? cmd::kProgram3 : cmd::kProgram2;
  t([&] { machining::pospro(); });
  s.message_text = m.nc_output_cancelled == 0 ? frame::text(74) + rt::Bytes(m.nc_program_path) : frame::text(75);
  t([&] {
    forms::set_fitted_caption(v.lastmensajeb, rt::to_qstring(s.message_text));
    v.lastmensajeb->show();
    v.lastmensajeb->raise();
  });
  m.nc_output_cancelled = 0;
  m.nc_output_in_work_folder = 0;
  c.current_command = 0;
  if (!frame::compensation_mode(s.app_mode)) t([&] { v.Picture1->raise(); });
  t([&] { frame::request_repaint(); });
  return false;
}

}  // namespace

int& whole_contour_flag() {
  static int flag = 0;
  return flag;
}

// texts: 48-57
void approximation_options_click(int index) {
  rt::Trap t("Label1_Click ");
  frame::State& s = frame::state();
  State& c = state();
  geometry::Numerics& nm = geometry::numerics();
  switch (index) {
    case 1: {
      const Bytes answer = platform::dialogs().input({frame::text(48), {}, {}});
      s.message_text = answer;
      const std::optional<double> v = typed_value(answer);
      if (!v) break;
      // The degree is kept as a whole number: a number past its range is
      // told, not left to overflow.
      if (!rt::holds(rt::Holds::kWhole4, *v)) {
        frame::tell_refused_number(frame::field_name(frame::text(48)), rt::Holds::kWhole4);
        break;
      }
      t([&] { c.fit_degree = rt::round_half_even(*v); });
      caption(1, frame::text(49) + frame::formato(double(c.fit_degree), ""));
      break;
    }
    case 2:
    case 6: {
      const bool finer = index == 2;
      if (finer ? nm.smoothing_factor > 0.001 : nm.smoothing_factor < 333) {
        nm.smoothing_factor = finer ? nm.smoothing_factor / 3 : nm.smoothing_factor * 3;
        message(finer ? 50 : 56);
        t([&] { frame::request_repaint(); });
      } else {
        message(finer ? 51 : 57);
      }
      break;
    }
    case 3:
    case 4: {
      int& flag = index == 3 ? s.tangent_at_start : s.tangent_at_end;
      flag = flag == 0 ? 1 : 0;
      caption(index, frame::text(index == 3 ? (flag ? 52 : 53) : (flag ? 54 : 55)));
      // The correction panel's twin box follows; its handler sets the same flag.
      t([&] { forms::Vorlan().Check1.at(index == 3 ? 3 : 2)->setChecked(flag == 1); });
      break;
    }
    default: break;
  }
}

// texts: 59 60 61 69 70
bool contour_panel_click(int index) {
  rt::Trap t("Label1_Click ");
  State& c = state();
  machining::State& m = machining::state();
  switch (index) {
    case 1: return read_contour_program(t);
    case 2:
      if (entry_caption(2) == frame::text(59)) {
        c.current_command = cmd::kMachineNewContour;
        caption(2, frame::text(60));
      } else {
        c.current_command = cmd::kMachine;
        caption(2, frame::text(61));
      }
      return false;
    case 3:
      c.current_command = cmd::kToolDiameter;
      t([&] { tratamiento(); });
      return false;
    case 4:
    case 5: ask_allowance(t, index); return false;
    case 6:
    case 7:
    case 8: take_contour(t, index); return false;
    case 9:
    case 10:
    case 11:
    case 12: {
      static constexpr int kCommands[] = {52, 53, 43, 49};
      c.current_command = kCommands[index - 9];
      t([&] { tratamiento(); });
      if (index == 11) caption(11, frame::text(69) + frame::formato(m.pass_step_a, kLengthMask));
      if (index == 12) caption(12, frame::text(70) + frame::formato(m.pass_step_b, kLengthMask));
      return false;
    }
    case 13: return run_job(t);
    default: return false;
  }
}

}  // namespace commands
