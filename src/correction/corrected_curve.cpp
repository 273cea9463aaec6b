// The corrected curve: the smoothing fit through the completed point list,
// handed to the IGES converter, stored for a moment to measure every point
// against it, and the polyline of a stretch of the last fit.
#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "correction/corr_curv.h"
#include "commands/execution.h"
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
#include "geometry/store.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "runtime/typed_number.h"

namespace correction {

namespace {

// The file channel curvas_corregidas uses to open and close the replacement-copy path before it
// fits.
constexpr int kScratchFile = 54;
}  // namespace

// Holds a default fit (ier 10, no knots) until curvas_corregidas first gets a curve. It is then
// replaced as soon as the fit returns, before the nearness check and the store.
CorrectedFit& last_fit() {
  static CorrectedFit fit;
  return fit;
}

// Replaced later in the run than last_fit, once the curve has been stored and measured. A run that
// stops in between leaves the earlier distances here.
geometry::PointDistances& last_distances() {
  static geometry::PointDistances d;
  return d;
}

// Written so that a value that is no number fails too: each comparison with it is false. 10^6
// itself passes, 0 does not.
bool tension_usable(double tension) { return tension > 0 && tension <= 1e6; }

bool fit_stays_near_points(const fitpack::SplineCurve& curve, const std::vector<std::array<double, 3>>& points) {
  if (points.empty() || curve.n() == 0) return false;
  std::array<double, 3> low = points.front(), high = points.front();
  for (const auto& p : points)
    for (size_t j = 0; j < 3; ++j) low[j] = std::min(low[j], p[j]), high[j] = std::max(high[j], p[j]);
  // Points spanning (0,0,0) to (30,40,0) give a diagonal of 50, so x may run from -50 to 80 and z
  // from -50 to 50. If all points coincide the diagonal is 0 and the curve must sit exactly on
  // them.
  const double size = std::hypot(high[0] - low[0], high[1] - low[1], high[2] - low[2]);
  auto near = [&](double x, double y, double z) {
    const double v[3] = {x, y, z};
    // The test is negated on purpose: a coordinate that is no number fails both comparisons and so
    // counts as far away.
    for (size_t j = 0; j < 3; ++j)
      if (!(v[j] >= low[j] - size && v[j] <= high[j] + size)) return false;
    return true;
  };
  // The curve lies within the hull of its control points: when they all
  // stay near, so does the curve.
  const int n = curve.n(), poles = n - curve.k - 1;
  bool hull_near = true;
  for (int i = 0; i < poles && hull_near; ++i)
    hull_near = near(curve.c[size_t(i)], curve.c[size_t(n + i)], curve.c[size_t(2 * n + i)]);
  if (hull_near) return true;
  // A control point outside the limits proves nothing, as the curve may still stay inside. Only
  // then is the curve itself sampled over its valid parameters, 16 steps per control point: 4
  // control points give 64 steps and 65 samples.
  std::vector<double> u;
  const double T0 = curve.t[size_t(curve.k)], T1 = curve.t[size_t(n - curve.k - 1)];
  const int samples = 16 * std::max(poles, 1);
  u.reserve(size_t(samples) + 1);
  for (int i = 0; i <= samples; ++i) u.push_back(T0 + (T1 - T0) * i / samples);
  const std::vector<double> xyz = curve.evaluate(u);
  for (size_t i = 0; i + 2 < xyz.size(); i += 3)
    if (!near(xyz[i], xyz[i + 1], xyz[i + 2])) return false;
  return true;
}

// Slot 0 of the distances stays 0 so that the index is the point's number in the list. Distances
// 0.2, 0.5 and 0.5 give greatest 0.5 at point 2, the first of the equals, and mean 0.4.
geometry::PointDistances distances_to_fit(const CorrectedFit& fit, const std::vector<std::array<double, 3>>& points) {
  geometry::PointDistances out;
  std::vector<double> xyz;
  xyz.reserve(3 * points.size());
  for (const auto& p : points) xyz.insert(xyz.end(), p.begin(), p.end());
  const std::vector<double> d = fitpack::point_distances(fit.curve, xyz, fit.u);
  // A count that differs would pair distances with the wrong points, so it is raised as an error
  // for the caller's trap.
  if (d.size() != points.size()) rt::raise(rt::kInvalidCall, "fitted curve");
  out.distances.assign(points.size() + 1, 0.0);
  double sum = 0.0;
  for (size_t i = 0; i < d.size(); ++i) {
    out.distances[i + 1] = d[i];
    if (d[i] > out.greatest) out.greatest = d[i], out.greatest_point = int(i + 1);
    sum += d[i];
  }
  if (!d.empty()) out.mean = sum / double(d.size());
  return out;
}

CorrectedFit fit_corrected_curve(const std::vector<std::array<double, 3>>& points, const CorrectedFitInputs& in) {
  CorrectedFit out;
  const int m = int(points.size());
  // A quintic piece has six coefficients per coordinate, more than five points can settle, so 4 or
  // 5 points get a cubic.
  out.k = m < 6 ? 3 : 5;
  out.s = in.smoothing;
  out.u.assign(size_t(m), 0.0);
  std::vector<double> x(static_cast<size_t>(3 * m)), w(static_cast<size_t>(m), 1.0), xx(static_cast<size_t>(3 * m));
  for (int i = 0; i < m; ++i) {
    // The parameter of a point is the summed chord length up to it: (0,0,0), (3,4,0), (3,4,12)
    // give 0, 5 and 17. FITPACK's concur wants strictly increasing parameters, so two equal
    // neighbours in the list end in ier 10.
    if (i > 0) {
      const auto &p = points[size_t(i)], &q = points[size_t(i - 1)];
      out.u[size_t(i)] = out.u[size_t(i - 1)] + std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                                          (p[2] - q[2]) * (p[2] - q[2]));
    }
    for (int j = 0; j < 3; ++j) x[size_t(3 * i + j)] = points[size_t(i)][size_t(j)];
  }
  // A tangent of no length cannot hold the end: that end stays free.
  auto usable = [](const std::array<double, 3>& v) { return std::hypot(v[0], v[1], v[2]) > 0; };
  // For concur this is the number of conditions at an end: 1 holds the point only, 2 holds the
  // point and the first derivative.
  const int ib = in.tangent_at_start == 1 && usable(in.start_tangent) ? 2 : 1;
  const int ie = in.tangent_at_end == 1 && usable(in.end_tangent) ? 2 : 1;
  out.db.assign(6, 0.0), out.de.assign(6, 0.0);
  for (int j = 0; j < 3 && m > 0; ++j) {
    out.db[size_t(j)] = points.front()[size_t(j)];
    out.de[size_t(j)] = points.back()[size_t(j)];
    // With chord length as the parameter a curve runs at a speed near 1, so a unit tangent with
    // factor 1 fits its natural pace. A larger factor carries the tangent's direction further into
    // the curve.
    out.db[size_t(j + 3)] = in.start_tangent[size_t(j)] * in.start_factor;
    out.de[size_t(j + 3)] = in.end_tangent[size_t(j)] * in.end_factor;
  }
  // An end with one condition keeps only its point, the first three values. The sizes must agree
  // with the 3 * ib and 3 * ie passed to concur.
  out.db.resize(size_t(3 * ib)), out.de.resize(size_t(3 * ie));
  // With s = 0 the interpolation needs more knots than 2m for a few points
  // with end derivatives: start where it fits.
  int nest = 2 * m;
  if (in.smoothing == 0) nest = std::max(nest, fitpack::concur_nest_max(m, out.k, ib, ie));
  // Each try starts afresh (first argument 0) with arrays sized to the new nest, as the work space
  // depends on it. Ten points with s above 0 try 20, 40, 80 and 160 knots.
  for (int call = 0; call < 4; ++call, nest *= 2) {
    const int nc = nest * 3, np = 2 * (out.k + 1) * 3;
    // FITPACK's minimum work space for three coordinates. With m = 10, k = 5 and nest = 20 it is 6
    // * 10 + 20 * 24 = 540; a shorter array makes concur refuse the call.
    const int lwrk = (out.k + 1) * m + nest * (3 + 6 + 3 * out.k);
    std::vector<double> t(static_cast<size_t>(nest)), c(static_cast<size_t>(nc)), cp(static_cast<size_t>(np)), wrk(static_cast<size_t>(lwrk));
    std::vector<int> iwrk(static_cast<size_t>(nest));
    int n = 0;
    fitpack::concur(0, 3, m, out.u, 3 * m, x, xx, w, ib, out.db, 3 * ib, ie, out.de, 3 * ie, out.k, in.smoothing,
                    nest, n, t, nc, c, np, cp, out.fp, wrk, lwrk, iwrk, out.ier);
    // After ier 10 the outputs mean nothing, so the curve stays without knots and the caller can
    // tell by n() being 0.
    if (out.ier != 10) {
      out.curve.k = out.k;
      out.curve.idim = 3;
      out.curve.t.assign(t.begin(), t.begin() + n);
      out.curve.c.assign(size_t(3 * n), 0.0);
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < n; ++i) out.curve.c[size_t(j * n + i)] = c[size_t(j * n + i)];
    }
    // Only ier 1, too few knots allowed, is worth another try. If the fourth still gives it, the
    // curve of that call is returned together with ier 1.
    if (out.ier != 1) break;
  }
  return out;
}

// texts: 607 608 609 610 611 612 613 614 615 616 617 618 619 620 621
void curvas_corregidas(int& result) {
  // The result is 1 only at the very end; the early exits give -1. The fit is stored for a while
  // as a real curve, so an exit after that point must put the store end back first.
  rt::Trap t("curvas_corregidas ");
  geometry::Model& g = geometry::model();
  geometry::Numerics& nm = geometry::numerics();
  frame::State& s = frame::state();
  State& cs = state();
  MenuState& mm = menu_state();
  // dibu_nurbs takes empty knots as "no fit yet", so a run that stops before its fit cannot have
  // an earlier curve sampled as its own.
  cs.fit_knots.clear();
  const geometry::StoreEnd kept = geometry::store_end();
  nm.saved_curve_count = kept.curve_count;
  t([&] {
    rt::files().close(kScratchFile);
    rt::files().open_output(kScratchFile, geometry::kReplacementCopyPath);
    rt::files().close(kScratchFile);
  });
  // Only a fit that reaches its end offers its curve for storing (and has
  // it drawn beyond the last curve, which the callers ask for then).
  auto& panel = Corr_Curv();
  t([&] {
    if (panel.Command4.count(5)) panel.Command4[5]->setEnabled(false);
  });
  s.int_settings[frame::kDrawPendingCurve] = 0;
  const int m = g.point_count;
  if (m < 2) {
    t([&] { frame::tell(607); });
    result = -1;
    return;
  }
  // Two copies with different numbering: `points` counts from 0 for the fit, P from 1 with an
  // unused first component for the drawing calls.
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
  // Check1(3) belongs to the start and Check1(2) to the end, the same pairing
  // curva_corregida_Click uses. A box that does not exist counts as not checked.
  s.tangent_at_start = panel.Check1.count(3) && panel.Check1[3]->isChecked() ? 1 : 0;
  s.tangent_at_end = panel.Check1.count(2) && panel.Check1[2]->isChecked() ? 1 : 0;
  CorrectedFitInputs in;
  in.tangent_at_start = s.tangent_at_start, in.tangent_at_end = s.tangent_at_end;
  in.start_factor = s.start_tension;
  in.end_factor = s.end_tension;
  // The menu state keeps its tangents in slots 1 to 3, the fit takes them from 0. export_points
  // sets them from the first and last corrected point, with zeros for a point without direction.
  for (int j = 0; j < 3; ++j)
    in.start_tangent[size_t(j)] = mm.corrected_start_tangent[size_t(j + 1)],
    in.end_tangent[size_t(j)] = mm.corrected_end_tangent[size_t(j + 1)];
  // A cubic needs four points. A list of two or three has been drawn by now but gets no fit.
  if (m < 4) {
    t([&] { frame::tell(608); });
    result = -1;
    return;
  }
  // A tension of 0 or below, or beyond 10^6, makes no curve through the
  // points: the box is refused rather than the tension replaced.
  // texts: 8100 8101
  for (const auto& [held, tension, text] : {std::tuple{in.tangent_at_start, in.start_factor, 8100},
                                            std::tuple{in.tangent_at_end, in.end_factor, 8101}}) {
    if (held == 1 && !tension_usable(tension)) {
      t([&] { frame::tell(text); });
      result = -1;
      return;
    }
  }
  // Half of the panel's value becomes s: 0.1 in the box gives 0.05. This overwrites whatever
  // smoothing_factor held, so a new tolerance has to reach the box to count.
  nm.smoothing_factor = 0.5 * rt::leading_value(panel.Text13.count(1) ? rt::from_qstring(panel.Text13[1]->text()) : "0.1").value;
  // concur refuses a negative s; 0 makes the curve pass through the points.
  if (!std::isfinite(nm.smoothing_factor) || nm.smoothing_factor < 0) nm.smoothing_factor = 0;
  in.smoothing = nm.smoothing_factor;
  CorrectedFit fit;
  t([&] { fit = fit_corrected_curve(points, in); });
  // A fresh CorrectedFit has ier 10, so a fit broken off by a trapped error ends here as well.
  if (fit.ier == 10 || fit.curve.n() == 0) {
    t([&] { frame::show_message(frame::text(614, 615)); });
    result = -1;
    geometry::set_store_end(kept);
    return;
  }
  // A fit that fell short keeps its warning in the result line, so that its
  // distances are not read as a sound fit's.
  rt::Bytes warning;
  // With ier 1 the knots ran out; with 2 or 3 the search for a curve matching s did not succeed.
  // Each still delivers a curve, so the run goes on with a warning.
  if (fit.ier == 1) warning = frame::text(609);
  if (fit.ier == 2) warning = frame::text(610, 611);
  if (fit.ier == 3) warning = frame::text(612, 613);
  if (!warning.empty()) t([&] { frame::show_message(warning); });
  // The sampled polyline belonged to the previous fit; dibu_nurbs has to fill it anew.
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
  // texts: 8102
  if (!fit_stays_near_points(fit.curve, points)) {
    // Stopping here keeps a curve flung far away from being converted and stored.
    t([&] { frame::tell(8102); });
    result = -1;
    return;
  }
  t([&] { geometry::write_iges_hand_over(fit.curve, geometry::IgesTail::Corrected); });
  bool converted = false;
  // 126 is the IGES entity type of a rational B-spline curve. `converted` stays false if the step
  // raises an error, and then nothing is stored.
  t([&] { converted = frame::convert_iges_entity(126, 1); });
  // Stored for the measure only; what the store step refused is neither
  // registered nor measured.
  // The store step wants a curve count; before any curve there is none to
  // give, yet the fitted curve is still to be measured.
  s.int_settings[frame::kRegisteredCurveCount] = std::max(kept.curve_count, 1);
  const bool stored = converted && t.value([&] { return geometry::store_and_register(); });
  s.int_settings[frame::kRegisteredCurveCount] = 0;
  if (!stored) {
    geometry::set_store_end(kept);
    result = -1;
    return;
  }
  // The curve just stored is the last one. Its number must be read before the store end is put
  // back, which takes the count with it.
  const int fitted = g.curve_count;
  t([&] {
    g.curve_table.at(12, fitted) = 0;
    g.curve_table.at(13, fitted) = 0;
  });
  geometry::PointDistances measured;
  // Measured on the fit in memory, with the points' own parameters, not on the stored copy.
  t([&] { measured = distances_to_fit(fit, points); });
  geometry::set_store_end(kept);
  last_distances() = measured;

  // The distances into column 6 of the rows in the fit, the others' cleared.
  t([&] {
    QTableWidget* grid = forms::misco().flex1;
    if (!grid) return;
    int skip = 0;
    for (int i = 1; i <= m; ++i) {
      // `skip` counts the rows passed over so far. If rows 1, 3 and 4 say SI and row 2 does not,
      // point 2 moves on to row 3 and point 3 starts at row 4.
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
  s.message_text = (warning.empty() ? rt::Bytes() : warning + " ") + frame::text(619) + frame::formato(measured.greatest, "####0.0######") + frame::text(620) +
                   frame::formato(double(measured.greatest_point), "") + frame::text(621) +
                   frame::formato(measured.mean, "####0.0######");
  t([&] { frame::show_readout(s.message_text); });
  t([&] {
    if (panel.Command4.count(5)) panel.Command4[5]->setEnabled(true);
  });
  result = 1;
}

// texts: 607 2805 8103
void dibu_nurbs(double a, double b) {
  rt::Trap t("dibu_nurbs ");
  State& cs = state();
  const int count = geometry::model().point_count;
  // Nothing to sample before a fit, or without a step to form.
  if (cs.fit_knots.empty()) {
    t([&] { frame::tell(8103); });
    return;
  }
  if (count < 2) {
    t([&] { frame::tell(607); });
    return;
  }
  // Only a stretch inside the curve, from its start towards its end.
  if (!(a >= 0 && b <= 1 && a < b)) {
    t([&] { frame::tell(2805); });
    return;
  }
  // Six steps for each gap between neighbouring points, plus the closing sample: 11 points give
  // 61.
  const int N = 6 * (count - 1) + 1;
  const int n = int(cs.fit_knots.size()), k = cs.fit_degree;
  // Parameters start at 0, so the last valid knot is the curve's whole length in chords, and a and
  // b are fractions of it. With T = 200, 0.25 to 0.75 becomes 50 to 150.
  const double T = cs.fit_knots[size_t(n - k - 1)];
  const double s0 = a * T, s1 = b * T, h = (s1 - s0) / (N - 1);
  std::vector<double> u(static_cast<size_t>(N)), xyz(static_cast<size_t>(3 * N));
  // Starts one step early because the loop adds before it stores, so the first sample is s0. The
  // steps are summed, so the last may miss s1 by rounding.
  double running = s0 - h;
  for (int i = 0; i < N; ++i) u[size_t(i)] = (running += h);
  int ier = 0;
  fitpack::curev(3, cs.fit_knots, n, cs.fit_coefficients, int(cs.fit_coefficients.size()), k, u, N, xyz, 3 * N, ier);
  if (ier != 0) return;
  // At least 300 columns are kept, more from 51 points on (N = 301). Columns beyond
  // fitted_polyline_count are not part of the stretch.
  cs.fitted_polyline.redim(3, std::max(N, 300));
  for (int i = 1; i <= N; ++i) {
    // The samples come as x, y, z triples from 0 and go into a table numbered from 1: the y of
    // sample 2 is at 3 * 1 + 1 = 4.
    for (int j = 1; j <= 3; ++j) cs.fitted_polyline(j, i) = xyz[size_t(3 * (i - 1) + j - 1)];
  }
  cs.fitted_polyline_count = N;
  menu_state().mark_points_as_circles = 1;
}

}  // namespace correction
