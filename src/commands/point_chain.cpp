/*
 * Hands a picked world point to the geometry and draws the mark that the geometry asks for.
 * take_chain_point first checks that the armed command takes points, then stores the point through
 * geometry::take_point, whose returned PickMark selects a square, a tangent line or a full
 * repaint. The marks are line controls of the main window's drawing surface, so nothing is drawn
 * while that window or its picture is absent. Each drawing helper ends with lines_changed after it
 * has set its controls.
 */
#include "commands/point_chain.h"

#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/command_codes.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "commands/creation_options.h"
#include "commands/state.h"
#include "geometry/creation.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "geometry/point_taking.h"
#include "geometry/registration.h"
#include "frame/formatting.h"
#include "measurement/edge_point.h"
#include "runtime/trap.h"
#include "view/painting.h"
#include "view/projection.h"
#include "view/surface.h"

namespace cmd = frame::cmd;

namespace commands {

namespace {

// Line controls of the marks: 1 and 2 the tangents, 20 to 23 the square of
// a taken point (kept apart from the end-tangent mark), 16 the line towards
// the edge-point square of item 12.
constexpr int kSquare = 20;

// The square reaches 5 units to each side of the projected point. A point at (100, 50) gets its
// top edge from (95, 45) to (105, 45).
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
  // The joining line runs between the middles of the two top lines, so item 12 must have been
  // placed before this mark is drawn.
  const view::LineControl& edge = s.Line1[12];
  if (edge.Visible) {
    view::LineControl& l = s.Line1[16];
    l.X1 = (top.X1 + top.X2) / 2, l.Y1 = (top.Y1 + top.Y2) / 2;
    l.X2 = (edge.X1 + edge.X2) / 2, l.Y2 = (edge.Y1 + edge.Y2) / 2;
    l.Visible = true;
  }
  s.lines_changed();
}

// Points and tangents carry x, y and z at indexes 1 to 3. A point number outside picked_points
// makes at() throw.
void tangent_mark(view::DrawingSurface& s, int item, int point, const std::array<double, 4>& tangent) {
  const auto& p = geometry::model().picked_points.at(size_t(point));
  const view::SurfacePoint a = view::project(p[1], p[2], p[3]);
  // The end is computed in the model and then projected, so the length on screen changes with the
  // view. It is 200 model units for a tangent of length 1.
  const view::SurfacePoint b = view::project(p[1] + 200 * tangent[1], p[2] + 200 * tangent[2], p[3] + 200 * tangent[3]);
  view::LineControl& l = s.Line1[item];
  l.X1 = a.x, l.Y1 = a.y, l.X2 = b.x, l.Y2 = b.y;
  l.Visible = true;
  s.lines_changed();
}


// The measuring step without a machine: the last edge-point result goes into
// the manual point entry, where the user can correct it before sending.
void fill_manual_entry() {
  // Candidate 0 means that none was chosen, and the six fields then show zeros. Otherwise columns
  // 6 to 11 of the candidate fill them, the first three with up to three decimals and the others
  // with up to five.
  const measurement::EdgeState& e = measurement::edge_state();
  std::array<double, 6> v{};
  if (e.chosen_edge_candidate != 0 && e.chosen_edge_candidate < int(e.edge_candidates.size()))
    for (size_t i = 0; i < 6; ++i) v[i] = e.edge_candidates[size_t(e.chosen_edge_candidate)][6 + i];
  forms::SinMaquinaForm& f = forms::Sin_Maquina();
  for (int i = 0; i < 6; ++i)
    f.Text1.at(i)->setText(rt::to_qstring(frame::formato(v[size_t(i)], i < 3 ? "#######0.0##" : "#######0.0#####")));
}

}  // namespace

// Only kCurveThroughPoints can be refused here, while its creation option state is other than 0.
bool chain_takes_points() {
  return !(state().current_command == cmd::kCurveThroughPoints && creation_options().state != 0);
}

void take_chain_point(double wx, double wy, double wz) {
  rt::Trap t("coger_punto ");
  const int command = state().current_command;
  // These tests come before take_point because that call changes the geometry.
  if (!geometry::takes_points(command) || state().long_operation_state == 1) return;
  if (!chain_takes_points()) return;
  const geometry::PickMark mark = geometry::take_point(command, wx, wy, wz);
  if (command == cmd::kSurfacePointsByHand && mark == geometry::PickMark::SurfacePoint) t([&] { fill_manual_entry(); });
  // The point is already stored here; without a picture only its mark is left out.
  if (!forms::vorlan_loaded() || !forms::Vorlan().Picture1) return;
  view::DrawingSurface& s = *forms::Vorlan().Picture1;
  const geometry::Numerics& n = geometry::numerics();
  t([&] {
    switch (mark) {
      case geometry::PickMark::Point:
      case geometry::PickMark::SurfacePoint:
        point_mark(s, wx, wy, wz);
        break;
      case geometry::PickMark::StartTangent:
        // The start tangent leaves from picked point 1, the end tangent below from the last picked
        // point.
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

void hide_chain_marks() {
  if (!forms::vorlan_loaded() || !forms::Vorlan().Picture1) return;
  view::DrawingSurface& s = *forms::Vorlan().Picture1;
  // Item 16, the joining line, goes with the square it starts from. Item 12 belongs to the edge
  // point and is left as it is.
  for (int i : {1, 2, 16, kSquare, kSquare + 1, kSquare + 2, kSquare + 3}) s.Line1[i].Visible = false;
  s.lines_changed();
}

void draw_tangent_mark(int item, int point, const std::array<double, 4>& tangent) {
  if (!forms::vorlan_loaded() || !forms::Vorlan().Picture1) return;
  tangent_mark(*forms::Vorlan().Picture1, item, point, tangent);
}

}  // namespace commands
