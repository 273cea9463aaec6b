// The corrected curve: the smoothing fit through the completed point list,
// handed to the IGES converter, stored for a moment to measure every point
// against it, and the polyline of a stretch of the last fit.
#include <QTableWidget>
#include <algorithm>
#include <cmath>

#include "correction/corr_curv.h"
#include "correction/corrected_curve.h"
#include "correction/correction_menus.h"
#include "correction/state.h"
#include "fitpack/fitpack.h"
#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/formatting.h"
#include "frame/numbered_settings.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/arcs.h"
#include "geometry/creation.h"
#include "geometry/smoothing.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "runtime/typed_number.h"

namespace correction {

namespace {
void tell(const rt::Bytes& text) { platform::msgbox(text, platform::kOkOnly, forms::main_window_caption()); }

constexpr int kScratchFile = 54;
}  // namespace

CorrectedFit& last_fit() {
  static CorrectedFit fit;
  return fit;
}

geometry::PointDistances& last_distances() {
  static geometry::PointDistances d;
  return d;
}

double tension_factor(double& tension) {
  if (tension > 0 && tension <= 1e6) return tension;
  tension = 1e6;
  return tension;
}

CorrectedFit fit_corrected_curve(const std::vector<std::array<double, 3>>& points, const CorrectedFitInputs& in) {
  CorrectedFit out;
  const int m = int(points.size());
  out.k = m < 6 ? 3 : 5;
  out.s = in.smoothing;
  out.u.assign(size_t(m), 0.0);
  std::vector<double> x(static_cast<size_t>(3 * m)), w(static_cast<size_t>(m), 1.0), xx(static_cast<size_t>(3 * m));
  for (int i = 0; i < m; ++i) {
    if (i > 0) {
      const auto &p = points[size_t(i)], &q = points[size_t(i - 1)];
      out.u[size_t(i)] = out.u[size_t(i - 1)] + std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                                          (p[2] - q[2]) * (p[2] - q[2]));
    }
    for (int j = 0; j < 3; ++j) x[size_t(3 * i + j)] = points[size_t(i)][size_t(j)];
  }
  // A tangent of no length cannot hold the end: that end stays free.
  auto usable = [](const std::array<double, 3>& v) { return std::hypot(v[0], v[1], v[2]) > 0; };
  const int ib = in.tangent_at_start == 1 && usable(in.start_tangent) ? 2 : 1;
  const int ie = in.tangent_at_end == 1 && usable(in.end_tangent) ? 2 : 1;
  out.db.assign(6, 0.0), out.de.assign(6, 0.0);
  for (int j = 0; j < 3 && m > 0; ++j) {
    out.db[size_t(j)] = points.front()[size_t(j)];
    out.de[size_t(j)] = points.back()[size_t(j)];
    out.db[size_t(j + 3)] = in.start_tangent[size_t(j)] * in.start_factor;
    out.de[size_t(j + 3)] = in.end_tangent[size_t(j)] * in.end_factor;
  }
  out.db.resize(size_t(3 * ib)), out.de.resize(size_t(3 * ie));
  // With s = 0 the interpolation needs more knots than 2m for a few points
  // with end derivatives: start where it fits.
  int nest = 2 * m;
  if (in.smoothing == 0) nest = std::max(nest, fitpack::concur_nest_max(m, out.k, ib, ie));
  for (int call = 0; call < 4; ++call, nest *= 2) {
    const int nc = nest * 3, np = 2 * (out.k + 1) * 3;
    const int lwrk = (out.k + 1) * m + nest * (3 + 6 + 3 * out.k);
    std::vector<double> t(static_cast<size_t>(nest)), c(static_cast<size_t>(nc)), cp(static_cast<size_t>(np)), wrk(static_cast<size_t>(lwrk));
    std::vector<int> iwrk(static_cast<size_t>(nest));
    int n = 0;
    fitpack::concur(0, 3, m, out.u, 3 * m, x, xx, w, ib, out.db, 3 * ib, ie, out.de, 3 * ie, out.k, in.smoothing,
                    nest, n, t, nc, c, np, cp, out.fp, wrk, lwrk, iwrk, out.ier);
    if (out.ier != 10) {
      out.curve.k = out.k;
      out.curve.idim = 3;
      out.curve.t.assign(t.begin(), t.begin() + n);
      out.curve.c.assign(size_t(3 * n), 0.0);
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < n; ++i) out.curve.c[size_t(j * n + i)] = c[size_t(j * n + i)];
    }
    if (out.ier != 1) break;
  }
  return out;
}

// texts: 607 608 609 610 611 612 613 614 615 616 617 618 619 620 621
void curvas_corregidas(int& result) {
  rt::Trap t("curvas_corregidas ");
  geometry::Model& g = geometry::model();
  geometry::Numerics& nm = geometry::numerics();
  frame::State& s = frame::state();
  State& cs = state();
  MenuState& mm = menu_state();
  cs.fit_knots.clear();
  const int saved_curve_count = g.curve_count, saved_store_count = g.store_curve_count,
            saved_last_record = g.geo_last_record;
  nm.saved_curve_count = saved_curve_count;
  t([&] {
    rt::files().close(kScratchFile);
    rt::files().open_output(kScratchFile, geometry::kReplacementCopyPath);
    rt::files().close(kScratchFile);
  });
  const int m = g.point_count;
  if (m < 2) {
    t([&] { tell(frame::text(607)); });
    result = -1;
    return;
  }
  std::vector<std::array<double, 3>> points(static_cast<size_t>(m));
  std::vector<geometry::Vec3> P(static_cast<size_t>(m) + 1);
  for (int i = 1; i <= m; ++i) {
    const auto& q = g.point_table.at(size_t(i));
    points[size_t(i - 1)] = {q[1], q[2], q[3]};
    P[size_t(i)] = {0.0, q[1], q[2], q[3]};
  }
  mm.mark_points_as_circles = 1;
  t([&] {
    for (int i = 1; i <= m; ++i) geometry::draw_world_polyline({P[size_t(i)]}, 3, 5.0);
  });
  auto& panel = Corr_Curv();
  s.tangent_at_start = panel.Check1.count(3) && panel.Check1[3]->isChecked() ? 1 : 0;
  s.tangent_at_end = panel.Check1.count(2) && panel.Check1[2]->isChecked() ? 1 : 0;
  CorrectedFitInputs in;
  in.tangent_at_start = s.tangent_at_start, in.tangent_at_end = s.tangent_at_end;
  in.start_factor = tension_factor(s.start_tension);
  in.end_factor = tension_factor(s.end_tension);
  for (int j = 0; j < 3; ++j)
    in.start_tangent[size_t(j)] = mm.corrected_start_tangent[size_t(j + 1)],
    in.end_tangent[size_t(j)] = mm.corrected_end_tangent[size_t(j + 1)];
  if (m < 4) {
    t([&] { tell(frame::text(608)); });
    result = -1;
    return;
  }
  nm.smoothing_factor = 0.5 * rt::leading_value(panel.Text13.count(1) ? rt::from_qstring(panel.Text13[1]->text()) : "0.1").value;
  if (!std::isfinite(nm.smoothing_factor) || nm.smoothing_factor < 0) nm.smoothing_factor = 0;
  in.smoothing = nm.smoothing_factor;
  CorrectedFit fit;
  t([&] { fit = fit_corrected_curve(points, in); });
  if (fit.ier == 10 || fit.curve.n() == 0) {
    t([&] { tell(frame::text(614, 615)); });
    result = -1;
    g.curve_count = saved_curve_count, g.store_curve_count = saved_store_count;
    return;
  }
  if (fit.ier == 1) t([&] { tell(frame::text(609)); });
  if (fit.ier == 2) t([&] { tell(frame::text(610, 611)); });
  if (fit.ier == 3) t([&] { tell(frame::text(612, 613)); });
  cs.fitted_polyline_count = 0;
  cs.fit_degree = fit.k;
  cs.fit_knots = fit.curve.t;
  cs.fit_coefficients = fit.curve.c;
  last_fit() = fit;
  t([&] {
    auto& label = forms::aproximacion().Label1;
    if (label.count(5))
      label[5]->setText(rt::to_qstring(frame::text(616) + frame::formato(fit.fp, "###0.00") + "  " + frame::text(617) +
                                       frame::formato(fit.s, "###0.00") + "  " + "ier:" +
                                       frame::formato(double(fit.ier), "###0")));
    if (forms::vorlan_loaded() && forms::Vorlan().lastcommand) {
      forms::Vorlan().lastcommand->setText(rt::to_qstring(frame::text(618)));
      forms::Vorlan().lastcommand->repaint();
    }
  });
  t([&] { geometry::write_iges_hand_over(fit.curve, geometry::IgesTail::Corrected); });
  bool converted = false;
  t([&] { converted = frame::convert_iges_entity(126, 1); });
  // Stored for the measure only; what the store step refused is neither
  // registered nor measured.
  // The store step wants a curve count; before any curve there is none to
  // give, yet the fitted curve is still to be measured.
  s.int_settings[frame::kRegisteredCurveCount] = std::max(saved_curve_count, 1);
  const bool stored = converted && t.value([&] { return geometry::store_and_register(); });
  s.int_settings[frame::kRegisteredCurveCount] = 0;
  if (!stored) {
    g.curve_count = saved_curve_count, g.store_curve_count = saved_store_count, g.geo_last_record = saved_last_record;
    result = -1;
    return;
  }
  const int fitted = g.curve_count;
  t([&] {
    g.curve_table.at(12, fitted) = 0;
    g.curve_table.at(13, fitted) = 0;
  });
  geometry::PointDistances measured;
  t([&] { measured = geometry::measure_points(P, fitted, nm.smoothing_factor / 3); });
  g.curve_count = saved_curve_count, g.store_curve_count = saved_store_count, g.geo_last_record = saved_last_record;
  last_distances() = measured;

  // The distances into column 6 of the rows in the fit, the others' cleared.
  t([&] {
    QTableWidget* grid = forms::misco().flex1;
    if (!grid) return;
    int skip = 0;
    for (int i = 1; i <= m; ++i) {
      int row = i + skip;
      while (row < grid->rowCount()) {
        const QTableWidgetItem* in_fit = grid->item(row, 5);
        if (in_fit && rt::upper(rt::trim(rt::from_qstring(in_fit->text()))) == "SI") break;
        grid->setItem(row, 6, new QTableWidgetItem());
        ++skip, ++row;
      }
      if (row >= grid->rowCount()) break;
      grid->setItem(row, 6, new QTableWidgetItem(rt::to_qstring(frame::formato(measured.distances[size_t(i)], "####0.0##"))));
    }
  });
  s.message_text = frame::text(619) + frame::formato(measured.greatest, "####0.0######") + frame::text(620) +
                   frame::formato(double(measured.greatest_point), "") + frame::text(621) +
                   frame::formato(measured.mean, "####0.0######");
  t([&] { frame::show_readout(s.message_text); });
  t([&] {
    if (panel.Command4.count(5)) panel.Command4[5]->setEnabled(true);
  });
  result = 1;
}

// texts: 607
void dibu_nurbs(double a, double b) {
  rt::Trap t("dibu_nurbs ");
  State& cs = state();
  const int count = geometry::model().point_count;
  // Nothing to sample before a fit, or without a step to form.
  if (count < 2 || cs.fit_knots.empty()) {
    t([&] { tell(frame::text(607)); });
    return;
  }
  const int N = 6 * (count - 1) + 1;
  const int n = int(cs.fit_knots.size()), k = cs.fit_degree;
  const double T = cs.fit_knots[size_t(n - k - 1)];
  const double s0 = a * T, s1 = b * T, h = (s1 - s0) / (N - 1);
  std::vector<double> u(static_cast<size_t>(N)), xyz(static_cast<size_t>(3 * N));
  double running = s0 - h;
  for (int i = 0; i < N; ++i) u[size_t(i)] = (running += h);
  // curev wants its parameters in order; a descending window is evaluated
  // back to front.
  const bool descending = h < 0;
  if (descending) std::reverse(u.begin(), u.end());
  int ier = 0;
  fitpack::curev(3, cs.fit_knots, n, cs.fit_coefficients, int(cs.fit_coefficients.size()), k, u, N, xyz, 3 * N, ier);
  if (ier != 0) return;
  cs.fitted_polyline.redim(3, std::max(N, 300));
  for (int i = 1; i <= N; ++i) {
    const int from = descending ? N - i : i - 1;
    for (int j = 1; j <= 3; ++j) cs.fitted_polyline(j, i) = xyz[size_t(3 * from + j - 1)];
  }
  cs.fitted_polyline_count = N;
  menu_state().mark_points_as_circles = 1;
}

}  // namespace correction
