#include "commands/point_chain.h"

#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "commands/state.h"
#include "geometry/creation.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "geometry/point_taking.h"
#include "geometry/smoothing.h"
#include "geometry/registration.h"
#include "runtime/trap.h"
#include "view/painting.h"
#include "view/projection.h"
#include "view/surface.h"

namespace commands {

namespace {

// Line controls of the marks: 1 and 2 the tangents, 20 to 23 the square of
// a taken point (kept apart from the end-tangent mark), 16 the line towards
// the edge-point square of item 12.
constexpr int kSquare = 20;

void point_mark(view::DrawingSurface& s, double px, double py, double pz) {
  const view::SurfacePoint p = view::project(px, py, pz);
  const double x = p.x, y = p.y;
  s.Line1[1].Visible = true;
  const double edges[4][4] = {{x - 5, y - 5, x + 5, y - 5},
                              {x - 5, y + 5, x + 5, y + 5},
                              {x - 5, y - 5, x - 5, y + 5},
                              {x + 5, y - 5, x + 5, y + 5}};
  for (int k = 0; k < 4; ++k) {
    view::LineControl& l = s.Line1[kSquare + k];
    l.X1 = edges[k][0], l.Y1 = edges[k][1], l.X2 = edges[k][2], l.Y2 = edges[k][3];
    l.Visible = true;
  }
  // A line towards the edge-point square only when there is one.
  const view::LineControl& top = s.Line1[kSquare];
  const view::LineControl& edge = s.Line1[12];
  if (edge.Visible) {
    view::LineControl& l = s.Line1[16];
    l.X1 = (top.X1 + top.X2) / 2, l.Y1 = (top.Y1 + top.Y2) / 2;
    l.X2 = (edge.X1 + edge.X2) / 2, l.Y2 = (edge.Y1 + edge.Y2) / 2;
    l.Visible = true;
  }
  s.lines_changed();
}

void tangent_mark(view::DrawingSurface& s, int item, int point, const std::array<double, 4>& tangent) {
  const auto& p = geometry::model().picked_points.at(size_t(point));
  const view::SurfacePoint a = view::project(p[1], p[2], p[3]);
  const view::SurfacePoint b = view::project(p[1] + 200 * tangent[1], p[2] + 200 * tangent[2], p[3] + 200 * tangent[3]);
  view::LineControl& l = s.Line1[item];
  l.X1 = a.x, l.Y1 = a.y, l.X2 = b.x, l.Y2 = b.y;
  l.Visible = true;
  s.lines_changed();
}

void hide_marks(view::DrawingSurface& s) {
  for (int i : {1, 2, 16, kSquare, kSquare + 1, kSquare + 2, kSquare + 3}) s.Line1[i].Visible = false;
  s.lines_changed();
}

}  // namespace

void textos_menu_creacion() {
  rt::Trap t("textos_menu_creacion");
  if (!forms::vorlan_loaded()) return;
  forms::VorlanForm& v = forms::Vorlan();
  const int mode = frame::state().app_mode;
  for (int b = 1; b <= 18; ++b)
    t([&] {
      const bool shown = b == 6 || b == 12 || b == 18 || b == 8 ||
                         ((b == 13 || b == 15) && mode != 17 && mode != 18 && mode != 20);
      v.uno.at(b)->setVisible(shown);
      v.uno.at(b)->unsetCursor();
    });
  t([&] {
    v.uno.at(8)->setText(rt::to_qstring(frame::text(4375)));
    v.uno.at(13)->setText(rt::to_qstring(frame::text(4376)));
    v.uno.at(15)->setText(rt::to_qstring(frame::text(4377)));
  });
  state().menu_page = 2;
}

bool point_chain_panel_click(int index) {
  State& c = state();
  if (point_chain_click(index)) {
    textos_menu_creacion();
    return true;
  }
  if (c.current_command != 0 || c.pending_command != 0 || c.command_panel_active >= 1) return false;
  if (c.menu_page == 0 && index == 2) {
    textos_menu_creacion();
    return true;
  }
  if (c.menu_page == 2 && (index == 8 || index == 13 || index == 15)) {
    arm_point_chain((c.menu_page - 1) * 18 + index);
    // The armed command's panel: its confirm button alone.
    if (forms::vorlan_loaded()) {
      forms::VorlanForm& v = forms::Vorlan();
      for (int b = 1; b <= 18; ++b) v.uno.at(b)->setVisible(b == 15);
      v.uno.at(15)->setText(rt::to_qstring(frame::text(index == 15 ? 4507 : 4508)));
    }
    return true;
  }
  return false;
}

void arm_point_chain(int command) {
  State& c = state();
  geometry::Model& g = geometry::model();
  geometry::Numerics& n = geometry::numerics();
  c.current_command = c.pending_command = command;
  c.command_panel_active = 1;
  g.picked_point_count = 0;
  if (command == 31) n.start_tangent_scale = n.end_tangent_scale = 1.0;
  if (command == 33) {
    forms::show_owned(&forms::cogepun());
    forms::cogepun().raise();
  }
}

void coger_punto_at(double x, double y) {
  rt::Trap t("coger_punto ");
  const int command = state().current_command;
  if (!geometry::takes_points(command) || state().long_operation_state == 1) return;
  const std::array<double, 4> w = view::unproject(x, y);
  const geometry::PickMark mark = geometry::take_point(command, w[1], w[2], w[3]);
  if (!forms::vorlan_loaded() || !forms::Vorlan().Picture1) return;
  view::DrawingSurface& s = *forms::Vorlan().Picture1;
  const geometry::Numerics& n = geometry::numerics();
  t([&] {
    switch (mark) {
      case geometry::PickMark::Point:
      case geometry::PickMark::SurfacePoint:
        point_mark(s, w[1], w[2], w[3]);
        break;
      case geometry::PickMark::StartTangent:
        tangent_mark(s, 1, 1, n.start_tangent);
        break;
      case geometry::PickMark::EndTangent:
        tangent_mark(s, 2, geometry::model().picked_point_count, n.end_tangent);
        break;
      case geometry::PickMark::Repaint:
        view::painting();
        break;
      case geometry::PickMark::None:
        break;
    }
  });
}

bool point_chain_click(int index) {
  State& c = state();
  const int pending = c.pending_command;
  if (index != 15 || (pending != 31 && pending != 26 && pending != 33)) return false;
  rt::Trap t("uno_Click ");
  geometry::Model& g = geometry::model();
  if (pending == 31) {
    int result = 1;
    t([&] { geometry::crear_curvas(result); });
  } else if (pending == 33) {
    // The command ends first: the store step refuses while one is armed.
    c.current_command = c.pending_command = 0;
    c.command_panel_active = 0;
    t([&] { geometry::curva_por_polos(); });
  } else {
    t([&] { geometry::crea_linea(); });
  }
  g.picked_point_count = 0;
  c.current_command = c.pending_command = 0;
  c.command_panel_active = 0;
  if (forms::vorlan_loaded() && forms::Vorlan().Picture1) hide_marks(*forms::Vorlan().Picture1);
  // The read-out of the deviations stays on the help line through the repaint.
  t([&] { view::painting(); });
  return true;
}

}  // namespace commands
