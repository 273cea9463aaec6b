#include "commands/axis_points.h"

#include "commands/state.h"
#include "frame/slots.h"
#include "geometry/model.h"
#include "geometry/transforms.h"
#include "runtime/trap.h"

namespace commands {

namespace {

void end_command_197(int16_t& button) {
  state().current_command = state().pending_command = state().saved_command = 0;
  frame::request_repaint();
  state().menu_page = 0;
  button = 11;
}

}  // namespace

void eje_por_3_ptos(int16_t& button) {
  rt::Trap t("eje_por_3_ptos");
  geometry::Model& g = geometry::model();
  if (button >= 13 && button <= 15) {
    // The chosen point's button is highlighted, the other two plain.
    const auto& colours = state().uno_button_colours;
    for (int b = 13; b <= 15; ++b) t([&] { frame::colour_panel_button(b, colours[b == button ? 13 : 14]); });
    t([&] { g.axis_point_step = button - 12; });
    return;
  }
  if (button == 17) {
    t([&] {
      g.axis_point_step = 0;
      state().command_panel_active = 0;
      frame::hide_point_bar();
    });
    t([&] { end_command_197(button); });
    return;
  }
  if (button != 16) return;
  bool ended = false;
  t([&] { ended = geometry::eje_por_3_ptos(); });
  if (ended) t([&] { end_command_197(button); });
}

}  // namespace commands
