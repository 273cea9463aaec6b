/*
 * Turns a result file into stored points and, in the modes that write, two point files.
 * metrolog_a_ascii() gets the paths from the user first, reads the file whole and looks at its
 * first line: DMIS output goes through numbered channels to demis_a_ascii(), other content through
 * convert_metrolog_results() with the keyword and card texts of metrolog_texts(). The converter's
 * points are then created one after another under a temporary command code, and its two output
 * texts are written last.
 */
#include "measurement/metrolog_results.h"

#include <cstring>

#include "commands/options.h"
#include "frame/command_codes.h"
#include "frame/command_state.h"
#include "frame/file_chooser.h"
#include "frame/formatting.h"
#include "frame/kept_files.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/registration.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "measurement/dmis_menu.h"
#include "measurement/save_loop.h"
#include "templates/report_state.h"

namespace cmd = frame::cmd;

namespace measurement {

MetrologTexts metrolog_texts() {
  // texts: 3704-3708 3710 3711 3713-3716 5052-5059
  MetrologTexts t;
  t.kind_keyword = frame::text(3704);
  for (int n : {3705, 3706, 3707}) t.skipped.push_back(frame::text(n));
  t.deviation_keyword = frame::text(3708);
  t.statement[0] = frame::text(3710);
  t.statement[1] = frame::text(3711);
  t.after_header[0] = frame::text(5052, 5053);
  t.after_header[1] = frame::text(5054, 5055);
  t.closing[0][0] = frame::text(3713, 3714);
  t.closing[0][1] = frame::text(5056, 5057);
  t.closing[1][0] = frame::text(3715, 3716);
  t.closing[1][1] = frame::text(5058, 5059);
  return t;
}

namespace {

// The path up to its last "." (in the file name), or the whole path.
rt::Bytes stem_of(const rt::Bytes& path, bool& had_dot) {
  // A dot before the last separator belongs to a folder: "a.b\res" keeps its whole path and
  // had_dot is false, while "a\res.txt" gives "a\res".
  const size_t sep = path.find_last_of("\\/"), dot = path.find_last_of('.');
  had_dot = dot != rt::Bytes::npos && (sep == rt::Bytes::npos || dot > sep);
  return had_dot ? path.substr(0, dot) : path;
}

}  // namespace

void metrolog_a_ascii() {
  rt::Trap t("metrolog_a_ascii ");
  frame::State& s = frame::state();
  templates::ReportState& io = templates::report_state();
  // texts: 3678-3680 3685 3686 3687 3688 3689 3690 3691 3692 3693 3694 3696 3697 3698 3699 3700 3701 3702 3703
  if (s.app_mode == 2) t([&] { frame::show_message(frame::text(3678, 3680)); });
  rt::Bytes result;
  t([&] { result = frame::choose_file(frame::text(3685, 3686), {}, io.current_report_path); });
  if (result.empty()) return;
  io.current_report_path = result;
  // In modes 17, 18 and 20 no output paths are asked for and no outputs written; a file that is
  // not DMIS then just yields its points.
  const bool writes = !(s.app_mode == 17 || s.app_mode == 18 || s.app_mode == 20);
  rt::Bytes out[2];
  if (writes) {
    bool had_dot = false;
    const rt::Bytes stem = stem_of(result, had_dot);
    // No folder of its own: the proposed names carry the result file's.
    out[0] = ask_save_path({frame::text(3689), frame::text(3690), stem + frame::text(had_dot ? 3688 : 3687),
                            frame::text(3691, 3692), frame::text(3693), frame::text(3694), {}});
    // Giving up either path ends the command before the result file is read.
    if (out[0].empty()) return;
    out[1] = ask_save_path({frame::text(3697), frame::text(3698), stem + (had_dot ? frame::text(3696) : rt::Bytes(".med")),
                            frame::text(3699, 3700), frame::text(3701), frame::text(3702), {}});
    if (out[1].empty()) return;
  }
  io.assignments_changed = 0;

  rt::Bytes content;
  if (!t([&] { content = read_whole_file(result); })) return;
  const MetrologTexts texts = metrolog_texts();
  // Without a line end first_end is npos, and substr below takes the whole text as the first line.
  const size_t first_end = content.find_first_of("\r\n");
  const rt::Bytes dmis_keyword = frame::text(3703);
  // An empty keyword would be found in any first line, hence the test for it.
  if (!dmis_keyword.empty() && content.substr(0, first_end).find(dmis_keyword) != rt::Bytes::npos) {
    // DMIS output: the DMIS conversion reads and writes through the channels.
    rt::FileTable& f = rt::files();
    t([&] { f.close(kResultFile); });
    t([&] { f.open_input(kResultFile, result); });
    // Both point files are written beside the old ones and put in place
    // when the conversion is done.
    const int channels[2] = {kNominalOutput, kMeasuredOutput};
    bool opened = true;
    if (writes) {
      // Stops at the first output that cannot be opened; opened is then false, and neither the
      // conversion nor the putting in place below runs.
      for (int o = 0; o < 2 && opened; ++o) {
        t([&] { f.close(channels[o]); });
        opened = frame::open_kept_file(channels[o], out[o]);
        if (opened) t([&] { f.print_part(channels[o], vdafs_point_header() + texts.after_header[o] + "\r\n"); });
      }
    }
    // It reads the input to its end, writes both outputs and closes the
    // input; the outputs are put in place here.
    if (opened) t([&] { demis_a_ascii(); });
    t([&] { f.close(kResultFile); });
    for (int o = 0; o < 2 && opened && writes; ++o) opened = frame::close_kept_file(channels[o], out[o]);
    // Reached after an early stop too, so an output that was opened before the other failed does
    // not keep its channel.
    for (int ch : channels) t([&] { f.close(ch); });
    return;
  }

  // A bad line is told, yet the points and texts the converter handed back are still used.
  const MetrologConversion c = convert_metrolog_results(content, texts, commands::options().metrolog_brd_filter);
  if (c.bad_line > 0)
    t([&] { frame::show_message(frame::text(6909) + result + frame::text(6910) + std::to_string(c.bad_line)); });
  for (const MetrologPoint& p : c.points) {
    t([&] {
      std::string name;
      // The code stands while crea_punto() runs and is then set to 0, not to its former value.
      frame::command_state().current_command = cmd::kPopupStoredPoint;
      geometry::crea_punto(p.measured[0], p.measured[1], p.measured[2], p.deviation, 1, p.nominal[0], p.nominal[1],
                           p.nominal[2], 0, 0, 0, name);
      frame::command_state().current_command = 0;
    });
  }
  if (writes)
    for (int o = 0; o < 2; ++o)
      if (!frame::write_kept_file(out[o], c.output[o])) break;  // told once
}

}  // namespace measurement
