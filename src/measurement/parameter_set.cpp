/*
 * Moves the fourteen active settings between the shared frame state and text files, on the choices
 * of a menu. Saving gathers the state into an array, turns it into text and replaces the file.
 * Loading reads and parses the whole text before the array is put back into the state. The array
 * position ties everything together: position i is line i + 1 of a file, and the whole-number
 * table, the gathering and the applying must agree on it.
 */
#include "measurement/parameter_set.h"

#include <cctype>
#include <cmath>

#include "frame/command_codes.h"
#include "frame/command_state.h"
#include "frame/file_chooser.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "measurement/save_loop.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "templates/grid_state.h"

namespace cmd = frame::cmd;

namespace measurement {

namespace {
// Lines 2, 5, 6, 8, 12 and 13 are whole numbers.
constexpr bool kWhole[14] = {false, true, false, false, true, true, false, true, false, false, false, true, true, false};
}  // namespace

ParameterSet current_parameter_set() {
  const frame::State& s = frame::state();
  // The order here must mirror the assignments in apply_parameter_set, or a saved set would load
  // into the wrong settings.
  return {s.active_param_1,  double(s.active_param_2),  s.active_param_3,  s.safety_plane_z, double(s.active_param_5),
          double(s.active_param_6), s.path_output_z, double(s.active_param_8), s.active_param_9, s.active_param_10,
          s.active_param_11, double(s.language), double(s.active_param_13), s.active_param_14};
}

void apply_parameter_set(const ParameterSet& v) {
  // Every whole number first: one out of range changes nothing.
  int whole[14] = {};
  // The rounded values wait in a local array because a rounding that raises must do so before the
  // first assignment below.
  for (int i = 0; i < 14; ++i)
    if (kWhole[i]) whole[i] = rt::round_half_even(v[size_t(i)]);
  frame::State& s = frame::state();
  s.active_param_1 = v[0];
  s.active_param_2 = whole[1];
  s.active_param_3 = v[2];
  s.safety_plane_z = v[3];
  s.active_param_5 = whole[4];
  s.active_param_6 = whole[5];
  s.path_output_z = v[6];
  s.active_param_8 = whole[7];
  s.active_param_9 = v[8];
  s.active_param_10 = v[9];
  s.active_param_11 = v[10];
  s.language = whole[11];
  s.active_param_13 = whole[12];
  s.active_param_14 = v[13];
}

rt::Bytes parameter_set_text(const ParameterSet& set) {
  rt::Bytes out;
  for (size_t i = 0; i < 14; ++i) {
    // Rounded as on loading: 2.5 at index 1 is written as 2, while at index 0 it stays 2.5.
    const double v = kWhole[i] ? double(rt::round_half_even(set[i])) : set[i];
    out += rt::print_number(v) + " '\r\n";
  }
  return out;
}

namespace {

// Reads a set file whole and applies it; false with the file and line told
// when it is short or damaged.
bool load_set(rt::Trap& t, const rt::Bytes& path) {
  rt::Bytes content;
  if (!t([&] { content = read_whole_file(path); })) return false;
  const ParameterSetRead r = parse_parameter_set(content);
  if (r.bad_line > 0) {
    // texts: 6909 6910
    t([&] { frame::show_message(frame::text(6909) + path + frame::text(6910) + std::to_string(r.bad_line)); });
    return false;
  }
  // A set that parses can still fail here on a whole number out of range; the caller then shows no
  // success message.
  return t([&] { apply_parameter_set(r.values); });
}

}  // namespace

void cofigu_racion_Click() {
  rt::Trap t("cofigu_racion_Click");
  const frame::CommandState& c = frame::command_state();
  // texts: 2417
  if (c.command_panel_active >= 1 && c.current_command != cmd::kRangeStart && c.current_command != cmd::kRangeEnd)
    t([&] { frame::tell(2417); });
}

void configu_raciones_Click(int index) {
  rt::Trap t("configu_raciones ");
  frame::State& s = frame::state();
  rt::FileTable& f = rt::files();
  // texts: 2343-2355
  switch (index) {
    case 0:
      // The standard set and the user's files share this one channel, so each choice closes it
      // before touching a file.
      t([&] { f.close(kSetFile); });
      // Success is told only when both building the text and replacing the file went through.
      if (t([&] { rt::replace_file(kStandardSetPath, parameter_set_text(current_parameter_set())); }))
        t([&] { frame::tell(2343); });
      break;
    case 1: {
      rt::Bytes path;
      int cancelled = 1;
      t.probe(cancelled, {rt::kTypeMismatch});
      t([&] {
        path = frame::choose_file(frame::text(2344, 2345), s.last_dialog_folder, templates::grid_state().template_path);
      });
      if (cancelled == -1 || path.empty()) return;
      t([&] { f.close(kSetFile); });
      if (!rt::file_exists(path)) {
        t([&] { frame::tell(2346); });
        return;
      }
      if (load_set(t, path)) t([&] { frame::show_message(frame::text(2347) + path); });
      break;
    }
    case 2:
      t([&] { f.close(kSetFile); });
      if (load_set(t, kStandardSetPath)) t([&] { frame::tell(2348); });
      break;
    case 3: {
      const rt::Bytes path = ask_save_path({frame::text(2349), frame::text(2350), {}, frame::text(2351, 2352),
                                            frame::text(2353), frame::text(2354), s.last_dialog_folder});
      // An empty path ends the choice before the channel is closed or anything is written.
      if (path.empty()) return;
      t([&] { f.close(kSetFile); });
      if (t([&] { rt::replace_file(path, parameter_set_text(current_parameter_set())); }))
        t([&] { frame::show_message(frame::text(2355) + path); });
      break;
    }
    default:
      break;
  }
}

}  // namespace measurement
