#include "commands/axis_points.h"

#include <QListWidget>

#include "commands/state.h"
#include "forms/side_forms.h"
#include "frame/state.h"
#include "frame/slots.h"
#include "geometry/model.h"
#include "geometry/neighbours.h"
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

// The punch window's list of reference systems shows every name the
// systems were given (entry 0, the base system, is the list's first).
void list_reference_systems() {
  if (frame::state().app_mode != 20) return;
  QListWidget* list = forms::resulpunzones().Sist_Ref;
  const auto& names = geometry::neighbours().sist_ref;
  for (size_t k = size_t(list->count()); k < names.size(); ++k) list->addItem(rt::to_qstring(names[k]));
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
  t([] { list_reference_systems(); });
  if (ended) t([&] { end_command_197(button); });
}

}  // namespace commands
