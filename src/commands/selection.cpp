#include "commands/selection.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "frame/state.h"
#include "commands/state.h"
#include "geometry/chaining.h"
#include "geometry/model.h"
#include "geometry/neighbours.h"
#include "view/picking.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/curves.h"
#include "view/pick.h"
#include "view/pick_state.h"
#include "view/projection.h"
#include "view/state.h"

namespace commands {

namespace {

constexpr int kPickListFile = 48;
constexpr const char* kPickListPath = "c:\\K_T_R\\temp\\popo.pop";

}  // namespace

void selectcur(double x, double y) {
  rt::Trap t("selectcur ");
  frame::State& s = frame::state();
  const geometry::Model& g = geometry::model();
  const geometry::NeighbourState& nb = geometry::neighbours();
  view::PickState& m = view::pick();
  const view::State& v = view::state();
  const bool window = nb.select_window_active == 1;
  s.int_settings[52] = 0;
  m.last_selection_kind = window ? 2 : 1;
  std::vector<int> inside;
  // Candidates in search order: stored points, then curves. A two-button
  // press skips up to the element taken back.
  bool skipping = m.two_button_press == 1 && m.undo_element != 0;
  double best = view::kPickTolerance;
  auto consider = [&](int element, double d) {
    if (skipping) {
      if (element == m.undo_element) skipping = false;
      return;
    }
    if (window) {
      if (d == 0.0) inside.push_back(element);
    } else if (d < best) {
      best = d;
      s.int_settings[52] = element;
    }
  };
  if (s.select_points == 1) {
    for (const view::StoredPointSpot& p : view::stored_points_on_surface(t)) {
      double d = std::hypot(p.at.x - x, p.at.y - y);
      if (window)
        d = (nb.select_window[1] <= p.at.x && p.at.x <= nb.select_window[2] && nb.select_window[3] <= p.at.y &&
             p.at.y <= nb.select_window[4])
                ? 0.0
                : 9999.0;
      consider(view::kStoredPointBase + p.number, d);
    }
    if (m.undo_element > view::kStoredPointBase) m.two_button_press = 0, m.undo_element = 0;
  }
  geometry::CoefficientArray scratch = view::curve_scratch();
  const int last = std::min(std::abs(g.curve_count), g.curve_table.last_curve());
  for (int c = 1; c <= last; ++c) {
    if (g.curve_table.at(4, c) != 1 && state().current_command != 151) continue;
    // The bounding sphere rules a curve out cheaply.
    const view::SurfacePoint centre =
        view::project(g.curve_real_table.at(1, c), g.curve_real_table.at(2, c), g.curve_real_table.at(3, c));
    const double r = g.curve_real_table.at(4, c) * std::max(v.view_scale_x, v.view_scale_y);
    if (window) {
      if (centre.x + r < nb.select_window[1] || centre.x - r > nb.select_window[2] ||
          centre.y + r < nb.select_window[3] || centre.y - r > nb.select_window[4])
        continue;
    } else if (std::hypot(centre.x - x, centre.y - y) > r + best) {
      continue;
    }
    int found = 0, segment = 0, nu = 0, nv = 0;
    double d = 9999.0, param = 0;
    if (!t([&] { view::busca_curva(c, scratch, found, d, best, x, y, 2, segment, param, nu, nv); })) continue;
    if (found == 1 || window) consider(c, d);
  }
  if (!window) return;
  rt::FileTable& f = rt::files();
  t([&] { f.close(kPickListFile); });
  t([&] { f.open_output(kPickListFile, kPickListPath); });
  for (int e : inside) t([&] { f.print(kPickListFile, std::to_string(e)); });
  t([&] { f.close(kPickListFile); });
}

void anulalast() {
  rt::Trap t("anulalast ");
  geometry::Model& g = geometry::model();
  rt::FileTable& f = rt::files();
  constexpr int kChainFile = 38, kCurveParametersFile = 35;
  t([&] { f.close(kChainFile); });
  t([&] { f.open_random(kChainFile, geometry::kChainPath, geometry::kChainRecord); });
  geometry::ChainRecord head;
  t([&] { head = geometry::chain_layout.decode(f.get(kChainFile, 1)); });
  // The last entry still in the chain.
  int slot = 0, order = 0;
  geometry::ChainRecord last;
  for (int r = 2; r <= head.order_number + 1; ++r) {
    geometry::ChainRecord e;
    if (!t([&] { e = geometry::chain_layout.decode(f.get(kChainFile, r)); })) continue;
    if (e.order_number > order) order = e.order_number, slot = r, last = e;
  }
  if (slot != 0) {
    const int k = last.curve_number;
    t([&] { f.put(kChainFile, slot, geometry::chain_layout.encode({0, 0, 0})); });
    if (k > 0) {
      t([&] { f.close(kCurveParametersFile); });
      t([&] { f.open_random(kCurveParametersFile, geometry::kCurveParametersPath, geometry::kCurveParameterSlot); });
      t([&] {
        auto r = geometry::decode_curve_parameters(f.get(kCurveParametersFile, k));
        r.tail.chain_mark = 0;
        f.put(kCurveParametersFile, k, geometry::encode_curve_parameters(r));
      });
      t([&] { f.close(kCurveParametersFile); });
    } else if (k < 0) {
      t([&] { g.curve_state_table.at(4, -k) = 0; });
    }
    if (g.chain_curve_count > 0) --g.chain_curve_count;
  }
  t([&] { f.close(kChainFile); });
}

}  // namespace commands
