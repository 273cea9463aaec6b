// The approximation panel as the correction menu: the picks of the stretch,
// the points on it, the export of the corrected points as point statements,
// the number of fixed points, and closing the menu.
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "commands/state.h"
#include "correction/corr_curv.h"
#include "correction/correction_menus.h"
#include "correction/measured_points.h"
#include "correction/state.h"
#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/command_codes.h"
#include "frame/command_state.h"
#include "frame/formatting.h"
#include "frame/save_as.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/typed_fields.h"
#include "frame/working_files.h"
#include "geometry/messages.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "geometry/registration.h"
#include "geometry/vec3.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "runtime/typed_number.h"

namespace cmd = frame::cmd;

namespace correction {

using rt::Bytes;

namespace {

int tell_text(int text, int style = platform::kOkOnly) {
  return frame::tell(text, style);
}

// A coordinate of a point statement: the single-precision value in at most
// seven significant digits, "." as the point.
Bytes coordinate(float value) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 7);
  Bytes out(buf, ec == std::errc() ? end : buf);
  return out == "-0" ? "0" : out;
}

// Arms the pick of the stretch's start (38) or end (44).
// texts: 76 77
void arm_pick(int command) {
  commands::State& c = commands::state();
  forms::VorlanForm& v = forms::Vorlan();
  if (frame::state().int_settings[frame::kCurrentCurve] == 0) {
    tell_text(76);
    return;
  }
  c.current_command = command;
  v.masinfo->show();
  v.masinfo->raise();
  for (int i = 1; i <= 18; ++i) v.uno.at(i)->hide();
  v.uno.at(15)->show();
  v.uno.at(15)->unsetCursor();
  v.uno.at(15)->setText(rt::to_qstring(frame::text(77)));
  v.textoinf->setText(rt::to_qstring(rt::trim(frame::formato(double(command), ""))));
  c.saved_command = c.pending_command = c.current_command;
}

// The corrected points as a point-statement file, and the point list and
// end tangents of the fit taken from them.
// texts: 78 80 81 82 1561-1564 5342
void export_points(rt::Trap& t) {
  if (frame::state().int_settings[frame::kCurrentCurve] == 0) {
    tell_text(78);
    return;
  }
  frame::SaveAs ask;
  ask.title = frame::text(80);
  ask.filter = frame::text(81);
  ask.folder = frame::state().last_dialog_folder;
  ask.default_extension = ".bas";
  ask.read_only_message = frame::text(1561, 1562);
  ask.overwrite_prompt = frame::text(1563);
  ask.overwrite_title = frame::text(1564);
  const Bytes name = frame::save_as(ask);
  if (name.empty()) return;

  MenuState& m = menu_state();
  const int n = state().correction_point_count;
  constexpr int kPointFile = 277;  // filepunt.dat on the channel of filepuun.dat, as it always was
  Bytes content;
  bool unflagged = false, no_direction = false;
  geometry::clear_point_list();
  t([&] { rt::files().close(kPointFile); });
  if (!t([&] { rt::files().open_random(kPointFile, kCompletedPointsFile, kMeasuredPointSlot); })) return;
  for (int i = 1; i <= n; ++i) {
    MeasuredPointRecord r;
    if (!t([&] { r = measured_point_layout.decode(rt::files().get(kPointFile, i)); })) continue;
    if (r.fix_state == 0) unflagged = true;
    const std::array<float, 3> p{r.current_x, r.current_y, r.current_z};
    // A damaged record's point that is no number stays out of the program.
    if (!t([&] { rt::check_finite(p.data(), p.size()); })) continue;
    const geometry::Vec3 d{0.0, r.direction_i, r.direction_j, r.direction_k};
    const double length = geometry::norm(d);
    for (auto* tangent : {i == 1 ? &m.corrected_start_tangent : nullptr, i == n ? &m.corrected_end_tangent : nullptr}) {
      if (!tangent) continue;
      // A point without a direction gives no tangent.
      if (length == 0) no_direction = true;
      for (int k = 1; k <= 3; ++k) (*tangent)[size_t(k)] = length > 0 ? d[size_t(k)] / length : 0.0;
    }
    geometry::append_list_point(p[0], p[1], p[2]);
    content += " P1=POINT/ " + coordinate(p[0]) + "," + coordinate(p[1]) + "," + coordinate(p[2]) + "\r\n";
  }
  t([&] { rt::files().close(kPointFile); });
  t([&] { rt::replace_file(name, content); });
  if (unflagged) tell_text(82);
  if (no_direction) tell_text(5342);
}

// texts: 83 84
void ask_fixed_points(rt::Trap& t) {
  geometry::Numerics& nm = geometry::numerics();
  frame::State& s = frame::state();
  const Bytes answer = platform::dialogs().input({frame::text(83), {}, geometry::listing_number(nm.fixed_point_count)});
  s.message_text = answer;
  if (rt::trim(answer).empty()) return;
  const std::optional<double> v = rt::typed_number(answer);
  if (!v || *v < 0) {
    frame::tell(2549);
    return;
  }
  // No list of points holds more: a larger count is told, not left to
  // overflow or to make points without end.
  if (*v > frame::kMaxPointCount) {
    frame::tell_refused_number(frame::field_name(frame::text(83)), 0, frame::kMaxPointCount);
    return;
  }
  if (!t([&] { nm.fixed_point_count = rt::round_half_even(*v); })) return;
  s.message_text = frame::text(84) + rt::trim(geometry::listing_number(nm.fixed_point_count));
  forms::aproximacion().Label1.at(7)->setText(rt::to_qstring(s.message_text));
}

}  // namespace

void correction_menu_click(int index) {
  rt::Trap t("Label1_Click ");
  MenuState& m = menu_state();
  switch (index) {
    case 1: arm_pick(cmd::kRangeStart); break;
    case 2: arm_pick(cmd::kRangeEnd); break;
    // The panel's actions: create the points of the stretch, generate the rest.
    case 3:
    case 5: {
      int16_t action = index == 3 ? 6 : 10;
      t([&] { corrcurvCommand4_Click(action); });
      break;
    }
    case 6: export_points(t); break;
    case 7: ask_fixed_points(t); break;
    case 9:
      forms::aproximacion().hide();
      t([&] { forms::misco().flex1->hide(); });
      m.correction_approx_mode = 0;
      m.correction_start_marked = m.correction_end_marked = 0;
      state().fitted_polyline_count = 0;
      break;
    default: break;
  }
}

}  // namespace correction
