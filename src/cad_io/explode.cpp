#include "cad_io/explode.h"

#include <cmath>
#include <cstdlib>

#include "commands/panel_parts.h"
#include "commands/state.h"
#include "geometry/model.h"
#include "geometry/segments.h"
#include "geometry/store.h"
#include "runtime/trap.h"

namespace cad_io {

void aceptar_explota_curva() {
  rt::Trap t("aceptar_explota_curva ");
  geometry::Model& g = geometry::model();
  const int c = std::abs(commands::state().picked_curve);
  if (c < 1 || c > g.curve_count || c > g.curve_table.last_curve()) return;
  g.curve_table.at(5, c) = 0;
  geometry::CurveSegments curve;
  t([&] { curve = geometry::read_segments(g.curve_table.at(10, c)); });
  if (curve.size() <= 1) {
    // texts: 4318
    t([&] { commands::panel_message(4318); });
    return;
  }
  for (const auto& segment : curve) t([&] { geometry::store_segments(geometry::CurveSegments{segment}); });
}

namespace {

// The segment polynomial x(s), s in [0, 1], cut at u: the part before as
// x(u s), the part after as x(u + (1 - u) s).
std::pair<geometry::SegmentCoefficients, geometry::SegmentCoefficients> cut_segment(
    const geometry::SegmentCoefficients& a, double u) {
  const size_t n = a.size();
  geometry::SegmentCoefficients left(n), right(n);
  double uk = 1;
  for (size_t k = 0; k < n; ++k, uk *= u)
    for (int axis = 0; axis < 3; ++axis) left[k][size_t(axis)] = a[k][size_t(axis)] * uk;
  // b_m = (1 - u)^m sum_{k >= m} C(k, m) u^(k - m) a_k
  for (size_t m = 0; m < n; ++m) {
    for (int axis = 0; axis < 3; ++axis) {
      double sum = 0, binom = 1, up = 1;  // C(m, m), u^0
      for (size_t k = m; k < n; ++k) {
        sum += binom * up * a[k][size_t(axis)];
        binom = binom * double(k + 1) / double(k + 1 - m);
        up *= u;
      }
      right[m][size_t(axis)] = sum * std::pow(1 - u, double(m));
    }
  }
  return {left, right};
}

}  // namespace

void trocea_curva() {
  rt::Trap t("trocea_curva ");
  geometry::Model& g = geometry::model();
  commands::State& c = commands::state();
  const int n = std::abs(c.edited_curve);
  const double tp = c.picked_curve_parameter;
  if (n < 1 || n > g.curve_count || n > g.curve_table.last_curve() || !(tp > 0 && tp < 1)) return;
  const int base = g.curve_table.at(10, n);
  geometry::CurveSegments curve;
  std::vector<std::pair<double, double>> ranges;
  t([&] {
    curve = geometry::read_segments(base);
    for (int list : geometry::block_lists(base)) {
      const int count = geometry::geo_int(list);
      for (int j = 1; j <= count; ++j) {
        const int b = geometry::geo_int(list + j);
        if (geometry::geo_int(b) >= 1) ranges.emplace_back(geometry::geo_get(b + 2), geometry::geo_get(b + 4));
      }
    }
  });
  if (curve.empty() || ranges.size() != curve.size()) return;
  // The segment holding the parameter; segments without a range of their
  // own share [0, 1] evenly.
  size_t j = curve.size() - 1;
  double u = 0;
  const bool ranged = ranges.back().second > ranges.front().first;
  for (size_t k = 0; k < curve.size(); ++k) {
    const double a = ranged ? ranges[k].first : double(k) / double(curve.size());
    const double b = ranged ? ranges[k].second : double(k + 1) / double(curve.size());
    if (tp <= b || k + 1 == curve.size()) {
      j = k;
      u = b > a ? (tp - a) / (b - a) : 0;
      break;
    }
  }
  geometry::CurveSegments first(curve.begin(), curve.begin() + long(j)), second;
  if (u <= 1e-12) {
    second.assign(curve.begin() + long(j), curve.end());
  } else if (u >= 1 - 1e-12) {
    first.push_back(curve[j]);
    second.assign(curve.begin() + long(j) + 1, curve.end());
  } else {
    auto [l, r] = cut_segment(curve[j], u);
    first.push_back(l);
    second.push_back(r);
    second.insert(second.end(), curve.begin() + long(j) + 1, curve.end());
  }
  if (first.empty() || second.empty()) return;
  t([&] { geometry::store_segments(first); });
  t([&] { geometry::store_segments(second); });
  if (c.hide_source_curve == 1) {
    g.curve_table.at(4, n) = 0;
    g.curve_table.at(5, n) = 0;
  }
}

}  // namespace cad_io
