/*
 * Validates the curve chosen in the command state against both the curve count and the table's
 * last curve, then runs the explode or chop under a trap.
 */
#include "cad_io/explode.h"

#include <cstdlib>

#include "cad_io/curve_commands.h"
#include "commands/state.h"
#include "geometry/model.h"
#include "runtime/trap.h"

namespace cad_io {

void aceptar_explota_curva() {
  rt::Trap t("aceptar_explota_curva ");
  geometry::Model& g = geometry::model();
  const int c = std::abs(commands::state().picked_curve);
  if (c < 1 || c > g.curve_count || c > g.curve_table.last_curve()) return;
  g.curve_table.at(5, c) = 0;
  t([&] { explode_curve(c); });
}

void trocea_curva() {
  rt::Trap t("trocea_curva ");
  geometry::Model& g = geometry::model();
  commands::State& c = commands::state();
  const int n = std::abs(c.edited_curve);
  const double tp = c.picked_curve_parameter;
  // Written as a negated range so that a NaN parameter is refused too.
  if (n < 1 || n > g.curve_count || n > g.curve_table.last_curve() || !(tp > 0 && tp < 1)) return;
  std::vector<int> made;
  t([&] { made = chop_curve(n, tp); });
  // The source is hidden only when both pieces were stored.
  if (made.size() == 2 && c.hide_source_curve == 1) {
    g.curve_table.at(4, n) = 0;
    g.curve_table.at(5, n) = 0;
  }
}

}  // namespace cad_io
