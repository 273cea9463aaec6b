#include "commands/menus.h"

#include "machining/state.h"

#include "app/formatting.h"
#include "app/forms.h"
#include "app/side_forms.h"
#include "app/state.h"
#include "app/texts.h"
#include "runtime/trap.h"

namespace commands {

void menus_contorneado() {
  rt::Trap t("menus_contorneado ");
  app::State& s = app::state();
  app::aproximacionForm& f = app::aproximacion();
  app::VorlanForm& v = app::Vorlan();
  t([&] { app::set_form_tw(&f, std::nullopt, std::nullopt, 2650.0); });
  t([&] {
    if (s.aproximacion_as_dialog == 0) app::show_owned(&f);
  });
  t([&] { f.hide(); });
  t([&] { v.ver_menus->setChecked(false); });
  const int m = s.app_mode;
  if (app::compensation_mode(m)) {
    // texts: 3623
    t([&] { f.setWindowTitle(rt::to_qstring(app::text(3623))); });
    t([&] { f.show(); });
    t([&] { v.ver_menus->setChecked(true); });
  }
  // The current values of the tool and the job.
  const auto& tool = machining::state();
  // texts: 3624-3629
  const std::pair<int, rt::Bytes> lines[] = {
      {3624, app::formato(2 * tool.machining_tool_radius, "####0.0##")},
      {3625, app::formato(2 * tool.machining_tool_radius, "####0.0##")},
      {3626, app::formato(tool.machining_allowance_a, "####0.0##")},
      {3627, "EP: " + app::formato(tool.machining_allowance_b, "####0.0##")},
      {3628, app::formato(s.job_distance_a, "####0.0##")},
      {3629, app::formato(s.job_distance_b, "####0.0##")}};
  int label = 1;
  for (const auto& [n, value] : lines) {
    t([&] { f.Label1.at(label)->setText(rt::to_qstring(app::text(n) + value)); });
    ++label;
  }
}

}  // namespace commands
