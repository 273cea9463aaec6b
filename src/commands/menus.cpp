#include "commands/menus.h"

#include "machining/state.h"

#include "frame/formatting.h"
#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "runtime/trap.h"

namespace commands {

void menus_contorneado() {
  rt::Trap t("menus_contorneado ");
  frame::State& s = frame::state();
  forms::aproximacionForm& f = forms::aproximacion();
  forms::VorlanForm& v = forms::Vorlan();
  t([&] { forms::set_form_tw(&f, std::nullopt, std::nullopt, 2650.0); });
  t([&] {
    if (s.aproximacion_as_dialog == 0) forms::show_owned(&f);
  });
  t([&] { f.hide(); });
  t([&] { v.ver_menus->setChecked(false); });
  const int m = s.app_mode;
  if (frame::compensation_mode(m)) {
    // texts: 3623
    t([&] { f.setWindowTitle(rt::to_qstring(frame::text(3623))); });
    t([&] { f.show(); });
    t([&] { v.ver_menus->setChecked(true); });
  }
  // The current values of the tool and the job.
  const auto& tool = machining::state();
  // texts: 3624-3629
  const std::pair<int, rt::Bytes> lines[] = {
      {3624, frame::formato(2 * tool.machining_tool_radius, "####0.0##")},
      {3625, frame::formato(2 * tool.machining_tool_radius, "####0.0##")},
      {3626, frame::formato(tool.machining_allowance_a, "####0.0##")},
      {3627, "EP: " + frame::formato(tool.machining_allowance_b, "####0.0##")},
      {3628, frame::formato(s.job_distance_a, "####0.0##")},
      {3629, frame::formato(s.job_distance_b, "####0.0##")}};
  int label = 1;
  for (const auto& [n, value] : lines) {
    t([&] { f.Label1.at(label)->setText(rt::to_qstring(frame::text(n) + value)); });
    ++label;
  }
}

}  // namespace commands
